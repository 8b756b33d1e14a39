#include "GameLayer.h"

#include "AppDelegate.h"
#include "BackImage.h"
#include "ClearLayer.h"
#include "Haikei.h"
#include "Haikei1.h"
#include "Manager.h"
#include "ResultLayer.h"
#include "RunStore.h"
#include "RunWatch.h"
#include "SelectLayer.h"
#include "SoundSwitch.h"
#include "UserTable.h"
#include "Util.h"
#include "engine/Log.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {

// Set by scene() once the layer is complete, so a layer made directly through create() is not the
// one the world reports to.
GameLayer* currentLayer = nullptr;

constexpr float kFadeSeconds = 0.5f;
constexpr float kDialogButtonGap = 15;
// The sound switch in the dialog's top-right corner, beside its title.
constexpr float kDialogSoundX = 221, kDialogSoundY = 145;

constexpr int kBackgroundZ = -2;
constexpr int kWorldZ = 0;
constexpr int kPanelZ = 3;
constexpr int kHudZ = 4;
constexpr int kPauseButtonZ = 10;
constexpr int kPauseDialogZ = 12;
constexpr int kWatchZ = 14;

enum Destination { kToSelect = 0, kToResult = 1, kToClear = 2, kToFirstScreen = 3 };

eng::SceneManager& sceneManager() { return eng::SceneManager::getInstance(); }

}  // namespace

eng::Scene* GameLayer::scene(int round, const RunLink* watched) {
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    GameLayer* layer = create(round, watched);
    if (!layer) {
        // Null keeps the screen the player came from, which still listens.
        eng::log("GameLayer: cannot build round %d", round);
        return nullptr;
    }
    currentLayer = layer;
    scene->addChild(layer);
    return scene;
}

GameLayer* GameLayer::create(int round, const RunLink* watched) {
    return eng::finishCreate(new GameLayer(), [round, watched](GameLayer* made) {
        return made->initWithRound(round, watched);
    });
}

GameLayer* GameLayer::getInstance() { return currentLayer; }

GameLayer::~GameLayer() {
    // If a newer play screen has already taken the slot, the older one's end must not clear it.
    if (currentLayer == this) currentLayer = nullptr;
}

bool GameLayer::initWithRound(int round, const RunLink* watched) {
    // A round without a course has no goal: its play screen could never end.
    if (Haikei1::placementCount(round) == 0) return false;
    if (!eng::Layer::init()) return false;
    isPause = false;
    this->round = round;

    // The world places the background while it loads, so it comes first.
    if (BackImage* back = BackImage::create()) {
        back->setAnchorPoint({0, 0});
        addChild(back, kBackgroundZ);
    }
    if (Manager* hud = Manager::create(round)) addChild(hud, kHudZ);
    // Made before the world, so that its update hands over each step's
    // touches before the world's update of that step.
    if (watched) {
        RunWatch* watch = RunWatch::create(*watched);
        if (!watch) return false;
        addChild(watch, kWatchZ);
        watching = true;
    }
    haikei = Haikei1::create(round);
    if (!haikei) return false;
    addChild(haikei, kWorldZ);

    if (eng::Sprite* panel = eng::Sprite::create("game_btn_back.png")) {
        panel->setAnchorPoint({0, 0});
        panel->setPosition(0, 0);
        addChild(panel, kPanelZ);
    }
    addTouchListener();
    if (!watching) addPauseButton();
    addPauseDialog();
    addKeyListener();
    return true;
}

void GameLayer::addTouchListener() {
    auto* listener = eng::AllTouchesListener::create();
    listener->setEnabled(true);
    listener->onTouchesBegan = [this](const std::vector<eng::Touch*>& touches, eng::Event* event) {
        onTouchesBegan(touches, event);
    };
    listener->onTouchesMoved = [this](const std::vector<eng::Touch*>& touches, eng::Event* event) {
        onTouchesMoved(touches, event);
    };
    listener->onTouchesEnded = [this](const std::vector<eng::Touch*>& touches, eng::Event* event) {
        onTouchesEnded(touches, event);
    };
    // The host cancels the touches it lets go of as focus leaves.
    listener->onTouchesCancelled = [this](const std::vector<eng::Touch*>& touches,
                                          eng::Event* event) { onTouchesEnded(touches, event); };
    sceneManager().getEventDispatcher().addListener(listener, this);
}

// While the dialog is up, Tab and the arrows move the focus between its
// buttons and Enter presses the focused one, or goes on; in the round every
// key pauses as before.
void GameLayer::addKeyListener() {
    Util::listenForKeysWithFocus(
        this, [this] { return isPause ? getChildByTag(kPauseDialogTag) : nullptr; },
        [this] { no(); },
        [this](eng::KeyCode key, eng::Event* event) { onKeyReleased(key, event); });
}

void GameLayer::addPauseButton() {
    const eng::Size visible = sceneManager().getDesignSize();
    eng::ImageButton* button =
        Util::createMenuItem("pause_btn_stop.png", [this](eng::RefCounted*) { btnStop(); });
    eng::Menu* menu = eng::Menu::createWithItems({button});
    if (!menu) return;
    // On the 320 x 568 design area this is (277, 483).
    menu->setPosition(visible.width - 43, visible.height - 85);
    addChild(menu, kPauseButtonZ);
}

void GameLayer::addPauseDialog() {
    const eng::Size visible = sceneManager().getDesignSize();
    eng::Sprite* dialog = eng::Sprite::create("pause_base.png");
    if (!dialog) return;
    dialog->setPosition(visible.width / 2, visible.height / 2);
    dialog->setVisible(false);
    addChild(dialog, kPauseDialogZ, kPauseDialogTag);

    eng::ImageButton* noButton =
        Util::createMenuItem("pause_btn_no.png", [this](eng::RefCounted*) { no(); });
    eng::ImageButton* yesButton =
        Util::createMenuItem("pause_btn_yes.png", [this](eng::RefCounted*) { yes(); });
    eng::Menu* menu = eng::Menu::createWithItems({noButton, yesButton});
    if (!menu) return;
    menu->alignItemsHorizontally(kDialogButtonGap);
    menu->setPosition(122, 48);
    dialog->addChild(menu);
    if (eng::Menu* sound = SoundSwitch::createButton(kDialogSoundX, kDialogSoundY)) {
        dialog->addChild(sound);
    }
}

// --- steering ---

void GameLayer::steerAt(const eng::Vec2& location) {
    // A touch at exactly 160 steers right.
    if (location.x < kBandSplit) {
        haikei->btnLeft();
    } else {
        haikei->btnRight();
    }
}

// While a run is watched the player's own touches steer nothing.
void GameLayer::onTouchesBegan(const std::vector<eng::Touch*>& touches, eng::Event*) {
    if (sceneManager().isPaused() || watching) return;
    for (eng::Touch* touch : touches) {
        // A touch above the band ends this event: the ones after it are ignored.
        if (!touchBegan(touch->getId(), touch->getLocation())) return;
    }
}

void GameLayer::onTouchesMoved(const std::vector<eng::Touch*>& touches, eng::Event*) {
    if (sceneManager().isPaused() || watching) return;
    for (eng::Touch* touch : touches) {
        if (!touchMoved(touch->getId(), touch->getLocation())) return;
    }
}

void GameLayer::onTouchesEnded(const std::vector<eng::Touch*>& touches, eng::Event*) {
    if (watching) return;
    for (eng::Touch* touch : touches) touchEnded(touch->getId(), touch->getLocation());
}

bool GameLayer::touchBegan(int id, const eng::Vec2& location) {
    record(eng::TouchPhase::Began, id, location);
    if (location.y > kBandTop) return false;
    steerAt(location);
    touchId = id;
    return true;
}

bool GameLayer::touchMoved(int id, const eng::Vec2& location) {
    if (location.y > kBandTop) return false;
    // A move that leaves the steering as it was changes nothing the round
    // reads, and a finger on a phone sends many: they are not kept.
    const int before = haikei->getSteer();
    steerAt(location);
    if (haikei->getSteer() != before) record(eng::TouchPhase::Moved, id, location);
    return true;
}

void GameLayer::touchEnded(int id, const eng::Vec2& location) {
    record(eng::TouchPhase::Ended, id, location);
    // The finger that began last owns the steering; lifting another keeps it.
    if (id == touchId) {
        haikei->btnCancel();
        touchId = -1;
    } else if (touchId == -1) {
        haikei->btnCancel();
    }
}

void GameLayer::record(eng::TouchPhase phase, int id, const eng::Vec2& location) {
    // Keyed to the world's update that comes next, the first being 1.
    if (!watching) recorder.add(haikei->getFrameCount() + 1, phase, id, location);
}

// --- pause and give-up ---

void GameLayer::onKeyReleased(eng::KeyCode, eng::Event*) {
    Util::sound(kSoundClick);
    // A watched run has no pause: a key skips it.
    if (watching) {
        endWatch();
        return;
    }
    stop();
}

void GameLayer::btnStop() {
    Util::sound(kSoundClick);
    stop();
}

void GameLayer::stop() {
    // From the step of the goal or the miss the round is decided: the
    // clear is saved then, and a give-up must not show it as failed.
    if (sceneManager().isPaused() || haikei->getState() != Haikei::kPlaying) return;
    sceneManager().pause();
    if (eng::Node* dialog = getChildByTag(kPauseDialogTag)) dialog->setVisible(true);
    setIsPause(true);
}

void GameLayer::pauseUnseen() {
    // A watched run has no pause, and a screen on its way out goes on.
    if (watching || leaving) return;
    stop();
}

void GameLayer::cancelPause() {
    Util::sound(kSoundClick);
    if (sceneManager().isPaused()) sceneManager().resume();
    setIsPause(false);
}

void GameLayer::no() {
    cancelPause();
    if (eng::Node* dialog = getChildByTag(kPauseDialogTag)) dialog->setVisible(false);
}

void GameLayer::yes() {
    // The pause belongs to the shared scene manager, not to this layer, so it is lifted before the
    // next screen is requested. The dialog stays visible while this screen fades.
    cancelPause();
    goLayer(kToResult);
}

// --- end of the round ---

void GameLayer::gameOver() { goLayer(kToResult); }

void GameLayer::saveClear() {
    // A watched run is somebody else's: the viewer's progress stays as it is.
    if (watching) return;
    RunStore::keep(recorder.clearedRun(round, haikei->getFrameCount()));
    // Only clearing the newest open round opens the next one.
    UserTable* table = UserTable::create();
    if (table && table->getNo() == round) {
        table->setNo(round + 1);
        table->save();
    }
}

// Runs 1.5 seconds after the goal is reached; progress was written by saveClear() back then, so
// this only changes the screen.
void GameLayer::clear() { goLayer(round == kLastRound ? kToClear : kToSelect); }

void GameLayer::endWatch() { goLayer(kToFirstScreen); }

void GameLayer::goLayer(int code) {
    if (leaving) return;
    if (watching) code = kToFirstScreen;
    eng::Scene* next = nullptr;
    switch (code) {
        case kToSelect:
            next = SelectLayer::scene();
            break;
        case kToResult:
            next = ResultLayer::scene(round);
            break;
        case kToClear:
            next = ClearLayer::scene();
            break;
        case kToFirstScreen:
            next = AppDelegate::normalFirstScene();
            break;
        default:
            return;
    }
    if (!next) return;
    leaving = true;
    sceneManager().replaceScene(next, kFadeSeconds);
}
