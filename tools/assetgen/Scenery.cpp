// The character, the crow and the sky, sea and cloud pieces.
#include "Scenery.h"

#include <cmath>

#include "Shapes.h"

namespace quib::art {
namespace {

using namespace palette;

// Where the strings meet the canopy's hem, left to right.
constexpr double kHemY = 22;
// drawStrings pairs these with the hands by index: the first two strings go to the left hand, the
// last two to the right.
constexpr double kHemPoints[] = {5, 17, 33, 45};

// Leaves the canopy outline as the current path: the dome runs left to right and the hem comes
// back right to left. drawCanopy calls it twice, because filling uses the path up.
void canopyPath(cairo_t* cr) {
    cairo_move_to(cr, 3, kHemY);
    cairo_curve_to(cr, 3, 6, 14, 2, 25, 2);
    cairo_curve_to(cr, 36, 2, 47, 6, 47, kHemY);
    // The hem is scalloped: four shallow arches between the string points.
    const double xs[] = {47, 36, 25, 14, 3};
    // The control points lie 4 above the hem, which lifts the middle of each arch by 3. The first
    // arch runs from x = 47 to 36, with its middle at 41.5 and its top at y = 19.
    for (int i = 0; i < 4; ++i) {
        const double mid = (xs[i] + xs[i + 1]) / 2;
        cairo_curve_to(cr, mid + 3, kHemY - 4, mid - 3, kHemY - 4, xs[i + 1], kHemY);
    }
    cairo_close_path(cr);
}

void drawCanopy(cairo_t* cr) {
    canopyPath(cr);
    cairo_save(cr);
    // The clip keeps the path for the base fill and holds the gores and the highlight inside the
    // canopy.
    cairo_clip_preserve(cr);
    setSource(cr, kCanopy);
    cairo_fill(cr);
    // White gores fanning out from below the canopy's centre.
    setSource(cr, kWhite);
    // With y pointing down, angles between 180 and 360 degrees point up. Steps 0, 2 and 4 give
    // wedges from 195 to 225, 255 to 285 and 315 to 345 degrees, with the canopy colour showing
    // between them. Their length of 60 overshoots the dome on purpose of the clip, which trims it.
    for (int i = 0; i < 5; i += 2) {
        const double a0 = M_PI * (1.0 + (i + 0.5) / 6.0);
        const double a1 = M_PI * (1.0 + (i + 1.5) / 6.0);
        cairo_move_to(cr, 25, 34);
        cairo_line_to(cr, 25 + 60 * std::cos(a0), 34 + 60 * std::sin(a0));
        cairo_line_to(cr, 25 + 60 * std::cos(a1), 34 + 60 * std::sin(a1));
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // Highlight along the top.
    ellipse(cr, 19, 8, 9, 3);
    setSource(cr, kWhite.withAlpha(0.45));
    cairo_fill(cr);
    cairo_restore(cr);
    // The outline is stroked after the restore, since the clip would cut off the outer half of the
    // line.
    canopyPath(cr);
    setSource(cr, kInk);
    cairo_set_line_width(cr, kThinOutline);
    cairo_stroke(cr);
}

// Hand positions in the character's frame. Strings and arms both take them from here, so in the
// open-canopy pictures each string ends in a fist.
struct Pose {
    double leftHandX, leftHandY, rightHandX, rightHandY;
};

// Goal lifts both hands to y = 30, above the head's centre at 36, and Hit holds them unevenly.
// Plain and Miss share the default.
Pose poseFor(Look look) {
    switch (look) {
        case Look::Goal:
            return {12, 30, 38, 30};
        case Look::Hit:
            return {13, 40, 36, 36};
        default:
            return {15, 37, 35, 37};
    }
}

void drawStrings(cairo_t* cr, const Pose& pose) {
    setSource(cr, kInk.withAlpha(0.8));
    cairo_set_line_width(cr, 0.7);
    const double hands[][2] = {{pose.leftHandX, pose.leftHandY},
                               {pose.leftHandX, pose.leftHandY},
                               {pose.rightHandX, pose.rightHandY},
                               {pose.rightHandX, pose.rightHandY}};
    for (int i = 0; i < 4; ++i) {
        cairo_move_to(cr, kHemPoints[i], kHemY);
        cairo_line_to(cr, hands[i][0], hands[i][1]);
    }
    // One stroke for all four lines, so the translucent ink does not darken where two strings meet
    // at a hand.
    cairo_stroke(cr);
}

// The features are placed around the head that drawFigure puts at (25, 36) with radius 8, so
// moving the head means moving these too. Each case must use up its path before the cheeks are
// added.
void drawFace(cairo_t* cr, Look look) {
    setSource(cr, kInk);
    cairo_set_line_width(cr, 1.0);
    switch (look) {
        case Look::Plain:
            circle(cr, 22, 36, 1.2);
            circle(cr, 28, 36, 1.2);
            cairo_fill(cr);
            // Angles grow clockwise on screen because y points down, so 0.2 to 0.8 of pi is the
            // lower part of the circle: a smile.
            cairo_arc(cr, 25, 38.5, 2, 0.2 * M_PI, 0.8 * M_PI);
            cairo_stroke(cr);
            break;
        case Look::Hit:
            for (double x : {22.0, 28.0}) {
                cairo_move_to(cr, x - 1.3, 34.7);
                cairo_line_to(cr, x + 1.3, 37.3);
                cairo_move_to(cr, x + 1.3, 34.7);
                cairo_line_to(cr, x - 1.3, 37.3);
            }
            cairo_stroke(cr);
            circle(cr, 25, 40, 1.3);
            cairo_fill(cr);
            break;
        case Look::Goal:
            for (double x : {22.0, 28.0}) {
                cairo_move_to(cr, x - 1.5, 36.5);
                cairo_line_to(cr, x, 35);
                cairo_line_to(cr, x + 1.5, 36.5);
            }
            cairo_stroke(cr);
            cairo_move_to(cr, 22.5, 38.3);
            // Running backwards from pi to 0 passes through the bottom of the circle. Closing the
            // path adds the flat upper edge of an open, laughing mouth.
            cairo_arc_negative(cr, 25, 38.3, 2.5, M_PI, 0);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Look::Miss:
            for (double x : {22.0, 28.0}) {
                // Without a new sub-path, cairo would draw a line from the end of the first eye to
                // the start of the second.
                cairo_new_sub_path(cr);
                cairo_arc(cr, x, 36, 1.5, 0, 1.7 * M_PI);
            }
            cairo_stroke(cr);
            ellipse(cr, 25, 40, 1.2, 1.6);
            cairo_fill(cr);
            break;
    }
    // Cheeks.
    setSource(cr, kRed.withAlpha(0.35));
    circle(cr, 19.8, 38.6, 1.4);
    circle(cr, 30.2, 38.6, 1.4);
    cairo_fill(cr);
}

// Painted from back to front, since each part hides the edges of the one before: shoes, trousers,
// arms, hands, coat, head, hood and face. The coat covers the shoulder ends of the arms, and the
// head covers the coat's collar.
void drawFigure(cairo_t* cr, Look look, const Pose& pose) {
    // Shoes and trousers span the whole width of the collision body.
    roundedRect(cr, 18.5, 61.5, 13, 5.5, 2.5);
    fillAndStroke(cr, kInk.mix(kWhite, 0.15), kInk, kThinOutline);
    roundedRect(cr, 19.5, 53, 11, 10, 2);
    fillAndStroke(cr, kBlue.mix(kInk, 0.35), kInk, kThinOutline);
    // Arms, then the raincoat over them.
    setSource(cr, kInk);
    // Each arm is stroked twice: 4.2 wide in ink, then 2.4 wide in the coat's colour, which leaves
    // an outline of (4.2 - 2.4) / 2 = 0.9 on each side. The hands get the same line width.
    cairo_set_line_width(cr, 4.2);
    cairo_move_to(cr, 20, 46);
    cairo_line_to(cr, pose.leftHandX, pose.leftHandY);
    cairo_move_to(cr, 30, 46);
    cairo_line_to(cr, pose.rightHandX, pose.rightHandY);
    cairo_stroke(cr);
    setSource(cr, kSuit);
    cairo_set_line_width(cr, 2.4);
    cairo_move_to(cr, 20, 46);
    cairo_line_to(cr, pose.leftHandX, pose.leftHandY);
    cairo_move_to(cr, 30, 46);
    cairo_line_to(cr, pose.rightHandX, pose.rightHandY);
    cairo_stroke(cr);
    circle(cr, pose.leftHandX, pose.leftHandY, 1.8);
    circle(cr, pose.rightHandX, pose.rightHandY, 1.8);
    fillAndStroke(cr, kSkin, kInk, 0.9);
    roundedRect(cr, 18, 42, 14, 15, 4);
    fillAndStroke(cr, kSuit, kInk, kThinOutline);
    cairo_move_to(cr, 25, 45);
    cairo_line_to(cr, 25, 56);
    setSource(cr, kInk.withAlpha(0.5));
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    // Head with a hood in the coat's colour.
    circle(cr, 25, 36, 8);
    fillAndStroke(cr, kSkin, kInk, kThinOutline);
    // The arc goes over the top of the head from just above its left side to just above its right,
    // and the curve returns across the forehead to about where the arc began.
    cairo_arc(cr, 25, 36, 8, M_PI * 1.05, M_PI * 1.95);
    cairo_curve_to(cr, 30, 31.5, 20, 31.5, 17.1, 34.6);
    cairo_close_path(cr);
    fillAndStroke(cr, kSuit, kInk, kThinOutline);
    drawFace(cr, look);
    if (look == Look::Hit) {
        // Little stars of the bump beside the head.
        star(cr, 11, 31, 4, 1.6, 4);
        star(cr, 40, 29, 3.2, 1.3, 4);
        fillAndStroke(cr, kYellow, kInk, 0.8);
    }
}

}  // namespace

// Strings and canopy come first so that the figure covers the string ends. Once `collapse` is
// above 0 the look no longer sets the hands, only the face and the stars of a hit.
void drawCharacter(cairo_t* cr, Look look, double collapse) {
    const Pose pose = poseFor(look);
    cairo_save(cr);
    if (collapse > 0) {
        // The canopy sags, narrows and slumps to the right as it folds.
        cairo_save(cr);
        // Points pass through these calls in reverse: the pivot (25, 24) moves to the origin, then
        // the canopy is scaled, turned and moved to its new place. At a collapse of 1 the pivot
        // ends at (31, 38), with the canopy at 0.7 of its width and 0.4 of its height, turned by
        // 0.5 radians.
        cairo_translate(cr, 25 + 6 * collapse, 24 + 14 * collapse);
        cairo_rotate(cr, 0.5 * collapse);
        cairo_scale(cr, 1 - 0.3 * collapse, 1 - 0.6 * collapse);
        cairo_translate(cr, -25, -24);
        // These hand points are squashed and turned along with the canopy. The figure stays
        // outside that transform and has its own lowered hands.
        drawStrings(cr, Pose{22, 40, 28, 40});
        drawCanopy(cr);
        cairo_restore(cr);
    } else {
        drawStrings(cr, pose);
        drawCanopy(cr);
    }
    drawFigure(cr, look, collapse > 0 ? Pose{16, 54, 34, 54} : pose);
    cairo_restore(cr);
}

// The glow fades to nothing 26 units from (25, 40), while the ellipse limits it to 25 units
// sideways. It is painted over whatever is already there, so the order of calls decides what it
// covers.
void drawAura(cairo_t* cr, int phase) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(25, 40, 4, 25, 40, 26);
    cairo_pattern_add_color_stop_rgba(glow, 0, kYellow.r, kYellow.g, kYellow.b, 0.55);
    cairo_pattern_add_color_stop_rgba(glow, 1, kYellow.r, kYellow.g, kYellow.b, 0);
    ellipse(cr, 25, 40, 25, 30);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    // Four twinkles circling the figure, a third of a turn apart per frame.
    for (int i = 0; i < 4; ++i) {
        // A phase of 3 would be a full turn and equal phase 0, so the three frames loop. Twinkle 0
        // stands at 0, 120 and 240 degrees in them.
        const double angle = (phase / 3.0 + i / 4.0) * 2 * M_PI;
        const double x = 25 + 19 * std::cos(angle);
        const double y = 44 + 20 * std::sin(angle);
        // The outer radius alternates between 4.2 and 3.2.
        star(cr, x, y, 4.2 - i % 2, 1.3, 4);
        fillAndStroke(cr, kWhite, kYellow.mix(kOrange, 0.5), 0.8);
    }
}

// Painted from back to front: tail, body, head, beak, eye and finally the wing, which must lie
// over the body at every position.
void drawCrow(cairo_t* cr, double wing) {
    const Color feather = kCrow.mix(kPurple, 0.35);
    // Tail.
    cairo_move_to(cr, 34, 15.5);
    cairo_line_to(cr, 42.5, 12.5);
    cairo_line_to(cr, 41, 18);
    cairo_line_to(cr, 42.5, 23);
    cairo_line_to(cr, 34, 21);
    cairo_close_path(cr);
    fillAndStroke(cr, kCrow, kInk, kThinOutline);
    ellipse(cr, 24, 18.5, 12, 7.5);
    fillAndStroke(cr, kCrow, kInk, kThinOutline);
    circle(cr, 13, 14.5, 6.5);
    fillAndStroke(cr, kCrow, kInk, kThinOutline);
    // Beak pointing left.
    cairo_move_to(cr, 7.5, 12);
    cairo_line_to(cr, 1, 15.5);
    cairo_line_to(cr, 7.5, 18);
    cairo_close_path(cr);
    fillAndStroke(cr, kYellow.mix(kOrange, 0.4), kInk, kThinOutline);
    circle(cr, 11.5, 13.2, 2.2);
    fillAndStroke(cr, kWhite, kInk, 0.6);
    circle(cr, 10.8, 13.4, 1.0);
    setSource(cr, kInk);
    cairo_fill(cr);
    // The wing: its tip swings from above the back to below the belly.
    const double tipY = 16 + 14 * wing;
    const double tipX = 33 - 2 * std::fabs(wing);
    cairo_move_to(cr, 19, 16);
    // The extra lift of the first control point is 3 for a level wing and 0 at either extreme, so
    // a level wing still has an arched front edge.
    cairo_curve_to(cr, 22, tipY - 3 * (1 - std::fabs(wing)), tipX - 4, tipY, tipX + 4, tipY);
    // The rear edge bends back towards the body: its control point lies 6 below a raised tip, or 4
    // above a level or lowered one.
    cairo_curve_to(cr, tipX, tipY + (wing < 0 ? 6 : -4), 31, 18, 30, 17.5);
    cairo_close_path(cr);
    fillAndStroke(cr, feather, kInk, kThinOutline);
}

// All measures are shares of `width`, so a cloud keeps its shape at any size. The puffs and the
// base form one path and are filled once; separate fills would show darker overlaps whenever
// `alpha` is below 1.
void drawCloud(cairo_t* cr, double cx, double baseY, double width, double alpha) {
    const double w = width;
    circle(cr, cx - w * 0.26, baseY - w * 0.11, w * 0.17);
    circle(cr, cx + w * 0.02, baseY - w * 0.19, w * 0.24);
    circle(cr, cx + w * 0.27, baseY - w * 0.1, w * 0.16);
    roundedRect(cr, cx - w / 2, baseY - w * 0.16, w, w * 0.16, w * 0.08);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    setSource(cr, kWhite.withAlpha(alpha));
    cairo_fill(cr);
    // A faint blue shade along the underside gives the puffs some volume.
    cairo_rectangle(cr, cx - w / 2, baseY - w * 0.07, w, w * 0.07);
    setSource(cr, kSkyMid.withAlpha(alpha * 0.25));
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawSky(cairo_t* cr, double w, double y0, double y1, const Color& top, const Color& bottom) {
    cairo_rectangle(cr, 0, y0, w, y1 - y0);
    fillVertical(cr, y0, top, y1, bottom);
}

void drawSea(cairo_t* cr, double w, double y, double depth, uint32_t seed) {
    cairo_rectangle(cr, 0, y, w, depth);
    fillVertical(cr, y, kSea.mix(kSkyLow, 0.25), y + depth, kSeaDeep);
    Random random(seed);
    setSource(cr, kFoam.withAlpha(0.45));
    cairo_set_line_width(cr, 1.0);
    // One ripple for every 500 square units plus 2, so a sea of 320 by 100 gets 66.
    const int ripples = static_cast<int>(w * depth / 500) + 2;
    for (int i = 0; i < ripples; ++i) {
        const double ry = y + random.uniform(2, depth - 1);
        const double rx = random.uniform(-10, w);
        // The factor grows from about 0.5 at the horizon to about 1.5 at the bottom, so nearer
        // ripples look longer. The generator is drawn from in a fixed order, so adding or moving a
        // draw changes every later ripple.
        const double len = random.uniform(6, 18) * (0.5 + (ry - y) / depth);
        cairo_move_to(cr, rx, ry);
        cairo_line_to(cr, rx + len, ry);
    }
    cairo_stroke(cr);
}

// Only adds an open line to the path; closing and painting it is up to the caller. It starts on a
// crest at y - `amplitude`, and both ends have the same height when `w` is a whole number of
// periods.
void wavePath(cairo_t* cr, double w, double y, double amplitude, double period) {
    cairo_move_to(cr, 0, y - amplitude);
    // The 0.01 keeps the last point when `w` falls a hair short of a whole number.
    for (double x = 0; x <= w + 0.01; x += 1) {
        cairo_line_to(cr, x, y - amplitude * (0.5 + 0.5 * std::cos(2 * M_PI * x / period)));
    }
}

// Each wedge fills half of its share of the circle: with a `count` of 12, wedges of 15 degrees
// alternate with gaps of 15. The outer ends are straight edges, not arcs.
void drawRays(cairo_t* cr, double cx, double cy, double radius, const Color& color, int count) {
    for (int i = 0; i < count; ++i) {
        const double a0 = 2 * M_PI * i / count;
        const double a1 = a0 + M_PI / count;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + radius * std::cos(a0), cy + radius * std::sin(a0));
        cairo_line_to(cr, cx + radius * std::cos(a1), cy + radius * std::sin(a1));
        cairo_close_path(cr);
    }
    setSource(cr, color);
    cairo_fill(cr);
}

void drawConfetti(cairo_t* cr, double w, double h, int count, uint32_t seed) {
    const Color colors[] = {kRed, kYellow, kGreen, kBlue, kPurple, kOrange, kWhite};
    Random random(seed);
    for (int i = 0; i < count; ++i) {
        cairo_save(cr);
        cairo_translate(cr, random.uniform(0, w), random.uniform(0, h));
        // Half a turn covers every direction, because a rectangle turned by pi looks the same. It
        // is built around the origin, so it spins about its own middle.
        cairo_rotate(cr, random.uniform(0, M_PI));
        cairo_rectangle(cr, -3, -1.6, 6, 3.2);
        setSource(cr, colors[random.next() % 7]);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

void drawFinger(cairo_t* cr, double x, double y) {
    // The finger comes in from the lower right, its tip on the point.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The shapes hang below the origin, and the negative angle swings them to the right. The fist
    // is painted last to cover the lower end of the finger.
    cairo_rotate(cr, -0.45);
    roundedRect(cr, -6, -2, 12, 34, 6);
    fillAndStroke(cr, kSkin, kInk, kOutline);
    roundedRect(cr, -3.5, 0.5, 7, 6, 3);
    fillAndStroke(cr, kWhite, kInk.withAlpha(0.5), 0.8);
    roundedRect(cr, -11, 22, 22, 24, 8);
    fillAndStroke(cr, kSkin, kInk, kOutline);
    cairo_restore(cr);
}

}  // namespace quib::art
