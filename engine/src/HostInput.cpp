// The arrow keys' fingers on the steering band, for every host.
#include "engine/HostInput.h"

#include "engine/SceneManager.h"

namespace eng {

namespace {

constexpr int kArrowTouchIds[2] = {1000, 1001};
// On the left and right halves of the steering band at the bottom of the
// design area, in points.
const Vec2 kArrowPoints[2] = {Vec2(80, 60), Vec2(240, 60)};

void queueArrowFinger(int arrow, TouchPhase phase) {
    SceneManager::getInstance().queueTouch(phase, kArrowTouchIds[arrow], kArrowPoints[arrow]);
}

}  // namespace

void ArrowKeyFingers::press(Arrow which, bool released) {
    const int arrow = which == Arrow::Left ? 0 : 1, other = 1 - arrow;
    held_[arrow] = !released;
    queueArrowFinger(arrow, released ? TouchPhase::Ended : TouchPhase::Began);
    if (toPressAgain_ == arrow) toPressAgain_ = -1;
    if (released && held_[other]) toPressAgain_ = other;
}

void ArrowKeyFingers::afterEvents() {
    if (toPressAgain_ >= 0 && held_[toPressAgain_])
        queueArrowFinger(toPressAgain_, TouchPhase::Began);
    toPressAgain_ = -1;
}

}  // namespace eng
