// A picture being drawn: a cairo image surface of the picture's size in
// points times the pixel scale, with the context already scaled so that all
// drawing code works in points (origin top-left, y down, as cairo has it).
// Also the house text renderer, which refuses to let any text spill out of
// the picture at either scale.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "Style.h"

namespace quib::art {

struct TextStyle {
    double size;  // em size in points; shrunk if the text is too wide
    Color fill;
    Color outline;        // drawn under the fill; alpha 0 for none
    double outlineWidth;  // points, the full width of the stroke
};

class Canvas final {
  public:
    Canvas(int widthPoints, int heightPoints, double scale);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    double width() const { return width_; }
    double height() const { return height_; }
    double scale() const { return scale_; }
    // Converts a height measured from the bottom edge (the game's frame) to
    // cairo's y.
    double fromBottom(double y) const { return height_ - y; }

    // Draws one line of text centred on (cx, cy), shrinking it to at most
    // maxWidth points wide. Returns the em size used.
    double text(const TextStyle& style, const std::string& utf8, double cx, double cy,
                double maxWidth);
    // Problems found while drawing (text outside the picture); empty if none.
    const std::vector<std::string>& problems() const { return problems_; }

    // Writes the pixels as PNG; false with a message on stderr on failure.
    bool writePng(const std::string& path) const;

  private:
    void checkInside(double x0, double y0, double x1, double y1, const std::string& utf8);

    double width_, height_, scale_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::vector<std::string> problems_;
};

}  // namespace quib::art
