// The title screen, its buttons, the promotion strip with its fallback
// icons, and the launch prompt.
#include <cmath>

#include "Art.h"
#include "AssetManifest.h"
#include "Scenery.h"
#include "Shapes.h"

namespace quib::art {
namespace {

using namespace palette;

constexpr double kTitleHorizon = 120;  // points above the bottom edge

// The game's name, drawn with a dark drop shadow under a thick outline.
void logo(Canvas& canvas, double cx, double cy, double size, double maxWidth) {
    // The shadow is drawn first and returns the size that fitted. The face then uses that size
    // with the same outline and width limit, so the two cannot differ. Offsets and outline come
    // from the requested size: at 70 the shadow moves 2.8 right and 4.2 down under an outline of
    // 11.2.
    const double used = canvas.text({size, kInk.withAlpha(0.45), kInk.withAlpha(0.45), size * 0.16},
                                    "ポルミン", cx + size * 0.04, cy + size * 0.06, maxWidth);
    canvas.text({used, kYellow.mix(kOrange, 0.35), kInk, size * 0.16}, "ポルミン", cx, cy,
                maxWidth);
}

void titleBack(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width();
    const double horizon = canvas.fromBottom(kTitleHorizon);
    drawSky(cr, w, 0, horizon, kSkyMid, kHorizon);
    Random random(4);
    for (int i = 0; i < 7; ++i) {
        // With the horizon at 568 - 120 = 448, the y values passed for clouds stay between 40 and
        // 418, above the water.
        const double y = random.uniform(40, horizon - 30);
        drawCloud(cr, random.uniform(0, w), y, random.uniform(60, 110), 0.8);
    }
    drawSea(cr, w, horizon, canvas.height() - horizon, 11);
    // The hero drifting down between the logo and the start button.
    cairo_save(cr);
    // At scale 2 the figure is 100 points wide, so subtracting one unscaled sprite width is the
    // same as subtracting half the drawn width. The small tilt turns about the top-left corner and
    // shifts it slightly from exact centre.
    cairo_translate(cr, w / 2 - assets::kPlayerWidth, 160);
    cairo_rotate(cr, -0.08);
    cairo_scale(cr, 2, 2);
    drawCharacter(cr, Look::Plain);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, 36, 250);
    cairo_scale(cr, 0.8, 0.8);
    drawCrow(cr, -1);
    cairo_restore(cr);
    // The name follows the hero and the crow so that neither can cover it.
    logo(canvas, w / 2, 92, 70, w - 30);
    roundedRect(cr, 70, 130, w - 140, 22, 11);
    fillAndStroke(cr, kPanel, kInk, kOutline);
    canvas.text(captionText(13), "パラシュート アクション", w / 2, 141, w - 160);
}

void iconStrip(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    // The rectangle is wider than the canvas and runs 8 points past its bottom, which pushes the
    // side and bottom outlines out of view and leaves a band that seems to go on beyond the
    // screen.
    roundedRect(cr, -10, 8, w + 20, h, 14);
    fillAndStroke(cr, kPanel.withAlpha(0.92), kInk, kOutline);
    // The tab spans y 1 to 16 and so straddles the band's top edge at 8. Its centre, 8 + 48 = 56
    // across and 8.5 down, is where the caption goes.
    roundedRect(cr, 8, 1, 96, 15, 7.5);
    fillAndStroke(cr, kOrange, kInk, kThinOutline);
    canvas.text(captionText(9.5), "おすすめアプリ", 56, 8.5, 84);
}

void newBadge(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    // A stroke is centred on its path, so the small inset leaves room for the outer half of the
    // outline.
    roundedRect(cr, 0.6, 0.6, canvas.width() - 1.2, canvas.height() - 1.2, 7);
    fillAndStroke(cr, kRed, kWhite, kThinOutline);
    canvas.text(captionText(9), "NEW", canvas.width() / 2, canvas.height() / 2, canvas.width() - 4);
}

void iconTile(Canvas& canvas, const Color& base) {
    cairo_t* cr = canvas.cr();
    const double s = canvas.width();
    // Insetting by half the outline puts the stroke's outer side exactly on the canvas edge.
    roundedRect(cr, kOutline / 2, kOutline / 2, s - kOutline, s - kOutline, kCornerRadius * 1.5);
    // The copy keeps the shape for the outline, which is stroked after the fill so that the fill
    // cannot cover its inner half. The copy is in user coordinates, so the transform must not
    // change before it is appended, and it has to be destroyed here.
    cairo_path_t* tile = cairo_copy_path(cr);
    fillVertical(cr, 0, base.mix(kWhite, 0.3), s, base.mix(kInk, 0.15));
    cairo_append_path(cr, tile);
    setSource(cr, kInk);
    cairo_set_line_width(cr, kOutline);
    cairo_stroke(cr);
    cairo_path_destroy(tile);
}

void iconPlimber(Canvas& canvas) {
    iconTile(canvas, kOrange);
    cairo_t* cr = canvas.cr();
    // A staircase with a climber's flag on top.
    cairo_move_to(cr, 10, 46);
    // Each pass goes up 8 and then right 9. The first step is at y 38 from x 10 to 19, the last at
    // y 14 from x 37 to 46, which is where the flagpole at x 41 stands.
    for (int i = 0; i < 4; ++i) {
        cairo_line_to(cr, 10 + i * 9, 46 - (i + 1) * 8);
        cairo_line_to(cr, 19 + i * 9, 46 - (i + 1) * 8);
    }
    cairo_line_to(cr, 46, 46);
    cairo_close_path(cr);
    fillAndStroke(cr, kWhite, kInk, kOutline);
    cairo_move_to(cr, 41, 14);
    cairo_line_to(cr, 41, 4);
    setSource(cr, kInk);
    cairo_stroke(cr);
    cairo_move_to(cr, 41, 4);
    cairo_line_to(cr, 50, 7);
    cairo_line_to(cr, 41, 10);
    cairo_close_path(cr);
    fillAndStroke(cr, kRed, kInk, kThinOutline);
}

void iconVortan(Canvas& canvas) {
    iconTile(canvas, kPurple);
    cairo_t* cr = canvas.cr();
    const double c = canvas.width() / 2;
    cairo_move_to(cr, c, c);
    // The radius grows with the angle, giving 2.6 turns that end about 23 points from the centre,
    // inside the half width of 28.5. Neighbouring turns lie 1.4 x 2 pi, about 8.8 points, apart,
    // so the 6-point stroke does not run together.
    for (double t = 0; t < 5.2 * M_PI; t += 0.1) {
        const double r = 1.4 * t;
        cairo_line_to(cr, c + r * std::cos(t), c + r * std::sin(t));
    }
    setSource(cr, kInk);
    cairo_set_line_width(cr, 6);
    // Keeping the path lets the white line follow the same curve, with 1.25 points of ink left on
    // either side.
    cairo_stroke_preserve(cr);
    setSource(cr, kWhite);
    cairo_set_line_width(cr, 3.5);
    cairo_stroke(cr);
}

void iconQuessa(Canvas& canvas) {
    iconTile(canvas, kGreen);
    circle(canvas.cr(), 28.5, 28.5, 19);
    fillAndStroke(canvas.cr(), kCream, kInk, kOutline);
    // An outline of alpha 0 makes Canvas::text skip the stroke.
    canvas.text({30, kGreen.mix(kInk, 0.3), kInk.withAlpha(0), 0}, "?", 28.5, 28.5, 30);
}

void iconDrobble(Canvas& canvas) {
    iconTile(canvas, kBlue);
    cairo_t* cr = canvas.cr();
    cairo_move_to(cr, 28.5, 8);
    cairo_curve_to(cr, 36, 20, 44, 27, 44, 35);
    // The arc goes round the bottom from (44, 35) to (13, 35), since 28.5 plus or minus 15.5 gives
    // exactly the end points of the two side curves. Changing the centre or radius means moving
    // those points too.
    cairo_arc(cr, 28.5, 35, 15.5, 0, M_PI);
    cairo_curve_to(cr, 13, 27, 21, 20, 28.5, 8);
    cairo_close_path(cr);
    fillAndStroke(cr, kFoam, kInk, kOutline);
    circle(cr, 23, 36, 4);
    circle(cr, 33, 29, 2.5);
    setSource(cr, kBlue.withAlpha(0.5));
    cairo_fill(cr);
}

void launchPrompt(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width();
    // The translucent layer covers the full canvas and comes first, so that it dims what lies
    // behind the prompt but not the panel.
    cairo_rectangle(cr, 0, 0, w, canvas.height());
    setSource(cr, kInk.withAlpha(0.55));
    cairo_fill(cr);
    panel(cr, 20, 188, w - 40, 160, kCream);
    roundedRect(cr, 80, 200, w - 160, 26, kCornerRadius);
    fillAndStroke(cr, kOrange, kInk, kOutline);
    canvas.text(captionText(15), "おねがい", w / 2, 213, w - 180);
    canvas.text(bodyText(15), "ポルミンを きにいったら", w / 2, 243, w - 70);
    canvas.text(bodyText(15), "ひょうかを おねがいします！", w / 2, 264, w - 70);
}

}  // namespace

void addTitleArt(DrawerTable& table) {
    // These keys must equal the names in kPictures. The lambdas supply each button's colour, label
    // and starting text size.
    table["title_back.png"] = titleBack;
    table["title_btn_start.png"] = [](Canvas& c) { labelButton(c, kOrange, "スタート", 28); };
    table["title_btn_help.png"] = [](Canvas& c) { labelButton(c, kGreen, "あそびかた", 15); };
    table["title_btn_other.png"] = [](Canvas& c) { labelButton(c, kBlue, "ほかのアプリ", 15); };
    table["title_btn_tweete.png"] = [](Canvas& c) { labelButton(c, kPurple, "シェア", 16); };
    table["icon_back.png"] = iconStrip;
    table["icon_new.png"] = newBadge;
    table["plimber.png"] = iconPlimber;
    table["vortan.png"] = iconVortan;
    table["quessa.png"] = iconQuessa;
    table["drobble.png"] = iconDrobble;
    table["mModalBack.png"] = launchPrompt;
    table["mBtnNo.png"] = [](Canvas& c) { labelButton(c, kBlue, "いいえ", 18); };
    table["mBtnYes.png"] = [](Canvas& c) { labelButton(c, kOrange, "はい", 18); };
}

}  // namespace quib::art
