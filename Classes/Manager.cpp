/*
 * Builds the HUD's four pictures once and afterwards changes only their visibility, opacity and
 * scale. create() loads them through onLoad() and then records the HUD as the current one, which
 * getInstance() hands out until that HUD is destroyed. A picture that fails to load leaves its
 * pointer null; the methods here check for that, so the other pictures still work.
 */
#include "Manager.h"

#include "engine/Actions.h"

namespace {

Manager* _manager = nullptr;

// The indicators sit over the two halves of the steering panel.
const eng::Vec2 kLeftIndicatorAt{83.87f, 40.037f};
const eng::Vec2 kRightIndicatorAt{236.2365f, 40.037f};
constexpr float kCaptionScale = 1.2f;
constexpr float kCaptionGrowSeconds = 0.4f;

eng::Sprite* addPicture(eng::Node* parent, const char* fileName, const eng::Vec2& at) {
    eng::Sprite* sprite = eng::Sprite::create(fileName);
    if (!sprite) return nullptr;
    sprite->setPosition(at);
    parent->addChild(sprite);
    return sprite;
}

}  // namespace

// Every round shows the same HUD.
Manager* Manager::create(int /*round*/) {
    Manager* manager = eng::finishCreate(new Manager());
    if (!manager) return nullptr;
    manager->onLoad();
    _manager = manager;
    return manager;
}

Manager* Manager::getInstance() { return _manager; }

// If a newer HUD was created before this one dies, the pointer already names the newer one and
// must stay.
Manager::~Manager() {
    // The world may outlive us by a frame during a scene change; it must not
    // reach a freed HUD.
    if (_manager == this) _manager = nullptr;
}

void Manager::onLoad() {
    goalCaption = addPicture(this, "moji_goal.png", {160, 310});
    missCaption = addPicture(this, "moji_miss.png", {160, 280});
    leftIndicator = addPicture(this, "game_btn_left.png", kLeftIndicatorAt);
    rightIndicator = addPicture(this, "game_btn_right.png", kRightIndicatorAt);
    if (goalCaption) goalCaption->setVisible(false);
    if (missCaption) missCaption->setVisible(false);
    hideBtn();
}

void Manager::showCaption(eng::Sprite* caption) {
    if (!caption) return;
    caption->setVisible(true);
    // Grows from the caption's present scale, so the 1.2 is a final size, not a factor applied
    // again.
    caption->runAction(
        eng::EaseOutBack::create(eng::ScaleTo::create(kCaptionGrowSeconds, kCaptionScale)));
}

void Manager::dispGoal() { showCaption(goalCaption); }

void Manager::dispMiss() { showCaption(missCaption); }

// Sets both sides, so switching needs no hideBtn() in between.
void Manager::dispBtnLeft() {
    if (leftIndicator) leftIndicator->setOpacity(255);
    if (rightIndicator) rightIndicator->setOpacity(0);
}

void Manager::dispBtnRight() {
    if (leftIndicator) leftIndicator->setOpacity(0);
    if (rightIndicator) rightIndicator->setOpacity(255);
}

void Manager::hideBtn() {
    if (leftIndicator) leftIndicator->setOpacity(0);
    if (rightIndicator) rightIndicator->setOpacity(0);
}
