// The web program: the game on the page's canvas. The page (shell.html)
// turns its query string into the arguments below, fetches an input script
// into the page's file system, and mounts the writable directory on the
// browser's storage before this starts:
//   --round R     start on the play screen of round R (1..20)
//   --input FILE  input script: FRAME down|move|up ID X Y, FRAME key back
//   --fast        steps back to back, unpaced by the display
//   --frames N    stop after N frames
//   --promo-url U address the promotion list is fetched from
// With --round, every end of a round prints a `result:` line on the console,
// as on the desktop, and the page plays on to the screen that follows;
// frames running out first print `result: none`.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AppDelegate.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "IconAd.h"
#include "engine/Files.h"
#include "engine/InputScript.h"
#include "engine/Scene.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"
#include "engine/Platform.h"

namespace {

constexpr const char* kResourceRoot = "/res";
constexpr const char* kWritableDir = "/data";

struct Options {
    int round = 0;
    std::string inputFile, promoUrl;
    unsigned long frames = 0;  // 0: no limit
    bool fast = false;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--fast") {
            options.fast = true;
        } else if (flag == "--round" && hasValue) {
            const int round = std::atoi(argv[++i]);
            if (round >= 1 && round <= 20) options.round = round;
        } else if (flag == "--frames" && hasValue) {
            options.frames = std::strtoul(argv[++i], nullptr, 10);
        } else if (flag == "--input" && hasValue) {
            options.inputFile = argv[++i];
        } else if (flag == "--promo-url" && hasValue) {
            options.promoUrl = argv[++i];
        } else {
            std::fprintf(stderr, "quib: ignored argument %s\n", flag.c_str());
        }
    }
    return options;
}

bool loadScript(const std::string& path, eng::InputScript& script) {
    if (path.empty()) return true;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!in || !eng::InputScript::parse(text.str(), script, error)) {
        std::fprintf(stderr, "quib: input script %s: %s\n", path.c_str(),
                     in ? error.c_str() : "cannot read it");
        return false;
    }
    return true;
}

// Everything the loop needs after main has returned.
struct Game {
    Options options;
    eng::InputScript script;
    std::unique_ptr<eng::Platform> platform;
    std::unique_ptr<AppDelegate> app;
    bool outcome = false;
    bool firstFrameMarked = false;
    bool framesUsedUp = false;  // frames=N ran out: the page steps no more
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

bool beforeStep(unsigned long step) {
    Game& g = game();
    if (!g.firstFrameMarked && g.platform->getDraws() > 0) {
        markFirstFrame();
        g.firstFrameMarked = true;
    }
    if (g.options.frames != 0 && step > g.options.frames) {
        if (g.options.round != 0 && !g.outcome) {
            std::printf("result: none frames=%lu round=%d\n", step - 1, g.options.round);
        }
        g.framesUsedUp = true;
        return false;
    }
    g.script.queueFrame(step);
    return true;
}

}  // namespace

// The running scene graph as JSON, for tests and tools driving the page
// (Module.ccall('quib_scene_json', 'string')); valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quib_scene_json() {
    static std::string json;
    json = eng::dumpSceneJson(eng::SceneManager::getInstance().getRunningScene());
    return json.c_str();
}

// How the main loop has run so far, for tests and figures
// (Module.ccall('quib_loop_counts', 'string')): display frames, drawings and
// steps, and whether the frames a frames=N page may step are used up, as
// JSON; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* quib_loop_counts() {
    static std::string json;
    const eng::Platform* platform = game().platform.get();
    json = "{\"displayFrames\":" + std::to_string(platform ? platform->getDisplayFrames() : 0) +
           ",\"draws\":" + std::to_string(platform ? platform->getDraws() : 0) +
           ",\"steps\":" + std::to_string(platform ? platform->getSteps() : 0) +
           ",\"framesUsedUp\":" + (game().framesUsedUp ? "true" : "false") + "}";
    return json.c_str();
}

int main(int argc, char** argv) {
    Game& g = game();
    g.options = parseOptions(argc, argv);
    if (!loadScript(g.options.inputFile, g.script)) return 2;

    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({kResourceRoot});
    files.setWritablePath(kWritableDir);
    if (!g.options.promoUrl.empty()) IconAd::setListUrl(g.options.promoUrl);

    eng::PlatformOptions platformOptions;
    platformOptions.title = AppDelegate::kWindowTitle;
    platformOptions.unpaced = g.options.fast;
    std::string error;
    g.app = std::make_unique<AppDelegate>();
    g.platform = eng::Platform::create(platformOptions, *g.app, error);
    if (!g.platform) {
        std::fprintf(stderr, "quib: %s\n", error.c_str());
        return 1;
    }
    Haikei::setOutcomeObserver([](bool goal, int frame, int round) {
        game().outcome = true;
        std::printf("result: %s frame=%d round=%d\n", goal ? "goal" : "miss", frame, round);
    });
    const int round = g.options.round;
    if (round != 0) AppDelegate::setFirstSceneOverride([round] { return GameLayer::scene(round); });

    g.platform->launch();
    g.platform->setStepHook(beforeStep);
    g.platform->run([] { return true; }, [] {});
    return 0;
}
