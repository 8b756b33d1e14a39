// The renderer: textured, tinted quads through SDL_RenderGeometry, mapped
// from design points to frame pixels, and PNG screenshots of the frame.
// Needs an SDL renderer; without one it only counts quads.
#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

#include "engine/Log.h"
#include "engine/Texture.h"

namespace eng {

namespace {

// Two triangles over bottom-left, bottom-right, top-left, top-right.
const int kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

SDL_Color toSdl(const Color4B& c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

// Corners (bottom-left, bottom-right, top-left, top-right, in frame pixels
// with y down) of a rectangle that is not turned and not upside down; it
// may be mirrored left to right.
bool isUprightRect(const SDL_FPoint at[4]) {
    return at[0].y == at[1].y && at[2].y == at[3].y && at[0].x == at[2].x && at[1].x == at[3].x &&
           at[1].x != at[0].x && at[0].y > at[2].y;
}

}  // namespace

void Renderer::setViewport(float scale, const Vec2& offsetPixels, int frameHeightPixels) {
    scale_ = scale;
    offset_ = offsetPixels;
    frameHeight_ = frameHeightPixels;
}

SDL_FPoint Renderer::toPixels(const Vec2& point) const {
    return SDL_FPoint{offset_.x + point.x * scale_, frameHeight_ - (offset_.y + point.y * scale_)};
}

void Renderer::clear() {
    quads_ = 0;
    if (sdl_ == nullptr) return;
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
}

// Tint, opacity and blending ride on the upload; SDL records them with each
// queued draw, so one upload serves sprites tinted differently in a frame.
SDL_Texture* Renderer::prepare(const Texture2D* texture, SDL_Texture* uploaded,
                               const Color4B& tint) {
    if (uploaded == nullptr) return nullptr;
    // Opaque pictures drawn opaque need no blending, which halves the cost
    // of the full-screen backgrounds.
    const bool blend = !(texture->isOpaque() && tint.a == 255);
    SDL_SetTextureBlendMode(uploaded, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(uploaded, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(uploaded, tint.a);
    return uploaded;
}

void Renderer::drawQuad(Texture2D* texture, const Rect& rectPixels, const Vec2 corners[4],
                        const Color4B& tint) {
    ++quads_;
    if (sdl_ == nullptr || texture == nullptr || tint.a == 0) return;
    SDL_FPoint at[4];
    for (int i = 0; i < 4; ++i) at[i] = toPixels(corners[i]);
    if (isUprightRect(at)) {
        drawUpright(texture, rectPixels, at, tint);
        return;
    }
    SDL_Texture* uploaded = prepare(texture, texture->getTextureFor(sdl_), tint);
    if (uploaded == nullptr) return;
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
    const SDL_Color colour = toSdl(tint);
    for (int i = 0; i < 4; ++i) vertices[i] = SDL_Vertex{at[i], colour, uv[i]};
    SDL_RenderGeometry(sdl_, uploaded, vertices, 4, kQuadIndices, 6);
}

// Most quads are neither turned nor upside down; SDL copies those with its
// rectangle blitters, several times faster than its triangle filler.
// Mirrored ones (crows flying the other way) use a mirrored upload.
void Renderer::drawUpright(Texture2D* texture, const Rect& rectPixels, const SDL_FPoint at[4],
                           const Color4B& tint) {
    const bool mirrored = at[1].x < at[0].x;
    SDL_Texture* uploaded = prepare(
        texture, mirrored ? texture->getMirroredTextureFor(sdl_) : texture->getTextureFor(sdl_),
        tint);
    if (uploaded == nullptr) return;
    const float sourceX =
        mirrored ? texture->getPixelsWide() - rectPixels.getMaxX() : rectPixels.getMinX();
    const SDL_Rect source{static_cast<int>(std::lround(sourceX)),
                          static_cast<int>(std::lround(rectPixels.origin.y)),
                          static_cast<int>(std::lround(rectPixels.size.width)),
                          static_cast<int>(std::lround(rectPixels.size.height))};
    const SDL_FRect target{std::fmin(at[0].x, at[1].x), at[2].y, std::fabs(at[1].x - at[0].x),
                           at[0].y - at[2].y};
    SDL_RenderCopyF(sdl_, uploaded, &source, &target);
}

void Renderer::drawSolidQuad(const Vec2 corners[4], const Color4B& color) {
    ++quads_;
    if (sdl_ == nullptr || color.a == 0) return;
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i)
        vertices[i] = SDL_Vertex{toPixels(corners[i]), toSdl(color), {0, 0}};
    // Untextured geometry blends with the draw blend mode.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(sdl_, nullptr, vertices, 4, kQuadIndices, 6);
}

namespace {

// A full disk often shows only when the file is closed, so closing counts.
bool savePng(SDL_Surface* frame, const std::string& path) {
    SDL_RWops* out = SDL_RWFromFile(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = IMG_SavePNG_RW(frame, out, 0) == 0;
    return SDL_RWclose(out) == 0 && written;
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
    if (!saved) log("Renderer: cannot save %s: %s", path.c_str(), SDL_GetError());
    SDL_FreeSurface(frame);
    return saved;
}

}  // namespace eng
