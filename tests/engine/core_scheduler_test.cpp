// Per-frame updates and one-shot callbacks: timing, order, pause, and their
// end with the node they belong to.
#include <functional>
#include <utility>

#include "core_test_util.h"

using coretest::CoreTest;
using coretest::kFrame;
using coretest::Probe;

namespace {

using CoreSchedulerTest = CoreTest;

eng::Scheduler& scheduler() { return eng::SceneManager::getInstance().getScheduler(); }

TEST_F(CoreSchedulerTest, UpdatesRunOncePerFrameInTheOrderScheduled) {
    std::vector<std::string> order;
    Probe* second = Probe::create("second");
    Probe* first = Probe::create("first");
    // The nodes join the scene in the opposite order to their scheduling, so the log can only
    // match if updates follow the order of the scheduleUpdate() calls.
    scene->addChild(second);
    scene->addChild(first);
    first->updateLog = second->updateLog = &order;
    first->scheduleUpdate();
    second->scheduleUpdate();
    // The repeated call must not move the node to the back either, or "second" would come first in
    // the log.
    first->scheduleUpdate();  // twice is still once
    frames(2);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second"}));
}

TEST_F(CoreSchedulerTest, CallbackFiresOnceOnTheFrameItsDelayRunsOut) {
    struct Case {
        float delay;
        int firingFrame;
    };
    // The firing frame is the delay times 60, so 1.1 s is frame 66, and a zero delay still waits
    // for the first frame. Adding up 1/60 as a float drifts slightly, so the longer delays would
    // show a callback that comes a frame early or late.
    const Case cases[] = {{0, 1}, {kFrame, 1}, {0.5f, 30}, {1.1f, 66}, {1.5f, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        Probe* node = addProbe();
        std::vector<int> firedOn;
        int frame = 0;
        node->scheduleOnce([&](float) { firedOn.push_back(frame); }, c.delay, "k");
        // The 30 frames past the due one would reveal a second firing. The callback reads `frame`
        // by reference and so records the frame being run.
        for (frame = 1; frame <= c.firingFrame + 30; ++frame) frames(1);
        EXPECT_EQ(firedOn, std::vector<int>{c.firingFrame});
        node->removeFromParent();
    }
}

TEST_F(CoreSchedulerTest, CallbackScheduledDuringAFrameCountsFromThatFramesEnd) {
    // Runs `action` once, from its first update.
    class OnFirstUpdate final : public eng::Node {
      public:
        std::function<void()> action;
        void update(float) override {
            // The exchange empties `action` before the call, so later updates find nothing to run.
            if (action) std::exchange(action, nullptr)();
        }
    };
    enum class From { Update, TouchHandler, Action };
    struct Case {
        From from;
        float delay;
        int framesAfter;
    };
    const Case cases[] = {{From::Update, 1.5f, 90},
                          {From::Update, 1.1f, 66},
                          {From::TouchHandler, 1.5f, 90},
                          {From::Action, 1.1f, 66}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " " << c.delay);
        auto* node = new OnFirstUpdate();
        scene->addChild(node);
        // This gives up the reference that came with `new`. The scene then holds the only one, and
        // removeFromParent() at the end of the pass frees the node.
        node->release();
        int frame = 0, firedOn = -1;
        // Every route runs this same lambda, so the cases differ only in the part of the frame
        // that sets the callback.
        auto schedule = [&] { node->scheduleOnce([&](float) { firedOn = frame; }, c.delay, "k"); };
        switch (c.from) {
            case From::Update:
                node->action = schedule;
                node->scheduleUpdate();
                break;
            case From::TouchHandler: {
                auto* listener = eng::EachTouchListener::create();
                listener->onTouchBegan = [&](eng::Touch*, eng::Event*) {
                    schedule();
                    return true;
                };
                eng::SceneManager::getInstance().getEventDispatcher().addListener(listener, node);
                eng::SceneManager::getInstance().queueTouch(eng::TouchPhase::Began, 1, {1, 1});
                break;
            }
            case From::Action:
                node->runAction(eng::Call::create(schedule));
                break;
        }
        // Scheduled in frame 0 of this count.
        for (frame = 0; frame <= c.framesAfter + 5; ++frame) frames(1);
        // The frame that does the scheduling is number 0 and must not use up any of the delay: 1.5
        // s set during it runs out on frame 90, not 89. A value of -1 would mean that the callback
        // never fired.
        EXPECT_EQ(firedOn, c.framesAfter);
        node->removeFromParent();
    }
}

TEST_F(CoreSchedulerTest, SameKeyReplacesAndOtherKeysStandApart) {
    Probe* node = addProbe();
    std::vector<std::string> fired;
    node->scheduleOnce([&](float) { fired.push_back("old"); }, 0.1f, "a");
    // This discards the "old" callback along with its delay. "other" is due on frame 6 and "new"
    // on frame 12, which is why the log is checked after each six frames.
    node->scheduleOnce([&](float) { fired.push_back("new"); }, 0.2f, "a");
    node->scheduleOnce([&](float) { fired.push_back("other"); }, 0.1f, "b");
    // Unscheduling an unknown key must leave the callbacks under other keys alone.
    node->unschedule("nothing-by-this-key");
    frames(6);
    EXPECT_EQ(fired, std::vector<std::string>{"other"});
    frames(6);
    EXPECT_EQ(fired, (std::vector<std::string>{"other", "new"}));
    EXPECT_EQ(scheduler().getPendingCallbackCount(), 0u);
}

TEST_F(CoreSchedulerTest, CallbackMayRescheduleItsOwnKey) {
    Probe* node = addProbe();
    int count = 0;
    std::function<void(float)> again = [&](float) {
        // The callback sets its own key again while it is being fired, so clearing the fired entry
        // must not take the new one with it. It runs on frames 6, 12 and 18 and then stops, and
        // the 12 spare frames below would show a fourth run.
        if (++count < 3) node->scheduleOnce(again, 0.1f, "tick");
    };
    node->scheduleOnce(again, 0.1f, "tick");
    frames(6 * 3 + 12);
    EXPECT_EQ(count, 3);
}

TEST_F(CoreSchedulerTest, CleanupAndDestructionDropUpdatesAndCallbacks) {
    enum class End { RemovedWithCleanup, Destroyed, RemovedWithoutCleanupThenReadded };
    for (End end :
         {End::RemovedWithCleanup, End::Destroyed, End::RemovedWithoutCleanupThenReadded}) {
        SCOPED_TRACE(static_cast<int>(end));
        Probe* node = addProbe();
        // The extra reference keeps `node` readable after it leaves the scene, so its counters can
        // still be checked.
        node->retain();
        int fired = 0;
        node->scheduleUpdate();
        node->scheduleOnce([&](float) { ++fired; }, 0.1f, "k");
        frames(1);
        ASSERT_EQ(node->updates, 1);
        if (end == End::RemovedWithoutCleanupThenReadded) {
            // Passing false skips the cleanup, so the update and the callback stay scheduled while
            // the node is out. It is back before the next frame and misses none: 1 + 10 makes the
            // 11 updates expected below.
            scene->removeChild(node, false);
            scene->addChild(node);
        } else {
            node->removeFromParent();
        }
        frames(10);
        if (end == End::RemovedWithoutCleanupThenReadded) {
            EXPECT_EQ(node->updates, 11);
            EXPECT_EQ(fired, 1);
        } else {
            EXPECT_EQ(node->updates, 1);
            EXPECT_EQ(fired, 0);
        }
        bool gone = false;
        node->destroyed = &gone;
        // In the passes that removed the node above it has no parent by now, so this call must
        // accept that. The release() after it drops the last reference, and the ten frames that
        // follow must not reach the freed node.
        node->removeFromParent();
        node->release();
        EXPECT_TRUE(gone);
        frames(10);
        EXPECT_EQ(scheduler().getPendingCallbackCount(), 0u);
    }
}

TEST_F(CoreSchedulerTest, NodesOutsideTheRunningSceneWait) {
    Probe* loose = Probe::create();
    // With no parent to hold it, the probe would be freed by the first drain, long before the 20
    // frames are over.
    loose->retain();
    int fired = 0;
    loose->scheduleUpdate();
    loose->scheduleOnce([&](float) { ++fired; }, 0.1f, "k");
    frames(20);
    EXPECT_EQ(loose->updates, 0);
    EXPECT_EQ(fired, 0);
    scene->addChild(loose);
    // The reference is given up only after addChild() has made the scene an owner; the other way
    // round would free the probe first.
    loose->release();
    frames(6);
    EXPECT_EQ(loose->updates, 6);
    // The 20 frames spent outside the scene do not count towards the delay. The six frames inside
    // it are exactly the 0.1 s.
    EXPECT_EQ(fired, 1);
}

TEST_F(CoreSchedulerTest, PauseHoldsUpdatesAndCallbacksWhereTheyStood) {
    Probe* node = addProbe();
    int firedAt = -1, frame = 0;
    node->scheduleUpdate();
    node->scheduleOnce([&](float) { firedAt = frame; }, 0.5f, "k");
    for (frame = 1; frame <= 10; ++frame) frames(1);
    eng::SceneManager::getInstance().pause();
    // `frame` carries on from 11, so frames 11 to 110 pass while paused. The last loop then runs
    // 111 to 140, which adds 30 updates to the first 10.
    for (; frame <= 110; ++frame) frames(1);
    EXPECT_EQ(node->updates, 10);
    EXPECT_EQ(firedAt, -1);
    eng::SceneManager::getInstance().resume();
    for (; frame <= 140; ++frame) frames(1);
    EXPECT_EQ(node->updates, 40);
    // 10 frames before the pause and 20 after it make the half second.
    EXPECT_EQ(firedAt, 130);
}

TEST_F(CoreSchedulerTest, UpdateThatRemovesItsOwnNodeFreesItSafely) {
    class SelfRemoving final : public eng::Node {
      public:
        explicit SelfRemoving(bool* gone) : gone_(gone) {}
        ~SelfRemoving() override { *gone_ = true; }
        void update(float) override {
            // The scene holds the last reference the test has left, so without the scheduler's own
            // hold this call would free the node and the next line would write to freed memory.
            removeFromParent();
            ran_ = true;  // still alive here: the scheduler holds it for the call
        }
        bool ran_ = false;

      private:
        bool* gone_;
    };
    bool gone = false;
    auto* node = new SelfRemoving(&gone);
    scene->addChild(node);
    node->release();
    node->scheduleUpdate();
    frames(1);
    EXPECT_TRUE(gone);
    // Two more frames show that the scheduler no longer calls the node it has freed.
    frames(2);
}

}  // namespace
