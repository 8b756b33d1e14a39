// Resizing pictures for drawing: RGBA32 in, ARGB8888 out (the frame's own
// layout, so drawing it is a plain copy). Shrinking averages each output
// pixel's footprint, except that an opaque picture shrunk to half its size
// or more goes through SDL's linear stretch; enlarging interpolates
// linearly. Colours are weighted by their alpha, so transparent pixels
// leave no dark fringe.
#pragma once

#include <cstdint>

struct SDL_Surface;

namespace eng {

// `out` holds outWide x outHigh pixels, rows of `outPitchPixels`. `opaque`:
// every pixel of `rgba` is, which saves the weighting.
void resampleToArgb(const SDL_Surface* rgba, bool opaque, int outWide, int outHigh, uint32_t* out,
                    int outPitchPixels);

}  // namespace eng
