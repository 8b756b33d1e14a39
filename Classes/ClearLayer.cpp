/*
 * Builds the game-cleared screen in one pass of init: backdrop, applause, player, message, then
 * menu, each added to the layer in that order. A picture or button that cannot be made is left out
 * and the screen still opens. Keys are wired separately by a one-shot timer, and the title button,
 * Enter and the back key all leave through goTitle.
 */
#include "ClearLayer.h"

#include <new>

#include "NativeBridge.h"
#include "Player.h"
#include "RunStore.h"
#include "TitleLayer.h"
#include "Util.h"
#include "engine/Actions.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {

constexpr float kFadeSeconds = 0.5f;
constexpr float kPlayerX = 160, kPlayerY = 136;
// The player lingers, then accelerates up by 500 points to end 68 points
// above the top edge.
constexpr float kRiseDelaySeconds = 1.5f;
// With the delay the whole rise takes 1.5 + 3.5 = 5 seconds.
constexpr float kRiseSeconds = 3.5f;
// From y = 136 the player ends at 636, against a design height of 568.
constexpr float kRisePoints = 500;
constexpr float kRiseEaseRate = 3.0f;
constexpr float kMessageX = 160, kMessageY = 330;
constexpr float kMenuX = 160, kMenuY = 39;
constexpr float kMenuPadding = 35;
constexpr float kBackKeyDelaySeconds = 1.0f;
// Names its folder outright, so it stays the same whichever art set start-up chose.
constexpr const char* kClearPostPicture = "Retina/twitter_clear.png";

}  // namespace

// When only the layer fails, the caller gets an empty scene; null means the scene itself could not
// be made.
eng::Scene* ClearLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    ClearLayer* layer = create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

ClearLayer* ClearLayer::create() { return eng::finishCreate(new (std::nothrow) ClearLayer()); }

bool ClearLayer::init() {
    if (!Layer::init()) return false;
    if (eng::Sprite* back = eng::Sprite::create("clear_back.png")) {
        back->setAnchorPoint({0, 0});
        back->setPosition(0, 0);
        addChild(back);
    }
    Util::sound(kSoundClapping);
    addPlayer();
    if (eng::Sprite* message = eng::Sprite::create("clear_msg.png")) {
        message->setPosition(kMessageX, kMessageY);
        addChild(message);
    }
    addButtons();
    // Enter waits for this timer too, not just the back key.
    scheduleOnce([this](float elapsed) { enableTouch(elapsed); }, kBackKeyDelaySeconds,
                 "enableTouch");
    return true;
}

void ClearLayer::addPlayer() {
    Player* player = Player::create();
    if (!player) return;
    player->setPosition(kPlayerX, kPlayerY);
    player->goal();
    addChild(player);
    eng::Sequence* rise = eng::Sequence::create(
        {eng::Delay::create(kRiseDelaySeconds),
         eng::EaseIn::create(eng::MoveBy::create(kRiseSeconds, {0, kRisePoints}), kRiseEaseRate)});
    if (rise) player->runAction(rise);
}

void ClearLayer::addButtons() {
    eng::ImageButton* title = Util::createMenuItem("clear_btn_title.png", [this](eng::RefCounted*) {
        Util::sound(kSoundClick);
        goTitle();
    });
    eng::ImageButton* post = Util::createMenuItem("clear_btn_twitter.png", [](eng::RefCounted*) {
        NativeBridge::btnTweete(kTweetClearText, kClearPostPicture,
                                RunStore::addressOf(kLastRound));
    });
    // The menu needs both buttons: if either is missing neither is shown, and only the keys lead
    // out.
    if (!title || !post) return;
    eng::Menu* menu = eng::Menu::createWithItems({title, post});
    if (!menu) return;
    menu->setPosition(kMenuX, kMenuY);
    menu->alignItemsHorizontally(kMenuPadding);
    addChild(menu);
}

void ClearLayer::enableTouch(float) {
    // Enter, like the title button, leaves for the title.
    Util::listenForKeysWithFocus(
        this, [this] { return this; },
        [this] {
            Util::sound(kSoundClick);
            goTitle();
        },
        [this](eng::KeyCode key, eng::Event* event) { onKeyReleased(key, event); });
}

void ClearLayer::goTitle() {
    eng::SceneManager::getInstance().replaceScene(TitleLayer::scene(), kFadeSeconds);
}

// Unlike Enter and the title button, this way out plays no click.
void ClearLayer::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::Back) goTitle();
}
