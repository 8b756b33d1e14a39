// The desktop program: the game in a window, or headless for tests, replays
// and tools. Exit codes: 0 done, 1 an output file could not be written,
// 2 bad command line, input script, no display or no memory to start, 3 a
// --round run whose frames ran out before the round had an outcome.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "DBWrapper.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "IconAd.h"
#include "NativeBridge.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/InputScript.h"
#include "engine/Platform.h"
#include "engine/Quote.h"
#include "engine/Scene.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitOutputFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoResult = 3;
constexpr int kFirstRound = 1;
constexpr int kLastRound = 20;
// A larger frame is no screen anyone has, and its pixels alone would need gigabytes.
constexpr long kMaxFrameSide = 16384;
// 4096 x 4096, beyond any 5K screen: 64 MiB of 32-bit pixels per frame buffer.
constexpr long kMaxFramePixels = 4096L * 4096L;
// Far beyond any replay or session script.
constexpr size_t kMaxInputBytes = 16 << 20;

constexpr const char* kUsage =
    "usage: quib [options]\n"
    "  --headless           no window: an offscreen surface, exactly 1/60 s per frame\n"
    "  --frames N           stop after N frames\n"
    "  --size WxH           frame size in pixels, at most 16384 a side and\n"
    "                       16777216 pixels (4096 x 4096) in all\n"
    "  --data-dir DIR       writable directory (default $XDG_DATA_HOME/quib)\n"
    "  --input FILE         input script: FRAME down|move|up ID X Y, FRAME key back\n"
    "  --screenshot FILE    PNG of the last frame\n"
    "  --dump-scene FILE    JSON of the scene graph of the last frame\n"
    "  --round R            start on the play screen of round R (1..20); print a\n"
    "                       result: line per outcome and stop once the next screen\n"
    "                       has faded in; exit 3 (result: none) if the frames run\n"
    "                       out before an outcome\n"
    "  --promo-url URL      address the promotion list is fetched from\n"
    "  --ca-file FILE       extra trusted certificate (PEM) for HTTPS\n"
    "  --help               this text\n";

struct Options {
    bool headless = false;
    std::optional<unsigned long> frames;
    int width = 0, height = 0;
    std::string dataDir, inputFile, screenshot, dumpScene, promoUrl, caFile;
    int round = 0;
    bool help = false;
};

// Thrown for any command-line fault; the text names the flag.
struct UsageError {
    std::string message;
};

// Digits only, and false rather than the nearest value when out of range.
bool parsePositive(const std::string& text, long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && out > 0;
}

long positive(const std::string& flag, const std::string& text) {
    long value = 0;
    if (!parsePositive(text, value)) {
        throw UsageError{flag + " needs a positive whole number, not " +
                         eng::quoteForMessage(text)};
    }
    return value;
}

void parseSize(const std::string& text, Options& options) {
    std::string::size_type x = text.find('x');
    long width = 0, height = 0;
    if (x == std::string::npos || !parsePositive(text.substr(0, x), width) ||
        !parsePositive(text.substr(x + 1), height) || width > kMaxFrameSide ||
        height > kMaxFrameSide || width * height > kMaxFramePixels) {
        throw UsageError{"--size needs WIDTHxHEIGHT in pixels, at most " +
                         std::to_string(kMaxFrameSide) + " a side and " +
                         std::to_string(kMaxFramePixels) + " pixels, not " +
                         eng::quoteForMessage(text)};
    }
    options.width = static_cast<int>(width);
    options.height = static_cast<int>(height);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw UsageError{flag + " needs a value"};
            return argv[++i];
        };
        if (flag == "--headless") {
            options.headless = true;
        } else if (flag == "--help") {
            options.help = true;
        } else if (flag == "--frames") {
            options.frames = static_cast<unsigned long>(positive(flag, value()));
        } else if (flag == "--size") {
            parseSize(value(), options);
        } else if (flag == "--data-dir") {
            options.dataDir = value();
            // An empty value would quietly mean the real save.
            if (options.dataDir.empty()) throw UsageError{"--data-dir needs a directory, not ''"};
        } else if (flag == "--input") {
            options.inputFile = value();
        } else if (flag == "--screenshot") {
            options.screenshot = value();
        } else if (flag == "--dump-scene") {
            options.dumpScene = value();
        } else if (flag == "--round") {
            const std::string text = value();
            long round = 0;
            if (!parsePositive(text, round) || round < kFirstRound || round > kLastRound) {
                throw UsageError{"--round needs a round from 1 to 20, not " +
                                 eng::quoteForMessage(text)};
            }
            options.round = static_cast<int>(round);
        } else if (flag == "--promo-url") {
            options.promoUrl = value();
        } else if (flag == "--ca-file") {
            options.caFile = value();
        } else {
            throw UsageError{"unknown flag " + eng::quoteForMessage(flag)};
        }
    }
    return options;
}

std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/quib";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/quib";
}

eng::InputScript loadScript(const std::string& path) {
    eng::InputScript script;
    if (path.empty()) return script;
    std::string text, error;
    if (!eng::Files::readBoundedFile(path, kMaxInputBytes, text, error)) {
        throw UsageError{"--input: cannot read " + eng::quoteForMessage(path) + ": " + error};
    }
    if (!eng::InputScript::parse(text, script, error)) {
        throw UsageError{"--input " + eng::quoteForMessage(path) + ": " + error};
    }
    return script;
}

bool onPlayScreen() {
    eng::Scene* scene = eng::SceneManager::getInstance().getRunningScene();
    if (scene == nullptr) return false;
    for (eng::Node* child : scene->getChildren()) {
        if (dynamic_cast<GameLayer*>(child) != nullptr) return true;
    }
    return false;
}

// The screen after the round is fully shown, so the last frame's screenshot
// and scene dump are of it rather than of the fade's black middle.
bool shownAfterRound() { return !onPlayScreen() && !eng::SceneManager::getInstance().isFading(); }

bool writeOutputs(const Options& options, const eng::Platform& platform) {
    bool ok = true;
    if (!options.screenshot.empty() && !platform.saveScreenshot(options.screenshot)) {
        std::fprintf(stderr, "quib: cannot write the screenshot %s\n", options.screenshot.c_str());
        ok = false;
    }
    if (!options.dumpScene.empty()) {
        std::ofstream out(options.dumpScene);
        out << eng::dumpSceneJson(eng::SceneManager::getInstance().getRunningScene());
        // A full disk may show only when the last of the file goes out.
        out.close();
        if (!out) {
            std::fprintf(stderr, "quib: cannot write the scene dump %s\n",
                         options.dumpScene.c_str());
            ok = false;
        }
    }
    return ok;
}

int run(const Options& options) {
    eng::InputScript script = loadScript(options.inputFile);

    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({BuildSettings::resourceRoot()});
    files.setWritablePath(options.dataDir.empty() ? defaultDataDir() : options.dataDir);
    if (!options.promoUrl.empty()) IconAd::setListUrl(options.promoUrl);
    if (!eng::HttpClient::getInstance().setExtraCaFile(options.caFile)) {
        throw UsageError{"--ca-file: cannot use " + eng::quoteForMessage(options.caFile) +
                         " (a PEM certificate file of at most " +
                         std::to_string(eng::HttpClient::kMaxCaFileBytes) + " bytes)"};
    }

    eng::PlatformOptions platformOptions;
    platformOptions.title = AppDelegate::kWindowTitle;
    platformOptions.headless = options.headless;
    platformOptions.widthPixels = options.width;
    platformOptions.heightPixels = options.height;
    AppDelegate app;
    std::string error;
    std::unique_ptr<eng::Platform> platform = eng::Platform::create(platformOptions, app, error);
    if (!platform) {
        if (!options.headless && error.find("--headless") == std::string::npos) {
            error += " (try --headless)";
        }
        std::fprintf(stderr, "quib: %s\n", error.c_str());
        return kExitUsage;
    }

    // Every end of a round goes to stdout, headless or in a window, for replays and tools.
    bool outcome = false;
    Haikei::setOutcomeObserver([&outcome](bool goal, int frame, int r) {
        outcome = true;
        std::printf("result: %s frame=%d round=%d\n", goal ? "goal" : "miss", frame, r);
        std::fflush(stdout);
    });
    // A headless run has nobody to look at a browser window.
    if (options.headless) NativeBridge::setBrowserCommand("");
    const int round = options.round;
    if (round != 0) AppDelegate::setFirstSceneOverride([round] { return GameLayer::scene(round); });

    platform->launch();

    // The script's frames are steps: a window that catches up runs several
    // in one display frame, and each still gets its own events.
    unsigned long frame = 0;
    platform->setStepHook([&](unsigned long step) {
        if (options.frames && step > *options.frames) return false;
        frame = step;
        script.queueFrame(step);
        return true;
    });
    while (platform->runFrame()) {
        if (round != 0 && outcome && shownAfterRound()) break;
    }

    int status = writeOutputs(options, *platform) ? kExitOk : kExitOutputFailed;
    if (round != 0 && !outcome && !eng::SceneManager::getInstance().isEndRequested()) {
        std::printf("result: none frames=%lu round=%d\n", frame, round);
        status = kExitNoResult;
    }
    // A save still kept out by another process's lock gets one more wait.
    DBWrapper::getInstance()->writeWaitingBeforeExit();
    eng::SceneManager::getInstance().resetForLaunch();
    Haikei::setOutcomeObserver(nullptr);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = parseOptions(argc, argv);
        if (options.help) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        return run(options);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "quib: %s\n%s", error.message.c_str(), kUsage);
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        std::fputs("quib: out of memory\n", stderr);
        return kExitUsage;
    }
}
