// Hands every contact that begins inside a physics step to the world it
// belongs to.
#pragma once

#include <box2d/box2d.h>

class Haikei;

class MyListener final : public b2ContactListener {
  public:
    explicit MyListener(Haikei* haikei) : haikei(haikei) {}
    void BeginContact(b2Contact* contact) override;

  private:
    Haikei* haikei;
};
