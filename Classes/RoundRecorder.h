// What one round's play screen read, touch by touch, keyed to the world's
// updates, from the round's first step to its outcome; a clear becomes the
// round's latest kept run (RunStore).
#pragma once

#include <vector>

#include "RunLink.h"

class RoundRecorder final {
  public:
    RoundRecorder();
    // A touch read before the world's update number `step` (from 1).
    void add(int step, eng::TouchPhase phase, int id, const eng::Vec2& location);
    // The recording as the run that cleared `round` on update `goalStep`.
    RunLink clearedRun(int round, int goalStep) const;

  private:
    std::vector<RunLink::Touch> touches_;
};
