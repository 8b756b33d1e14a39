// Textures by file name. A name that cannot be found or decoded logs one line
// naming it and yields the shared placeholder texture, never null, because
// sprite creators that name pictures do not check for failure.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "engine/Texture.h"

namespace eng {

class TextureCache final {
  public:
    static TextureCache& getInstance();
    // The cache keeps one reference; the caller retains to keep it longer.
    Texture* addImage(const std::string& fileName);
    // Pictures on their way, listed in the file `listName` (found as a
    // picture is, so each set lists its own): one line "name width height"
    // in pixels each. Until picturesArrived, a listed name whose file is not
    // there yet yields a texture of that size that waits for it
    // (Texture::isReady), so what is laid out with it has its size, and
    // nothing is logged.
    void expectPicturesListedIn(const std::string& listName);
    // The pictures on their way are in: every waiting texture takes its
    // file; one whose file is missing or broken logs as any missing picture
    // does and shows the placeholder's checker at its size.
    void picturesArrived();
    // Whether `texture` is the placeholder, which a file name that resolved
    // to no picture is given.
    bool isPlaceholder(const Texture* texture) const { return texture == placeholder_; }
    Texture* getPlaceholder();
    // The file name `texture` was added under; "" for the placeholder and
    // textures made in code.
    std::string getFileName(const Texture* texture) const;
    // Lets go of every picture nothing but the cache holds; the scene manager
    // calls it when a screen replaces another, once the new one holds its own.
    void removeUnusedTextures();
    void removeAllTextures();
    // Every cached picture lets its pixels go until drawn (Texture::releasePixels).
    void releasePixels();

  private:
    // The awaited size of `fileName`; false when it is not on its way.
    bool awaitedSize(const std::string& fileName, int& wide, int& high);
    std::unordered_map<std::string, Texture*> textures_;
    std::string awaitedList_;  // "" once read, or when nothing is on its way
    std::unordered_map<std::string, std::pair<int, int>> awaited_;
    Texture* placeholder_ = nullptr;
};

}  // namespace eng
