// The picture behind the course. The world sets its height while the course
// scrolls, so it moves a quarter as fast as the course.
#pragma once

#include "engine/Sprite.h"

class BackImage final : public eng::Sprite {
  public:
    // A pooled background that becomes the current one, or null when
    // the sprite cannot be set up.
    static BackImage* create();
    void onLoad();
    // The background made last; null once it is gone. Holds no reference.
    static BackImage* getInstance();

  private:
    BackImage() = default;
    ~BackImage() override;
};
