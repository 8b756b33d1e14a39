// Shared drawing helpers.
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace quib::art {

void setSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double radius) {
    // The radius is at most half the shorter side and never negative: 8 asked for on a 20 by 10
    // rectangle becomes 5.
    const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    // Starts afresh so that no line is drawn from an earlier current point. Cairo joins the four
    // corner arcs with the straight sides by itself.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_close_path(cr);
}

// The scale applies only while the path is built. Restoring it before any stroke keeps the outline
// equally wide all round, and the path survives the restore. Neither radius may be 0, since cairo
// rejects a scale of zero and puts the context into an error state.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner, int points) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        // The first corner points straight up, and outer and inner corners then alternate. Four
        // spikes give eight corners, 45 degrees apart.
        const double angle = -M_PI / 2 + i * M_PI / points;
        cairo_line_to(cr, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    cairo_close_path(cr);
}

// The line goes on top of the fill, so its inner half covers the fill's edge.
void fillAndStroke(cairo_t* cr, const Color& fill, const Color& line, double lineWidth) {
    setSource(cr, fill);
    cairo_fill_preserve(cr);
    setSource(cr, line);
    cairo_set_line_width(cr, lineWidth);
    cairo_stroke(cr);
}

// Above y0 and below y1 the end colours simply continue, so the path may reach past the gradient.
// The path is used up by the fill.
void fillVertical(cairo_t* cr, double y0, const Color& top, double y1, const Color& bottom) {
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}

void buttonSlab(cairo_t* cr, double x, double y, double w, double h, const Color& base) {
    // A stroke lies half outside its path, so moving in by half the outline keeps the whole button
    // within the given rectangle.
    const double inset = kOutline / 2;
    x += inset;
    y += inset;
    w -= 2 * inset;
    h -= 2 * inset;
    const double radius = std::min(kCornerRadius * 1.5, h / 2);
    // The lip first, full size; the face sits on it, kButtonLip shorter.
    roundedRect(cr, x, y, w, h, radius);
    fillAndStroke(cr, base.mix(palette::kInk, 0.35), palette::kInk, kOutline);
    roundedRect(cr, x, y, w, h - kButtonLip, radius);
    // The face's outline must go on after the gloss, but the gradient fill uses its path up. The
    // copy brings it back, and is valid here because the transform stays the same in between.
    cairo_path_t* face = cairo_copy_path(cr);
    fillVertical(cr, y, base.mix(palette::kWhite, 0.25), y + h - kButtonLip, base);
    // A soft gloss across the upper half of the face.
    roundedRect(cr, x + 4, y + 3, w - 8, (h - kButtonLip) * 0.42, radius - 3);
    fillVertical(cr, y + 3, palette::kWhite.withAlpha(0.45), y + (h - kButtonLip) * 0.45,
                 palette::kWhite.withAlpha(0.05));
    cairo_append_path(cr, face);
    setSource(cr, palette::kInk);
    cairo_set_line_width(cr, kOutline);
    cairo_stroke(cr);
    cairo_path_destroy(face);
}

void buttonShape(Canvas& canvas, const Color& base) {
    buttonSlab(canvas.cr(), 0, 0, canvas.width(), canvas.height(), base);
}

void labelButton(Canvas& canvas, const Color& base, const std::string& label, double textSize) {
    buttonShape(canvas, base);
    // Centred on the face alone; the canvas's own centre would be half a lip too low.
    const double faceCentre = (canvas.height() - kButtonLip) / 2;
    canvas.text(captionText(textSize), label, canvas.width() / 2, faceCentre,
                canvas.width() - 2 * kCornerRadius);
}

void panel(cairo_t* cr, double x, double y, double w, double h, const Color& face) {
    const double inset = kOutline / 2;
    // The shadow has the face's size but sits 3 units lower, so only a strip along the bottom
    // shows. Both heights give up those 3 units to stay inside the rectangle.
    roundedRect(cr, x + inset, y + inset + 3, w - 2 * inset, h - 2 * inset - 3, kCornerRadius * 2);
    setSource(cr, palette::kInk.withAlpha(0.35));
    cairo_fill(cr);
    roundedRect(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset - 3, kCornerRadius * 2);
    fillAndStroke(cr, face, palette::kInk, kOutline);
}

TextStyle captionText(double size) {
    // The outline is 16% of the text size, but no thinner than the house outline: size 50 gives 8
    // if that is the larger.
    return {size, palette::kWhite, palette::kInk, std::max(kOutline, size * 0.16)};
}

TextStyle bodyText(double size) { return {size, palette::kInk, palette::kInk.withAlpha(0), 0}; }

// A state of 0 would yield 0 for ever. The constructor turns a zero seed into 1, and these steps
// never lead from a non-zero state to zero.
uint32_t Random::next() {
    // xorshift32: tiny, fast and the same everywhere.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

// Dividing by 2 to the power of 32 keeps the fraction below 1. Each call advances the state once,
// so the order of calls is part of the result.
double Random::uniform(double lo, double hi) { return lo + (hi - lo) * (next() / 4294967296.0); }

}  // namespace quib::art
