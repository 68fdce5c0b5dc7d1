/*
 * Times GPU work with queries used in turn: Begin collects finished results and opens the next
 * query if it is free, and End closes it and moves on. Create must come before the first Begin.
 */
#include "GpuTimer.h"

namespace zyth_live {

GpuTimer::~GpuTimer() {
    if (timers[0])
        glDeleteQueries(kTimers, timers);
}

void GpuTimer::Create() {
    glGenQueries(kTimers, timers);
}

void GpuTimer::Begin() {
    Read();
    timing = !issued[next];
    if (timing)
        glBeginQuery(GL_TIME_ELAPSED, timers[next]);
}

void GpuTimer::End() {
    if (!timing)
        return;
    glEndQuery(GL_TIME_ELAPSED);
    issued[next] = true;
    next = (next + 1) % kTimers;
    timing = false;
}

void GpuTimer::Read() {
    for (int i = 0; i < kTimers; ++i) {
        if (!issued[i])
            continue;
        GLint available = 0;
        // Availability is asked first because fetching GL_QUERY_RESULT too early would block until
        // the GPU is done.
        glGetQueryObjectiv(timers[i], GL_QUERY_RESULT_AVAILABLE, &available);
        if (!available)
            continue;
        GLuint64 nanoseconds = 0;
        glGetQueryObjectui64v(timers[i], GL_QUERY_RESULT, &nanoseconds);
        milliseconds = static_cast<double>(nanoseconds) / 1e6;
        issued[i] = false;
    }
}

} // namespace zyth_live
