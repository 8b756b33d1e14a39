// The longest frame of a play-through as a player's display sees it: the
// real quib binary, headless, timed between the presents the preloaded probe
// notes, at three phone sizes. The play-through is the first launch (how-to-play),
// a later one (the title, its strip falling back to the local icons), and
// every round from its first step to the screen after its result (round 20's
// is the game cleared), each played by its winning replay. Each frame's work
// includes the pictures it uploads first. Printed per size: the worst frame,
// in ms and in ns per frame pixel, and where it was (run and frame number),
// each frame timed at its shortest over three runs of its part.
// QUIB_BENCH_BINARY names another quib to time (an older build, side by side).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;

struct Size {
    int wide, high;
};
constexpr Size kSizes[] = {{540, 960}, {640, 1136}, {1080, 1920}};
// Far more steps than any round's replay and its screen change take.
constexpr const char* kRoundFrames = "4000";
// A launch's first screen, faded in and settled.
constexpr const char* kLaunchFrames = "90";
// Runs of each part of the play-through, which play the same frames.
constexpr int kRepeats = 3;

struct Run {
    std::string name;
    std::vector<std::string> args;
    int launch = 0;  // the launch a run is, from a fresh save; 0 for a round
};

std::vector<Run> playThrough(const std::string& data) {
    // A dead local address makes the strip's download fail at once.
    const std::vector<std::string> launch{"--frames", kLaunchFrames, "--data-dir",
                                          data,       "--promo-url", "https://127.0.0.1:9"};
    std::vector<Run> runs{{"launch 1 (how-to-play)", launch, 1}, {"launch 2 (title)", launch, 2}};
    for (int round = 1; round <= 20; ++round) {
        char replay[64];
        std::snprintf(replay, sizeof replay, "/tests/replays/round_%02d.txt", round);
        runs.push_back({"round " + std::to_string(round),
                        {"--round", std::to_string(round), "--input", bench::sourceDir() + replay,
                         "--frames", kRoundFrames, "--data-dir", data}});
    }
    return runs;
}

struct Worst {
    double seconds = 0;
    std::string where;
};

void BM_WorstPlayedFrame(benchmark::State& state) {
    bench::prepareEnvironment();
    const Size size = kSizes[state.range(0)];
    const std::string sizeArg = std::to_string(size.wide) + "x" + std::to_string(size.high);
    Worst worst;
    for (auto _ : state) {
        const std::string data = bench::freshDir();
        for (Run& run : playThrough(data)) {
            run.args.insert(run.args.begin(), {"--headless", "--size", sizeArg});
            // Each frame's shortest time over the repeats: a frame the machine
            // took the core from once is not the game's.
            std::vector<double> shortest;
            for (int repeat = 0; repeat < kRepeats; ++repeat) {
                if (run.launch > 0) {
                    fs::remove_all(data + "/brimola.db");
                    for (int earlier = 1; earlier < run.launch; ++earlier)
                        bench::runQuiet(run.args);
                }
                const bench::ChildRun child = bench::runQuiet(run.args);
                // Exit 0, or 3 where a run's steps ran out before an outcome:
                // both presented every frame.
                if ((child.exitCode != 0 && child.exitCode != 3) || child.presents.size() < 2) {
                    state.SkipWithError(("quib failed in " + run.name).c_str());
                    return;
                }
                // The first present ends the start-up, which bench_startup times.
                std::vector<double> gaps;
                for (size_t i = 1; i < child.presents.size(); ++i) {
                    gaps.push_back(child.presents[i] - child.presents[i - 1]);
                }
                if (shortest.empty()) shortest = gaps;
                shortest.resize(std::min(shortest.size(), gaps.size()));
                for (size_t i = 0; i < shortest.size(); ++i) {
                    shortest[i] = std::min(shortest[i], gaps[i]);
                }
            }
            for (size_t i = 0; i < shortest.size(); ++i) {
                if (shortest[i] > worst.seconds) {
                    worst.seconds = shortest[i];
                    worst.where = run.name + ", frame " + std::to_string(i + 2);
                }
            }
        }
        fs::remove_all(data);
    }
    const double pixels = static_cast<double>(size.wide) * size.high;
    state.counters["worst_ms"] = worst.seconds * 1000;
    state.counters["worst_ns_per_px"] = worst.seconds * 1e9 / pixels;
    state.SetLabel(sizeArg + " worst at " + worst.where);
}
BENCHMARK(BM_WorstPlayedFrame)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
