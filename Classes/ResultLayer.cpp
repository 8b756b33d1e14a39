/*
 * Shows the choice after a failed round and turns each way out into a scene change. scene() builds
 * the layer for a round, records it in instance_ and puts it in a new scene; init() then lays out
 * the picture, the two buttons and the key listener. The buttons find the layer through
 * getInstance() and the keys through a captured this, but both end in goScene(), which builds the
 * next scene before it gives up this one.
 */
#include "ResultLayer.h"

#include <new>

#include "GameLayer.h"
#include "NativeBridge.h"
#include "TitleLayer.h"
#include "Util.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {

enum SceneCode { kTitle = 1, kGame = 2 };

constexpr float kFadeSeconds = 0.5f;
constexpr float kMenuY = 240;
constexpr float kMenuPadding = 10;

}  // namespace

ResultLayer* ResultLayer::instance_ = nullptr;

eng::Scene* ResultLayer::scene(int round) {
    eng::Scene* scene = eng::Scene::create();
    ResultLayer* layer = create(round);
    // Stored even when create() gave null, so a failed build also drops the pointer to the screen
    // before it.
    instance_ = layer;
    if (scene && layer) scene->addChild(layer);
    return scene;
}

ResultLayer* ResultLayer::create(int round) {
    return eng::finishCreate(new (std::nothrow) ResultLayer(round));
}

ResultLayer* ResultLayer::getInstance() { return instance_; }

bool ResultLayer::init() {
    if (!Layer::init()) return false;
    const eng::Size visible = eng::SceneManager::getInstance().getDesignSize();
    if (eng::Sprite* back = eng::Sprite::create("result_back.png")) {
        back->setAnchorPoint({0.5f, 0});
        back->setPosition(visible.width / 2, 0);
        addChild(back, 0);
    }

    eng::ImageButton* no = Util::createMenuItem("result_btn_no.png", [](eng::RefCounted*) {
        if (ResultLayer* result = getInstance()) result->goTitle();
    });
    eng::ImageButton* yes = Util::createMenuItem("result_btn_yes.png", [](eng::RefCounted*) {
        if (ResultLayer* result = getInstance()) result->goGame();
    });
    // Both buttons or neither: with one missing no menu is added, and the keys are the way out.
    if (no && yes) {
        if (eng::Menu* menu = eng::Menu::createWithItems({no, yes})) {
            menu->setPosition(visible.width / 2, kMenuY);
            menu->alignItemsHorizontally(kMenuPadding);
            addChild(menu);
        }
    }

    NativeBridge::showAll();

    // Enter plays the round again; any other key leaves for the title.
    Util::listenForKeysWithFocus(
        this, [this] { return this; }, [this] { goGame(); },
        [this](eng::KeyCode key, eng::Event* event) { onKeyReleased(key, event); });
    return true;
}

void ResultLayer::goTitle() { goScene(kTitle); }

void ResultLayer::goGame() { goScene(kGame); }

void ResultLayer::goScene(int code) {
    Util::sound(kSoundClick);
    // Any code but kGame leads to the title.
    eng::Scene* next = code == kGame ? GameLayer::scene(round_) : TitleLayer::scene();
    // Staying, the screen keeps its host views.
    if (!next) return;
    NativeBridge::hideAll();
    eng::SceneManager::getInstance().replaceScene(next, kFadeSeconds);
}

// Any key at all leaves, the back key or not.
void ResultLayer::onKeyReleased(eng::KeyCode, eng::Event*) { goTitle(); }
