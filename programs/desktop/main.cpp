// The desktop program: the game in a window, or headless for tests, replays
// and tools. Its options, their checks and the result lines are the
// programs' shared front (programs/front/ProgramFront.h), which also lists the
// exit codes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "IconAd.h"
#include "NativeBridge.h"
#include "ProgramFront.h"
#include "engine/Files.h"
#include "engine/Http.h"
#include "engine/Platform.h"
#include "engine/Quote.h"
#include "engine/Scene.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"

namespace {

// XDG_DATA_HOME wins when it is set and not empty, giving $XDG_DATA_HOME/quib. Otherwise the path
// hangs off HOME, so HOME=/home/u gives /home/u/.local/share/quib. With neither variable set it is
// relative to the current directory.
std::string defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && *xdg != '\0') return std::string(xdg) + "/quib";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/quib";
}

// An empty path means that output was not asked for. The two outputs are independent: a failed
// screenshot is reported and the scene dump is still tried, so one run can print both messages.
bool writeOutputs(const front::Options& options, const eng::Platform& platform) {
    bool ok = true;
    if (!options.screenshot.empty() && !platform.saveScreenshot(options.screenshot)) {
        std::fprintf(stderr, "quib: cannot write the screenshot %s\n",
                     eng::quoteForMessage(options.screenshot).c_str());
        ok = false;
    }
    if (!options.dumpScene.empty()) {
        std::ofstream out(options.dumpScene);
        out << eng::dumpSceneJson(eng::SceneManager::getInstance().getRunningScene());
        // A full disk may show only when the last of the file goes out.
        out.close();
        // A stream that failed to open stays failed through the write and the close, so this one
        // test covers opening, writing and flushing.
        if (!out) {
            std::fprintf(stderr, "quib: cannot write the scene dump %s\n",
                         eng::quoteForMessage(options.dumpScene).c_str());
            ok = false;
        }
    }
    return ok;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "quib: %s\n%s", message.c_str(), front::usage(front::kDesktop).c_str());
    return front::kExitUsage;
}

// The script, the paths and the certificate are settled before the platform exists, so a bad
// option value ends the run before a window opens.
int run(const front::Options& options) {
    eng::InputScript script;
    std::string error;
    if (!front::loadScript(options.inputFile, script, error)) return usageError(error);

    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({BuildSettings::resourceRoot()});
    files.setWritablePath(options.dataDir.empty() ? defaultDataDir() : options.dataDir);
    if (!options.promoUrl.empty()) IconAd::setListUrl(options.promoUrl);
    if (!eng::HttpClient::getInstance().setExtraCaFile(options.caFile)) {
        return usageError("--ca-file: cannot use " + eng::quoteForMessage(options.caFile) +
                          " (a PEM certificate file of at most " +
                          std::to_string(eng::HttpClient::kMaxCaFileBytes) + " bytes)");
    }

    eng::PlatformOptions platformOptions;
    platformOptions.title = AppDelegate::kWindowTitle;
    // A width of 0 stands for no --size, since parseSize accepts only positive sides and sets both
    // together.
    platformOptions.headless = options.headless;
    // Without --size, a window of the game's size fits the screen.
    platformOptions.fitScreen = options.width == 0;
    platformOptions.widthPixels = options.width > 0 ? options.width : AppDelegate::kWindowWidthPixels;
    platformOptions.heightPixels =
        options.height > 0 ? options.height : AppDelegate::kWindowHeightPixels;
    // Declared before the platform, which is given a reference to it, so that it is destroyed
    // after the platform.
    AppDelegate app;
    std::unique_ptr<eng::Platform> platform = eng::Platform::create(platformOptions, app, error);
    if (!platform) {
        // The hint is left out when the run is headless already or the message names --headless
        // itself.
        if (!options.headless && error.find("--headless") == std::string::npos) {
            error += " (try --headless)";
        }
        std::fprintf(stderr, "quib: %s\n", error.c_str());
        return front::kExitUsage;
    }

    // Every end of a round goes to stdout, headless or in a window, for replays and tools.
    front::Run run(options, std::move(script));
    // A headless run has nobody to look at a browser window.
    if (options.headless) NativeBridge::setAddressOpener("");

    platform->launch();
    // The hook holds `run` by reference. A false from beforeStep, as after the last step of
    // --frames, is passed straight on to the platform.
    platform->setStepHook([&run](unsigned long step) { return run.beforeStep(step); });
    int status = front::kExitOk;
    platform->run([&run] { return !run.isShownAfterRound(); },
                  [&] {
                      // Written in the end hook, before resetForLaunch below, so the running scene
                      // is still there to be dumped.
                      status = writeOutputs(options, *platform) ? front::kExitOk
                                                                : front::kExitOutputFailed;
                      // A result other than kExitOk replaces the status of the outputs, while a
                      // kExitOk leaves an earlier kExitOutputFailed standing.
                      const int result = run.finish();
                      if (result != front::kExitOk) status = result;
                  });
    eng::SceneManager::getInstance().resetForLaunch();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        front::Options options;
        std::string error;
        if (!front::parseOptions(front::kDesktop, std::vector<std::string>(argv + 1, argv + argc),
                                 options, error)) {
            return usageError(error);
        }
        // Looked at only after the whole line has parsed, so --help beside an unknown flag is
        // still a usage error.
        if (options.help) {
            std::fputs(front::usage(front::kDesktop).c_str(), stdout);
            return front::kExitOk;
        }
        return run(options);
    } catch (const std::bad_alloc&) {
        // A fixed text written with fputs, so that reporting the lack of memory needs no string
        // built on the heap.
        std::fputs("quib: out of memory\n", stderr);
        return front::kExitUsage;
    }
}
