// The game-cleared screen after round 20: applause, the player in its goal
// look rising off the top, a message, a button back to the title and a post
// button. The buttons work at once; the back key only after a second, so a
// player still pressing from the last round does not skip the screen.
#pragma once

#include "engine/Events.h"
#include "engine/Scene.h"

class ClearLayer final : public eng::Layer {
  public:
    static eng::Scene* scene();
    // Pooled, or null when the layer cannot be built.
    static ClearLayer* create();

    bool init() override;
    // One-shot, a second after the screen is built: arms the back key.
    void enableTouch(float elapsed);
    // Fades to the title screen, silently.
    void goTitle();
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

  private:
    ClearLayer() = default;
    void addPlayer();
    void addButtons();
};
