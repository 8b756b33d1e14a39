// Round select: a 4 x 5 grid of the 20 rounds. Open rounds are buttons with
// their number (the newest in red, the others in blue), locked rounds show a
// lock. The back button and the back key return to the title screen.
#pragma once

#include "engine/Events.h"
#include "engine/Menu.h"
#include "engine/Scene.h"

class SelectLayer final : public eng::Layer {
  public:
    static eng::Scene* scene();
    // Pooled, or null when the layer cannot be built.
    static SelectLayer* create();

    bool init() override;
    // Fades to the play screen of `round`; the caller has clicked already.
    void goGame(int round);
    // Clicks, then fades to the title screen.
    void goTitle();
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

  private:
    SelectLayer() = default;
    // Round index + 1's cell: its button when the round is open, else null.
    eng::Button* addRound(int index, int no);
};
