// The renderer: textured, tinted quads through SDL_RenderGeometry, mapped
// from design points to frame pixels, and PNG screenshots of the frame.
// Needs an SDL renderer; without one it only counts quads.
#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/Log.h"
#include "engine/Texture.h"

namespace eng {

namespace {

// Two triangles over bottom-left, bottom-right, top-left, top-right.
const int kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

SDL_Color toSdl(const Color4B& c) { return SDL_Color{c.r, c.g, c.b, c.a}; }

}  // namespace

void Renderer::setViewport(float scale, const Vec2& offsetPixels, int frameHeightPixels) {
    scale_ = scale;
    offset_ = offsetPixels;
    frameHeight_ = frameHeightPixels;
}

void Renderer::clear() {
    quads_ = 0;
    if (sdl_ == nullptr) return;
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
}

void Renderer::drawQuad(Texture2D* texture, const Rect& rectPixels, const Vec2 corners[4],
                        const Color4B& tint) {
    ++quads_;
    if (sdl_ == nullptr || texture == nullptr || tint.a == 0) return;
    SDL_Texture* uploaded = texture->getTextureFor(sdl_);
    if (uploaded == nullptr) return;
    const float wide = static_cast<float>(texture->getPixelsWide());
    const float high = static_cast<float>(texture->getPixelsHigh());
    // Texture rows run downwards, so the quad's bottom corners take the
    // rectangle's lower edge (its larger y).
    const float u0 = rectPixels.getMinX() / wide, u1 = rectPixels.getMaxX() / wide;
    const float vTop = rectPixels.getMinY() / high, vBottom = rectPixels.getMaxY() / high;
    const SDL_FPoint uv[4] = {{u0, vBottom}, {u1, vBottom}, {u0, vTop}, {u1, vTop}};
    SDL_Vertex vertices[4];
    const SDL_Color colour = toSdl(tint);
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = SDL_FPoint{offset_.x + corners[i].x * scale_,
                                          frameHeight_ - (offset_.y + corners[i].y * scale_)};
        vertices[i].color = colour;
        vertices[i].tex_coord = uv[i];
    }
    SDL_RenderGeometry(sdl_, uploaded, vertices, 4, kQuadIndices, 6);
}

void Renderer::drawSolidQuad(const Vec2 corners[4], const Color4B& color) {
    ++quads_;
    if (sdl_ == nullptr || color.a == 0) return;
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = SDL_FPoint{offset_.x + corners[i].x * scale_,
                                          frameHeight_ - (offset_.y + corners[i].y * scale_)};
        vertices[i].color = toSdl(color);
        vertices[i].tex_coord = SDL_FPoint{0, 0};
    }
    // Untextured geometry blends with the draw blend mode.
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(sdl_, nullptr, vertices, 4, kQuadIndices, 6);
}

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
                 IMG_SavePNG(frame, path.c_str()) == 0;
    if (!saved) log("Renderer: cannot save %s: %s", path.c_str(), SDL_GetError());
    SDL_FreeSurface(frame);
    return saved;
}

}  // namespace eng
