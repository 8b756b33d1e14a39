// Every round's recorded winning replay drawn headless through the software
// renderer, at three frame sizes. How busy a frame is depends on the round
// and on where the character is (hidden blocks appear as it nears them), so
// a scan first draws every step of every round's way down to the goal, the
// world paused after each step, and keeps the fastest of a few draws of each. The slowest
// steps of the scan are then drawn again many times each, and the slowest of
// those is the worst frame. Budget: 1 ns per pixel of the frame for the
// worst frame at every size.
//
// BM_DrawRounds/W/H/fade: fade 0 without a fade, 1 halfway into a fade to
// black (the fade is held there by frames of zero length), timed on the
// worst frame of the scan. A fade frame may cost at most 1.1x the same frame
// without one.
// A frame's cost is its fastest draw: a busy machine only ever adds time.
// Counters, in ns per pixel but for `round` and `step`: scan_median and
// scan_worst, the costs of the median and the worst frame of the scan, and
// round and step, which frame that is; ns_per_pixel, the worst frame's cost
// over the timed draws (with or without the fade), and median_draw their
// median.
//
// QUIB_DRAW_ROUNDS (say "7,17") scans only those rounds, for profiling.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Constants.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "replayed_round.h"

namespace {

// A replay that has not reached the goal this long after its last input never will.
constexpr unsigned long kStepsPastTheReplay = 600;
constexpr float kFadeSeconds = 1;
// Draws of each frame in the scan; the fastest counts, which keeps a frame
// that met a busy moment of the machine from passing for the worst.
constexpr int kScanDraws = 3;
// The slowest frames of the scan, drawn again this many times each.
constexpr size_t kCandidates = 8;
constexpr int kCandidateDraws = 20;

struct Frame {
    int round = 0;
    unsigned long step = 0;
    bool operator<(const Frame& other) const {
        return round != other.round ? round < other.round : step < other.step;
    }
};

struct Scan {
    Frame worst;
    double medianSeconds = 0;
    double worstSeconds = 0;
    std::string error;
};

std::vector<int> scannedRounds() {
    std::vector<int> rounds;
    if (const char* chosen = std::getenv("QUIB_DRAW_ROUNDS")) {
        std::stringstream list(chosen);
        std::string round;
        while (std::getline(list, round, ',')) {
            const int r = std::atoi(round.c_str());
            if (r >= kFirstRound && r <= kLastRound) rounds.push_back(r);
        }
    }
    if (rounds.empty()) {
        for (int r = kFirstRound; r <= kLastRound; ++r) rounds.push_back(r);
    }
    return rounds;
}

// The fastest of `draws` draws of the frame as it stands.
double fastestDraw(ReplayedRound& game, int draws) {
    double fastest = game.drawSeconds();
    for (int i = 1; i < draws; ++i) fastest = std::min(fastest, game.drawSeconds());
    return fastest;
}

// Every step of every round drawn a few times; then the slowest few drawn
// again, many times each in a second replay, so that the worst is a frame's
// own cost and not a moment the machine was busy elsewhere.
Scan scanReplays(int wide, int high) {
    Scan scan;
    std::vector<std::pair<double, Frame>> costs;
    for (int round : scannedRounds()) {
        ReplayedRound game(round, wide, high);
        if (!game.isRunning()) {
            scan.error = game.getError();
            return scan;
        }
        // To the step that reaches the goal, a few after the replay's last input.
        const unsigned long bound = game.getLastFrame() + kStepsPastTheReplay;
        while (game.isPlaying() && game.getFrame() < bound) {
            game.step();
            costs.emplace_back(fastestDraw(game, kScanDraws), Frame{round, game.getFrame()});
        }
    }
    if (costs.empty()) {
        scan.error = "the replays have no frames";
        return scan;
    }
    std::sort(costs.begin(), costs.end());
    scan.medianSeconds = costs[costs.size() / 2].first;
    std::vector<Frame> candidates;
    for (auto it = costs.rbegin(); it != costs.rend() && candidates.size() < kCandidates; ++it) {
        candidates.push_back(it->second);
    }
    std::sort(candidates.begin(), candidates.end());
    std::unique_ptr<ReplayedRound> game;
    int replaying = 0;
    for (const Frame& frame : candidates) {
        if (frame.round != replaying) {
            game.reset();  // one game at a time: the engine is a single one
            game = std::make_unique<ReplayedRound>(frame.round, wide, high);
            replaying = frame.round;
        }
        while (game->getFrame() < frame.step) game->step();
        const double seconds = fastestDraw(*game, kCandidateDraws);
        if (seconds < scan.worstSeconds) continue;
        scan.worstSeconds = seconds;
        scan.worst = frame;
    }
    return scan;
}

// One scan per frame size, shared by the runs with and without a fade.
const Scan& scanFor(int wide, int high) {
    static std::map<std::pair<int, int>, Scan> scans;
    const auto found = scans.find({wide, high});
    if (found != scans.end()) return found->second;
    return scans[{wide, high}] = scanReplays(wide, high);
}

void BM_DrawRounds(benchmark::State& state) {
    const int wide = static_cast<int>(state.range(0)), high = static_cast<int>(state.range(1));
    const Scan& scan = scanFor(wide, high);
    if (!scan.error.empty()) {
        state.SkipWithError(scan.error.c_str());
        return;
    }
    ReplayedRound game(scan.worst.round, wide, high);
    if (!game.isRunning()) {
        state.SkipWithError(game.getError().c_str());
        return;
    }
    while (game.getFrame() < scan.worst.step) game.step();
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
    state.counters["round"] = scan.worst.round;
    state.counters["step"] = static_cast<double>(scan.worst.step);
    state.counters["scan_median"] = perPixel(scan.medianSeconds);
    state.counters["scan_worst"] = perPixel(scan.worstSeconds);
    state.counters["quads"] = game.getRenderer().getQuadCount();
}
BENCHMARK(BM_DrawRounds)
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
