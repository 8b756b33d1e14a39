// Round 20's recorded winning replay drawn headless through the software
// renderer, at three frame sizes. How busy a frame is depends on where the
// character is (hidden blocks appear as it nears them), so a scan first draws
// every frame of the way down, the world paused after each step, and keeps
// the fastest of a few draws of each. The benchmark then times the worst
// frame of the scan on its own. Budget: 1 ns per pixel of the frame for the
// worst frame at every size.
//
// BM_DrawRound20/W/H/fade: fade 0 without a fade, 1 halfway into a fade to
// black (the fade is held there by frames of zero length). A fade frame may
// cost at most 1.1x the same frame without one.
// Counters: ns_per_pixel, the median draw of the worst frame; frame, which
// frame that is; scan_median and scan_worst, ns per pixel of the median frame
// of the scan and of the worst frame at its fastest.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
constexpr float kFrame = 1.0f / 60;
constexpr float kFadeSeconds = 1;
// Draws of each frame in the scan; the fastest counts, which keeps a frame
// that met a busy moment of the machine from passing for the worst.
constexpr int kScanDraws = 3;
// The slowest frames of the scan, drawn again this many times each.
constexpr size_t kCandidates = 8;
constexpr int kCandidateDraws = 20;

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

using Clock = std::chrono::steady_clock;

// The game on round 20 in a headless frame of its own, in a fresh data
// directory, stepped along the replay one frame at a time.
class Round20 final {
  public:
    Round20(int wide, int high) : replay_(loadReplay()) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dataDir_ = (fs::temp_directory_path() / "quib-bench-XXXXXX").string();
        if (mkdtemp(dataDir_.data()) == nullptr) {
            error_ = "no temporary directory";
            dataDir_.clear();
            return;
        }
        eng::Files& files = eng::Files::getInstance();
        files.setResourceRoots({BuildSettings::resourceRoot()});
        files.setWritablePath(dataDir_);
        NativeBridge::setBrowserCommand("");
        AppDelegate::setFirstSceneOverride([] { return GameLayer::scene(kRound); });
        eng::PlatformOptions options;
        options.headless = true;
        options.widthPixels = wide;
        options.heightPixels = high;
        platform_ = eng::Platform::create(options, app_, error_);
        if (!platform_) return;
        platform_->launch();
        // The platform's own first frame also sets the renderer's viewport.
        replay_.queueFrame(1);
        platform_->runFrame();
    }
    ~Round20() {
        eng::SceneManager::getInstance().purge();
        platform_.reset();
        if (!dataDir_.empty()) fs::remove_all(dataDir_);
    }
    const std::string& getError() const { return error_; }
    bool isRunning() const { return platform_ != nullptr; }
    unsigned long getFrame() const { return frame_; }
    // The replay's last event: the frame it reaches the goal on.
    unsigned long getLastFrame() const {
        return replay_.events.empty() ? 0 : replay_.events.back().frame;
    }
    eng::Renderer& getRenderer() { return platform_->getRenderer(); }

    // One step of the world along the replay, drawing nothing.
    void step() {
        replay_.queueFrame(++frame_);
        eng::SceneManager::getInstance().advanceFrame(kFrame, countOnly_);
    }
    // The frame as it stands drawn and presented, the world held still.
    double drawSeconds() {
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        sceneManager.pause();
        const Clock::time_point start = Clock::now();
        sceneManager.advanceFrame(0, getRenderer());
        SDL_RenderPresent(getRenderer().getSDLRenderer());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sceneManager.resume();
        return seconds;
    }

  private:
    eng::InputScript replay_;
    std::string dataDir_;
    std::string error_;
    AppDelegate app_;
    std::unique_ptr<eng::Platform> platform_;
    eng::Renderer countOnly_{nullptr};
    unsigned long frame_ = 1;
};

struct Scan {
    unsigned long worstFrame = 0;
    double medianSeconds = 0;
    double worstSeconds = 0;
};

// The fastest of `draws` draws of the frame as it stands.
double fastestDraw(Round20& game, int draws) {
    double fastest = game.drawSeconds();
    for (int i = 1; i < draws; ++i) fastest = std::min(fastest, game.drawSeconds());
    return fastest;
}

// Every frame drawn a few times; then the slowest few drawn again, many
// times each in a second replay, so that the worst is a frame's own cost and
// not a moment the machine was busy elsewhere.
Scan scanReplay(int wide, int high, std::string& error) {
    Scan scan;
    std::vector<std::pair<double, unsigned long>> costs;
    {
        Round20 game(wide, high);
        error = game.getError();
        if (!game.isRunning()) return scan;
        const unsigned long last = game.getLastFrame();
        while (game.getFrame() < last) {
            game.step();
            costs.emplace_back(fastestDraw(game, kScanDraws), game.getFrame());
        }
    }
    if (costs.empty()) return scan;
    std::sort(costs.begin(), costs.end());
    scan.medianSeconds = costs[costs.size() / 2].first;
    std::vector<unsigned long> candidates;
    for (auto it = costs.rbegin(); it != costs.rend() && candidates.size() < kCandidates; ++it) {
        candidates.push_back(it->second);
    }
    std::sort(candidates.begin(), candidates.end());
    Round20 game(wide, high);
    for (unsigned long frame : candidates) {
        while (game.getFrame() < frame) game.step();
        const double seconds = fastestDraw(game, kCandidateDraws);
        if (seconds < scan.worstSeconds) continue;
        scan.worstSeconds = seconds;
        scan.worstFrame = frame;
    }
    return scan;
}

// One scan per frame size, shared by the runs with and without a fade.
const Scan& scanFor(int wide, int high, std::string& error) {
    static std::map<std::pair<int, int>, Scan> scans;
    const auto found = scans.find({wide, high});
    if (found != scans.end()) return found->second;
    return scans[{wide, high}] = scanReplay(wide, high, error);
}

void BM_DrawRound20(benchmark::State& state) {
    const int wide = static_cast<int>(state.range(0)), high = static_cast<int>(state.range(1));
    std::string error;
    const Scan& scan = scanFor(wide, high, error);
    if (scan.worstFrame == 0) {
        state.SkipWithError(error.empty() ? "the replay has no frames" : error.c_str());
        return;
    }
    Round20 game(wide, high);
    if (!game.isRunning()) {
        state.SkipWithError(game.getError().c_str());
        return;
    }
    while (game.getFrame() < scan.worstFrame) game.step();
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    if (state.range(2) != 0) {
        sceneManager.pause();
        sceneManager.replaceScene(eng::Scene::create(), kFadeSeconds);
        sceneManager.advanceFrame(kFadeSeconds / 4, game.getRenderer());
    }
    std::vector<double> draws;
    for (auto _ : state) {
        const double seconds = game.drawSeconds();
        state.SetIterationTime(seconds);
        draws.push_back(seconds);
    }
    std::sort(draws.begin(), draws.end());
    const double pixels = static_cast<double>(wide) * high;
    const auto perPixel = [pixels](double s) { return s * 1e9 / pixels; };
    state.counters["ns_per_pixel"] = perPixel(draws[draws.size() / 2]);
    state.counters["frame"] = static_cast<double>(scan.worstFrame);
    state.counters["scan_median"] = perPixel(scan.medianSeconds);
    state.counters["scan_worst"] = perPixel(scan.worstSeconds);
    state.counters["quads"] = game.getRenderer().getQuadCount();
}
BENCHMARK(BM_DrawRound20)
    ->ArgNames({"w", "h", "fade"})
    ->Args({540, 960, 0})
    ->Args({540, 960, 1})
    ->Args({640, 1136, 0})
    ->Args({640, 1136, 1})
    ->Args({1080, 1920, 0})
    ->Args({1080, 1920, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
