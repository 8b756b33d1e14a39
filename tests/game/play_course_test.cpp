// Course placements and the round layouts: where bodies and sprites go and
// how the moving blocks travel.
#include <algorithm>

#include "Haikei1.h"
#include "HideBlock.h"
#include "Kaiten.h"
#include "Karasu.h"
#include "Move.h"
#include "play_fixture.h"

namespace play {
namespace {

// Places bodies and sprites through small worlds or whole rounds and checks them against worked
// coordinates. Single placements go into the lambda given to startWorld, which has run by the time
// the world is returned; whole rounds come from startRound. A sprite is found by its image name
// and tied to its body through the body's user data, and boxOf turns Box2D metres back into points
// at 32 to the metre. Frames must run before a travelling or turning block is measured, since a
// new world has not had its first update. Worlds whose goal does not matter put it at -4000, well
// away from the blocks under test.
constexpr int kFarGoal = -4000;

// The body whose user data is `node`, or null.
b2Body* bodyOf(Haikei* world, const eng::Node* node) {
    // Walks Box2D's linked list and compares addresses as integers. A null node would match a body
    // without user data, such as the goal's, so assert the node before calling this.
    for (b2Body* body = world->getWorld()->GetBodyList(); body; body = body->GetNext()) {
        if (body->GetUserData().pointer == reinterpret_cast<uintptr_t>(node)) return body;
    }
    return nullptr;
}

// The fixture's box in points: centre and size.
struct BoxPoints {
    float cx, cy, w, h;
};

// The body's first fixture must be a polygon, as the cast is unchecked. The centre is the body's
// own position and the size comes from local vertices, so the result is right for a shape centred
// on its body and takes no account of rotation. Vertices at -3.125 and 3.125 give (3.125 + 3.125)
// * 32 = 200 points.
BoxPoints boxOf(b2Body* body) {
    const auto* shape = static_cast<const b2PolygonShape*>(body->GetFixtureList()->GetShape());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < shape->m_count; ++i) {
        minX = std::min(minX, shape->m_vertices[i].x);
        maxX = std::max(maxX, shape->m_vertices[i].x);
        minY = std::min(minY, shape->m_vertices[i].y);
        maxY = std::max(maxY, shape->m_vertices[i].y);
    }
    return {body->GetPosition().x * 32, body->GetPosition().y * 32, (maxX - minX) * 32,
            (maxY - minY) * 32};
}

class CourseTest : public PlayTest {};

TEST_F(CourseTest, ThinBarCollidesTenPointsThick) {
    Haikei* world = startWorld([](Haikei& w) {
        w.createBlock(160, -950, 200, 11);
        w.createGoal(kFarGoal);
    });
    eng::Node* bar = harness::nodeWithImage(world, "block_200_11.png");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPosition(), eng::Vec2(160, -950));
    EXPECT_EQ(bar->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(bar->getLocalZOrder(), -10);
    b2Body* body = bodyOf(world, bar);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetType(), b2_staticBody);
    // The placement names the lower left corner, so the centre is 160 + 200 / 2 = 260 and -950 +
    // 10 / 2 = -945. The picture's full height of 11 would put it at -944.5 instead.
    const BoxPoints box = boxOf(body);
    EXPECT_FLOAT_EQ(box.cx, 260);
    EXPECT_FLOAT_EQ(box.cy, -945);
    EXPECT_NEAR(box.w, 200, 1e-3f);
    EXPECT_NEAR(box.h, 10, 1e-3f);
    EXPECT_FLOAT_EQ(body->GetFixtureList()->GetFriction(), 1);
}

TEST_F(CourseTest, GoalPlatformSeaAndBody) {
    Haikei* world = startWorld([](Haikei& w) { w.createGoal(-1400); });
    EXPECT_TRUE(app.logged("GOAL Y:-1400"));
    EXPECT_EQ(world->getGoalY(), -1400);
    eng::Node* platform = harness::nodeWithImage(world, "game_goal.png");
    eng::Node* sea = harness::nodeWithImage(world, "game_sea.png");
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(sea, nullptr);
    // Offsets are counted from the goal's Y of -1400: the platform sprite sits 12 above it, the
    // sea 2 below it and the body's centre 13 above it.
    EXPECT_EQ(platform->getPosition(), eng::Vec2(160, -1388));
    EXPECT_EQ(platform->getLocalZOrder(), -8);
    EXPECT_EQ(sea->getPosition(), eng::Vec2(160, -1402));
    EXPECT_EQ(sea->getLocalZOrder(), -1);
    const BoxPoints box = boxOf(world->getGoalBody());
    EXPECT_FLOAT_EQ(box.cx, 160);
    EXPECT_FLOAT_EQ(box.cy, -1387);
    EXPECT_NEAR(box.w, 108, 1e-3f);
    EXPECT_NEAR(box.h, 18, 1e-3f);
    // With no node behind it the goal's body cannot be found by bodyOf, and code that reads user
    // data as a node has to expect zero here.
    EXPECT_EQ(world->getGoalBody()->GetUserData().pointer, 0u);
}

TEST_F(CourseTest, MovingBlockStartsFromTheCentreOfItsAxis) {
    struct Case {
        int type;
        float org;
        int w, h;
        float expected;
    };
    // The start is the low edge plus half the size along the axis of travel: 10 + 30 = 40, -1020 +
    // 30 = -990 and, for a height of 11, -1020 + 5 = -1015. Plain halving of the width 61 would
    // give 40.5, which the second row rules out.
    const Case cases[] = {
        {Move::kHorizontal, 10, 60, 60, 40},
        {Move::kHorizontal, 10, 61, 60, 40},  // odd width: x + (w - 1) / 2
        {Move::kVertical, -1020, 60, 60, -990},
        {Move::kVertical, -1020, 60, 11, -1015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " w " << c.w << " h " << c.h);
        Move* block = Move::create(c.type, c.org, c.w, c.h, 240, 1.6f);
        ASSERT_NE(block, nullptr);
        EXPECT_FLOAT_EQ(block->getOrg(), c.expected);
        EXPECT_FALSE(block->getIsStart());
    }
}

TEST_F(CourseTest, MovingBlockShuttlesBetweenOrgAndOrgPlusKyori) {
    Haikei* world = startWorld([](Haikei& w) {
        w.createMoveYoko(10, -1020, 60, 60, 240, 1.6f);
        w.createGoal(kFarGoal);
    });
    ASSERT_EQ(world->getMoveBodies().size(), 1u);
    b2Body* body = world->getMoveBodies().front();
    Move* block = reinterpret_cast<Move*>(body->GetUserData().pointer);
    // Before its first update the sprite still stands at the corner it was placed by; the update
    // then moves it onto the body, whose centre starts at (40, -990).
    EXPECT_EQ(block->getPosition(), eng::Vec2(10, -1020));

    framesUntil([&] { return block->getPositionX() != 10; }, 5);
    // One step has been taken from the centre: 40 + 1.6.
    EXPECT_NEAR(block->getPositionX(), 41.6f, 1e-3f);
    std::vector<float> xs = {block->getPositionX()};
    // A leg of 240 points takes 240 / 1.6 = 150 frames, so 420 frames hold the turn at the far end
    // and the one back at the start, but not a third.
    for (int i = 0; i < 420; ++i) {
        app.frames(1);
        xs.push_back(block->getPositionX());
        EXPECT_FLOAT_EQ(block->getPositionY(), -990);
        EXPECT_NEAR(body->GetPosition().x * 32, block->getPositionX(), 1e-3f);
    }
    ASSERT_EQ(world->getState(), Haikei::kPlaying);

    // 1.6 points every frame, turning one frame after the previous centre
    // has passed a bound: so never more than two frames' travel beyond it.
    std::vector<size_t> turns;
    for (size_t i = 1; i + 1 < xs.size(); ++i) {
        EXPECT_NEAR(std::abs(xs[i + 1] - xs[i]), 1.6f, 1e-3f);
        // Two steps in a row with opposite signs have a negative product, so sample i is the
        // extreme point. The loop bounds keep both neighbours inside the vector.
        if ((xs[i] - xs[i - 1]) * (xs[i + 1] - xs[i]) < 0) turns.push_back(i);
    }
    ASSERT_GE(turns.size(), 2u);
    const float peak = xs[turns[0]];
    const float trough = xs[turns[1]];
    // The bounds are 40 and 40 + 240 = 280, so the peak must lie between 281.6 and 283.2 and the
    // trough between 36.8 and 38.4.
    EXPECT_GT(peak, 280 + 1.6f);
    EXPECT_LE(peak, 280 + 3.2f + 1e-3f);
    EXPECT_LT(trough, 40 - 1.6f);
    EXPECT_GE(trough, 40 - 3.2f - 1e-3f);
    // The flag is false on the way out and true on the way back, so it must agree with the
    // direction of the last step.
    EXPECT_TRUE(block->getIsStart() == (xs.back() < xs[xs.size() - 2]));
}

TEST_F(CourseTest, RotatingBarTurnsItsBodyAndSpriteTogether) {
    struct Case {
        bool isRight;
        float sign;
    };
    for (const Case c : {Case{true, 1}, Case{false, -1}}) {
        SCOPED_TRACE(c.isRight);
        Haikei* world = startWorld([c](Haikei& w) {
            w.createRotate(160, -500, 100, 0.05f, c.isRight);
            w.createGoal(kFarGoal);
        });
        ASSERT_EQ(world->getRotateBodies().size(), 1u);
        b2Body* body = world->getRotateBodies().front();
        auto* bar = reinterpret_cast<Kaiten*>(body->GetUserData().pointer);
        const BoxPoints box = boxOf(body);
        // A rotating bar is placed by its centre, unlike a fixed block, which is placed by its
        // corner.
        EXPECT_FLOAT_EQ(box.cx, 160);
        EXPECT_FLOAT_EQ(box.cy, -500);
        EXPECT_NEAR(box.h, 10, 1e-3f);
        EXPECT_FLOAT_EQ(body->GetFixtureList()->GetFriction(), 0.4f);
        framesUntil([&] { return body->GetAngle() != 0; }, 5);
        app.frames(9);
        // The frame that first shows an angle and the nine after it make ten steps of 0.05, or 0.5
        // radians. The sprite's rotation is in degrees with the opposite sign, so a body at 0.5
        // needs a sprite at about -28.65.
        EXPECT_NEAR(body->GetAngle(), c.sign * 0.5f, 1e-4f);
        EXPECT_NEAR(bar->getRotation(), -c.sign * 0.5f * 57.29578f, 1e-2f);
    }
}

TEST_F(CourseTest, MissingBlockPictureShowsThePlaceholderAndStillCollides) {
    struct Case {
        const char* name;
        std::function<void(Haikei&)> place;
        const char* image;
    };
    // The rotating row passes a length alone, and its picture name takes 11 as the height.
    const Case cases[] = {
        {"fixed", [](Haikei& w) { w.createBlock(100, 0, 17, 23); }, "block_17_23.png"},
        {"hidden", [](Haikei& w) { w.createHideBlock(100, 0, 17, 23, 100); }, "block_17_23.png"},
        {"moving", [](Haikei& w) { w.createMoveYoko(100, 0, 17, 23, 50, 1); }, "block_17_23.png"},
        {"rotating", [](Haikei& w) { w.createRotate(100, 0, 17, 0.1f, true); }, "block_17_11.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the log of the case before, whose line with the same picture name would otherwise
        // satisfy the check below.
        app.clearObserved();
        Haikei* world = startWorld([&c](Haikei& w) {
            c.place(w);
            w.createGoal(kFarGoal);
        });
        const std::vector<std::string>& log = app.logLines();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(c.image) != std::string::npos;
        }));
        // The block, the goal and the player all have their bodies.
        EXPECT_EQ(world->getWorld()->GetBodyCount(), 3);
        bool placeholder = false;
        for (eng::Node* child : world->getChildren()) {
            auto* sprite = dynamic_cast<eng::Sprite*>(child);
            placeholder |=
                sprite && eng::TextureCache::getInstance().isPlaceholder(sprite->getTexture());
        }
        EXPECT_TRUE(placeholder);
        app.frames(5);
        EXPECT_EQ(world->getState(), Haikei::kPlaying);
    }
}

TEST_F(CourseTest, RoundsPlaceTheirTablesInOrder) {
    struct Case {
        int round;
        int placements;
        int goalY;
        size_t moving, crows, hidden;
    };
    const Case cases[] = {
        {1, 7, -1400, 0, 0, 0},
        {2, 10, -1960, 0, 0, 0},
        {3, 16, -2360, 0, 0, 0},
        {20, 47, -4100, 10, 9, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        app.clearObserved();
        GameLayer* layer = startRound(c.round);
        ASSERT_NE(layer, nullptr);
        Haikei* world = layer->getHaikei();
        // The goal counts as a placement. Round 20 therefore expects 47 - 9 + 1 = 39 bodies
        // further down, and round 1 expects 7 + 1 = 8.
        EXPECT_EQ(Haikei1::placementCount(c.round), c.placements);
        EXPECT_EQ(world->getGoalY(), c.goalY);
        EXPECT_TRUE(app.logged("round : " + std::to_string(c.round)));
        EXPECT_TRUE(app.logged("GOAL Y:" + std::to_string(c.goalY)));
        EXPECT_EQ(world->getMoveBodies().size(), c.moving);
        EXPECT_EQ(world->getKarasuList().size(), c.crows);
        EXPECT_EQ(world->getHideBlockList().size(), c.hidden);
        // One body per placement but the crows, and the player's.
        EXPECT_EQ(world->getWorld()->GetBodyCount(), static_cast<int>(c.placements - c.crows + 1));
    }
}

TEST_F(CourseTest, RoundTwentyEndsWithAHiddenBlockAboveTheGoal) {
    Haikei* world = startRound(20)->getHaikei();
    HideBlock* last = world->getHideBlockList().back();
    // Hidden blocks are listed in order of placement, so the last is the final one in the table,
    // 100 points above the goal at -4100.
    EXPECT_EQ(last->getPosition(), eng::Vec2(130, -4000));
    EXPECT_FLOAT_EQ(last->getKyori(), 170);
    // The crows alternate, starting on the left.
    const std::vector<Karasu*>& crows = world->getKarasuList();
    // Both starting points are 210 points from the middle at 160: -50 on the left and 370 on the
    // right.
    EXPECT_FLOAT_EQ(crows.front()->getPositionX(), -50);
    EXPECT_FALSE(crows.front()->getIsRight());
    EXPECT_TRUE(crows.front()->isFlippedX());
    EXPECT_FLOAT_EQ(crows[1]->getPositionX(), 370);
    EXPECT_FALSE(crows[1]->isFlippedX());
}

TEST_F(CourseTest, RoundOutsideOneToTwentyPlacesNothingAndHasNoPlayScreen) {
    for (int round : {0, 21}) {
        SCOPED_TRACE(round);
        app.clearObserved();
        Haikei1* world = Haikei1::create(round);
        ASSERT_NE(world, nullptr);
        EXPECT_TRUE(app.logged("round : " + std::to_string(round)));
        EXPECT_EQ(Haikei1::placementCount(round), 0);
        // The one body is the player's, which exists even when the table is empty.
        EXPECT_EQ(world->getWorld()->GetBodyCount(), 1);
        EXPECT_EQ(world->getGoalBody(), nullptr);
        // Without a goal it could never end: no play screen is made for it.
        EXPECT_EQ(GameLayer::scene(round), nullptr);
    }
}

}  // namespace
}  // namespace play
