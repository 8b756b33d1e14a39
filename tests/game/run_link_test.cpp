// Run links: a clear recorded as it is played, kept beside the save, shared
// as a link and watched elsewhere to the same goal on the same step; links
// from anywhere else refused without touching the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "Haikei1.h"
#include "Harness.h"
#include "Player.h"
#include "RunLink.h"
#include "RunQuib.h"
#include "RunStore.h"
#include "engine/InputScript.h"
#include "engine/SceneManager.h"
#include "engine/TextLabel.h"
#include "replay_support.h"

namespace {

using replays::Replay;
using replays::savedOpenRound;

constexpr size_t kMaxReplayLinkChars = 2000;

std::string replayPath(const char* script) {
    return std::string(QUIB_TEST_SOURCE_DIR) + "/replays/" + script;
}

// The run a solver replay is, straight from its script: with --round its
// frames are the world's updates.
// A node's content rectangle in design points.
eng::Rect worldBox(const eng::Node* node) {
    const eng::Size size = node->getContentSize();
    const eng::Vec2 low = node->convertToWorldSpace({0, 0});
    const eng::Vec2 high = node->convertToWorldSpace({size.width, size.height});
    return eng::Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                     std::abs(high.y - low.y));
}

bool overlaps(const eng::Rect& a, const eng::Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

RunLink runOfScript(const Replay& replay) {
    eng::InputScript script;
    std::string error;
    EXPECT_TRUE(
        eng::InputScript::parse(harness::readFile(replayPath(replay.script)), script, error))
        << error;
    RunLink run;
    run.round = replay.round;
    run.course = Haikei1::courseDigest(replay.round);
    run.goalStep = replay.goalFrame;
    for (const eng::ScriptEvent& event : script.events) {
        RunLink::Touch touch;
        touch.step = static_cast<int>(event.frame);
        touch.phase = event.phase;
        touch.id = event.id;
        touch.location = event.location;
        run.touches.push_back(touch);
    }
    return run;
}

// The one line runs.txt holds after a single clear; "" when there is none.
std::string keptLink(const harness::TempDir& data) {
    std::string text = harness::readFile(data.file(RunStore::kFileName));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.find('\n') == std::string::npos ? text : "";
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

std::vector<std::string> results(const harness::RunResult& run) {
    return harness::linesStartingWith(run.out, "result:");
}

std::string goalLine(const Replay& r) {
    return "result: goal frame=" + std::to_string(r.goalFrame) +
           " round=" + std::to_string(r.round);
}

// --- the 20 solver replays, played, kept, linked and watched ---

class ReplayLink : public testing::TestWithParam<Replay> {};

TEST_P(ReplayLink, IsKeptAsTheScriptAndWatchedToItsGoalStep) {
    const Replay& r = GetParam();
    harness::TempDir player, viewer;
    const harness::RunResult played =
        harness::runQuib({"--headless", "--size", "1x1", "--round", std::to_string(r.round),
                          "--input", replayPath(r.script), "--frames",
                          std::to_string(r.goalFrame + 200), "--data-dir", player.path()});
    ASSERT_EQ(results(played), std::vector<std::string>{goalLine(r)}) << played.err.substr(0, 2000);

    // The recording kept every touch of the script, on its step.
    const std::string link = keptLink(player);
    EXPECT_EQ(link, runOfScript(r).encode());
    EXPECT_LE(link.size(), kMaxReplayLinkChars);
    RecordProperty("link_chars", static_cast<int>(link.size()));

    const harness::RunResult watched =
        harness::runQuib({"--headless", "--size", "1x1", "--watch",
                          std::string(BuildSettings::kWebGameUrl) + "#run=" + link, "--frames",
                          std::to_string(r.goalFrame + 200), "--data-dir", viewer.path()});
    EXPECT_EQ(watched.exitCode, 0) << watched.err.substr(0, 2000);
    EXPECT_EQ(results(watched), std::vector<std::string>{goalLine(r)});
    // Somebody else's clear: the viewer's progress and kept runs stay as they were.
    EXPECT_EQ(savedOpenRound(viewer.path()), 1);
    EXPECT_EQ(harness::readFile(viewer.file(RunStore::kFileName)), "");
}

// A finger on a phone is never still: moves within the half it holds leave
// the steering as it was, are not kept, and the link still plays to the goal.
TEST(ReplayLinkMoves, MovesThatChangeNothingAreNotKept) {
    const Replay& r = replays::kReplays[0];
    const RunLink plain = runOfScript(r);
    std::string shaky;
    for (size_t i = 0; i < plain.touches.size(); ++i) {
        eng::ScriptEvent event;
        const RunLink::Touch& touch = plain.touches[i];
        event.frame = static_cast<unsigned long>(touch.step);
        event.phase = touch.phase;
        event.id = touch.id;
        event.location = touch.location;
        shaky += eng::InputScript::formatLine(event) + "\n";
        const bool nextLater =
            i + 1 == plain.touches.size() || plain.touches[i + 1].step > touch.step + 2;
        if (touch.phase != eng::TouchPhase::Ended && nextLater) {
            event.frame += 2;
            event.phase = eng::TouchPhase::Moved;
            event.location =
                touch.location + eng::Vec2(touch.location.x < 160 ? 3.3f : -3.3f, 7.1f);
            shaky += eng::InputScript::formatLine(event) + "\n";
        }
    }
    harness::TempDir player;
    const std::string script = player.file("shaky.txt");
    ASSERT_TRUE(writeText(script, shaky));
    const harness::RunResult played =
        harness::runQuib({"--headless", "--size", "1x1", "--round", "1", "--input", script,
                          "--frames", "1200", "--data-dir", player.path()});
    ASSERT_EQ(results(played), std::vector<std::string>{goalLine(r)});
    EXPECT_EQ(keptLink(player), plain.encode());
}

INSTANTIATE_TEST_SUITE_P(AllRounds, ReplayLink, testing::ValuesIn(replays::kReplays),
                         [](const testing::TestParamInfo<Replay>& info) {
                             return "Round" + std::to_string(info.param.round);
                         });

// --- the codec ---

// A run's payload as bits, for links no encoder makes.
struct Bits {
    std::vector<bool> bits;
    static constexpr const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

    explicit Bits(const std::string& payload) {
        for (char c : payload) {
            const int value = static_cast<int>(std::string(kAlphabet).find(c));
            for (int i = 5; i >= 0; --i) bits.push_back((value >> i) & 1);
        }
    }
    Bits& set(size_t at, int width, uint32_t value) {
        for (int i = 0; i < width; ++i) bits[at + i] = (value >> (width - 1 - i)) & 1;
        return *this;
    }
    std::string payload() const {
        std::string out;
        for (size_t i = 0; i < bits.size(); i += 6) {
            int value = 0;
            for (size_t j = i; j < i + 6; ++j) value = value * 2 + (j < bits.size() && bits[j]);
            out += kAlphabet[value];
        }
        return out;
    }
};

RunLink oneTouchRun(int goalStep, int touchStep) {
    RunLink run;
    run.round = 1;
    run.course = Haikei1::courseDigest(1);
    run.goalStep = goalStep;
    RunLink::Touch touch;
    touch.step = touchStep;
    touch.id = 1;
    touch.location = eng::Vec2(80, 60);
    run.touches.push_back(touch);
    return run;
}

RunLink fingersDown(int count) {
    RunLink run = oneTouchRun(100, 1);
    run.touches.clear();
    for (int id = 0; id < count; ++id) {
        RunLink::Touch touch;
        touch.step = 1;
        touch.id = id;
        touch.location = eng::Vec2(10.0f * static_cast<float>(id), 60);
        run.touches.push_back(touch);
    }
    return run;
}

// In the one-touch run of goal step 1: version 8 bits, round 5, course 32,
// the goal (1 bit), one finger id (3 + 3), one touch (3), its gap (1), its
// phase (2); then x's "same" bit and 12 bits, y's and 13.
constexpr size_t kRoundBit = 8, kCourseBit = 13, kXBit = 59, kYBit = 72;

TEST(RunLinkDecode, RefusesEveryHostileLink) {
    const std::string good = oneTouchRun(1, 1).encode();
    const std::string round20 = runOfScript(replays::kReplays[19]).encode();
    struct Case {
        const char* name;
        std::string link;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "malformed"},
        {"an empty fragment", "https://x.example/index.html#run=", "malformed"},
        {"another fragment", "https://x.example/index.html#round=1", "not a run link"},
        {"not base64url", "#run=AQ9T+/==", "malformed"},
        // Cut on whole bytes (four characters are three), as a base64 cut
        // elsewhere leaves bits of a byte and is malformed before it is short.
        {"truncated", "#run=" + round20.substr(0, round20.size() / 8 * 4), "truncated"},
        {"cut in its header", "#run=" + good.substr(0, 4), "truncated"},
        {"trailing bytes", "#run=" + good + "AAAA", "malformed"},
        {"over 8 kB", "#run=" + std::string(RunLink::kMaxLinkChars, 'A'), "too long"},
        {"unknown version", Bits(good).set(0, 8, 2).payload(),
         "made by another version of the game"},
        {"another course", Bits(good).set(kCourseBit, 32, Haikei1::courseDigest(2)).payload(),
         "played on another course"},
        {"round 0", Bits(good).set(kRoundBit, 5, 0).payload(), "no such round"},
        {"round 21", Bits(good).set(kRoundBit, 5, 21).payload(), "no such round"},
        {"a goal beyond any round's length", oneTouchRun(RunLink::kMaxSteps + 1, 1).encode(),
         "longer than any round"},
        {"a touch after the goal", oneTouchRun(100, 101).encode(), "a touch after the goal"},
        {"x beyond the screen", Bits(good).set(kXBit, 12, 320 * 8 + 1).payload(),
         "a touch outside the screen"},
        {"y beyond the screen", Bits(good).set(kYBit, 13, 568 * 8 + 1).payload(),
         "a touch outside the screen"},
        {"eleven fingers down", fingersDown(RunLink::kMaxFingers + 1).encode(),
         "more fingers than a screen has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunLink run;
        std::string error;
        EXPECT_FALSE(RunLink::decode(c.link, run, error));
        EXPECT_EQ(error, c.reason);
        EXPECT_TRUE(run.touches.empty());
    }
    // The fixtures themselves are fine until broken.
    RunLink run;
    std::string error;
    EXPECT_TRUE(RunLink::decode(good, run, error)) << error;
    EXPECT_TRUE(RunLink::decode(fingersDown(RunLink::kMaxFingers).encode(), run, error)) << error;
}

// Points are kept to the eighth of a point on the side of the band's edges
// they were on, and clamped to the screen; an up keeps its finger's point.
TEST(RunLinkDecode, KeepsWhatThePlayScreenReadsOfEachPoint) {
    struct Case {
        eng::Vec2 in, out;
    };
    const Case cases[] = {
        {{80, 60}, {80, 60}},
        {{159.99f, 120}, {159.875f, 120}},
        {{160.01f, 120.01f}, {160, 120.125f}},
        {{-3, -1}, {0, 0}},
        {{400, 900}, {320, 568}},
    };
    RunLink run = oneTouchRun(100, 1);
    run.touches.clear();
    int step = 1;
    for (const Case& c : cases) {
        RunLink::Touch touch;
        touch.step = step++;
        touch.phase = eng::TouchPhase::Moved;
        touch.id = 7;
        touch.location = c.in;
        run.touches.push_back(touch);
    }
    RunLink::Touch up;
    up.step = step;
    up.phase = eng::TouchPhase::Ended;
    up.id = 7;
    run.touches.push_back(up);

    RunLink decoded;
    std::string error;
    ASSERT_TRUE(RunLink::decode(run.encode(), decoded, error)) << error;
    ASSERT_EQ(decoded.touches.size(), run.touches.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(decoded.touches[i].location, cases[i].out) << "case " << i;
    }
    EXPECT_EQ(decoded.touches.back().location, cases[std::size(cases) - 1].out);
    EXPECT_EQ(decoded.touches.back().phase, eng::TouchPhase::Ended);
}

// --- the desktop program ---

// A refused link says so, and the game starts as on any launch: the first
// one's how-to-play screen, nothing kept, the save as a first launch has it.
TEST(RunLinkWatch, ARefusedLinkStartsTheGameAsUsual) {
    for (const std::string& link :
         {std::string("#run=AQ9T+/=="),
          "#run=" + Bits(oneTouchRun(1, 1).encode()).set(kCourseBit, 32, 12345).payload()}) {
        SCOPED_TRACE(link);
        harness::TempDir data;
        const harness::RunResult run =
            harness::runQuib({"--headless", "--size", "1x1", "--watch", link, "--frames", "10",
                              "--data-dir", data.path(), "--dump-scene", data.file("scene.json")});
        EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
        EXPECT_NE(run.err.find("run link refused"), std::string::npos) << run.err.substr(0, 2000);
        EXPECT_TRUE(results(run).empty());
        EXPECT_NE(harness::readFile(data.file("scene.json")).find("\"HelpLayer\""),
                  std::string::npos);
        EXPECT_EQ(savedOpenRound(data.path()), 1);
        EXPECT_EQ(harness::readFile(data.file(RunStore::kFileName)), "");
    }
}

// A tap during a watched run skips it to the screen a normal start shows,
// and the round never reaches its outcome.
TEST(RunLinkWatch, ATapSkipsToANormalStart) {
    harness::TempDir data;
    const std::string tap = data.file("tap.txt");
    ASSERT_TRUE(writeText(tap, "100 down 0 160 300\n101 up 0 160 300\n"));
    const std::string link = "#run=" + runOfScript(replays::kReplays[0]).encode();
    const harness::RunResult run = harness::runQuib(
        {"--headless", "--size", "1x1", "--watch", link, "--input", tap, "--frames", "200",
         "--data-dir", data.path(), "--dump-scene", data.file("scene.json")});
    EXPECT_EQ(results(run), std::vector<std::string>{"result: none frames=200 round=1"});
    EXPECT_NE(harness::readFile(data.file("scene.json")).find("\"HelpLayer\""), std::string::npos);
}

// "リプレイ" and its hint stay clear of the character, watched from the
// round's start through the steps it drifts at the top of the screen.
TEST(RunLinkWatch, TheReplayMarksLeaveTheCharacterInSight) {
    harness::Harness app;
    ASSERT_TRUE(app.launch());
    for (const Replay& replay : replays::kReplays) {
        SCOPED_TRACE(replay.script);
        const RunLink run = runOfScript(replay);
        eng::SceneManager::getInstance().replaceScene(GameLayer::scene(run.round, &run));
        app.frames(1);
        GameLayer* play = app.screenAs<GameLayer>();
        ASSERT_NE(play, nullptr);
        const std::vector<eng::TextLabel*> marks = harness::nodesOf<eng::TextLabel>(play);
        ASSERT_EQ(marks.size(), 2u);
        for (int step = 0; step < 120; ++step) {
            const eng::Rect player = worldBox(play->getHaikei()->getPlayer());
            for (eng::TextLabel* mark : marks) {
                EXPECT_FALSE(overlaps(worldBox(mark), player))
                    << harness::textOf(mark) << " at step " << step;
            }
            app.frames(1);
        }
    }
}

// The title's post carries the latest clear's address, which the desktop
// prints, and which plays that clear again.
TEST(RunLinkShare, TheTitlesPostCarriesTheLatestClear) {
    harness::TempDir data;
    const Replay& r = replays::kReplays[0];
    harness::runQuib({"--headless", "--size", "1x1", "--round", "1", "--input",
                      replayPath(r.script), "--frames", "1200", "--data-dir", data.path()});
    const std::string link = keptLink(data);
    ASSERT_FALSE(link.empty());

    // The second launch opens the title; its post button sits at (262, 153).
    const std::string tap = data.file("tap.txt");
    ASSERT_TRUE(writeText(tap, "10 down 0 262 153\n11 up 0 262 153\n"));
    const harness::RunResult shared =
        harness::runQuib({"--headless", "--size", "1x1", "--input", tap, "--frames", "20",
                          "--data-dir", data.path()});
    const std::string address = std::string(BuildSettings::kWebGameUrl) + "#run=" + link;
    EXPECT_EQ(harness::linesStartingWith(shared.out, "link:"),
              std::vector<std::string>{"link: " + address});

    const harness::RunResult watched =
        harness::runQuib({"--headless", "--size", "1x1", "--watch", address, "--frames", "1200",
                          "--data-dir", data.path()});
    EXPECT_EQ(results(watched), std::vector<std::string>{goalLine(r)});
}

// --record writes the whole session, menus, fades, a pause by a key and two
// fingers included, and --input plays it again to the same outcome.
TEST(RecordedSession, ReplaysToTheSameOutcomeOnTheSameStep) {
    harness::TempDir first, second;
    const std::string session = first.file("session.txt");
    // How-to-play, title, round select, round 1; a finger held through a
    // pause that a key opened and the dialog's left button closed.
    ASSERT_TRUE(writeText(session,
                          "5 down 0 160 300\n6 up 0 160 300\n60 down 0 160 232\n61 up 0 160 232\n"
                          "120 down 0 51 408\n121 up 0 51 408\n150 down 3 240 60\n200 key other\n"
                          "230 up 3 240 60\n260 down 0 102.5 247\n261 up 0 102.5 247\n"
                          "300 down 4 80 60.5\n330 up 4 80 60.5\n"));
    const std::string recording = first.file("recording.txt");
    const harness::RunResult played =
        harness::runQuib({"--headless", "--size", "1x1", "--input", session, "--frames", "900",
                          "--data-dir", first.path(), "--record", recording});
    ASSERT_EQ(results(played).size(), 1u) << played.err.substr(0, 2000);
    EXPECT_NE(harness::readFile(recording).find("200 key other\n"), std::string::npos);

    const harness::RunResult replayed =
        harness::runQuib({"--headless", "--size", "1x1", "--input", recording, "--frames", "900",
                          "--data-dir", second.path()});
    EXPECT_EQ(results(replayed), results(played));
}

}  // namespace
