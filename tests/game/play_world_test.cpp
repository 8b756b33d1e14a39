// The frame loop's numbers: fall, steering, contacts, bounds, scrolling,
// splashes, crows and hidden blocks, on small worlds.
#include <cmath>

#include "HideBlock.h"
#include "Karasu.h"
#include "engine/ParticleEmitter.h"
#include "play_fixture.h"

namespace play {
namespace {

// Builds small courses with startWorld, each from its own map function, and checks the frame loop
// against exact numbers. Tests place the body or the crows, run frames until something happens,
// and then compare state, velocity, texture and sounds. Box2D counts in metres and the course in
// points, 32 to the metre, so positions given to SetTransform are divided by 32, pointsOf is
// compared in points and velocityOf in metres per second. A goal line at -4000 keeps the course's
// end out of reach where a test is about something else. Loops that count sounds clear the
// observed ones before each case.
constexpr int kFarGoal = -4000;

class WorldTest : public PlayTest {};

TEST_F(WorldTest, UntouchedFallSettlesNearThreeAndAHalfMetresPerSecond) {
    Haikei* world = startWorld([](Haikei& w) { w.createGoal(kFarGoal); });
    app.frames(120);
    // Velocities are negative on the way down, so the slowest fall is the largest value and the
    // fastest the smallest. The first 120 frames let the speed settle; that both extremes of the
    // next 120 lie near -3.5 shows a steady speed, not just a fitting average.
    float slowest = -100, fastest = 0;
    for (int i = 0; i < 120; ++i) {
        app.frames(1);
        slowest = std::max(slowest, velocityOf(world).y);
        fastest = std::min(fastest, velocityOf(world).y);
    }
    EXPECT_EQ(world->getState(), Haikei::kPlaying);
    EXPECT_NEAR(slowest, -3.5f, 0.1f);
    EXPECT_NEAR(fastest, -3.5f, 0.1f);
    EXPECT_FLOAT_EQ(velocityOf(world).x, 0);
}

TEST_F(WorldTest, SteeringStopsPushingAtSixAndAHalfAndTheDriftLasts) {
    struct Case {
        const char* name;
        void (Haikei::*command)();
        // Turns the velocity so that the commanded direction counts as positive, which lets one
        // set of bounds serve both sides.
        float sign;
    };
    const Case cases[] = {{"left", &Haikei::btnLeft, -1}, {"right", &Haikei::btnRight, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Haikei* world = startWorld([](Haikei& w) { w.createGoal(kFarGoal); });
        app.frames(1);
        (world->*c.command)();
        float peak = 0;
        for (int i = 0; i < 30; ++i) {
            app.frames(1);
            peak = std::max(peak, c.sign * velocityOf(world).x);
        }
        // One frame's push past the limit at most: 8.5 N on 0.28125 kg for 1/60 s.
        EXPECT_GE(peak, 6.5f);
        // The push adds 8.5 / 0.28125 / 60, about 0.504 m/s, a frame. A body just under 6.5 still
        // gets one more, so the peak may reach about 7.004. From rest the limit is passed in the
        // 13th push, well within the 30 frames.
        EXPECT_LE(peak, 6.5f + 8.5f / 0.28125f / 60 + 1e-3f);
        world->btnCancel();
        const float drift = velocityOf(world).x;
        app.frames(15);
        // Cancelling ends the push but does not brake: nothing slows the body sideways.
        EXPECT_FLOAT_EQ(velocityOf(world).x, drift);
        // Pushing and drifting take the body about 136 of the 160 points from the middle to the
        // edge. More frames in either loop could carry it out of the course and end the round.
        EXPECT_EQ(world->getState(), Haikei::kPlaying);
    }
}

// What one contact leads to, from a given start of the player's body.
struct ContactCase {
    const char* name;
    std::function<void(Haikei&)> map;
    b2Vec2 startPoints;  // the body's centre
    b2Vec2 startVelocity;
    int state;
    const char* sound;
    bool knocked;  // velocity set to (+-1, -2)
    float knockX;  // +1 away to the right, -1 to the left
    // Expected mirroring of the player's picture; among these cases it is true just where the
    // knock goes to the right.
    bool flipped;
};

TEST_F(WorldTest, LandingsSideHitsAndTheGoal) {
    // Blocks are given by left, bottom, width and height. The first spans x 120 to 200 with its
    // top at 320, right under a body at 160. The second has its right edge at 120, and the body
    // comes from 150 at 3 m/s, which is 96 points a second or 1.6 a frame.
    const ContactCase cases[] = {
        {"lands on a block",
         [](Haikei& w) {
             w.createBlock(120, 300, 80, 20);
             w.createGoal(kFarGoal);
         },
         {160, 380},
         {0, 0},
         Haikei::kMissed,
         "fm007.wav",
         false,
         0,
         false},
        {"strikes a block's right side",
         [](Haikei& w) {
             w.createBlock(60, 340, 60, 80);
             w.createGoal(kFarGoal);
         },
         {150, 380},
         {-3, 0},
         Haikei::kMissed,
         "fm007.wav",
         true,
         1,
         true},
        {"strikes a block's left side",
         [](Haikei& w) {
             w.createBlock(200, 340, 60, 80);
             w.createGoal(kFarGoal);
         },
         {170, 380},
         {3, 0},
         Haikei::kMissed,
         "fm007.wav",
         true,
         -1,
         false},
        {"lands on the goal platform",
         [](Haikei& w) { w.createGoal(200); },
         {160, 380},
         {0, 0},
         Haikei::kGoal,
         "power32.wav",
         false,
         0,
         false},
        {"strikes the goal platform's side",
         [](Haikei& w) { w.createGoal(368); },
         {250, 380},
         {-3, 0},
         Haikei::kMissed,
         "fm007.wav",
         true,
         1,
         true},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        app.clearObserved();
        Haikei* world = startWorld(c.map);
        b2Body* body = world->getPlayerBody();
        // For example (160, 380) in points becomes (5, 11.875) in metres.
        body->SetTransform({c.startPoints.x / 32, c.startPoints.y / 32}, 0);
        body->SetLinearVelocity(c.startVelocity);
        // Gives up after 200 frames, so a contact that never comes fails at the state check
        // instead of hanging.
        framesUntil([&] { return world->getState() != Haikei::kPlaying; }, 200);
        ASSERT_EQ(world->getState(), c.state);
        EXPECT_EQ(count(c.sound), 1);
        // Together with the line above, this means the other ending's sound did not play at all.
        EXPECT_EQ(count("fm007.wav") + count("power32.wav"), 1);
        if (c.knocked) {
            // Moving away from the obstacle, nothing but gravity acts after the
            // contact, and only if the contact began before the step's integration.
            EXPECT_NEAR(velocityOf(world).x, c.knockX, 0.01f);
            EXPECT_LE(velocityOf(world).y, -2 + 1e-4f);
            // The velocity was set to -2 and gravity may have acted for one step since, 3 / 60 =
            // 0.05, so it lies between -2.05 and -2 apart from rounding.
            EXPECT_GE(velocityOf(world).y, -2 - 3.0f / 60 - 1e-4f);
            EXPECT_EQ(world->getPlayer()->getTexture(), texture("player_hit.png"));
        }
        EXPECT_EQ(world->getPlayer()->isFlippedX(), c.flipped);
        Manager* hud = Manager::getInstance();
        EXPECT_EQ(hud->getGoalCaption()->isVisible(), c.state == Haikei::kGoal);
        EXPECT_EQ(hud->getMissCaption()->isVisible(), c.state == Haikei::kMissed);
    }
}

TEST_F(WorldTest, LandingAfterAHitOnlyChangesTheLook) {
    Haikei* world = startWorld([](Haikei& w) {
        w.createBlock(60, 340, 60, 80);
        // The floor: x from 100 to 300 with its top at 220, wide enough to catch the body as it
        // drifts right after the knock.
        w.createBlock(100, 200, 200, 20);
        w.createGoal(kFarGoal);
    });
    world->getPlayerBody()->SetTransform({150.0f / 32, 380.0f / 32}, 0);
    world->getPlayerBody()->SetLinearVelocity({-3, 0});
    framesUntil([&] { return world->getState() != Haikei::kPlaying; }, 60);
    ASSERT_EQ(world->getState(), Haikei::kMissed);
    EXPECT_EQ(world->getPlayer()->getTexture(), texture("player_hit.png"));
    // Knocked down onto the floor block at 220, then the miss frames run out.
    framesUntil([&] { return pointsOf(world).y < 240; }, 120);
    app.frames(20);
    // The landing replaces the hit picture and runs through to the last miss frame, yet the sound
    // count below stays at one, as the round was already decided by the hit.
    EXPECT_EQ(world->getPlayer()->getTexture(), texture("player_miss_4.png"));
    EXPECT_FLOAT_EQ(world->getPlayer()->getRotation(), 0);
    EXPECT_EQ(count("fm007.wav"), 1);
}

TEST_F(WorldTest, LeavingTheCourseIsAMissWithoutANewLook) {
    struct Case {
        const char* name;
        b2Vec2 startPoints;
        b2Vec2 startVelocity;
    };
    // The side cases start 4 points inside the 320 wide course and move 1.6 points a frame, so
    // they are out in about three frames. The third starts beside the platform and already under
    // the goal line at 200.
    const Case cases[] = {
        {"past the left edge", {4, 300}, {-3, 0}},
        {"past the right edge", {316, 300}, {3, 0}},
        {"below the goal line", {40, 195}, {0, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.clearObserved();
        Haikei* world = startWorld([](Haikei& w) { w.createGoal(200); });
        world->getPlayerBody()->SetTransform({c.startPoints.x / 32, c.startPoints.y / 32}, 0);
        world->getPlayerBody()->SetLinearVelocity(c.startVelocity);
        const int frames = framesUntil([&] { return world->getState() != Haikei::kPlaying; }, 30);
        ASSERT_EQ(world->getState(), Haikei::kMissed);
        EXPECT_LE(frames, 10);
        // No obstacle was struck, so the player keeps the picture from before.
        EXPECT_EQ(world->getPlayer()->getTexture(), texture("player_none.png"));
        EXPECT_EQ(count("fm007.wav"), 1);

        // After the miss steering still lights the indicator but pushes nothing.
        const float vx = velocityOf(world).x;
        world->btnRight();
        app.frames(10);
        EXPECT_FLOAT_EQ(velocityOf(world).x, vx);
        EXPECT_EQ(Manager::getInstance()->getRightIndicator()->getOpacity(), 255);
        // The body has been outside for ten more frames; the bounds must not count as a second
        // miss.
        EXPECT_EQ(count("fm007.wav"), 1);
    }
}

// The division of goalY is an integer one and drops the fraction toward zero; the other keeps it.
// For a goal at -1400 and the world at 120: -350 + 80 + 37 / 4 = -260.75. With the world at 1483
// the last term is 350 and the result 80.
float backgroundFor(int goalY, float worldY) {
    return static_cast<float>(goalY / 4 + 80) + (worldY - 83) / 4;
}

TEST_F(WorldTest, CourseScrollsBelowTwoHundredSixtyAndStopsAtTheGoal) {
    Haikei* world = startWorld([](Haikei& w) { w.createGoal(-1400); });
    EXPECT_FLOAT_EQ(world->getPositionY(), 120);
    EXPECT_FLOAT_EQ(BackImage::getInstance()->getPositionY(), -260.75f);

    // Held at 120 while the body is above 260, then the body stays at screen height 380.
    bool scrolled = false;
    while (!scrolled && world->getState() == Haikei::kPlaying) {
        // Read before the frame, since a frame that begins with the body under 260 has to scroll.
        const float before = pointsOf(world).y;
        app.frames(1);
        scrolled = world->getPositionY() != 120;
        if (!scrolled) {
            EXPECT_GE(before, 260);
        }
    }
    ASSERT_TRUE(scrolled);
    EXPECT_LT(pointsOf(world).y, 260);
    // 120 + 260 is 380 too, so the change from the held course to the following one makes no jump.
    EXPECT_FLOAT_EQ(world->getPositionY() + pointsOf(world).y, 380);

    // The background moves a quarter as fast as the course, until the goal
    // line stands at screen height 83; then both stop for good.
    float stoppedAt = 0;
    while (world->getState() == Haikei::kPlaying) {
        const float before = world->getPositionY();
        app.frames(1);
        EXPECT_FLOAT_EQ(BackImage::getInstance()->getPositionY(),
                        backgroundFor(-1400, world->getPositionY()));
        // The world stops at 1483 because 1483 - 1400 = 83, the goal line's final screen height.
        // From there on a frame must not move it.
        if (before >= 1483) {
            EXPECT_FLOAT_EQ(world->getPositionY(), before);
            stoppedAt = before;
        }
    }
    // A fall of 3.5 m/s is about 1.87 points a frame, so the last scroll may pass 1483 by nearly
    // 2. The background moves a quarter of that, hence its 0.5. Had the course never got there,
    // stoppedAt would still be 0 and fail here.
    EXPECT_NEAR(stoppedAt, 1483, 2);
    EXPECT_NEAR(BackImage::getInstance()->getPositionY(), 80, 0.5f);
}

TEST_F(WorldTest, BackgroundTakesTheGoalLinesQuarterTowardZero) {
    // -1401 / 4 truncates to -350, as -1400 does.
    for (int goalY : {-1400, -1401, -1403}) {
        SCOPED_TRACE(goalY);
        startWorld([goalY](Haikei& w) { w.createGoal(goalY); });
        EXPECT_FLOAT_EQ(BackImage::getInstance()->getPositionY(), -260.75f);
    }
}

int particleSystems(Haikei* world) {
    int n = 0;
    for (eng::Node* child : world->getChildren())
        n += dynamic_cast<eng::ParticleEmitter*>(child) != nullptr;
    return n;
}

TEST_F(WorldTest, SplashEveryFrameInTheSeaBandAndItsSoundEveryTenth) {
    // Beside the platform, so the body sinks through the band around the goal line.
    Haikei* world = startWorld([](Haikei& w) { w.createGoal(200); });
    // Starts above the band, so its first frame falls inside the loop. The loop goes by height and
    // not by state, as sinking under the goal line is a miss on the way.
    world->getPlayerBody()->SetTransform({40.0f / 32, 230.0f / 32}, 0);
    world->getPlayerBody()->SetLinearVelocity({0, -0.5f});
    app.frames(1);
    app.clearObserved();

    ASSERT_EQ(particleSystems(world), 0);
    int bandFrames = 0;
    std::vector<int> soundFrames;
    for (int i = 0; i < 200 && pointsOf(world).y > 180; ++i) {
        // Remembered before the frame, so the loop below looks only at sounds this frame added.
        const size_t sounds = app.sounds().size();
        app.frames(1);
        if (world->getSplashFrames() > 0) ++bandFrames;
        // One emitter a frame; none has run out within the first 20 frames.
        if (bandFrames <= 20) {
            EXPECT_EQ(particleSystems(world), bandFrames);
        }
        for (size_t s = sounds; s < app.sounds().size(); ++s) {
            if (app.sounds()[s].file != "water01_a.wav") continue;
            EXPECT_FLOAT_EQ(app.sounds()[s].volume, 0.5f);
            // Notes the splash counter at the moment of the sound rather than the loop's own
            // index, which would include the frames before the band.
            soundFrames.push_back(world->getSplashFrames());
        }
    }
    // More than 20 frames make sure that the sounds at 1, 11 and 21 are all due and that the
    // emitter check ran its full length.
    ASSERT_GT(bandFrames, 20);
    std::vector<int> expected;
    // With 25 frames in the band, for instance, this gives 1, 11 and 21.
    for (int f = 1; f <= bandFrames; f += 10) expected.push_back(f);
    EXPECT_EQ(soundFrames, expected);

    // Leaving the band and coming back starts the count again.
    EXPECT_EQ(world->getSplashFrames(), 0);
    world->getPlayerBody()->SetTransform({40.0f / 32, 205.0f / 32}, 0);
    app.clearObserved();
    app.frames(1);
    // Back at 1 with its sound at once; a counter that had gone on would stay silent until its
    // next tenth frame.
    EXPECT_EQ(world->getSplashFrames(), 1);
    EXPECT_EQ(count("water01_a.wav"), 1);
}

TEST_F(WorldTest, CrowsSetOffOneAfterAnotherAsThePlayerComesWithinReach) {
    Haikei* world = startWorld([](Haikei& w) {
        // With the crows' line at 150 the launch heights are 350, 250 and 150. They are listed
        // from the highest down, so the falling player meets them in list order and the loop below
        // can wait for one after the other.
        for (int kyori : {200, 100, 0}) w.createKarasu(150, 3, kyori, true);
        w.createGoal(kFarGoal);
    });
    const std::vector<Karasu*>& crows = world->getKarasuList();
    ASSERT_EQ(crows.size(), 3u);
    for (Karasu* crow : crows) {
        SCOPED_TRACE(crow->getKyori());
        float before = pointsOf(world).y;
        framesUntil(
            [&] {
                if (crow->getIsMove()) return true;
                // Keeps the last height at which this crow had not set off. For the first one it
                // must be at least 350 and the height after the launch below 350, which pins the
                // launch to a single frame.
                before = pointsOf(world).y;
                return false;
            },
            400);
        ASSERT_TRUE(crow->getIsMove());
        // Launched on the first frame the body is below the crow's line plus its reach.
        EXPECT_LT(pointsOf(world).y, 150 + crow->getKyori());
        EXPECT_GE(before, 150 + crow->getKyori());
    }
    // A flown crow rests beyond the other edge.
    app.seconds(3.1f);
    EXPECT_FLOAT_EQ(crows[0]->getPositionX(), -50);
}

TEST_F(WorldTest, CrowStrikesOnlyInsideItsBox) {
    struct Case {
        float dx, dy;
        bool strikes;
    };
    // The limits themselves do not strike: dx must lie strictly between -11 and 11, dy between -22
    // and 24. The box reaches further when the crow is above the player than when it is below.
    const Case cases[] = {{0, 0, true},      {10.9f, 0, true},  {11, 0, false},
                          {-10.9f, 0, true}, {-11, 0, false},   {0, 23.9f, true},
                          {0, 24, false},    {0, -21.9f, true}, {0, -22, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << c.dx << " dy " << c.dy);
        app.clearObserved();
        // A crow that never sets off, put next to a player that hangs still.
        Haikei* world = startWorld([](Haikei& w) {
            // The reach puts the launch height near -100000, which the player can't come to, so
            // the crow stays where the test sets it.
            w.createKarasu(0, 3, -100000, true);
            w.createGoal(kFarGoal);
        });
        // Without gravity the player stays at (160, 380), and dx and dy remain the true distances
        // through the two frames.
        world->getWorld()->SetGravity({0, 0});
        Karasu* crow = world->getKarasuList().front();
        crow->setPosition(160 + c.dx, 380 + c.dy);
        app.frames(2);
        EXPECT_EQ(world->getState(), c.strikes ? Haikei::kMissed : Haikei::kPlaying);
        if (!c.strikes) continue;
        EXPECT_EQ(world->getPlayer()->getTexture(), texture("player_hit.png"));
        // Knocked away from the crow; flipped only when sent to the right.
        const bool toRight = c.dx < 0;
        EXPECT_NEAR(velocityOf(world).x, toRight ? 1 : -1, 1e-4f);
        EXPECT_EQ(world->getPlayer()->isFlippedX(), toRight);
        EXPECT_EQ(count("fm007.wav"), 1);
    }
}

TEST_F(WorldTest, TwoCrowsStrikingInOneFrameEndTheRoundOnce) {
    Haikei* world = startWorld([](Haikei& w) {
        w.createKarasu(0, 3, -100000, true);
        w.createKarasu(0, 3, -100000, false);
        w.createGoal(kFarGoal);
    });
    world->getWorld()->SetGravity({0, 0});
    // Both crows on the player, who is past the left edge as well.
    world->getPlayerBody()->SetTransform({-1.0f / 32, 380.0f / 32}, 0);
    for (Karasu* crow : world->getKarasuList()) crow->setPosition(-1, 380);
    app.frames(2);
    EXPECT_EQ(world->getState(), Haikei::kMissed);
    EXPECT_EQ(count("fm007.wav"), 1);
}

TEST_F(WorldTest, HiddenBlocksAreSolidBeforeTheyShow) {
    struct Case {
        int kyori;
        bool shownBeforeLanding;
    };
    // The block's top is at 320, so the body lands with its centre near 338.
    for (const Case c : {Case{0, false}, Case{100, true}}) {
        SCOPED_TRACE(c.kyori);
        Haikei* world = startWorld([c](Haikei& w) {
            // The reach is the only difference between the cases: with 0 the landing comes before
            // the block begins to show, with 100 after. The miss is the same in both.
            w.createHideBlock(120, 300, 80, 20, c.kyori);
            w.createGoal(kFarGoal);
        });
        HideBlock* block = world->getHideBlockList().front();
        EXPECT_EQ(block->getOpacity(), 0);
        framesUntil([&] { return world->getState() != Haikei::kPlaying; }, 200);
        EXPECT_EQ(world->getState(), Haikei::kMissed);
        EXPECT_EQ(block->getIsDisp(), c.shownBeforeLanding);
        app.seconds(0.5f);
        // Half a second is enough for a shown block to become fully opaque. One that was landed on
        // unseen stays invisible; the landing does not reveal it.
        EXPECT_EQ(block->getOpacity(), c.shownBeforeLanding ? 255 : 0);
    }
}

}  // namespace
}  // namespace play
