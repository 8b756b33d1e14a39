// Sprite: a node that draws a rectangle of a texture. SpriteFrame: a texture
// with the rectangle of it to show (used by frame animations).
#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

class SpriteFrame final : public RefCounted {
  public:
    // The whole picture of `fileName` (placeholder when missing).
    static SpriteFrame* create(const std::string& fileName);
    // `rectPixels` is in texture pixels, origin at the top-left.
    static SpriteFrame* createWithTexture(Texture* texture, const Rect& rectPixels);
    bool init() { return true; }
    Texture* getTexture() const { return texture_; }
    const Rect& getRectInPixels() const { return rectPixels_; }
    const std::string& getImageName() const { return imageName_; }

  private:
    SpriteFrame() = default;
    ~SpriteFrame() override;
    Texture* texture_ = nullptr;
    Rect rectPixels_;
    std::string imageName_;
};

class Sprite : public Node {
  public:
    // An empty sprite: no texture, draws nothing, content size 0.
    static Sprite* create();
    // From a picture looked up through the file utilities; null only when
    // initialisation fails (a missing picture shows the placeholder).
    static Sprite* create(const std::string& fileName);
    // The same, but a missing picture's placeholder is stretched over
    // `sizeIfMissing` points, so it shows where the picture would have been.
    static Sprite* create(const std::string& fileName, const Size& sizeIfMissing);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);

    bool init() override;
    bool initWithFile(const std::string& fileName);
    bool initWithFile(const std::string& fileName, const Size& sizeIfMissing);
    bool initWithTexture(Texture* texture);
    bool initWithSpriteFrame(SpriteFrame* frame);

    // Swaps the picture, keeping the current rectangle and content size.
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_; }
    // Shows the frame's texture and rectangle; the content size follows it.
    void setSpriteFrame(SpriteFrame* frame);
    void setTextureRect(const Rect& rectPixels);
    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    // The picture's file name for the scene dump ("" when made from a texture).
    const std::string& getImageName() const { return imageName_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity) override;
    void describe(DumpFields& fields) const override;

  protected:
    Sprite();
    ~Sprite() override;

  private:
    Texture* texture_ = nullptr;
    Rect rectPixels_;
    bool flippedX_ = false, flippedY_ = false;
    std::string imageName_;
};

}  // namespace eng
