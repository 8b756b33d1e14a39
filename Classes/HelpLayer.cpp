/*
 * Builds a one-picture screen on which a touch, Enter and the back key all end in goTitle(), which
 * fades to a new title scene. init() wires the input to this layer; the click is played by the
 * handlers and not by goTitle(), which keeps the back key silent.
 */
#include "HelpLayer.h"

#include <new>

#include "TitleLayer.h"
#include "Util.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {
constexpr float kFadeSeconds = 0.5f;
}  // namespace

eng::Scene* HelpLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    HelpLayer* layer = create();
    // A layer that failed to build still yields a scene, only an empty one; the result is null
    // only when the scene itself fails.
    if (scene && layer) scene->addChild(layer);
    return scene;
}

HelpLayer* HelpLayer::create() { return eng::finishCreate(new (std::nothrow) HelpLayer()); }

bool HelpLayer::init() {
    if (!Layer::init()) return false;
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    const eng::Size visible = sceneManager.getDesignSize();
    // Without the picture the screen lacks its content but can still be left, since the input
    // below is set up regardless.
    if (eng::Sprite* back = eng::Sprite::create("help_back.png")) {
        back->setPosition(visible.width / 2, visible.height / 2);
        addChild(back);
    }

    eng::EachTouchListener* touches = eng::EachTouchListener::create();
    touches->onTouchBegan = [this](eng::Touch* touch, eng::Event* event) {
        return onTouchBegan(touch, event);
    };
    sceneManager.getEventDispatcher().addListener(touches, this);

    // No buttons: the whole screen is one, and Enter presses it as a touch does.
    Util::listenForKeysWithFocus(
        this, [this] { return this; },
        [this] {
            Util::sound(kSoundClick);
            goTitle();
        },
        [this](eng::KeyCode key, eng::Event* event) { onKeyReleased(key, event); });
    return true;
}

bool HelpLayer::onTouchBegan(eng::Touch*, eng::Event*) {
    Util::sound(kSoundClick);
    goTitle();
    return true;
}

void HelpLayer::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::Back) goTitle();
}

void HelpLayer::goTitle() {
    eng::SceneManager::getInstance().replaceScene(TitleLayer::scene(), kFadeSeconds);
}
