#include "AppDelegate.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include "BuildSettings.h"
#include "DBWrapper.h"
#include "GameLayer.h"
#include "HelpLayer.h"
#include "SoundSwitch.h"
#include "TitleLayer.h"
#include "UserTable.h"
#include "Util.h"
#include "VisitUtil.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SoundEffects.h"

namespace {

constexpr float kRetinaScale = 2.0f;
constexpr const char* kRetinaFolder = "Retina";
constexpr const char* kNormalFolder = "normal";

std::function<eng::Scene*()>& firstSceneOverride() {
    static std::function<eng::Scene*()> factory;
    return factory;
}

// One folder for both lists: a bare image name must never fall through to
// the other art set, whose pictures are twice or half the expected size.
void chooseArtFolder() {
    const char* folder = kNormalFolder;
    if (Util::isRetina()) {
        eng::log("-- Retina --");
        eng::SceneManager::getInstance().setContentScaleFactor(kRetinaScale);
        folder = kRetinaFolder;
    } else {
        eng::log("-- normal --");
    }
    eng::Files& files = eng::Files::getInstance();
    files.setSearchPaths({folder});
    files.setResolutionFolders({folder});
}

}  // namespace

eng::Scene* AppDelegate::normalFirstScene() {
    UserTable* record = UserTable::create();
    int visits = record != nullptr ? record->getVisitCnt() : 0;
    // The launch was counted already, so a fresh install arrives here with 1.
    return visits <= 1 ? HelpLayer::scene() : TitleLayer::scene();
}

void AppDelegate::setFirstSceneOverride(std::function<eng::Scene*()> factory) {
    firstSceneOverride() = std::move(factory);
}

void AppDelegate::startWithoutPlatform() {
    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({BuildSettings::resourceRoot()});
    files.setSearchPaths({"normal"});
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    sceneManager.setView(std::make_unique<eng::View>(eng::Size(kDesignWidth, kDesignHeight)));
    sceneManager.getView()->setDesignSize(kDesignWidth, kDesignHeight);
}

bool AppDelegate::applicationDidFinishLaunching() {
    // Every platform installs the view of its surface before start-up.
    eng::View* view = eng::SceneManager::getInstance().getView();
    DBWrapper::getInstance()->createTable();
    view->setDesignSize(kDesignWidth, kDesignHeight);
    chooseArtFolder();
    VisitUtil::countUp(1);
    // The first screen hangs on the count: the one wait on the save, before
    // any frame; the launch itself is written beside the frames.
    DBWrapper::getInstance()->finishPreparing();
    SoundSwitch::load();
    for (const char* effect : kSoundEffects) eng::SoundEffects::getInstance().preloadEffect(effect);
    srand48(static_cast<long>(std::time(nullptr)));
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    sceneManager.runFirstScene(firstSceneOverride() ? firstSceneOverride()() : normalFirstScene());
    return true;
}

void AppDelegate::applicationWillEnd() { DBWrapper::getInstance()->keepWaitingAtEnd(); }

void AppDelegate::applicationDidEnterBackground() {
    eng::SceneManager::getInstance().stopMainLoop();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::SceneManager::getInstance().startMainLoop();
}

bool AppDelegate::wantsKeyFingers() const {
    const GameLayer* play = GameLayer::getInstance();
    return play != nullptr && play->isRunning() && !play->getIsPause();
}

void AppDelegate::applicationLostSight() {
    if (GameLayer* play = GameLayer::getInstance()) play->pauseUnseen();
}

std::vector<eng::KeyFinger> AppDelegate::getKeyFingers() const {
    // The arrow keys hold a finger halfway up the steering band, in the
    // middle of its left and right halves.
    constexpr float kArrowY = GameLayer::kBandTop / 2;
    return {
        {eng::HostKey::ArrowLeft, eng::Vec2(GameLayer::kBandSplit / 2, kArrowY)},
        {eng::HostKey::ArrowRight, eng::Vec2((GameLayer::kBandSplit + kDesignWidth) / 2, kArrowY)}};
}

void AppDelegate::chooseSurfaceFormat() {
    eng::SurfaceFormat attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    eng::View::setSurfaceFormat(attrs);
}
