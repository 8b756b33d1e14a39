// Downloaded icons: any bytes go through what the strip does with them on
// the HTTP worker (the decoder with the tiles' cap, then the fit to a
// tile's side in frame pixels: shrunk, kept or enlarged), and what comes out
// becomes a texture as it would on screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "IconAdOne.h"
#include "engine/RefCounted.h"
#include "engine/Texture.h"

namespace {

// The tile at the 1x and 2x art's scales, and at an odd window scale.
const int kTileSides[] = {static_cast<int>(IconAdOne::kIconSize),
                          static_cast<int>(IconAdOne::kIconSize) * 2,
                          static_cast<int>(IconAdOne::kIconSize * 2.7f) + 1};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const int side : kTileSides) {
        const auto pixels = IconAdOne::fitIcon(body, side);
        if (!pixels) break;  // not a PNG within the cap: no side decodes it
        eng::Texture::createWithPixels(pixels->width, pixels->height, pixels->rgba.data());
    }
    eng::FrameReleasePool::getInstance().drain();
    return 0;
}
