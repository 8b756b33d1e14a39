// The how-to-play screen: one full picture. Any touch (with a click) or the
// back key (silently) leads to the title screen. It is the very first screen
// on a fresh install.
#pragma once

#include "engine/Events.h"
#include "engine/Scene.h"

class HelpLayer final : public eng::Layer {
  public:
    static eng::Scene* scene();
    // Pooled, or null when the layer cannot be built.
    static HelpLayer* create();

    bool init() override;
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

  private:
    HelpLayer() = default;
    void goTitle();
};
