// Recorded inputs that clear a round must clear it again on the same frame:
// the world advances exactly 1/60 s a frame whatever the machine does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "RunQuib.h"
#include "replay_support.h"

namespace {

using replays::kReplays;
using replays::Replay;
using replays::savedOpenRound;

// One case per round, so that the rounds replay side by side.
class PlayReplay : public testing::TestWithParam<Replay> {};

TEST_P(PlayReplay, ReachesTheGoalOnItsFrame) {
    const Replay& r = GetParam();
    harness::TempDir data;
    const std::string script = std::string(QUIB_TEST_SOURCE_DIR) + "/replays/" + r.script;
    // Enough frames for the goal's delay and the fade that leaves the screen.
    const harness::RunResult run = harness::runQuib(
        {"--headless", "--round", std::to_string(r.round), "--input", script, "--frames",
         std::to_string(r.goalFrame + 200), "--data-dir", data.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    const std::vector<std::string> results = harness::linesStartingWith(run.out, "result:");
    const std::string expected =
        "result: goal frame=" + std::to_string(r.goalFrame) + " round=" + std::to_string(r.round);
    EXPECT_EQ(results, std::vector<std::string>{expected});
}

INSTANTIATE_TEST_SUITE_P(AllRounds, PlayReplay, testing::ValuesIn(kReplays),
                         [](const testing::TestParamInfo<Replay>& info) {
                             return "Round" + std::to_string(info.param.round);
                         });

// Starts quib, reads its output until a line starts with `awaited`, then
// kills it with SIGKILL `delay` later, as a phone's system ends an app in
// the background. Returns whether the line came before the program ended
// by itself.
bool killAfterLine(const std::vector<std::string>& args, const std::string& awaited,
                   std::chrono::milliseconds delay) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> copies = args;
        std::vector<char*> argv{const_cast<char*>(QUIB_BINARY)};
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(QUIB_BINARY, argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    bool seen = false;
    char line[256];
    while (!seen && lines != nullptr && std::fgets(line, sizeof line, lines) != nullptr) {
        seen = std::string(line).rfind(awaited, 0) == 0;
    }
    if (child > 0) {
        std::this_thread::sleep_for(delay);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (lines != nullptr) std::fclose(lines);
    return seen;
}

// Round 1's replay reaches the goal on frame 969 and leaves the play screen
// 90 frames later: the clear must be in the file while the goal is still
// being celebrated, whether the frames run out or the process is killed.
TEST(PlayReplayEnd, AClearIsSavedTheMomentTheGoalIsReached) {
    const std::string script = std::string(QUIB_TEST_SOURCE_DIR) + "/replays/round_01.txt";
    const auto args = [&](const std::string& dataDir, int frames) {
        return std::vector<std::string>{"--headless", "--size",   "1x1",
                                        "--round",    "1",        "--input",
                                        script,       "--frames", std::to_string(frames),
                                        "--data-dir", dataDir};
    };
    {
        SCOPED_TRACE("frames run out on the goal's own frame");
        harness::TempDir data;
        const harness::RunResult run = harness::runQuib(args(data.path(), 969));
        ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
        EXPECT_EQ(harness::linesStartingWith(run.out, "result:"),
                  std::vector<std::string>{"result: goal frame=969 round=1"});
        EXPECT_EQ(savedOpenRound(data.path()), 2);
    }
}

// Killed 100 ms after it reported the goal, as a phone's system may end an
// app in the background: the save is written beside the frames, and the
// clear of the newest open round is in the file by then.
TEST_P(PlayReplay, AKillRightAfterTheGoalKeepsTheNextRoundOpen) {
    const Replay& r = GetParam();
    harness::TempDir data;
    replays::storeOpenRound(data.path(), r.round);
    const std::string script = std::string(QUIB_TEST_SOURCE_DIR) + "/replays/" + r.script;
    ASSERT_TRUE(killAfterLine({"--headless", "--size", "1x1", "--round", std::to_string(r.round),
                               "--input", script, "--frames", "3000", "--data-dir", data.path()},
                              "result: goal", std::chrono::milliseconds(100)));
    EXPECT_EQ(savedOpenRound(data.path()), r.round + 1);
}

}  // namespace
