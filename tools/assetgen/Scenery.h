// Pieces of scenery and the character, drawn in their own frames so that
// the play pictures, the screens and the post pictures all show the same
// sky, sea, crow and parachutist.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "Style.h"

namespace quib::art {

enum class Look { Plain, Hit, Goal, Miss };

// The parachutist in the kPlayerWidth x kPlayerHeight frame (top-left
// origin). `collapse` (0 to 1) folds the canopy for the miss frames.
void drawCharacter(cairo_t* cr, Look look, double collapse = 0);
// The golden aura over the goal look; `phase` 0, 1 or 2 turns its sparkles.
void drawAura(cairo_t* cr, int phase);
// A crow facing left in a 44 x 32 frame; `wing` -1 up, 0 level, 1 down.
void drawCrow(cairo_t* cr, double wing);
// A soft, outline-free cloud whose flat base is centred on (cx, baseY).
void drawCloud(cairo_t* cr, double cx, double baseY, double width, double alpha);
// Sky gradient over [y0, y1] of width w, from `top` to `bottom`.
void drawSky(cairo_t* cr, double w, double y0, double y1, const Color& top, const Color& bottom);
// Sea from the horizon at y down to y + depth, with light ripples.
void drawSea(cairo_t* cr, double w, double y, double depth, uint32_t seed);
// A wave crest line across width w with its troughs at y (used on the sea strip).
void wavePath(cairo_t* cr, double w, double y, double amplitude, double period);

// Light wedges fanning out from (cx, cy), for celebrations.
void drawRays(cairo_t* cr, double cx, double cy, double radius, const Color& color, int count);
// Paper confetti scattered over [0, w] x [0, h].
void drawConfetti(cairo_t* cr, double w, double h, int count, uint32_t seed);
// A pointing finger whose tip touches (x, y), seen from above.
void drawFinger(cairo_t* cr, double x, double y);

}  // namespace quib::art
