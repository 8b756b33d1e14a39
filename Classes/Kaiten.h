// A thin bar that turns about its centre; the world's frame loop turns its body.
#pragma once

#include "engine/Sprite.h"

class Kaiten final : public eng::Sprite {
  public:
    // A pooled bar w points long and 11 thick.
    static Kaiten* create(int w, float speed, bool isRight);
    void onLoad() {}

    // Turn per frame, radians.
    virtual float getSpeed() const { return Speed; }
    virtual void setSpeed(float speed) { Speed = speed; }
    // True turns counter-clockwise on screen (the body's angle grows).
    virtual bool getIsRight() const { return IsRight; }
    virtual void setIsRight(bool isRight) { IsRight = isRight; }

  private:
    Kaiten(float speed, bool isRight) : Speed(speed), IsRight(isRight) {}
    ~Kaiten() override = default;

    float Speed;
    bool IsRight;
};
