/*
 * Builds the two-picture backdrop and remembers the newest one, so the world can move it without
 * being handed a pointer.
 */
#include "BackImage.h"

namespace {

BackImage* _backImg = nullptr;

}  // namespace

BackImage* BackImage::create() {
    BackImage* back = eng::finishCreate(
        new BackImage(), [](BackImage* made) { return made->initWithFile("game_back_all.png"); });
    if (!back) return nullptr;
    back->onLoad();
    _backImg = back;
    return back;
}

BackImage* BackImage::getInstance() { return _backImg; }

BackImage::~BackImage() {
    // A newer background may already have taken the slot; only the current one clears it.
    if (_backImg == this) _backImg = nullptr;
}

void BackImage::onLoad() {
    // The second picture continues the first upward from its top edge.
    eng::Sprite* upper = eng::Sprite::create("game_back_all_2.png");
    if (!upper) return;
    upper->setAnchorPoint({0.5f, 0});
    upper->setPosition(160, 1000);
    addChild(upper);
}
