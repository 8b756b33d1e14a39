/*
 * Builds a block from the picture named after its size and reveals it on request.
 */
#include "HideBlock.h"

#include <cstdio>

#include "engine/Actions.h"

namespace {

constexpr float kFadeInSeconds = 0.5f;

}  // namespace

HideBlock* HideBlock::create(int w, int h, int kyori) {
    char name[64];
    // A 60 x 60 block loads block_60_60.png.
    std::snprintf(name, sizeof name, "block_%d_%d.png", w, h);
    HideBlock* block = eng::finishCreate(new HideBlock(kyori), [&](HideBlock* made) {
        return made->initWithFile(name, eng::Size(w, h));
    });
    if (block) block->onLoad();
    return block;
}

void HideBlock::dispBlock() {
    // The flag is not tested here, so each call starts another fade; callers can check getIsDisp()
    // first.
    setIsDisp(true);
    runAction(eng::FadeIn::create(kFadeInSeconds));
}
