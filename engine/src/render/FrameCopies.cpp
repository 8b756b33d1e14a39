// Every channel is widened to sixteen bits, where a channel times a weight
// of at most 256 fits. On x86-64 four pixels go at a time through SSE2 (part
// of every x86-64 processor); elsewhere, and for a row's last few pixels, one
// at a time through the same arithmetic, so both give the same pixels.
#include "FrameCopies.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUIB_AVX2_DARKENING 1
#endif

namespace eng {

namespace {

// brightness and opacity are 1..256.
inline uint32_t opaquePixel(uint32_t s, uint32_t, uint32_t brightness, uint32_t) {
    const uint32_t blueRed = ((s & 0xff00ffu) * brightness >> 8) & 0xff00ffu;
    const uint32_t green = ((s & 0xff00u) * brightness >> 8) & 0xff00u;
    return blueRed | green | 0xff000000u;
}

// Two channels a multiplication: a channel times a weight of at most 256,
// plus another times the rest of 256, stays below 65536 and so in its lane.
inline uint32_t blendedPixel(uint32_t s, uint32_t d, uint32_t brightness, uint32_t opacity) {
    uint32_t weight = (s >> 24) * opacity >> 8;
    weight += weight >> 7;  // 0..256: opaque pixels replace exactly
    const uint32_t rest = 256 - weight;
    const uint32_t blueRed = ((s & 0xff00ffu) * brightness >> 8) & 0xff00ffu;
    const uint32_t green = ((s & 0xff00u) * brightness >> 8) & 0xff00u;
    // The source's alpha counts as opaque: what is drawn over an opaque
    // frame leaves it opaque.
    return (((blueRed * weight + (d & 0xff00ffu) * rest) >> 8) & 0xff00ffu) |
           (((green * weight + (d & 0xff00u) * rest) >> 8) & 0xff00u) |
           ((255 * weight + (d >> 24) * rest) >> 8 << 24);
}

#if defined(__SSE2__)

struct Weights {
    __m128i brightness;  // every lane
    __m128i opacity;     // every lane
    __m128i alphaLanes;  // 255 in each pixel's alpha lane
    bool fullOpacity;
    bool fullBrightness;
};

inline __m128i alphaBytes() { return _mm_set1_epi32(static_cast<int>(0xff000000u)); }

inline __m128i opaquePixels(__m128i s, __m128i, const Weights& w) {
    if (w.fullBrightness) return _mm_or_si128(s, alphaBytes());
    // A channel c in the high byte of a lane times b, high half, is (c * b) >> 8.
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), w.brightness);
    const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), w.brightness);
    return _mm_or_si128(_mm_packus_epi16(low, high), alphaBytes());
}

// Two pixels of source and target, eight lanes each.
inline __m128i blendedLanes(__m128i s, __m128i d, const Weights& w) {
    // Each pixel's alpha in all four of its lanes, times the opacity.
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    alpha = _mm_srli_epi16(_mm_mullo_epi16(alpha, w.opacity), 8);
    const __m128i weight = _mm_add_epi16(alpha, _mm_srli_epi16(alpha, 7));
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), weight);
    const __m128i source =
        _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(s, w.brightness), 8), w.alphaLanes);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(source, weight), _mm_mullo_epi16(d, rest)),
                          8);
}

inline __m128i blendedPixels(__m128i s, __m128i d, const Weights& w) {
    const __m128i alphas = _mm_and_si128(s, alphaBytes());
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128()));
    if (clear == 0xffff) return d;  // the clear margins around a sprite
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaBytes()));
    // A sprite's solid inside, drawn at full opacity, replaces what is under it.
    if (opaque == 0xffff && w.fullOpacity) return opaquePixels(s, d, w);
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = blendedLanes(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), w);
    const __m128i high = blendedLanes(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), w);
    return _mm_packus_epi16(low, high);
}

inline Weights weightsFor(uint32_t brightness, uint32_t opacity) {
    return Weights{_mm_set1_epi16(static_cast<short>(brightness)),
                   _mm_set1_epi16(static_cast<short>(opacity)),
                   _mm_set1_epi64x(0x00ff000000000000LL), opacity == 256, brightness == 256};
}

template <bool blend, bool mirrored>
void copyRows(const uint32_t* from, int fromPitch, uint32_t* to, int toPitch, int wide, int high,
              uint32_t brightness, uint32_t opacity) {
    const Weights weights = weightsFor(brightness, opacity);
    for (int y = 0; y < high; ++y) {
        const uint32_t* s = from + static_cast<long>(y) * fromPitch;
        uint32_t* d = to + static_cast<long>(y) * toPitch;
        int x = 0;
        for (; x + 4 <= wide; x += 4) {
            __m128i source = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(s + (mirrored ? wide - x - 4 : x)));
            if (mirrored) source = _mm_shuffle_epi32(source, 0x1b);
            __m128i* target = reinterpret_cast<__m128i*>(d + x);
            _mm_storeu_si128(target, blend ? blendedPixels(source, _mm_loadu_si128(target), weights)
                                           : opaquePixels(source, source, weights));
        }
        for (; x < wide; ++x) {
            const uint32_t source = s[mirrored ? wide - 1 - x : x];
            d[x] = blend ? blendedPixel(source, d[x], brightness, opacity)
                         : opaquePixel(source, d[x], brightness, opacity);
        }
    }
}

#else

template <bool blend, bool mirrored>
void copyRows(const uint32_t* from, int fromPitch, uint32_t* to, int toPitch, int wide, int high,
              uint32_t brightness, uint32_t opacity) {
    for (int y = 0; y < high; ++y) {
        const uint32_t* s = from + static_cast<long>(y) * fromPitch;
        uint32_t* d = to + static_cast<long>(y) * toPitch;
        for (int x = 0; x < wide; ++x) {
            const uint32_t source = s[mirrored ? wide - 1 - x : x];
            if (!blend) {
                d[x] = opaquePixel(source, d[x], brightness, opacity);
            } else if (source >> 24 != 0) {
                d[x] = blendedPixel(source, d[x], brightness, opacity);
            }
        }
    }
}

#endif

template <bool blend>
void copyRows(const uint32_t* from, int fromPitch, uint32_t* to, int toPitch, int wide, int high,
              uint32_t brightness, uint32_t opacity, bool mirrored) {
    if (mirrored) {
        copyRows<blend, true>(from, fromPitch, to, toPitch, wide, high, brightness, opacity);
    } else {
        copyRows<blend, false>(from, fromPitch, to, toPitch, wide, high, brightness, opacity);
    }
}

#if defined(QUIB_AVX2_DARKENING)

// The opaque rows of a fade (its full-screen backgrounds, darkened) eight
// pixels at a time where the processor has AVX2: the same arithmetic as
// opaquePixels, so the same pixels, in half the instructions, which is what
// a darkened copy costs over a plain one.
__attribute__((target("avx2"))) void darkenedRows(const uint32_t* from, int fromPitch, uint32_t* to,
                                                  int toPitch, int wide, int high,
                                                  uint32_t brightness) {
    const __m256i weight = _mm256_set1_epi16(static_cast<short>(brightness));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    const __m256i zero = _mm256_setzero_si256();
    for (int y = 0; y < high; ++y) {
        const uint32_t* s = from + static_cast<long>(y) * fromPitch;
        uint32_t* d = to + static_cast<long>(y) * toPitch;
        int x = 0;
        for (; x + 8 <= wide; x += 8) {
            const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
            // Unpacking and packing both work within each 128-bit half, so
            // the pixels come back in their order.
            const __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, source), weight);
            const __m256i upper = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, source), weight);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x),
                                _mm256_or_si256(_mm256_packus_epi16(low, upper), alpha));
        }
        for (; x < wide; ++x) d[x] = opaquePixel(s[x], d[x], brightness, 256);
    }
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#endif

}  // namespace

void uprightCopy(const uint32_t* from, int fromPitchPixels, uint32_t* to, int toPitchPixels,
                 int wide, int high, uint8_t brightness, uint8_t opacity, bool blend,
                 bool mirrored) {
    const uint32_t b = brightness + 1u, o = opacity + 1u;
    // A plain copy, as full-screen backgrounds are: rows as they are.
    if (!blend && !mirrored && brightness == 255) {
        for (int y = 0; y < high; ++y) {
            std::memcpy(to + static_cast<long>(y) * toPitchPixels,
                        from + static_cast<long>(y) * fromPitchPixels, wide * sizeof(uint32_t));
        }
        return;
    }
#if defined(QUIB_AVX2_DARKENING)
    if (!blend && !mirrored && hasAvx2()) {
        darkenedRows(from, fromPitchPixels, to, toPitchPixels, wide, high, b);
        return;
    }
#endif
    if (blend) {
        copyRows<true>(from, fromPitchPixels, to, toPitchPixels, wide, high, b, o, mirrored);
    } else {
        copyRows<false>(from, fromPitchPixels, to, toPitchPixels, wide, high, b, o, mirrored);
    }
}

namespace {

// Narrows [from, to) to the x for which start + (x - left) * step lies in
// [0, length).
void narrowSpan(float start, float step, float length, int left, float& from, float& to) {
    if (step == 0) {
        if (!(start >= 0 && start < length)) to = from;
        return;
    }
    float enter = left - start / step, leave = left + (length - start) / step;
    if (step < 0) std::swap(enter, leave);
    from = std::max(from, enter);
    to = std::min(to, leave);
}

// Places on a turned picture in 1/65536 of a pixel, stepped along a frame row.
struct PictureWalk {
    int64_t column, line;
    int64_t columnStep, lineStep;
    void step() {
        column += columnStep;
        line += lineStep;
    }
};

// Frame pixels [x, end) of `row`, every one of which lies on the picture,
// each taking the picture's pixel under it.
void turnedRun(const uint32_t* pixels, long pitch, uint32_t* row, int x, int end, PictureWalk walk,
               uint32_t brightness, uint32_t opacity, bool blend) {
    auto fetch = [pixels, pitch, &walk] {
        const uint32_t pixel = pixels[(walk.line >> 16) * pitch + (walk.column >> 16)];
        walk.step();
        return pixel;
    };
#if defined(__SSE2__)
    // Four pixels gathered one by one, then blended together.
    const Weights weights = weightsFor(brightness, opacity);
    for (; x + 4 <= end; x += 4) {
        const uint32_t p0 = fetch(), p1 = fetch(), p2 = fetch(), p3 = fetch();
        const __m128i source = _mm_set_epi32(static_cast<int>(p3), static_cast<int>(p2),
                                             static_cast<int>(p1), static_cast<int>(p0));
        __m128i* target = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(target, blend ? blendedPixels(source, _mm_loadu_si128(target), weights)
                                       : opaquePixels(source, source, weights));
    }
#endif
    for (; x < end; ++x) {
        const uint32_t source = fetch();
        const uint32_t alpha = source >> 24;
        if (!blend || (alpha == 255 && opacity == 256)) {
            row[x] = opaquePixel(source, row[x], brightness, opacity);
        } else if (alpha != 0) {
            row[x] = blendedPixel(source, row[x], brightness, opacity);
        }
    }
}

}  // namespace

// Each row's start on the picture is worked out from its own position; along
// the row it is stepped in whole numbers, fine enough that a picture of
// thousands of pixels gathers less than a tenth of a pixel of error.
void turnedCopy(const TurnedPicture& picture, uint32_t* frame, int framePitchPixels,
                const FrameBox& box, uint8_t brightness, uint8_t opacity, bool blend) {
    const float acrossSquared =
        picture.acrossX * picture.acrossX + picture.acrossY * picture.acrossY;
    const float downSquared = picture.downX * picture.downX + picture.downY * picture.downY;
    if (picture.wide <= 0 || picture.high <= 0 || acrossSquared <= 0 || downSquared <= 0) return;
    // A frame offset times these is a distance in picture pixels.
    const float columnX = picture.acrossX / acrossSquared,
                columnY = picture.acrossY / acrossSquared;
    const float rowX = picture.downX / downSquared, rowY = picture.downY / downSquared;
    // Only the frame pixels under the picture's bounding box need a look.
    const float cornersX[4] = {
        picture.left, picture.left + picture.wide * picture.acrossX,
        picture.left + picture.high * picture.downX,
        picture.left + picture.wide * picture.acrossX + picture.high * picture.downX};
    const float cornersY[4] = {
        picture.top, picture.top + picture.wide * picture.acrossY,
        picture.top + picture.high * picture.downY,
        picture.top + picture.wide * picture.acrossY + picture.high * picture.downY};
    const int left =
        std::max(box.left, static_cast<int>(std::floor(*std::min_element(cornersX, cornersX + 4))));
    const int right =
        std::min(box.right, static_cast<int>(std::ceil(*std::max_element(cornersX, cornersX + 4))));
    const int top =
        std::max(box.top, static_cast<int>(std::floor(*std::min_element(cornersY, cornersY + 4))));
    const int bottom = std::min(
        box.bottom, static_cast<int>(std::ceil(*std::max_element(cornersY, cornersY + 4))));
    const uint32_t b = brightness + 1u, o = opacity + 1u;
    constexpr float kOne = 65536;
    const uint64_t wide = static_cast<uint64_t>(picture.wide) << 16;
    const uint64_t high = static_cast<uint64_t>(picture.high) << 16;
    for (int y = top; y < bottom; ++y) {
        const float offsetY = y + 0.5f - picture.top;
        uint32_t* row = frame + static_cast<long>(y) * framePitchPixels;
        // Along the row both places on the picture are linear in x; the part
        // of the row over the picture, widened by a pixel against rounding.
        float from = static_cast<float>(left), to = static_cast<float>(right);
        const float startColumn = (left + 0.5f - picture.left) * columnX + offsetY * columnY;
        const float startLine = (left + 0.5f - picture.left) * rowX + offsetY * rowY;
        narrowSpan(startColumn, columnX, static_cast<float>(picture.wide), left, from, to);
        narrowSpan(startLine, rowX, static_cast<float>(picture.high), left, from, to);
        const int first = std::max(left, static_cast<int>(std::floor(from)) - 1);
        const int last = std::min(right, static_cast<int>(std::ceil(to)) + 1);
        const float firstX = first + 0.5f - picture.left;
        PictureWalk walk{std::llround((firstX * columnX + offsetY * columnY) * kOne),
                         std::llround((firstX * rowX + offsetY * rowY) * kOne),
                         std::llround(columnX * kOne), std::llround(rowX * kOne)};
        // Each place is stepped exactly, so lies on the picture over one run
        // of x, and so do both: the run is found from the span's ends inwards.
        auto onPicture = [wide, high](const PictureWalk& at) {
            return static_cast<uint64_t>(at.column) < wide && static_cast<uint64_t>(at.line) < high;
        };
        int x = first;
        for (; x < last && !onPicture(walk); ++x) walk.step();
        int end = last;
        for (; end > x; --end) {
            const int64_t steps = end - 1 - x;
            const PictureWalk at{walk.column + steps * walk.columnStep,
                                 walk.line + steps * walk.lineStep, 0, 0};
            if (onPicture(at)) break;
        }
        turnedRun(picture.pixels, picture.pitchPixels, row, x, end, walk, b, o, blend);
    }
}

}  // namespace eng
