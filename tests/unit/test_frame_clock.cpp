/*
 * Drives three small timekeepers with made-up times and checks what they report after each update.
 * FrameClock turns wall time or host time into a time and a step per frame, BarCounter turns a bar
 * phase into a running bar position, and FrameStep turns host time into a bounded step. All three
 * remember the previous call, so the order of the calls within a test matters, and a case inserted
 * in the middle changes what the next one expects.
 */
#include "sdk/ffglqs/FrameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(FrameClock, WallClockCountsFromConstruction) {
    // Starting at 5 s rather than 0 shows that time is relative: a clock reporting the raw reading
    // would give 6.5 instead of 1.5.
    int64_t now = 5'000'000'000;
    // The lambda holds a reference, so changing `now` moves the clock's time source; `now` has to
    // outlive the clock.
    ffglqs::FrameClock clock([&now] { return now; });
    now += 1'500'000'000;
    clock.Advance(ffglqs::ClockSource::Wall, 0.0);
    EXPECT_EQ(clock.frame, 1);
    EXPECT_FLOAT_EQ(clock.time, 1.5f);
    EXPECT_FLOAT_EQ(clock.deltaTime, 1.5f); // the whole time since construction
    now += 16'000'000;
    clock.Advance(ffglqs::ClockSource::Wall, 0.0);
    EXPECT_EQ(clock.frame, 2);
    EXPECT_NEAR(clock.deltaTime, 0.016f, 1e-6);
}

TEST(FrameClock, HostDrivenStepIsClampedAndNeverNegative) {
    // The wall source stands still at 0, so any movement seen below comes from the host time.
    ffglqs::FrameClock clock([] { return int64_t{0}; });
    struct Case {
        double hostTime;
        float time, deltaTime;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases run in order on one clock, each step measured from the case before. From 0.1 to
    // 2.1 is 2 s, cut to 0.25; going back to 1.0 gives 0. At 4096.01 the time wraps to 0.01, and
    // the step is 0 because the wrapped time lies behind 4095.99. A negative host time is kept as
    // it is.
    const Case cases[] = {
        {0.0, 0.f, 0.f},   {0.1, 0.1f, 0.1f},          {2.1, 2.1f, 0.25f},
        {1.0, 1.f, 0.f},   {4095.99, 4095.99f, 0.25f}, {4096.01, 0.01f, 0.f},
        {-1.0, -1.f, 0.f},
    };
    for (const Case& c : cases) {
        clock.Advance(ffglqs::ClockSource::HostDriven, c.hostTime);
        EXPECT_NEAR(clock.time, c.time, 1e-3) << c.hostTime;
        EXPECT_NEAR(clock.deltaTime, c.deltaTime, 1e-3) << c.hostTime;
    }
    clock.Advance(ffglqs::ClockSource::HostDriven, nan);
    EXPECT_EQ(clock.deltaTime, 0.f);
    clock.Advance(ffglqs::ClockSource::HostDriven, 3.0);
    EXPECT_EQ(clock.deltaTime, 0.f); // the previous time was not a number
}

// Galleries run hosts for weeks and some hosts send epoch seconds: at every instance age and
// host time, `time` must move by one frame's step each frame, never stand still.
TEST(FrameClock, TimeKeepsFrameStepsAtAnyAge) {
    constexpr int64_t kFrameNs = 16'666'667;
    constexpr double kFrame = kFrameNs / 1e9;
    struct Case {
        ffglqs::ClockSource source;
        double ageSeconds; // instance age for the wall clock, host time for the host clock
    };
    const Case cases[] = {
        {ffglqs::ClockSource::Wall, 0.0},
        {ffglqs::ClockSource::Wall, 1e6},
        {ffglqs::ClockSource::Wall, 1e7},
        {ffglqs::ClockSource::Wall, 4096.0 - 0.3},
        {ffglqs::ClockSource::HostDriven, 1e7},
        {ffglqs::ClockSource::HostDriven, 1.7e9},
        {ffglqs::ClockSource::HostDriven, 1.7e9 + 0.5},
    };
    for (const Case& c : cases) {
        int64_t now = 0;
        ffglqs::FrameClock clock([&now] { return now; });
        // The clock was built at 0, so moving `now` afterwards sets the age of the instance.
        now = static_cast<int64_t>(c.ageSeconds * 1e9);
        double hostTime = c.ageSeconds;
        clock.Advance(c.source, hostTime);
        int steady = 0, wraps = 0;
        // Forty frames last about 0.67 s, enough for the case that starts 0.3 s before 4096 to
        // cross the wrap.
        for (int pair = 0; pair < 40; ++pair) {
            const float before = clock.time;
            now += kFrameNs;
            hostTime += kFrame;
            clock.Advance(c.source, hostTime);
            // This comes before the wrap is sorted out below, so it also holds for the wrapping
            // frame: the wall step stays a full frame there, unlike the host-driven step, which
            // drops to 0.
            if (c.source == ffglqs::ClockSource::Wall) {
                EXPECT_NEAR(clock.deltaTime, kFrame, 1e-6) << c.ageSeconds << " pair " << pair;
            }
            const double change = static_cast<double>(clock.time) - before;
            if (change < 0.0) {
                ++wraps; // once per 4096 s, where both clocks start again from 0
                continue;
            }
            // Below 4096 neighbouring floats are at most 1/4096 s apart, so rounding stays well
            // inside this tolerance. At 1e7 s they are a whole second apart, and a time that did
            // not wrap would stand still.
            if (std::abs(change - kFrame) < 1e-3)
                ++steady;
        }
        EXPECT_LE(wraps, 1) << c.ageSeconds;
        EXPECT_EQ(steady + wraps, 40) << c.ageSeconds;
        EXPECT_GE(clock.time, 0.f);
        EXPECT_LT(clock.time, 4096.f);
    }
}

TEST(BarCounter, CountsWrapsOfMoreThanHalfABar) {
    // The result is the bar count plus the phase. From 0.9 to 0.1 the phase falls by 0.8, more
    // than half a bar, so the count becomes 1 and the result 1.1; from 0.9 to 0.5 it falls by only
    // 0.4.
    ffglqs::BarCounter bars;
    EXPECT_FLOAT_EQ(bars.Advance(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(bars.Advance(0.9f), 0.9f);
    EXPECT_FLOAT_EQ(bars.Advance(0.1f), 1.1f);
    EXPECT_FLOAT_EQ(bars.Advance(0.9f), 1.9f);
    EXPECT_FLOAT_EQ(bars.Advance(0.5f), 1.5f); // back by less than half a bar: no wrap
    EXPECT_FLOAT_EQ(bars.BeatClock(0.25f), 1.25f);
    EXPECT_FLOAT_EQ(bars.barCount, 1.f);
}

TEST(FrameStep, ClampsTheHostStep) {
    ffglqs::FrameStep step;
    struct Case {
        double hostTime;
        float expected;
    };
    // The cases share one FrameStep. A step that is not positive gives 1/60, others are held
    // between 1/240 and 1/15. After the jump back to 9.0 the next step counts from 9.0, not 10.0:
    // 0.001 s is raised to 1/240. The last step, 0.02 s, lies within the limits and passes
    // unchanged.
    const Case cases[] = {
        {10.0, 1.f / 60},   // first frame after a reset
        {10.0, 1.f / 60},   // standing still
        {9.0, 1.f / 60},    // backwards
        {9.001, 1.f / 240}, // 1 ms
        {9.501, 1.f / 15},  // 0.5 s
        {9.521, 0.02f},
    };
    for (const Case& c : cases) {
        step.Update(c.hostTime);
        EXPECT_NEAR(step.step, c.expected, 1e-6) << c.hostTime;
    }
    // Without the reset, 9.6 would be 0.079 s after 9.521 and give 1/15.
    step.Reset();
    step.Update(9.6);
    EXPECT_NEAR(step.step, 1.f / 60, 1e-6);
    step.Update(std::numeric_limits<double>::infinity());
    EXPECT_NEAR(step.step, 1.f / 60, 1e-6);
    // Had the infinite time been skipped, 9.7 would be 0.1 s after 9.6 and give 1/15; 1/60 shows
    // that 9.6 is no longer the reference.
    step.Update(9.7);
    EXPECT_NEAR(step.step, 1.f / 60, 1e-6);
}

} // namespace
