// The play frame without drawing (the world's update with its physics step,
// the course's actions and the frame's pool) on round 20, against a bare
// Box2D step of a copy of the same bodies made in this program. The ratio
// counter is play time over bare time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "BuildSettings.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

namespace {

constexpr int kRound = 20;
constexpr float kFrame = 1.0f / 60;

void setUpEngine() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* root = std::getenv("QUIB_RESOURCE_DIR");
    eng::FileUtils& files = eng::FileUtils::getInstance();
    files.setResourceRoots({root != nullptr && *root != '\0' ? root : BuildSettings::kResourceDir});
    files.setSearchPaths({"normal"});
    eng::Director& director = eng::Director::getInstance();
    director.setOpenGLView(std::make_unique<eng::View>("quib", eng::Size(320, 568)));
}

Haikei* startRound() {
    eng::Director& director = eng::Director::getInstance();
    director.purge();
    director.runWithScene(GameLayer::scene(kRound));
    return GameLayer::getInstance()->getHaikei();
}

// A world holding a copy of every body of `source`, as it stands now.
std::unique_ptr<b2World> copyBodies(b2World* source) {
    auto copy = std::make_unique<b2World>(source->GetGravity());
    for (b2Body* body = source->GetBodyList(); body; body = body->GetNext()) {
        b2BodyDef def;
        def.type = body->GetType();
        def.position = body->GetPosition();
        def.angle = body->GetAngle();
        def.linearVelocity = body->GetLinearVelocity();
        def.fixedRotation = body->IsFixedRotation();
        b2Body* made = copy->CreateBody(&def);
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fixture;
            fixture.shape = f->GetShape();
            fixture.density = f->GetDensity();
            fixture.friction = f->GetFriction();
            fixture.restitution = f->GetRestitution();
            made->CreateFixture(&fixture);
        }
    }
    return copy;
}

void playFrame() {
    eng::Director& director = eng::Director::getInstance();
    director.getScheduler().update(kFrame);
    director.getActionManager().update(kFrame);
    eng::AutoreleasePool::getInstance().drain();
}

double secondsOf(const std::chrono::steady_clock::duration& d) {
    return std::chrono::duration<double>(d).count();
}

void BM_PlayFrameVersusBareStep(benchmark::State& state) {
    setUpEngine();
    Haikei* world = startRound();
    std::unique_ptr<b2World> bare = copyBodies(world->getWorld());
    double playSeconds = 0, bareSeconds = 0;
    int frames = 0;
    for (auto _ : state) {
        // A round that has ended is replayed from the start, so every timed
        // frame is a frame of play.
        if (world->getState() != Haikei::kPlaying) {
            world = startRound();
            bare = copyBodies(world->getWorld());
        }
        const auto start = std::chrono::steady_clock::now();
        playFrame();
        const auto middle = std::chrono::steady_clock::now();
        bare->Step(kFrame, 8, 3);
        const auto end = std::chrono::steady_clock::now();
        playSeconds += secondsOf(middle - start);
        bareSeconds += secondsOf(end - middle);
        state.SetIterationTime(secondsOf(middle - start));
        ++frames;
    }
    state.counters["play_us"] = playSeconds / frames * 1e6;
    state.counters["bare_us"] = bareSeconds / frames * 1e6;
    state.counters["ratio"] = playSeconds / bareSeconds;
    eng::Director::getInstance().purge();
}

}  // namespace

BENCHMARK(BM_PlayFrameVersusBareStep)->UseManualTime()->Iterations(20000);

BENCHMARK_MAIN();
