// Textures by file name. A name that cannot be found or decoded logs one line
// naming it and yields the shared placeholder texture, never null, because
// sprite creators that name pictures do not check for failure.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/Texture.h"

namespace eng {

class TextureCache final {
  public:
    static TextureCache& getInstance();
    // The cache keeps one reference; the caller retains to keep it longer.
    Texture* addImage(const std::string& fileName);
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
    std::unordered_map<std::string, Texture*> textures_;
    Texture* placeholder_ = nullptr;
};

}  // namespace eng
