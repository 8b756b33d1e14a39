// The real quib binary run headless as a child process by the benchmarks
// that time it from outside: its exit, peak memory and CPU time, and the
// moment of every frame it presented, read from the probe preloaded into it.
#pragma once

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

namespace bench {

// The benchmark lives in <build>/bench; the binary in <build>, unless
// QUIB_BENCH_BINARY names another build's, to time the two side by side.
inline std::string quibBinary() {
    namespace fs = std::filesystem;
    if (const char* other = std::getenv("QUIB_BENCH_BINARY")) return other;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quib").string();
}

inline std::string sourceDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().string();
}

// A fresh directory under the system's temporary one; empty if none could be made.
inline std::string freshDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quib-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

inline void prepareEnvironment() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

inline double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct ChildRun {
    int exitCode = -1;
    long peakKilobytes = 0;
    double cpuSeconds = 0;  // user + system, unaffected by other load on the machine
    double toExit = 0;      // seconds from just before the fork
    // Seconds from just before the fork to each presented frame, in order.
    std::vector<double> presents;
};

// Runs quib with `args`, its output going to `outputFile` (or nowhere).
inline ChildRun runQuiet(std::vector<std::string> args, const std::string& outputFile = "") {
    std::string binary = quibBinary();
    ChildRun result;
    int present[2];
    if (pipe(present) != 0) return result;
    const double start = monotonicSeconds();
    pid_t child = fork();
    if (child == 0) {
        const char* output = outputFile.empty() ? "/dev/null" : outputFile.c_str();
        int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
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
    // Read to the end: a probe writing into a closed pipe would end the game.
    int64_t presentedAt = 0;
    while (read(present[0], &presentedAt, sizeof presentedAt) == sizeof presentedAt) {
        result.presents.push_back(static_cast<double>(presentedAt) / 1e9 - start);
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

}  // namespace bench
