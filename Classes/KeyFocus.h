// A screen's keyboard focus. Tab and the arrow keys (where they steer
// nothing) move it between the buttons shown, in reading order (top to
// bottom, then left to right); a ring of four corners shows it; Enter or
// Space presses the focused button, or the screen's main one while none
// has the focus. Each screen hands its released keys here first.
#pragma once

#include <functional>
#include <vector>

#include "engine/Events.h"
#include "engine/Node.h"

namespace eng {
class Button;
class Sprite;
}  // namespace eng

class KeyFocus final : public eng::Node {
  public:
    static constexpr const char* kCornerImage = "focus_corner.png";

    // Where the buttons are looked for, asked at every key so that a
    // dialog over the screen can take over; null or a hidden node leaves
    // every key to the screen (a round running under its hidden dialog).
    using ButtonsUnder = std::function<eng::Node*()>;
    // What Enter does while no button has the focus; may do nothing.
    using PressMain = std::function<void()>;

    // A pooled focus, with no button focused; null when it cannot be made.
    static KeyFocus* create(ButtonsUnder buttonsUnder, PressMain pressMain);
    // True when the key was the focus's own (Enter, Next, Previous) and the
    // focus is active, which takes it.
    bool takeKey(eng::KeyCode key);
    // The focused button, or null.
    eng::Button* getFocused() const;

    void update(float dt) override;
    void onEnter() override;

  private:
    KeyFocus(ButtonsUnder buttonsUnder, PressMain pressMain);
    ~KeyFocus() override;
    bool initRing();
    // The enabled buttons shown under `root`, in reading order.
    std::vector<eng::Button*> buttonsShown(eng::Node* root) const;
    void focus(eng::Button* button);
    void placeRing();

    ButtonsUnder buttonsUnder;
    PressMain pressMain;
    // Held, so the focus never points at a button that is gone.
    eng::Button* focused = nullptr;
    eng::Sprite* corners[4] = {};
};
