// A whole first session through the quib binary: how-to-play, title, round
// select, round 1 cleared, and round select again with round 2 newest.
#include <gtest/gtest.h>

#include "Json.h"
#include "RunQuib.h"

namespace {

using harness::Json;

// Replays one recorded input script through the quib program and looks at the state in which each
// run stops. play starts every run in a data directory of its own, so each is a first session from
// its first frame, and only the number of frames decides how far it gets. The tests then check the
// exit code, the result line and the parsed scene dump.
const std::string kScript = std::string(QUIB_TEST_SOURCE_DIR) + "/replays/session_first.txt";

struct SessionRun {
    harness::RunResult result;
    Json dump;
};

// No --round is passed, so the round has to be reached by the scripted touches through the menus.
// The promotion address is on the loopback interface, which keeps the run independent of any
// outside server.
SessionRun play(unsigned long frames) {
    harness::TempDir data;
    SessionRun run;
    run.result = harness::runQuib({"--headless", "--frames", std::to_string(frames), "--data-dir",
                                   data.path(), "--input", kScript, "--dump-scene",
                                   data.file("scene.json"), "--promo-url", "https://127.0.0.1:9"});
    std::string error;
    // EXPECT is used because the ASSERT macros cannot return from a function that has a result.
    EXPECT_TRUE(Json::parse(harness::readFile(data.file("scene.json")), run.dump, error)) << error;
    return run;
}

std::string screenType(const Json& dump) {
    const std::vector<Json>& children = dump["children"].items;
    return children.empty() ? "" : children.front()["type"].text;
}

// The image buttons of the dump that show `image`, with their design position.
std::vector<const Json*> buttons(const Json& dump, const std::string& image) {
    // The pointers are borrowed from the dump, so the dump must outlive the list.
    std::vector<const Json*> found;
    for (const Json* node : harness::dumpNodesWithImage(dump, image)) {
        // Nodes of other types may show the same image, and those are passed over.
        if ((*node)["type"].text == "ImageButton") found.push_back(node);
    }
    return found;
}

TEST(FirstSession, EachScreenComesUpOnTheWay) {
    struct Stop {
        unsigned long frames;
        const char* screen;
    };
    // Between the touches and the fades that follow them.
    const Stop stops[] = {{4, "HelpLayer"},
                          {45, "TitleLayer"},
                          {85, "SelectLayer"},
                          {140, "GameLayer"},
                          {1100, "GameLayer"}};
    // Each stop is a new run from the start, so a late stop does not depend on an earlier one.
    for (const Stop& stop : stops) {
        SessionRun run = play(stop.frames);
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
        EXPECT_EQ(screenType(run.dump), stop.screen) << "after frame " << stop.frames;
    }
}

TEST(FirstSession, ClearsRoundOneAndShowsRoundTwoAsNewest) {
    // The goal comes at frame 969 and the game is still on screen after 1100 frames, so 1240
    // leaves time for the return to round select.
    SessionRun run = play(1240);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(harness::linesStartingWith(run.result.out, "result:"),
              std::vector<std::string>{"result: goal frame=969 round=1"});
    ASSERT_EQ(screenType(run.dump), "SelectLayer");

    std::vector<const Json*> red = buttons(run.dump, "select_btn_red.png");
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ((*red[0])["screen"]["x"].number, 124);
    EXPECT_EQ((*red[0])["screen"]["y"].number, 408);
    // The search starts at the red button, so the number found belongs to it and not to another
    // button.
    std::vector<const Json*> redNumber = harness::dumpNodesOfType(*red[0], "CharMapLabel");
    ASSERT_EQ(redNumber.size(), 1u);
    EXPECT_EQ((*redNumber[0])["text"].text, "2");

    std::vector<const Json*> blue = buttons(run.dump, "select_btn_blue.png");
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_EQ((*blue[0])["screen"]["x"].number, 51);
    EXPECT_EQ((*blue[0])["screen"]["y"].number, 408);
    // One red, one blue and 18 locked buttons add up to the 20 rounds that --round accepts.
    EXPECT_EQ(harness::dumpNodesWithImage(run.dump, "select_btn_key.png").size(), 18u);
}

}  // namespace
