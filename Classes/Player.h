// The character under the parachute. It never moves itself: the world puts it
// on its body every frame and tells it which look to show. The game-cleared
// screen also shows one in its goal look.
#pragma once

#include <string>

#include "engine/Actions.h"
#include "engine/Sprite.h"

class Player final : public eng::Sprite {
  public:
    // A pooled player showing "player_none.png", or null when the
    // sprite cannot be set up. A missing picture shows the engine's placeholder.
    static Player* create();
    void onLoad();

    // The plain look.
    void none();
    // The look after a hit; tilt and flip stay as they are.
    void hit();
    // Upright, then the miss frames once; the last frame stays.
    void miss();
    // Upright in the goal picture, the glow cycling over it, and a burst of sparks.
    void goal();
    // Tilts by the body's sideways speed `vx` (m/s): -0.7 degrees per m/s.
    void setParaAngle(float vx);
    // One burst of goal sparks, as a child of the player.
    void paraFire();

    eng::Sprite* getGoalOverlay() const { return goalOverlay; }

  private:
    Player() = default;
    ~Player() override;

    eng::Texture* noneTexture = nullptr;
    eng::Texture* hitTexture = nullptr;
    eng::Texture* goalTexture = nullptr;
    eng::Texture* fireTexture = nullptr;
    eng::Sprite* goalOverlay = nullptr;
    // Both animations are kept so that they can be run again.
    eng::FrameAnimation* overlayAction = nullptr;
    eng::FrameAnimation* missAction = nullptr;
};
