// The round-failed screen: no goes back to the title, yes plays the same
// round again, and any released key counts as no. While it is up the host
// shows its own views; every way out hides them again.
#pragma once

#include "engine/Events.h"
#include "engine/Scene.h"

class ResultLayer final : public eng::Layer {
  public:
    // A new scene holding ResultLayer::create(round), which becomes getInstance().
    static eng::Scene* scene(int round);
    // Pooled, or null when the layer cannot be built.
    static ResultLayer* create(int round);
    // The screen most recently made by scene(); its buttons act on it. Not
    // cleared when that screen goes away.
    static ResultLayer* getInstance();

    bool init() override;
    void goTitle();
    void goGame();
    // 1: the title screen, 2: the same round again. Clicks and hides the
    // host's views first.
    void goScene(int code);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

  private:
    explicit ResultLayer(int round) : round_(round) {}
    const int round_;
    static ResultLayer* instance_;
};
