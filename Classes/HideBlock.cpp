/*
 * Builds a block with its fade-in action ready, so that dispBlock() only has to set the flag and
 * run it.
 */
#include "HideBlock.h"

#include <cstdio>

#include "engine/Actions.h"

namespace {

constexpr float kFadeInSeconds = 0.5f;

}  // namespace

HideBlock* HideBlock::create(int w, int h, int kyori) {
    char name[64];
    // For w = 32 and h = 64 this gives block_32_64.png.
    std::snprintf(name, sizeof name, "block_%d_%d.png", w, h);
    HideBlock* block = eng::finishCreate(new HideBlock(kyori), [&](HideBlock* made) {
        return made->initWithFile(name, eng::Size(w, h));
    });
    if (block) block->onLoad();
    return block;
}

HideBlock::~HideBlock() {
    if (fadeIn) fadeIn->release();
}

// Call once per block: the destructor releases only the action stored last.
void HideBlock::onLoad() {
    fadeIn = eng::FadeIn::create(kFadeInSeconds);
    if (fadeIn) fadeIn->retain();
}

void HideBlock::dispBlock() {
    setIsDisp(true);
    if (fadeIn) runAction(fadeIn);
}
