// The busiest play frame drawn headless: round 20 halfway down its recorded
// winning replay, at three frame sizes, through the software renderer.
// The world is paused, so a timed frame is the drawing and the frame's small
// fixed work. Budget: 1 ns per pixel of the frame at every size.
//
// BM_DrawRound20/W/H/fade: fade 0 without a fade, 1 halfway into a fade to
// black (the fade is held there by frames of zero length). A fade frame may
// cost at most 1.1x the same frame without one.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "GameLayer.h"
#include "NativeBridge.h"
#include "engine/Files.h"
#include "engine/InputScript.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRound = 20;
// Halfway to the replay's goal (frame 2419): the course at its busiest.
constexpr unsigned long kMidCourseFrame = 1210;
constexpr float kFrame = 1.0f / 60;
constexpr float kFadeSeconds = 1;

std::string sourceDir() { return fs::path(__FILE__).parent_path().parent_path().string(); }

eng::InputScript loadReplay() {
    std::ifstream in(sourceDir() + "/tests/replays/round_20.txt");
    std::stringstream text;
    text << in.rdbuf();
    eng::InputScript script;
    std::string error;
    eng::InputScript::parse(text.str(), script, error);
    return script;
}

void BM_DrawRound20(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string pattern = (fs::temp_directory_path() / "quib-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({BuildSettings::resourceRoot()});
    files.setWritablePath(pattern);
    NativeBridge::setBrowserCommand("");
    AppDelegate::setFirstSceneOverride([] { return GameLayer::scene(kRound); });

    eng::PlatformOptions options;
    options.headless = true;
    options.widthPixels = static_cast<int>(state.range(0));
    options.heightPixels = static_cast<int>(state.range(1));
    AppDelegate app;
    std::string error;
    std::unique_ptr<eng::Platform> platform = eng::Platform::create(options, app, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform->launch();
    // The way down is played without drawing; only the frames timed below draw.
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    const eng::InputScript replay = loadReplay();
    eng::Renderer countOnly(nullptr);
    for (unsigned long frame = 1; frame < kMidCourseFrame; ++frame) {
        replay.queueFrame(frame);
        sceneManager.advanceFrame(kFrame, countOnly);
    }
    platform->runFrame();
    sceneManager.pause();
    eng::Renderer& renderer = platform->getRenderer();
    if (state.range(2) != 0) {
        sceneManager.replaceScene(eng::Scene::create(), kFadeSeconds);
        sceneManager.advanceFrame(kFadeSeconds / 4, renderer);
    }
    SDL_Renderer* sdl = renderer.getSDLRenderer();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sceneManager.advanceFrame(0, renderer);
        SDL_RenderPresent(sdl);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double pixels = static_cast<double>(state.range(0) * state.range(1));
    state.counters["ns_per_pixel"] =
        seconds * 1e9 / (pixels * static_cast<double>(state.iterations()));
    state.counters["quads"] = renderer.getQuadCount();
    sceneManager.resetForLaunch();
    platform.reset();
    fs::remove_all(pattern);
}
BENCHMARK(BM_DrawRound20)
    ->ArgNames({"w", "h", "fade"})
    ->Args({540, 960, 0})
    ->Args({540, 960, 1})
    ->Args({640, 1136, 0})
    ->Args({640, 1136, 1})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
