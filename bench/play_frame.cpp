// The play frame without drawing (the world's update with its physics step,
// the course's actions and the frame's pool) on round 20, against a bare
// Box2D step of a copy of the same bodies made in this program. The ratio
// counter is play time over bare time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "AppDelegate.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "engine/FixedStep.h"
#include "engine/RefCounted.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace {

constexpr int kRound = 20;
constexpr float kFrame = static_cast<float>(eng::FixedStep::kStepSeconds);

void setUpEngine() {
    static bool done = false;
    if (done) return;
    done = true;
    AppDelegate::startWithoutPlatform();
}

Haikei* startRound() {
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    sceneManager.resetForLaunch();
    sceneManager.runFirstScene(GameLayer::scene(kRound));
    return GameLayer::getInstance()->getHaikei();
}

// A world holding a copy of every body of `source`, as it stands now. Box2D
// lists bodies newest first, so the copy's first body is the player's.
std::unique_ptr<b2World> copyBodies(b2World* source,
                                    std::vector<std::pair<b2Body*, b2Body*>>& moved,
                                    const std::vector<b2Body*>& moving) {
    auto copy = std::make_unique<b2World>(source->GetGravity());
    std::vector<b2Body*> bodies;
    for (b2Body* body = source->GetBodyList(); body; body = body->GetNext()) bodies.push_back(body);
    // In the order they were made, as the game made them.
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        b2Body* body = *it;
        b2BodyDef def;
        def.type = body->GetType();
        def.position = body->GetPosition();
        def.angle = body->GetAngle();
        def.linearVelocity = body->GetLinearVelocity();
        def.fixedRotation = body->IsFixedRotation();
        b2Body* made = copy->CreateBody(&def);
        if (std::find(moving.begin(), moving.end(), body) != moving.end())
            moved.push_back({body, made});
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
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    sceneManager.getScheduler().update(kFrame);
    sceneManager.getActionManager().update(kFrame);
    eng::FrameReleasePool::getInstance().drain();
}

double secondsOf(const std::chrono::steady_clock::duration& d) {
    return std::chrono::duration<double>(d).count();
}

void BM_PlayFrameVersusBareStep(benchmark::State& state) {
    setUpEngine();
    Haikei* world = nullptr;
    std::unique_ptr<b2World> bare;
    std::vector<std::pair<b2Body*, b2Body*>> moved;
    auto restart = [&] {
        world = startRound();
        moved.clear();
        bare = copyBodies(world->getWorld(), moved, world->getMoveBodies());
    };
    restart();
    double playSeconds = 0, bareSeconds = 0, movedSeconds = 0;
    int frames = 0;
    for (auto _ : state) {
        // A round that has ended is replayed from the start, so every timed
        // frame is a frame of play.
        if (world->getState() != Haikei::kPlaying) restart();
        // The bare player is put where the real one is, so both steps solve
        // the same falling body rather than one that has come to rest.
        b2Body* player = world->getPlayerBody();
        bare->GetBodyList()->SetTransform(player->GetPosition(), 0);
        bare->GetBodyList()->SetLinearVelocity(player->GetLinearVelocity());
        bare->GetBodyList()->SetAwake(true);

        const auto start = std::chrono::steady_clock::now();
        playFrame();
        const auto played = std::chrono::steady_clock::now();
        bare->Step(kFrame, 8, 3);
        const auto stepped = std::chrono::steady_clock::now();
        // Box2D's own share of moving the blocks: the same transforms, then a step.
        for (const auto& [real, copy] : moved) copy->SetTransform(real->GetPosition(), 0);
        bare->Step(kFrame, 8, 3);
        const auto end = std::chrono::steady_clock::now();

        playSeconds += secondsOf(played - start);
        bareSeconds += secondsOf(stepped - played);
        movedSeconds += secondsOf(end - stepped);
        state.SetIterationTime(secondsOf(played - start));
        ++frames;
    }
    state.counters["play_us"] = playSeconds / frames * 1e6;
    state.counters["bare_us"] = bareSeconds / frames * 1e6;
    state.counters["bare_moved_us"] = movedSeconds / frames * 1e6;
    // The figure we hold ourselves to: the play frame over a bare step.
    state.counters["ratio"] = playSeconds / bareSeconds;
    // Over a step that also moves the same blocks: what the game adds to Box2D.
    state.counters["ratio_moved"] = playSeconds / movedSeconds;
    eng::SceneManager::getInstance().resetForLaunch();
}

}  // namespace

BENCHMARK(BM_PlayFrameVersusBareStep)->UseManualTime()->Iterations(200000);

BENCHMARK_MAIN();
