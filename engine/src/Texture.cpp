// Decoded images and textures. Provides Image (files through SDL_image,
// bytes from outside through the PNG decoder alone) and Texture2D (RGBA pixels kept in memory,
// uploaded to an SDL renderer on first use). Needs SDL_image and the director's content scale
// factor.
#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/PngDecoder.h"

namespace eng {

namespace {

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
std::unordered_set<Texture2D*>& liveTextures() {
    static auto* textures = new std::unordered_set<Texture2D*>();
    return *textures;
}

}  // namespace

// --- Image ---

Image* Image::create() {
    auto* image = new Image();
    image->autorelease();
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
    SDL_Surface* decoded = toRgba(IMG_Load(fullPath.c_str()));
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

// --- Texture2D ---

Texture2D* Texture2D::createWithImage(Image* image) {
    if (image == nullptr || image->getSurface() == nullptr) return nullptr;
    SDL_Surface* source = image->getSurface();
    if (source->w <= 0 || source->h <= 0) return nullptr;
    // A copy of its own: the image may be changed or freed after this.
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    if (copy == nullptr) {
        log("Texture2D: cannot copy a %dx%d picture: %s", source->w, source->h, SDL_GetError());
        return nullptr;
    }
    return adopt(copy);
}

Texture2D* Texture2D::createWithPixels(int width, int height, const uint8_t* rgba) {
    if (rgba == nullptr || width <= 0 || height <= 0) return nullptr;
    SDL_Surface* copy =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (copy == nullptr) {
        log("Texture2D: cannot hold a %dx%d picture: %s", width, height, SDL_GetError());
        return nullptr;
    }
    copyRows(rgba, width, height, copy);
    return adopt(copy);
}

Texture2D* Texture2D::adopt(SDL_Surface* rgba) {
    auto* texture = new Texture2D();
    texture->surface_ = rgba;
    texture->pixelsWide_ = rgba->w;
    texture->pixelsHigh_ = rgba->h;
    texture->opaque_ = everyPixelOpaque(rgba);
    const float scale = Director::getInstance().getContentScaleFactor();
    texture->contentScale_ = scale > 0 ? scale : 1;
    liveTextures().insert(texture);
    texture->autorelease();
    return texture;
}

Texture2D::~Texture2D() {
    liveTextures().erase(this);
    if (uploaded_ != nullptr) SDL_DestroyTexture(uploaded_);
    if (mirrored_ != nullptr) SDL_DestroyTexture(mirrored_);
    SDL_FreeSurface(surface_);
}

Size Texture2D::getContentSize() const {
    return Size(pixelsWide_ / contentScale_, pixelsHigh_ / contentScale_);
}

namespace {

// One upload of `pixels` kept for one renderer, replaced when asked for by another.
SDL_Texture* uploadFor(SDL_Renderer* renderer, SDL_Surface* pixels, SDL_Texture*& uploaded,
                       SDL_Renderer*& uploadedFor) {
    if (uploaded != nullptr && uploadedFor == renderer) return uploaded;
    if (uploaded != nullptr) SDL_DestroyTexture(uploaded);
    uploaded = pixels != nullptr ? SDL_CreateTextureFromSurface(renderer, pixels) : nullptr;
    uploadedFor = uploaded != nullptr ? renderer : nullptr;
    if (uploaded == nullptr) {
        log("Texture2D: upload failed: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
    return uploaded;
}

// A copy with every row reversed; null on failure.
SDL_Surface* mirrorLeftToRight(const SDL_Surface* source) {
    SDL_Surface* mirrored =
        SDL_CreateRGBSurfaceWithFormat(0, source->w, source->h, 32, SDL_PIXELFORMAT_RGBA32);
    if (mirrored == nullptr) return nullptr;
    for (int y = 0; y < source->h; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(source->pixels) + y * source->pitch);
        auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(mirrored->pixels) +
                                               y * mirrored->pitch);
        std::reverse_copy(from, from + source->w, to);
    }
    return mirrored;
}

}  // namespace

SDL_Texture* Texture2D::getTextureFor(SDL_Renderer* renderer) {
    if (renderer == nullptr) return nullptr;
    return uploadFor(renderer, surface_, uploaded_, uploadedFor_);
}

SDL_Texture* Texture2D::getMirroredTextureFor(SDL_Renderer* renderer) {
    if (renderer == nullptr || surface_ == nullptr) return nullptr;
    if (mirrored_ != nullptr && mirroredFor_ == renderer) return mirrored_;
    SDL_Surface* pixels = mirrorLeftToRight(surface_);
    SDL_Texture* made = uploadFor(renderer, pixels, mirrored_, mirroredFor_);
    SDL_FreeSurface(pixels);
    return made;
}

void Texture2D::forgetRenderer(SDL_Renderer* renderer) {
    for (Texture2D* texture : liveTextures()) {
        if (texture->uploadedFor_ == renderer) {
            SDL_DestroyTexture(texture->uploaded_);
            texture->uploaded_ = nullptr;
            texture->uploadedFor_ = nullptr;
        }
        if (texture->mirroredFor_ == renderer) {
            SDL_DestroyTexture(texture->mirrored_);
            texture->mirrored_ = nullptr;
            texture->mirroredFor_ = nullptr;
        }
    }
}

Color4B Texture2D::getPixel(int x, int y) const {
    if (surface_ == nullptr || x < 0 || y < 0 || x >= pixelsWide_ || y >= pixelsHigh_) {
        return Color4B{0, 0, 0, 0};
    }
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
    const uint8_t* p = row + x * 4;
    return Color4B{p[0], p[1], p[2], p[3]};
}

}  // namespace eng
