// The resampler behind Texture's uploads. Separable: each source row is
// filtered horizontally once, into a small ring of rows, and the output rows
// are weighted sums of the ring's rows.
#include "Resample.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace eng {

namespace {

// Which source pixels make one output pixel along an axis, and how much.
struct Taps {
    std::vector<int> first;  // per output pixel
    std::vector<int> count;
    std::vector<float> weights;  // count weights per output pixel, maxCount apart
    int maxCount = 0;
};

Taps tapsFor(int from, int to) {
    Taps taps;
    const double scale = static_cast<double>(to) / from;
    taps.maxCount = std::min(from, scale < 1 ? static_cast<int>(std::ceil(1 / scale)) + 1 : 2);
    taps.first.resize(to);
    taps.count.resize(to);
    taps.weights.assign(static_cast<size_t>(to) * taps.maxCount, 0);
    for (int i = 0; i < to; ++i) {
        float* w = &taps.weights[static_cast<size_t>(i) * taps.maxCount];
        int first = 0, count = 0;
        if (scale < 1) {
            // The footprint [begin, end) in source pixels, each pixel weighted
            // by how much of it lies inside.
            const double begin = i / scale, end = (i + 1) / scale;
            first = static_cast<int>(std::floor(begin));
            const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int j = first; j <= last && count < taps.maxCount; ++j) {
                w[count++] =
                    static_cast<float>(std::min<double>(end, j + 1) - std::max<double>(begin, j));
            }
        } else {
            const double centre = (i + 0.5) / scale - 0.5;
            const int left = static_cast<int>(std::floor(centre));
            const float right = static_cast<float>(centre - left);
            first = std::clamp(left, 0, from - 1);
            const int second = std::clamp(left + 1, 0, from - 1);
            w[count++] = 1 - right;
            if (second != first) {
                w[count++] = right;
            } else {
                w[0] = 1;
            }
        }
        float sum = 0;
        for (int k = 0; k < count; ++k) sum += w[k];
        for (int k = 0; k < count; ++k) w[k] /= sum;
        // Padded to maxCount taps that stay inside the row: at the far edge
        // the taps start earlier and the weights move along.
        const int shift = std::max(0, first + taps.maxCount - from);
        if (shift > 0) {
            for (int k = count - 1; k >= 0; --k) w[k + shift] = w[k];
            for (int k = 0; k < shift; ++k) w[k] = 0;
            first -= shift;
        }
        taps.first[i] = first;
        taps.count[i] = count + shift;
    }
    return taps;
}

// A pixel's four channels in one register, on every compiler we build with.
typedef float Pixel4 __attribute__((vector_size(16)));

// One source row filtered horizontally: colours times alpha, and alpha.
// Every output pixel takes maxCount taps (unused ones weigh nothing), so the
// loops have a fixed shape.
// An opaque picture's colours need no weighting.
void filterRow(const uint8_t* row, int sourceWide, bool opaque, const Taps& taps, Pixel4* weighted,
               Pixel4* out) {
    for (int x = 0; x < sourceWide; ++x) {
        const uint8_t* p = row + x * 4;
        const float a = opaque ? 1 : p[3];
        weighted[x] = Pixel4{p[0] * a, p[1] * a, p[2] * a, static_cast<float>(p[3])};
    }
    const int wide = static_cast<int>(taps.first.size());
    const int count = taps.maxCount;
    for (int i = 0; i < wide; ++i) {
        const float* w = &taps.weights[static_cast<size_t>(i) * count];
        const Pixel4* p = weighted + taps.first[i];
        Pixel4 sum = {0, 0, 0, 0};
        for (int k = 0; k < count; ++k) sum += w[k] * p[k];
        out[i] = sum;
    }
}

// RGBA32 bytes read as one little-endian word have red lowest; ARGB8888 has blue.
static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "the swap below assumes little-endian words");
uint32_t swapRedAndBlue(uint32_t v) {
    return (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
}

uint32_t toByte(float value) {
    return static_cast<uint32_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

}  // namespace

void resampleToArgb(const SDL_Surface* rgba, bool opaque, int outWide, int outHigh, uint32_t* out,
                    int outPitchPixels) {
    if (outWide == rgba->w && outHigh == rgba->h) {
        for (int y = 0; y < outHigh; ++y) {
            const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
            uint32_t* to = out + static_cast<size_t>(y) * outPitchPixels;
            for (int x = 0; x < outWide; ++x, p += 4) {
                to[x] =
                    (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            }
        }
        return;
    }
    // An opaque picture has no alpha to weight by, and down to half its size
    // SDL's linear stretch reads every pixel it covers: it is several times
    // faster, which counts for the full-screen backgrounds at start-up. It
    // keeps the byte order, so red and blue are swapped afterwards.
    if (opaque && outWide * 2 >= rgba->w && outHigh * 2 >= rgba->h) {
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
            out, outWide, outHigh, 32, outPitchPixels * 4, SDL_PIXELFORMAT_RGBA32);
        const bool stretched =
            target != nullptr &&
            SDL_SoftStretchLinear(const_cast<SDL_Surface*>(rgba), nullptr, target, nullptr) == 0;
        SDL_FreeSurface(target);
        if (stretched) {
            for (int y = 0; y < outHigh; ++y) {
                uint32_t* row = out + static_cast<size_t>(y) * outPitchPixels;
                for (int x = 0; x < outWide; ++x) row[x] = swapRedAndBlue(row[x]);
            }
            return;
        }
    }
    const Taps across = tapsFor(rgba->w, outWide);
    const Taps down = tapsFor(rgba->h, outHigh);
    // Consecutive output rows share source rows, so each is filtered once.
    const int ringRows = down.maxCount + 1;
    std::vector<Pixel4> ring(static_cast<size_t>(ringRows) * outWide);
    std::vector<int> held(ringRows, -1);
    std::vector<Pixel4> weighted(rgba->w);
    auto filtered = [&](int sourceRow) {
        const int slot = sourceRow % ringRows;
        Pixel4* row = &ring[static_cast<size_t>(slot) * outWide];
        if (held[slot] != sourceRow) {
            filterRow(static_cast<const uint8_t*>(rgba->pixels) + sourceRow * rgba->pitch, rgba->w,
                      opaque, across, weighted.data(), row);
            held[slot] = sourceRow;
        }
        return row;
    };
    std::vector<Pixel4> sum(outWide);
    for (int y = 0; y < outHigh; ++y) {
        std::fill(sum.begin(), sum.end(), Pixel4{0, 0, 0, 0});
        const float* w = &down.weights[static_cast<size_t>(y) * down.maxCount];
        for (int k = 0; k < down.count[y]; ++k) {
            if (w[k] == 0) continue;
            const Pixel4* row = filtered(down.first[y] + k);
            for (int i = 0; i < outWide; ++i) sum[i] += w[k] * row[i];
        }
        uint32_t* to = out + static_cast<size_t>(y) * outPitchPixels;
        for (int x = 0; x < outWide; ++x) {
            const Pixel4 p = sum[x];
            const float a = p[3];
            const Pixel4 colour = opaque ? p : p * (a > 0 ? 1 / a : 0);
            to[x] = (toByte(a) << 24) | (toByte(colour[0]) << 16) | (toByte(colour[1]) << 8) |
                    toByte(colour[2]);
        }
    }
}
}  // namespace eng
