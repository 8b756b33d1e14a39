// How many fixed steps a display frame runs: the platform's clock.
#pragma once

#include <functional>

#include "engine/FixedStep.h"

namespace eng {

class FrameClock {
  public:
    virtual ~FrameClock() = default;
    // The run (re)starts now: the time before it is not owed steps.
    virtual void restart() = 0;
    // A display frame begins.
    virtual void beginFrame() = 0;
    // Whether the frame runs another step, `stepsRun` of them having run.
    virtual bool isStepDue(int stepsRun) = 0;
};

// Headless: exactly one step a frame, whatever the time, so replays are exact.
class OneStepClock final : public FrameClock {
  public:
    void restart() override {}
    void beginFrame() override {}
    bool isStepDue(int stepsRun) override { return stepsRun < 1; }
};

// A window or page: the whole 1/60 s steps the time since the last frame
// holds (FixedStep).
class PacedClock final : public FrameClock {
  public:
    // `now` gives seconds on a steady clock; `waitForFrame`, when set, waits
    // out the rest of the frame interval first (where vsync does not).
    explicit PacedClock(std::function<double()> now,
                        std::function<void(double lastFrame)> waitForFrame = nullptr)
        : now_(std::move(now)), waitForFrame_(std::move(waitForFrame)) {}
    void restart() override { lastFrame_ = now_(); }
    void beginFrame() override {
        if (waitForFrame_) waitForFrame_(lastFrame_);
        const double now = now_();
        due_ = steps_.stepsFor(now - lastFrame_);
        lastFrame_ = now;
    }
    bool isStepDue(int stepsRun) override { return stepsRun < due_; }

  private:
    std::function<double()> now_;
    std::function<void(double)> waitForFrame_;
    FixedStep steps_;
    double lastFrame_ = 0;
    int due_ = 0;
};

}  // namespace eng
