// Textures by file name, and the placeholder shown for pictures that are
// missing or broken. Needs Files to find the files.
#include "engine/TextureCache.h"

#include <SDL.h>

#include <cstdio>

#include "engine/Files.h"
#include "engine/Log.h"

namespace eng {

namespace {

// A loud checker, so a missing picture is obvious on screen rather than a gap.
constexpr int kPlaceholderPixels = 32;
constexpr int kPlaceholderCellPixels = 8;
constexpr Rgba kMagenta{255, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Null when the surface cannot be made.
SDL_Surface* checker(int wide, int high) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, wide, high, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return nullptr;
    for (int y = 0; y < high; ++y) {
        // The pitch is in bytes and may exceed wide * 4, so the row is found through a byte
        // pointer before it is treated as 32-bit pixels.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                y * surface->pitch);
        for (int x = 0; x < wide; ++x) {
            // Cells alternate by the parity of column plus row: pixel (0, 0) gives 0 + 0, magenta;
            // (8, 0) gives 1 + 0, black; (8, 8) gives 2, magenta again.
            const bool odd = ((x / kPlaceholderCellPixels) + (y / kPlaceholderCellPixels)) % 2;
            const Rgba& c = odd ? kBlack : kMagenta;
            row[x] = SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a);
        }
    }
    return surface;
}

// The surface passes from the image to the texture, so nothing is freed here. The caller must
// retain the result to keep it past the frame's end.
Texture* makePlaceholder() {
    SDL_Surface* surface = checker(kPlaceholderPixels, kPlaceholderPixels);
    if (surface == nullptr) return nullptr;
    Image* image = Image::create();
    image->adoptSurface(surface);
    return Texture::createWithImage(image);
}

// "name width height" lines; others are skipped.
std::unordered_map<std::string, std::pair<int, int>> parseSizes(const std::string& text) {
    std::unordered_map<std::string, std::pair<int, int>> sizes;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline still counts; `at` then lands past the end and stops the
        // loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        char name[256];
        int wide = 0, high = 0;
        // The width 255 leaves room in `name` for the terminator. A name containing a space fails
        // to match, and a repeated name keeps its last size.
        if (std::sscanf(line.c_str(), "%255s %d %d", name, &wide, &high) == 3 && wide > 0 &&
            high > 0) {
            sizes[name] = {wide, high};
        }
    }
    return sizes;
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

// Only a name with no file at all can become an awaiting texture; a file that exists but won't
// decode gets the placeholder. The placeholder isn't stored under the name, so the next request
// tries the file again.
Texture* TextureCache::addImage(const std::string& fileName) {
    auto known = textures_.find(fileName);
    if (known != textures_.end()) return known->second;
    const std::string fullPath = Files::getInstance().fullPathForFilename(fileName);
    Texture* texture = loadTexture(fullPath);
    int wide = 0, high = 0;
    if (texture == nullptr && fullPath.empty() && awaitedSize(fileName, wide, high)) {
        texture = Texture::createAwaiting(wide, high);
    }
    if (texture == nullptr) {
        log("TextureCache: cannot load %s", fileName.c_str());
        return getPlaceholder();
    }
    // The cache's own reference, without which the texture would go at the frame's end.
    // removeUnusedTextures counts on it being exactly one.
    texture->retain();
    textures_.emplace(fileName, texture);
    return texture;
}

// Only notes the name; the list is read at the first lookup that finds no file.
void TextureCache::expectPicturesListedIn(const std::string& listName) {
    awaitedList_ = listName;
    awaited_.clear();
}

bool TextureCache::awaitedSize(const std::string& fileName, int& wide, int& high) {
    if (!awaitedList_.empty()) {
        awaited_ = parseSizes(Files::getInstance().getStringFromFile(awaitedList_));
        // An empty name marks the list as read, so later misses go straight to the map.
        awaitedList_.clear();
    }
    auto size = awaited_.find(fileName);
    if (size == awaited_.end()) return false;
    wide = size->second.first;
    high = size->second.second;
    return true;
}

// Fills the awaiting textures in place, so pointers already handed out stay good. With the sizes
// dropped first, names missing from now on get the placeholder.
void TextureCache::picturesArrived() {
    awaitedList_.clear();
    awaited_.clear();
    for (auto& entry : textures_) {
        Texture* texture = entry.second;
        if (texture->isReady()) continue;
        if (texture->fillFromFile(Files::getInstance().fullPathForFilename(entry.first))) continue;
        log("TextureCache: cannot load %s", entry.first.c_str());
        // The checker takes the announced size because fillWithSurface refuses any other.
        texture->fillWithSurface(checker(texture->getPixelsWide(), texture->getPixelsHigh()));
    }
}

Texture* TextureCache::getPlaceholder() {
    if (placeholder_ == nullptr) {
        placeholder_ = makePlaceholder();
        if (placeholder_ != nullptr) placeholder_->retain();
    }
    return placeholder_;
}

// A linear search by pointer; the placeholder is in no entry, so it yields an empty name.
std::string TextureCache::getFileName(const Texture* texture) const {
    for (const auto& entry : textures_) {
        if (entry.second == texture) return entry.first;
    }
    return "";
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 means only the cache still holds it.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Textures without a source file keep their pixels, as they could not be decoded again.
void TextureCache::releasePixels() {
    for (auto& entry : textures_) entry.second->releasePixels();
}

void TextureCache::removeAllTextures() {
    for (auto& entry : textures_) entry.second->release();
    textures_.clear();
    if (placeholder_ != nullptr) placeholder_->release();
    // Cleared so that getPlaceholder builds a new one when next asked.
    placeholder_ = nullptr;
}

}  // namespace eng
