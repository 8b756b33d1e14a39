// Four pixels at a time through the compiler's vector types, as sixteen-bit
// lanes: each pixel's blue and red in one pair of lanes, green and alpha in
// another, so every product of a channel and a weight fits its lane. A row's
// last few pixels go through a padded block of four.
#include "DimmedCopy.h"

#include <cstring>

namespace eng {

namespace {

typedef uint32_t Pixels4 __attribute__((vector_size(16)));
typedef uint16_t Lanes8 __attribute__((vector_size(16)));

// Blue and red, or (shifted down) green and alpha, of four pixels.
inline Lanes8 lowBytes(Pixels4 p) { return reinterpret_cast<Lanes8>(p) & 0xff; }
inline Lanes8 highBytes(Pixels4 p) { return reinterpret_cast<Lanes8>(p) >> 8; }
inline Pixels4 joined(Lanes8 low, Lanes8 high) {
    return reinterpret_cast<Pixels4>(low | (high << 8));
}

// Inlined into the row loop, which calls them once per four pixels.
#define DIMMED_INLINE inline __attribute__((always_inline))

// brightness and opacity are 1..256.
DIMMED_INLINE Pixels4 opaquePixels(Pixels4 s, Pixels4, uint16_t brightness, uint16_t) {
    const Lanes8 blueRed = (lowBytes(s) * brightness) >> 8;
    const Lanes8 green = (highBytes(s) * brightness) >> 8;
    return joined(blueRed, green) | 0xff000000u;
}

DIMMED_INLINE Pixels4 blendedPixels(Pixels4 s, Pixels4 d, uint16_t brightness, uint16_t opacity) {
    // Each pixel's alpha, times the opacity, in both of its pairs of lanes.
    Pixels4 alpha = ((s >> 24) * opacity) >> 8;
    alpha += alpha >> 7;  // 0..256: opaque pixels replace exactly
    const Lanes8 weight = reinterpret_cast<Lanes8>(alpha | (alpha << 16));
    const Lanes8 rest = 256 - weight;
    const Lanes8 blueRed = (lowBytes(s) * brightness) >> 8;
    // The source's alpha lane counts as opaque: what is drawn over an
    // opaque frame leaves it opaque.
    const Lanes8 greenAlpha =
        ((highBytes(s) * brightness) >> 8 & reinterpret_cast<Lanes8>(Pixels4{} + 0xffu)) |
        reinterpret_cast<Lanes8>(Pixels4{} + 0xff0000u);
    const Lanes8 outBlueRed = (blueRed * weight + lowBytes(d) * rest) >> 8;
    const Lanes8 outGreenAlpha = (greenAlpha * weight + highBytes(d) * rest) >> 8;
    return joined(outBlueRed, outGreenAlpha);
}

template <Pixels4 (*pixels)(Pixels4, Pixels4, uint16_t, uint16_t), bool blend, bool mirrored>
void copyRows(const uint32_t* from, int fromPitch, uint32_t* to, int toPitch, int wide, int high,
              uint16_t brightness, uint16_t opacity) {
    for (int y = 0; y < high; ++y) {
        const uint32_t* s = from + static_cast<long>(y) * fromPitch;
        uint32_t* d = to + static_cast<long>(y) * toPitch;
        int x = 0;
        for (; x + 4 <= wide; x += 4) {
            Pixels4 source, target{};
            std::memcpy(&source, s + (mirrored ? wide - x - 4 : x), sizeof source);
            if (mirrored) source = __builtin_shufflevector(source, source, 3, 2, 1, 0);
            if (blend) {
                // Clear margins around a sprite change nothing.
                if (((source[0] | source[1] | source[2] | source[3]) >> 24) == 0) continue;
                std::memcpy(&target, d + x, sizeof target);
            }
            target = pixels(source, target, brightness, opacity);
            std::memcpy(d + x, &target, sizeof target);
        }
        if (x == wide) continue;
        Pixels4 source{}, target{};
        for (int k = 0; x + k < wide; ++k) {
            source[k] = s[mirrored ? wide - 1 - x - k : x + k];
            target[k] = d[x + k];
        }
        target = pixels(source, target, brightness, opacity);
        for (int k = 0; x + k < wide; ++k) d[x + k] = target[k];
    }
}

template <Pixels4 (*pixels)(Pixels4, Pixels4, uint16_t, uint16_t), bool blend>
void copyRows(const uint32_t* from, int fromPitch, uint32_t* to, int toPitch, int wide, int high,
              uint16_t brightness, uint16_t opacity, bool mirrored) {
    if (mirrored) {
        copyRows<pixels, blend, true>(from, fromPitch, to, toPitch, wide, high, brightness,
                                      opacity);
    } else {
        copyRows<pixels, blend, false>(from, fromPitch, to, toPitch, wide, high, brightness,
                                       opacity);
    }
}

}  // namespace

void dimmedCopy(const uint32_t* from, int fromPitchPixels, uint32_t* to, int toPitchPixels,
                int wide, int high, uint8_t brightness, uint8_t opacity, bool blend,
                bool mirrored) {
    const uint16_t b = brightness + 1, o = opacity + 1;
    if (blend) {
        copyRows<blendedPixels, true>(from, fromPitchPixels, to, toPitchPixels, wide, high, b, o,
                                      mirrored);
    } else {
        copyRows<opaquePixels, false>(from, fromPitchPixels, to, toPitchPixels, wide, high, b, o,
                                      mirrored);
    }
}

}  // namespace eng
