// Downloaded icons: any bytes go through the decoder with the cap that the
// tiles use, and what decodes becomes a texture as it would on screen.
#include <cstddef>
#include <cstdint>

#include "engine/Ref.h"
#include "engine/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::Image* image = eng::Image::create();
    if (image == nullptr) return 0;
    if (image->initWithImageData(data, size) && image->getWidth() > 0) {
        eng::Texture2D::createWithImage(image);
    }
    eng::AutoreleasePool::getInstance().drain();
    return 0;
}
