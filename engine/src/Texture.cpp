// Decoded images and textures. Provides Image (decoding through SDL_image,
// with the picture's size read from its header before anything is decoded)
// and Texture2D (pixels uploaded to an SDL renderer on first use, resampled to
// the scale they are drawn at). Needs SDL_image and the director's content scale factor.
#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "Resample.h"
#include "engine/Director.h"
#include "engine/Log.h"

namespace eng {

namespace {

// --- header sniffing: the size a picture claims, read before decoding ---

struct HeaderInfo {
    const char* type = nullptr;  // SDL_image's name for the format; null when unknown
    long width = -1, height = -1;
};

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t bigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint16_t littleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t littleEndian32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[3]} << 24));
}

bool readPngHeader(const uint8_t* data, size_t length, HeaderInfo& info) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (length < 8 || std::memcmp(data, kSignature, 8) != 0) return false;
    info.type = "PNG";
    // The first chunk must be IHDR: length, "IHDR", width, height (big-endian).
    if (length >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
        info.width = bigEndian32(data + 16);
        info.height = bigEndian32(data + 20);
    }
    return true;
}

// The frame size is in the first start-of-frame segment; every segment
// before it is skipped by its stated length.
bool readJpegHeader(const uint8_t* data, size_t length, HeaderInfo& info) {
    if (length < 3 || data[0] != 0xff || data[1] != 0xd8 || data[2] != 0xff) return false;
    info.type = "JPG";
    size_t at = 2;
    while (at + 4 <= length) {
        if (data[at] != 0xff) return true;
        const uint8_t marker = data[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        const uint16_t segment = bigEndian16(data + at + 2);
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (at + 9 > length) return true;
            info.height = bigEndian16(data + at + 5);
            info.width = bigEndian16(data + at + 7);
            return true;
        }
        at += 2 + segment;
    }
    return true;
}

bool readGifHeader(const uint8_t* data, size_t length, HeaderInfo& info) {
    if (length < 6 ||
        (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) {
        return false;
    }
    info.type = "GIF";
    if (length >= 10) {
        info.width = littleEndian16(data + 6);
        info.height = littleEndian16(data + 8);
    }
    return true;
}

bool readBmpHeader(const uint8_t* data, size_t length, HeaderInfo& info) {
    if (length < 2 || data[0] != 'B' || data[1] != 'M') return false;
    info.type = "BMP";
    if (length >= 26) {
        info.width = std::labs(littleEndian32(data + 18));
        // Negative heights mark top-down pictures.
        info.height = std::labs(littleEndian32(data + 22));
    }
    return true;
}

HeaderInfo readHeader(const uint8_t* data, size_t length) {
    HeaderInfo info;
    if (readPngHeader(data, length, info) || readJpegHeader(data, length, info) ||
        readGifHeader(data, length, info) || readBmpHeader(data, length, info)) {
        return info;
    }
    return HeaderInfo{};
}

bool withinCap(long width, long height, int maxDimension) {
    return width > 0 && height > 0 && width <= maxDimension && height <= maxDimension;
}

// RGBA32 whatever the source format; frees `source`. Null on failure.
SDL_Surface* toRgba(SDL_Surface* source) {
    if (source == nullptr) return nullptr;
    if (source->format->format == SDL_PIXELFORMAT_RGBA32) return source;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(source);
    return converted;
}

SDL_Surface* decodeFile(const std::string& fullPath) { return toRgba(IMG_Load(fullPath.c_str())); }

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
    if (data == nullptr || length == 0) return false;
    const HeaderInfo header = readHeader(data, length);
    // A format whose size cannot be read up front could be any size, so it is refused.
    if (header.type == nullptr || !withinCap(header.width, header.height, maxDimension)) {
        return false;
    }
    SDL_RWops* stream =
        SDL_RWFromConstMem(data, static_cast<int>(std::min<size_t>(length, INT32_MAX)));
    if (stream == nullptr) return false;
    SDL_Surface* decoded = toRgba(IMG_LoadTyped_RW(stream, 1, header.type));
    if (decoded == nullptr) return false;
    // A header can disagree with the frames that follow (animated GIFs).
    if (!withinCap(decoded->w, decoded->h, maxDimension)) {
        SDL_FreeSurface(decoded);
        return false;
    }
    adoptSurface(decoded);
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

// --- Texture2D ---

Texture2D* Texture2D::createWithImage(Image* image) {
    if (image == nullptr || image->getSurface() == nullptr) return nullptr;
    return createWithSurface(image->releaseSurface());
}

Texture2D* Texture2D::createWithImageFile(const std::string& fullPath) {
    SDL_Surface* decoded = decodeFile(fullPath);
    if (decoded == nullptr) return nullptr;
    Texture2D* texture = createWithSurface(decoded);
    if (texture != nullptr) texture->sourceFile_ = fullPath;
    return texture;
}

// Takes `surface` (RGBA32), freeing it on failure.
Texture2D* Texture2D::createWithSurface(SDL_Surface* surface) {
    if (surface->w <= 0 || surface->h <= 0) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    auto* texture = new Texture2D();
    texture->surface_ = surface;
    texture->pixelsWide_ = surface->w;
    texture->pixelsHigh_ = surface->h;
    texture->opaque_ = everyPixelOpaque(surface);
    const float scale = Director::getInstance().getContentScaleFactor();
    texture->contentScale_ = scale > 0 ? scale : 1;
    liveTextures().insert(texture);
    texture->autorelease();
    return texture;
}

Texture2D::~Texture2D() {
    liveTextures().erase(this);
    if (uploaded_ != nullptr) SDL_DestroyTexture(uploaded_);
    SDL_FreeSurface(surface_);
}

Size Texture2D::getContentSize() const {
    return Size(pixelsWide_ / contentScale_, pixelsHigh_ / contentScale_);
}

bool Texture2D::ensurePixels() {
    if (surface_ != nullptr) return true;
    SDL_Surface* decoded = sourceFile_.empty() ? nullptr : decodeFile(sourceFile_);
    if (decoded != nullptr && (decoded->w != pixelsWide_ || decoded->h != pixelsHigh_)) {
        SDL_FreeSurface(decoded);
        decoded = nullptr;
    }
    if (decoded == nullptr) {
        log("Texture2D: cannot read %s again", sourceFile_.c_str());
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

SDL_Texture* Texture2D::getTextureFor(SDL_Renderer* renderer, float pixelScale) {
    if (renderer == nullptr || pixelScale <= 0) return nullptr;
    if (uploaded_ != nullptr && uploadedFor_ == renderer && uploadedScale_ == pixelScale) {
        return uploaded_;
    }
    if (uploaded_ != nullptr) SDL_DestroyTexture(uploaded_);
    uploaded_ = nullptr;
    uploadedFor_ = nullptr;
    if (!ensurePixels()) return nullptr;
    const int wide = std::max(1, static_cast<int>(std::lround(pixelsWide_ * pixelScale)));
    const int high = std::max(1, static_cast<int>(std::lround(pixelsHigh_ * pixelScale)));
    uploaded_ = upload(renderer, surface_, opaque_, wide, high);
    if (uploaded_ == nullptr) {
        log("Texture2D: upload failed: %s", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(uploaded_, SDL_BLENDMODE_BLEND);
    uploadedFor_ = renderer;
    uploadedScale_ = pixelScale;
    // A picture from a file can be read again; holding it twice is what costs.
    releasePixels();
    return uploaded_;
}

void Texture2D::releasePixels() {
    if (sourceFile_.empty()) return;
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
}

void Texture2D::forgetRenderer(SDL_Renderer* renderer) {
    for (Texture2D* texture : liveTextures()) {
        if (texture->uploadedFor_ == renderer) {
            SDL_DestroyTexture(texture->uploaded_);
            texture->uploaded_ = nullptr;
            texture->uploadedFor_ = nullptr;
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
