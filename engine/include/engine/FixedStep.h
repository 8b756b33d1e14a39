// How many fixed 1/60 s steps a display frame runs, whatever the display's
// rate: a fixed-step accumulator. Frames that come a hair early still run
// their step (the debt is paid back by later frames, so game time never
// drifts), and a long gap (a tab back from the background, a stall) runs a
// few steps at most and drops the rest.
#pragma once

#include <algorithm>
#include <functional>

namespace eng {

// Called by a platform before every step with the step's number (1 for the
// first): the place for input that belongs to one step, such as a replay's.
// False stops the loop before that step runs.
using StepHook = std::function<bool(unsigned long step)>;

class FixedStep final {
  public:
    static constexpr double kStepSeconds = 1.0 / 60;
    // How early a frame may come and still run a step: enough for the jitter
    // of a 60 Hz display, well under a 120 Hz frame.
    static constexpr double kSlackSeconds = 0.002;
    static constexpr int kMostStepsPerFrame = 4;

    // The steps to run for a frame `elapsedSeconds` after the previous one.
    int stepsFor(double elapsedSeconds) {
        pending_ += std::max(0.0, elapsedSeconds);
        int steps = 0;
        while (pending_ >= kStepSeconds - kSlackSeconds && steps < kMostStepsPerFrame) {
            pending_ -= kStepSeconds;
            ++steps;
        }
        if (steps == kMostStepsPerFrame) pending_ = std::min(pending_, 0.0);
        return steps;
    }

  private:
    double pending_ = 0;
};

}  // namespace eng
