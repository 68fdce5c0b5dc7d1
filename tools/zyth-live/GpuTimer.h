#pragma once
// The GPU time of the module's frames: a ring of timer queries, each read a few frames after
// it was issued and never waited on, so the window never stalls for it.
#include <GL/glew.h>

namespace zyth_live {

class GpuTimer {
public:
    GpuTimer() = default;
    GpuTimer(const GpuTimer&) = delete;
    GpuTimer& operator=(const GpuTimer&) = delete;
    ~GpuTimer();

    // The window's context must be current.
    void Create();
    // Around the work to time; a frame finds no free query while all are in flight, and goes
    // untimed.
    void Begin();
    void End();
    // The GPU time of a recent frame, in milliseconds; negative before the first.
    double Milliseconds() const { return milliseconds; }

private:
    void Read();

    static const int kTimers = 4;
    GLuint timers[kTimers] = {};
    bool issued[kTimers] = {};
    int next = 0;
    bool timing = false;
    double milliseconds = -1;
};

} // namespace zyth_live
