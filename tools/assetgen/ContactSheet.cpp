// Contact sheet: a shelf layout of every picture, each on a
// chequerboard so that transparent parts show, with its name underneath.
#include "ContactSheet.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "AssetManifest.h"
#include "Shapes.h"

namespace quib::art {
namespace {

constexpr int kSheetWidth = 1400;
// Free space in pixels at the sheet's edges, between neighbours on a shelf and below each row of
// names.
constexpr int kGap = 14;
constexpr int kLabelHeight = 16;

// A loaded picture and its place on the sheet. The entry owns `image` until writeContactSheet has
// drawn it and destroys the surface. `x` and `y` are the picture's top-left corner, and
// `cellWidth` may exceed the picture's width when the name needs more room.
struct Entry {
    std::string name;
    cairo_surface_t* image;
    int x = 0, y = 0, cellWidth = 0;
};

// An estimate made without asking Pango: 7 pixels for each byte of the name plus 4, so an 8-byte
// name reserves 60 pixels.
int labelWidth(const std::string& name) { return static_cast<int>(name.size()) * 7 + 4; }

// Paints a light ground, then adds the darker squares to one path and fills them together. The
// clip trims squares that overhang when `w` or `h` is no multiple of 8, and the restore lifts it
// again for whatever is drawn next.
void chequer(cairo_t* cr, int x, int y, int w, int h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.7, 0.7, 0.7);
    for (int j = 0; j * 8 < h; ++j) {
        // Odd rows start one square further right, which is what makes the rows alternate.
        for (int i = (j % 2); i * 8 < w; i += 2) cairo_rectangle(cr, x + i * 8, y + j * 8, 8, 8);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

void label(cairo_t* cr, const std::string& text, int x, int y) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Mono 8");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.15);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Places the entries tallest first, left to right, opening a new shelf when
// one is full; tallest first keeps the shelves, and so the sheet, compact.
int layOut(std::vector<Entry>& entries) {
    // Stable, so pictures of equal height stay in the order in which they were loaded.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return cairo_image_surface_get_height(a.image) > cairo_image_surface_get_height(b.image);
    });
    int x = kGap, y = kGap, shelfHeight = 0;
    for (Entry& e : entries) {
        const int w = cairo_image_surface_get_width(e.image);
        const int h = cairo_image_surface_get_height(e.image);
        e.cellWidth = std::max(w, labelWidth(e.name));
        // With x at 1300, a 100 pixel cell needs 1300 + 100 + 14 = 1414 and moves to a new shelf.
        // The `x > kGap` test lets a cell wider than the whole sheet stay on a shelf that is still
        // empty, instead of leaving that shelf blank.
        if (x + e.cellWidth + kGap > kSheetWidth && x > kGap) {
            x = kGap;
            y += shelfHeight + kLabelHeight + kGap;
            shelfHeight = 0;
        }
        e.x = x;
        e.y = y;
        x += e.cellWidth + kGap;
        shelfHeight = std::max(shelfHeight, h);
    }
    // The last shelf is still open here, so its height and name row are added. With no entries the
    // result is 14 + 0 + 16 + 14 = 44, still a valid sheet height.
    return y + shelfHeight + kLabelHeight + kGap;
}

}  // namespace

bool writeContactSheet(const std::string& resourceRoot, const std::string& folder,
                       const std::string& outPath) {
    std::vector<Entry> entries;
    bool ok = true;
    auto load = [&](const std::string& name, const std::string& path) {
        cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
        // Cairo hands back a surface object even when reading fails, so the status has to be
        // checked, not the pointer. A failed picture is left out and only turns the final result
        // false; the others are still drawn.
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "assetgen: contact sheet: cannot read %s\n", path.c_str());
            cairo_surface_destroy(image);
            ok = false;
            return;
        }
        entries.push_back({name, image});
    };
    for (const auto& picture : assets::kPictures) {
        load(picture.name, resourceRoot + "/" + folder + "/" + picture.name);
    }
    for (const auto& post : assets::kPostPictures) load(post.path, resourceRoot + "/" + post.path);

    const int height = layOut(entries);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSheetWidth, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.95);
    cairo_paint(cr);
    for (const Entry& e : entries) {
        const int w = cairo_image_surface_get_width(e.image);
        const int h = cairo_image_surface_get_height(e.image);
        chequer(cr, e.x, e.y, w, h);
        cairo_set_source_surface(cr, e.image, e.x, e.y);
        cairo_paint(cr);
        // The name starts 2 pixels below this picture's own bottom edge, not at the bottom of the
        // shelf, so names on one shelf can sit at different heights.
        label(cr, e.name, e.x, e.y + h + 2);
        cairo_surface_destroy(e.image);
    }
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(sheet, outPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    if (!written) std::fprintf(stderr, "assetgen: cannot write %s\n", outPath.c_str());
    return ok && written;
}

}  // namespace quib::art
