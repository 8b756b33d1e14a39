// Decoding PNG pictures from untrusted bytes (downloads) into plain RGBA
// pixels, with libpng's own limits set so that no input can make it decode
// more than the caller allows. Needs nothing of the engine, so it may run on
// any thread; the pixels become a texture on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace eng
