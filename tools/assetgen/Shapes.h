// Small drawing helpers shared by every picture: paths, fills with the house
// outline, gradients, and the button and panel shapes the screens reuse.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "Canvas.h"
#include "Style.h"

namespace quib::art {

void setSource(cairo_t* cr, const Color& c);
// Adds a rounded rectangle path; the radius is clamped to fit.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void circle(cairo_t* cr, double cx, double cy, double radius);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// A star of `points` spikes around (cx, cy).
void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points);
// Fills the current path, then strokes it with `line`; clears the path.
void fillAndStroke(cairo_t* cr, const Color& fill, const Color& line, double lineWidth);
// Fills the current path with a top-to-bottom gradient between y0 and y1.
void fillVertical(cairo_t* cr, double y0, const Color& top, double y1, const Color& bottom);

// The house button: a rounded slab on a darker lip, in the rectangle given.
void buttonSlab(cairo_t* cr, double x, double y, double w, double h, const Color& base);
// The house button filling the canvas.
void buttonShape(Canvas& canvas, const Color& base);
// The house button with a label centred on its face.
void labelButton(Canvas& canvas, const Color& base, const std::string& label, double textSize);
// A rounded panel with a light face, used under dialogs and captions.
void panel(cairo_t* cr, double x, double y, double w, double h, const Color& face);
// White bold text with the ink outline, the standard for captions on art.
TextStyle captionText(double size);
// Ink-coloured text without outline, for text on light panels.
TextStyle bodyText(double size);

// A fixed-seed generator so that scattered details (clouds, confetti,
// applause) come out the same on every run and every machine.
class Random final {
  public:
    explicit Random(uint32_t seed) : state_(seed ? seed : 1) {}
    uint32_t next();
    // Uniform in [lo, hi).
    double uniform(double lo, double hi);

  private:
    uint32_t state_;
};

}  // namespace quib::art
