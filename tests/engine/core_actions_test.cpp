// Actions and easings: the exact end value on the frame the time runs out,
// the shape of the easings, sequences with calls, repetition and reuse.
//
// An action run between frames shows its start on the next frame, so one of
// N frames' length shows its end N frames after that.
#include <cmath>
#include <functional>

#include "core_test_util.h"
#include "engine/Actions.h"
#include "engine/Sprite.h"

using coretest::CoreTest;
using coretest::Probe;

namespace {

using CoreActionsTest = CoreTest;

// The tests put nodes into the fixture's scene, run actions on them, step whole frames and compare
// what the nodes show at counted frame numbers. The first test is driven by a table of this type:
// `make` builds the action, `read` picks the property to watch, and `start` and `end` are its
// values on the first frame and after the time has run out. A length of t seconds is t * 60
// frames, and the frame showing the start comes on top, so a quarter-second action ends on frame
// 16.
struct TimedCase {
    const char* name;
    int frames;  // the action's length in frames at 60 per second
    std::function<eng::Action*()> make;
    std::function<float(const eng::Node&)> read;
    float start, end;
};

float readX(const eng::Node& n) { return n.getPositionX(); }
float readScale(const eng::Node& n) { return n.getScale(); }
float readOpacity(const eng::Node& n) { return n.getOpacity(); }

TEST_F(CoreActionsTest, EachActionReachesItsExactEndOnTheLastFrame) {
    const TimedCase cases[] = {
        {"move by", 30,
         [] {
             // Moves from x 10 to 40.3 in 0.5 * 60 = 30 frames. Binary floats cannot hold 30.3
             // exactly, so a position summed up from thirty small steps could miss the end value.
             return eng::MoveBy::create(0.5f, {30.3f, 0});
         },
         readX, 10, 40.3f},
        {"scale to", 15, [] { return eng::ScaleTo::create(0.25f, 2.7f); }, readScale, 1, 2.7f},
        {"fade in", 60, [] { return eng::FadeIn::create(1.0f); }, readOpacity, 0, 255},
        {"ease in", 40,
         [] {
             return eng::EaseIn::create(eng::MoveBy::create(2.0f / 3, {90, 0}), 2.5f);
         },
         readX, 10, 100},
        {"back out", 30, [] { return eng::EaseOutBack::create(eng::ScaleTo::create(0.5f, 0.3f)); },
         readScale, 1, 0.3f},
        {"delay then move", 45,
         [] {
             // The delay takes 15 frames and the move 30, which makes the 45 of the table. X stays
             // at 10 through the delay and then goes to 3.
             return eng::Sequence::create(
                 {eng::Delay::create(0.25f), eng::MoveBy::create(0.5f, {-7, 0})});
         },
         readX, 10, 3},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* node = addProbe();
        // These are the start values the table counts on: x 10 for the moves and opacity 0 for the
        // fade. The scale cases start from the node's initial 1.
        node->setPosition(10, 0);
        node->setOpacity(0);
        node->runAction(c.make());
        frames(1);
        EXPECT_FLOAT_EQ(c.read(*node), c.start) << "the first frame shows the start";
        // Stops one frame short of the end: a 30-frame action has now been shown 30 times, the
        // first time at its start, so it stands at 29/30 of its time.
        frames(c.frames - 1);
        EXPECT_NE(c.read(*node), c.end) << "ended a frame early";
        EXPECT_EQ(node->getNumberOfRunningActions(), 1);
        frames(1);
        // Compared exactly, unlike the start, because a finished action has to leave the very
        // value asked for and not one a rounding error away.
        EXPECT_EQ(c.read(*node), c.end) << "not exactly the end value";
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        frames(5);
        EXPECT_EQ(c.read(*node), c.end) << "moved after it ended";
        node->removeFromParent();
    }
}

TEST_F(CoreActionsTest, EasingsHaveTheirShape) {
    // Ease in at rate 2: a quarter of the way at half time.
    Probe* eased = addProbe();
    eased->runAction(eng::EaseIn::create(eng::MoveBy::create(1.0f, {100, 0}), 2));
    // Back out: past the end before settling on it.
    Probe* back = addProbe();
    back->runAction(eng::EaseOutBack::create(eng::MoveBy::create(1.0f, {100, 0})));
    float highest = 0;
    // 61 frames are the start frame and the 60 frames of the one-second actions.
    for (int frame = 1; frame <= 61; ++frame) {
        frames(1);
        highest = std::fmax(highest, back->getPositionX());
        // Frame 31 is 30 frames after the start, which is half time: 0.5 squared is 0.25, so 25 of
        // the 100 points.
        if (frame == 31) {
            EXPECT_NEAR(eased->getPositionX(), 25, 0.01f);
        }
    }
    // The overshoot is about a tenth of the distance, so the peak lies near 110 before the node
    // comes back to 100.
    EXPECT_NEAR(highest, 110, 1.0f);
    EXPECT_EQ(back->getPositionX(), 100);
}

TEST_F(CoreActionsTest, SequenceRunsCallsOnceEachAtTheirTime) {
    Probe* node = addProbe();
    std::vector<std::pair<std::string, int>> calls;
    int frame = 0;
    auto mark = [&](const char* name) {
        // `name` is copied because it is a parameter of `mark` and gone when the call runs.
        // `frame` is taken by reference, so each call records the frame it runs in.
        return eng::Call::create([&, name] { calls.emplace_back(name, frame); });
    };
    node->runAction(
        eng::Sequence::create({mark("start"), eng::Delay::create(0.25f), mark("quarter"),
                               mark("right after"), eng::Delay::create(0.25f), mark("half")}));
    // Counts with the outer `frame`, the one the calls read; a variable local to the loop would
    // leave them recording 0.
    for (frame = 1; frame <= 60; ++frame) frames(1);
    const std::vector<std::pair<std::string, int>> expected = {
        {"start", 1}, {"quarter", 16}, {"right after", 16}, {"half", 31}};
    EXPECT_EQ(calls, expected);
}

TEST_F(CoreActionsTest, ALongFrameSkipsNoStepOfASequence) {
    Probe* node = addProbe();
    node->setPosition(0, 0);
    int called = 0;
    node->runAction(eng::Sequence::create({eng::MoveBy::create(0.1f, {5, 0}),
                                           eng::Call::create([&] { ++called; }),
                                           eng::MoveBy::create(0.1f, {0, 5})}));
    frames(1);
    eng::SceneManager::getInstance().step(1.0f);
    eng::SceneManager::getInstance().drawFrame(renderer);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(node->getPosition(), eng::Vec2(5, 5));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(CoreActionsTest, RepeatForeverLoopsWithoutDrift) {
    Probe* node = addProbe();
    node->setPosition(0, 0);
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveBy::create(0.25f, {12, 0}), eng::MoveBy::create(0.25f, {-12, 0})})));
    frames(1);
    for (int loop = 1; loop <= 20; ++loop) {
        frames(15);
        // An exact comparison in every loop: even a tiny error per loop would show up here instead
        // of being hidden by a tolerance.
        ASSERT_EQ(node->getPositionX(), 12) << "loop " << loop;
        frames(15);
        ASSERT_EQ(node->getPositionX(), 0) << "loop " << loop;
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(CoreActionsTest, FrameAnimationShowsEachFrameForItsTimeAndLoops) {
    eng::Sprite* sprite = eng::Sprite::create();
    scene->addChild(sprite);
    eng::AnimationFrames* animation = eng::AnimationFrames::create();
    for (const char* name : {"a.png", "b.png", "c.png"}) animation->addFrameFromFile(name);
    animation->setSecondsPerFrame(0.1f);
    sprite->runAction(eng::RepeatForever::create(eng::FrameAnimation::create(animation)));
    // A tenth of a second is 6 frames: a on 1 to 6, b on 7 to 12, c on 13 to 18, then a again from
    // 19. The pairs check both sides of most changes.
    const std::pair<int, const char*> shown[] = {{1, "a.png"},  {6, "a.png"},  {7, "b.png"},
                                                 {13, "c.png"}, {18, "c.png"}, {19, "a.png"},
                                                 {25, "b.png"}};
    int frame = 0;
    for (const auto& [at, name] : shown) {
        frames(at - frame);
        frame = at;
        EXPECT_EQ(sprite->getImageName(), name) << "frame " << at;
    }
}

TEST_F(CoreActionsTest, AnActionRunsAgainAfterItFinished) {
    Probe* node = addProbe();
    node->setPosition(0, 0);
    eng::Action* move = eng::MoveBy::create(0.1f, {3, 0});
    // Our own reference keeps the action alive between runs, when no node need be holding it.
    move->retain();
    node->runAction(move);
    frames(7);
    ASSERT_EQ(node->getPositionX(), 3);
    node->runAction(move);
    frames(7);
    EXPECT_EQ(node->getPositionX(), 6);
    // Running it again while it runs restarts it instead of stepping it twice.
    node->runAction(move);
    // The start frame and two of the six steps: 6 + 3 * 2 / 6 = 7.
    frames(3);
    node->runAction(move);
    frames(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // Restarted from 7, where the interrupted run had got to.
    EXPECT_FLOAT_EQ(node->getPositionX(), 10);
    move->release();
}

TEST_F(CoreActionsTest, StoppedCleanedUpOrLooseTargetsDoNotMove) {
    Probe* stopped = addProbe();
    Probe* cleaned = addProbe();
    Probe* loose = Probe::create();
    loose->retain();
    for (Probe* node : {stopped, cleaned, loose}) {
        node->setPosition(0, 0);
        node->runAction(eng::MoveBy::create(1, {60, 0}));
    }
    // The start frame and ten steps of one point each bring the two nodes in the scene to x 10.
    frames(11);
    stopped->stopAllActions();
    // Held across the removal, because the parent's reference goes with it. Removal also cleans up
    // the node's actions, and adding it back does not revive them.
    cleaned->retain();
    cleaned->removeFromParent();
    scene->addChild(cleaned);
    cleaned->release();
    frames(20);
    EXPECT_EQ(stopped->getPositionX(), 10);
    EXPECT_EQ(cleaned->getPositionX(), 10);
    EXPECT_EQ(loose->getPositionX(), 0);
    EXPECT_EQ(loose->getNumberOfRunningActions(), 1) << "held, not dropped";
    loose->release();
}

TEST_F(CoreActionsTest, CallThatRemovesItsNodeEndsTheSequence) {
    bool gone = false;
    int after = 0;
    Probe* node = addProbe();
    node->destroyed = &gone;
    // The removal destroys the node while its own sequence is running. Calls take no time, so the
    // second would follow in the same frame if the sequence went on.
    node->runAction(eng::Sequence::create({eng::Call::create([node] { node->removeFromParent(); }),
                                           eng::Call::create([&] { ++after; })}));
    frames(2);
    EXPECT_TRUE(gone);
    EXPECT_EQ(after, 0);
}

TEST_F(CoreActionsTest, FactoriesRefuseMissingParts) {
    EXPECT_EQ(eng::Sequence::create({}), nullptr);
    // One null among valid steps refuses the whole sequence; it is not skipped.
    EXPECT_EQ(eng::Sequence::create({eng::Delay::create(1), nullptr}), nullptr);
    EXPECT_EQ(eng::RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(eng::EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(eng::EaseOutBack::create(nullptr), nullptr);
    EXPECT_EQ(eng::FrameAnimation::create(nullptr), nullptr);
}

}  // namespace
