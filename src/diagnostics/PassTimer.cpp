#include "diagnostics/PassTimer.h"

#include "platform/Platform.h"
#include "sdk/ffglex/GL.h"
#include "sdk/ffglex/GLContextIdentity.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace diagnostics {

namespace {
// A slot's time runs from its timestamp to the next slot's, the last slot's to the frame's
// end. Timestamps are never in progress, so they neither need nor disturb a query the host has
// open around the call (a time-elapsed query of its own, most of all).
constexpr int kFrameEnd = kPassSlotCount;

// Query names belong to the context that made them, so each context the frames run on gets
// its own set; they stay until the module unloads, or are forgotten once the context is gone.
struct ContextQueries {
    ffglex::GLContextId context = 0;
    GLuint timestamps[kPassSlotCount + 1] = {};
    bool written[kPassSlotCount] = {};
};

// The lock guards the list of contexts, the sums and the frame count; a context's queries are
// used only by the thread that has the context current, and waited for outside the lock.
struct TimerState {
    bool enabled = platform::environmentVariable("FX_PASS_TIMES", nullptr);
    std::mutex lock;
    std::vector<std::unique_ptr<ContextQueries>> contexts;
    double sums[kPassSlotCount] = {};
    int frames = 0;
};

// Read when the module loads.
TimerState s_timer;

ContextQueries& currentQueries() {
    const ffglex::GLContextId context = ffglex::CurrentGLContextId();
    {
        std::lock_guard<std::mutex> guard(s_timer.lock);
        auto& list = s_timer.contexts;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& q) { return ffglex::GLContextGone(q->context); }),
                   list.end());
        for (auto& queries : list)
            if (queries->context == context)
                return *queries;
    }
    auto made = std::make_unique<ContextQueries>();
    made->context = context;
    glGenQueries(kPassSlotCount + 1, made->timestamps);
    std::lock_guard<std::mutex> guard(s_timer.lock);
    return *s_timer.contexts.emplace_back(std::move(made));
}
} // namespace

void PassTimer::Begin(PassSlot slot) {
    if (!s_timer.enabled)
        return;
    ContextQueries& timer = currentQueries();
    glQueryCounter(timer.timestamps[slot], GL_TIMESTAMP);
    timer.written[slot] = true;
}

namespace {
GLuint64 Timestamp(GLuint query) {
    GLuint64 nanoseconds = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &nanoseconds);
    return nanoseconds;
}
} // namespace

void PassTimer::Report(float renderScale, int internalWidth, int internalHeight) {
    if (!s_timer.enabled)
        return;
    ContextQueries& timer = currentQueries();
    glQueryCounter(timer.timestamps[kFrameEnd], GL_TIMESTAMP);
    double frameSums[kPassSlotCount] = {};
    // Walked backwards, each slot ends where the next written one begins.
    GLuint64 end = Timestamp(timer.timestamps[kFrameEnd]);
    for (int i = kPassSlotCount - 1; i >= 0; --i) {
        if (!timer.written[i])
            continue;
        const GLuint64 begin = Timestamp(timer.timestamps[i]);
        if (begin < end)
            frameSums[i] = static_cast<double>(end - begin) / 1e6;
        end = begin;
        timer.written[i] = false;
    }
    std::lock_guard<std::mutex> guard(s_timer.lock);
    for (int i = 0; i < kPassSlotCount; ++i)
        s_timer.sums[i] += frameSums[i];
    if (++s_timer.frames % 30 != 0)
        return;
    const double* s = s_timer.sums;
    std::fprintf(stderr,
                 "passes ms: stab %.3f fields %.3f hist %.3f pre %.3f state %.3f main %.3f blit "
                 "%.3f debris %.3f\n",
                 s[0] / 30, s[1] / 30, s[2] / 30, s[3] / 30, s[4] / 30, s[5] / 30, s[6] / 30,
                 s[7] / 30);
    std::fprintf(stderr, "render scale %.6g internal %dx%d\n", static_cast<double>(renderScale),
                 internalWidth, internalHeight);
    for (double& sum : s_timer.sums)
        sum = 0.0;
}

} // namespace diagnostics
