// Recorded inputs that clear a round must clear it again on the same frame:
// the world advances exactly 1/60 s a frame whatever the machine does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunQuib.h"

namespace {

struct Replay {
    int round;
    const char* script;
    int goalFrame;
};

const Replay kReplays[] = {
    {1, "round_01.txt", 969},   {2, "round_02.txt", 1270},  {3, "round_03.txt", 1485},
    {4, "round_04.txt", 1667},  {5, "round_05.txt", 1748},  {6, "round_06.txt", 1828},
    {7, "round_07.txt", 1979},  {8, "round_08.txt", 2043},  {9, "round_09.txt", 2097},
    {10, "round_10.txt", 2151}, {11, "round_11.txt", 2177}, {12, "round_12.txt", 2097},
    {13, "round_13.txt", 2231}, {14, "round_14.txt", 2204}, {15, "round_15.txt", 2296},
    {16, "round_16.txt", 2419}, {17, "round_17.txt", 2392}, {18, "round_18.txt", 2365},
    {19, "round_19.txt", 2043}, {20, "round_20.txt", 2419},
};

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

}  // namespace
