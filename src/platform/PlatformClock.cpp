/*
 * Gives two standard clocks as nanosecond counts: steady_clock for measuring intervals,
 * system_clock for dates, which can jump when the time is set.
 */
#include "platform/Platform.h"

#include <chrono>

namespace platform {

int64_t monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t wallClockNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace platform
