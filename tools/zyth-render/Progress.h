#pragma once
// The render's progress line on a terminal, and Ctrl-C as a request to stop after this frame.
#include <chrono>

namespace zyth_render {

// Until Stop, SIGINT and SIGTERM only raise a flag that the render loop reads between frames;
// a second one ends the process as usual.
void CatchInterrupts();
bool Interrupted();

// "frame 37/120  9.8 fps  8 s left", rewritten in place on standard error when that is a
// terminal; nothing otherwise.
class ProgressLine {
public:
    explicit ProgressLine(int frames);
    ~ProgressLine() { Clear(); }
    void Update(int framesDone);
    // Removes the line, so what follows starts on a clean one.
    void Clear();

private:
    using Clock = std::chrono::steady_clock;
    int frames;
    bool shown = false;
    bool terminal;
    Clock::time_point start, lastShown;
};

} // namespace zyth_render
