#include "SelectLayer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "GameLayer.h"
#include "TitleLayer.h"
#include "UserTable.h"
#include "Util.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/TextLabel.h"

namespace {

constexpr float kFadeSeconds = 0.5f;
constexpr int kColumns = 4;
// Cell centres: the first column and row, and the pitch of the grid.
constexpr float kFirstX = 51, kFirstY = 408, kPitch = 73;
// The number sits here in the button's own frame, shrunk to fit the face.
constexpr float kNumberX = 29, kNumberY = 30, kNumberScale = 0.75f;
constexpr int kGlyphWidth = 25, kGlyphHeight = 40;
constexpr float kBackX = 160, kBackY = 40;

}  // namespace

eng::Scene* SelectLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    SelectLayer* layer = create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

SelectLayer* SelectLayer::create() { return eng::finishCreate(new (std::nothrow) SelectLayer()); }

bool SelectLayer::init() {
    if (!Layer::init()) return false;
    if (eng::Sprite* back = eng::Sprite::create("select_back.png")) {
        back->setAnchorPoint({0, 0});
        back->setPosition(0, 0);
        addChild(back);
    }

    UserTable* record = UserTable::create();
    const int no = record != nullptr ? record->getNo() : 1;
    eng::log("no:%d", no);
    // The newest open round's button: round `no`, or the last when all are open.
    eng::Button* newest = nullptr;
    for (int i = 0; i <= kLastRound - kFirstRound; ++i) {
        eng::Button* button = addRound(i, no);
        if (button && i + kFirstRound == std::min(no, kLastRound)) newest = button;
    }

    eng::ImageButton* back =
        Util::createMenuItem("btn_back.png", [this](eng::RefCounted*) { goTitle(); });
    if (eng::Menu* menu = back ? eng::Menu::createWithItems({back}) : nullptr) {
        menu->setPosition(kBackX, kBackY);
        addChild(menu);
    }

    // Enter plays the newest open round, the red one.
    Util::listenForKeysWithFocus(
        this, [this] { return this; },
        // Pressed as a tap would, once its pictures are in; with every round
        // locked there is none.
        [newest] {
            if (newest) newest->activate();
        },
        [this](eng::KeyCode key, eng::Event* event) { onKeyReleased(key, event); });
    return true;
}

eng::Button* SelectLayer::addRound(int index, int no) {
    const float x = kFirstX + kPitch * static_cast<float>(index % kColumns);
    const float y = kFirstY - kPitch * static_cast<float>(index / kColumns);
    const int round = index + kFirstRound;
    if (index >= no) {
        if (eng::Sprite* lock = eng::Sprite::create("select_btn_key.png")) {
            lock->setPosition(x, y);
            addChild(lock);
        }
        return nullptr;
    }

    const char* image = round == no ? "select_btn_red.png" : "select_btn_blue.png";
    eng::ImageButton* item = Util::createMenuItem(image, [this, round](eng::RefCounted*) {
        Util::sound(kSoundClick);
        goGame(round);
    });
    if (!item) return nullptr;
    eng::Menu* menu = eng::Menu::createWithItems({item});
    if (!menu) return nullptr;
    menu->setPosition(x, y);
    addChild(menu);

    char text[12];
    std::snprintf(text, sizeof text, "%d", round);
    // A child of the button, so it shows over the normal and the pressed picture alike.
    eng::CharMapLabel* number =
        eng::CharMapLabel::create(text, "number_25_40.png", kGlyphWidth, kGlyphHeight, '0');
    if (number) {
        number->setAnchorPoint({0.5f, 0.5f});
        number->setPosition(kNumberX, kNumberY);
        number->setScale(kNumberScale);
        item->addChild(number);
    }
    return item;
}

void SelectLayer::goGame(int round) {
    // If the play scene cannot be made, the grid stays up and can be used again.
    if (eng::Scene* next = GameLayer::scene(round)) {
        eng::SceneManager::getInstance().replaceScene(next, kFadeSeconds);
    }
}

void SelectLayer::goTitle() {
    Util::sound(kSoundClick);
    eng::SceneManager::getInstance().replaceScene(TitleLayer::scene(), kFadeSeconds);
}

void SelectLayer::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (key == eng::KeyCode::Back) goTitle();
}
