// The 20 courses as the play screen builds them: what each round places,
// its goal line, the sizes and argument values in use, and the totals over
// all rounds.
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Haikei1.h"
#include "HideBlock.h"
#include "Karasu.h"
#include "Move.h"
#include "play_fixture.h"

namespace play {
namespace {

using Size = std::pair<int, int>;

// What one round's world holds once it is loaded, before its first frame.
struct Census {
    int fixed = 0, hidden = 0, moving = 0, crows = 0;
    int goalY = 0;
    // This comes from the course's own table, while the counts above come from the loaded world,
    // so comparing them shows whether every placement became an object.
    int placements = 0;
    int rotating = 0, vertical = 0;
    int crowsFromRight = 0;
    std::set<Size> fixedSizes, hiddenSizes, movingSizes;
    std::vector<int> movingKyori, hiddenKyori, crowKyori;
    std::vector<float> movingSpeed, crowSpeed;
    // Each limit starts beyond any real position on the wrong side, so the first placement noted
    // replaces it. A round with no blocks would leave left and right at these values.
    float top = -1e9f, bottom = 1e9f;  // placement y, points
    float left = 1e9f, right = -1e9f;  // placement x of the blocks
};

// "block_60_11.png" gives {60, 11}. A picture with any other kind of name gives {0, 0}, which is
// in none of the allowed lists and so fails the size test.
Size sizeOf(const eng::Sprite* sprite) {
    int w = 0, h = 0;
    if (std::sscanf(sprite->getImageName().c_str(), "block_%d_%d.png", &w, &h) != 2) return {0, 0};
    return {w, h};
}

// Heights grow upwards and the course runs down to a negative goal line, so top is the largest y.
// Crows count for the height only, and the x passed for them is ignored.
void notePlace(Census& c, float x, float y, bool isBlock) {
    c.top = std::max(c.top, y);
    c.bottom = std::min(c.bottom, y);
    if (!isBlock) return;
    c.left = std::min(c.left, x);
    c.right = std::max(c.right, x);
}

// The cast from the body's user data holds only if the pointer stored there was an eng::Sprite.
// Bodies without one are skipped. Whatever is neither a Move nor a HideBlock is counted as fixed,
// so a new kind of block needs its own branch before the last.
void countBody(Census& c, b2Body* body) {
    auto* sprite = reinterpret_cast<eng::Sprite*>(body->GetUserData().pointer);
    if (sprite == nullptr) return;
    const Size size = sizeOf(sprite);
    if (auto* move = dynamic_cast<Move*>(sprite)) {
        ++c.moving;
        if (move->getType() != Move::kHorizontal) ++c.vertical;
        c.movingSizes.insert(size);
        c.movingKyori.push_back(move->getKyori());
        c.movingSpeed.push_back(move->getSpeed());
        // The sprite is centred; the placement's corner is half a block off.
        notePlace(c, move->getOrg() - size.first / 2,
                  body->GetPosition().y * Haikei::kPtmRatio - size.second / 2, true);
    } else if (auto* hide = dynamic_cast<HideBlock*>(sprite)) {
        ++c.hidden;
        c.hiddenSizes.insert(size);
        c.hiddenKyori.push_back(static_cast<int>(hide->getKyori()));
        notePlace(c, hide->getPositionX(), hide->getPositionY(), true);
    } else {
        ++c.fixed;
        c.fixedSizes.insert(size);
        notePlace(c, sprite->getPositionX(), sprite->getPositionY(), true);
    }
}

class RoundsTest : public PlayTest {
  protected:
    // The world is read straight after the round starts, before any frame moves a block or a crow
    // away from its placement. If there is no world, the empty census makes the counts fail
    // without a crash.
    Census census(int round) {
        startRound(round);
        Haikei* world = GameLayer::getInstance()->getHaikei();
        Census c;
        if (world == nullptr) return c;
        for (b2Body* body = world->getWorld()->GetBodyList(); body; body = body->GetNext()) {
            countBody(c, body);
        }
        // Crows are taken from the world's own list and not from the walk over the bodies.
        for (Karasu* crow : world->getKarasuList()) {
            ++c.crows;
            if (crow->getIsRight()) ++c.crowsFromRight;
            c.crowKyori.push_back(static_cast<int>(crow->getKyori()));
            c.crowSpeed.push_back(crow->getSpeed());
            notePlace(c, 0, crow->getPositionY(), false);
        }
        c.rotating = static_cast<int>(world->getRotateBodies().size());
        c.goalY = world->getGoalY();
        c.placements = Haikei1::placementCount(round);
        return c;
    }
};

struct RoundRow {
    int round, fixed, hidden, moving, crows, goalY;
};

// The columns follow RoundRow: round, fixed, hidden, moving, crows, goal line. Round 4 reads 26
// fixed and 4 moving, which with its goal makes 26 + 4 + 1 = 31 placements. A change to a course
// needs its row here and the totals in the last test changed together.
const RoundRow kRounds[] = {
    {1, 6, 0, 0, 0, -1400},     {2, 9, 0, 0, 0, -1960},    {3, 15, 0, 0, 0, -2360},
    {4, 26, 0, 4, 0, -2700},    {5, 23, 0, 3, 0, -2850},   {6, 14, 0, 7, 0, -3000},
    {7, 20, 0, 0, 7, -3280},    {8, 37, 0, 6, 5, -3400},   {9, 36, 0, 0, 9, -3500},
    {10, 14, 0, 5, 24, -3600},  {11, 0, 18, 8, 0, -3650},  {12, 49, 6, 0, 24, -3500},
    {13, 42, 0, 6, 11, -3750},  {14, 32, 8, 0, 0, -3700},  {15, 20, 6, 0, 20, -3870},
    {16, 36, 10, 0, 32, -4100}, {17, 28, 0, 14, 4, -4050}, {18, 8, 12, 0, 10, -4000},
    {19, 26, 0, 0, 35, -3400},  {20, 2, 25, 10, 9, -4100},
};

TEST_F(RoundsTest, EachRoundPlacesItsCountsOfEachKindAndItsGoalLine) {
    for (const RoundRow& row : kRounds) {
        SCOPED_TRACE(testing::Message() << "round " << row.round);
        // All rounds run in one game, and some share a goal line: rounds 9 and 12 both have -3500.
        // What was observed before is dropped so that an earlier round's line cannot stand in for
        // this one's.
        app.clearObserved();
        const Census c = census(row.round);
        EXPECT_EQ(c.fixed, row.fixed);
        EXPECT_EQ(c.hidden, row.hidden);
        EXPECT_EQ(c.moving, row.moving);
        EXPECT_EQ(c.crows, row.crows);
        EXPECT_EQ(c.goalY, row.goalY);
        EXPECT_TRUE(app.logged("GOAL Y:" + std::to_string(row.goalY)));
        // The goal is the one placement on top of the four kinds.
        EXPECT_EQ(c.placements, row.fixed + row.hidden + row.moving + row.crows + 1);
        EXPECT_EQ(c.rotating, 0);
        EXPECT_EQ(c.vertical, 0);
        // The course starts just below the player and ends above the sea;
        // blocks may reach past the sides so that pairs can leave any gap.
        EXPECT_LE(c.top, 50);
        EXPECT_GE(c.top, -130);
        EXPECT_GT(c.bottom, row.goalY);
        EXPECT_GE(c.left, -270);
        EXPECT_LE(c.right, 300);
    }
}

TEST_F(RoundsTest, SizesAndArgumentValuesStayWithinTheirLists) {
    const std::set<Size> blockSizes = {
        {11, 60},  {11, 100}, {11, 120},  {11, 150},  {11, 200}, {60, 11},
        {60, 60},  {80, 80},  {100, 11},  {150, 11},  {150, 80}, {150, 150},
        {200, 11}, {230, 80}, {230, 150}, {230, 230}, {300, 11}, {300, 80},
    };
    const std::set<Size> movingSizes = {{60, 11}, {60, 60}, {80, 80}, {230, 230}};
    const std::set<Size> hiddenSizes = {{60, 11},  {60, 60},  {150, 11},
                                        {150, 80}, {230, 80}, {300, 11}};
    const std::set<int> movingKyori = {80, 100, 120, 130, 240};
    // Speeds are matched exactly, so the values that binary cannot hold exactly need their f
    // suffix: 3.3f equals a speed stored as the float 3.3, while the double 3.3 does not.
    const std::set<float> crowSpeeds = {1, 2, 2.5f, 3, 3.3f, 3.4f, 3.5f, 4, 4.5f};
    // Sizes of all three kinds are gathered over all rounds and compared with blockSizes at the
    // end. The moving and hidden lists are subsets of it, so a size that no round uses any more
    // fails there even though each round passes.
    std::set<Size> used;
    for (const RoundRow& row : kRounds) {
        SCOPED_TRACE(testing::Message() << "round " << row.round);
        const Census c = census(row.round);
        for (const Size& s : c.fixedSizes)
            EXPECT_EQ(blockSizes.count(s), 1u) << s.first << "x" << s.second;
        for (const Size& s : c.movingSizes)
            EXPECT_EQ(movingSizes.count(s), 1u) << s.first << "x" << s.second;
        for (const Size& s : c.hiddenSizes)
            EXPECT_EQ(hiddenSizes.count(s), 1u) << s.first << "x" << s.second;
        used.insert(c.fixedSizes.begin(), c.fixedSizes.end());
        used.insert(c.movingSizes.begin(), c.movingSizes.end());
        used.insert(c.hiddenSizes.begin(), c.hiddenSizes.end());
        for (int k : c.movingKyori) EXPECT_EQ(movingKyori.count(k), 1u) << k;
        for (float s : c.movingSpeed) {
            EXPECT_GE(s, 0.9f);
            EXPECT_LE(s, 2.6f);
        }
        for (int k : c.hiddenKyori) {
            EXPECT_GE(k, 125);
            EXPECT_LE(k, 250);
        }
        for (float s : c.crowSpeed) EXPECT_EQ(crowSpeeds.count(s), 1u) << s;
        for (int k : c.crowKyori) {
            EXPECT_GE(k, 0);
            EXPECT_LE(k, 500);
        }
    }
    // Every listed picture is needed by some round, and no other.
    EXPECT_EQ(used, blockSizes);
}

// These sums guard the table as well as the courses: 443 + 85 + 63 + 190 blocks and crows plus 20
// goals make the 801 placements. Moving an object from one round to another leaves them unchanged,
// and only the test of each round would notice.
TEST_F(RoundsTest, TotalsAcrossAllRounds) {
    int placements = 0, fixed = 0, hidden = 0, moving = 0, crows = 0, goals = 0, fromRight = 0;
    for (const RoundRow& row : kRounds) {
        const Census c = census(row.round);
        placements += c.placements;
        fixed += c.fixed;
        hidden += c.hidden;
        moving += c.moving;
        crows += c.crows;
        // A goal counts only when its line is below zero. The census of a round that failed to
        // load keeps goalY at 0 and adds nothing, so the total would fall short of 20.
        goals += c.goalY < 0 ? 1 : 0;
        fromRight += c.crowsFromRight;
    }
    EXPECT_EQ(placements, 801);
    EXPECT_EQ(fixed, 443);
    EXPECT_EQ(hidden, 85);
    EXPECT_EQ(moving, 63);
    EXPECT_EQ(crows, 190);
    EXPECT_EQ(goals, 20);
    EXPECT_EQ(fromRight, 100);
    EXPECT_EQ(crows - fromRight, 90);
}

}  // namespace
}  // namespace play
