/*
 * Keeps the course of every round as a constant table of placements and builds the one that
 * belongs to a world's round. Control comes in through create(), which sets the round in the
 * constructor and only then starts the loading; createMap() looks the table up with courseOf() and
 * hands its entries, one by one and in table order, to place(), which turns each into a factory
 * call on the world. placementCount() and courseDigest() read the same tables without needing a
 * world. The tables are never written, so the round number is the only state that picks between
 * them.
 */
#include "Haikei1.h"

#include <array>
#include <vector>

#include "Constants.h"
#include "engine/Log.h"

namespace {

// One factory call of a course, with its arguments in the factory's order.
struct Placement {
    // These names live in the scope of Placement, where HideBlock and Karasu hide the global
    // classes of the same names; elsewhere the plain names still mean the classes. The order
    // counts too: courseDigest() hashes the numeric value, so inserting a kind before Goal gives
    // every course another digest though nothing on it has moved. A new kind also needs a case in
    // place().
    enum Kind { Block, HideBlock, MoveYoko, MoveTate, Rotate, Karasu, Goal };
    // Decides which of the fields below place() reads. The fields a kind has no use for are set to
    // 0 or false by the helper functions, and they still go into the digest.
    Kind kind;
    // For a block, hidden or sliding ones included, this is the bottom-left corner; for Rotate it
    // is the centre the bar turns on. Both are floats because the factories take them so, the goal
    // line excepted.
    float x, y;  // points; a crow uses y only, the goal line is y
    // Whole points. Rotate takes w alone, while a crow and the goal line have no size and leave
    // both at 0.
    int w, h;
    // Handed on unchanged for hidden blocks, both sliding kinds and crows, and what it does is up
    // to each of those factories. Block, Rotate and Goal ignore it.
    int kyori;
    // Read for the sliding kinds, Rotate and Karasu; 0 for the rest. It is stored as a float, so a
    // table may say 1 as well as 1.1f.
    float speed;
    // Read for Rotate and Karasu only.
    bool isRight;
};

// The helpers spare the tables the fields a kind does not use. Since they are constexpr and the
// tables pass constants, the tables are ready before any code runs. A block may hang over the side
// of the course, which closes that side: block(-40, -50, 230, 80) covers x -40 to 190 and y -50 to
// 30, so of the 320 points of width it leaves the 130 on the right open.
constexpr Placement block(float x, float y, int w, int h) {
    // The values follow the declaration order of Placement, so a field added or moved there has to
    // be matched in all five of these lists.
    return {Placement::Block, x, y, w, h, 0, 0, false};
}
// Same rectangle as block(), with kyori as the one extra value. hide(120, -50, 150, 80, 200)
// covers x 120 to 270 and y -50 to 30, and passes 200 along.
constexpr Placement hide(float x, float y, int w, int h, int kyori) {
    return {Placement::HideBlock, x, y, w, h, kyori, 0, false};
}
// x and y give the corner at which the block is created. moveYoko(120, -250, 80, 80, 120, 1.1f)
// starts as x 120 to 200, y -250 to -170, with kyori 120 and speed 1.1. Here kyori comes before
// speed, the other way round from karasu().
constexpr Placement moveYoko(float x, float y, int w, int h, int kyori, float speed) {
    return {Placement::MoveYoko, x, y, w, h, kyori, speed, false};
}
// The parameters follow createKarasu(), with speed before kyori. Both are numbers that convert
// into each other, so swapping them in a table can still compile: karasu(-2535, 3, 100, true)
// means speed 3 and kyori 100, and karasu(-2535, 100, 3, true) would be accepted just as quietly.
constexpr Placement karasu(float y, float speed, int kyori, bool isRight) {
    // Here the two change places, because Placement holds kyori ahead of speed. The x of 0 is a
    // filler that place() does not pass on.
    return {Placement::Karasu, 0, y, 0, 0, kyori, speed, isRight};
}
// Each table has exactly one goal, as its last entry and with a y lower than that of its other
// placements. Keep to that when lengthening a course: a block added below the line would lie
// beyond the end of the round.
constexpr Placement goal(int goalY) {
    // The cast is required, since a braced list refuses to narrow a non-constant int to float.
    // Nothing is lost on the way: a float holds whole numbers exactly up to 16777216, far beyond
    // the -4100 of the deepest goal, and place() casts it back to int.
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

// Three pairs of blocks with a gap between them, then three long bars that leave one side open in
// turn. The first pair covers x -170 to 60 and 160 to 390, a gap of 100; the second has its 100
// from 160 to 260, and the third narrows to 80, from 120 to 200. The bars leave 90 points open, on
// the left, the right and the left again.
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

// Single blocks to pass at one side, mixed with pairs to pass through the middle. The way is
// tightest at the last pair, whose blocks cover x -180 to 50 and 120 to 350 and so leave 70
// points; the goal line follows 210 points below their bottom edge.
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

// Four sliding blocks to time, a winding corridor of bars, then bars and posts to weave round.
const Placement kRound4[] = {
    moveYoko(20, 0, 80, 80, 120, 1),
    moveYoko(120, -250, 80, 80, 120, 1.1f),
    moveYoko(20, -500, 80, 80, 120, 1.2f),
    moveYoko(120, -750, 80, 80, 120, 1.3f),
    block(230, -950, 200, 11),
    block(-50, -950, 200, 11),
    block(185, -1050, 200, 11),
    block(-40, -1050, 150, 11),
    block(140, -1150, 200, 11),
    block(-80, -1150, 150, 11),
    block(180, -1250, 200, 11),
    block(-50, -1250, 150, 11),
    block(215, -1350, 200, 11),
    block(-60, -1350, 200, 11),
    block(250, -1450, 200, 11),
    block(-20, -1450, 200, 11),
    block(230, -1550, 200, 11),
    block(-50, -1550, 200, 11),
    block(185, -1650, 200, 11),
    block(-40, -1650, 150, 11),
    block(150, -1750, 200, 11),
    block(-130, -1750, 200, 11),
    block(190, -1850, 200, 11),
    block(-30, -1850, 150, 11),
    block(-60, -2000, 200, 11),
    block(150, -2150, 11, 120),
    block(170, -2280, 200, 11),
    block(150, -2430, 11, 120),
    block(-60, -2560, 200, 11),
    block(250, -2660, 11, 120),
    goal(-2700),
};

// Scattered blocks, pairs of bars with a slider between each two, and two wide pairs.
const Placement kRound5[] = {
    block(130, 0, 60, 60),
    block(40, -100, 60, 60),
    block(220, -200, 60, 60),
    block(100, -300, 60, 60),
    block(250, -400, 60, 60),
    block(20, -500, 60, 60),
    block(170, -600, 60, 60),
    block(80, -700, 60, 60),
    block(230, -800, 60, 60),
    block(140, -900, 60, 60),
    block(60, -1000, 60, 60),
    block(-160, -1150, 200, 11),
    block(140, -1150, 200, 11),
    moveYoko(80, -1300, 60, 60, 130, 1),
    block(-60, -1400, 200, 11),
    block(240, -1400, 200, 11),
    moveYoko(80, -1550, 60, 60, 130, 1),
    block(-160, -1650, 200, 11),
    block(140, -1650, 200, 11),
    moveYoko(80, -1800, 60, 60, 130, 1),
    block(-60, -1900, 200, 11),
    block(240, -1900, 200, 11),
    block(-130, -2300, 230, 230),
    block(190, -2300, 230, 230),
    block(-110, -2700, 230, 230),
    block(200, -2700, 230, 230),
    goal(-2850),
};

// Staggered blocks, a column of sliders that sweep the whole width, and four pairs.
const Placement kRound6[] = {
    block(-80, 0, 230, 80),
    block(170, -160, 230, 80),
    block(-80, -320, 230, 80),
    block(170, -480, 230, 80),
    block(-80, -640, 230, 80),
    block(170, -800, 230, 80),
    moveYoko(10, -1020, 60, 60, 240, 1.6f),
    moveYoko(10, -1190, 60, 60, 240, 1.6f),
    moveYoko(10, -1360, 60, 60, 240, 1.6f),
    moveYoko(10, -1530, 60, 60, 240, 1.6f),
    moveYoko(10, -1700, 60, 60, 240, 1.6f),
    moveYoko(10, -1870, 60, 60, 240, 1.6f),
    moveYoko(10, -2040, 60, 60, 240, 1.6f),
    block(-160, -2250, 230, 80),
    block(160, -2250, 230, 80),
    block(-70, -2450, 230, 80),
    block(250, -2450, 230, 80),
    block(-170, -2650, 230, 80),
    block(150, -2650, 230, 80),
    block(-115, -2850, 230, 80),
    block(200, -2850, 230, 80),
    goal(-3000),
};

// Crows from alternate sides, a channel with blocks left and right inside it, long bars.
const Placement kRound7[] = {
    karasu(0, 3.4f, 170, false),
    karasu(-150, 3.4f, 230, true),
    karasu(-300, 3.4f, 190, false),
    karasu(-450, 3.4f, 210, true),
    karasu(-600, 3.4f, 180, false),
    karasu(-750, 3.4f, 220, true),
    karasu(-900, 3.4f, 200, false),
    block(-140, -1300, 230, 230),
    block(230, -1300, 230, 230),
    block(-140, -1520, 230, 230),
    block(230, -1520, 230, 230),
    block(-140, -1740, 230, 230),
    block(230, -1740, 230, 230),
    block(-140, -1960, 230, 230),
    block(230, -1960, 230, 230),
    block(100, -1140, 60, 60),
    block(160, -1290, 60, 60),
    block(100, -1440, 60, 60),
    block(160, -1590, 60, 60),
    block(100, -1740, 60, 60),
    block(160, -1890, 60, 60),
    block(-50, -2150, 300, 11),
    block(70, -2350, 300, 11),
    block(-50, -2550, 300, 11),
    block(70, -2750, 300, 11),
    block(-50, -2950, 300, 11),
    block(70, -3150, 300, 11),
    goal(-3280),
};

// A tight corridor winding left and right, three pairs of sliding blocks that move its gap,
// and blocks each with a crow just below.
const Placement kRound8[] = {
    block(-80, 50, 200, 11),
    block(200, 50, 200, 11),
    block(-45, -10, 200, 11),
    block(235, -10, 200, 11),
    block(-20, -70, 200, 11),
    block(260, -70, 200, 11),
    block(-10, -130, 200, 11),
    block(270, -130, 200, 11),
    block(-25, -190, 200, 11),
    block(255, -190, 200, 11),
    block(-55, -250, 200, 11),
    block(225, -250, 200, 11),
    block(-90, -310, 200, 11),
    block(190, -310, 200, 11),
    block(-125, -370, 200, 11),
    block(155, -370, 200, 11),
    block(-145, -430, 200, 11),
    block(135, -430, 200, 11),
    block(-150, -490, 200, 11),
    block(130, -490, 200, 11),
    block(-130, -550, 200, 11),
    block(150, -550, 200, 11),
    block(-95, -610, 200, 11),
    block(185, -610, 200, 11),
    block(-60, -670, 200, 11),
    block(220, -670, 200, 11),
    block(-25, -730, 200, 11),
    block(255, -730, 200, 11),
    block(-10, -790, 200, 11),
    block(270, -790, 200, 11),
    block(-15, -850, 200, 11),
    block(265, -850, 200, 11),
    moveYoko(-180, -1300, 230, 230, 100, 0.9f),
    moveYoko(180, -1300, 230, 230, 100, 0.9f),
    moveYoko(-180, -1700, 230, 230, 100, 1.3f),
    moveYoko(180, -1700, 230, 230, 100, 1.3f),
    moveYoko(-180, -2100, 230, 230, 100, 1.7f),
    moveYoko(180, -2100, 230, 230, 100, 1.7f),
    block(30, -2350, 60, 60),
    karasu(-2420, 3.4f, 200, false),
    block(230, -2550, 60, 60),
    karasu(-2620, 3.4f, 190, true),
    block(30, -2750, 60, 60),
    karasu(-2820, 3.4f, 210, false),
    block(230, -2950, 60, 60),
    karasu(-3020, 3.4f, 180, true),
    block(30, -3150, 60, 60),
    karasu(-3220, 3.4f, 220, false),
    goal(-3400),
};

// A switchback of bars with posts at their inner ends, crows between pairs of blocks, and
// short bars scattered down to the sea.
const Placement kRound9[] = {
    block(150, 0, 300, 11),
    block(150, -65, 11, 100),
    block(-140, -200, 300, 11),
    block(150, -265, 11, 100),
    block(150, -400, 300, 11),
    block(150, -465, 11, 100),
    block(-140, -600, 300, 11),
    block(150, -665, 11, 100),
    block(150, -800, 300, 11),
    block(150, -865, 11, 100),
    block(-140, -1000, 300, 11),
    block(150, -1065, 11, 100),
    block(-180, -1250, 300, 80),
    block(210, -1250, 300, 80),
    karasu(-1360, 3.4f, 190, false),
    karasu(-1430, 3.4f, 210, true),
    karasu(-1500, 3.4f, 230, false),
    block(-240, -1650, 300, 80),
    block(150, -1650, 300, 80),
    karasu(-1760, 3.4f, 180, true),
    karasu(-1830, 3.4f, 200, false),
    karasu(-1900, 3.4f, 220, true),
    block(-130, -2050, 300, 80),
    block(260, -2050, 300, 80),
    karasu(-2160, 3.4f, 190, false),
    karasu(-2230, 3.4f, 210, true),
    karasu(-2300, 3.4f, 230, false),
    block(-190, -2450, 300, 80),
    block(200, -2450, 300, 80),
    block(150, -2650, 100, 11),
    block(-60, -2700, 100, 11),
    block(145, -2750, 100, 11),
    block(-15, -2800, 100, 11),
    block(260, -2850, 100, 11),
    block(100, -2900, 100, 11),
    block(265, -2950, 100, 11),
    block(15, -3000, 100, 11),
    block(170, -3050, 100, 11),
    block(-40, -3100, 100, 11),
    block(155, -3150, 100, 11),
    block(0, -3200, 100, 11),
    block(250, -3250, 100, 11),
    block(95, -3300, 100, 11),
    block(255, -3350, 100, 11),
    block(50, -3400, 100, 11),
    goal(-3500),
};

// A flock of crows in two interleaved series, pairs of big blocks narrowing into a channel
// with sliding bars.
const Placement kRound10[] = {
    karasu(0, 3, 260, true),
    karasu(-50, 4, 180, true),
    karasu(-100, 3, 260, true),
    karasu(-150, 4, 180, true),
    karasu(-200, 3, 260, true),
    karasu(-250, 4, 180, true),
    karasu(-300, 3, 260, true),
    karasu(-350, 4, 180, true),
    karasu(-400, 3, 260, false),
    karasu(-450, 4, 180, false),
    karasu(-500, 3, 260, false),
    karasu(-550, 4, 180, false),
    karasu(-600, 3, 260, false),
    karasu(-650, 4, 180, false),
    karasu(-700, 3, 260, false),
    karasu(-750, 4, 180, false),
    karasu(-800, 3, 260, true),
    karasu(-850, 4, 180, true),
    karasu(-900, 3, 260, true),
    karasu(-950, 4, 180, true),
    karasu(-1000, 3, 260, true),
    karasu(-1050, 4, 180, true),
    karasu(-1100, 3, 260, true),
    karasu(-1150, 4, 180, true),
    block(-120, -1600, 230, 230),
    block(200, -1600, 230, 230),
    block(-90, -1900, 230, 230),
    block(230, -1900, 230, 230),
    block(-130, -2200, 230, 230),
    block(190, -2200, 230, 230),
    block(-160, -2440, 230, 230),
    block(250, -2440, 230, 230),
    block(-160, -2660, 230, 230),
    block(250, -2660, 230, 230),
    block(-160, -2880, 230, 230),
    block(250, -2880, 230, 230),
    block(-160, -3100, 230, 230),
    block(250, -3100, 230, 230),
    moveYoko(70, -2280, 60, 11, 120, 1.2f),
    moveYoko(70, -2480, 60, 11, 120, 1.5f),
    moveYoko(70, -2680, 60, 11, 120, 1.8f),
    moveYoko(70, -2880, 60, 11, 120, 2.1f),
    moveYoko(70, -3080, 60, 11, 120, 2.4f),
    goal(-3600),
};

// Nothing shows until the player is near: hidden rows, a column of fast sliders, hidden
// blocks scattered above the sea.
const Placement kRound11[] = {
    hide(120, -50, 150, 80, 200),
    hide(-170, -250, 230, 80, 200),
    hide(150, -250, 230, 80, 200),
    hide(-60, -550, 230, 80, 200),
    hide(260, -550, 230, 80, 200),
    hide(-140, -850, 230, 80, 200),
    hide(180, -850, 230, 80, 200),
    hide(-80, -1150, 230, 80, 200),
    hide(240, -1150, 230, 80, 200),
    moveYoko(10, -1360, 60, 60, 240, 1.6f),
    moveYoko(10, -1520, 60, 60, 240, 2.1f),
    moveYoko(10, -1680, 60, 60, 240, 2.6f),
    moveYoko(10, -1840, 60, 60, 240, 1.6f),
    moveYoko(10, -2000, 60, 60, 240, 2.1f),
    moveYoko(10, -2160, 60, 60, 240, 2.6f),
    moveYoko(10, -2320, 60, 60, 240, 2.1f),
    moveYoko(10, -2480, 60, 60, 240, 1.6f),
    hide(140, -2700, 60, 60, 250),
    hide(40, -2800, 60, 60, 250),
    hide(220, -2900, 60, 60, 250),
    hide(100, -3000, 60, 60, 250),
    hide(250, -3100, 60, 60, 250),
    hide(30, -3200, 60, 60, 250),
    hide(180, -3300, 60, 60, 250),
    hide(90, -3400, 60, 60, 250),
    hide(200, -3500, 60, 60, 250),
    goal(-3650),
};

// A small maze, rows in which a hidden bar closes one of two gaps, and lines of crows that
// set off one after another between pairs of blocks.
const Placement kRound12[] = {
    block(-15, 50, 100, 11),
    block(180, 50, 100, 11),
    block(75, -60, 11, 100),
    block(155, -60, 11, 100),
    block(-5, -150, 100, 11),
    block(165, -120, 60, 11),
    block(240, -300, 11, 100),
    block(150, -300, 11, 100),
    block(95, -330, 100, 11),
    block(240, -420, 100, 11),
    block(50, -440, 60, 11),
    block(55, -600, 11, 100),
    block(135, -600, 11, 100),
    block(115, -560, 100, 11),
    block(-30, -700, 100, 11),
    block(180, -700, 60, 11),
    block(250, -860, 11, 100),
    block(150, -880, 11, 100),
    block(90, -830, 100, 11),
    block(35, -950, 100, 11),
    block(195, -950, 100, 11),
    block(-30, -1200, 100, 11),
    block(130, -1200, 60, 11),
    block(250, -1200, 100, 11),
    hide(70, -1200, 60, 11, 150),
    block(-30, -1400, 100, 11),
    block(130, -1400, 60, 11),
    block(250, -1400, 100, 11),
    hide(190, -1400, 60, 11, 147),
    block(-30, -1600, 100, 11),
    block(130, -1600, 60, 11),
    block(250, -1600, 100, 11),
    hide(70, -1600, 60, 11, 144),
    block(-30, -1800, 100, 11),
    block(130, -1800, 60, 11),
    block(250, -1800, 100, 11),
    hide(70, -1800, 60, 11, 141),
    block(-30, -2000, 100, 11),
    block(130, -2000, 60, 11),
    block(250, -2000, 100, 11),
    hide(190, -2000, 60, 11, 138),
    block(-30, -2200, 100, 11),
    block(130, -2200, 60, 11),
    block(250, -2200, 100, 11),
    hide(70, -2200, 60, 11, 135),
    block(-10, -2500, 150, 150),
    block(220, -2500, 150, 150),
    karasu(-2535, 3, 0, true),
    karasu(-2535, 3, 100, true),
    karasu(-2535, 3, 200, true),
    karasu(-2535, 3, 300, true),
    karasu(-2535, 3, 400, true),
    karasu(-2535, 3, 500, true),
    block(-30, -2720, 150, 150),
    block(200, -2720, 150, 150),
    karasu(-2755, 3, 0, false),
    karasu(-2755, 3, 100, false),
    karasu(-2755, 3, 200, false),
    karasu(-2755, 3, 300, false),
    karasu(-2755, 3, 400, false),
    karasu(-2755, 3, 500, false),
    block(-70, -2940, 150, 150),
    block(170, -2940, 150, 150),
    karasu(-2975, 3.5f, 0, true),
    karasu(-2975, 3.5f, 100, true),
    karasu(-2975, 3.5f, 200, true),
    karasu(-2975, 3.5f, 300, true),
    karasu(-2975, 3.5f, 400, true),
    karasu(-2975, 3.5f, 500, true),
    block(-70, -3160, 150, 150),
    block(170, -3160, 150, 150),
    karasu(-3195, 3.5f, 0, false),
    karasu(-3195, 3.5f, 100, false),
    karasu(-3195, 3.5f, 200, false),
    karasu(-3195, 3.5f, 300, false),
    karasu(-3195, 3.5f, 400, false),
    karasu(-3195, 3.5f, 500, false),
    block(-50, -3380, 150, 150),
    block(180, -3380, 150, 150),
    goal(-3500),
};

// A longer, tighter winding corridor, faster sliding pairs, and quick crows.
const Placement kRound13[] = {
    block(-90, 50, 200, 11),
    block(210, 50, 200, 11),
    block(-55, 0, 200, 11),
    block(245, 0, 200, 11),
    block(-30, -50, 200, 11),
    block(270, -50, 200, 11),
    block(-15, -100, 200, 11),
    block(285, -100, 200, 11),
    block(-10, -150, 200, 11),
    block(290, -150, 200, 11),
    block(-20, -200, 200, 11),
    block(280, -200, 200, 11),
    block(-45, -250, 200, 11),
    block(255, -250, 200, 11),
    block(-75, -300, 200, 11),
    block(225, -300, 200, 11),
    block(-105, -350, 200, 11),
    block(195, -350, 200, 11),
    block(-140, -400, 200, 11),
    block(160, -400, 200, 11),
    block(-160, -450, 200, 11),
    block(140, -450, 200, 11),
    block(-170, -500, 200, 11),
    block(130, -500, 200, 11),
    block(-165, -550, 200, 11),
    block(135, -550, 200, 11),
    block(-150, -600, 200, 11),
    block(150, -600, 200, 11),
    block(-120, -650, 200, 11),
    block(180, -650, 200, 11),
    block(-90, -700, 200, 11),
    block(210, -700, 200, 11),
    block(-55, -750, 200, 11),
    block(245, -750, 200, 11),
    block(-30, -800, 200, 11),
    block(270, -800, 200, 11),
    block(-15, -850, 200, 11),
    block(285, -850, 200, 11),
    block(-10, -900, 200, 11),
    block(290, -900, 200, 11),
    block(-20, -950, 200, 11),
    block(280, -950, 200, 11),
    moveYoko(-190, -1300, 230, 230, 120, 1.1f),
    moveYoko(160, -1300, 230, 230, 120, 1.1f),
    moveYoko(-190, -1700, 230, 230, 120, 1.5f),
    moveYoko(160, -1700, 230, 230, 120, 1.5f),
    moveYoko(-190, -2100, 230, 230, 120, 1.9f),
    moveYoko(160, -2100, 230, 230, 120, 1.9f),
    karasu(-2300, 2.5f, 150, false),
    karasu(-2430, 2.5f, 130, true),
    karasu(-2560, 2.5f, 160, false),
    karasu(-2690, 2.5f, 120, true),
    karasu(-2820, 2.5f, 170, false),
    karasu(-2950, 2.5f, 140, true),
    karasu(-3080, 2.5f, 150, false),
    karasu(-3210, 2.5f, 130, true),
    karasu(-3340, 2.5f, 160, false),
    karasu(-3470, 2.5f, 140, true),
    karasu(-3600, 2.5f, 150, false),
    goal(-3750),
};

// A maze of bars, big blocks with hidden ones beside the way between them, and pairs whose
// gap narrows down to the goal.
const Placement kRound14[] = {
    block(-50, 20, 100, 11),
    block(50, 20, 100, 11),
    block(250, 20, 100, 11),
    block(-30, -130, 100, 11),
    block(170, -130, 100, 11),
    block(270, -130, 100, 11),
    block(40, -260, 11, 200),
    block(-40, -280, 100, 11),
    block(60, -280, 100, 11),
    block(260, -280, 100, 11),
    block(270, -410, 11, 100),
    block(-40, -430, 100, 11),
    block(160, -430, 100, 11),
    block(260, -430, 100, 11),
    block(175, -560, 11, 100),
    block(-80, -580, 100, 11),
    block(120, -580, 100, 11),
    block(220, -580, 100, 11),
    block(90, -850, 300, 80),
    block(-80, -1250, 300, 80),
    block(90, -1650, 300, 80),
    block(-80, -2050, 300, 80),
    block(90, -2450, 300, 80),
    hide(90, -990, 60, 60, 180),
    hide(250, -1060, 60, 60, 180),
    hide(170, -1390, 60, 60, 180),
    hide(10, -1460, 60, 60, 180),
    hide(90, -1790, 60, 60, 180),
    hide(250, -1860, 60, 60, 180),
    hide(170, -2190, 60, 60, 180),
    hide(10, -2260, 60, 60, 180),
    block(-155, -2840, 230, 230),
    block(245, -2840, 230, 230),
    block(130, -2740, 60, 60),
    block(-135, -3080, 230, 230),
    block(225, -3080, 230, 230),
    block(-115, -3320, 230, 230),
    block(205, -3320, 230, 230),
    block(-95, -3560, 230, 230),
    block(185, -3560, 230, 230),
    goal(-3700),
};

// Four groups of crows, a centre line with hidden bars against it, and winding long bars.
const Placement kRound15[] = {
    karasu(0, 3, 50, true),
    karasu(-50, 3, 140, true),
    karasu(-100, 3, 230, true),
    karasu(-150, 3, 320, true),
    karasu(-200, 3, 410, true),
    karasu(-250, 3, 50, false),
    karasu(-300, 3, 140, false),
    karasu(-350, 3, 230, false),
    karasu(-400, 3, 320, false),
    karasu(-450, 3, 410, false),
    karasu(-500, 3, 50, true),
    karasu(-550, 3, 140, true),
    karasu(-600, 3, 230, true),
    karasu(-650, 3, 320, true),
    karasu(-700, 3, 410, true),
    karasu(-750, 3, 50, false),
    karasu(-800, 3, 140, false),
    karasu(-850, 3, 230, false),
    karasu(-900, 3, 320, false),
    karasu(-950, 3, 410, false),
    block(155, -1100, 11, 60),
    block(155, -1250, 11, 60),
    hide(5, -1200, 150, 11, 125),
    block(155, -1400, 11, 60),
    hide(166, -1350, 150, 11, 130),
    block(155, -1550, 11, 60),
    hide(166, -1500, 150, 11, 125),
    block(155, -1700, 11, 60),
    hide(5, -1650, 150, 11, 130),
    block(155, -1850, 11, 60),
    hide(166, -1800, 150, 11, 125),
    block(155, -2000, 11, 60),
    hide(5, -1950, 150, 11, 130),
    block(155, -2150, 11, 60),
    block(140, -2350, 300, 11),
    block(-120, -2470, 300, 11),
    block(150, -2590, 300, 11),
    block(-130, -2710, 300, 11),
    block(130, -2830, 300, 11),
    block(-110, -2950, 300, 11),
    block(150, -3070, 300, 11),
    block(-140, -3190, 300, 11),
    block(140, -3310, 300, 11),
    block(-120, -3430, 300, 11),
    block(150, -3550, 300, 11),
    block(-130, -3670, 300, 11),
    goal(-3870),
};

// Rows of a block and a hidden twin, crows in diagonal runs, and many short bars.
const Placement kRound16[] = {
    block(40, 0, 60, 60),
    hide(200, 0, 60, 60, 180),
    block(220, -130, 60, 60),
    hide(60, -130, 60, 60, 180),
    block(120, -260, 60, 60),
    hide(250, -260, 60, 60, 180),
    block(10, -390, 60, 60),
    hide(150, -390, 60, 60, 180),
    block(240, -520, 60, 60),
    hide(90, -520, 60, 60, 180),
    block(150, -650, 60, 60),
    hide(20, -650, 60, 60, 180),
    block(60, -780, 60, 60),
    hide(230, -780, 60, 60, 180),
    block(250, -910, 60, 60),
    hide(130, -910, 60, 60, 180),
    block(100, -1040, 60, 60),
    hide(10, -1040, 60, 60, 180),
    block(200, -1170, 60, 60),
    hide(110, -1170, 60, 60, 180),
    karasu(-1300, 4.5f, 140, true),
    karasu(-1340, 4.5f, 180, true),
    karasu(-1380, 4.5f, 220, true),
    karasu(-1420, 4.5f, 260, true),
    karasu(-1510, 4.5f, 350, true),
    karasu(-1550, 4.5f, 390, true),
    karasu(-1590, 4.5f, 430, true),
    karasu(-1630, 4.5f, 470, true),
    karasu(-1670, 4.5f, 140, false),
    karasu(-1710, 4.5f, 180, false),
    karasu(-1750, 4.5f, 220, false),
    karasu(-1790, 4.5f, 260, false),
    karasu(-1880, 4.5f, 350, false),
    karasu(-1920, 4.5f, 390, false),
    karasu(-1960, 4.5f, 430, false),
    karasu(-2000, 4.5f, 470, false),
    karasu(-2040, 4.5f, 140, true),
    karasu(-2080, 4.5f, 180, true),
    karasu(-2120, 4.5f, 220, true),
    karasu(-2160, 4.5f, 260, true),
    karasu(-2250, 4.5f, 350, true),
    karasu(-2290, 4.5f, 390, true),
    karasu(-2330, 4.5f, 430, true),
    karasu(-2370, 4.5f, 470, true),
    karasu(-2410, 4.5f, 140, false),
    karasu(-2450, 4.5f, 180, false),
    karasu(-2490, 4.5f, 220, false),
    karasu(-2530, 4.5f, 260, false),
    karasu(-2620, 4.5f, 350, false),
    karasu(-2660, 4.5f, 390, false),
    karasu(-2700, 4.5f, 430, false),
    karasu(-2740, 4.5f, 470, false),
    block(180, -2950, 100, 11),
    block(-30, -2990, 100, 11),
    block(130, -3030, 100, 11),
    block(-65, -3070, 100, 11),
    block(95, -3110, 100, 11),
    block(-65, -3150, 100, 11),
    block(165, -3190, 100, 11),
    block(0, -3230, 100, 11),
    block(250, -3270, 100, 11),
    block(90, -3310, 100, 11),
    block(275, -3350, 100, 11),
    block(100, -3390, 100, 11),
    block(260, -3430, 100, 11),
    block(25, -3470, 100, 11),
    block(185, -3510, 100, 11),
    block(-40, -3550, 100, 11),
    block(120, -3590, 100, 11),
    block(-45, -3630, 100, 11),
    block(150, -3670, 100, 11),
    block(-10, -3710, 100, 11),
    block(220, -3750, 100, 11),
    block(60, -3790, 100, 11),
    block(255, -3830, 100, 11),
    block(100, -3870, 100, 11),
    block(255, -3910, 100, 11),
    block(65, -3950, 100, 11),
    goal(-4100),
};

// Lines of blocks with crows (one very fast), a channel with blocks inside, and a long run
// of short sliders.
const Placement kRound17[] = {
    block(-100, 0, 230, 80),
    block(220, 0, 230, 80),
    karasu(-150, 3.3f, 200, true),
    block(-150, -300, 230, 80),
    block(170, -300, 230, 80),
    karasu(-450, 1, 90, false),
    block(-90, -600, 230, 80),
    block(230, -600, 230, 80),
    karasu(-750, 3, 220, true),
    block(-170, -900, 230, 80),
    block(150, -900, 230, 80),
    karasu(-1050, 3.5f, 200, false),
    block(-170, -1300, 230, 230),
    block(260, -1300, 230, 230),
    block(-170, -1520, 230, 230),
    block(260, -1520, 230, 230),
    block(-170, -1740, 230, 230),
    block(260, -1740, 230, 230),
    block(-170, -1960, 230, 230),
    block(260, -1960, 230, 230),
    block(-170, -2180, 230, 230),
    block(260, -2180, 230, 230),
    block(200, -1150, 60, 60),
    block(80, -1255, 60, 60),
    block(185, -1360, 60, 60),
    block(160, -1465, 60, 60),
    block(60, -1570, 60, 60),
    block(75, -1675, 60, 60),
    block(180, -1780, 60, 60),
    block(185, -1885, 60, 60),
    block(80, -1990, 60, 60),
    block(70, -2095, 60, 60),
    moveYoko(10, -2350, 60, 60, 80, 2),
    moveYoko(100, -2470, 60, 60, 80, 1.5f),
    moveYoko(10, -2590, 60, 60, 80, 1),
    moveYoko(100, -2710, 60, 60, 80, 2),
    moveYoko(10, -2830, 60, 60, 80, 1.5f),
    moveYoko(190, -2950, 60, 60, 80, 1),
    moveYoko(100, -3070, 60, 60, 80, 2),
    moveYoko(190, -3190, 60, 60, 80, 1.5f),
    moveYoko(100, -3310, 60, 60, 80, 1),
    moveYoko(190, -3430, 60, 60, 80, 2),
    moveYoko(10, -3550, 60, 60, 80, 1.5f),
    moveYoko(100, -3670, 60, 60, 80, 1),
    moveYoko(10, -3790, 60, 60, 80, 2),
    moveYoko(100, -3910, 60, 60, 80, 1.5f),
    goal(-4050),
};

// Winding hidden bars, pairs whose gap steps left and narrows, and crows from both sides.
const Placement kRound18[] = {
    hide(140, 10, 300, 11, 180),
    hide(-120, -120, 300, 11, 180),
    hide(150, -250, 300, 11, 180),
    hide(-110, -380, 300, 11, 180),
    hide(130, -510, 300, 11, 180),
    hide(145, -640, 300, 11, 180),
    hide(-125, -770, 300, 11, 180),
    hide(-110, -900, 300, 11, 180),
    hide(140, -1030, 300, 11, 180),
    hide(-115, -1160, 300, 11, 180),
    hide(135, -1280, 300, 11, 180),
    hide(-130, -1400, 300, 11, 180),
    block(-30, -1800, 230, 230),
    block(270, -1800, 230, 230),
    block(-70, -2100, 230, 230),
    block(223, -2100, 230, 230),
    block(-110, -2400, 230, 230),
    block(177, -2400, 230, 230),
    block(-150, -2700, 230, 230),
    block(130, -2700, 230, 230),
    karasu(-2950, 3.4f, 200, true),
    karasu(-3050, 3.4f, 210, false),
    karasu(-3150, 3.4f, 190, true),
    karasu(-3250, 3.4f, 220, false),
    karasu(-3350, 3.4f, 200, true),
    karasu(-3450, 3.4f, 230, false),
    karasu(-3550, 3.4f, 190, true),
    karasu(-3650, 3.4f, 210, false),
    karasu(-3750, 3.4f, 200, true),
    karasu(-3850, 3.4f, 220, false),
    goal(-4000),
};

// Bars closing in on each other, lines of crows that fly in a train, and a maze of bars and
// posts to close.
const Placement kRound19[] = {
    block(160, 0, 300, 11),
    block(-140, -100, 300, 11),
    block(160, -198, 300, 11),
    block(-140, -294, 300, 11),
    block(160, -389, 300, 11),
    block(-140, -482, 300, 11),
    block(160, -573, 300, 11),
    block(-140, -662, 300, 11),
    block(160, -749, 300, 11),
    block(-140, -834, 300, 11),
    block(160, -918, 300, 11),
    block(-140, -1000, 300, 11),
    block(160, -1080, 300, 11),
    karasu(-1250, 3, 0, true),
    karasu(-1250, 3, 90, true),
    karasu(-1250, 3, 180, true),
    karasu(-1250, 3, 270, true),
    karasu(-1250, 3, 360, true),
    karasu(-1250, 3, 450, true),
    karasu(-1450, 3, 0, false),
    karasu(-1450, 3, 80, false),
    karasu(-1450, 3, 160, false),
    karasu(-1450, 3, 240, false),
    karasu(-1450, 3, 320, false),
    karasu(-1450, 3, 400, false),
    karasu(-1650, 3, 0, true),
    karasu(-1650, 3, 70, true),
    karasu(-1650, 3, 140, true),
    karasu(-1650, 3, 210, true),
    karasu(-1650, 3, 280, true),
    karasu(-1650, 3, 350, true),
    karasu(-1650, 3, 420, true),
    karasu(-1850, 3, 0, false),
    karasu(-1850, 3, 65, false),
    karasu(-1850, 3, 130, false),
    karasu(-1850, 3, 195, false),
    karasu(-1850, 3, 260, false),
    karasu(-1850, 3, 325, false),
    karasu(-1850, 3, 390, false),
    karasu(-1850, 3, 455, false),
    karasu(-2050, 3, 0, true),
    karasu(-2050, 3, 60, true),
    karasu(-2050, 3, 120, true),
    karasu(-2050, 3, 180, true),
    karasu(-2050, 3, 240, true),
    karasu(-2050, 3, 300, true),
    karasu(-2050, 3, 360, true),
    karasu(-2050, 3, 420, true),
    block(-150, -2350, 300, 11),
    block(50, -2500, 11, 150),
    block(160, -2510, 300, 11),
    block(250, -2660, 11, 150),
    block(-190, -2670, 300, 11),
    block(40, -2820, 11, 150),
    block(170, -2830, 300, 11),
    block(260, -2980, 11, 150),
    block(-170, -2990, 300, 11),
    block(30, -3140, 11, 150),
    block(150, -3150, 300, 11),
    block(250, -3300, 11, 150),
    block(-200, -3300, 300, 11),
    goal(-3400),
};

// Sliders and crows by turns, a long fall through hidden blocks, and a narrow gate. The sliders
// are 160 apart and 60 high, which leaves 100 points between two, and each crow's y is the middle
// of such a space: -50 lies between the bottom at 0 and the next top at -100. The hidden blocks
// then come every 70 points. The closing pair leaves only x 135 to 185 open, and the last hidden
// block, x 130 to 190, lies right across that gap 180 points further down.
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
    // Points into one of the constant tables above and owns nothing, so a Course can be copied
    // freely and never has to be released. Null when there is no course.
    const Placement* placements;
    // Number of entries, the goal line included. With a null table it is 0, so a loop bounded by
    // it never touches the pointer.
    int count;
};

// Taking the array by reference lets the compiler work out N, so no length is written by hand and
// a table can grow or shrink without another edit. A plain pointer would not match, as its length
// is already lost.
template <int N>
constexpr Course course(const Placement (&placements)[N]) {
    // For kRound1, with six blocks and a goal line, this gives a count of 7.
    return {placements, N};
}

// The position is the round: entry 0 belongs to kFirstRound, entry 1 to the round after it, and so
// on. Swapping two entries swaps the courses of two rounds, and nothing at compile time would
// notice. The array deduces its own length from the list.
const std::array kCourses = {
    course(kRound1),  course(kRound2),  course(kRound3),  course(kRound4),  course(kRound5),
    course(kRound6),  course(kRound7),  course(kRound8),  course(kRound9),  course(kRound10),
    course(kRound11), course(kRound12), course(kRound13), course(kRound14), course(kRound15),
    course(kRound16), course(kRound17), course(kRound18), course(kRound19), course(kRound20),
};
// Both ends of the range are rounds, hence the + 1; with the 20 courses listed, the two constants
// must lie 19 apart. courseOf() relies on this, because it checks a round against the constants
// and not against the array. A new round therefore needs its table, its entry above and a changed
// constant together, or the build stops here.
static_assert(kCourses.size() == kLastRound - kFirstRound + 1, "one course a round");

// The one way from a round number to its table. createMap(), placementCount() and courseDigest()
// all go through it, so they agree on which rounds exist and on what happens to one that does not.
Course courseOf(int round) {
    // Empty braces give a null pointer and a count of 0, which callers can treat as a course
    // without placements. The test has to come before the subtraction below: a round under
    // kFirstRound would give a negative number, turned by the cast into a huge index, and
    // operator[] does not check its range.
    if (round < kFirstRound || round > kLastRound) return {};
    // kFirstRound gives index 0 and so kRound1; kLastRound gives index 19 and so kRound20.
    return kCourses[static_cast<size_t>(round - kFirstRound)];
}

// Calls the one factory that matches the placement's kind. It can stay a free function because the
// placement factories are public in Haikei, and it takes the base class since it needs nothing of
// Haikei1. The factories may be called only while the course is being built, and the same holds
// for this function.
void place(Haikei& world, const Placement& p) {
    // There is no default case, so a kind without a case of its own would place nothing at all.
    switch (p.kind) {
        case Placement::Block:
            // For the first entry of round 1 this is createBlock(-40, -50, 230, 80).
            world.createBlock(p.x, p.y, p.w, p.h);
            break;
        case Placement::HideBlock:
            // Has to name kyori, which createBlock() has no parameter for; isRight and speed are
            // left out.
            world.createHideBlock(p.x, p.y, p.w, p.h, p.kyori);
            break;
        case Placement::MoveYoko:
            // Passes the fields in the order Placement stores them, kyori ahead of speed.
            world.createMoveYoko(p.x, p.y, p.w, p.h, p.kyori, p.speed);
            break;
        case Placement::MoveTate:
            // Takes the same arguments as the sliding block above, so the two kinds differ in
            // nothing but the factory they reach.
            world.createMoveTate(p.x, p.y, p.w, p.h, p.kyori, p.speed);
            break;
        case Placement::Rotate:
            // Here x and y are the centre of the bar and not a corner, so an entry cannot be
            // turned from a block into a rotating bar by changing its kind alone. There is no
            // height to pass.
            world.createRotate(p.x, p.y, p.w, p.speed, p.isRight);
            break;
        case Placement::Karasu:
            // Speed goes before kyori here, unlike in the sliding blocks. Both convert to each
            // other's type, so a call with the two exchanged would still compile. The crow gets no
            // x, only the side flag.
            world.createKarasu(p.y, p.speed, p.kyori, p.isRight);
            break;
        case Placement::Goal:
            // Undoes the cast made in goal(). The value started as an int, so there is no fraction
            // to cut off: -1400 is stored as -1400.0 and arrives as -1400 again.
            world.createGoal(static_cast<int>(p.y));
            break;
    }
}

}  // namespace

// Only notes the round and builds nothing. The course has to wait for the loading, when the
// physics world exists to put bodies in and the object is complete, so that the virtual
// createMap() reaches the override below.
Haikei1::Haikei1(int round) {
    eng::log("Haikei1 コンストラクタ %d", round);
    // The parameter hides the inherited member of the same name, so this-> is needed; without it
    // the parameter would be assigned to itself and the world would stay at round 0. The value is
    // not checked here, as courseOf() deals with rounds out of range.
    this->round = round;
}

// The new world is fully constructed, with its round set, before load() starts on it; createMap()
// depends on that order. When the sprite fails, load() has already destroyed the world and returns
// null, which the cast leaves null, so callers must test the result and have nothing to clean up.
// The cast down to Haikei1 is right because load() is given a Haikei1.
Haikei1* Haikei1::create(int round) { return static_cast<Haikei1*>(load(new Haikei1(round))); }

// Overrides the empty course of the base class and runs as a step of the loading, after the
// physics world is made and before the player is. For a round out of range it places nothing, the
// goal line included.
void Haikei1::createMap() {
    eng::log("round : %d", round);
    // A light copy of a pointer and a count. Inside this function the variable hides the template
    // course() used for the table of courses.
    const Course course = courseOf(round);
    // Table order is creation order, for the physics bodies as for the sprites. Reordering a table
    // is thus a change to the course, even where the picture looks the same, and the digest shows
    // it as one.
    for (int i = 0; i < course.count; ++i) place(*this, course.placements[i]);
}

// Counts table entries, so the goal line is one of them: 7 for kRound1 and 10 for kRound2, with
// its nine blocks. An unknown round gives 0.
int Haikei1::placementCount(int round) { return courseOf(round).count; }

// Fingerprint of all that shapes a run of this round: its placements first, then the constants of
// the world. Two runs can be compared only where it is equal. It changes with any value in the
// table, with the order of the entries and with the world's rules, and it is worked out from the
// tables alone, without creating a world.
uint32_t Haikei1::courseDigest(int round) {
    const Course course = courseOf(round);
    // Returns before the world's constants are folded in, so an unknown round gives a plain 0
    // rather than a digest of the constants that would look like that of a real course.
    if (course.count == 0) return 0;
    // The standard starting value of 32-bit FNV-1a. Digests can only be compared when they start
    // from the same value, so changing it makes all stored ones useless.
    constexpr uint32_t kOffsetBasis = 2166136261u;
    // Carried from call to call: each fnv1a() below goes on from the result of the one before,
    // which makes the whole course count as one run of bytes.
    uint32_t hash = kOffsetBasis;
    // Field by field: the padding inside a Placement is not part of the course.
    for (int i = 0; i < course.count; ++i) {
        const Placement& p = course.placements[i];
        // Copied into an int because the size of an unscoped enum is left to the compiler; the
        // copy fixes how many bytes are hashed.
        const int kind = p.kind;
        // Widened to an int of 1 or 0, so the flag adds bytes of a fixed form instead of whatever
        // a bool takes up.
        const int isRight = p.isRight ? 1 : 0;
        // From here on the order of the calls is part of the result, because FNV-1a depends on the
        // order of its bytes. With 4-byte ints and floats a placement adds 32 bytes, so the seven
        // of kRound1 make 224.
        hash = fnv1a(&kind, sizeof kind, hash);
        // Floats are hashed by their bits in memory, not by a rounded value, so even the smallest
        // change to a coordinate shows.
        hash = fnv1a(&p.x, sizeof p.x, hash);
        hash = fnv1a(&p.y, sizeof p.y, hash);
        // Hashed for crows and goal lines as well, whose sizes are the zeros their helpers fill
        // in. Another filler there would change the digests without moving anything on the course.
        hash = fnv1a(&p.w, sizeof p.w, hash);
        hash = fnv1a(&p.h, sizeof p.h, hash);
        hash = fnv1a(&p.kyori, sizeof p.kyori, hash);
        // speed is hashed after kyori, as in Placement and unlike in the arguments of karasu().
        hash = fnv1a(&p.speed, sizeof p.speed, hash);
        // The last field. One added to Placement needs a line here too, or two courses that differ
        // only in it would share a digest.
        hash = fnv1a(&isRight, sizeof isRight, hash);
    }
    // The constants come last, on top of the course. The same table under another physics or
    // steering constant thus gives another digest, and a run recorded under the old rules is not
    // taken for one that can be replayed.
    return digestWorld(hash);
}
