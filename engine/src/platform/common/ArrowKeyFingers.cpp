// The arrow keys' fingers on the steering band, for every host.
#include "engine/ArrowKeyFingers.h"

#include "engine/SceneManager.h"

namespace eng {

namespace {

// Turns arrow presses into touches at two placed points, each arrow under its own fixed id. press
// records what is held and queues Began or Ended; afterEvents, run after a batch of presses,
// queues Began again for an arrow still held when the other was released.
constexpr int kArrowTouchIds[2] = {1000, 1001};

struct FingerPoints {
    bool placed = false;
    Vec2 at[2];
};

FingerPoints& fingerPoints() {
    static FingerPoints points;
    return points;
}

void queueArrowFinger(int arrow, TouchPhase phase) {
    const FingerPoints& points = fingerPoints();
    if (!points.placed) return;
    SceneManager::getInstance().queueTouch(phase, kArrowTouchIds[arrow], points.at[arrow]);
}

}  // namespace

void ArrowKeyFingers::placeFingers(const Vec2& left, const Vec2& right) {
    fingerPoints() = FingerPoints{true, {left, right}};
}

void ArrowKeyFingers::press(Arrow which, bool released) {
    const int arrow = which == Arrow::Left ? 0 : 1, other = 1 - arrow;
    held_[arrow] = !released;
    queueArrowFinger(arrow, released ? TouchPhase::Ended : TouchPhase::Began);
    // With left held, releasing right stores 0; releasing left in the same batch clears it here.
    if (toPressAgain_ == arrow) toPressAgain_ = -1;
    if (released && held_[other]) toPressAgain_ = other;
}

void ArrowKeyFingers::afterEvents() {
    if (toPressAgain_ >= 0 && held_[toPressAgain_])
        queueArrowFinger(toPressAgain_, TouchPhase::Began);
    toPressAgain_ = -1;
}

}  // namespace eng
