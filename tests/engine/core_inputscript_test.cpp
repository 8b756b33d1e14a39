// Input scripts: the lines that parse, the lines that do not (named by
// number), and the queuing of one frame's events.
#include <gtest/gtest.h>

#include "core_test_util.h"
#include "engine/InputScript.h"

namespace {

using namespace std::string_literals;

// The parser tests hand a text to `InputScript::parse` and look at the events it fills in or at
// the message it gives when it refuses. The last test goes on from there: it parses a short
// script, queues it frame by frame into the running scene and records what listeners hear. Parsing
// needs no scene, so only that last test uses the engine fixture.
TEST(CoreInputScriptTest, GoodLinesBecomeEvents) {
    // Covers what a line may contain besides its fields: leading spaces, a tab as separator, a
    // trailing comment and a carriage return before the newline. Coordinates may be negative or
    // fractional, and several events may share a frame.
    const std::string text =
        "# a replay\n"
        "\n"
        "1 down 0 60 80\n"
        "1 move 0 61.5 79.25   # trailing comment\n"
        "  3\tup 0 62 -4\r\n"
        "3 key back\n"
        "12 down 7 0 568\n";
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(eng::InputScript::parse(text, script, error)) << error;
    EXPECT_EQ(error, "");
    // Seven lines give five events, as the comment line and the blank one give none.
    ASSERT_EQ(script.events.size(), 5u);
    struct Expected {
        unsigned long frame;
        bool isKey;
        eng::TouchPhase phase;
        int id;
        float x, y;
    };
    const Expected expected[] = {
        {1, false, eng::TouchPhase::Began, 0, 60, 80},
        {1, false, eng::TouchPhase::Moved, 0, 61.5f, 79.25f},
        {3, false, eng::TouchPhase::Ended, 0, 62, -4},
        {3, true, eng::TouchPhase::Began, 0, 0, 0},
        {12, false, eng::TouchPhase::Began, 7, 0, 568},
    };
    for (size_t i = 0; i < script.events.size(); ++i) {
        SCOPED_TRACE(i);
        const eng::ScriptEvent& e = script.events[i];
        EXPECT_EQ(e.frame, expected[i].frame);
        EXPECT_EQ(e.isKey, expected[i].isKey);
        // A key event is checked by its frame and key alone; the phase, id and position in its
        // table row are fillers.
        if (e.isKey) {
            EXPECT_EQ(e.key, eng::KeyCode::Back);
            continue;
        }
        EXPECT_EQ(e.phase, expected[i].phase);
        EXPECT_EQ(e.id, expected[i].id);
        EXPECT_EQ(e.location, eng::Vec2(expected[i].x, expected[i].y));
    }
}

TEST(CoreInputScriptTest, BadLineIsNamedByItsNumber) {
    struct Case {
        std::string text;
        std::string errorStart;
    };
    const Case cases[] = {
        {"1 down 0 1 2\nx down 0 1 2\n", "line 2: "},
        {"0 down 0 1 2\n", "line 1: "},
        {"-1 down 0 1 2\n", "line 1: "},
        {"# fine\n\n2 tap 0 1 2\n", "line 3: "},
        {"2 down 0 1\n", "line 1: "},
        {"2 down 0 1 2 3\n", "line 1: "},
        {"2 down a 1 2\n", "line 1: "},
        {"2 down -1 1 2\n", "line 1: "},
        {"2 down 0 1x 2\n", "line 1: "},
        {"2 down 0 1 nan\n", "line 1: "},
        {"2 key home\n", "line 1: "},
        {"2 key\n", "line 1: "},
        {"2\n", "line 1: "},
        {"5 up 0 1 2\n4 down 0 1 2\n", "line 2: "},
        {"99999999999999999999999 down 0 1 2\n", "line 1: "},
        // A NUL would end each number early and keep the line's front.
        {"1 down 0 1 2\n2 move 0 1 3\0junk\n"s, "line 2: "},
        {"1 down 0 1\0 2\n"s, "line 1: "},
        {"\0\n"s, "line 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        eng::InputScript script;
        std::string error;
        EXPECT_FALSE(eng::InputScript::parse(c.text, script, error));
        // Searching backwards from position 0 can match just at the front, so this tests that the
        // message starts with the line number.
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
        EXPECT_GT(error.size(), c.errorStart.size()) << "says nothing about what is wrong";
        // A refused script leaves no events behind, not even those of good lines before the bad
        // one.
        EXPECT_TRUE(script.events.empty());
    }
}

// Each touch's dispatch looks through the fingers down, so a script may hold
// at most a touch screen's worth at once; lifted fingers make room again.
TEST(CoreInputScriptTest, AtMostSixtyFourFingersAreDownAtOnce) {
    auto downs = [](int first, int count, int frame) {
        std::string text;
        for (int id = first; id < first + count; ++id) {
            text += std::to_string(frame) + " down " + std::to_string(id) + " 10 10\n";
        }
        return text;
    };
    auto ups = [](int first, int count, int frame) {
        std::string text;
        for (int id = first; id < first + count; ++id) {
            text += std::to_string(frame) + " up " + std::to_string(id) + " 10 10\n";
        }
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::string error;  // "" when the script is accepted
    } cases[] = {
        {"64 at once", downs(0, 64, 1), ""},
        {"a 65th", downs(0, 65, 1), "line 65: more than 64 fingers down at once"},
        {"the same finger down again", downs(0, 64, 1) + downs(0, 64, 2), ""},
        {"thousands, 64 at a time",
         [&] {
             std::string text;
             for (int frame = 1; frame <= 200; ++frame) {
                 text += downs(frame * 64, 64, 2 * frame) + ups(frame * 64, 64, 2 * frame + 1);
             }
             return text;
         }(),
         ""},
        {"100000 at once", downs(0, 100000, 1), "line 65: more than 64 fingers down at once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::InputScript script;
        std::string error;
        EXPECT_EQ(eng::InputScript::parse(c.text, script, error), c.error.empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST(CoreInputScriptTest, ControlBytesOfABadTokenAreEscaped) {
    eng::InputScript script;
    std::string error;
    // The token carries an escape byte and "[2J", which clears the screen of a terminal that
    // prints it raw.
    ASSERT_FALSE(eng::InputScript::parse("1 tap\x1b[2J 0 1 2\n", script, error));
    EXPECT_NE(error.find("\"tap\\x1B[2J\""), std::string::npos) << error;
}

TEST(CoreInputScriptTest, BadTokenIsQuotedByAShortMarkedPrefix) {
    // Over five million characters. The leading 7 makes it start like a number, so as a frame or
    // coordinate it is refused for what follows the digit.
    const std::string token = "7" + std::string(5 << 20, 'x');
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {token + " down 0 1 2\n", "\"7xxx"},
        {"1 " + token + " 0 1 2\n", "\"7xxx"},
        {"1 down 0 1 " + token + "\n", "\"7xxx"},
        // Cut at a character's start, never inside one.
        {"1 down 0 1 " + std::string(39, 'y') + "\u00e9\u00e9\n", "y\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        eng::InputScript script;
        std::string error;
        ASSERT_FALSE(eng::InputScript::parse(c.text, script, error));
        // The bound holds however long the token is. The failure output is cut too, or a broken
        // limit would print megabytes.
        EXPECT_LT(error.size(), 120u) << error.substr(0, 200);
        EXPECT_NE(error.find(c.quoted), std::string::npos) << error.substr(0, 200);
        EXPECT_NE(error.find("... ("), std::string::npos) << error.substr(0, 200);
    }
}

// Adds the running scene that dispatch needs.
class CoreInputScriptQueueTest : public coretest::CoreTest {};

TEST_F(CoreInputScriptQueueTest, QueuesExactlyTheEventsOfTheFrame) {
    eng::InputScript script;
    std::string error;
    ASSERT_TRUE(
        eng::InputScript::parse("2 down 3 10 20\n2 up 3 11 21\n4 key back\n", script, error));
    std::vector<std::string> heard;
    auto* touches = eng::AllTouchesListener::create();
    auto record = [&heard](const char* phase) {
        return [&heard, phase](const std::vector<eng::Touch*>& list, eng::Event*) {
            for (eng::Touch* t : list) {
                // The x coordinate is cut to a whole number, giving entries such as "began3@10":
                // phase, id, x.
                heard.push_back(std::string(phase) + std::to_string(t->getId()) + "@" +
                                std::to_string(static_cast<int>(t->getLocation().x)));
            }
        };
    };
    touches->onTouchesBegan = record("began");
    touches->onTouchesEnded = record("ended");
    auto* keys = eng::KeyListener::create();
    keys->onKeyPressed = [&](eng::KeyCode, eng::Event*) { heard.push_back("pressed"); };
    keys->onKeyReleased = [&](eng::KeyCode, eng::Event*) { heard.push_back("released"); };
    auto& dispatcher = eng::SceneManager::getInstance().getEventDispatcher();
    dispatcher.addListener(touches, scene);
    dispatcher.addListener(keys, scene);

    std::vector<std::vector<std::string>> perFrame;
    // Goes one frame past the last event, so an event queued again later would show up, as would
    // one queued early in the empty frames 1 and 3.
    for (unsigned long frame = 1; frame <= 5; ++frame) {
        heard.clear();
        // Queued before the frame is stepped, so the events are heard in the frame whose number
        // they carry.
        script.queueFrame(frame);
        frames(1);
        perFrame.push_back(heard);
    }
    // Two events of one frame keep their order, and the single key line gives both a press and a
    // release.
    const std::vector<std::vector<std::string>> expected = {
        {}, {"began3@10", "ended3@11"}, {}, {"pressed", "released"}, {}};
    EXPECT_EQ(perFrame, expected);
}

}  // namespace
