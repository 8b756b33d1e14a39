// Shared set-up of the play tests: the real app booted headlessly, with
// either the real play screen of a round or a small world that places only
// what a case needs, run as the play screen would run it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "BackImage.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "Harness.h"
#include "Manager.h"
#include "Player.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/TextureCache.h"

namespace play {

class TestWorld final : public Haikei {
  public:
    using Map = std::function<void(Haikei&)>;
    static TestWorld* create(Map map) {
        return static_cast<TestWorld*>(load(new TestWorld(std::move(map))));
    }
    void createMap() override { map(*this); }

  private:
    explicit TestWorld(Map map) : map(std::move(map)) {}
    Map map;
};

inline eng::Texture* texture(const char* fileName) {
    return eng::TextureCache::getInstance().addImage(fileName);
}

inline b2Vec2 velocityOf(const Haikei* world) {
    return world->getPlayerBody()->GetLinearVelocity();
}

// The player's body centre, in course points.
inline b2Vec2 pointsOf(const Haikei* world) {
    const b2Vec2 p = world->getPlayerBody()->GetPosition();
    return {p.x * Haikei::kPtmRatio, p.y * Haikei::kPtmRatio};
}

class PlayTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app.launch()); }

    // A scene of background, HUD and a world built by `map`; it runs from
    // the next frame on. The world is returned before its first update, so
    // a case can still place the player.
    Haikei* startWorld(TestWorld::Map map) {
        eng::Scene* scene = eng::Scene::create();
        BackImage* back = BackImage::create();
        back->setAnchorPoint({0, 0});
        scene->addChild(back, -2);
        scene->addChild(Manager::create(0), 4);
        Haikei* world = TestWorld::create(std::move(map));
        scene->addChild(world);
        eng::SceneManager::getInstance().replaceScene(scene);
        return world;
    }

    // The real play screen of `round`, running from the next frame on.
    GameLayer* startRound(int round) {
        eng::SceneManager::getInstance().replaceScene(GameLayer::scene(round));
        return GameLayer::getInstance();
    }

    // Runs frames until `done` holds or `limit` frames have run; the number run.
    int framesUntil(const std::function<bool()>& done, int limit) {
        for (int i = 1; i <= limit; ++i) {
            app.frames(1);
            if (done()) return i;
        }
        return limit;
    }

    int count(const std::string& sound) const {
        const std::vector<std::string> files = app.soundFiles();
        return static_cast<int>(std::count(files.begin(), files.end(), sound));
    }

    harness::Harness app;
};

}  // namespace play
