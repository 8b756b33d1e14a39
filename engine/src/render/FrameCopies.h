// Every copy of a picture onto a software frame: upright ones pixel for
// pixel, and turned or scaled ones pixel by nearest pixel. SDL's own
// blitters have fast paths only for opaque copies that are neither
// colour-modulated nor flipped, and the others cost several times a plain
// copy; its plain copy writes past the cache, so the blending that follows
// reads the frame back from memory; its turned copy makes and frees whole
// pictures at every draw.
#pragma once

#include <cstdint>

namespace eng {

// Copies wide x high ARGB8888 pixels onto ARGB8888 pixels, colours times
// (brightness + 1) / 256 and alpha times (opacity + 1) / 256; blended by
// alpha unless `blend` is false (then the source counts as opaque); each row
// reversed when `mirrored`.
void uprightCopy(const uint32_t* from, int fromPitchPixels, uint32_t* to, int toPitchPixels,
                 int wide, int high, uint8_t brightness, uint8_t opacity, bool blend,
                 bool mirrored);

// ARGB8888 pixels laid on the frame along two sides at right angles: the
// picture's pixel (0, 0) has its top-left corner at `left`, `top` in frame
// pixels, and one picture pixel spans `across` along a row and `down` along a
// column, in frame pixels (a turn, a mirror and a scale in one).
struct TurnedPicture {
    const uint32_t* pixels;
    int pitchPixels;
    int wide, high;
    float left, top;
    float acrossX, acrossY;
    float downX, downY;
};

// Frame pixels that may be written: x in [left, right), y in [top, bottom).
struct FrameBox {
    int left, top, right, bottom;
};

// Every frame pixel inside `box` whose centre lies on the picture takes the
// picture's pixel under that centre, with the colours, alpha and blending of
// uprightCopy.
void turnedCopy(const TurnedPicture& picture, uint32_t* frame, int framePitchPixels,
                const FrameBox& box, uint8_t brightness, uint8_t opacity, bool blend);

}  // namespace eng
