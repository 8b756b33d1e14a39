// The launch counter and the store-review prompt.
#include "VisitUtil.h"

#include <climits>
#include <new>
#include <string>

#include "BuildSettings.h"
#include "Constants.h"
#include "NativeBridge.h"
#include "UserTable.h"
#include "Util.h"
#include "engine/Events.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {
// Answering No adds one, so the prompt skips to the next of these values;
// answering Yes adds twenty, past the last of them for good.
constexpr int kPromptCounts[] = {4, 8, 12};
constexpr int kNoStep = 1;
constexpr int kYesStep = 20;
// Points between the No and Yes buttons, and how far below the centre they sit.
constexpr float kButtonPadding = 10;
constexpr float kMenuDrop = 15;
}  // namespace

VisitUtil* VisitUtil::create() { return eng::finishCreate(new (std::nothrow) VisitUtil()); }

bool VisitUtil::init() {
    if (!Layer::init()) return false;

    // The prompt is modal: every touch its buttons leave ends here, so the
    // title screen underneath never sees it.
    eng::EachTouchListener* listener = eng::EachTouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    eng::SceneManager::getInstance().getEventDispatcher().addListener(listener, this);

    const eng::Size visible = eng::SceneManager::getInstance().getDesignSize();
    eng::Sprite* back = eng::Sprite::create("mModalBack.png");
    if (back) {
        back->setPosition(visible.width / 2, visible.height / 2);
        addChild(back);
    }

    eng::ImageButton* no =
        Util::createMenuItem("mBtnNo.png", [this](eng::RefCounted*) { answerNo(); });
    eng::ImageButton* yes =
        Util::createMenuItem("mBtnYes.png", [this](eng::RefCounted*) { answerYes(); });
    if (!no || !yes) return false;
    eng::Menu* menu = eng::Menu::createWithItems({no, yes});
    if (!menu) return false;
    menu->alignItemsHorizontally(kButtonPadding);
    menu->setPosition(visible.width / 2, visible.height / 2 - kMenuDrop);
    addChild(menu);
    return true;
}

void VisitUtil::countUp(int n) {
    UserTable* table = UserTable::create();
    if (!table) return;
    // A count at the int limit stays there instead of wrapping round.
    const int count = table->getVisitCnt();
    table->setVisitCnt(count > INT_MAX - n ? INT_MAX : count + n);
    table->save();
}

bool VisitUtil::isDialog() {
    UserTable* table = UserTable::create();
    if (!table) return false;
    for (int count : kPromptCounts) {
        if (table->getVisitCnt() == count) return true;
    }
    return false;
}

void VisitUtil::answerNo() {
    countUp(kNoStep);
    dismiss();
}

void VisitUtil::answerYes() {
    const std::string url = std::string(BuildSettings::kStoreDetailsUrl) +
                            BuildSettings::kPackagePrefix + kAppKey + "&hl=ja";
    NativeBridge::showBrowser(url.c_str());
    countUp(kYesStep);
    dismiss();
}

void VisitUtil::dismiss() {
    // The button that called us belongs to this layer and is still running
    // its callback; keep the layer alive until the frame's pool drains.
    retain();
    releaseAtFrameEnd();
    removeFromParent();
}
