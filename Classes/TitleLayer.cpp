#include "TitleLayer.h"

#include <new>

#include "BuildSettings.h"
#include "HelpLayer.h"
#include "IconAd.h"
#include "NativeBridge.h"
#include "RunStore.h"
#include "SelectLayer.h"
#include "SoundSwitch.h"
#include "Util.h"
#include "VisitUtil.h"
#include "engine/Host.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {

// Code 2 belongs to no button and does nothing beyond the click.
enum ButtonCode { kStart = 1, kOtherApps = 3, kHelp = 4, kPost = 5 };

constexpr float kFadeSeconds = 0.5f;
constexpr float kStartX = 160, kStartY = 232;
constexpr float kRowX = 160, kRowY = 153;
constexpr float kRowPadding = 6;
// The sound switch in the top-right corner, clear of the logo.
constexpr float kSoundX = 290, kSoundY = 538;
constexpr const char* kTitlePostPicture = "Retina/twitter_title.png";

// Captures the code and not the layer, so the target is looked up at touch time. That matters
// because instance_ is assigned only after init() has built the buttons.
eng::ImageButton* button(const char* image, int code) {
    return Util::createMenuItem(image, [code](eng::RefCounted*) {
        if (TitleLayer* title = TitleLayer::getInstance()) title->touchBtn(code);
    });
}

}  // namespace

TitleLayer* TitleLayer::instance_ = nullptr;

eng::Scene* TitleLayer::scene() {
    eng::Scene* scene = eng::Scene::create();
    TitleLayer* layer = create();
    // Becomes null when create() fails, and the button callbacks then do nothing.
    instance_ = layer;
    if (scene && layer) scene->addChild(layer);
    return scene;
}

TitleLayer* TitleLayer::create() { return eng::finishCreate(new (std::nothrow) TitleLayer()); }

TitleLayer* TitleLayer::getInstance() { return instance_; }

bool TitleLayer::init() {
    if (!Layer::init()) return false;
    const eng::Size visible = eng::SceneManager::getInstance().getDesignSize();

    if (eng::Sprite* back = eng::Sprite::create("title_back.png")) {
        back->setAnchorPoint({0.5f, 0});
        back->setPosition(visible.width / 2, 0);
        addChild(back);
    }
    createBtn();
    if (eng::Menu* sound = SoundSwitch::createButton(kSoundX, kSoundY)) addChild(sound);

    // The strip fetches its list in the background; the screen never waits.
    if (IconAd* strip = IconAd::create()) {
        strip->showIcon();
        addChild(strip);
    }
    // Added last so the prompt lies over everything and takes the touches.
    if (VisitUtil::isDialog()) {
        if (VisitUtil* prompt = VisitUtil::create()) addChild(prompt);
    }

    // The launch prompt, while it is up, holds the focus; Enter starts a round only without it.
    Util::listenForKeysWithFocus(
        this, [this] { return prompt() ? prompt() : static_cast<eng::Node*>(this); },
        [this] {
            if (!prompt()) touchBtn(kStart);
        },
        [this](eng::KeyCode key, eng::Event* event) { onKeyReleased(key, event); });
    return true;
}

eng::Node* TitleLayer::prompt() const {
    for (eng::Node* child : getChildren()) {
        if (dynamic_cast<VisitUtil*>(child) != nullptr && child->isVisible()) return child;
    }
    return nullptr;
}

// Start has a menu of its own, so it survives trouble with the other three.
void TitleLayer::createBtn() {
    if (eng::ImageButton* start = button("title_btn_start.png", kStart)) {
        if (eng::Menu* menu = eng::Menu::createWithItems({start})) {
            menu->setPosition(kStartX, kStartY);
            addChild(menu);
        }
    }
    eng::ImageButton* help = button("title_btn_help.png", kHelp);
    eng::ImageButton* other = button("title_btn_other.png", kOtherApps);
    eng::ImageButton* post = button("title_btn_tweete.png", kPost);
    // The row is all or nothing: if one button could not be made, none of the three is shown.
    if (!help || !other || !post) return;
    eng::Menu* row = eng::Menu::createWithItems({help, other, post});
    if (!row) return;
    row->setPosition(kRowX, kRowY);
    row->alignItemsHorizontally(kRowPadding);
    addChild(row);
}

void TitleLayer::touchBtn(int code) {
    Util::sound(kSoundClick);
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    switch (code) {
        case kStart:
            sceneManager.replaceScene(SelectLayer::scene(), kFadeSeconds);
            break;
        case kHelp:
            sceneManager.replaceScene(HelpLayer::scene(), kFadeSeconds);
            break;
        case kOtherApps:
            NativeBridge::showBrowser(BuildSettings::kMakerStoreUrl);
            break;
        case kPost:
            // The player's latest clear of any round goes with the post.
            NativeBridge::btnTweete(kTweetTitleText, kTitlePostPicture, RunStore::addressOf(0));
            break;
        default:
            break;
    }
}

void TitleLayer::onKeyReleased(eng::KeyCode key, eng::Event*) {
    // Where the app cannot end itself (a web page in another site's frame)
    // the back key leaves the player on the title.
    if (key == eng::KeyCode::Back && eng::Host::getInstance().mayQuit()) {
        eng::SceneManager::getInstance().end();
    }
}
