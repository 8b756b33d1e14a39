#include "RoundRecorder.h"

#include "Haikei1.h"

namespace {

// The solver's longest round takes 250 touches; a round's touches then
// arrive without the recording growing in the middle of a frame.
constexpr size_t kTouchesReserved = 1024;

}  // namespace

RoundRecorder::RoundRecorder() { touches_.reserve(kTouchesReserved); }

void RoundRecorder::add(int step, eng::TouchPhase phase, int id, const eng::Vec2& location) {
    RunLink::Touch touch;
    touch.step = step;
    touch.phase = phase;
    touch.id = id;
    touch.location = location;
    touches_.push_back(touch);
}

RunLink RoundRecorder::clearedRun(int round, int goalStep) const {
    RunLink run;
    run.round = round;
    run.course = Haikei1::courseDigest(round);
    run.goalStep = goalStep;
    run.touches = touches_;
    return run;
}
