// The player's looks and tilt, the HUD and the background.
#include "engine/ParticleEmitter.h"
#include "play_fixture.h"

namespace play {
namespace {

// Puts a lone player, HUD or background into an otherwise empty running scene, calls the methods
// that change its look and reads back textures, opacity, rotation and scale. Nodes pass through
// onStage first, because actions and picture sequences advance only in a running scene. A check
// then either reads the value at once or steps time with app.frames or app.seconds and looks
// again. Textures are compared by pointer, which relies on the cache returning the same object for
// the same file name.
class LooksTest : public PlayTest {
  protected:
    // A running scene holding `node`, from the next frame on.
    template <class T>
    T* onStage(T* node) {
        eng::Scene* scene = eng::Scene::create();
        scene->addChild(node);
        eng::SceneManager::getInstance().replaceScene(scene);
        // The replacement takes effect with the next frame, so without this one the node would not
        // be running yet when the test starts to use it.
        app.frames(1);
        return node;
    }
};

TEST_F(LooksTest, NewPlayerIsPlainUprightWithAnInvisibleGlow) {
    Player* player = onStage(Player::create());
    EXPECT_EQ(player->getTexture(), texture("player_none.png"));
    EXPECT_FLOAT_EQ(player->getRotation(), 0);
    ASSERT_NE(player->getGoalOverlay(), nullptr);
    // The glow exists from the start at opacity 0; reaching the goal raises it to 255.
    EXPECT_EQ(player->getGoalOverlay()->getOpacity(), 0);
    EXPECT_EQ(player->getGoalOverlay()->getAnchorPoint(), eng::Vec2(0, 0));
}

TEST_F(LooksTest, TiltFollowsTheSidewaysSpeed) {
    Player* player = onStage(Player::create());
    // The rotation is -0.7 times the speed: 5 gives -3.5 and 7 gives -4.9. One player takes the
    // whole list, so the angle must be set and not added up: after 5, a speed of -5 has to give
    // 3.5 and not 0.
    const std::pair<float, float> cases[] = {{5, -3.5f}, {-5, 3.5f}, {0, 0}, {7, -4.9f}};
    for (const auto& [vx, degrees] : cases) {
        player->setParaAngle(vx);
        EXPECT_FLOAT_EQ(player->getRotation(), degrees) << "vx " << vx;
    }
}

TEST_F(LooksTest, HitKeepsTheTiltWhileMissAndGoalStandUpright) {
    struct Case {
        const char* name;
        void (Player::*look)();
        float rotation;
        const char* image;  // what the scene dump names
    };
    // The player is first tilted to -3.5, so a rotation of 0 shows that the look itself
    // straightened it. For the miss the image name is that of the plain picture, even though its
    // animation shows other textures.
    const Case cases[] = {{"hit", &Player::hit, -3.5f, "player_hit.png"},
                          {"miss", &Player::miss, 0, "player_none.png"},
                          {"goal", &Player::goal, 0, "player_goal.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player* player = onStage(Player::create());
        player->setParaAngle(5);
        (player->*c.look)();
        EXPECT_FLOAT_EQ(player->getRotation(), c.rotation);
        EXPECT_EQ(player->getImageName(), c.image);
    }
}

TEST_F(LooksTest, MissPlaysItsFramesOnceAndAgainWhenCalledAgain) {
    Player* player = onStage(Player::create());
    player->hit();
    player->miss();
    app.frames(1);
    // One frame in, the sequence must not have jumped to its last picture.
    EXPECT_NE(player->getTexture(), texture("player_miss_4.png"));
    app.seconds(0.15f);
    EXPECT_EQ(player->getTexture(), texture("player_miss_4.png"));
    // Waits well past the end: a looping sequence would have moved on, while one that runs once
    // rests on picture 4.
    app.seconds(0.5f);
    EXPECT_EQ(player->getTexture(), texture("player_miss_4.png"));

    // A second call has to start again from picture 1, not stay on the last one where the first
    // run stopped.
    player->miss();
    app.frames(1);
    EXPECT_EQ(player->getTexture(), texture("player_miss_1.png"));
    app.seconds(0.15f);
    EXPECT_EQ(player->getTexture(), texture("player_miss_4.png"));
}

TEST_F(LooksTest, GoalGlowsCyclesItsFramesAndThrowsOneBurstOfSparks) {
    Player* player = onStage(Player::create());
    player->goal();
    EXPECT_EQ(player->getTexture(), texture("player_goal.png"));
    eng::Sprite* glow = player->getGoalOverlay();
    EXPECT_EQ(glow->getOpacity(), 255);

    std::vector<eng::ParticleEmitter*> sparks;
    for (eng::Node* child : player->getChildren()) {
        if (auto* system = dynamic_cast<eng::ParticleEmitter*>(child)) sparks.push_back(system);
    }
    ASSERT_EQ(sparks.size(), 1u);
    EXPECT_EQ(sparks[0]->getTotalParticles(), 200);
    EXPECT_EQ(sparks[0]->getPosition(), eng::Vec2(25, 50));

    // 0.15 s a picture, three pictures, over and over.
    std::vector<eng::Texture*> seen;
    // Sixty frames are one second, and 1 / 0.15 is about 6.7, so at least six pictures start in
    // that time: two full cycles.
    for (int i = 0; i < 60; ++i) {
        app.frames(1);
        // Stores a texture only when it differs from the one before, which turns sixty samples
        // into the order of the pictures.
        if (seen.empty() || seen.back() != glow->getTexture()) seen.push_back(glow->getTexture());
    }
    const std::vector<eng::Texture*> cycle = {
        texture("player_ora1.png"), texture("player_ora2.png"), texture("player_ora3.png")};
    ASSERT_GE(seen.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(seen[i], cycle[i % 3]) << i;
    // The burst is over and gone well within a second.
    for (eng::Node* child : player->getChildren()) {
        EXPECT_EQ(dynamic_cast<eng::ParticleEmitter*>(child), nullptr);
    }
}

TEST_F(LooksTest, NewHudShowsNothing) {
    Manager* hud = onStage(Manager::create(1));
    EXPECT_EQ(Manager::getInstance(), hud);
    // Captions are hidden by their visible flag but indicators by opacity alone, so an indicator
    // reports itself visible while nothing shows.
    EXPECT_FALSE(hud->getGoalCaption()->isVisible());
    EXPECT_FALSE(hud->getMissCaption()->isVisible());
    EXPECT_EQ(hud->getLeftIndicator()->getOpacity(), 0);
    EXPECT_EQ(hud->getRightIndicator()->getOpacity(), 0);
    EXPECT_TRUE(hud->getLeftIndicator()->isVisible());
    EXPECT_EQ(hud->getGoalCaption()->getPosition(), eng::Vec2(160, 310));
    EXPECT_EQ(hud->getMissCaption()->getPosition(), eng::Vec2(160, 280));
    EXPECT_EQ(hud->getLeftIndicator()->getPosition(), eng::Vec2(83.87f, 40.037f));
    EXPECT_EQ(hud->getRightIndicator()->getPosition(), eng::Vec2(236.2365f, 40.037f));
}

TEST_F(LooksTest, AtMostOneIndicatorIsLit) {
    struct Step {
        void (Manager::*command)();
        uint8_t left, right;
    };
    // The steps share one HUD and run in order, so the rows cover going straight from one side to
    // the other without hideBtn in between: lighting one side must itself put out the other.
    const Step steps[] = {{&Manager::dispBtnLeft, 255, 0},  {&Manager::dispBtnRight, 0, 255},
                          {&Manager::dispBtnLeft, 255, 0},  {&Manager::hideBtn, 0, 0},
                          {&Manager::dispBtnRight, 0, 255}, {&Manager::hideBtn, 0, 0}};
    Manager* hud = onStage(Manager::create(1));
    for (const Step& step : steps) {
        (hud->*step.command)();
        EXPECT_EQ(hud->getLeftIndicator()->getOpacity(), step.left);
        EXPECT_EQ(hud->getRightIndicator()->getOpacity(), step.right);
    }
}

TEST_F(LooksTest, CaptionsSettleAtOnePointTwoTimesTheirSize) {
    struct Case {
        const char* name;
        void (Manager::*show)();
        eng::Sprite* (Manager::*caption)() const;
    };
    const Case cases[] = {{"goal", &Manager::dispGoal, &Manager::getGoalCaption},
                          {"miss", &Manager::dispMiss, &Manager::getMissCaption}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Manager* hud = onStage(Manager::create(1));
        eng::Sprite* caption = (hud->*c.caption)();
        (hud->*c.show)();
        EXPECT_TRUE(caption->isVisible());
        app.seconds(0.2f);
        // The back-out ease overshoots on the way.
        EXPECT_GT(caption->getScale(), 1.2f);
        // That makes 0.2 + 0.3 = 0.5 seconds, by which time the ease has ended on its exact
        // target.
        app.seconds(0.3f);
        EXPECT_FLOAT_EQ(caption->getScale(), 1.2f);
        (hud->*c.show)();
        // Showing the caption again must not build on the scale it already has; a relative growth
        // would end at 1.2 * 1.2 = 1.44.
        app.seconds(0.5f);
        EXPECT_FLOAT_EQ(caption->getScale(), 1.2f);
    }
}

TEST_F(LooksTest, BackgroundContinuesUpwardFromAThousand) {
    BackImage* back = onStage(BackImage::create());
    EXPECT_EQ(BackImage::getInstance(), back);
    EXPECT_EQ(back->getTexture(), texture("game_back_all.png"));
    ASSERT_EQ(back->getChildren().size(), 1u);
    eng::Node* upper = back->getChildren().front();
    EXPECT_EQ(harness::imageOf(upper), "game_back_all_2.png");
    // An anchor at the middle of the bottom edge puts that edge at 1000 in the lower picture's
    // coordinates, with the picture centred on 160.
    EXPECT_EQ(upper->getAnchorPoint(), eng::Vec2(0.5f, 0));
    EXPECT_EQ(upper->getPosition(), eng::Vec2(160, 1000));
}

}  // namespace
}  // namespace play
