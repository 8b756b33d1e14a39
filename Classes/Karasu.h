// A crow that waits at one edge of the course and flies across once the
// player comes within its reach. It has no body: the world tests it against
// the player by position.
#pragma once

#include <string>

#include "engine/Actions.h"
#include "engine/Sprite.h"

class Karasu final : public eng::Sprite {
  public:
    // How far a crow flies, points: from one edge waiting place to the other.
    static constexpr float kFlight = 420;

    // A pooled crow; `speed` is the flight's duration in seconds.
    static Karasu* create(float speed, int kyori, bool isRight);
    // Builds the flap animation and the flight (of the speed and from the
    // side the crow is made with) and faces the crow the way it will fly.
    // Made with the round, they cost the frame the crow sets off nothing.
    void onLoad();

    // Flaps forever and flies across the course.
    void move();
    // Freezes the crow wherever it is.
    void moveStop();

    // The flight's duration, seconds.
    virtual float getSpeed() const { return Speed; }
    virtual void setSpeed(float speed) { Speed = speed; }
    // Trigger distance above the crow's line, points.
    virtual float getKyori() const { return Kyori; }
    virtual void setKyori(float kyori) { Kyori = kyori; }
    // True waits at the right and flies left.
    virtual bool getIsRight() const { return IsRight; }
    virtual void setIsRight(bool isRight) { IsRight = isRight; }
    virtual bool getIsMove() const { return IsMove; }
    virtual void setIsMove(bool isMove) { IsMove = isMove; }

  private:
    Karasu(float speed, int kyori, bool isRight)
        : Speed(speed), Kyori(static_cast<float>(kyori)), IsRight(isRight) {}
    ~Karasu() override;

    float Speed;
    float Kyori;
    bool IsRight;
    bool IsMove = false;
    eng::Action* flapping = nullptr;
    eng::Action* flight = nullptr;
};
