/*
 * Plays a short show on one GL context and times each instantiate and frame call, to find the
 * longest one while further instances join. The session makes the first instance and gives it the
 * requested settings; at each join frame the loop adds an instance, copies the first one's
 * parameters to it, then draws a frame with every instance so far. The joined list carries each
 * instance's figures from the loop to the report, which is printed only when the closed session
 * has no violations to show.
 */
#include "ShowBench.h"

#include "BenchReport.h"
#include "RenderJob.h"
#include "SyntheticDancer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace zyth_render {

namespace {
const double kFps = 60, kBpm = 120;

using Clock = std::chrono::steady_clock;

// One call, with the GL work it queued finished, in milliseconds.
template <class Call> double timed(Call call, bool* ok) {
    const Clock::time_point start = Clock::now();
    *ok = call();
    // GL calls only queue work, so without this wait the clock could stop before the GPU had
    // drawn, and the cost would fall on a later call.
    glFinish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A firstFrameMs of 0 means the instance has not drawn yet; the frame loop tells first frames from
// later ones by it.
struct Joined {
    void* instance = nullptr;
    double instantiateMs = 0;
    double firstFrameMs = 0;
};
} // namespace

int RunShowBench(const BenchRequest& request) {
    std::string error;
    hostkit::Image picture;
    if (ExitStatus status = ReadBenchPicture(request, &picture, &error))
        return Fail(status, error);
    const bool synthetic = request.input == hostkit::kSyntheticDancer;
    const zyth_media::FrameSize size = request.size;

    hostkit::UseHostDrivenClock();
    hostkit::HostSession session;
    if (!session.Open(request.modulePath, &error) ||
        !session.Fits(size.width, size.height, "size", &error))
        return Fail(kExitFailed, error);
    bool ok = true;
    std::vector<Joined> joined(1);
    joined[0].instantiateMs =
        timed([&] { return session.Instantiate(size.width, size.height, &error); }, &ok);
    if (!ok)
        return Fail(kExitFailed, error);
    std::vector<std::string> settings;
    if (ExitStatus status = ApplySettings(session, request.assignments, &settings, &error))
        return Fail(status, error);
    hostkit::Host& host = session.GetHost();
    joined[0].instance = session.Instance();
    const size_t params = host.Parameters(joined[0].instance).size();

    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    if (!CreateBenchSurfaces(request, picture, &input, &target, &error))
        return Fail(kExitFailed, error);

    // Covers the joiners' instantiate calls and every frame call; the first instance's own
    // instantiate is added in the report.
    double longest = 0;
    std::vector<double> playing; // the first instance alone, after its first frame
    for (int i = 0; i < kShowFrames; ++i) {
        const double t = i / kFps;
        if (synthetic && i > 0)
            input.Upload(hostkit::DancerFrame(size.width, size.height, t));
        // Finishes the upload above, so that its GPU work is not charged to the next timed call.
        glFinish();
        // A joiner is added before the frame is drawn, so it draws its first frame at once: frame
        // 20 is at 20 / 60 = 0.33 s.
        if (std::find(std::begin(kShowJoinFrames), std::end(kShowJoinFrames), i) !=
            std::end(kShowJoinFrames)) {
            Joined added;
            added.instantiateMs = timed(
                [&] { return (added.instance = host.Instantiate(size.width, size.height)); }, &ok);
            if (!ok)
                return Fail(kExitFailed, "an instance joining at frame " + std::to_string(i) +
                                             " failed to instantiate");
            longest = std::max(longest, added.instantiateMs);
            // It plays the look the first instance plays.
            for (uint32_t p = 0; p < params; ++p)
                host.SetParameter(added.instance, p, host.GetParameter(joined[0].instance, p));
            joined.push_back(added);
        }
        for (size_t n = 0; n < joined.size(); ++n) {
            void* instance = joined[n].instance;
            const double ms = timed(
                [&] {
                    // The chain stops at the first refusal, so an instance that rejects the time
                    // or beat is not asked to draw.
                    return host.SetTime(instance, t) &&
                           host.SetBeatInfo(instance, kBpm, hostkit::BarPhase(t, kBpm)) &&
                           host.Process(instance, &input, target);
                },
                &ok);
            if (!ok)
                return Fail(kExitFailed, "the module failed frame " + std::to_string(i));
            longest = std::max(longest, ms);
            // Only frames drawn while the first instance is alone count as playing. Frame 0 is its
            // first frame and another instance joins at 20, which leaves frames 1 to 19 for the
            // median.
            if (joined[n].firstFrameMs == 0)
                joined[n].firstFrameMs = ms;
            else if (joined.size() == 1)
                playing.push_back(ms);
        }
    }
    const GLubyte* renderer = glGetString(GL_RENDERER);
    // Indexes 1 and 2 exist because both join frames, 20 and 40, fall within the 60 frames; a
    // change to the join list must be matched here.
    for (void* instance : {joined[1].instance, joined[2].instance})
        host.Deinstantiate(instance);
    session.Close();
    const std::string violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);

    std::ostringstream out;
    char line[160];
    out << "zyth-render --bench --show\n"
        << "renderer " << (renderer ? reinterpret_cast<const char*>(renderer) : "unknown") << "\n"
        << "size " << zyth_media::FormatFrameSize(size) << ", " << kShowFrames << " frames\n";
    for (const std::string& setting : settings)
        out << "set " << setting << "\n";
    const double median = Median(playing);
    for (size_t n = 0; n < joined.size(); ++n) {
        std::snprintf(line, sizeof line,
                      "instance %zu: instantiate %.1f ms, first frame %.1f ms (%.2fx playing)\n",
                      n + 1, joined[n].instantiateMs, joined[n].firstFrameMs,
                      joined[n].firstFrameMs / median);
        out << line;
    }
    std::snprintf(line, sizeof line,
                  "playing median %.1f ms; longest call %.1f ms (%.2fx playing)\n", median,
                  std::max(longest, joined[0].instantiateMs),
                  std::max(longest, joined[0].instantiateMs) / median);
    out << line;
    std::cout << out.str();
    return kExitOk;
}

} // namespace zyth_render
