#include "sdk/ffglex/LogThrottle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ffglex::LogThrottle;

TEST(LogThrottle, RepeatsAreHeldBackAndCountedWhenTheLineIsWrittenAgain) {
    LogThrottle throttle;
    EXPECT_EQ(throttle.Admit("refused", 100.0), "refused");
    // A refused call every frame for the rest of the interval: nothing more is written.
    int written = 0;
    for (int frame = 1; frame < 590; ++frame)
        written += throttle.Admit("refused", 100.0 + frame / 60.0).has_value();
    EXPECT_EQ(written, 0);
    // Another line is not held back by the first.
    EXPECT_EQ(throttle.Admit("other", 101.0), "other");
    EXPECT_EQ(throttle.Admit("refused", 100.0 + LogThrottle::kInterval),
              "refused (589 repeats held back)");
    EXPECT_FALSE(throttle.Admit("refused", 100.5 + LogThrottle::kInterval));
    // Quiet for a whole interval: the line goes out again as it is.
    EXPECT_EQ(throttle.Admit("other", 200.0), "other");
    // A clock that went back does not hold a line for long.
    EXPECT_EQ(throttle.Admit("other", 50.0), "other");
}

TEST(LogThrottle, RemembersABoundedNumberOfLines) {
    LogThrottle throttle;
    for (size_t i = 0; i <= LogThrottle::kRemembered; ++i)
        EXPECT_TRUE(throttle.Admit("line " + std::to_string(i), 1.0));
    // The first line was forgotten to make room: it is written again at once.
    EXPECT_TRUE(throttle.Admit("line 0", 2.0));
    EXPECT_FALSE(throttle.Admit("line " + std::to_string(LogThrottle::kRemembered), 2.0));
}

} // namespace
