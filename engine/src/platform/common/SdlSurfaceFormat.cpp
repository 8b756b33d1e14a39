// The surface format through SDL: OpenGL attributes for a window's context,
// pixel format masks for a software frame.
#include "platform/common/SdlSurfaceFormat.h"

#include <SDL.h>

#include <bitset>
#include <string>

#include "engine/Log.h"

namespace eng {

namespace {

// Ties an SDL attribute to the field that holds its size; the member pointer lets one loop read or
// write that field in whichever SurfaceFormat it is given.
struct SizeAttribute {
    SDL_GLattr attribute;
    int SurfaceFormat::*bits;
};

// Requesting, reading back and reporting all walk this table, while described and formatOfPixels
// spell the sizes out by hand.
constexpr SizeAttribute kSizes[] = {
    {SDL_GL_RED_SIZE, &SurfaceFormat::redBits},
    {SDL_GL_GREEN_SIZE, &SurfaceFormat::greenBits},
    {SDL_GL_BLUE_SIZE, &SurfaceFormat::blueBits},
    {SDL_GL_ALPHA_SIZE, &SurfaceFormat::alphaBits},
    {SDL_GL_DEPTH_SIZE, &SurfaceFormat::depthBits},
    {SDL_GL_STENCIL_SIZE, &SurfaceFormat::stencilBits},
};

// Counts the set bits, wherever the channel sits: 0x00FF0000 gives 8, and the zero mask of an
// absent channel gives 0.
int bitsIn(Uint32 mask) { return static_cast<int>(std::bitset<32>(mask).count()); }

std::string described(const SurfaceFormat& f) {
    return "r" + std::to_string(f.redBits) + " g" + std::to_string(f.greenBits) + " b" +
           std::to_string(f.blueBits) + " a" + std::to_string(f.alphaBits) + " depth " +
           std::to_string(f.depthBits) + " stencil " + std::to_string(f.stencilBits);
}

}  // namespace

void requestContextFormat(const SurfaceFormat& format) {
    for (const SizeAttribute& size : kSizes) SDL_GL_SetAttribute(size.attribute, format.*size.bits);
}

// On false `bits` is left untouched, and surfaceBitsOf then fills it from the window's pixel
// format.
bool readContextFormat(SurfaceFormat& bits) {
    if (SDL_GL_GetCurrentContext() == nullptr) return false;
    for (const SizeAttribute& size : kSizes) {
        // SDL cannot read the size of a buffer the context has none of.
        if (SDL_GL_GetAttribute(size.attribute, &(bits.*size.bits)) != 0) bits.*size.bits = 0;
    }
    return true;
}

SurfaceFormat formatOfPixels(uint32_t pixelFormat) {
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    // A format SDL has no masks for counts as having no bits at all.
    if (SDL_PixelFormatEnumToMasks(pixelFormat, &bpp, &r, &g, &b, &a) != SDL_TRUE) {
        return SurfaceFormat{0, 0, 0, 0, 0, 0};
    }
    return SurfaceFormat{bitsIn(r), bitsIn(g), bitsIn(b), bitsIn(a), 0, 0};
}

void reportMissingFormat(const char* surface, const SurfaceFormat& asked,
                         const SurfaceFormat& has) {
    for (const SizeAttribute& size : kSizes) {
        // With 24 depth bits asked and 0 had, this logs; 8 red bits for 5 asked pass. One line is
        // enough, as it lists all six sizes.
        if (has.*size.bits < asked.*size.bits) {
            log("Platform: %s has %s of the %s asked for", surface, described(has).c_str(),
                described(asked).c_str());
            return;
        }
    }
}

SurfaceFormat surfaceBitsOf(SDL_Window* window) {
    SurfaceFormat bits;
    if (!readContextFormat(bits)) bits = formatOfPixels(SDL_GetWindowPixelFormat(window));
    return bits;
}

}  // namespace eng
