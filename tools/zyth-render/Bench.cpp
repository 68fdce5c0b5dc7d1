/*
 * Measures what one frame of an FFGL module costs at a given size, next to the host's copy pass
 * from the same input to the same target. RunBench loads the picture, starts a session, applies
 * the settings, times the module's frames and then the copies, and prints the medians with the
 * per-pass times the module writes to standard error. Warm-up frames come first in both loops and
 * are left out of the medians. StderrCapture diverts the module's lines while it runs. A failed
 * frame or a reported violation ends the run without a result.
 */
#include "Bench.h"

#include "BenchReport.h"
#include "HostCopyPass.h"
#include "RenderJob.h"
#include "SyntheticDancer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define fileno _fileno
#define close _close
#else
#include <unistd.h>
#endif

namespace zyth_render {

namespace {
// Enough for the first-draw shader work and the module's temporal warm-up to pass.
const int kWarmUpFrames = 10;
// The module writes its pass times every this many frames it renders.
const int kPassReportFrames = 30;
const double kFps = 60, kBpm = 120;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The module counts frames from its load, so ending at a multiple of the report period at
// least one period after the warm-up makes its last line a mean of warmed-up frames only.
int pluginFrames(int timed) {
    // Rounds 10 + 30 up to a multiple of 30: (10 + 30 + 29) / 30 = 2, so at least 60 frames run.
    // The report at 30 still includes warm-up; the one at 60 covers frames 31 to 60. A request for
    // 20 runs 60 frames, one for 100 runs 110.
    const int firstClean =
        (kWarmUpFrames + kPassReportFrames + kPassReportFrames - 1) / kPassReportFrames;
    return std::max(kWarmUpFrames + timed, firstClean * kPassReportFrames);
}

void enablePassTimes() {
#if defined(_WIN32)
    _putenv_s("FX_PASS_TIMES", "1");
#else
    setenv("FX_PASS_TIMES", "1", 1);
#endif
}

// Standard error goes to a temporary file from Start() until Finish() or destruction, so the
// module's pass-time lines are read back rather than shown.
class StderrCapture {
public:
    StderrCapture() = default;
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    ~StderrCapture() { Finish(); }

    bool Start(std::string* error) {
        file = std::tmpfile();
        // Flushed first, so text already buffered reaches the real standard error and not the
        // file.
        std::fflush(stderr);
        saved = file ? dup(2) : -1;
        if (saved < 0 || dup2(fileno(file), 2) < 0) {
            Finish();
            *error = "cannot capture standard error in a temporary file";
            return false;
        }
        return true;
    }

    // Restores standard error and returns what was captured. Both members are reset, so a second
    // call, as from the destructor, does nothing and returns an empty text; so does a call before
    // Start.
    std::string Finish() {
        std::string text;
        if (saved >= 0) {
            // Text still buffered belongs to the capture and has to reach the file before the
            // descriptor is switched back.
            std::fflush(stderr);
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
        if (file) {
            // Descriptor 2 shared this file's position, which now stands at the end of the written
            // text.
            std::rewind(file);
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                text.append(buffer, n);
            std::fclose(file);
            file = nullptr;
        }
        return text;
    }

private:
    std::FILE* file = nullptr;
    int saved = -1;
};
} // namespace

ExitStatus ReadBenchPicture(const BenchRequest& request, hostkit::Image* picture,
                            std::string* error) {
    if (ExitStatus status = ReadInput(request.input, picture, error))
        return status;
    if (request.input == hostkit::kSyntheticDancer)
        *picture = hostkit::DancerFrame(request.size.width, request.size.height, 0.0);
    return kExitOk;
}

bool CreateBenchSurfaces(const BenchRequest& request, const hostkit::Image& picture,
                         hostkit::HostTexture* input, hostkit::HostFramebuffer* target,
                         std::string* error) {
    if (input->Create(picture) && target->Create(request.size.width, request.size.height))
        return true;
    *error = "cannot create the " + zyth_media::FormatFrameSize(request.size) + " textures";
    return false;
}

int RunBench(const BenchRequest& request) {
    std::string error;
    hostkit::Image picture;
    if (ExitStatus status = ReadBenchPicture(request, &picture, &error))
        return Fail(status, error);
    const bool synthetic = request.input == hostkit::kSyntheticDancer;
    const zyth_media::FrameSize size = request.size;

    hostkit::UseHostDrivenClock();
    // Read by the module once, when it loads.
    enablePassTimes();
    hostkit::HostSession session;
    if (!session.Start(request.modulePath, size.width, size.height, &error))
        return Fail(kExitFailed, error);
    BenchResult result;
    if (ExitStatus status = ApplySettings(session, request.assignments, &result.settings, &error))
        return Fail(status, error);
    hostkit::Host& host = session.GetHost();
    void* instance = session.Instance();

    hostkit::HostTexture input;
    hostkit::HostFramebuffer target;
    if (!CreateBenchSurfaces(request, picture, &input, &target, &error))
        return Fail(kExitFailed, error);
    hostkit::HostCopyPass copy;
    if (!copy.Build(&error))
        return Fail(kExitFailed, error);

    std::vector<double> pluginTimes;
    int failedFrame = -1;
    StderrCapture capture;
    for (int i = 0, frames = pluginFrames(request.frames); i < frames && failedFrame < 0; ++i) {
        const double t = i / kFps;
        // Frame 0 was uploaded when the texture was created. Any other input stays the same
        // picture throughout.
        if (synthetic && i > 0)
            input.Upload(hostkit::DancerFrame(size.width, size.height, t));
        // The upload is the host's work, not the plugin's.
        glFinish();
        // Starts after the warm-up, so messages from the first ten frames still go to the real
        // standard error.
        if (i == kWarmUpFrames && !capture.Start(&error))
            return Fail(kExitFailed, error);
        bool ok = session.SetClock(t, kBpm);
        Clock::time_point start = Clock::now();
        ok = ok && host.Process(instance, &input, target);
        // Waits for the GPU, so the time covers the drawing itself and not just the issuing of
        // commands.
        glFinish();
        const double ms = millisecondsSince(start);
        // Frames past the requested count run only to complete the module's pass report and are
        // not timed.
        if (!ok)
            failedFrame = i;
        else if (i >= kWarmUpFrames && i < kWarmUpFrames + request.frames)
            pluginTimes.push_back(ms);
    }
    // Standard error is restored before the messages below are printed; captured text other than
    // the pass report is passed on.
    CapturedErrors captured = SplitCapturedErrors(capture.Finish());
    std::cerr << captured.other;
    if (failedFrame >= 0)
        return Fail(kExitFailed, "the module failed frame " + std::to_string(failedFrame));
    std::string violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);

    std::vector<double> copyTimes;
    for (int i = 0; i < kWarmUpFrames + request.frames; ++i) {
        Clock::time_point start = Clock::now();
        copy.Draw(input, target);
        glFinish();
        const double ms = millisecondsSince(start);
        if (i >= kWarmUpFrames)
            copyTimes.push_back(ms);
    }

    // Asked while the session is still open, as glGetString needs a current context.
    const GLubyte* renderer = glGetString(GL_RENDERER);
    result.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "unknown";

    session.Close();
    // Read again because closing can add violations of its own.
    violations = session.ViolationReport();
    if (!violations.empty())
        return Fail(kExitFailed, violations);

    result.modulePath = request.modulePath;
    result.input = request.input;
    result.size = size;
    result.frames = request.frames;
    result.warmUpFrames = kWarmUpFrames;
    result.pluginMs = Median(pluginTimes);
    result.copyMs = Median(copyTimes);
    result.passes = captured.passes;
    result.drawn = captured.drawn;
    result.passFrames = kPassReportFrames;
    std::cout << FormatBench(result);
    return kExitOk;
}

} // namespace zyth_render
