// Touch and key dispatch: scene-graph priority, claiming and swallowing,
// and which listeners are passed over.
#include "core_test_util.h"
#include "engine/Events.h"

using coretest::CoreTest;
using coretest::Probe;

namespace {

// The fixture hangs listeners on nodes, and their handlers append what they hear to one shared
// log. A test queues touches or keys, steps a frame so that they are dispatched, and compares the
// whole log, so the order of the entries and the absence of others are both checked. Tests that
// send preparatory input or change the scene midway clear the log before the part they measure.
class CoreEventsTest : public CoreTest {
  protected:
    eng::EventDispatcher& dispatcher() {
        return eng::SceneManager::getInstance().getEventDispatcher();
    }

    // A each-touch listener on `node` that logs "name:phase".
    eng::EachTouchListener* listenOneByOne(eng::Node* node, const std::string& name, bool claim,
                                           bool swallow) {
        auto* listener = eng::EachTouchListener::create();
        listener->setSwallowTouches(swallow);
        // The captures are copies, because the listener outlives this call and its arguments.
        listener->onTouchBegan = [this, name, claim](eng::Touch*, eng::Event*) {
            log.push_back(name + ":began");
            // The answer to "began" is the claim: it decides whether this listener hears the
            // touch's later phases.
            return claim;
        };
        listener->onTouchMoved = [this, name](eng::Touch*, eng::Event*) {
            log.push_back(name + ":moved");
        };
        listener->onTouchEnded = [this, name](eng::Touch*, eng::Event*) {
            log.push_back(name + ":ended");
        };
        // Bound to the node, so the node's place in the drawing order sets the listener's turn and
        // the node's removal ends it.
        dispatcher().addListener(listener, node);
        return listener;
    }

    void listenAllAtOnce(eng::Node* node, const std::string& name) {
        auto* listener = eng::AllTouchesListener::create();
        auto record = [this, name](const char* phase) {
            // This kind of listener gets a list of touches per call. One entry is logged per
            // touch, with its id, as in "all:began1".
            return [this, name, phase](const std::vector<eng::Touch*>& touches, eng::Event*) {
                for (eng::Touch* touch : touches) {
                    log.push_back(name + ":" + phase + std::to_string(touch->getId()));
                }
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        dispatcher().addListener(listener, node);
    }

    void touch(eng::TouchPhase phase, int id = 1) {
        // Queuing alone delivers nothing; the frame after it does. Each phase sent through here
        // therefore arrives in a frame of its own.
        eng::SceneManager::getInstance().queueTouch(phase, id, {10, 10});
        frames(1);
    }
    void tap(int id = 1) {
        touch(eng::TouchPhase::Began, id);
        touch(eng::TouchPhase::Moved, id);
        touch(eng::TouchPhase::Ended, id);
    }

    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(CoreEventsTest, TopmostDrawnNodeHearsFirst) {
    // Drawn: under (child of a, z -1), a, b, overB (child of b); the parent
    // scene's own listener is drawn first of all.
    Probe* a = addProbe(scene, 0);
    Probe* b = addProbe(scene, 1);
    Probe* under = addProbe(a, -1);
    Probe* overB = addProbe(b, 0);
    // Listeners are added in an order that is neither the expected one nor its reverse, so the
    // order of adding cannot pass for the drawing order.
    for (auto [node, name] : {std::pair<eng::Node*, const char*>{scene, "scene"},
                              {a, "a"},
                              {b, "b"},
                              {under, "under"},
                              {overB, "overB"}}) {
        // Nobody claims or swallows, so the touch goes on through all five nodes and the log shows
        // the full order.
        listenOneByOne(node, name, false, false);
    }
    touch(eng::TouchPhase::Began);
    // The reverse of the drawing order. `under` has a negative z and is drawn before its parent
    // `a`, so it hears after it.
    EXPECT_EQ(log, (Log{"overB:began", "b:began", "a:began", "under:began", "scene:began"}));

    // A z change reorders at once: b now goes under the scene itself.
    log.clear();
    b->setLocalZOrder(-1);
    // A new id, because touch 1 began above and has not ended.
    touch(eng::TouchPhase::Began, 2);
    // `overB` moves along with its parent and still hears before it; the pair as a whole now comes
    // last.
    EXPECT_EQ(log, (Log{"a:began", "under:began", "scene:began", "overB:began", "b:began"}));
}

TEST_F(CoreEventsTest, ClaimingAndSwallowingDecideWhoHearsTheRest) {
    struct Case {
        const char* name;
        bool topClaims, topSwallows;
        Log expected;
    };
    // In each case `bottom` refuses the touch, so it hears "began" at most. The all-touches
    // listener comes after the each-touch ones, and a touch that was claimed and swallowed does
    // not reach it at all.
    const Case cases[] = {
        {"nobody claims",
         false,
         false,
         {"top:began", "bottom:began", "all:began1", "all:moved1", "all:ended1"}},
        {"claimed, not swallowed",
         true,
         false,
         {"top:began", "bottom:began", "all:began1", "top:moved", "all:moved1", "top:ended",
          "all:ended1"}},
        {"claimed and swallowed", true, true, {"top:began", "top:moved", "top:ended"}},
        // Swallowing means nothing without a claim.
        {"swallowing but not claiming",
         false,
         true,
         {"top:began", "bottom:began", "all:began1", "all:moved1", "all:ended1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe* bottom = addProbe(scene, 0);
        Probe* top = addProbe(scene, 1);
        listenAllAtOnce(scene, "all");
        listenOneByOne(bottom, "bottom", false, false);
        listenOneByOne(top, "top", c.topClaims, c.topSwallows);
        log.clear();
        tap();
        EXPECT_EQ(log, c.expected);
        // The scene outlives the case, so its listener has to be taken off by hand or the next
        // case would log "all" twice. The listeners of `top` and `bottom` go with their nodes.
        eng::SceneManager::getInstance().getEventDispatcher().removeListenersForNode(scene);
        top->removeFromParent();
        bottom->removeFromParent();
    }
}

TEST_F(CoreEventsTest, EachTouchFollowsItsOwnClaim) {
    Probe* node = addProbe();
    listenOneByOne(node, "n", true, true);
    auto& sceneManager = eng::SceneManager::getInstance();
    sceneManager.queueTouch(eng::TouchPhase::Began, 1, {1, 1});
    sceneManager.queueTouch(eng::TouchPhase::Began, 2, {1, 1});
    frames(1);
    // Drops the two "began" entries; what counts is what follows the claims.
    log.clear();
    sceneManager.queueTouch(eng::TouchPhase::Moved, 1, {2, 2});
    sceneManager.queueTouch(eng::TouchPhase::Ended, 1, {2, 2});
    sceneManager.queueTouch(eng::TouchPhase::Moved, 7, {2, 2});  // never began
    sceneManager.queueTouch(eng::TouchPhase::Moved, 2, {2, 2});
    sceneManager.queueTouch(eng::TouchPhase::Ended, 2, {2, 2});
    sceneManager.queueTouch(eng::TouchPhase::Ended, 2, {2, 2});  // already over
    frames(1);
    // Touch 1 gives the first pair and touch 2 the second. The move of touch 7 and the second end
    // of touch 2 belong to no claim and leave no entry.
    EXPECT_EQ(log, (Log{"n:moved", "n:ended", "n:moved", "n:ended"}));
}

TEST_F(CoreEventsTest, ListenersOfLooseDisabledOrRemovedNodesAreSkipped) {
    enum class Kind { Loose, Disabled, CleanedUp, Destroyed, RemovedListener };
    for (Kind kind :
         {Kind::Loose, Kind::Disabled, Kind::CleanedUp, Kind::Destroyed, Kind::RemovedListener}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Probe* node = Probe::create();
        node->retain();
        if (kind != Kind::Loose) scene->addChild(node);
        frames(1);  // the pool's reference is gone: the node lives by ours and its parent's
        // The listener claims, so if it were heard by mistake all three phases would be logged.
        auto* listener = listenOneByOne(node, "n", true, false);
        switch (kind) {
            case Kind::Disabled:
                listener->setEnabled(false);
                break;
            // Removal with cleanup drops the node's listeners, and adding the node back does not
            // restore them.
            case Kind::CleanedUp:
                node->removeFromParent();
                scene->addChild(node);
                break;
            case Kind::Destroyed:
                // Taken out without cleanup, so only the destructor can drop it.
                scene->removeChild(node, false);
                // The parent's reference went with the removal, so this one is the last and the
                // node is destroyed here.
                node->release();
                node = nullptr;
                break;
            case Kind::RemovedListener:
                dispatcher().removeListener(listener);
                break;
            case Kind::Loose:
                break;
        }
        log.clear();
        tap();
        EXPECT_EQ(log, Log{});
        // The destroyed node must not be touched again; the other kinds still have our reference
        // to give back.
        if (node == nullptr) continue;
        node->removeFromParent();
        node->release();
    }
}

TEST_F(CoreEventsTest, HandlerMayRemoveItsOwnNode) {
    bool gone = false;
    Probe* node = addProbe();
    node->destroyed = &gone;
    auto* listener = eng::EachTouchListener::create();
    listener->onTouchBegan = [node](eng::Touch*, eng::Event*) {
        // This destroys the node while its handler is still running, so the handler reads none of
        // its captures afterwards and returns a constant.
        node->removeFromParent();
        return true;
    };
    dispatcher().addListener(listener, node);
    listenOneByOne(scene, "scene", false, false);
    tap();
    EXPECT_TRUE(gone);
    // The scene's listener still gets its turn after the removal, and the claim made for the
    // vanished listener brings no later call.
    EXPECT_EQ(log, Log{"scene:began"});
}

TEST_F(CoreEventsTest, KeysReachKeyboardListenersAsPressAndRelease) {
    Probe* node = addProbe();
    auto* keys = eng::KeyListener::create();
    keys->onKeyPressed = [this](eng::KeyCode key, eng::Event*) {
        log.push_back("pressed" + std::to_string(static_cast<int>(key)));
    };
    keys->onKeyReleased = [this](eng::KeyCode key, eng::Event*) {
        log.push_back("released" + std::to_string(static_cast<int>(key)));
    };
    dispatcher().addListener(keys, node);
    // A touch listener on the same node, to show that keys do not reach it: it would add entries
    // of its own.
    listenOneByOne(node, "touch", true, false);
    auto& sceneManager = eng::SceneManager::getInstance();
    // The log below shows the flag's meaning: false arrives as the press and true as the release.
    sceneManager.queueKey(eng::KeyCode::Back, false);
    sceneManager.queueKey(eng::KeyCode::Back, true);
    frames(1);
    EXPECT_EQ(log, (Log{"pressed0", "released0"}));
}

}  // namespace
