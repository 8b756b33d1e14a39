// Cairo drawing of the course maps. The course frame has y growing upward;
// the picture's rows grow downward, so every point goes through px and py.
#include "MapPainter.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace coursemap {
namespace {

// The picture covers x -100 to 420: crows wait at -50 and 370, outside the
// 0 to 320 that the player sees.
constexpr double kLeft = -100;
// Reaches x 420, so each side has 100 points of margin around the 320 the player sees.
constexpr double kWidth = 520;
// Course y drawn just under the caption; py subtracts from it, so y 440 lands on row 40 and the
// start at 380 on row 100.
constexpr double kTop = 440;       // above the player's start at 380
constexpr double kBelowGoal = 50;  // room for the sea
constexpr double kHeader = 40;     // the caption above the course

// Lets unique_ptr give up its reference to the surface on every return path, including the early
// ones.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo reports a failed load through a surface in an error state, not a null pointer, so the
// status is tested and a failure becomes null for the callers.
Surface loadPng(const std::string& path) {
    Surface surface(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

// Draws one map in layers, back to front. The drawing helpers share the context that paint()
// opens, so they work only while it runs.
class Painter {
  public:
    Painter(const CourseRecord& record, const std::string& artDir)
        : record_(record), artDir_(artDir) {}

    // The height runs from the caption down to 50 points under the goal: a goal line at -3000
    // gives 40 + 440 + 3050 = 3530 rows. The order of the calls decides what covers what.
    bool paint(const std::string& outPath) {
        const double height = kHeader + kTop - (record_.goalY - kBelowGoal);
        Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth),
                                                   static_cast<int>(std::ceil(height))));
        cr_ = Context(cairo_create(surface.get()));
        background(height);
        goalAndSea();
        for (const BlockRecord& block : record_.blocks) drawBlock(block);
        for (const CrowRecord& crow : record_.crows) drawCrow(crow);
        drawPath();
        caption();
        // The context holds its own reference to the surface, so it is let go once the drawing is
        // done, before the file is written.
        cr_.reset();
        return cairo_surface_write_to_png(surface.get(), outPath.c_str()) == CAIRO_STATUS_SUCCESS;
    }

  private:
    double px(double x) const { return x - kLeft; }
    double py(double y) const { return kHeader + kTop - y; }

    // Loads a picture on first use and keeps it. The pointer returned is borrowed from pictures_
    // and is null when the file could not be loaded.
    cairo_surface_t* picture(const std::string& name) {
        auto found = pictures_.find(name);
        if (found == pictures_.end()) {
            // A failed load is stored as null too, so a missing picture is not looked for again
            // for every block that names it.
            found = pictures_.emplace(name, loadPng(artDir_ + "/" + name)).first;
        }
        return found->second.get();
    }

    // The picture with its bottom-left corner at course (x, y), w x h points.
    void image(const std::string& name, double x, double y, double w, double h, double alpha,
               bool mirrored = false) {
        cairo_t* cr = cr_.get();
        cairo_surface_t* art = picture(name);
        cairo_save(cr);
        // Rows grow downward, so the top-left corner of the box is the row of y + h. From here on
        // the drawing is relative to that corner.
        cairo_translate(cr, px(x), py(y + h));
        if (art == nullptr) {
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_set_source_rgba(cr, 0.35, 0.3, 0.25, alpha);
            cairo_fill(cr);
        } else {
            const double artW = cairo_image_surface_get_width(art);
            const double artH = cairo_image_surface_get_height(art);
            if (mirrored) {
                // Flipping alone would put the picture at -w to 0; moving the origin to the right
                // edge first brings it back into 0 to w.
                cairo_translate(cr, w, 0);
                cairo_scale(cr, -1, 1);
            }
            // Stretches the art to the box: an 80 pixel wide picture in a 40 point box is scaled
            // by 0.5. The source must be set after this, because it takes the scale in force at
            // that moment.
            cairo_scale(cr, w / artW, h / artH);
            cairo_set_source_surface(cr, art, 0, 0);
            cairo_paint_with_alpha(cr, alpha);
        }
        // Undoes the shift, flip and scale; the other helpers count on plain picture pixels.
        cairo_restore(cr);
    }

    void background(double height) {
        cairo_t* cr = cr_.get();
        cairo_set_source_rgb(cr, 0.55, 0.62, 0.7);
        cairo_paint(cr);
        cairo_rectangle(cr, px(0), kHeader, 320, height - kHeader);
        cairo_set_source_rgb(cr, 0.86, 0.93, 0.97);
        cairo_fill(cr);
        // A faint line every 100 points, a stronger one every 500.
        for (int y = 400; y > record_.goalY - kBelowGoal; y -= 100) {
            cairo_move_to(cr, px(0), py(y));
            cairo_line_to(cr, px(320), py(y));
            // The remainder of a negative multiple is also 0, so -500 and -1000 get the strong
            // line just as 0 does.
            cairo_set_source_rgba(cr, 0.3, 0.4, 0.5, y % 500 == 0 ? 0.35 : 0.12);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            // The number sits in the left margin, with its baseline 4 pixels below the line so
            // that the digits are roughly centred on it.
            if (y % 500 == 0) label(std::to_string(y), px(-95), py(y) + 4, 10, 0.2);
        }
    }

    void goalAndSea() {
        const double g = record_.goalY;
        // Centred 2 points below the goal line, from g - 32 to g + 28. The platform spans g + 2.5
        // to g + 21.5, so it has to be drawn after the sea to stay visible.
        image("game_sea.png", -50, g - 2 - 30, 420, 60, 1);
        image("game_goal.png", 160 - 54, g + 12 - 9.5, 108, 19, 1);
    }

    // The half pixel inset keeps the stroke almost inside the box, so the outline shows the
    // block's true size.
    void outline(const Rect& r, double red, double green, double blue, bool dashed) {
        cairo_t* cr = cr_.get();
        const double dash[] = {4, 3};
        // A count of 0 turns dashing off. The dash stays set in the context, hence the reset after
        // the stroke.
        cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
        cairo_rectangle(cr, px(r.x) + 0.5, py(r.y + r.h) + 0.5, r.w - 1, r.h - 1);
        cairo_set_source_rgb(cr, red, green, blue);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        cairo_set_dash(cr, dash, 0, 0);
    }

    void drawBlock(const BlockRecord& b) {
        const Rect& r = b.rect;
        switch (b.kind) {
            case BlockRecord::Fixed:
                image(b.image, r.x, r.y, r.w, r.h, 1);
                break;
            case BlockRecord::Hidden:
                image(b.image, r.x, r.y, r.w, r.h, 0.3);
                outline(r, 0.8, 0.1, 0.6, true);
                break;
            case BlockRecord::Moving: {
                // The whole sweep, then the block where it starts.
                cairo_t* cr = cr_.get();
                // `travel` moves the left edge, so the swept area is wider by the block itself: a
                // block at 40, 60 wide with travel 100, covers 40 to 200.
                cairo_rectangle(cr, px(r.x), py(r.y + r.h), r.w + b.travel, r.h);
                cairo_set_source_rgba(cr, 1, 0.55, 0.1, 0.22);
                cairo_fill(cr);
                image(b.image, r.x, r.y, r.w, r.h, 1);
                const double mid = py(r.y + r.h / 2.0);
                cairo_move_to(cr, px(r.x + r.w / 2.0), mid);
                // Joins the block's centre at the start to its centre at full reach, 70 to 170 for
                // that same block.
                cairo_line_to(cr, px(r.x + r.w / 2.0 + b.travel), mid);
                cairo_set_source_rgb(cr, 0.85, 0.4, 0);
                cairo_set_line_width(cr, 2);
                cairo_stroke(cr);
                if (!std::isnan(b.xWhenPassed)) {
                    // A dashed ghost at the block's own height shows where it was when the player
                    // passed; NaN means there is no such place.
                    outline({b.xWhenPassed, r.y, r.w, r.h}, 0.85, 0.4, 0, true);
                }
                break;
            }
        }
    }

    void drawCrow(const CrowRecord& c) {
        cairo_t* cr = cr_.get();
        // Waiting place, outside the visible 0 to 320 on the crow's own side.
        const double home = c.isRight ? 370 : -50;
        const double dash[] = {6, 4};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_move_to(cr, px(-50), py(c.y));
        cairo_line_to(cr, px(370), py(c.y));
        cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 0.6);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_dash(cr, dash, 0, 0);
        // The height at which it sets off, drawn up from its waiting place.
        const double side = c.isRight ? 30 : -30;
        // The bracket stands 30 points further out than the crow, at x 400 or -80, and its hook
        // turns back inward at the trigger height.
        cairo_move_to(cr, px(home + side), py(c.y));
        cairo_line_to(cr, px(home + side), py(c.y + c.trigger));
        cairo_line_to(cr, px(home + side * 0.5), py(c.y + c.trigger));
        cairo_set_source_rgba(cr, 0.1, 0.3, 0.7, 0.8);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        // Centred on the waiting place; the crow on the left uses the mirrored art.
        image("karasu_1.png", home - 20, c.y - 15, 40, 30, 1, !c.isRight);
        char text[32];
        std::snprintf(text, sizeof text, "%gs", c.duration);
        label(text, px(c.isRight ? 392 : -98), py(c.y) + 4, 10, 0.1);
        if (!std::isnan(c.xWhenPassed)) {
            // The label leaves a current point at the end of its text. Without a new sub-path the
            // arc would be joined to it by a stray line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, px(c.xWhenPassed), py(c.y), 7, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 0.9, 0.1, 0.1, 0.9);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
    }

    void drawPath() {
        cairo_t* cr = cr_.get();
        const auto& path = record_.path;
        cairo_set_line_width(cr, 2);
        // Starts at 1 since each stretch needs the point before it, so an empty or one-point path
        // draws no line. Stretches are stroked one by one because the colour can change at any
        // point.
        for (size_t i = 1; i < path.size(); ++i) {
            static const double colours[3][3] = {
                {0.1, 0.1, 0.1}, {0.1, 0.3, 0.95}, {0.9, 0.1, 0.1}};
            // The colour is that of the point the stretch ends at; a steer value outside 0 to 2 is
            // drawn as no steering instead of reading past the table.
            const double* c = colours[path[i].steer >= 0 && path[i].steer <= 2 ? path[i].steer : 0];
            cairo_move_to(cr, px(path[i - 1].x), py(path[i - 1].y));
            cairo_line_to(cr, px(path[i].x), py(path[i].y));
            cairo_set_source_rgb(cr, c[0], c[1], c[2]);
            cairo_stroke(cr);
        }
        // The body's box once a second, to show how much room it needs.
        for (size_t i = 0; i < path.size(); i += 60) {
            // The path point is the middle of the body, so the 8 x 36 box starts 4 to its left and
            // 18 above it.
            cairo_rectangle(cr, px(path[i].x - 4), py(path[i].y + 18), 8, 36);
            cairo_set_source_rgba(cr, 0.1, 0.1, 0.1, 0.5);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    }

    // Here x and y are picture pixels, not course points, and y is the baseline of the text.
    // Callers with a course position convert it through px and py first.
    void label(const std::string& text, double x, double y, double size, double grey) {
        cairo_t* cr = cr_.get();
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, size);
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text.c_str());
    }

    // Painted last, so that the bar covers whatever reaches above y 440, such as a high path or
    // trigger bracket.
    void caption() {
        cairo_t* cr = cr_.get();
        cairo_rectangle(cr, 0, 0, kWidth, kHeader);
        cairo_set_source_rgb(cr, 0.15, 0.2, 0.3);
        cairo_fill(cr);
        char text[128];
        std::snprintf(text, sizeof text, "Round %d   goal line %d", record_.round, record_.goalY);
        label(text, 8, 17, 14, 1);
        std::string result = "no replay";
        if (!record_.outcome.empty()) {
            result =
                "replay: " + record_.outcome + " at frame " + std::to_string(record_.outcomeFrame);
        }
        label(result, 8, 33, 11, 0.85);
    }

    // Held by reference: the record must outlive the painter, as it does in paintMap, where the
    // painter is a temporary.
    const CourseRecord& record_;
    std::string artDir_;
    Context cr_;
    // Owns the loaded pictures, keyed by file name under artDir_, for the length of one map.
    std::map<std::string, Surface> pictures_;
};

}  // namespace

bool paintMap(const CourseRecord& record, const std::string& artDir, const std::string& outPath) {
    return Painter(record, artDir).paint(outPath);
}

// Loads the maps first, because the sheet's size depends on them all, then draws them. One
// unreadable map ends the work before a sheet is written.
bool paintOverview(const std::vector<std::string>& mapPaths, const std::vector<std::string>& labels,
                   double scale, const std::string& outPath) {
    std::vector<Surface> maps;
    double width = 0, height = 0;
    constexpr double kGap = 6;
    constexpr double kLabel = 22;
    for (const std::string& path : mapPaths) {
        Surface map = loadPng(path);
        if (!map) return false;
        // Every map brings one gap and the sheet adds a last one: two 520 pixel maps at 0.25 give
        // 2 * 136 + 6 = 278.
        width += cairo_image_surface_get_width(map.get()) * scale + kGap;
        height = std::fmax(height, cairo_image_surface_get_height(map.get()) * scale);
        maps.push_back(std::move(map));
    }
    Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width + kGap),
                                             static_cast<int>(height + 2 * kGap + kLabel)));
    Context cr(cairo_create(sheet.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    double x = kGap;
    for (size_t i = 0; i < maps.size(); ++i) {
        const Surface& map = maps[i];
        // Maps beyond the end of `labels` are drawn without a caption.
        if (i < labels.size()) {
            cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                   CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_font_size(cr.get(), 15);
            cairo_set_source_rgb(cr.get(), 0.15, 0.2, 0.3);
            cairo_move_to(cr.get(), x + 4, kGap + 14);
            cairo_show_text(cr.get(), labels[i].c_str());
        }
        cairo_save(cr.get());
        cairo_translate(cr.get(), x, kGap + kLabel);
        cairo_scale(cr.get(), scale, scale);
        cairo_set_source_surface(cr.get(), map.get(), 0, 0);
        // The filter belongs to the source pattern, so it can be set only after the map has become
        // the source.
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
        cairo_paint(cr.get());
        cairo_restore(cr.get());
        // The same step as in the width sum; the two must agree or the last map would run off the
        // sheet.
        x += cairo_image_surface_get_width(map.get()) * scale + kGap;
    }
    cr.reset();
    return cairo_surface_write_to_png(sheet.get(), outPath.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace coursemap
