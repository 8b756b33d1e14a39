// Start-up time and peak memory of the real quib binary, headless.
//
// StartupToFirstFrame: wall time from spawning the process to its first
// presented frame, read by a small library preloaded into it that notes the
// clock at its first SDL_RenderPresent. Target: 35 ms on a warm cache.
// WholeProcessOfOneFrame: spawning to exit of a run of one frame. Target: 45 ms.
// PeakMemoryRound20: the child's peak resident set over a headless run of
// round 20 (the recorded winning replay when there is one) at 540 x 960.
// Target: 45 MB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The benchmark lives in <build>/bench; the binary in <build>.
std::string quibBinary() {
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quib").string();
}

std::string sourceDir() { return fs::path(__FILE__).parent_path().parent_path().string(); }

struct ChildRun {
    int exitCode = -1;
    long peakKilobytes = 0;
    double cpuSeconds = 0;  // user + system, unaffected by other load on the machine
    double toFirstPresent = 0, toExit = 0;  // seconds from just before the fork
};

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

ChildRun runQuiet(std::vector<std::string> args) {
    std::string binary = quibBinary();
    ChildRun result;
    int present[2];
    if (pipe(present) != 0) return result;
    const double start = monotonicSeconds();
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(present[0]);
        setenv("LD_PRELOAD", QUIB_PRESENT_PROBE, 1);
        setenv("QUIB_PRESENT_FD", std::to_string(present[1]).c_str(), 1);
        std::vector<char*> argv{binary.data()};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(present[1]);
    int64_t presentedAt = 0;
    if (read(present[0], &presentedAt, sizeof presentedAt) == sizeof presentedAt) {
        result.toFirstPresent = static_cast<double>(presentedAt) / 1e9 - start;
    }
    close(present[0]);
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        result.toExit = monotonicSeconds() - start;
        result.exitCode = WEXITSTATUS(status);
        result.peakKilobytes = usage.ru_maxrss;
        result.cpuSeconds =
            static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return result;
}

std::string freshDir() {
    std::string pattern = (fs::temp_directory_path() / "quib-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

void prepareEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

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
        ChildRun run = runQuiet(args);
        if (run.exitCode != 0 || run.toFirstPresent <= 0) {
            state.SkipWithError("quib failed or presented no frame");
            break;
        }
        state.SetIterationTime(wholeProcess ? run.toExit : run.toFirstPresent);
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
    std::vector<std::string> args{"--headless", "--round",    "20", "--frames",
                                  "20000",      "--data-dir", data};
    const std::string replay = sourceDir() + "/tests/replays/round_20.txt";
    if (fs::exists(replay)) {
        args.push_back("--input");
        args.push_back(replay);
    }
    long peak = 0;
    int exitCode = -1;
    for (auto _ : state) {
        ChildRun run = runQuiet(args);
        peak = std::max(peak, run.peakKilobytes);
        exitCode = run.exitCode;
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["exit_code"] = exitCode;
    state.counters["with_replay"] = fs::exists(replay) ? 1 : 0;
    fs::remove_all(data);
}
BENCHMARK(BM_PeakMemoryRound20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
