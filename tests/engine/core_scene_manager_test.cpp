// The scene manager: the fade between scenes and the input it shuts out,
// pause, the stopped main loop, drawing order and opacity, the view's fit
// and the scene dump.
#include <memory>

#include "core_test_util.h"
#include "engine/Actions.h"
#include "engine/SceneDump.h"

using coretest::CoreTest;
using coretest::Probe;

namespace {

// Steps the shared scene manager frame by frame and checks in which frame a scene change,
// callback, draw or event takes effect. Input is queued first and delivered inside a later step,
// so the cases queue, call frames() and then read what the listeners wrote to heard or to a list
// of their own. Probes count their updates and keep the opacity of their last draw. The view's fit
// and the scene dump need no frames: one is arithmetic on sizes, the other is read straight from
// the node tree.
class CoreSceneManagerTest : public CoreTest {
  protected:
    eng::SceneManager& sceneManager() { return eng::SceneManager::getInstance(); }

    // Logs `name` for every key release that reaches `node`.
    void listenKeys(eng::Node* node, std::string name) {
        auto* keys = eng::KeyListener::create();
        // The name is captured by value because the listener outlives this call; the log itself is
        // reached through the fixture.
        keys->onKeyReleased = [this, name](eng::KeyCode, eng::Event*) { heard.push_back(name); };
        sceneManager().getEventDispatcher().addListener(keys, node);
    }

    std::vector<std::string> heard;
};

TEST_F(CoreSceneManagerTest, FadeSwapsScenesHalfwayAndShutsOutInputUntilItEnds) {
    listenKeys(scene, "old");
    bool oldContentGone = false;
    Probe* oldContent = addProbe();
    oldContent->destroyed = &oldContentGone;
    int oldCallbacks = 0;
    // 0.4 s is 24 frames, which falls after the swap on frame 15 but inside the frames stepped
    // below, so the callback would show up if the old scene's timers outlived it.
    oldContent->scheduleOnce([&](float) { ++oldCallbacks; }, 0.4f, "late");
    eng::Scene* next = eng::Scene::create();
    listenKeys(next, "new");
    eng::Scene* old = scene;

    // 0.5 s is 30 frames: the scenes change places on frame 15, and input opens again on frame 30.
    sceneManager().replaceScene(next, 0.5f);
    EXPECT_TRUE(sceneManager().isFading());
    // One entry more than the frames stepped, so that the index is the frame number; entry 0 stays
    // unused.
    std::vector<std::string> heardOn(41);
    for (int frame = 1; frame <= 40; ++frame) {
        // A key goes in before every frame, so the log shows exactly which frames let input
        // through and to which scene.
        sceneManager().queueKey(eng::KeyCode::Back, true);
        heard.clear();
        frames(1);
        heardOn[frame] = heard.empty() ? "" : heard.front();
        // The fade darkens the frame while it runs.
        EXPECT_EQ(renderer.getBrightness() < 255, frame < 30) << frame;
        if (frame == 14) {
            EXPECT_EQ(sceneManager().getRunningScene(), old);
            EXPECT_TRUE(oldContent->isRunning());
        }
        if (frame == 15) {
            EXPECT_EQ(sceneManager().getRunningScene(), next) << "swap at the darkest point";
            EXPECT_TRUE(next->isRunning());
            EXPECT_TRUE(oldContentGone) << "the old scene is released at the swap";
        }
    }
    for (int frame = 1; frame <= 29; ++frame) EXPECT_EQ(heardOn[frame], "") << frame;
    for (int frame = 30; frame <= 40; ++frame) EXPECT_EQ(heardOn[frame], "new") << frame;
    EXPECT_FALSE(sceneManager().isFading());
    EXPECT_EQ(oldCallbacks, 0) << "a callback of the old scene ran after the swap";
}

// What the new scene hears of touches that come while a 0.5 s fade (30
// frames) runs; input opens on frame 30.
TEST_F(CoreSceneManagerTest, TouchStillDownWhenAFadeEndsBeginsThenWhereItIs) {
    using eng::TouchPhase;
    // Frame 0 stands for the frame before the fade is asked for; frames 1 to 40 are counted from
    // the request.
    struct Step {
        int frame;
        TouchPhase phase;
        int id;
        eng::Vec2 at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> heard;
    };
    // A touch that goes down during the fade and is still down at its end begins on frame 30 at
    // its latest place: the first case goes down at 10,10, moves to 30,10 and is heard as "began 1
    // 30,10 on 30". A touch lifted before then, or one that was already down when the fade
    // started, is not heard by the new scene.
    const Case cases[] = {
        {"down in the fade's second half, moved, still down",
         {{20, TouchPhase::Began, 1, {10, 10}}, {25, TouchPhase::Moved, 1, {30, 10}}},
         {"began 1 30,10 on 30"}},
        {"down before the swap, lifted after the fade",
         {{5, TouchPhase::Began, 2, {10, 10}}, {32, TouchPhase::Ended, 2, {10, 10}}},
         {"began 2 10,10 on 30", "ended 2 10,10 on 32"}},
        {"down and up within the fade",
         {{20, TouchPhase::Began, 1, {10, 10}}, {22, TouchPhase::Ended, 1, {10, 10}}},
         {}},
        {"down before the fade, held on the old scene",
         {{0, TouchPhase::Began, 3, {10, 10}}, {20, TouchPhase::Moved, 3, {40, 40}}},
         {}},
        {"down the frame the fade ends",
         {{30, TouchPhase::Began, 1, {10, 10}}},
         {"began 1 10,10 on 30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Scene* old = eng::Scene::create();
        sceneManager().replaceScene(old);
        // A plain replacement takes effect in the next step, so this frame makes the old scene the
        // running one before any touch is queued.
        frames(1);
        for (const Step& s : c.steps) {
            if (s.frame == 0) sceneManager().queueTouch(s.phase, s.id, s.at);
        }
        frames(1);
        eng::Scene* next = eng::Scene::create();
        std::vector<std::string> heardHere;
        // Declared outside the loop because note captures it by reference and stamps each entry
        // with the frame being stepped.
        int frame = 0;
        auto* touches = eng::EachTouchListener::create();
        auto note = [&](const char* what, eng::Touch* t) {
            heardHere.push_back(std::string(what) + " " + std::to_string(t->getId()) + " " +
                                std::to_string(static_cast<int>(t->getLocation().x)) + "," +
                                std::to_string(static_cast<int>(t->getLocation().y)) + " on " +
                                std::to_string(frame));
        };
        touches->onTouchBegan = [&](eng::Touch* t, eng::Event*) {
            note("began", t);
            return true;
        };
        touches->onTouchEnded = [&](eng::Touch* t, eng::Event*) { note("ended", t); };
        sceneManager().getEventDispatcher().addListener(touches, next);
        sceneManager().replaceScene(next, 0.5f);
        for (frame = 1; frame <= 40; ++frame) {
            for (const Step& s : c.steps) {
                if (s.frame == frame) sceneManager().queueTouch(s.phase, s.id, s.at);
            }
            frames(1);
        }
        EXPECT_EQ(heardHere, c.heard);
        // Nothing is carried into the next change.
        for (const Step& s : c.steps) sceneManager().queueTouch(TouchPhase::Ended, s.id, s.at);
        // Delivers the lifts while this round's locals still exist, since the listener on the
        // running scene writes into them. The comparison above is already done, so what is logged
        // here does not count.
        frames(1);
    }
}

TEST_F(CoreSceneManagerTest, HandlerThatStartsAFadeShutsOutTheRestOfTheFrame) {
    eng::Scene* next = eng::Scene::create();
    auto* keys = eng::KeyListener::create();
    keys->onKeyReleased = [this, next](eng::KeyCode, eng::Event*) {
        heard.push_back("old");
        sceneManager().replaceScene(next, 0.5f);
    };
    sceneManager().getEventDispatcher().addListener(keys, scene);
    sceneManager().queueKey(eng::KeyCode::Back, true);
    // Both keys are waiting when the step begins. The first one's handler starts the fade, so the
    // second must not add another "old", although it was queued before the fade existed.
    sceneManager().queueKey(eng::KeyCode::Back, true);
    sceneManager().queueTouch(eng::TouchPhase::Began, 1, {5, 5});
    frames(1);
    EXPECT_EQ(heard, std::vector<std::string>{"old"});
}

TEST_F(CoreSceneManagerTest, PlainReplaceSwapsAtTheStartOfTheNextFrame) {
    eng::Scene* next = eng::Scene::create();
    listenKeys(scene, "old");
    listenKeys(next, "new");
    sceneManager().replaceScene(next);
    EXPECT_FALSE(sceneManager().isFading());
    EXPECT_EQ(sceneManager().getRunningScene(), scene);
    // Queued while the old scene is still the running one, yet heard by the new one: the step
    // swaps the scenes before it hands out input.
    sceneManager().queueKey(eng::KeyCode::Back, true);
    frames(1);
    EXPECT_EQ(sceneManager().getRunningScene(), next);
    EXPECT_EQ(heard, std::vector<std::string>{"new"});
}

TEST_F(CoreSceneManagerTest, PauseHoldsUpdatesActionsAndCallbacksButNotEventsOrDrawing) {
    Probe* node = addProbe();
    node->setPosition(0, 0);
    node->scheduleUpdate();
    int fired = 0;
    // 0.1 s is six frames: too long for the two frames before the pause, but the thirty paused
    // ones would be ample if the timer still ran.
    node->scheduleOnce([&](float) { ++fired; }, 0.1f, "k");
    node->runAction(eng::MoveBy::create(1, {60, 0}));
    listenKeys(scene, "scene");
    frames(2);
    sceneManager().pause();
    // A draw stores an opacity from 0 to 255, so -1 can only remain if nothing was drawn after
    // this point.
    node->drawnOpacity = -1;
    sceneManager().queueKey(eng::KeyCode::Back, true);
    frames(30);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(fired, 0);
    // 60 points in one second is one point a frame, but the action's first frame moves nothing:
    // two frames give 1, and five more after the pause give 6.
    EXPECT_EQ(node->getPositionX(), 1);
    EXPECT_EQ(heard, std::vector<std::string>{"scene"});
    EXPECT_EQ(node->drawnOpacity, 255) << "drawing stopped";
    sceneManager().resume();
    frames(5);
    EXPECT_EQ(node->updates, 7);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(node->getPositionX(), 6);
}

TEST_F(CoreSceneManagerTest, StoppedLoopDoesNothingAtAll) {
    Probe* node = addProbe();
    node->scheduleUpdate();
    listenKeys(scene, "scene");
    frames(1);
    // The cases share one manager, so steps are compared with this reading and not with a fixed
    // number.
    const unsigned long before = sceneManager().getTotalSteps();
    sceneManager().stopMainLoop();
    bool garbageGone = false;
    // Nothing but the pool holds this probe, so it would die in the first frame that drains; its
    // survival shows that a stopped loop does not drain either.
    Probe::create()->destroyed = &garbageGone;
    sceneManager().queueKey(eng::KeyCode::Back, true);
    node->drawnOpacity = -1;
    // frames() still calls both step() and drawFrame(), and each has to return without effect
    // while the loop is stopped.
    frames(10);
    EXPECT_EQ(sceneManager().getTotalSteps(), before);
    EXPECT_EQ(node->updates, 1);
    EXPECT_EQ(node->drawnOpacity, -1);
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(garbageGone);
    sceneManager().startMainLoop();
    frames(1);
    EXPECT_EQ(sceneManager().getTotalSteps(), before + 1);
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(heard, std::vector<std::string>{"scene"}) << "queued input waits for the restart";
    EXPECT_TRUE(garbageGone);
}

TEST_F(CoreSceneManagerTest, DrawsNegativeZThenTheNodeThenTheRestWithOpacityCascading) {
    std::vector<std::string> order;
    Probe* parent = Probe::create("parent", &order);
    scene->addChild(parent);
    parent->setOpacity(128);
    struct Child {
        const char* name;
        int z;
        uint8_t opacity;
        int drawnAt;
    };
    // The last number is the child's opacity times the parent's 128 over 255, rounded to nearest:
    // 128 gives 64.25 and so 64, 51 gives 25.6 and so 26. A child at opacity 0 is still drawn, so
    // it keeps its place in the order below.
    const Child children[] = {
        {"front", 2, 255, 128},      {"back", -1, 128, 64},        {"middle", 0, 0, 0},
        {"middle-later", 0, 51, 26}, {"back-later", -1, 255, 128},
    };
    std::vector<Probe*> probes;
    for (const Child& c : children) {
        Probe* child = Probe::create(c.name, &order);
        child->setOpacity(c.opacity);
        parent->addChild(child, c.z);
        probes.push_back(child);
    }
    frames(1);
    // Children with equal z keep the order they were added in: "back" comes before "back-later",
    // and "middle" before "middle-later".
    EXPECT_EQ(order, (std::vector<std::string>{"back", "back-later", "parent", "middle",
                                               "middle-later", "front"}));
    for (size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(probes[i]->drawnOpacity, children[i].drawnAt) << children[i].name;
    }
    order.clear();
    parent->setVisible(false);
    frames(1);
    EXPECT_TRUE(order.empty()) << "a hidden node hides its children";
}

TEST(CoreViewTest, FitWholeKeepsTheWholeDesignAreaCentred) {
    struct Case {
        float width, height;
        float scale;
        eng::Vec2 offset;
    };
    // The scale is the smaller of width/320 and height/568, and the offset is half of what is left
    // over on each axis. For 1080x1920 that is 3.375 (height alone would allow about 3.38); the
    // design area is then 568 * 3.375 = 1917 pixels high, which leaves 1.5 above and below.
    const Case cases[] = {
        {640, 1136, 2, {0, 0}},   {320, 568, 1, {0, 0}},           {1000, 568, 1, {340, 0}},
        {320, 1000, 1, {0, 216}}, {1080, 1920, 3.375f, {0, 1.5f}}, {160, 568, 0.5f, {0, 142}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        eng::View view({c.width, c.height});
        view.setDesignSize(320, 568);
        EXPECT_FLOAT_EQ(view.getScale(), c.scale);
        EXPECT_FLOAT_EQ(view.getViewportOffset().x, c.offset.x);
        EXPECT_FLOAT_EQ(view.getViewportOffset().y, c.offset.y);
        // The frame's top-left pixel counts from the top; the design area's
        // bottom-left corner comes out as (0, 0) and its top-right as (320, 568).
        const eng::Vec2 bottomLeft = view.pixelToDesign({c.offset.x, c.height - c.offset.y});
        const eng::Vec2 topRight = view.pixelToDesign({c.width - c.offset.x, c.offset.y});
        EXPECT_NEAR(bottomLeft.x, 0, 1e-3);
        EXPECT_NEAR(bottomLeft.y, 0, 1e-3);
        EXPECT_NEAR(topRight.x, 320, 1e-3);
        EXPECT_NEAR(topRight.y, 568, 1e-3);
    }
}

// Fills the optional dump fields with text that tests the JSON writing: quotes and a line break
// have to be escaped, while the Japanese characters pass through unchanged.
class Labelled final : public eng::Node {
  public:
    static Labelled* create() {
        auto* node = new Labelled();
        node->releaseAtFrameEnd();
        return node;
    }
    void describe(eng::DumpFields& fields) const override {
        fields.image = "btn.png";
        fields.text = "say \"hi\"\n日本";
    }

  private:
    Labelled() = default;
};

TEST_F(CoreSceneManagerTest, SceneDumpNamesTypesAndPlacesAnchorsOnScreen) {
    eng::Node* holder = eng::Node::create();
    holder->setPosition(10, 20);
    holder->setScale(2);
    scene->addChild(holder, -2, 7);
    Probe* probe = addProbe(holder);
    probe->setContentSize({20, 10});
    // The dump's screen point is where the anchor lands, so size and anchor do not shift it: 10 +
    // 2 * 50 = 110 and 20 + 2 * 25 = 70. The probe's lower left corner would be at 90, 60 instead.
    probe->setAnchorPoint({0.5f, 0.5f});
    probe->setPosition(50, 25);
    probe->setOpacity(128);
    // A hidden node still appears in the dump, marked as not visible.
    probe->setVisible(false);
    holder->addChild(Labelled::create());
    const std::string json = eng::dumpSceneJson(sceneManager().getRunningScene());
    for (const char* expected :
         {"\"type\": \"Scene\"", "\"type\": \"Node\"", "\"type\": \"Probe\"",
          "\"type\": \"Labelled\"", "\"z\": -2", "\"tag\": 7",
          "\"position\": {\"x\": 50, \"y\": 25}", "\"screen\": {\"x\": 110, \"y\": 70}",
          "\"opacity\": 128", "\"visible\": false", "\"image\": \"btn.png\"",
          "\"text\": \"say \\\"hi\\\"\\n日本\""}) {
        EXPECT_NE(json.find(expected), std::string::npos) << expected << " missing in\n" << json;
    }
    // Labelled alone sets an image here, so an empty image entry could only come from a node that
    // has none.
    EXPECT_EQ(json.find("\"image\": \"\""), std::string::npos) << "empty fields are left out";
}

}  // namespace
