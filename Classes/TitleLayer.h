// The title screen, the hub every other screen returns to: the title
// picture, the start, help, other-apps and post buttons, the promoted-app
// strip and, on the launches it is due, the store-review prompt. The back key
// here ends the app.
#pragma once

#include "engine/Events.h"
#include "engine/Scene.h"

class TitleLayer final : public eng::Layer {
  public:
    // A new scene holding a new title screen, which becomes getInstance().
    static eng::Scene* scene();
    // Pooled, or null when the layer cannot be built.
    static TitleLayer* create();
    // The screen most recently made by scene(); the buttons act on it. Not
    // cleared when that screen goes away.
    static TitleLayer* getInstance();

    bool init() override;
    void createBtn();
    // 1 start, 3 other apps, 4 help, 5 post; every code clicks first.
    void touchBtn(int code);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

  private:
    // The launch prompt while it is shown, else null.
    eng::Node* prompt() const;
    TitleLayer() = default;
    static TitleLayer* instance_;
};
