#include "HideBlock.h"

#include <cstdio>

#include "engine/Actions.h"

namespace {

constexpr float kFadeInSeconds = 0.5f;

}  // namespace

HideBlock* HideBlock::create(int w, int h, int kyori) {
    char name[64];
    std::snprintf(name, sizeof name, "block_%d_%d.png", w, h);
    auto* block = new HideBlock(kyori);
    if (!block->initWithFile(name)) {
        delete block;
        return nullptr;
    }
    block->autorelease();
    block->onLoad();
    return block;
}

void HideBlock::dispBlock() {
    setIsDisp(true);
    runAction(eng::FadeIn::create(kFadeInSeconds));
}
