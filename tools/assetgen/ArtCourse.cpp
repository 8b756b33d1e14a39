// The course: the 2000-point sky behind it, the blocks, the crows, the goal
// platform and the sea strip.
#include <cmath>
#include <cstdio>
#include <functional>

#include "Art.h"
#include "AssetManifest.h"
#include "Scenery.h"
#include "Shapes.h"

namespace quib::art {
namespace {

using namespace palette;

constexpr double kBackgroundHeight = 2.0 * assets::kBackgroundPartHeight;
// The horizon, in points above the bottom of the lower background picture;
// below it the background shows the far sea.
constexpr double kHorizonHeight = 40;

// The whole background is drawn as one 320 x 2000 scene and each picture
// shows its half of it, so the two meet without a seam.
void drawBackgroundScene(cairo_t* cr) {
    const double w = assets::kScreenWidth;
    const double horizonY = kBackgroundHeight - kHorizonHeight;
    cairo_rectangle(cr, 0, 0, w, horizonY);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, horizonY);
    const struct {
        double at;
        Color color;
    } stops[] = {{0, kSkyHigh}, {0.45, kSkyMid}, {0.85, kSkyLow}, {1, kHorizon}};
    for (const auto& stop : stops) {
        cairo_pattern_add_color_stop_rgba(sky, stop.at, stop.color.r, stop.color.g, stop.color.b,
                                          1);
    }
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);

    // A low sun warming the air just above the sea.
    cairo_pattern_t* sun =
        cairo_pattern_create_radial(240, horizonY - 30, 8, 240, horizonY - 30, 220);
    cairo_pattern_add_color_stop_rgba(sun, 0, 1, 0.97, 0.85, 0.9);
    cairo_pattern_add_color_stop_rgba(sun, 1, 1, 0.9, 0.7, 0);
    cairo_rectangle(cr, 0, horizonY - 260, w, 260);
    cairo_set_source(cr, sun);
    cairo_fill(cr);
    cairo_pattern_destroy(sun);

    // Clouds thin out with height; the biggest drift lowest.
    Random random(20240611);
    for (int i = 0; i < 22; ++i) {
        const double y = random.uniform(120, horizonY - 40);
        const double depth = y / horizonY;
        const double width = random.uniform(50, 80) + 60 * depth;
        const double x = random.uniform(-20, w + 20);
        drawCloud(cr, x, y, width, 0.45 + 0.4 * depth);
    }
    // Distant islands on the horizon.
    setSource(cr, kSeaDeep.mix(kHorizon, 0.55));
    ellipse(cr, 60, horizonY, 46, 9);
    ellipse(cr, 88, horizonY, 20, 13);
    ellipse(cr, 282, horizonY, 30, 6);
    cairo_fill(cr);
    drawSea(cr, w, horizonY, kHorizonHeight, 7);
}

void backgroundPart(Canvas& canvas, int part) {
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    // Part 0 is the lower picture, part 1 the one placed above it.
    cairo_translate(cr, 0, part == 0 ? -assets::kBackgroundPartHeight : 0);
    drawBackgroundScene(cr);
    cairo_restore(cr);
}

// A brick block of exactly w x h points; bars 11 points thick become planks.
void block(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    const double inset = kOutline / 2;
    const double radius = std::min(kCornerRadius / 2, std::min(w, h) / 3);
    roundedRect(cr, inset, inset, w - 2 * inset, h - 2 * inset, radius);
    cairo_path_t* outline = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, w, h);
    setSource(cr, kBlock);
    cairo_fill(cr);
    const bool thin = std::min(w, h) < 20;
    if (!thin) {
        // Courses of bricks, each row offset by half a brick.
        const double course = 16, brick = 30;
        setSource(cr, kBlockDark.withAlpha(0.55));
        cairo_set_line_width(cr, 1.0);
        int row = 0;
        for (double y = h - course; y > 0; y -= course, ++row) {
            cairo_move_to(cr, 0, y);
            cairo_line_to(cr, w, y);
        }
        row = 0;
        for (double y = h; y > 0; y -= course, ++row) {
            for (double x = (row % 2) * brick / 2; x < w; x += brick) {
                if (x <= 0) continue;
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x, std::max(0.0, y - course));
            }
        }
        cairo_stroke(cr);
    }
    // Light along the top and left, shade along the bottom and right.
    const double edge = thin ? 2.5 : 4;
    cairo_rectangle(cr, 0, 0, w, edge);
    cairo_rectangle(cr, 0, 0, edge, h);
    setSource(cr, kBlockLight);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - edge, w, edge);
    cairo_rectangle(cr, w - edge, 0, edge, h);
    setSource(cr, kBlockDark);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_append_path(cr, outline);
    cairo_path_destroy(outline);
    setSource(cr, kInk);
    cairo_set_line_width(cr, thin ? kThinOutline : kOutline);
    cairo_stroke(cr);
}

void crow(Canvas& canvas, double wing) { drawCrow(canvas.cr(), wing); }

// Fills a rounded bar with `paint`, clipped to it, then outlines it.
void outlinedBar(cairo_t* cr, double x, double y, double w, double h, double radius,
                 const std::function<void()>& paint) {
    roundedRect(cr, x, y, w, h, radius);
    cairo_path_t* outline = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_clip(cr);
    paint();
    cairo_restore(cr);
    cairo_append_path(cr, outline);
    cairo_path_destroy(outline);
    setSource(cr, kInk);
    cairo_set_line_width(cr, kThinOutline);
    cairo_stroke(cr);
}

// A floating goal raft: a chequered deck on a red-and-white float.
void goalPlatform(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width();
    outlinedBar(cr, 4, 9, w - 8, 9.4, 4, [&] {
        setSource(cr, kRed);
        cairo_paint(cr);
        setSource(cr, kWhite);
        for (double x = 4; x < w; x += 20) cairo_rectangle(cr, x + 10, 9, 10, 10);
        cairo_fill(cr);
    });
    outlinedBar(cr, 0.6, 0.6, w - 1.2, 9.4, 2.5, [&] {
        setSource(cr, kWhite);
        cairo_paint(cr);
        setSource(cr, kInk);
        const double cell = 4.7;
        for (int i = 0; i * cell < w; ++i) {
            for (int j = 0; j < 2; ++j) {
                if ((i + j) % 2 == 0) cairo_rectangle(cr, i * cell, 0.6 + j * cell, cell, cell);
            }
        }
        cairo_fill(cr);
    });
}

void seaStrip(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    wavePath(cr, w, 8, 4, 32);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    fillVertical(cr, 4, kSea.mix(kWhite, 0.15), h, kSea.mix(kSkyLow, 0.25));
    // The foam line along the crests.
    wavePath(cr, w, 8, 4, 32);
    setSource(cr, kFoam);
    cairo_set_line_width(cr, 2.2);
    cairo_stroke(cr);
}

}  // namespace

void addCourseArt(DrawerTable& table) {
    table["game_back_all.png"] = [](Canvas& c) { backgroundPart(c, 0); };
    table["game_back_all_2.png"] = [](Canvas& c) { backgroundPart(c, 1); };
    for (const auto& picture : assets::kPictures) {
        int w = 0, h = 0;
        if (std::sscanf(picture.name, "block_%d_%d.png", &w, &h) == 2) table[picture.name] = block;
    }
    table["karasu_1.png"] = [](Canvas& c) { crow(c, -1); };
    table["karasu_2.png"] = [](Canvas& c) { crow(c, 0); };
    table["karasu_3.png"] = [](Canvas& c) { crow(c, 1); };
    table["game_goal.png"] = goalPlatform;
    table["game_sea.png"] = seaStrip;
}

}  // namespace quib::art
