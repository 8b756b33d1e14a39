// The fixed-step clock of the display-paced loop: one 1/60 s step per 60th
// of a second of frames, whatever the display's rate, and a bounded catch-up.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/FixedStep.h"

namespace {

struct Display {
    const char* name;
    double hz;
    double jitterSeconds;  // frames alternately this much late and early
};

class FixedStepOnDisplay : public testing::TestWithParam<Display> {};

TEST_P(FixedStepOnDisplay, RunsSixtyStepsASecondAtMostTwoAFrame) {
    const Display& display = GetParam();
    eng::FixedStep clock;
    const int frames = static_cast<int>(display.hz * 10);  // ten seconds
    int total = 0, most = 0, framesWithoutStep = 0;
    for (int i = 0; i < frames; ++i) {
        const double jitter = (i % 2 == 0 ? 1 : -1) * display.jitterSeconds;
        const int steps = clock.stepsFor(1 / display.hz + jitter);
        total += steps;
        most = std::max(most, steps);
        if (steps == 0) ++framesWithoutStep;
    }
    EXPECT_NEAR(total, 600, 1);
    EXPECT_LE(most, 2);
    // On a 60 Hz display every frame steps once, jitter or not.
    if (display.hz == 60) {
        EXPECT_EQ(framesWithoutStep, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, FixedStepOnDisplay,
                         testing::Values(Display{"Hz60", 60, 0}, Display{"Hz60Jitter", 60, 0.0015},
                                         Display{"Hz90", 90, 0}, Display{"Hz120", 120, 0.0005},
                                         Display{"Hz144", 144, 0}, Display{"Hz30", 30, 0}),
                         [](const testing::TestParamInfo<Display>& info) {
                             return std::string(info.param.name);
                         });

TEST(FixedStep, ALongGapRunsAFewStepsAndDropsTheRest) {
    eng::FixedStep clock;
    EXPECT_EQ(clock.stepsFor(5.0), eng::FixedStep::kMostStepsPerFrame);
    // The dropped time is not paid back afterwards: the next frames are ordinary.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(clock.stepsFor(1.0 / 60), 1) << "frame " << i;
}

TEST(FixedStep, ATimeGoingBackwardsRunsNothing) {
    eng::FixedStep clock;
    EXPECT_EQ(clock.stepsFor(-1.0), 0);
    EXPECT_EQ(clock.stepsFor(1.0 / 60), 1);
}

}  // namespace
