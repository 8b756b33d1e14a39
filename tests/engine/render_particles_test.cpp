// The fireworks emitter: how many sparks it throws for a rate, a duration
// and a cap, its removal once finished, its own random numbers, and sparks
// that stay in the parent's frame while they fade and grow.
#include <cstdlib>

#include "engine/FixedStep.h"
#include "engine/ParticleEmitter.h"
#include "render_test_util.h"

namespace {

using namespace render_test;

constexpr float kFrame = static_cast<float>(eng::FixedStep::kStepSeconds);

// A running scene driven by the scene manager alone, drawing nowhere.
class EmitterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scene_ = eng::Scene::create();
        eng::SceneManager::getInstance().runFirstScene(scene_);
    }
    void TearDown() override { eng::SceneManager::getInstance().resetForLaunch(); }
    void frames(int n) {
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        for (int i = 0; i < n; ++i) {
            sceneManager.step(kFrame);
            sceneManager.drawFrame(countOnly_);
        }
    }
    eng::ParticleEmitter* emitter(int total, float rate, float duration, float life) {
        eng::ParticleEmitter* system = eng::ParticleEmitter::create(total);
        system->setEmissionRate(rate);
        system->setDuration(duration);
        system->setLife(life);
        system->setPosition(160, 284);
        scene_->addChild(system);
        return system;
    }
    eng::Renderer countOnly_{nullptr};
    eng::Scene* scene_ = nullptr;
};

TEST_F(EmitterTest, EmitsRateTimesDurationWithinTheCap) {
    const struct {
        const char* name;
        int total;
        float rate, duration, life;
        int frames;
        int emitted, alive;
        bool active;
    } cases[] = {
        {"rate times duration", 100, 30, 1, 10, 90, 30, 30, false},
        {"a fractional rate rounds down", 100, 7.5f, 2, 10, 150, 15, 15, false},
        {"a rate that is no whole number of frames", 100, 10, 1, 10, 90, 10, 10, false},
        {"no more at once than the cap", 20, 60, 1, 10, 90, 20, 20, false},
        {"dead sparks make room again", 20, 60, 1, 0.1f, 90, 60, 0, false},
        {"a duration of -1 goes on", 100, 30, -1, 10, 120, 60, 60, true},
        {"a duration of 0 throws nothing", 100, 30, 0, 10, 30, 0, 0, false},
    };
    for (const auto& c : cases) {
        eng::ParticleEmitter* system = emitter(c.total, c.rate, c.duration, c.life);
        frames(c.frames);
        EXPECT_EQ(system->getEmittedCount(), c.emitted) << c.name;
        EXPECT_EQ(system->getParticleCount(), c.alive) << c.name;
        EXPECT_EQ(system->isActive(), c.active) << c.name;
        system->removeFromParent();
    }
}

TEST_F(EmitterTest, RemovesItselfOnlyWhenAskedAndOnlyOnceTheLastSparkIsGone) {
    for (const bool autoRemove : {true, false}) {
        eng::ParticleEmitter* system = emitter(50, 20, 0.5f, 0.25f);
        system->retain();
        system->setAutoRemoveOnFinish(autoRemove);
        // Emitting stops at 0.5 s; the last sparks live until about 0.75 s.
        frames(40);
        EXPECT_FALSE(system->isActive());
        EXPECT_GT(system->getParticleCount(), 0);
        EXPECT_EQ(system->getParent(), scene_) << autoRemove;
        frames(10);
        EXPECT_EQ(system->getParticleCount(), 0);
        EXPECT_EQ(system->getParent(), autoRemove ? nullptr : scene_) << autoRemove;
        system->removeFromParent();
        system->release();
    }
}

// The game seeds the C library's generator to lay out its courses, so the
// sparks must draw from elsewhere.
TEST_F(EmitterTest, LeavesTheLibraryRandomSequenceAlone) {
    srand48(1234);
    const long expected = lrand48();
    srand48(1234);
    eng::ParticleEmitter* system = emitter(100, 60, 1, 2);
    system->setAngleVar(180);
    system->setSpeedVar(50);
    system->setLifeVar(1);
    system->setStartColorVar({0.5f, 0.5f, 0.5f, 0});
    frames(30);
    ASSERT_GT(system->getEmittedCount(), 0);
    EXPECT_EQ(lrand48(), expected);
}

class SparkDrawing : public HeadlessFixture {};

TEST_F(SparkDrawing, SparksStayWhereThrownAndChangeOverTheirLife) {
    eng::ParticleEmitter* system = eng::ParticleEmitter::create(10);
    // One spark, thrown on the first frame, standing still for 1 s.
    system->setEmissionRate(60);
    system->setDuration(kFrame);
    system->setLife(1);
    system->setSpeed(0);
    system->setStartSize(10);
    system->setEndSize(30);
    system->setStartColor({1, 0, 0, 1});
    system->setEndColor({0, 0, 1, 1});
    system->setPosition(100, 100);
    scene_->addChild(system);
    frame();
    ASSERT_EQ(system->getParticleCount(), 1);
    EXPECT_TRUE(near(pixelAt(100, 100), kRed, 10));
    EXPECT_TRUE(near(pixelAt(100, 108), kBlack));

    // The emitter moves on; the spark stays, halfway from red to blue and
    // from 10 to 20 points across.
    system->setPosition(200, 200);
    for (int i = 0; i < 29; ++i) frame();
    EXPECT_TRUE(near(pixelAt(100, 100), {128, 0, 128, 255}, 10));
    EXPECT_TRUE(near(pixelAt(100, 108), {128, 0, 128, 255}, 10));
    EXPECT_TRUE(near(pixelAt(200, 200), kBlack));
}

}  // namespace
