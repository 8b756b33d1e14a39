// Decoded images and textures. An Image holds RGBA pixels; a Texture takes
// an Image's pixels and uploads them to the renderer, resampled to the size
// they are drawn at, as one of the frames after the one that made it begins
// (a frame's worth of pictures spread over several frames), or when it is
// drawn if that comes first. So textures can be made before (or
// without) a renderer, a picture first shown in the middle of play (one
// fading in from clear, an animation's later frames) costs that frame
// nothing, and no single frame pays for all of a new screen's pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/PngDecoder.h"
#include "engine/RefCounted.h"
#include "engine/Types.h"

struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Image final : public RefCounted {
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
    // Hands the pixels over to the caller, leaving the image empty.
    SDL_Surface* releaseSurface();

  private:
    Image() = default;
    ~Image() override;
    SDL_Surface* surface_ = nullptr;
};

class Texture final : public RefCounted {
  public:
    // Takes the image's pixels (the image is left empty); null when it
    // holds none. The texture keeps them, since nothing could make them again.
    static Texture* createWithImage(Image* image);
    // A copy of `rgba` (width x height pixels, rows top to bottom, no
    // padding), such as a picture decoded on another thread; null when empty.
    // `pixelsPerPoint` is its content scale, 0 for the content scale factor;
    // a picture made for its size on the frame (resizedPicture) at the view's
    // scale over that size in points is uploaded as it is.
    static Texture* createWithPixels(int width, int height, const uint8_t* rgba,
                                     float pixelsPerPoint = 0);
    // Decodes a file; null when it cannot be read or decoded. Once uploaded
    // the texture lets its pixels go and reads the file again if it ever
    // needs them (a new view scale).
    static Texture* createWithImageFile(const std::string& fullPath);
    // A picture of known size whose file is still on its way (a page that
    // fetches its pictures while the first screens show): it draws nothing
    // until fillFromFile gives it its pixels.
    static Texture* createAwaiting(int pixelsWide, int pixelsHigh);
    // Decodes the arrived file into an awaiting texture, which is drawn from
    // the next frame on; false (the texture still waiting) when it cannot.
    bool fillFromFile(const std::string& fullPath);
    // Gives an awaiting texture whose file never came these pixels instead;
    // takes the surface (RGBA32), which must be the texture's size.
    void fillWithSurface(SDL_Surface* surface);
    // Whether the picture is in: false while it waits for its file.
    bool isReady() const { return !awaiting_; }
    bool init() { return true; }
    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    // Pixels per point of the picture, the content scale factor at the time of creation.
    float getContentScale() const { return contentScale_; }
    // Pixels divided by the content scale factor at the time of creation.
    Size getContentSize() const;
    // The picture uploaded to `renderer` at `pixelScale` frame pixels per
    // pixel of the picture, resampled as Resample.h says; made once per
    // renderer and scale. Null on failure.
    SDL_Texture* getUploadFor(SDL_Renderer* renderer, float pixelScale);
    // A picture read from a file lets its pixels go until it is drawn (it
    // reads the file again then); for programs that never draw. Others keep them.
    void releasePixels();
    // Uploads textures made before the last call and not drawn yet, oldest
    // first, at `viewScale` frame pixels per point, until about
    // `pixelBudget` uploaded pixels are spent (one texture at least, none
    // with no budget); the rest wait for the next call. The renderer calls it as a frame begins,
    // so a screen's pictures go up over several frames, and a frame uploads
    // only what it draws of the pictures made by its own steps.
    static void uploadNew(SDL_Renderer* renderer, float viewScale, long pixelBudget);
    // Drops every texture's upload to `renderer`; call before destroying it.
    static void forgetRenderer(SDL_Renderer* renderer);
    // RGBA of one pixel, (0, 0) being the top-left, while the texture holds
    // its pixels (a picture from a file until it is first drawn); for tests
    // and tools. Transparent black otherwise.
    Rgba getPixel(int x, int y) const;
    // Whether every pixel is fully opaque, so it can be copied without blending.
    bool isOpaque() const { return opaque_; }

  private:
    Texture() = default;
    ~Texture() override;
    static Texture* createWithSurface(SDL_Surface* surface);
    // Takes `surface` as the pixels, to be uploaded as the next frame begins.
    void adoptPixels(SDL_Surface* surface);
    // Reads the file again when the pixels were let go; false when it cannot.
    bool ensurePixels();
    SDL_Surface* surface_ = nullptr;
    std::string sourceFile_;  // "" for pictures made in memory
    SDL_Texture* uploaded_ = nullptr;
    SDL_Renderer* uploadedFor_ = nullptr;
    float uploadedScale_ = 0;
    int pixelsWide_ = 0, pixelsHigh_ = 0;
    float contentScale_ = 1;
    bool opaque_ = false;
    bool awaiting_ = false;
};

// `picture` resized to wide x high pixels as uploads are (Resample.h).
// Touches nothing else, so it may run on any thread: a downloaded picture can
// be made the size it is drawn at before the main thread sees it.
PixelBuffer resizedPicture(const PixelBuffer& picture, int wide, int high);

}  // namespace eng
