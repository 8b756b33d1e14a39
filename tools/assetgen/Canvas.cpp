// Canvas: surface set-up, PNG output and the outlined text renderer.
#include "Canvas.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdio>

#include "PngRewrite.h"
#include "Shapes.h"

namespace quib::art {
namespace {

// Metrics must not depend on the pixel grid, or the two scales would lay the
// same text out differently.
void useScaleFreeMetrics(PangoLayout* layout) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Pango copies the options, so they can be destroyed right after.
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    // A layout caches its measurements and does not notice changes to its context, so it has to be
    // told, or the old metrics could remain in use.
    pango_layout_context_changed(layout);
}

void setFontSize(PangoLayout* layout, double size) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFontFamily);
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    // An absolute size is not converted through the font resolution, so one unit of em size equals
    // one canvas point. The ordinary size setter would depend on the dpi.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
}

}  // namespace

// Members are initialised in declaration order, so surface_ exists before cr_ is created on it.
// Pixel sizes are rounded, not cut off: 57 points at a scale of 1.5 would give 86 pixels.
Canvas::Canvas(int widthPoints, int heightPoints, double scale)
    : width_(widthPoints),
      height_(heightPoints),
      scale_(scale),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                          static_cast<int>(std::lround(widthPoints * scale)),
                                          static_cast<int>(std::lround(heightPoints * scale)))),
      cr_(cairo_create(surface_)) {
    cairo_scale(cr_, scale, scale);
    // Round joins keep thick strokes from growing spikes at sharp corners, such as those in
    // outlined letters.
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

double Canvas::text(const TextStyle& style, const std::string& utf8, double cx, double cy,
                    double maxWidth) {
    PangoLayout* layout = pango_cairo_create_layout(cr_);
    useScaleFreeMetrics(layout);
    pango_layout_set_text(layout, utf8.c_str(), -1);

    double size = style.size;
    PangoRectangle ink, logical;
    // An invisible outline counts as width 0, so it neither uses up room in the fit nor gets
    // drawn.
    const double stroke = style.outline.a > 0 ? style.outlineWidth : 0;
    // The outline does not shrink with the letters, so one proportional step may fall short; hence
    // the repeat and the extra 2 percent. With ink 300, stroke 10 and a limit of 230, the factor
    // is about 0.727, giving ink 218 and a total of 228, which fits on the second pass. Only the
    // width is limited here; the height is left to checkInside.
    for (int attempt = 0; attempt < 8; ++attempt) {
        setFontSize(layout, size);
        pango_layout_get_extents(layout, &ink, &logical);
        const double inkWidth = static_cast<double>(ink.width) / PANGO_SCALE + stroke;
        if (inkWidth <= maxWidth) break;
        size *= maxWidth / inkWidth * 0.98;
    }

    // Centre on the ink, not the line box, so that kana without descenders
    // sit in the visual middle of their button.
    const double inkX = static_cast<double>(ink.x) / PANGO_SCALE;
    const double inkY = static_cast<double>(ink.y) / PANGO_SCALE;
    const double inkW = static_cast<double>(ink.width) / PANGO_SCALE;
    const double inkH = static_cast<double>(ink.height) / PANGO_SCALE;
    // Pango places the layout's origin, and the ink starts inkX away from it. For cx 100, ink
    // width 40 and inkX 2, left is 78 and the ink covers 80 to 120.
    const double left = cx - inkW / 2 - inkX;
    const double top = cy - inkH / 2 - inkY;

    cairo_save(cr_);
    cairo_move_to(cr_, left, top);
    pango_cairo_update_layout(cr_, layout);
    if (stroke > 0) {
        // The outline is stroked before the fill, which then covers its inner half: a width of 10
        // shows as about 5 points around the letters. Stroking also clears the path and the
        // current point, so the position is set again before the fill.
        pango_cairo_layout_path(cr_, layout);
        setSource(cr_, style.outline);
        cairo_set_line_width(cr_, stroke);
        cairo_stroke(cr_);
        cairo_move_to(cr_, left, top);
    }
    setSource(cr_, style.fill);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);

    // The ink box is widened by half the stroke on every side, the part that lies outside the
    // letters.
    checkInside(cx - inkW / 2 - stroke / 2, cy - inkH / 2 - stroke / 2, cx + inkW / 2 + stroke / 2,
                cy + inkH / 2 + stroke / 2, utf8);
    g_object_unref(layout);
    return size;
}

// Records a problem instead of stopping, so drawing goes on and the caller reads problems()
// afterwards. Just two opposite corners are converted, so text must be drawn without rotation for
// the box to be right.
void Canvas::checkInside(double x0, double y0, double x1, double y1, const std::string& utf8) {
    // Compare in pixels so that a quarter point of slack at 1x is not hidden
    // by the finer grid at 2x.
    double dx0 = x0, dy0 = y0, dx1 = x1, dy1 = y1;
    cairo_user_to_device(cr_, &dx0, &dy0);
    cairo_user_to_device(cr_, &dx1, &dy1);
    const double w = cairo_image_surface_get_width(surface_);
    const double h = cairo_image_surface_get_height(surface_);
    // Half a pixel of overshoot is allowed on each side, which is half a point at 1x but a quarter
    // point at 2x.
    if (dx0 >= -0.5 && dy0 >= -0.5 && dx1 <= w + 0.5 && dy1 <= h + 0.5) return;
    char message[256];
    // snprintf cuts a message that is too long for the buffer and still terminates it.
    std::snprintf(message, sizeof message,
                  "text \"%s\" spills out (%.1f,%.1f)-(%.1f,%.1f) of %gx%g", utf8.c_str(), dx0, dy0,
                  dx1, dy1, w, h);
    problems_.emplace_back(message);
}

bool Canvas::writePng(const std::string& path) const {
    cairo_surface_flush(surface_);
    // cairo turns its premultiplied pixels into PNG's; the file is then
    // re-encoded for quick decoding.
    std::string png;
    // cairo hands over the file in pieces, so the callback appends to the string passed as
    // closure. The lambda captures nothing because it has to convert to a plain function pointer.
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface_,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    if (status == CAIRO_STATUS_SUCCESS) return writeUnfilteredPng(png, path);
    std::fprintf(stderr, "assetgen: cannot encode %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    return false;
}

}  // namespace quib::art
