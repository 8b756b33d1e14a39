// Decoded images and textures. Provides Image (PNG files and bytes from
// outside, both through the PNG decoder), Texture (pixels uploaded to an
// SDL renderer, resampled to the scale they are drawn at) and resizedPicture.
// Needs the scene manager's content scale factor.
#include "engine/Texture.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Resample.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/PngDecoder.h"
#include "engine/SceneManager.h"

namespace eng {

namespace {

// Bounds for the game's own picture files, far above any of them.
constexpr size_t kMaxPictureFileBytes = 64 * 1024 * 1024;
constexpr int kMaxPictureSide = 16384;

// RGBA32 whatever the source format; frees `source`. Null on failure.
SDL_Surface* toRgba(SDL_Surface* source) {
    if (source == nullptr) return nullptr;
    if (source->format->format == SDL_PIXELFORMAT_RGBA32) return source;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(source);
    return converted;
}

// Tightly packed RGBA rows into an RGBA32 surface of the same size, whatever its pitch.
void copyRows(const uint8_t* rgba, int width, int height, SDL_Surface* to) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(static_cast<uint8_t*>(to->pixels) + static_cast<size_t>(y) * to->pitch,
                    rgba + y * rowBytes, rowBytes);
    }
}

// The game's pictures are PNGs, decoded straight into the surface.
SDL_Surface* decodeFile(const std::string& fullPath) {
    std::string bytes, error;
    if (!Files::readBoundedFile(fullPath, kMaxPictureFileBytes, bytes, error)) return nullptr;
    SDL_Surface* surface = nullptr;
    const bool decoded = decodePngInto(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kMaxPictureSide,
        [&surface](int width, int height, size_t& pitch) -> uint8_t* {
            surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
            if (surface == nullptr) return nullptr;
            pitch = static_cast<size_t>(surface->pitch);
            return static_cast<uint8_t*>(surface->pixels);
        });
    if (decoded) return surface;
    SDL_FreeSurface(surface);
    return nullptr;
}

// The whole pixels that cover `length`, float noise (639.9999) forgiven.
int wholePixelsAtLeast(float length) { return static_cast<int>(std::ceil(length - 1e-3f)); }

bool everyPixelOpaque(const SDL_Surface* rgba) {
    for (int y = 0; y < rgba->h; ++y) {
        const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            if (p[x * 4 + 3] != 255) return false;
        }
    }
    return true;
}

// Every live texture, so that a renderer about to go can take its uploads
// with it instead of leaving textures pointing into it.
std::unordered_set<Texture*>& liveTextures() {
    static auto* textures = new std::unordered_set<Texture*>();
    return *textures;
}

// Textures made since uploadNew last ran, and those it has seen but not
// uploaded yet, oldest first.
std::vector<Texture*>& newTextures() {
    static auto* textures = new std::vector<Texture*>();
    return *textures;
}
std::vector<Texture*>& waitingTextures() {
    static auto* textures = new std::vector<Texture*>();
    return *textures;
}

void forget(std::vector<Texture*>& list, const Texture* texture) {
    list.erase(std::remove(list.begin(), list.end(), texture), list.end());
}

}  // namespace

// --- Image ---

Image* Image::create() {
    auto* image = new Image();
    image->releaseAtFrameEnd();
    return image;
}

Image::~Image() { SDL_FreeSurface(surface_); }

bool Image::initWithImageData(const uint8_t* data, size_t length, int maxDimension) {
    PixelBuffer pixels;
    if (!decodePng(data, length, maxDimension, pixels)) return false;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, pixels.width, pixels.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    copyRows(pixels.rgba.data(), pixels.width, pixels.height, surface);
    adoptSurface(surface);
    return true;
}

bool Image::initWithImageFile(const std::string& fullPath) {
    SDL_Surface* decoded = decodeFile(fullPath);
    if (decoded == nullptr) return false;
    adoptSurface(decoded);
    return true;
}

int Image::getWidth() const { return surface_ != nullptr ? surface_->w : 0; }

int Image::getHeight() const { return surface_ != nullptr ? surface_->h : 0; }

void Image::adoptSurface(SDL_Surface* surface) {
    SDL_FreeSurface(surface_);
    surface_ = toRgba(surface);
}

SDL_Surface* Image::releaseSurface() {
    SDL_Surface* surface = surface_;
    surface_ = nullptr;
    return surface;
}

// --- Texture ---

Texture* Texture::createWithImage(Image* image) {
    if (image == nullptr || image->getSurface() == nullptr) return nullptr;
    return createWithSurface(image->releaseSurface());
}

Texture* Texture::createWithImageFile(const std::string& fullPath) {
    SDL_Surface* decoded = decodeFile(fullPath);
    if (decoded == nullptr) return nullptr;
    Texture* texture = createWithSurface(decoded);
    if (texture != nullptr) texture->sourceFile_ = fullPath;
    return texture;
}

// Takes `surface` (RGBA32), freeing it on failure.
Texture* Texture::createWithSurface(SDL_Surface* surface) {
    if (surface->w <= 0 || surface->h <= 0) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto* texture = new Texture();
    texture->pixelsWide_ = surface->w;
    texture->pixelsHigh_ = surface->h;
    const float scale = SceneManager::getInstance().getContentScaleFactor();
    texture->contentScale_ = scale > 0 ? scale : 1;
    liveTextures().insert(texture);
    texture->adoptPixels(surface);
    texture->releaseAtFrameEnd();
    return texture;
}

void Texture::adoptPixels(SDL_Surface* surface) {
    SDL_FreeSurface(surface_);
    surface_ = surface;
    opaque_ = everyPixelOpaque(surface);
    awaiting_ = false;
    newTextures().push_back(this);
}

Texture* Texture::createAwaiting(int pixelsWide, int pixelsHigh) {
    if (pixelsWide <= 0 || pixelsHigh <= 0) return nullptr;
    auto* texture = new Texture();
    texture->pixelsWide_ = pixelsWide;
    texture->pixelsHigh_ = pixelsHigh;
    const float scale = SceneManager::getInstance().getContentScaleFactor();
    texture->contentScale_ = scale > 0 ? scale : 1;
    texture->awaiting_ = true;
    liveTextures().insert(texture);
    texture->releaseAtFrameEnd();
    return texture;
}

bool Texture::fillFromFile(const std::string& fullPath) {
    if (!awaiting_) return false;
    SDL_Surface* decoded = decodeFile(fullPath);
    if (decoded == nullptr) return false;
    // Sprites were laid out at the size the texture was announced with.
    if (decoded->w != pixelsWide_ || decoded->h != pixelsHigh_) {
        log("Texture: %s is %dx%d, not the %dx%d it was expected at", fullPath.c_str(), decoded->w,
            decoded->h, pixelsWide_, pixelsHigh_);
        SDL_FreeSurface(decoded);
        return false;
    }
    sourceFile_ = fullPath;
    adoptPixels(decoded);
    return true;
}

void Texture::fillWithSurface(SDL_Surface* surface) {
    if (!awaiting_ || surface == nullptr || surface->w != pixelsWide_ ||
        surface->h != pixelsHigh_) {
        SDL_FreeSurface(surface);
        return;
    }
    SDL_Surface* rgba = toRgba(surface);
    if (rgba != nullptr) adoptPixels(rgba);
}

Texture* Texture::createWithPixels(int width, int height, const uint8_t* rgba,
                                   float pixelsPerPoint) {
    if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
    SDL_Surface* copy =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (copy == nullptr) {
        log("Texture: cannot hold a %dx%d picture: %s", width, height, SDL_GetError());
        return nullptr;
    }
    copyRows(rgba, width, height, copy);
    Texture* texture = createWithSurface(copy);
    if (texture != nullptr && pixelsPerPoint > 0) texture->contentScale_ = pixelsPerPoint;
    return texture;
}

PixelBuffer resizedPicture(const PixelBuffer& picture, int wide, int high) {
    PixelBuffer resized;
    if (picture.width <= 0 || picture.height <= 0 || wide <= 0 || high <= 0) return resized;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
        picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (source == nullptr) return resized;
    std::vector<uint32_t> argb(static_cast<size_t>(wide) * high);
    resampleToArgb(source, everyPixelOpaque(source), wide, high, argb.data(), wide);
    SDL_FreeSurface(source);
    resized.width = wide;
    resized.height = high;
    resized.rgba.resize(argb.size() * 4);
    uint8_t* to = resized.rgba.data();
    for (const uint32_t pixel : argb) {
        *to++ = static_cast<uint8_t>(pixel >> 16);
        *to++ = static_cast<uint8_t>(pixel >> 8);
        *to++ = static_cast<uint8_t>(pixel);
        *to++ = static_cast<uint8_t>(pixel >> 24);
    }
    return resized;
}

Texture::~Texture() {
    liveTextures().erase(this);
    forget(newTextures(), this);
    forget(waitingTextures(), this);
    if (uploaded_ != nullptr) SDL_DestroyTexture(uploaded_);
    SDL_FreeSurface(surface_);
}

Size Texture::getContentSize() const {
    return Size(pixelsWide_ / contentScale_, pixelsHigh_ / contentScale_);
}

bool Texture::ensurePixels() {
    if (surface_ != nullptr) return true;
    SDL_Surface* decoded = sourceFile_.empty() ? nullptr : decodeFile(sourceFile_);
    if (decoded != nullptr && (decoded->w != pixelsWide_ || decoded->h != pixelsHigh_)) {
        SDL_FreeSurface(decoded);
        decoded = nullptr;
    }
    if (decoded == nullptr) {
        log("Texture: cannot read %s again", sourceFile_.c_str());
        return false;
    }
    surface_ = decoded;
    return true;
}

namespace {

// `pixels` resampled to wide x high and uploaded. A software renderer's
// texture is memory it lets us write, so the picture is resampled straight
// into it; others take it from a buffer that goes at once.
SDL_Texture* upload(SDL_Renderer* renderer, const SDL_Surface* pixels, bool opaque, int wide,
                    int high) {
    SDL_RendererInfo info{};
    const bool software =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_Texture* texture = SDL_CreateTexture(
        renderer, SDL_PIXELFORMAT_ARGB8888,
        software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, wide, high);
    if (texture == nullptr) return nullptr;
    bool done = false;
    if (software) {
        void* at = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &at, &pitch) == 0) {
            resampleToArgb(pixels, opaque, wide, high, static_cast<uint32_t*>(at), pitch / 4);
            SDL_UnlockTexture(texture);
            done = true;
        }
    } else {
        std::vector<uint32_t> resampled(static_cast<size_t>(wide) * high);
        resampleToArgb(pixels, opaque, wide, high, resampled.data(), wide);
        done = SDL_UpdateTexture(texture, nullptr, resampled.data(), wide * 4) == 0;
    }
    if (!done) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

}  // namespace

SDL_Texture* Texture::getUploadFor(SDL_Renderer* renderer, float pixelScale) {
    if (renderer == nullptr || pixelScale <= 0 || awaiting_) return nullptr;
    if (uploaded_ != nullptr && uploadedFor_ == renderer && uploadedScale_ == pixelScale) {
        return uploaded_;
    }
    if (uploaded_ != nullptr) SDL_DestroyTexture(uploaded_);
    uploaded_ = nullptr;
    uploadedFor_ = nullptr;
    if (!ensurePixels()) return nullptr;
    // Rounded up, so pictures laid edge to edge (the background's tiles)
    // overlap by at most a pixel instead of leaving a gap at odd scales.
    const int wide = std::max(1, wholePixelsAtLeast(pixelsWide_ * pixelScale));
    const int high = std::max(1, wholePixelsAtLeast(pixelsHigh_ * pixelScale));
    uploaded_ = upload(renderer, surface_, opaque_, wide, high);
    if (uploaded_ == nullptr) {
        log("Texture: upload failed: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(uploaded_, SDL_BLENDMODE_BLEND);
    uploadedFor_ = renderer;
    uploadedScale_ = pixelScale;
    // A picture from a file can be read again; holding it twice is what costs.
    releasePixels();
    return uploaded_;
}

void Texture::releasePixels() {
    if (sourceFile_.empty()) return;
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
}

void Texture::uploadNew(SDL_Renderer* renderer, float viewScale, long pixelBudget) {
    std::vector<Texture*>& waiting = waitingTextures();
    long spent = 0;
    size_t taken = 0;
    // With any budget, one upload at least, however large, so that every
    // picture's turn comes.
    for (; pixelBudget > 0 && taken < waiting.size() && (spent == 0 || spent < pixelBudget);
         ++taken) {
        Texture* texture = waiting[taken];
        if (texture->uploadedFor_ == renderer) continue;  // drawn already
        if (texture->getUploadFor(renderer, viewScale / texture->contentScale_) == nullptr)
            continue;
        int wide = 0, high = 0;
        SDL_QueryTexture(texture->uploaded_, nullptr, nullptr, &wide, &high);
        spent += static_cast<long>(wide) * high;
    }
    waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(taken));
    // Those made by this frame's steps wait for the next frames: the frame
    // that decoded them has paid for them already.
    std::vector<Texture*>& fresh = newTextures();
    waiting.insert(waiting.end(), fresh.begin(), fresh.end());
    fresh.clear();
}

void Texture::forgetRenderer(SDL_Renderer* renderer) {
    for (Texture* texture : liveTextures()) {
        if (texture->uploadedFor_ == renderer) {
            SDL_DestroyTexture(texture->uploaded_);
            texture->uploaded_ = nullptr;
            texture->uploadedFor_ = nullptr;
        }
    }
}

Rgba Texture::getPixel(int x, int y) const {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= pixelsWide_ || y >= pixelsHigh_) {
        return Rgba{0, 0, 0, 0};
    }
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    const uint8_t* p = row + x * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

}  // namespace eng
