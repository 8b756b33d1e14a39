// Decoding PNG pictures from untrusted bytes (downloads) into plain RGBA
// pixels, with libpng's own limits set so that no input can make it decode
// more than the caller allows. Needs nothing of the engine, so it may run on
// any thread; the pixels become a texture on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace eng {

struct PixelBuffer {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel, no padding
};

// The largest ancillary chunk (text, colour profile) kept in memory, in bytes.
constexpr size_t kMaxPngChunkBytes = 2 * 1024 * 1024;

// Decodes a whole PNG into 8-bit RGBA. False, with `out` left empty, for
// anything without the PNG signature, wider or taller than maxDimension,
// with an over-long chunk, or that ends or breaks before the last row.
bool decodePng(const uint8_t* data, size_t length, int maxDimension, PixelBuffer& out);

// Where decodePngInto puts the pixels: called once the size is known, it
// returns the first of `height` rows of at least width * 4 bytes, each
// `pitchBytes` after the last, or null to refuse the picture.
using PngRows = std::function<uint8_t*(int width, int height, size_t& pitchBytes)>;

// The same decoding and checks, straight into the caller's rows. On false
// the rows, if any were asked for, hold no whole picture.
bool decodePngInto(const uint8_t* data, size_t length, int maxDimension, const PngRows& rowsFor);

}  // namespace eng
