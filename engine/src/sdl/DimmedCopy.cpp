// Four pixels at a time through the compiler's vector types, the rest one by
// one through the same expressions. Red and blue share one multiply, as they
// sit 16 bits apart with room for the carry.
#include "DimmedCopy.h"

#include <cstring>

namespace eng {

namespace {

typedef uint32_t Pixels4 __attribute__((vector_size(16)));

template <typename T>
T dimmed(T s, uint32_t brightness) {
    const T redBlue = (((s & 0xff00ffu) * brightness) >> 8) & 0xff00ffu;
    const T green = (((s & 0xff00u) * brightness) >> 8) & 0xff00u;
    return redBlue | green;
}

template <typename T>
T opaquePixels(T s, uint32_t brightness) {
    return dimmed(s, brightness) | 0xff000000u;
}

template <typename T>
T blendedPixels(T s, T d, uint32_t brightness, uint32_t opacity) {
    const T alpha255 = ((s >> 24) * opacity) >> 8;
    const T alpha = alpha255 + (alpha255 >> 7);  // 0..256: opaque pixels replace exactly
    const T colour = dimmed(s, brightness);
    const T redBlue = d & 0xff00ffu, green = d & 0xff00u;
    const T outRedBlue = (redBlue + ((((colour & 0xff00ffu) - redBlue) * alpha) >> 8)) & 0xff00ffu;
    const T outGreen = (green + ((((colour & 0xff00u) - green) * alpha) >> 8)) & 0xff00u;
    // alpha + destination alpha x (255 - alpha) / 255, rounded exactly.
    const T rest = (d >> 24) * (255 - alpha255) + 128;
    const T outAlpha = alpha255 + ((rest + (rest >> 8)) >> 8);
    return (outAlpha << 24) | outRedBlue | outGreen;
}

}  // namespace

void dimmedCopy(const uint32_t* from, int fromPitchPixels, uint32_t* to, int toPitchPixels,
                int wide, int high, uint8_t brightness, uint8_t opacity, bool blend) {
    const uint32_t b = brightness + 1u, o = opacity + 1u;
    for (int y = 0; y < high; ++y) {
        const uint32_t* s = from + static_cast<long>(y) * fromPitchPixels;
        uint32_t* d = to + static_cast<long>(y) * toPitchPixels;
        int x = 0;
        for (; x + 4 <= wide; x += 4) {
            Pixels4 source, target;
            std::memcpy(&source, s + x, sizeof source);
            if (blend) {
                std::memcpy(&target, d + x, sizeof target);
                target = blendedPixels(source, target, b, o);
            } else {
                target = opaquePixels(source, b);
            }
            std::memcpy(d + x, &target, sizeof target);
        }
        for (; x < wide; ++x)
            d[x] = blend ? blendedPixels(s[x], d[x], b, o) : opaquePixels(s[x], b);
    }
}

}  // namespace eng
