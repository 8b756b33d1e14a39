// Start-up time and peak memory of the real quib binary, headless.
//
// StartupToFirstFrame: wall time from spawning the process to its first
// presented frame, read by a small library preloaded into it that notes the
// clock at every SDL_RenderPresent. Target: 35 ms on a warm cache.
// WholeProcessOfOneFrame: spawning to exit of a run of one frame. Target: 45 ms.
// PeakMemoryRound20/S: the child's peak resident set over a headless run of
// round 20 (the recorded winning replay when there is one) at 540 x 960
// (S = 0; target 43 MB) and 1080 x 1920 (S = 1; target 73 MB).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using bench::freshDir;
using bench::prepareEnvironment;
using bench::runQuiet;
using bench::sourceDir;

// launches: 1 opens the how-to-play screen, 2 the title screen with its strip.
// wholeProcess: time to exit rather than to the first presented frame.
void runOneFrame(benchmark::State& state, bool wholeProcess) {
    prepareEnvironment();
    const int launch = static_cast<int>(state.range(0));
    const std::string data = freshDir();
    // A dead local address makes the strip's download fail at once.
    const std::vector<std::string> args{
        "--headless", "--frames", "1", "--data-dir", data, "--promo-url", "https://127.0.0.1:9"};
    for (int i = 1; i < launch; ++i) runQuiet(args);
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (launch == 1) {
            state.PauseTiming();
            fs::remove_all(data + "/brimola.db");
            state.ResumeTiming();
        }
        bench::ChildRun run = runQuiet(args);
        if (run.exitCode != 0 || run.presents.empty()) {
            state.SkipWithError("quib failed or presented no frame");
            break;
        }
        state.SetIterationTime(wholeProcess ? run.toExit : run.presents.front());
        cpuSeconds += run.cpuSeconds;
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
    fs::remove_all(data);
}

void BM_StartupToFirstFrame(benchmark::State& state) { runOneFrame(state, false); }
void BM_WholeProcessOfOneFrame(benchmark::State& state) { runOneFrame(state, true); }
BENCHMARK(BM_StartupToFirstFrame)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_WholeProcessOfOneFrame)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_PeakMemoryRound20(benchmark::State& state) {
    prepareEnvironment();
    const std::string data = freshDir();
    const char* const sizes[] = {"540x960", "1080x1920"};
    std::vector<std::string> args{"--headless", "--size", sizes[state.range(0)], "--round", "20",
                                  "--frames",   "20000",  "--data-dir",          data};
    const std::string replay = sourceDir() + "/tests/replays/round_20.txt";
    if (fs::exists(replay)) {
        args.push_back("--input");
        args.push_back(replay);
    }
    long peak = 0;
    int exitCode = -1;
    for (auto _ : state) {
        bench::ChildRun run = runQuiet(args);
        peak = std::max(peak, run.peakKilobytes);
        exitCode = run.exitCode;
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["exit_code"] = exitCode;
    state.counters["with_replay"] = fs::exists(replay) ? 1 : 0;
    fs::remove_all(data);
}
BENCHMARK(BM_PeakMemoryRound20)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
