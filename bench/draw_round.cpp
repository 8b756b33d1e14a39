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
// A frame's cost is its fastest draw: a busy machine only ever adds time.
// Counters, in ns per pixel but for `frame`: ns_per_pixel, the worst frame's
// cost over the timed draws, and median_draw their median; frame, which frame
// that is; scan_median and scan_worst, the costs of the median and the worst
// frame of the scan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "round20.h"

namespace {

constexpr float kFadeSeconds = 1;
// Draws of each frame in the scan; the fastest counts, which keeps a frame
// that met a busy moment of the machine from passing for the worst.
constexpr int kScanDraws = 3;
// The slowest frames of the scan, drawn again this many times each.
constexpr size_t kCandidates = 8;
constexpr int kCandidateDraws = 20;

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
        sceneManager.step(kFadeSeconds / 4);
        sceneManager.drawFrame(game.getRenderer());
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
    state.counters["ns_per_pixel"] = perPixel(draws.front());
    state.counters["median_draw"] = perPixel(draws[draws.size() / 2]);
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
