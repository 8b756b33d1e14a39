// The one translation of a host's events into the game's, for every
// platform: each backend turns its own events (SDL's, the browser's) into
// these neutral calls, and the rules live here once: which mouse button
// counts, which keys are the back key, which keys hold fingers (the app's
// KeyFingers), that a key pressed with Ctrl, Alt or Meta is the host's
// shortcut, how host positions become design points, and when a held key's
// finger goes down again. Quitting, resizes the trips to the background
// and back, and the player looking away, are passed on here too.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/Events.h"
#include "engine/KeyFingers.h"
#include "engine/Types.h"

struct SDL_Renderer;

namespace eng {

class Application;

// The size in pixels of what `renderer` draws into.
Size outputSize(SDL_Renderer* renderer);

// The mouse is finger 0; the host's own fingers take small ids from 1 for
// as long as they are down; the keys held as fingers take ids from 1000.
constexpr int kMouseTouchId = 0;
constexpr int kFirstFingerTouchId = 1;
constexpr int kFirstKeyFingerTouchId = 1000;

// A position as the host reports it, in its own units (window points, CSS
// pixels, fractions of the window), with the size of the drawing surface in
// those units.
struct HostPoint {
    float x, y;
    float width, height;
};

class HostEvents final {
  public:
    HostEvents(Application& app, SDL_Renderer* renderer) : app_(app), renderer_(renderer) {}

    // --- input ---
    // The mouse: only the primary button's presses count, and moves only
    // while it is down (phase Ended for a release). True when the game took it.
    bool mouse(TouchPhase phase, bool primaryButton, const HostPoint& at);
    // A host finger by the host's own identifier: a finger going down takes
    // the lowest free id, one lifted or cancelled (the system took it) ends
    // and frees its id, and moves and ends of a finger that never went down
    // here are dropped.
    void finger(TouchPhase phase, long long hostFinger, const HostPoint& at);
    // A key went down or up; held keys repeating are not presses. True when
    // the game takes the key, so the host should not act on it too.
    bool key(HostKey key, bool released, bool repeat, bool shortcutModifier);
    // Once a frame's events are in, before its steps: the key finger that
    // went down last owns its place, so lifting one key while another is
    // still held puts the other's finger down again.
    void afterEvents();

    // --- the host ---
    void resized();
    void quit() { quitAsked_ = true; }
    bool isQuitAsked() const { return quitAsked_; }
    // Trips to the background and back reach the app only once it launched.
    void enteredBackground();
    void enteringForeground();
    // Focus or sight went (a window, a page): every key and finger held is
    // let go, since its release will never come, then the app is told.
    void lostSight();
    // The app launched: a new run, no finger down, its keys held as fingers.
    void launched(std::vector<KeyFinger> keyFingers);

  private:
    Vec2 toDesign(const HostPoint& at) const;
    int acquireFinger(long long hostFinger);
    void queueKeyFinger(size_t index, TouchPhase phase) const;
    Application& app_;
    SDL_Renderer* renderer_;
    bool quitAsked_ = false;
    bool launched_ = false;
    bool mouseDown_ = false;
    std::unordered_map<long long, int> fingerIds_;
    std::vector<KeyFinger> keyFingers_;
    // For each key finger: 0 when up, else when it went down (a count).
    std::vector<unsigned long> heldSince_;
    // For each key finger: let go of when sight went, its release still to come.
    std::vector<bool> letGo_;
    unsigned long presses_ = 0;
    int toPressAgain_ = -1;  // a key finger's index, or -1
};

}  // namespace eng
