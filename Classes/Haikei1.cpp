/*
 * Holds the round courses as constant tables and replays the chosen one through the world's
 * factory calls. Creating a world stores the round number and hands the object to the shared
 * loader; createMap then looks the course up by that number and place() turns each row into one
 * call on the world. The lookup covers rounds without a table and numbers out of range by giving
 * an empty course, so neither the loop nor the count needs a special case.
 */
#include "Haikei1.h"

#include <array>
#include <vector>

#include "engine/Log.h"

namespace {

// One factory call of a course, with its arguments in the factory's order.
struct Placement {
    enum Kind { Block, HideBlock, MoveYoko, MoveTate, Rotate, Karasu, Goal };
    // Decides which of the fields below place() reads; the helper functions set the rest to zero
    // or false.
    Kind kind;
    float x, y;  // points; a crow uses y only, the goal line is y
    int w, h;
    int kyori;
    float speed;
    bool isRight;
};

constexpr Placement block(float x, float y, int w, int h) {
    return {Placement::Block, x, y, w, h, 0, 0, false};
}
constexpr Placement hide(float x, float y, int w, int h, int kyori) {
    return {Placement::HideBlock, x, y, w, h, kyori, 0, false};
}
constexpr Placement moveYoko(float x, float y, int w, int h, int kyori, float speed) {
    return {Placement::MoveYoko, x, y, w, h, kyori, speed, false};
}
// Takes its arguments in createKarasu's order, which differs from the field order, so the
// initializer rearranges them.
constexpr Placement karasu(float y, float speed, int kyori, bool isRight) {
    return {Placement::Karasu, 0, y, 0, 0, kyori, speed, isRight};
}
// The line's height travels as a float in y and place() casts it back; whole numbers of this size,
// such as -4100, survive that exactly.
constexpr Placement goal(int goalY) {
    return {Placement::Goal, 0, static_cast<float>(goalY), 0, 0, 0, 0, false};
}

// One placement a line, in the order they are made.
// clang-format off
const Placement kRound1[] = {
    block(-40, -50, 230, 80),
    block(130, -350, 230, 80),
    block(-40, -650, 230, 80),
    block(130, -950, 230, 80),
    block(-130, -1250, 230, 80),
    block(220, -1250, 230, 80),
    goal(-1400),
};

// Two blocks at the same y leave a gap between them: the first pair covers x up to 60 and from 160
// on, so 100 points stay open.
const Placement kRound2[] = {
    block(160, -50, 230, 150),
    block(-170, -50, 230, 150),
    block(260, -370, 230, 150),
    block(-70, -370, 230, 150),
    block(-110, -770, 230, 230),
    block(200, -770, 230, 230),
    block(90, -1090, 300, 80),
    block(-70, -1410, 300, 80),
    block(90, -1730, 300, 80),
    goal(-1960),
};

const Placement kRound3[] = {
    block(-40, -130, 230, 150),
    block(260, -250, 80, 80),
    block(0, -400, 230, 80),
    block(-80, -600, 230, 80),
    block(230, -600, 230, 80),
    block(80, -830, 300, 80),
    block(-80, -1050, 230, 80),
    block(230, -1050, 230, 80),
    block(0, -1250, 230, 80),
    block(-160, -1620, 230, 230),
    block(180, -1620, 230, 230),
    block(-60, -1930, 230, 230),
    block(260, -1930, 230, 230),
    block(-180, -2150, 230, 80),
    block(120, -2150, 230, 80),
    goal(-2360),
};

// Ten moving rows 160 points apart, with a crow 50 below each of the first nine, then 24 hidden
// blocks 70 apart. The final block pair leaves only x 135 to 185 open, and the last hidden block,
// x 130 to 190, lies right under that gap.
const Placement kRound20[] = {
    moveYoko(10, 0, 60, 60, 240, 2.6f),
    karasu(-50, 2, 100, false),
    moveYoko(10, -160, 60, 60, 240, 2),
    karasu(-210, 2, 110, true),
    moveYoko(10, -320, 60, 60, 240, 2),
    karasu(-370, 2, 150, false),
    moveYoko(10, -480, 60, 60, 240, 2.6f),
    karasu(-530, 2, 210, true),
    moveYoko(10, -640, 60, 60, 240, 1.7f),
    karasu(-690, 2, 220, false),
    moveYoko(10, -800, 60, 60, 240, 2.6f),
    karasu(-850, 2, 30, true),
    moveYoko(10, -960, 60, 60, 240, 2.1f),
    karasu(-1010, 2, 250, false),
    moveYoko(10, -1120, 60, 60, 240, 1.5f),
    karasu(-1170, 2, 200, true),
    moveYoko(10, -1280, 60, 60, 240, 2.5f),
    karasu(-1330, 2, 200, false),
    moveYoko(10, -1440, 60, 60, 240, 2),
    hide(180, -1700, 60, 60, 170),
    hide(70, -1770, 60, 60, 170),
    hide(250, -1840, 60, 60, 170),
    hide(130, -1910, 60, 60, 170),
    hide(180, -1980, 60, 60, 170),
    hide(10, -2050, 60, 60, 170),
    hide(250, -2120, 60, 60, 170),
    hide(160, -2190, 60, 60, 170),
    hide(10, -2260, 60, 60, 170),
    hide(90, -2330, 60, 60, 170),
    hide(10, -2400, 60, 60, 170),
    hide(180, -2470, 60, 60, 170),
    hide(110, -2540, 60, 60, 170),
    hide(240, -2610, 60, 60, 170),
    hide(180, -2680, 60, 60, 170),
    hide(10, -2750, 60, 60, 170),
    hide(130, -2820, 60, 60, 170),
    hide(160, -2890, 60, 60, 170),
    hide(10, -2960, 60, 60, 170),
    hide(230, -3030, 60, 60, 170),
    hide(150, -3100, 60, 60, 170),
    hide(30, -3170, 60, 60, 170),
    hide(110, -3240, 60, 60, 170),
    hide(190, -3310, 60, 60, 170),
    block(-95, -3760, 230, 230),
    block(185, -3760, 230, 230),
    hide(130, -4000, 60, 60, 170),
    goal(-4100),
};
// clang-format on

struct Course {
    const Placement* placements;
    int count;
};

// N is deduced from the array, so adding or removing a row changes the count with it. Only a
// pointer is kept, which is fine for the tables above because they live as long as the program.
template <int N>
constexpr Course course(const Placement (&placements)[N]) {
    return {placements, N};
}

// Rounds 1 to 20; a round without a table yet has no course.
const std::array<Course, 20> kCourses = {
    course(kRound1), course(kRound2), course(kRound3), Course{}, Course{},
    Course{},        Course{},        Course{},        Course{}, Course{},
    Course{},        Course{},        Course{},        Course{}, Course{},
    Course{},        Course{},        Course{},        Course{}, course(kRound20),
};

Course courseOf(int round) {
    // Must come before the conversion to size_t, where round 0 would turn into a huge index. Round
    // 20 reads element 19.
    if (round < 1 || round > static_cast<int>(kCourses.size())) return {};
    return kCourses[static_cast<size_t>(round - 1)];
}

// The switch has no default, so a new kind needs its own case here or its rows place nothing.
void place(Haikei& world, const Placement& p) {
    switch (p.kind) {
        case Placement::Block:
            world.createBlock(p.x, p.y, p.w, p.h);
            break;
        case Placement::HideBlock:
            world.createHideBlock(p.x, p.y, p.w, p.h, p.kyori);
            break;
        case Placement::MoveYoko:
            world.createMoveYoko(p.x, p.y, p.w, p.h, p.kyori, p.speed);
            break;
        case Placement::MoveTate:
            world.createMoveTate(p.x, p.y, p.w, p.h, p.kyori, p.speed);
            break;
        case Placement::Rotate:
            world.createRotate(p.x, p.y, p.w, p.speed, p.isRight);
            break;
        case Placement::Karasu:
            world.createKarasu(p.y, p.speed, p.kyori, p.isRight);
            break;
        case Placement::Goal:
            world.createGoal(static_cast<int>(p.y));
            break;
    }
}

}  // namespace

Haikei1::Haikei1(int round) {
    eng::log("Haikei1 コンストラクタ %d", round);
    // The parameter hides the inherited member, hence this->. It has to be set before load() runs,
    // since createMap picks the course by it.
    this->round = round;
}

// The downcast holds because load() was given a Haikei1; a null result stays null.
Haikei1* Haikei1::create(int round) { return static_cast<Haikei1*>(load(new Haikei1(round))); }

void Haikei1::createMap() {
    eng::log("round : %d", round);
    const Course course = courseOf(round);
    // Rows are placed from first to last; an empty course has count 0, so its null pointer is
    // never read.
    for (int i = 0; i < course.count; ++i) place(*this, course.placements[i]);
}

// Needs no world: round 1 gives 7, round 20 gives 47, and a round without a table 0.
int Haikei1::placementCount(int round) { return courseOf(round).count; }
