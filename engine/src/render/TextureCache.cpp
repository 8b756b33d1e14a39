// Textures by file name, and the placeholder shown for pictures that are
// missing or broken. Needs Files to find the files.
#include "engine/TextureCache.h"

#include <SDL.h>

#include "engine/Files.h"
#include "engine/Log.h"

namespace eng {

namespace {

// A loud checker, so a missing picture is obvious on screen rather than a gap.
constexpr int kPlaceholderPixels = 32;
constexpr int kPlaceholderCellPixels = 8;
constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// The image takes the surface and hands it on to the texture, so nothing is freed here. The
// texture is already due for release at frame end, so a caller that keeps it must retain it.
Texture* makePlaceholder() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kPlaceholderPixels, kPlaceholderPixels,
                                                          32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    for (int y = 0; y < kPlaceholderPixels; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                y * surface->pitch);
        for (int x = 0; x < kPlaceholderPixels; ++x) {
            // Cells alternate along both axes: pixel (9, 3) is in cell (1, 0), sum 1, black; (9,
            // 8) is in cell (1, 1), sum 2, magenta.
            const bool odd = ((x / kPlaceholderCellPixels) + (y / kPlaceholderCellPixels)) % 2;
            const Rgba& c = odd ? kBlack : kMagenta;
            row[x] = SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
        }
    }
    Image* image = Image::create();
    image->adoptSurface(surface);
    return Texture::createWithImage(image);
}

Texture* loadTexture(const std::string& fullPath) {
    if (fullPath.empty()) return nullptr;
    return Texture::createWithImageFile(fullPath);
}

}  // namespace

TextureCache& TextureCache::getInstance() {
    // Never destroyed: textures must not outlive SDL's teardown at exit.
    static auto* instance = new TextureCache();
    return *instance;
}

// Failures are not stored, so a missing name is looked up and logged again on each call. The
// result is null only if the placeholder cannot be made either.
Texture* TextureCache::addImage(const std::string& fileName) {
    auto known = textures_.find(fileName);
    if (known != textures_.end()) return known->second;
    Texture* texture = loadTexture(Files::getInstance().fullPathForFilename(fileName));
    if (texture == nullptr) {
        log("TextureCache: cannot load %s", fileName.c_str());
        return getPlaceholder();
    }
    // This reference keeps the texture past the frame end, and removeUnusedTextures counts on it
    // being the cache's only one.
    texture->retain();
    textures_.emplace(fileName, texture);
    return texture;
}

Texture* TextureCache::getPlaceholder() {
    if (placeholder_ == nullptr) {
        placeholder_ = makePlaceholder();
        if (placeholder_ != nullptr) placeholder_->retain();
    }
    return placeholder_;
}

// Searches by pointer through the whole map; the placeholder is not in it and gives "".
std::string TextureCache::getFileName(const Texture* texture) const {
    for (const auto& entry : textures_) {
        if (entry.second == texture) return entry.first;
    }
    return "";
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of one is the cache's own reference, so nobody else holds the texture.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Textures made from a file read their pixels again at the next new upload; until then getPixel
// gives transparent black.
void TextureCache::releasePixels() {
    for (auto& entry : textures_) entry.second->releasePixels();
}

// Drops only the cache's references: a texture retained elsewhere lives on, but addImage will load
// its file anew.
void TextureCache::removeAllTextures() {
    for (auto& entry : textures_) entry.second->release();
    textures_.clear();
    if (placeholder_ != nullptr) placeholder_->release();
    placeholder_ = nullptr;
}

}  // namespace eng
