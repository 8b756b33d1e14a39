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

TEST(PlayReplay, EachRecordedRoundReachesTheGoalOnItsFrame) {
    const Replay replays[] = {
        {1, "round_01.txt", 969},
        {2, "round_02.txt", 1270},
        {3, "round_03.txt", 1485},
        {20, "round_20.txt", 2419},
    };
    for (const Replay& r : replays) {
        SCOPED_TRACE(r.script);
        harness::TempDir data;
        const std::string script = std::string(QUIB_TEST_SOURCE_DIR) + "/replays/" + r.script;
        // Enough frames for the goal's delay and the fade that leaves the screen.
        const harness::RunResult run = harness::runQuib(
            {"--headless", "--round", std::to_string(r.round), "--input", script, "--frames",
             std::to_string(r.goalFrame + 200), "--data-dir", data.path()});
        EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
        const std::vector<std::string> results = harness::linesStartingWith(run.out, "result:");
        const std::string expected = "result: goal frame=" + std::to_string(r.goalFrame) +
                                     " round=" + std::to_string(r.round);
        EXPECT_EQ(results, std::vector<std::string>{expected});
    }
}

}  // namespace
