// Reference counting and the frame release pool.
#include "core_test_util.h"

using coretest::CoreTest;
using coretest::Probe;

namespace {

using CoreRefTest = CoreTest;

// Follows objects from create() to their destructors and reads each death from a bool that
// outlives the object. An object leaves create() with one reference that the release pool gives up
// at its drain; retain() or a parent adds another, and the object dies when the last holder lets
// go. Most cases let a stepped frame do the draining, while the one about garbage made in a
// destructor drains the pool by hand to look between two drains.
TEST_F(CoreRefTest, UnkeptObjectIsFreedAtTheEndOfTheFrame) {
    bool kept = false, dropped = false;
    Probe* keep = Probe::create();
    keep->destroyed = &kept;
    keep->retain();
    Probe::create()->destroyed = &dropped;
    EXPECT_FALSE(dropped) << "freed before the frame ended";
    frames(1);
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(kept);
    // create() left one reference for the pool and retain() added a second; the drain took one, so
    // the release() below is the last.
    EXPECT_EQ(keep->getReferenceCount(), 1);
    keep->release();
    EXPECT_TRUE(kept);
}

TEST_F(CoreRefTest, ParentKeepsChildrenAndFreesThemWithIt) {
    bool parentGone = false, childGone = false;
    Probe* parent = addProbe();
    parent->destroyed = &parentGone;
    Probe* child = addProbe(parent);
    child->destroyed = &childGone;
    frames(2);
    EXPECT_FALSE(parentGone);
    EXPECT_FALSE(childGone);
    EXPECT_EQ(child->getParent(), parent);

    // The frames above spent the pool's references, so the scene alone holds the parent and the
    // parent alone holds the child: both die inside this call.
    parent->removeFromParent();
    EXPECT_TRUE(parentGone);
    EXPECT_TRUE(childGone);
}

TEST_F(CoreRefTest, RemovedChildSurvivesWhileSomeoneRetainsIt) {
    bool gone = false;
    Probe* child = addProbe();
    child->destroyed = &gone;
    // Spends the pool's reference, so that after the removal only the retain() below keeps the
    // child alive.
    frames(1);
    child->retain();
    scene->removeChild(child);
    EXPECT_FALSE(gone);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_FALSE(child->isRunning());
    child->release();
    EXPECT_TRUE(gone);
}

// An object made and dropped inside a destructor that the drain triggers
// waits for the next drain instead of being lost or freed twice.
class MakesGarbageOnDestruction final : public eng::Node {
  public:
    static MakesGarbageOnDestruction* create(bool* laterGone) {
        auto* node = new MakesGarbageOnDestruction(laterGone);
        node->releaseAtFrameEnd();
        return node;
    }

  private:
    explicit MakesGarbageOnDestruction(bool* laterGone) : laterGone_(laterGone) {}
    ~MakesGarbageOnDestruction() override { Probe::create()->destroyed = laterGone_; }
    bool* laterGone_;
};

TEST_F(CoreRefTest, GarbageMadeDuringTheDrainWaitsForTheNextDrain) {
    eng::FrameReleasePool& pool = eng::FrameReleasePool::getInstance();
    bool laterGone = false;
    MakesGarbageOnDestruction::create(&laterGone);
    pool.drain();
    EXPECT_FALSE(laterGone);
    // The first drain also empties whatever SetUp left pooled, so the single entry is the probe
    // made in the destructor.
    EXPECT_EQ(pool.size(), 1u);
    pool.drain();
    EXPECT_TRUE(laterGone);
}

// A factory's object either reaches the pool whole or is gone before the
// factory returns; nothing half-built is left for the caller.
class Built final : public eng::RefCounted {
  public:
    explicit Built(bool* gone) : gone_(gone) {}
    ~Built() override { *gone_ = true; }

  private:
    bool* gone_;
};

TEST_F(CoreRefTest, FinishCreatePoolsWhatInitialisedAndFreesWhatDidNot) {
    for (bool initialises : {true, false}) {
        SCOPED_TRACE(initialises ? "init succeeds" : "init fails");
        bool gone = false;
        // Taken as a baseline, because SetUp may have left objects of its own in the pool.
        const size_t pooled = eng::FrameReleasePool::getInstance().size();
        Built* made = eng::finishCreate(new Built(&gone), [&](Built*) { return initialises; });
        EXPECT_EQ(made != nullptr, initialises);
        EXPECT_EQ(gone, !initialises);
        EXPECT_EQ(eng::FrameReleasePool::getInstance().size(), pooled + (initialises ? 1 : 0));
        frames(1);
        EXPECT_TRUE(gone);
    }
    // A null object comes back as null although this initialiser would report success.
    EXPECT_EQ(eng::finishCreate(static_cast<Built*>(nullptr), [](Built*) { return true; }),
              nullptr);
}

}  // namespace
