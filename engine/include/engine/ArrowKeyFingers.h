// What the hosts of the game (a desktop window, a browser page) share in
// turning their mouse, fingers and arrow keys into the phone's touches.
#pragma once

#include "engine/Types.h"

namespace eng {

// The mouse is finger 0; the host's own fingers take small ids from 1 for
// as long as they are down; the arrow keys hold fingers of their own.
constexpr int kMouseTouchId = 0;
constexpr int kFirstFingerTouchId = 1;

// The left and right arrow keys stand in for a thumb on the steering band:
// each holds a finger on its half of the band while it is down.
class ArrowKeyFingers final {
  public:
    enum class Arrow { Left, Right };
    // Where the two fingers go down, in design points: on the left and the
    // right half of the app's steering band. Until the app places them the
    // arrow keys hold no fingers.
    static void placeFingers(const Vec2& left, const Vec2& right);
    // The key went down or up: its finger goes down or up at once.
    void press(Arrow arrow, bool released);
    // Once a round of key events is in. The finger that went down last owns
    // the steering, so lifting one arrow while the other is still held puts
    // the other's finger down again, and it steers.
    void afterEvents();

  private:
    bool held_[2] = {false, false};
    int toPressAgain_ = -1;  // an arrow's index, or -1
};

}  // namespace eng
