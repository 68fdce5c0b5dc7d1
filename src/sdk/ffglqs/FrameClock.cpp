#include "sdk/ffglqs/FrameClock.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cmath>

namespace ffglqs {

ClockSource ProcessClockSource() {
    static const ClockSource source = platform::environmentVariable("FX_DEMO_CLOCK", nullptr)
                                          ? ClockSource::HostDriven
                                          : ClockSource::Wall;
    return source;
}

FrameClock::FrameClock() : FrameClock(platform::monotonicNanoseconds) {}

FrameClock::FrameClock(Now nowFn) : now(std::move(nowFn)), start(now()) {}

void FrameClock::Advance(ClockSource source, double hostTime) {
    // Wraps instead of overflowing after 2^31 frames.
    frame = static_cast<int32_t>(static_cast<uint32_t>(frame) + 1u);
    if (source == ClockSource::Wall) {
        // Counted in double and wrapped like the host clock, so that `time` keeps its frame-sized
        // steps however long the instance lives; the step comes from the unwrapped count.
        const double elapsed = static_cast<double>(now() - start) / 1e9;
        time = static_cast<float>(std::fmod(elapsed, kTimeWrap));
        deltaTime = static_cast<float>(elapsed - previousTime);
        previousTime = elapsed;
    } else {
        const double wrapped = std::fmod(hostTime, kTimeWrap);
        time = static_cast<float>(wrapped);
        const double d = wrapped - previousTime;
        if (d > 0.25)
            deltaTime = 0.25f;
        else if (d > 0.0)
            deltaTime = static_cast<float>(d);
        else
            deltaTime = 0.f; // also when d is NaN
        previousTime = wrapped;
    }
}

float BarCounter::Advance(float barPhase) {
    if (barPhase < lastBarPhase - 0.5f)
        barCount += 1.f;
    lastBarPhase = barPhase;
    return barCount + barPhase;
}

void FrameStep::Update(double hostTime) {
    if (!std::isfinite(hostTime)) {
        Reset();
        step = 1.f / 60.f;
        return;
    }
    if (previousHostTime < 0.0 || previousHostTime >= hostTime) {
        step = 1.f / 60.f;
    } else {
        double d = hostTime - previousHostTime;
        step = static_cast<float>(std::clamp(d, 1.0 / 240.0, 1.0 / 15.0));
    }
    previousHostTime = hostTime;
}

} // namespace ffglqs
