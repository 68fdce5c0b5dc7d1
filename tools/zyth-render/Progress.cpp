/*
 * Turns an interrupt into a flag for the render loop to poll, and keeps a frame counter on
 * standard error that Update redraws and Clear wipes before other messages.
 */
#include "Progress.h"

#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zyth_render {

namespace {
volatile std::sig_atomic_t interrupted = 0;

// The line is redrawn at most this often.
const double kRefreshSeconds = 0.25;

extern "C" void onInterrupt(int signal) {
    interrupted = 1;
    // Restores the default for this signal only: after a SIGINT, a first SIGTERM still just sets
    // the flag.
    std::signal(signal, SIG_DFL);
}

bool stderrIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}
} // namespace

void CatchInterrupts() {
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool Interrupted() {
    return interrupted != 0;
}

ProgressLine::ProgressLine(int totalFrames)
    : frames(totalFrames), terminal(stderrIsTerminal()), start(Clock::now()), lastShown(start) {}

void ProgressLine::Update(int done) {
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start).count();
    // The last frame is drawn however recent the previous redraw was.
    if (!terminal ||
        (done < frames && std::chrono::duration<double>(now - lastShown).count() < kRefreshSeconds))
        return;
    lastShown = now;
    const double fps = elapsed > 0 ? done / elapsed : 0;
    // 37 of 120 frames in 3.7 s make 10 fps, so 83 / 10 shows as 8 s left.
    const double left = fps > 0 ? (frames - done) / fps : 0;
    std::fprintf(stderr, "\rframe %d/%d  %.1f fps  %.0f s left\033[K", done, frames, fps, left);
    std::fflush(stderr);
    shown = true;
}

void ProgressLine::Clear() {
    if (!shown)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown = false;
}

} // namespace zyth_render
