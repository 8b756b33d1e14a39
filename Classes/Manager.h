// The heads-up display: the goal and miss captions and the two steering
// indicators over the panel. It stays at the screen's origin, so its
// children's positions are screen points.
#pragma once

#include "engine/Sprite.h"

class Manager final : public eng::Sprite {
  public:
    // A pooled HUD that becomes the current one, or null when the
    // sprite cannot be set up.
    static Manager* create(int round);
    void onLoad();
    // The HUD made last; null once it is gone. Holds no reference.
    static Manager* getInstance();

    // Shows a caption, growing it to 1.2 times its size with an overshoot.
    void dispGoal();
    void dispMiss();
    // At most one indicator is lit at any time.
    void dispBtnLeft();
    void dispBtnRight();
    void hideBtn();

    eng::Sprite* getGoalCaption() const { return goalCaption; }
    eng::Sprite* getMissCaption() const { return missCaption; }
    eng::Sprite* getLeftIndicator() const { return leftIndicator; }
    eng::Sprite* getRightIndicator() const { return rightIndicator; }

  private:
    Manager() = default;
    ~Manager() override;
    void showCaption(eng::Sprite* caption);

    eng::Sprite* goalCaption = nullptr;
    eng::Sprite* missCaption = nullptr;
    eng::Sprite* leftIndicator = nullptr;
    eng::Sprite* rightIndicator = nullptr;
};
