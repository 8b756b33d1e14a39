// Sprites and sprite frames. A sprite shows a rectangle of a texture over its
// content rectangle; its content size is that rectangle in points (pixels
// over the texture's content scale). Needs the texture cache and the renderer.
#include "engine/Sprite.h"

#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/SceneDump.h"
#include "engine/TextureCache.h"

namespace eng {

namespace {

// In pixels, as rectPixels_ and the renderer expect, not in points. The texture must not be null.
Rect wholeTexture(const Texture* texture) {
    return Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                static_cast<float>(texture->getPixelsHigh()));
}

// Points per pixel of this texture.
float pointsPerPixel(const Texture* texture) {
    // A texture 200 pixels wide with a content width of 100 points gives 0.5. The width alone
    // decides, and the result serves for heights too. A texture without width gives 1 instead of
    // dividing by zero.
    const int wide = texture->getPixelsWide();
    return wide > 0 ? texture->getContentSize().width / wide : 1;
}

// Makes slot hold a reference of its own to value, giving up the one it had; a null value just
// empties the slot. The new object is retained before the old one is released, in case the old one
// held the last reference to it.
template <typename T>
void replaceRef(T*& slot, T* value) {
    if (slot == value) return;
    if (value != nullptr) value->retain();
    if (slot != nullptr) slot->release();
    slot = value;
}

}  // namespace

// --- SpriteFrame ---

SpriteFrame* SpriteFrame::create(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    SpriteFrame* frame =
        texture != nullptr ? createWithTexture(texture, wholeTexture(texture)) : nullptr;
    // Only frames made from a file carry a name, which setSpriteFrame passes on to the sprite for
    // the scene dump.
    if (frame != nullptr) frame->imageName_ = fileName;
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture* texture, const Rect& rectPixels) {
    if (texture == nullptr) {
        log("SpriteFrame: no texture");
        return nullptr;
    }
    auto* frame = new SpriteFrame();
    replaceRef(frame->texture_, texture);
    frame->rectPixels_ = rectPixels;
    // The pool drops the creation reference at its next drain, so a caller that keeps the frame
    // longer must retain it.
    frame->releaseAtFrameEnd();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (texture_ != nullptr) texture_->release();
}

// --- Sprite ---

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite::~Sprite() {
    if (texture_ != nullptr) texture_->release();
}

Sprite* Sprite::create() { return finishCreate(new Sprite()); }

Sprite* Sprite::create(const std::string& fileName) {
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithFile(fileName); });
}

Sprite* Sprite::create(const std::string& fileName, const Size& sizeIfMissing) {
    return finishCreate(new Sprite(),
                        [&](Sprite* s) { return s->initWithFile(fileName, sizeIfMissing); });
}

Sprite* Sprite::createWithTexture(Texture* texture) {
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return finishCreate(new Sprite(), [&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

bool Sprite::init() { return Node::init(); }

bool Sprite::initWithFile(const std::string& fileName) {
    Texture* texture = TextureCache::getInstance().addImage(fileName);
    // A null texture from the cache is logged and refused in there, so the name is recorded only
    // once a picture is in place.
    if (!initWithTexture(texture)) return false;
    imageName_ = fileName;
    return true;
}

bool Sprite::initWithFile(const std::string& fileName, const Size& sizeIfMissing) {
    if (!initWithFile(fileName)) return false;
    // Comes after the texture is set, because setTextureRect has just sized the sprite to the
    // placeholder. Only the content size changes: rectPixels_ still covers the whole placeholder,
    // so draw() stretches it over the requested size.
    if (TextureCache::getInstance().isPlaceholder(texture_)) setContentSize(sizeIfMissing);
    return true;
}

bool Sprite::initWithTexture(Texture* texture) {
    if (texture == nullptr) {
        log("Sprite: no texture");
        return false;
    }
    if (!init()) return false;
    // The texture goes in before its rectangle, since setTextureRect reads the scale from
    // texture_.
    replaceRef(texture_, texture);
    setTextureRect(wholeTexture(texture));
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        log("Sprite: no sprite frame");
        return false;
    }
    if (!init()) return false;
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTexture(Texture* texture) {
    // Noted before the swap. A sprite that already had a picture keeps its rectangle and content
    // size, so a caller switching to a texture of other dimensions must set the rectangle itself.
    const bool hadPicture = texture_ != nullptr;
    replaceRef(texture_, texture);
    // The dump names the picture shown now, not the one the sprite was made from.
    imageName_ = TextureCache::getInstance().getFileName(texture);
    // An empty sprite given its first picture shows all of it.
    if (!hadPicture && texture_ != nullptr) setTextureRect(wholeTexture(texture_));
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // A null frame leaves the current picture as it is, unlike setTexture, where null removes it.
    if (frame == nullptr) return;
    replaceRef(texture_, frame->getTexture());
    if (!frame->getImageName().empty()) imageName_ = frame->getImageName();
    setTextureRect(frame->getRectInPixels());
}

void Sprite::setTextureRect(const Rect& rectPixels) {
    rectPixels_ = rectPixels;
    // A 64 by 32 pixel rectangle at 0.5 points per pixel gives a content size of 32 by 16. Any
    // size set earlier is overwritten, so a custom size has to be set after this call.
    const float scale = texture_ != nullptr ? pointsPerPixel(texture_) : 1;
    setContentSize(Size(rectPixels.size.width * scale, rectPixels.size.height * scale));
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity) {
    // An empty sprite or an empty rectangle is skipped here, but the node still has its place in
    // the tree.
    if (texture_ == nullptr || rectPixels_.size.width <= 0 || rectPixels_.size.height <= 0) return;
    const Size& size = getContentSize();
    // Flipping mirrors the picture inside the same rectangle: the corner
    // that shows the texture's left (or bottom) edge moves to the other side.
    const float left = flippedX_ ? size.width : 0, right = flippedX_ ? 0 : size.width;
    const float bottom = flippedY_ ? size.height : 0, top = flippedY_ ? 0 : size.height;
    // The order is bottom left, bottom right, top left, top right, as seen in the texture. With
    // flippedX_ and a width of 40, left is 40 and right is 0, so the texture's left edge lands on
    // the right side. Rotation and scale come in through nodeToWorld.
    const Vec2 corners[4] = {
        nodeToWorld.apply(Vec2(left, bottom)), nodeToWorld.apply(Vec2(right, bottom)),
        nodeToWorld.apply(Vec2(left, top)), nodeToWorld.apply(Vec2(right, top))};
    const Rgb& colour = getColor();
    // The colour is the sprite's own, but the opacity is the one passed in by the caller.
    renderer.drawQuad(texture_, rectPixels_, corners, Rgba{colour.r, colour.g, colour.b, opacity});
}

// A sprite with no recorded name leaves the field empty, and the dump then omits its "image"
// entry.
void Sprite::describe(DumpFields& fields) const { fields.image = imageName_; }

}  // namespace eng
