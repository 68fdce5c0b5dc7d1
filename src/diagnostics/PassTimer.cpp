#include "diagnostics/PassTimer.h"

#include "platform/Platform.h"
#include "sdk/ffglex/GL.h"

#include <cstdio>

namespace diagnostics {

namespace {
struct TimerState {
    bool enabled = platform::environmentVariable("FX_PASS_TIMES", nullptr);
    bool queriesMade = false;
    GLuint queries[kPassSlotCount] = {};
    bool pending[kPassSlotCount] = {};
    int active = -1;
    double sums[kPassSlotCount] = {};
    int frames = 0;
};

// Read when the module loads.
TimerState s_timer;
} // namespace

void PassTimer::Begin(PassSlot slot) {
    if (!s_timer.enabled)
        return;
    if (!s_timer.queriesMade) {
        glGenQueries(kPassSlotCount, s_timer.queries);
        s_timer.queriesMade = true;
    }
    if (s_timer.active >= 0)
        glEndQuery(GL_TIME_ELAPSED);
    glBeginQuery(GL_TIME_ELAPSED, s_timer.queries[slot]);
    s_timer.pending[slot] = true;
    s_timer.active = slot;
}

void PassTimer::Report(float renderScale, int internalWidth, int internalHeight) {
    if (!s_timer.enabled)
        return;
    if (s_timer.active >= 0) {
        glEndQuery(GL_TIME_ELAPSED);
        s_timer.active = -1;
    }
    for (int i = 0; i < kPassSlotCount; ++i) {
        if (!s_timer.pending[i])
            continue;
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(s_timer.queries[i], GL_QUERY_RESULT, &nanoseconds);
        s_timer.sums[i] += static_cast<double>(nanoseconds) / 1e6;
        s_timer.pending[i] = false;
    }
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
