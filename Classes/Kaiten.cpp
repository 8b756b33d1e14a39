/*
 * Picks the bar's picture by its length: a w of 60 loads block_60_11.png, and a failed load yields
 * null.
 */
#include "Kaiten.h"

#include <cstdio>

Kaiten* Kaiten::create(int w, float speed, bool isRight) {
    char name[64];
    std::snprintf(name, sizeof name, "block_%d_11.png", w);
    Kaiten* bar = eng::finishCreate(new Kaiten(speed, isRight),
                                    [&](Kaiten* made) { return made->initWithFile(name); });
    if (bar) bar->onLoad();
    return bar;
}
