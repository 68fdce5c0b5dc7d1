#pragma once
// Per-frame timing: the clock every effect program sees, the bar count behind beatClock, and
// the clamped frame step the temporal passes use.
#include <cstdint>
#include <functional>

namespace ffglqs {

enum class ClockSource { Wall, HostDriven };

// Chosen once per process, at the first call: FX_DEMO_CLOCK present selects the host clock.
ClockSource ProcessClockSource();

class FrameClock {
public:
    using Now = std::function<int64_t()>; // nanoseconds
    FrameClock();
    explicit FrameClock(Now now);

    // The per-frame update at the start of every processed frame.
    void Advance(ClockSource source, double hostTime);

    // Both clocks hand the shaders their time modulo this many seconds: a float keeps steps of
    // a quarter millisecond below it, however old the instance or large the host's time.
    static constexpr double kTimeWrap = 4096.0;

    int32_t frame = 0;
    float time = 0.f;
    float deltaTime = 0.f;

private:
    Now now;
    int64_t start;
    double previousTime = 0.0; // unwrapped for the wall clock
};

// Counts bar wraps of the host's bar phase.
class BarCounter {
public:
    // Advances on a wrap (phase dropping by more than half a bar); returns the beat clock.
    float Advance(float barPhase);
    // Bars elapsed plus the current fraction, without advancing.
    float BeatClock(float barPhase) const { return barCount + barPhase; }

    float barCount = 0.f;
    float lastBarPhase = 0.f;
};

// Seconds between frames from the host's time, clamped to 1/240 .. 1/15; 1/60 after a reset
// or when the host time stands still or steps back.
class FrameStep {
public:
    void Update(double hostTime);
    void Reset() { previousHostTime = -1.0; }

    float step = 1.f / 60.f;
    double previousHostTime = -1.0;
};

} // namespace ffglqs
