#include "HomeScreenIcons.h"

#include "AssetManifest.h"
#include "Canvas.h"
#include "Scenery.h"

namespace quib::art {

namespace {

// `characterHeight` is the share of the icon's height the parachutist takes.
bool writeIcon(int pixels, double characterHeight, const std::string& path) {
    constexpr double kScale = 2.0;
    const int points = static_cast<int>(pixels / kScale);
    Canvas canvas(points, points, kScale);
    cairo_t* cr = canvas.cr();
    const double side = points;
    drawSky(cr, side, 0, side, palette::kSkyHigh, palette::kSkyLow);
    drawCloud(cr, side * 0.22, side * 0.78, side * 0.42, 0.9);
    drawCloud(cr, side * 0.8, side * 0.36, side * 0.34, 0.75);
    const double scale = side * characterHeight / assets::kPlayerHeight;
    cairo_save(cr);
    cairo_translate(cr, (side - assets::kPlayerWidth * scale) / 2,
                    (side - assets::kPlayerHeight * scale) / 2);
    cairo_scale(cr, scale, scale);
    drawCharacter(cr, Look::Plain);
    cairo_restore(cr);
    return canvas.writePng(path);
}

}  // namespace

bool writeHomeScreenIcons(const std::string& dir) {
    // A maskable icon's launcher may cut it to a circle of 80% of its side:
    // the character's box must fit inside that.
    return writeIcon(192, 0.78, dir + "/icon-192.png") &&
           writeIcon(512, 0.78, dir + "/icon-512.png") &&
           writeIcon(512, 0.5, dir + "/icon-maskable.png");
}

}  // namespace quib::art
