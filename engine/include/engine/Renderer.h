// Draws textured, tinted quads. Corners come in design points (world frame);
// the renderer maps them to pixels with the view's scale and offset, flipping
// y, and keeps every quad inside the design area. Pictures are uploaded at the
// view's scale, so most quads are plain copies. A renderer without an SDL
// renderer only counts quads (used by benchmarks and logic tests).
#pragma once

#include <string>

#include "engine/Types.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FPoint;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Surface;

namespace eng {

class Texture;

class Renderer final {
  public:
    explicit Renderer(SDL_Renderer* sdl) : sdl_(sdl) {}
    // Pixels per design point, where the design area's bottom-left lies in
    // the frame (pixels from the frame's bottom-left) and its size in points.
    void setViewport(float scale, const Vec2& offsetPixels, const Size& designSize,
                     int frameHeightPixels);
    // Black frame; what is drawn after it stays inside the design area.
    // First uploads some of the textures made before the last frame began
    // and not drawn yet (Texture::uploadNew), unless `uploadAhead` is false.
    void clear(bool uploadAhead = true);
    // Ends the frame begun by clear(): call it before the frame is shown
    // or read, as on a software frame the design area is cleared lazily.
    void finishFrame();
    // Every colour drawn is multiplied by brightness / 255 (a fade to black).
    void setBrightness(uint8_t brightness) { brightness_ = brightness; }
    uint8_t getBrightness() const { return brightness_; }
    // corners: bottom-left, bottom-right, top-left, top-right in design
    // points. rectPixels: the texture rectangle, origin top-left.
    void drawQuad(Texture* texture, const Rect& rectPixels, const Vec2 corners[4],
                  const Rgba& tint);
    // An untextured quad.
    void drawSolidQuad(const Vec2 corners[4], const Rgba& color);
    int getQuadCount() const { return quads_; }
    // The pixels a software renderer draws into, when the caller owns them:
    // copies but coloured ones are then made here rather than by SDL, whose
    // blitters are slow at darkened, mirrored and blended copies, take memory
    // for see-through and turned ones, and write plain copies past the cache.
    void setFrameSurface(SDL_Surface* frame) { frame_ = frame; }
    SDL_Renderer* getSDLRenderer() const { return sdl_; }
    // Reads the last drawn frame into a PNG; false on failure.
    bool saveScreenshot(const std::string& path) const;

  private:
    SDL_FPoint toPixels(const Vec2& point) const;
    // `colour` darkened by the brightness (the fade).
    Rgba faded(const Rgba& colour) const;
    // Readies an upload for drawing with `tint`.
    void tintUpload(const Texture* texture, SDL_Texture* uploaded, const Rgba& tint);
    // False when the quad is skewed, which only triangles can draw.
    bool drawCopy(SDL_Texture* uploaded, const Texture* texture, const Rect& rectPixels,
                  const SDL_FPoint at[4], const Rgba& tint);
    // A 1:1 copy (plain, or darkened by the fade, blended or mirrored)
    // straight into frame_; false without frame_ or with a coloured tint.
    bool copyIntoFrame(SDL_Texture* uploaded, const SDL_Rect& source, const SDL_Rect& target,
                       const Rgba& tint, bool blend, bool mirrored);
    // The upright copy at `target` turned and scaled to lie along the quad
    // `at`, straight into frame_; false as for copyIntoFrame. SDL's own makes
    // and frees whole pictures at every turned draw.
    bool copyTurnedIntoFrame(SDL_Texture* uploaded, const SDL_Rect& source, const SDL_FPoint at[4],
                             const SDL_FRect& target, const Rgba& tint, bool blend);
    // The upright copy at `target` mirrored and turned by `degrees`, or
    // scaled: by our own turned copy where it can, else by SDL's copy.
    void copyTurned(SDL_Texture* uploaded, const SDL_Rect& source, const SDL_FPoint at[4],
                    const SDL_FRect& target, const Rgba& tint, bool blend, double degrees,
                    bool mirrored);
    void drawTriangles(SDL_Texture* uploaded, const Texture* texture, const Rect& rectPixels,
                       const SDL_FPoint at[4], const Rgba& tint);
    SDL_Rect areaRect() const;
    void fillBlack(const SDL_Rect& rect);
    // Notes that an opaque copy at `target` covers its rows of the design
    // area while the area's clear waits; false if it cannot be noted (not
    // as wide as the area, or too many noted), and then the clear is due.
    bool coverRows(const SDL_Rect& target);
    // Clears what the noted copies left of the design area, if it waits.
    void settleArea();
    SDL_Renderer* sdl_;
    float scale_ = 1;
    Vec2 offset_;
    Size designSize_;
    int frameHeight_ = 0;
    int quads_ = 0;
    uint8_t brightness_ = 255;
    SDL_Surface* frame_ = nullptr;
    // The design area in frame pixels, whether it still awaits its clear,
    // and the rows opaque copies as wide as the area have covered since, top
    // first (a few such copies, stacked, are all a frame's background takes).
    struct PixelArea {
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct CoveredRows {
        int top = 0, bottom = 0;
    };
    static constexpr int kCoveredRowsMost = 4;
    PixelArea area_;
    bool areaPending_ = false;
    CoveredRows covered_[kCoveredRowsMost];
    int coveredCount_ = 0;
};

}  // namespace eng
