#include "Move.h"

#include <cstdio>

Move::Move(int type, float org, int w, int h, int kyori, float speed)
    // The travel is measured at the centre; w/2 and h/2 are integer halves
    // so that the centre matches the body's.
    : Type(type),
      Org(org + static_cast<float>(type == kHorizontal ? w / 2 : h / 2)),
      W(static_cast<float>(w)),
      H(h),
      Kyori(kyori),
      Speed(speed) {}

Move* Move::create(int type, float org, int w, int h, int kyori, float speed) {
    char name[64];
    std::snprintf(name, sizeof name, "block_%d_%d.png", w, h);
    Move* block = eng::finishCreate(new Move(type, org, w, h, kyori, speed), [&](Move* made) {
        return made->initWithFile(name, eng::Size(w, h));
    });
    if (block) block->onLoad();
    return block;
}
