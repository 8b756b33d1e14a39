// Draws textured, tinted quads through SDL_RenderGeometry. Corners come in
// design points (world frame); the renderer maps them to pixels with the
// view's scale and offset, flipping y. A renderer without an SDL renderer
// only counts quads (used by benchmarks and logic tests).
#pragma once

#include <string>

#include "engine/Types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FPoint;

namespace eng {

class Texture2D;

class Renderer final {
  public:
    explicit Renderer(SDL_Renderer* sdl) : sdl_(sdl) {}
    // Pixels per design point and where the design area's bottom-left lies
    // in the frame, in pixels from the frame's bottom-left.
    void setViewport(float scale, const Vec2& offsetPixels, int frameHeightPixels);
    // Black frame.
    void clear();
    // corners: bottom-left, bottom-right, top-left, top-right in design
    // points. rectPixels: the texture rectangle, origin top-left.
    void drawQuad(Texture2D* texture, const Rect& rectPixels, const Vec2 corners[4],
                  const Color4B& tint);
    // An untextured quad (the fade's black, placeholders).
    void drawSolidQuad(const Vec2 corners[4], const Color4B& color);
    int getQuadCount() const { return quads_; }
    SDL_Renderer* getSDLRenderer() const { return sdl_; }
    // Reads the last drawn frame into a PNG; false on failure.
    bool saveScreenshot(const std::string& path) const;

  private:
    SDL_FPoint toPixels(const Vec2& point) const;
    // Readies an upload for drawing with `tint`; null when there is none.
    SDL_Texture* prepare(const Texture2D* texture, SDL_Texture* uploaded, const Color4B& tint);
    void drawUpright(Texture2D* texture, const Rect& rectPixels, const SDL_FPoint at[4],
                     const Color4B& tint);
    SDL_Renderer* sdl_;
    float scale_ = 1;
    Vec2 offset_;
    int frameHeight_ = 0;
    int quads_ = 0;
};

}  // namespace eng
