// The renderer: textured, tinted quads mapped from design points to frame
// pixels, and PNG screenshots of the frame. Pictures are uploaded at the
// scale they are drawn at, so a quad that is not skewed is a copy: on a
// software frame our own (FrameCopies.h), upright ones pixel for pixel and
// turned or scaled ones by nearest pixel; elsewhere, and for a coloured
// tint, SDL's copy, rotated or stretched. Only skewed quads take SDL's
// triangle filler. Needs an SDL renderer; without one it only counts quads.
#include "engine/Renderer.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

#include "FrameCopies.h"
#include "engine/Log.h"
#include "engine/Quote.h"
#include "engine/Texture.h"

namespace eng {

namespace {

// Two triangles over bottom-left, bottom-right, top-left, top-right.
const int kQuadIndices[6] = {0, 1, 2, 2, 1, 3};
// Sides at right angles to within this share of their lengths are not skewed.
constexpr float kSkewTolerance = 1e-3f;
// New pictures uploaded ahead of being drawn, per frame: a quarter of the
// frame's pixels, so no one frame resamples a whole screen's pictures.
constexpr long kUploadShareOfFrame = 4;
// Turns smaller than this, in degrees, are float noise on an upright quad.
constexpr double kUprightDegrees = 1e-3;
// A quad up to a pixel smaller or half a pixel larger than the part of the
// upload it shows is copied 1:1: uploads are rounded up to whole pixels and
// a sprite frame's rectangle to the nearest, so every quad of a sprite at its
// own size is. SDL would truncate 639.9999 to 639 and stretch the whole
// picture for it.
bool isWholeCopy(float quadPixels, int sourcePixels) {
    const float spare = sourcePixels - quadPixels;
    return spare > -0.5f - 1e-3f && spare < 1 - 1e-3f;
}

constexpr double kDegreesPerRadian = 57.29577951308232;

SDL_Color toSdl(const Rgba& c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

int roundToInt(float value) { return static_cast<int>(std::lround(value)); }

// A length that is whole but for float noise becomes whole.
float snapWhole(float value) {
    const float whole = std::round(value);
    return std::fabs(value - whole) < 1e-3f ? whole : value;
}

}  // namespace

void Renderer::setViewport(float scale, const Vec2& offsetPixels, const Size& designSize,
                           int frameHeightPixels) {
    scale_ = scale;
    offset_ = offsetPixels;
    designSize_ = designSize;
    frameHeight_ = frameHeightPixels;
}

SDL_FPoint Renderer::toPixels(const Vec2& point) const {
    return SDL_FPoint{offset_.x + point.x * scale_, frameHeight_ - (offset_.y + point.y * scale_)};
}

Rgba Renderer::faded(const Rgba& colour) const {
    if (brightness_ == 255) return colour;
    auto dim = [this](uint8_t channel) {
        return static_cast<uint8_t>((channel * brightness_ + 127) / 255);
    };
    return Rgba{dim(colour.r), dim(colour.g), dim(colour.b), colour.a};
}

void Renderer::clear(bool uploadAhead) {
    quads_ = 0;
    if (sdl_ == nullptr) return;
    int wide = 0, high = 0;
    SDL_GetRendererOutputSize(sdl_, &wide, &high);
    Texture::uploadNew(sdl_, scale_,
                       uploadAhead ? static_cast<long>(wide) * high / kUploadShareOfFrame : 0);
    area_ = PixelArea{0, 0, wide, high};
    if (designSize_.width > 0 && designSize_.height > 0) {
        const int left = roundToInt(offset_.x);
        const int right = roundToInt(offset_.x + designSize_.width * scale_);
        const int top = roundToInt(frameHeight_ - (offset_.y + designSize_.height * scale_));
        const int bottom = roundToInt(frameHeight_ - offset_.y);
        area_ = PixelArea{left, top, right - left, bottom - top};
    }
    SDL_RenderSetClipRect(sdl_, nullptr);
    const SDL_Rect area = areaRect();
    // A graphics card clears a whole frame for next to nothing, and a phone's
    // does better for it, not loading the last frame's pixels back.
    if (frame_ == nullptr) {
        SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
        SDL_RenderClear(sdl_);
        areaPending_ = false;
        SDL_RenderSetClipRect(sdl_, &area);
        return;
    }
    // On a software frame the bars beside the design area are black now; of
    // the area itself only the rows that the first quads, opaque copies as
    // wide as the area, leave uncovered, once a quad of another kind comes or
    // the frame ends. A full-screen background leaves none, and clearing
    // under it would be a whole extra pass over the frame.
    const SDL_Rect bars[4] = {{0, 0, wide, area_.y},
                              {0, area_.y + area_.h, wide, high - area_.y - area_.h},
                              {0, area_.y, area_.x, area_.h},
                              {area_.x + area_.w, area_.y, wide - area_.x - area_.w, area_.h}};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) fillBlack(bar);
    }
    areaPending_ = true;
    coveredCount_ = 0;
    SDL_RenderSetClipRect(sdl_, &area);
}

SDL_Rect Renderer::areaRect() const { return SDL_Rect{area_.x, area_.y, area_.w, area_.h}; }

void Renderer::finishFrame() {
    if (sdl_ != nullptr) settleArea();
}

void Renderer::fillBlack(const SDL_Rect& rect) {
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_RenderFillRect(sdl_, &rect);
}

bool Renderer::coverRows(const SDL_Rect& target) {
    if (!areaPending_) return true;
    const bool spansArea = target.x <= area_.x && target.x + target.w >= area_.x + area_.w;
    if (!spansArea || coveredCount_ == kCoveredRowsMost) return false;
    // Kept in order from the top, for settleArea.
    const CoveredRows rows{std::max(target.y, area_.y),
                           std::min(target.y + target.h, area_.y + area_.h)};
    int at = coveredCount_++;
    for (; at > 0 && covered_[at - 1].top > rows.top; --at) covered_[at] = covered_[at - 1];
    covered_[at] = rows;
    return true;
}

// The rows no opaque copy covered are cleared after those copies, which
// leaves the same pixels as clearing first: a copy writes nothing outside
// its rows.
void Renderer::settleArea() {
    if (!areaPending_) return;
    areaPending_ = false;
    int top = area_.y;
    for (int i = 0; i < coveredCount_; ++i) {
        if (covered_[i].top > top) {
            fillBlack(SDL_Rect{area_.x, top, area_.w, covered_[i].top - top});
        }
        top = std::max(top, covered_[i].bottom);
    }
    coveredCount_ = 0;
    const int bottom = area_.y + area_.h;
    if (top < bottom) fillBlack(SDL_Rect{area_.x, top, area_.w, bottom - top});
}

// Tint, opacity and blending ride on the upload; SDL records them with each
// queued draw, so one upload serves sprites tinted differently in a frame.
void Renderer::tintUpload(const Texture* texture, SDL_Texture* uploaded, const Rgba& tint) {
    // Opaque pictures drawn opaque need no blending, which halves the cost
    // of the full-screen backgrounds.
    const bool blend = !(texture->isOpaque() && tint.a == 255);
    SDL_SetTextureBlendMode(uploaded, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const Rgba colour = faded(tint);
    SDL_SetTextureColorMod(uploaded, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(uploaded, colour.a);
}

void Renderer::drawQuad(Texture* texture, const Rect& rectPixels, const Vec2 corners[4],
                        const Rgba& tint) {
    ++quads_;
    if (sdl_ == nullptr || texture == nullptr || tint.a == 0) return;
    SDL_Texture* uploaded = texture->getUploadFor(sdl_, scale_ / texture->getContentScale());
    if (uploaded == nullptr) return;
    SDL_FPoint at[4];
    for (int i = 0; i < 4; ++i) at[i] = toPixels(corners[i]);
    if (!drawCopy(uploaded, texture, rectPixels, at, tint))
        drawTriangles(uploaded, texture, rectPixels, at, tint);
}

bool Renderer::drawCopy(SDL_Texture* uploaded, const Texture* texture, const Rect& rectPixels,
                        const SDL_FPoint at[4], const Rgba& tint) {
    // The picture's bottom edge, left to right, and its left edge, bottom to top.
    const float acrossX = at[1].x - at[0].x, acrossY = at[1].y - at[0].y;
    const float upX = at[2].x - at[0].x, upY = at[2].y - at[0].y;
    const float wide = std::hypot(acrossX, acrossY), high = std::hypot(upX, upY);
    if (wide <= 0 || high <= 0) return true;
    if (std::fabs(acrossX * upX + acrossY * upY) > kSkewTolerance * wide * high) return false;
    // With y down, an unmirrored picture's left edge is a quarter turn
    // anticlockwise from its bottom edge; a mirrored one's clockwise. SDL
    // mirrors first and then turns clockwise about the centre.
    const bool mirrored = acrossX * upY - acrossY * upX > 0;
    double degrees = kDegreesPerRadian *
                     (mirrored ? std::atan2(-acrossY, -acrossX) : std::atan2(acrossY, acrossX));
    if (std::fabs(degrees) < kUprightDegrees) degrees = 0;
    const bool turned = degrees != 0 || mirrored;

    // The rectangle in the upload's pixels.
    int uploadWide = 0, uploadHigh = 0;
    SDL_QueryTexture(uploaded, nullptr, nullptr, &uploadWide, &uploadHigh);
    const float toUploadX = static_cast<float>(uploadWide) / texture->getPixelsWide();
    const float toUploadY = static_cast<float>(uploadHigh) / texture->getPixelsHigh();
    const int sourceLeft = roundToInt(rectPixels.getMinX() * toUploadX);
    const int sourceTop = roundToInt(rectPixels.getMinY() * toUploadY);
    const SDL_Rect source{sourceLeft, sourceTop,
                          roundToInt(rectPixels.getMaxX() * toUploadX) - sourceLeft,
                          roundToInt(rectPixels.getMaxY() * toUploadY) - sourceTop};
    if (source.w <= 0 || source.h <= 0) return true;

    tintUpload(texture, uploaded, tint);
    // SDL's rotated copy leaves the corners around a turned picture
    // transparent, which only shows when blended.
    if (turned) SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
    const float centreX = (at[0].x + at[3].x) / 2, centreY = (at[0].y + at[3].y) / 2;
    const bool blend = !(texture->isOpaque() && tint.a == 255);
    if (isWholeCopy(wide, source.w) && isWholeCopy(high, source.h)) {
        const SDL_Rect target{roundToInt(centreX - source.w / 2.0f),
                              roundToInt(centreY - source.h / 2.0f), source.w, source.h};
        if (turned || blend || !coverRows(target)) settleArea();
        if (degrees == 0 && copyIntoFrame(uploaded, source, target, tint, blend, mirrored)) {
            return true;
        }
        const SDL_FRect placed{static_cast<float>(target.x), static_cast<float>(target.y),
                               static_cast<float>(target.w), static_cast<float>(target.h)};
        copyTurned(uploaded, source, at, placed, tint, blend, degrees, mirrored);
        return true;
    }
    // Sprites scaled on their own (a button's press, a zoom) are stretched.
    settleArea();
    const float targetWide = snapWhole(wide), targetHigh = snapWhole(high);
    const SDL_FRect target{snapWhole(centreX - targetWide / 2), snapWhole(centreY - targetHigh / 2),
                           targetWide, targetHigh};
    copyTurned(uploaded, source, at, target, tint, blend, degrees, mirrored);
    return true;
}

void Renderer::copyTurned(SDL_Texture* uploaded, const SDL_Rect& source, const SDL_FPoint at[4],
                          const SDL_FRect& target, const Rgba& tint, bool blend, double degrees,
                          bool mirrored) {
    if (copyTurnedIntoFrame(uploaded, source, at, target, tint, blend)) return;
    if (degrees != 0 || mirrored) {
        const SDL_RendererFlip flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
        SDL_RenderCopyExF(sdl_, uploaded, &source, &target, degrees, nullptr, flip);
    } else {
        SDL_RenderCopyF(sdl_, uploaded, &source, &target);
    }
}

bool Renderer::copyIntoFrame(SDL_Texture* uploaded, const SDL_Rect& source, const SDL_Rect& target,
                             const Rgba& tint, bool blend, bool mirrored) {
    if (frame_ == nullptr || tint.r != 255 || tint.g != 255 || tint.b != 255) return false;
    SDL_Rect clip{0, 0, frame_->w, frame_->h};
    if (SDL_RenderIsClipEnabled(sdl_)) {
        SDL_Rect area;
        SDL_RenderGetClipRect(sdl_, &area);
        SDL_IntersectRect(&clip, &area, &clip);
    }
    SDL_Rect to;
    if (!SDL_IntersectRect(&target, &clip, &to)) return true;
    // Mirrored, the target's left edge shows the source's right edge.
    const int skipped = to.x - target.x;
    const int fromX = mirrored ? source.x + source.w - skipped - to.w : source.x + skipped;
    const SDL_Rect from{fromX, source.y + to.y - target.y, to.w, to.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(uploaded, &from, &pixels, &pitch) != 0) return false;
    // What SDL still has queued lands first, so the order of drawing holds.
    SDL_RenderFlush(sdl_);
    auto* frame = static_cast<uint32_t*>(frame_->pixels) + to.y * (frame_->pitch / 4) + to.x;
    uprightCopy(static_cast<const uint32_t*>(pixels), pitch / 4, frame, frame_->pitch / 4, to.w,
                to.h, brightness_, tint.a, blend, mirrored);
    SDL_UnlockTexture(uploaded);
    return true;
}

bool Renderer::copyTurnedIntoFrame(SDL_Texture* uploaded, const SDL_Rect& source,
                                   const SDL_FPoint at[4], const SDL_FRect& target,
                                   const Rgba& tint, bool blend) {
    if (frame_ == nullptr || tint.r != 255 || tint.g != 255 || tint.b != 255) return false;
    // Unit steps along the picture's rows and down its columns; the corners
    // already say which way a mirrored picture runs.
    const float wide = std::hypot(at[1].x - at[0].x, at[1].y - at[0].y);
    const float high = std::hypot(at[2].x - at[0].x, at[2].y - at[0].y);
    const float acrossX = (at[1].x - at[0].x) / wide, acrossY = (at[1].y - at[0].y) / wide;
    const float downX = (at[0].x - at[2].x) / high, downY = (at[0].y - at[2].y) / high;
    // Turned about the centre of the upright copy it stands for, as SDL's is.
    const float targetWide = target.w, targetHigh = target.h;
    const float centreX = target.x + targetWide / 2, centreY = target.y + targetHigh / 2;
    FrameBox box{0, 0, frame_->w, frame_->h};
    if (SDL_RenderIsClipEnabled(sdl_)) {
        SDL_Rect area;
        SDL_RenderGetClipRect(sdl_, &area);
        box = FrameBox{std::max(0, area.x), std::max(0, area.y),
                       std::min(frame_->w, area.x + area.w), std::min(frame_->h, area.y + area.h)};
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(uploaded, &source, &pixels, &pitch) != 0) return false;
    const float stepWide = targetWide / source.w, stepHigh = targetHigh / source.h;
    const TurnedPicture picture{static_cast<const uint32_t*>(pixels),
                                pitch / 4,
                                source.w,
                                source.h,
                                centreX - (acrossX * targetWide + downX * targetHigh) / 2,
                                centreY - (acrossY * targetWide + downY * targetHigh) / 2,
                                acrossX * stepWide,
                                acrossY * stepWide,
                                downX * stepHigh,
                                downY * stepHigh};
    // What SDL still has queued lands first, so the order of drawing holds.
    SDL_RenderFlush(sdl_);
    turnedCopy(picture, static_cast<uint32_t*>(frame_->pixels), frame_->pitch / 4, box, brightness_,
               tint.a, blend);
    SDL_UnlockTexture(uploaded);
    return true;
}

void Renderer::drawTriangles(SDL_Texture* uploaded, const Texture* texture, const Rect& rectPixels,
                             const SDL_FPoint at[4], const Rgba& tint) {
    settleArea();
    tintUpload(texture, uploaded, tint);
    const float wide = static_cast<float>(texture->getPixelsWide());
    const float high = static_cast<float>(texture->getPixelsHigh());
    // Texture rows run downwards, so the quad's bottom corners take the
    // rectangle's lower edge (its larger y).
    const float u0 = rectPixels.getMinX() / wide, u1 = rectPixels.getMaxX() / wide;
    const float vTop = rectPixels.getMinY() / high, vBottom = rectPixels.getMaxY() / high;
    const SDL_FPoint uv[4] = {{u0, vBottom}, {u1, vBottom}, {u0, vTop}, {u1, vTop}};
    // The vertex colour is the tint; the modulation set above stays white
    // so it is not applied twice.
    SDL_SetTextureColorMod(uploaded, 255, 255, 255);
    SDL_SetTextureAlphaMod(uploaded, 255);
    SDL_Vertex vertices[4];
    const SDL_Color colour = toSdl(faded(tint));
    for (int i = 0; i < 4; ++i) vertices[i] = SDL_Vertex{at[i], colour, uv[i]};
    SDL_RenderGeometry(sdl_, uploaded, vertices, 4, kQuadIndices, 6);
}

void Renderer::drawSolidQuad(const Vec2 corners[4], const Rgba& color) {
    ++quads_;
    if (sdl_ == nullptr || color.a == 0) return;
    settleArea();
    SDL_Vertex vertices[4];
    const SDL_Color colour = toSdl(faded(color));
    for (int i = 0; i < 4; ++i) vertices[i] = SDL_Vertex{toPixels(corners[i]), colour, {0, 0}};
    // Untextured geometry blends with the draw blend mode.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(sdl_, nullptr, vertices, 4, kQuadIndices, 6);
}

namespace {

void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing here has a destructor to skip.
bool writeRows(png_structp png, png_infop info, SDL_Surface* rgba, FILE* file) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, rgba->w, rgba->h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rgba->h; ++y) {
        png_write_row(png, static_cast<png_bytep>(rgba->pixels) + y * rgba->pitch);
    }
    png_write_end(png, info);
    return true;
}

// A full disk often shows only when the file is closed, so closing counts.
bool savePng(SDL_Surface* rgba, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &onPngError, &onPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && writeRows(png, info, rgba, file);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

}  // namespace

bool Renderer::saveScreenshot(const std::string& path) const {
    if (sdl_ == nullptr) {
        log("Renderer: no frame to save to %s", path.c_str());
        return false;
    }
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(sdl_, &width, &height) != 0 || width <= 0 || height <= 0) {
        log("Renderer: cannot read the frame size: %s", SDL_GetError());
        return false;
    }
    SDL_Surface* frame =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (frame == nullptr) return false;
    bool saved = SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, frame->pixels,
                                      frame->pitch) == 0 &&
                 savePng(frame, path);
    if (!saved) log("Renderer: cannot save %s", escapeForMessage(path).c_str());
    SDL_FreeSurface(frame);
    return saved;
}

}  // namespace eng
