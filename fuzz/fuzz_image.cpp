// Downloaded icons: any bytes go through the decoder with the cap that the
// tiles use, and what decodes becomes a texture as it would on screen.
#include <cstddef>
#include <cstdint>

#include "engine/PngDecoder.h"
#include "engine/RefCounted.h"
#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::PixelBuffer pixels;
    if (eng::decodePng(data, size, eng::Image::kMaxDecodedDimension, pixels)) {
        eng::Texture::createWithPixels(pixels.width, pixels.height, pixels.rgba.data());
    }
    eng::FrameReleasePool::getInstance().drain();
    return 0;
}
