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
        time = static_cast<float>(now() - start) / 1e6f / 1000.f;
        deltaTime = time - previousTime;
    } else {
        time = static_cast<float>(std::fmod(hostTime, 4096.0));
        float d = time - previousTime;
        if (d > 0.25f)
            deltaTime = 0.25f;
        else if (d > 0.f)
            deltaTime = d;
        else
            deltaTime = 0.f; // also when d is NaN
    }
    previousTime = time;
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
