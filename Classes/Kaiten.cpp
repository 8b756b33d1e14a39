#include "Kaiten.h"

#include <cstdio>

Kaiten* Kaiten::create(int w, float speed, bool isRight) {
    char name[64];
    std::snprintf(name, sizeof name, "block_%d_11.png", w);
    auto* bar = new Kaiten(speed, isRight);
    if (!bar->initWithFile(name)) {
        delete bar;
        return nullptr;
    }
    bar->autorelease();
    bar->onLoad();
    return bar;
}
