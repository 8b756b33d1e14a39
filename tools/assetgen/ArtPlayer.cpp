// The parachutist's looks, its goal aura, its miss frames and the two
// particle pictures. The particles are white so that the emitters' colours
// tint them as set.
#include <string>

#include "Art.h"
#include "Scenery.h"
#include "Shapes.h"

namespace quib::art {
namespace {

using namespace palette;

// Paints a round white glow first, opaque in the middle and clear at the rim, then a solid star
// over it, so the shape keeps a bright core. Sizes follow from half the width: 8 on the 16-point
// canvas.
void spark(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double c = canvas.width() / 2;
    cairo_pattern_t* glow = cairo_pattern_create_radial(c, c, 0, c, c, c);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    circle(cr, c, c, c);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    // cairo_set_source took its own reference, so this drops just the one from creation.
    cairo_pattern_destroy(glow);
    star(cr, c, c, c * 0.95, c * 0.22, 4);
    setSource(cr, kWhite);
    cairo_fill(cr);
}

void droplet(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double c = canvas.width() / 2;
    // The inner circle sits 2 points up and left of centre, which moves the highlight off-centre.
    // It must stay within the outer circle or the gradient turns into a cone.
    cairo_pattern_t* body = cairo_pattern_create_radial(c - 2, c - 2, 0.5, c, c, c);
    cairo_pattern_add_color_stop_rgba(body, 0, 1, 1, 1, 1);
    cairo_pattern_add_color_stop_rgba(body, 0.6, 1, 1, 1, 0.75);
    cairo_pattern_add_color_stop_rgba(body, 1, 1, 1, 1, 0);
    circle(cr, c, c, c);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
}

}  // namespace

void addPlayerArt(DrawerTable& table) {
    table["player_none.png"] = [](Canvas& c) { drawCharacter(c.cr(), Look::Plain); };
    table["player_hit.png"] = [](Canvas& c) { drawCharacter(c.cr(), Look::Hit); };
    table["player_goal.png"] = [](Canvas& c) { drawCharacter(c.cr(), Look::Goal); };
    // File names count from 1 but the phase from 0, so player_ora1.png draws phase 0. The capture
    // is by value because the drawer runs after the loop variable is gone.
    for (int phase = 0; phase < 3; ++phase) {
        table["player_ora" + std::to_string(phase + 1) + ".png"] = [phase](Canvas& c) {
            drawAura(c.cr(), phase);
        };
    }
    // Dividing by 4.0 gives 0.25, 0.5, 0.75 and 1.0; an integer 4 would give 0 for the first three
    // frames.
    for (int frame = 1; frame <= 4; ++frame) {
        table["player_miss_" + std::to_string(frame) + ".png"] = [frame](Canvas& c) {
            drawCharacter(c.cr(), Look::Miss, frame / 4.0);
        };
    }
    table["fire_1.png"] = spark;
    table["player_air.png"] = droplet;
}

}  // namespace quib::art
