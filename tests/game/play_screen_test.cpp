// The play screen: its layout, the steering band's touch rules, pause and
// give-up, and what a cleared round saves.
#include <SDL.h>
#include <sqlite3.h>

#include "ClearLayer.h"
#include "ResultLayer.h"
#include "SelectLayer.h"
#include "UserTable.h"
#include "engine/Menu.h"
#include "play_fixture.h"

namespace play {
namespace {

// Starts rounds in the running game, feeds them touches, keys and window events, and checks what
// the layer, world, pause dialog, sounds and save table show afterwards. A round begins with
// play(), which runs one frame and then clears what was observed, so sound checks count only what
// the test caused. Buttons are found by image name and tapped through the app; the steering rules
// are checked by calling the touch handlers directly, and once more through the engine. Pausing
// lives in the shared SceneManager as well as in the layer, so a looped case that pauses has to
// resume before the next one starts.
class ScreenTest : public PlayTest {
  protected:
    GameLayer* play(int round) {
        GameLayer* layer = startRound(round);
        app.frames(1);
        app.clearObserved();
        return layer;
    }
    // The dialog is a child of the layer from the start and merely hidden, so tests look at
    // isVisible(), not at whether this finds a node.
    eng::Node* dialog(GameLayer* layer) { return layer->getChildByTag(GameLayer::kPauseDialogTag); }
    // ASSERT_NE returns from this helper only, which is why it must return void. When the image is
    // missing the failure is reported, but the calling test goes on without the tap.
    void tapImage(eng::Node* root, const char* image) {
        eng::Node* button = harness::nodeWithImage(root, image);
        ASSERT_NE(button, nullptr) << image;
        app.tap(button);
    }
    // What a window would say of itself; headless takes these too.
    static void pushWindowEvent(SDL_WindowEventID what) {
        // Zeroed first, so the fields not set here hold no garbage. SDL copies the event into its
        // queue, so the local may go away; it takes effect when frames are next run.
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    static void saveNo(int no) {
        UserTable* table = UserTable::create();
        table->setNo(no);
        table->save();
    }
};

TEST_F(ScreenTest, LayoutOfThePlayScreen) {
    GameLayer* layer = play(1);
    struct Child {
        const char* image;
        int z;
        eng::Vec2 position;
        eng::Vec2 anchor;
    };
    // From back to front: background -2, world 0, game_btn_back.png 3, Manager 4, the pause
    // button's parent 10, the dialog 12. The dialog therefore covers the pause button. The
    // background's height depends on the round's goal line, so it is read from BackImage instead
    // of being written as a number.
    const Child children[] = {
        {"game_back_all.png", -2, {0, BackImage::getInstance()->getPositionY()}, {0, 0}},
        {"game_btn_back.png", 3, {0, 0}, {0, 0}},
        {"pause_base.png", 12, {160, 284}, {0.5f, 0.5f}},
    };
    for (const Child& c : children) {
        SCOPED_TRACE(c.image);
        eng::Node* node = harness::nodeWithImage(layer, c.image);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getParent(), layer);
        EXPECT_EQ(node->getLocalZOrder(), c.z);
        EXPECT_EQ(node->getPosition(), c.position);
        EXPECT_EQ(node->getAnchorPoint(), c.anchor);
    }
    EXPECT_EQ(layer->getHaikei()->getParent(), layer);
    EXPECT_EQ(layer->getHaikei()->getLocalZOrder(), 0);
    EXPECT_EQ(layer->getHaikei()->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(Manager::getInstance()->getParent(), layer);
    EXPECT_EQ(Manager::getInstance()->getLocalZOrder(), 4);
    EXPECT_FALSE(dialog(layer)->isVisible());
    EXPECT_EQ(dialog(layer)->getTag(), 2);

    eng::Node* pause = harness::nodeWithImage(layer, "pause_btn_stop.png");
    ASSERT_NE(pause, nullptr);
    // The button sits in a container, so the z order that counts within the layer is its parent's.
    // For the same reason its place is compared in screen coordinates below, not by its own
    // position.
    EXPECT_EQ(pause->getParent()->getLocalZOrder(), 10);
    const eng::Vec2 pauseAt = harness::screenCentre(pause);
    EXPECT_NEAR(pauseAt.x, 277, 0.5f);
    EXPECT_NEAR(pauseAt.y, 483, 0.5f);

    // No on the left, yes on the right, 15 points apart, centred at (122, 48).
    eng::Node* no = harness::nodeWithImage(dialog(layer), "pause_btn_no.png");
    eng::Node* yes = harness::nodeWithImage(dialog(layer), "pause_btn_yes.png");
    ASSERT_NE(no, nullptr);
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(no->getParent()->getPosition(), eng::Vec2(122, 48));
    // Measured from the right edge of "no" to the left edge of "yes". Swapped buttons would give a
    // negative gap, so this one number checks the order too.
    const float gap = yes->getBoundingBox().getMinX() - no->getBoundingBox().getMaxX();
    EXPECT_NEAR(gap, 15, 0.01f);
}

enum Phase { kBegan, kMoved, kEnded };
struct Finger {
    int id;
    float x, y;
};
// One call of a touch handler. The order of the fingers matters, since a touch above the band ends
// the handling of those behind it; steer is the state after the whole event, not after each
// finger.
struct TouchStep {
    Phase phase;
    std::vector<Finger> fingers;  // one event
    int steer;                    // afterwards
};
struct TouchCase {
    const char* name;
    std::vector<TouchStep> steps;
};

TEST_F(ScreenTest, SteeringBandTouchRules) {
    const int none = Haikei::kSteerNone, left = Haikei::kSteerLeft, right = Haikei::kSteerRight;
    // The band reaches up to and including y = 120, and x = 160 already belongs to the right half:
    // 159.9 steers left, 160 right. Ownership, traced: finger 0 begins on the left, then finger 1
    // on the right and takes over; lifting 0 leaves right in force, lifting 1 cancels. A slide to
    // (100, 300) is over the left half but above the band, so right stays until the lift.
    const TouchCase cases[] = {
        {"band edge, left half", {{kBegan, {{0, 60, 120}}, left}}},
        {"band edge, right half", {{kBegan, {{0, 160, 120}}, right}}},
        {"just left of the split", {{kBegan, {{0, 159.9f, 10}}, left}}},
        {"just above the band", {{kBegan, {{0, 60, 120.5f}}, none}}},
        {"a touch above the band drops the rest of the event",
         {{kBegan, {{0, 60, 200}, {1, 60, 60}}, none}}},
        {"a touch in the band, then one above", {{kBegan, {{0, 60, 60}, {1, 250, 200}}, left}}},
        {"sliding across the split switches",
         {{kBegan, {{0, 100, 60}}, left},
          {kMoved, {{0, 170, 60}}, right},
          {kMoved, {{0, 159, 60}}, left}}},
        {"sliding above the band keeps the last direction",
         {{kBegan, {{0, 200, 60}}, right},
          {kMoved, {{0, 100, 300}}, right},
          {kEnded, {{0, 100, 300}}, none}}},
        {"the finger that began last owns the steering",
         {{kBegan, {{0, 60, 60}}, left},
          {kBegan, {{1, 250, 60}}, right},
          {kEnded, {{0, 60, 60}}, right},
          {kEnded, {{1, 250, 60}}, none}}},
        {"with no owner left any lift cancels",
         {{kBegan, {{0, 60, 60}}, left},
          {kEnded, {{0, 60, 60}}, none},
          {kBegan, {{3, 60, 300}}, none},
          {kEnded, {{3, 60, 300}}, none}}},
    };
    for (const TouchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new round for each case, so that neither the steering nor the owning finger of the
        // last case carries over.
        GameLayer* layer = play(1);
        Haikei* world = layer->getHaikei();
        int stepNumber = 0;
        for (const TouchStep& step : c.steps) {
            SCOPED_TRACE(++stepNumber);
            std::vector<eng::Touch> touches;
            for (const Finger& f : step.fingers) touches.emplace_back(f.id, eng::Vec2(f.x, f.y));
            std::vector<eng::Touch*> event;
            // Pointers are taken only after the vector is complete. Taking them while it still
            // grows would leave them dangling whenever emplace_back moves the elements.
            for (eng::Touch& t : touches) event.push_back(&t);
            if (step.phase == kBegan) layer->onTouchesBegan(event, nullptr);
            if (step.phase == kMoved) layer->onTouchesMoved(event, nullptr);
            if (step.phase == kEnded) layer->onTouchesEnded(event, nullptr);
            EXPECT_EQ(world->getSteer(), step.steer);
            Manager* hud = Manager::getInstance();
            // With no steering both indicators must be dark, so each step checks the two of them,
            // not just the lit one.
            EXPECT_EQ(hud->getLeftIndicator()->getOpacity(), step.steer == left ? 255 : 0);
            EXPECT_EQ(hud->getRightIndicator()->getOpacity(), step.steer == right ? 255 : 0);
        }
    }
}

// Sends touches by way of the app instead of calling the handlers. Id 4 shows that the layer keeps
// the touch's own id as the owner, and -1 stands for no owner.
TEST_F(ScreenTest, RealTouchesSteerThroughTheEngine) {
    GameLayer* layer = play(1);
    app.down(4, 40, 50);
    app.frames(1);
    EXPECT_EQ(layer->getHaikei()->getSteer(), Haikei::kSteerLeft);
    EXPECT_EQ(layer->getTouchId(), 4);
    app.up(4, 40, 50);
    app.frames(1);
    EXPECT_EQ(layer->getHaikei()->getSteer(), Haikei::kSteerNone);
    EXPECT_EQ(layer->getTouchId(), -1);
}

TEST_F(ScreenTest, PauseHoldsTheWorldAndNoResumesWhereItStopped) {
    GameLayer* layer = play(1);
    Haikei* world = layer->getHaikei();
    app.frames(10);
    tapImage(layer, "pause_btn_stop.png");
    EXPECT_EQ(app.soundFiles(), std::vector<std::string>{"cursor27.wav"});
    EXPECT_TRUE(eng::SceneManager::getInstance().isPaused());
    EXPECT_TRUE(layer->getIsPause());
    EXPECT_TRUE(dialog(layer)->isVisible());

    // Taken once the pause is in force; whatever the world does after this point would show as a
    // difference.
    const int frozenAt = world->getFrameCount();
    const b2Vec2 frozen = pointsOf(world);
    // Steering, the pause button and the back key do nothing but click now.
    app.down(1, 60, 60);
    app.frames(1);
    EXPECT_EQ(world->getSteer(), Haikei::kSteerNone);
    app.up(1, 60, 60);
    tapImage(layer, "pause_btn_stop.png");
    app.key(eng::KeyCode::Back);
    app.frames(30);
    // Three clicks: the tap that paused, the second tap on the pause button and the back key. The
    // touch in the steering band adds none. The tap on "no" below makes the fourth.
    EXPECT_EQ(app.soundFiles(), std::vector<std::string>(3, "cursor27.wav"));
    EXPECT_EQ(world->getFrameCount(), frozenAt);
    EXPECT_EQ(pointsOf(world).y, frozen.y);

    tapImage(dialog(layer), "pause_btn_no.png");
    EXPECT_FALSE(eng::SceneManager::getInstance().isPaused());
    EXPECT_FALSE(layer->getIsPause());
    EXPECT_FALSE(dialog(layer)->isVisible());
    EXPECT_EQ(app.soundFiles().size(), 4u);
    app.frames(1);
    EXPECT_GT(world->getFrameCount(), frozenAt);
}

// A window that loses focus or goes down (the browser's hidden page and
// covering hint arrive the same way): the round pauses without the click,
// is still paused frames later, and only "no" goes on.
TEST_F(ScreenTest, LosingSightOfTheRoundPausesItSilently) {
    for (SDL_WindowEventID lost :
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN}) {
        SCOPED_TRACE(lost);
        GameLayer* layer = play(1);
        Haikei* world = layer->getHaikei();
        pushWindowEvent(lost);
        // One frame takes the event from the queue. The frame count is read after it, so a step
        // the world may still make in that frame is not held against the pause.
        app.frames(1);
        const int frozenAt = world->getFrameCount();
        app.frames(120);
        EXPECT_TRUE(eng::SceneManager::getInstance().isPaused());
        EXPECT_TRUE(layer->getIsPause());
        EXPECT_TRUE(dialog(layer)->isVisible());
        EXPECT_EQ(world->getFrameCount(), frozenAt);
        // Has to come before the tap on "no", which clicks. That click does not reach the next
        // case, because play() clears the observed sounds.
        EXPECT_TRUE(app.soundFiles().empty());
        tapImage(dialog(layer), "pause_btn_no.png");
        app.frames(1);
        EXPECT_GT(world->getFrameCount(), frozenAt);
        pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    }
}

// Another screen than a round is left as it was.
TEST_F(ScreenTest, LosingSightOutsideARoundChangesNothing) {
    // No round is started here, so the app stays on the screen it opened with.
    app.frames(2);
    eng::Node* before = app.screen();
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    app.frames(2);
    // Compares the node itself, so a new screen of the same type would fail as well.
    EXPECT_EQ(app.screen(), before);
    EXPECT_FALSE(eng::SceneManager::getInstance().isPaused());
}

// A finger lifted while the dialog is up is seen, so "no" goes on with the
// steering the fingers hold then; a finger put down meanwhile steers nothing.
TEST_F(ScreenTest, FingersLiftedWhilePausedNoLongerSteerAfterNo) {
    const struct {
        const char* name;
        eng::TouchPhase end;
    } cases[] = {{"lifted", eng::TouchPhase::Ended}, {"cancelled", eng::TouchPhase::Cancelled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameLayer* layer = play(1);
        Haikei* world = layer->getHaikei();
        app.down(1, 60, 60);
        app.frames(1);
        ASSERT_EQ(world->getSteer(), Haikei::kSteerLeft);
        tapImage(layer, "pause_btn_stop.png");
        ASSERT_TRUE(layer->getIsPause());
        // Queued directly, so the same line can end the touch as lifted or as cancelled. Finger 1
        // held the left steering; finger 2 then goes down in the right half, where it would steer
        // right if it counted.
        eng::SceneManager::getInstance().queueTouch(c.end, 1, {60, 60});
        app.down(2, 250, 60);
        app.frames(1);
        tapImage(dialog(layer), "pause_btn_no.png");
        app.frames(1);
        EXPECT_EQ(world->getSteer(), Haikei::kSteerNone);
        EXPECT_EQ(layer->getTouchId(), -1);
        // Finger 1 has already ended, so lifting finger 2 leaves none down for the next case.
        app.up(2, 250, 60);
        app.frames(1);
    }
}

TEST_F(ScreenTest, BackKeyPausesAndYesGivesUpTheSameRound) {
    // Round 3 and not 1, so a retry that fell back to the first round would be noticed.
    GameLayer* layer = play(3);
    app.key(eng::KeyCode::Back);
    EXPECT_TRUE(eng::SceneManager::getInstance().isPaused());
    EXPECT_TRUE(dialog(layer)->isVisible());
    tapImage(dialog(layer), "pause_btn_yes.png");
    EXPECT_FALSE(eng::SceneManager::getInstance().isPaused());
    app.seconds(0.6f);
    ASSERT_NE(app.screenAs<ResultLayer>(), nullptr);

    // The failed screen's retry plays round 3 again.
    ResultLayer::getInstance()->goGame();
    app.seconds(0.6f);
    ASSERT_NE(app.screenAs<GameLayer>(), nullptr);
    EXPECT_EQ(app.screenAs<GameLayer>()->getRound(), 3);
}

TEST_F(ScreenTest, MissLeadsToTheFailedScreenAfterOnePointOneSeconds) {
    GameLayer* layer = play(1);
    // Looked at on both sides of the delay: after 1.0 s the same layer is still up, and by 1.8 s
    // the failed screen has had 0.7 s to take its place.
    layer->getHaikei()->miss(0);
    app.seconds(1.0f);
    EXPECT_EQ(app.screenAs<GameLayer>(), layer);
    app.seconds(0.8f);
    EXPECT_NE(app.screenAs<ResultLayer>(), nullptr);
}

TEST_F(ScreenTest, ClearingSavesOnlyTheNewestRoundAndMovesOn) {
    struct Case {
        int round;
        int savedNo;
        int expectedNo;
        bool toClearScreen;
    };
    // The saved number moves up by one only when the cleared round equals it: round 1 with 1 saved
    // gives 2, while round 2 with 5 saved leaves 5. The next screen depends on the round alone, so
    // replaying round 20 with 21 saved still ends on the clear screen.
    const Case cases[] = {{1, 1, 2, false},
                          {2, 5, 5, false},
                          {19, 19, 20, false},
                          {20, 20, 21, true},
                          {20, 21, 21, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "round " << c.round << " No " << c.savedNo);
        saveNo(c.savedNo);
        GameLayer* layer = play(c.round);
        // The goal itself, so the delay is the world's. The clear is saved
        // at once; the screen only changes once the delay has run.
        layer->getHaikei()->goal();
        // Read through a new table before any frame runs, which is what shows that the save does
        // not wait for the delay.
        EXPECT_EQ(UserTable::create()->getNo(), c.expectedNo);
        app.seconds(1.4f);
        EXPECT_EQ(app.screenAs<GameLayer>(), layer);
        app.seconds(0.8f);
        if (c.toClearScreen) {
            EXPECT_NE(app.screenAs<ClearLayer>(), nullptr);
        } else {
            EXPECT_NE(app.screenAs<SelectLayer>(), nullptr);
        }
    }
}

// From the step of the goal or the miss the round is decided: the pause
// button and the back key only click, and the round's own delay leads on.
TEST_F(ScreenTest, OnceTheRoundIsDecidedNothingOpensTheDialog) {
    const struct {
        const char* name;
        bool goal;
        bool key;
    } cases[] = {
        {"pause button after the goal", true, false},
        {"back key after the goal", true, true},
        {"pause button after a miss", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameLayer* layer = play(1);
        Haikei* world = layer->getHaikei();
        // The miss case compares with this instead of a fixed number, as the goal cases before it
        // have moved the save. Those two both expect 2: the first raises the number to it, the
        // second clears round 1 again and leaves it.
        const int before = UserTable::create()->getNo();
        if (c.goal) {
            world->goal();
        } else {
            world->miss(0);
        }
        app.seconds(1.0f);
        // Drops the sound of the goal or miss, so the click is the only one left to compare. One
        // second is still within either delay, so the round's layer is up to receive the input.
        app.clearObserved();
        if (c.key) {
            app.key(eng::KeyCode::Back);
        } else {
            tapImage(layer, "pause_btn_stop.png");
        }
        EXPECT_EQ(app.soundFiles(), std::vector<std::string>{"cursor27.wav"});
        EXPECT_FALSE(eng::SceneManager::getInstance().isPaused());
        EXPECT_FALSE(layer->getIsPause());
        EXPECT_FALSE(dialog(layer)->isVisible());
        // Makes 2.2 s since the decision, past the delay of a goal as well as of a miss.
        app.seconds(1.2f);
        if (c.goal) {
            EXPECT_NE(app.screenAs<SelectLayer>(), nullptr);
            EXPECT_EQ(UserTable::create()->getNo(), 2);
        } else {
            EXPECT_NE(app.screenAs<ResultLayer>(), nullptr);
            EXPECT_EQ(UserTable::create()->getNo(), before);
        }
    }
}

// Another process holds the save file through the whole clear: the clear
// waits, round select already shows it, and it lands once the lock is gone.
TEST_F(ScreenTest, ClearMetByAHeldLockLandsOnceTheLockIsReleased) {
    saveNo(1);
    GameLayer* layer = play(1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((app.dataDir() + "/brimola.db").c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing until it ends, so the game's
    // save has to wait for the commit below.
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    // Reads through the connection that holds the lock, since another one would be turned away.
    // Gives -1 when there is no row or the statement can't be prepared: stepping a null statement
    // is an error and finalizing one does nothing.
    auto storedNo = [other] {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(other, "select no from user_table where id = 1", -1, &statement,
                           nullptr);
        const int no =
            sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
        sqlite3_finalize(statement);
        return no;
    };

    layer->getHaikei()->goal();
    // Waits until the game reports that the save is held up, so the checks below can't pass merely
    // because no save was tried yet.
    ASSERT_TRUE(app.framesUntil([&] { return app.loggedStartingWith("保存待ち : "); }));
    app.seconds(2.2f);
    ASSERT_NE(app.screenAs<SelectLayer>(), nullptr);
    EXPECT_TRUE(app.logged("no:2")) << "round select shows the clear that waits";
    app.frames(10);
    // The file still has the old number while round select already shows 2, so the screen's number
    // came from the waiting save and not from the file.
    EXPECT_EQ(storedNo(), 1);
    EXPECT_FALSE(app.logged("保存完了"));

    // Nothing was written in this transaction; committing it just gives up the lock.
    ASSERT_EQ(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(app.framesUntil([&] { return app.logged("保存完了"); }));
    EXPECT_EQ(storedNo(), 2);
    sqlite3_close(other);
}

}  // namespace
}  // namespace play
