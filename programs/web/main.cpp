// The web program: the game on the page's canvas. The page (pre.js) turns
// its query string into the arguments below, fetches an input script into
// the page's file system, and loads the writable directory from the
// browser's storage (save-store.js) before this starts. The arguments are
// checked as the desktop program's are (programs/front/ProgramFront.h); a bad one is
// reported on the console and on the page, and the game does not start:
//   round=R      --round R     start on the play screen of round R (1..20)
//   input=URL    --input FILE  input script: FRAME down|move|up ID X Y, FRAME key back
//   fast=1       --fast        steps back to back, unpaced by the display
//   frames=N     --frames N    stop after N steps
//   promo=URL    --promo-url U address the promotion list is fetched from
//   #run=...     --watch LINK  play a shared run first
// Only the browser tests have the page take input, fast, frames and promo;
// for anybody else's link it adds --open-rounds-only, and round=R plays
// only a round the visitor's save has opened.
// With --round, every end of a round prints a `result:` line on the console,
// as on the desktop, and the page plays on to the screen that follows;
// steps running out first print `result: none`.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "DBWrapper.h"
#include "IconAd.h"
#include "ProgramFront.h"
#include "UserTable.h"
#include "engine/Files.h"
#include "engine/PageHost.h"
#include "engine/Platform.h"
#include "engine/ProgramSettings.h"
#include "engine/Scene.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"
#include "engine/TextureCache.h"

namespace {

constexpr const char* kResourceRoot = "/res";
// The page's side of the host (pre.js), the effects' audio (made by the
// engine's sounds), the canvas and the family the page loads the label
// font as (shell.html).
constexpr const char* kPageHostObject = "quibHost";
constexpr const char* kPageAudioObject = "quibAudio";
constexpr const char* kCanvasSelector = "#canvas";
constexpr const char* kLabelFontFamily = "quib-labels";
// The sizes of the pictures that arrive after the first screens' (package.py).
constexpr const char* kLaterPictures = "later-pictures.txt";

// The writable directory, as the page names it (storage-access.js) and has
// loaded the save into before main.
std::string writableDir() {
    char path[256] = "";
    EM_ASM({ stringToUTF8(Module['quibSaveDirectory'], $0, $1); }, path, sizeof path);
    return path;
}

// Everything the loop needs after main has returned.
struct Game {
    std::unique_ptr<AppDelegate> app;
    std::unique_ptr<eng::Platform> platform;
    std::unique_ptr<front::Run> run;
    bool firstFrameMarked = false;
    // The scene the page was last told of (compared, never used).
    const eng::Scene* shownScene = nullptr;
};

Game& game() {
    static Game* instance = new Game();  // lives as long as the page
    return *instance;
}

// The first drawn frame, for the page's load-time figure.
void markFirstFrame() {
    EM_ASM({
        performance.mark('quib-first-frame');
        console.log('first frame at ' + performance.now().toFixed(1) + ' ms');
    });
}

// A start that cannot go on, on the console and on the page.
void reportProblem(const std::string& message) {
    std::fprintf(stderr, "quib: %s\n", message.c_str());
    eng::callPageHost("showProblem", message.c_str());
}

// The page is told each screen the game shows, by its class name
// ("SelectLayer"), so that it never has to look into the scene graph.
void tellScreenShown() {
    Game& g = game();
    const eng::Scene* running = eng::SceneManager::getInstance().getRunningScene();
    if (running == g.shownScene) return;
    g.shownScene = running;
    const eng::Node* screen = running != nullptr && !running->getChildren().empty()
                                  ? running->getChildren().front()
                                  : nullptr;
    eng::callPageHost("screenShown", screen != nullptr ? eng::nodeTypeName(*screen).c_str() : "");
}

// The page plays on after a round's outcome, to the screen that follows.
bool afterFrame() {
    Game& g = game();
    if (!g.firstFrameMarked && g.platform->getDraws() > 0) {
        markFirstFrame();
        g.firstFrameMarked = true;
    }
    tellScreenShown();
    return true;
}

// The highest round the visitor's save has opened, once the save is made
// where there is none yet.
int highestOpenRound() {
    DBWrapper::getInstance()->createTable();
    const UserTable* record = UserTable::create();
    return record != nullptr ? record->getNo() : 1;
}

int start(const front::Options& options) {
    Game& g = game();
    eng::InputScript script;
    std::string error;
    if (!front::loadScript(options.inputFile, script, error)) {
        reportProblem(error);
        return front::kExitUsage;
    }

    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({kResourceRoot});
    files.setWritablePath(writableDir());
    if (!options.promoUrl.empty()) IconAd::setListUrl(options.promoUrl);
    if (EM_ASM_INT({ return Module['quibLaterPicturesIn'] ? 0 : 1; })) {
        eng::TextureCache::getInstance().expectPicturesListedIn(kLaterPictures);
    }

    eng::PlatformOptions platformOptions;
    platformOptions.title = AppDelegate::kWindowTitle;
    platformOptions.unpaced = options.fast;
    g.app = std::make_unique<AppDelegate>();
    g.platform = eng::Platform::create(platformOptions, *g.app, error);
    if (!g.platform) {
        reportProblem(error);
        return front::kExitUsage;
    }
    if (options.openRoundsOnly && options.round > 1 &&
        !front::checkRoundOpen(options, highestOpenRound(), error)) {
        reportProblem(error);
        return front::kExitUsage;
    }
    g.run = std::make_unique<front::Run>(options, std::move(script));
    if (g.run->isLinkRefused()) eng::callPageHost("notice", "このリンクのリプレイは再生できません");

    g.platform->launch();
    g.platform->setStepHook([](unsigned long step) { return game().run->beforeStep(step); });
    g.platform->run(afterFrame, [] { game().run->finish(); });
    return front::kExitOk;
}

}  // namespace

// The page's call once the pictures that come after the first screens' are
// in the file system (or will not come).
extern "C" EMSCRIPTEN_KEEPALIVE void quib_pictures_arrived() {
    eng::TextureCache::getInstance().picturesArrived();
}

// The running scene graph as JSON, for tests and tools driving the page
// (Module.ccall('quib_scene_json', 'string')); valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quib_scene_json() {
    static std::string json;
    json = eng::dumpSceneJson(eng::SceneManager::getInstance().getRunningScene());
    return json.c_str();
}

// How the main loop has run so far, for tests and figures
// (Module.ccall('quib_loop_counts', 'string')): display frames, drawings and
// steps, and whether the steps a frames=N page may run are used up, as
// JSON; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quib_loop_counts() {
    static std::string json;
    const eng::Platform* platform = game().platform.get();
    const bool usedUp = game().run && game().run->areFramesUsedUp();
    json = "{\"displayFrames\":" + std::to_string(platform ? platform->getDisplayFrames() : 0) +
           ",\"draws\":" + std::to_string(platform ? platform->getDraws() : 0) +
           ",\"steps\":" + std::to_string(platform ? platform->getSteps() : 0) +
           ",\"framesUsedUp\":" + (usedUp ? "true" : "false") + "}";
    return json.c_str();
}

// The page covers the game (the hint to turn the phone upright) or is being
// frozen (Module.ccall('quib_lost_sight')): a round pauses, held input is let go.
extern "C" EMSCRIPTEN_KEEPALIVE void quib_lost_sight() {
    if (game().platform) game().platform->lostSight();
}

// What the save has not yet handed to the page's files, as the file beside
// the save holds it ("" for nothing), for a page going away
// (Module.ccall('quib_unwritten_save', 'string')); valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quib_unwritten_save() {
    static std::string text;
    text = DBWrapper::getInstance()->unwrittenText();
    return text.c_str();
}

int main(int argc, char** argv) {
    // First: a bad query is told on the page through them.
    eng::ProgramSettings settings;
    settings.pageHostObject = kPageHostObject;
    settings.pageAudioObject = kPageAudioObject;
    settings.canvasSelector = kCanvasSelector;
    settings.labelFontFamily = kLabelFontFamily;
    eng::setProgramSettings(settings);
    front::Options options;
    std::string error;
    if (!front::parseOptions(front::kWeb, std::vector<std::string>(argv + 1, argv + argc), options,
                             error)) {
        reportProblem(error);
        return front::kExitUsage;
    }
    return start(options);
}
