// Text labels. CharMapLabel draws a string from a row of glyph pictures;
// TextLabel draws text in a system font, by the platform's means
// (LabelText.h: SDL_ttf on the desktop and the phone, the browser's own text
// in a browser), and places it in its box. Needs the texture cache.
#include "engine/TextLabel.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"
#include "engine/TextureCache.h"
#include "text/LabelText.h"

namespace eng {

namespace {

// Where a run of `inner` pixels starts inside `outer` for an alignment,
// 0 being the start, 1 the middle and 2 the end.
int alignedStart(int outer, int inner, int where) { return where * (outer - inner) / 2; }

int horizontalSlot(HAlign a) { return a == HAlign::Left ? 0 : (a == HAlign::Center ? 1 : 2); }

int verticalSlot(VAlign a) { return a == VAlign::Top ? 0 : (a == VAlign::Center ? 1 : 2); }

// The rendered text placed in a box of the label's dimensions; frees `text`.
SDL_Surface* placeInBox(SDL_Surface* text, int boxW, int boxH, HAlign h, VAlign v) {
    SDL_Surface* box = SDL_CreateRGBSurfaceWithFormat(0, boxW, boxH, 32, SDL_PIXELFORMAT_RGBA32);
    if (box == nullptr) {
        SDL_FreeSurface(text);
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(text, SDL_BLENDMODE_NONE);
    SDL_Rect to{alignedStart(boxW, text->w, horizontalSlot(h)),
                alignedStart(boxH, text->h, verticalSlot(v)), text->w, text->h};
    SDL_BlitSurface(text, nullptr, box, &to);
    SDL_FreeSurface(text);
    return box;
}

// A label larger than the frame is never seen whole, and past the renderer's
// texture limit it would fail to upload on every frame: it keeps the part
// the frame can show, from its start. Frees `text` when it makes another.
SDL_Surface* fitFrame(SDL_Surface* text) {
    const View* view = SceneManager::getInstance().getView();
    if (view == nullptr) return text;
    const int frameW = static_cast<int>(view->getFrameSize().width);
    const int frameH = static_cast<int>(view->getFrameSize().height);
    if (frameW <= 0 || frameH <= 0 || (text->w <= frameW && text->h <= frameH)) return text;
    return placeInBox(text, std::min(text->w, frameW), std::min(text->h, frameH), HAlign::Left,
                      VAlign::Top);
}

}  // namespace

// --- CharMapLabel ---

CharMapLabel* CharMapLabel::create(const std::string& text, const std::string& charMapFile,
                                   int itemWidth, int itemHeight, int startChar) {
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("CharMapLabel: glyph size %dx%d refused", itemWidth, itemHeight);
        return nullptr;
    }
    auto* label = finishCreate(new CharMapLabel());
    if (label == nullptr) return nullptr;
    label->charMap_ = TextureCache::getInstance().addImage(charMapFile);
    if (label->charMap_ != nullptr) label->charMap_->retain();
    label->charMapFile_ = charMapFile;
    label->itemWidth_ = itemWidth;
    label->itemHeight_ = itemHeight;
    label->startChar_ = startChar;
    label->setString(text);
    return label;
}

CharMapLabel::~CharMapLabel() {
    if (charMap_ != nullptr) charMap_->release();
}

void CharMapLabel::setString(const std::string& text) {
    text_ = text;
    setContentSize(
        Size(static_cast<float>(itemWidth_ * text_.size()), static_cast<float>(itemHeight_)));
}

void CharMapLabel::draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity) {
    if (charMap_ == nullptr || charMap_->getPixelsWide() <= 0) return;
    // Glyph sizes are in points; the picture may be drawn at a higher density.
    const float pixelsPerPoint = charMap_->getPixelsWide() / charMap_->getContentSize().width;
    const float glyphW = itemWidth_ * pixelsPerPoint, glyphH = itemHeight_ * pixelsPerPoint;
    const int columns = static_cast<int>(charMap_->getPixelsWide() / glyphW);
    const Rgb& c = getColor();
    const Rgba tint{c.r, c.g, c.b, opacity};
    for (size_t i = 0; i < text_.size(); ++i) {
        const int glyph = static_cast<unsigned char>(text_[i]) - startChar_;
        // Characters the map does not hold leave their cell empty.
        if (glyph < 0 || glyph >= columns) continue;
        const float x0 = static_cast<float>(i * itemWidth_), x1 = x0 + itemWidth_;
        const float y1 = static_cast<float>(itemHeight_);
        const Vec2 corners[4] = {nodeToWorld.apply(Vec2(x0, 0)), nodeToWorld.apply(Vec2(x1, 0)),
                                 nodeToWorld.apply(Vec2(x0, y1)), nodeToWorld.apply(Vec2(x1, y1))};
        renderer.drawQuad(charMap_, Rect(glyph * glyphW, 0, glyphW, glyphH), corners, tint);
    }
}

void CharMapLabel::describe(DumpFields& fields) const {
    fields.image = charMapFile_;
    fields.text = text_;
}

// --- TextLabel ---

TextLabel* TextLabel::createWithSystemFont(const std::string& text, const std::string& fontName,
                                           float fontSize, const Size& dimensions,
                                           HAlign hAlignment, VAlign vAlignment) {
    auto* label = finishCreate(new TextLabel());
    if (label == nullptr) return nullptr;
    label->fontName_ = fontName;
    label->fontSize_ = fontSize;
    label->dimensions_ = dimensions;
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    label->text_ = text;
    label->render();
    return label;
}

void TextLabel::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    render();
}

void TextLabel::describe(DumpFields& fields) const { fields.text = text_; }

void TextLabel::render() {
    const float scale = SceneManager::getInstance().getContentScaleFactor();
    const Size boxPoints = dimensions_;
    SDL_Surface* pixels = nullptr;
    if (!text_.empty()) {
        const int size = std::max(1, static_cast<int>(std::lround(fontSize_ * scale)));
        // A wrap width of 0 breaks lines only at newlines.
        const int wrap = static_cast<int>(std::max(0.0f, boxPoints.width * scale));
        pixels = renderLabelText(fontName_, text_, size, wrap, hAlignment_);
    }
    if (pixels != nullptr && boxPoints.width > 0 && boxPoints.height > 0) {
        pixels = placeInBox(pixels, static_cast<int>(std::lround(boxPoints.width * scale)),
                            static_cast<int>(std::lround(boxPoints.height * scale)), hAlignment_,
                            vAlignment_);
    }
    if (pixels != nullptr) pixels = fitFrame(pixels);
    Texture* texture = nullptr;
    if (pixels != nullptr) {
        Image* image = Image::create();
        image->adoptSurface(pixels);
        texture = Texture::createWithImage(image);
    }
    setTexture(texture);
    if (texture == nullptr) {
        // Nothing to draw, but the label still takes up its box.
        setTextureRect(Rect());
        setContentSize(boxPoints);
        return;
    }
    setTextureRect(Rect(0, 0, static_cast<float>(texture->getPixelsWide()),
                        static_cast<float>(texture->getPixelsHigh())));
}

}  // namespace eng
