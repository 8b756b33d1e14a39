// The copy behind a fade or a mirror on a software frame: SDL's own blitters
// have fast paths only for copies that are neither colour-modulated nor
// flipped, and the others cost several times a plain copy.
#pragma once

#include <cstdint>

namespace eng {

// Copies wide x high ARGB8888 pixels onto ARGB8888 pixels, colours times
// (brightness + 1) / 256 and alpha times (opacity + 1) / 256; blended by
// alpha unless `blend` is false (then the source counts as opaque); each row
// reversed when `mirrored`.
void dimmedCopy(const uint32_t* from, int fromPitchPixels, uint32_t* to, int toPitchPixels,
                int wide, int high, uint8_t brightness, uint8_t opacity, bool blend, bool mirrored);

}  // namespace eng
