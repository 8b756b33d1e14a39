// The resampler behind Texture2D's uploads. Separable: each source row is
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
    // Also the stride of weights: output pixel i starts at i * maxCount even when it uses fewer
    // taps.
    int maxCount = 0;
};

// Shrinking averages the source pixels each output pixel covers; enlarging or keeping the size
// blends the two nearest. Both lengths must be positive.
Taps tapsFor(int from, int to) {
    Taps taps;
    const double scale = static_cast<double>(to) / from;
    // A footprint that starts partway into a pixel can touch one more than its rounded-up width,
    // hence the extra tap. From 5 to 2 the footprint is 2.5 wide, so maxCount is 4.
    taps.maxCount = scale < 1 ? static_cast<int>(std::ceil(1 / scale)) + 1 : 2;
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
            // The end is exclusive, and the clamp keeps rounding from reaching past the image.
            // From 5 to 2, output 0 takes pixels 0 to 2 with weights 1, 1, 0.5 and output 1 takes
            // pixels 2 to 4 with 0.5, 1, 1.
            const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int j = first; j <= last && count < taps.maxCount; ++j) {
                w[count++] =
                    static_cast<float>(std::min<double>(end, j + 1) - std::max<double>(begin, j));
            }
        } else {
            // Maps pixel centres, not corners, so the picture does not shift. From 2 to 4, output
            // 1 lands at 0.25 and blends pixels 0 and 1 as 0.75 and 0.25.
            const double centre = (i + 0.5) / scale - 0.5;
            const int left = static_cast<int>(std::floor(centre));
            const float right = static_cast<float>(centre - left);
            first = std::clamp(left, 0, from - 1);
            const int second = std::clamp(left + 1, 0, from - 1);
            w[count++] = 1 - right;
            if (second != first) {
                w[count++] = right;
            } else {
                // At a border both neighbours clamp to the same pixel, which then takes the whole
                // weight.
                w[0] = 1;
            }
        }
        // Scales the weights to add up to 1, so an area of one colour keeps its value: 1, 1, 0.5
        // become 0.4, 0.4, 0.2.
        float sum = 0;
        for (int k = 0; k < count; ++k) sum += w[k];
        for (int k = 0; k < count; ++k) w[k] /= sum;
        taps.first[i] = first;
        taps.count[i] = count;
    }
    return taps;
}

// One source row filtered horizontally: alpha, then colours times alpha.
void filterRow(const uint8_t* row, const Taps& taps, float* out) {
    const int wide = static_cast<int>(taps.first.size());
    for (int i = 0; i < wide; ++i) {
        const float* w = &taps.weights[static_cast<size_t>(i) * taps.maxCount];
        const uint8_t* p = row + taps.first[i] * 4;
        float r = 0, g = 0, b = 0, a = 0;
        for (int k = 0; k < taps.count[i]; ++k, p += 4) {
            // Weighting colour by alpha keeps the hidden colour of transparent pixels from
            // bleeding into visible edges; resampleToArgb divides it out again.
            const float weight = w[k] * p[3];
            r += weight * p[0];
            g += weight * p[1];
            b += weight * p[2];
            a += w[k] * p[3];
        }
        out[i * 4 + 0] = r;
        out[i * 4 + 1] = g;
        out[i * 4 + 2] = b;
        out[i * 4 + 3] = a;
    }
}

// The cast truncates, so adding 0.5 first rounds to nearest; the clamp keeps 255.5 from
// overflowing the byte.
uint8_t toByte(float value) { return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f)); }

}  // namespace

// The source must have four bytes per pixel in R, G, B, A order. Its pitch is in bytes, while
// outPitchPixels counts whole pixels.
void resampleToArgb(const SDL_Surface* rgba, int outWide, int outHigh, uint32_t* out,
                    int outPitchPixels) {
    // At equal size the pixels are only repacked, so they stay exact: bytes 10, 20, 30, 255 become
    // 0xFF0A141E.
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
    const Taps across = tapsFor(rgba->w, outWide);
    const Taps down = tapsFor(rgba->h, outHigh);
    // Consecutive output rows share source rows, so each is filtered once.
    const int ringRows = down.maxCount + 1;
    std::vector<float> ring(static_cast<size_t>(ringRows) * outWide * 4);
    // No source row is numbered -1, so each slot is filtered on its first use.
    std::vector<int> held(ringRows, -1);
    // The rows one output row needs are consecutive and fewer than the slots, so they never
    // overwrite each other. From 5 to 2 rows, both outputs use row 2, which is still held the
    // second time.
    auto filtered = [&](int sourceRow) {
        const int slot = sourceRow % ringRows;
        float* row = &ring[static_cast<size_t>(slot) * outWide * 4];
        if (held[slot] != sourceRow) {
            filterRow(static_cast<const uint8_t*>(rgba->pixels) + sourceRow * rgba->pitch, across,
                      row);
            held[slot] = sourceRow;
        }
        return row;
    };
    std::vector<float> sum(static_cast<size_t>(outWide) * 4);
    for (int y = 0; y < outHigh; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = &down.weights[static_cast<size_t>(y) * down.maxCount];
        for (int k = 0; k < down.count[y]; ++k) {
            const float* row = filtered(down.first[y] + k);
            for (int i = 0; i < outWide * 4; ++i) sum[i] += w[k] * row[i];
        }
        uint32_t* to = out + static_cast<size_t>(y) * outPitchPixels;
        for (int x = 0; x < outWide; ++x) {
            const float* p = &sum[static_cast<size_t>(x) * 4];
            const float a = p[3];
            // Turns the alpha-weighted sums back into plain colour; a fully transparent pixel gets
            // black instead of a division by zero.
            const float unweight = a > 0 ? 1 / a : 0;
            to[x] = (uint32_t{toByte(a)} << 24) | (uint32_t{toByte(p[0] * unweight)} << 16) |
                    (uint32_t{toByte(p[1] * unweight)} << 8) | toByte(p[2] * unweight);
        }
    }
}

}  // namespace eng
