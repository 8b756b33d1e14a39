// Decoded images and textures. An Image holds RGBA pixels; a Texture2D holds
// an Image's pixels and uploads them to the renderer the first time it is
// drawn, so textures can be made before (or without) a renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Image final : public Ref {
  public:
    // Largest width or height accepted when decoding untrusted data, in pixels.
    static constexpr int kMaxDecodedDimension = 1024;

    static Image* create();
    bool init() { return true; }
    // Decodes a PNG from memory (no other format: the bytes may come from
    // anywhere). Refuses, and returns false, data that does not decode in
    // full or that claims more than maxDimension pixels on either side;
    // nothing is logged.
    bool initWithImageData(const uint8_t* data, size_t length,
                           int maxDimension = kMaxDecodedDimension);
    // Decodes a file; false when it cannot be read or decoded.
    bool initWithImageFile(const std::string& fullPath);
    int getWidth() const;
    int getHeight() const;
    // Takes ownership of the surface (RGBA32); used for generated pictures.
    void adoptSurface(SDL_Surface* surface);
    SDL_Surface* getSurface() const { return surface_; }

  private:
    Image() = default;
    ~Image() override;
    SDL_Surface* surface_ = nullptr;
};

class Texture2D final : public Ref {
  public:
    // Null when the image holds no pixels.
    static Texture2D* createWithImage(Image* image);
    // A copy of `rgba` (width x height pixels, rows top to bottom, no
    // padding), such as a picture decoded on another thread; null when empty.
    static Texture2D* createWithPixels(int width, int height, const uint8_t* rgba);
    bool init() { return true; }
    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    // Pixels divided by the content scale factor at the time of creation.
    Size getContentSize() const;
    // The uploaded texture for `renderer`, made on first use; null on failure.
    SDL_Texture* getTextureFor(SDL_Renderer* renderer);
    // The picture mirrored left to right, uploaded on first use; null on failure.
    SDL_Texture* getMirroredTextureFor(SDL_Renderer* renderer);
    // Drops every texture's upload to `renderer`; call before destroying it.
    static void forgetRenderer(SDL_Renderer* renderer);
    // RGBA of one pixel, (0, 0) being the top-left; for tests and tools.
    Color4B getPixel(int x, int y) const;
    // Whether every pixel is fully opaque, so it can be copied without blending.
    bool isOpaque() const { return opaque_; }

  private:
    Texture2D() = default;
    ~Texture2D() override;
    // A texture owning `rgba` (an RGBA32 surface).
    static Texture2D* adopt(SDL_Surface* rgba);
    SDL_Surface* surface_ = nullptr;
    SDL_Texture* uploaded_ = nullptr;
    SDL_Renderer* uploadedFor_ = nullptr;
    SDL_Texture* mirrored_ = nullptr;
    SDL_Renderer* mirroredFor_ = nullptr;
    int pixelsWide_ = 0, pixelsHigh_ = 0;
    float contentScale_ = 1;
    bool opaque_ = false;
};

}  // namespace eng
