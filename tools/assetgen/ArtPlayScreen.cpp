// The play screen's own pictures: the steering panel and its lit halves,
// the pause button and dialog, and the goal and miss captions.
#include <cmath>

#include "Art.h"
#include "AssetManifest.h"
#include "Scenery.h"
#include "Shapes.h"

namespace quib::art {
namespace {

using namespace palette;

// The indicators light up exactly over the panel's two pads, whose centres
// (from the panel's bottom-left) the HUD places them on.
constexpr double kLeftPadX = 83.87;
constexpr double kRightPadX = 236.2365;
constexpr double kPadY = 40.037;
constexpr double kPadWidth = 136;
constexpr double kPadHeight = 64;
// The panel is solid up to here; above it the band stays see-through so the
// goal platform can be seen when it comes to rest just above the pads.
constexpr double kPanelTop = 84;

// Two chevrons pointing left (dir -1) or right (dir 1), centred on (cx, cy).
void chevrons(cairo_t* cr, double cx, double cy, int dir, const Color& fill) {
    for (int i = 0; i < 2; ++i) {
        const double x = cx + dir * (i * 14 - 7);
        cairo_move_to(cr, x - dir * 8, cy - 12);
        cairo_line_to(cr, x + dir * 6, cy);
        cairo_line_to(cr, x - dir * 8, cy + 12);
        cairo_line_to(cr, x - dir * 12, cy + 8.5);
        cairo_line_to(cr, x - dir * 3, cy);
        cairo_line_to(cr, x - dir * 12, cy - 8.5);
        cairo_close_path(cr);
    }
    fillAndStroke(cr, fill, kInk, kThinOutline);
}

void pad(cairo_t* cr, double x, double y, int dir, bool lit) {
    const Color base = lit ? kYellow.mix(kOrange, 0.3) : kPanel.mix(kWhite, 0.28);
    buttonSlab(cr, x, y, kPadWidth, kPadHeight, base);
    chevrons(cr, x + kPadWidth / 2, y + (kPadHeight - kButtonLip) / 2, dir,
             lit ? kWhite : kWhite.withAlpha(0.75));
}

void steeringPanel(Canvas& canvas) { drawSteeringPanel(canvas.cr(), 0); }

}  // namespace

void drawSteeringPanel(cairo_t* cr, int litPad) {
    const double w = 320, h = 120;
    const double top = h - kPanelTop;
    roundedRect(cr, -20, top, w + 40, kPanelTop + 20, 18);
    fillVertical(cr, top, kPanel.mix(kWhite, 0.1), h, kPanel.mix(kInk, 0.4));
    cairo_move_to(cr, 0, top + 1);
    cairo_line_to(cr, w, top + 1);
    setSource(cr, kInk);
    cairo_set_line_width(cr, kOutline);
    cairo_stroke(cr);
    cairo_move_to(cr, 14, top + 3.5);
    cairo_line_to(cr, w - 14, top + 3.5);
    setSource(cr, kWhite.withAlpha(0.3));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    const double padTop = h - kPadY - kPadHeight / 2;
    pad(cr, kLeftPadX - kPadWidth / 2, padTop, -1, litPad < 0);
    pad(cr, kRightPadX - kPadWidth / 2, padTop, 1, litPad > 0);
}

namespace {

// A round button with its lip, like the round buttons of the screens.
void roundButton(Canvas& canvas, const Color& base) {
    cairo_t* cr = canvas.cr();
    const double c = canvas.width() / 2;
    const double r = c - kOutline / 2;
    circle(cr, c, c, r);
    fillAndStroke(cr, base.mix(kInk, 0.35), kInk, kOutline);
    circle(cr, c, c - kButtonLip / 2, r - kButtonLip / 2);
    cairo_path_t* face = cairo_copy_path(cr);
    fillVertical(cr, 0, base.mix(kWhite, 0.3), canvas.height(), base);
    cairo_append_path(cr, face);
    setSource(cr, kInk);
    cairo_set_line_width(cr, kOutline);
    cairo_stroke(cr);
    cairo_path_destroy(face);
}

void pauseButton(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double c = canvas.width() / 2;
    roundButton(canvas, kBlue);
    for (double x : {c - 7.5, c + 2.5}) {
        roundedRect(cr, x, c - 13, 5, 22, 2);
    }
    fillAndStroke(cr, kWhite, kInk, kThinOutline);
}

// A speaker with sound waves when the sound is on, crossed out (on a
// greyed button) when it is off.
void soundButton(Canvas& canvas, bool on) {
    cairo_t* cr = canvas.cr();
    roundButton(canvas, on ? kGreen : kGrey);
    const double c = canvas.width() / 2;
    const double y = c - kButtonLip / 2;
    cairo_move_to(cr, c - 12, y - 4.5);
    cairo_line_to(cr, c - 6.5, y - 4.5);
    cairo_line_to(cr, c, y - 10.5);
    cairo_line_to(cr, c, y + 10.5);
    cairo_line_to(cr, c - 6.5, y + 4.5);
    cairo_line_to(cr, c - 12, y + 4.5);
    cairo_close_path(cr);
    fillAndStroke(cr, kWhite, kInk, kThinOutline);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (on) {
        for (double radius : {6.0, 11.0}) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, c + 1, y, radius, -0.9, 0.9);
        }
        setSource(cr, kInk);
        cairo_set_line_width(cr, 5.5);
        cairo_stroke_preserve(cr);
        setSource(cr, kWhite);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        return;
    }
    for (double d : {-1.0, 1.0}) {
        cairo_move_to(cr, c + 4, y - 5.5 * d);
        cairo_line_to(cr, c + 13, y + 5.5 * d);
    }
    setSource(cr, kInk);
    cairo_set_line_width(cr, 6);
    cairo_stroke_preserve(cr);
    setSource(cr, kWhite);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

// The top-left corner of the keyboard focus's ring: a bright bracket that
// reads on the sky, the sea and every button face alike.
void focusCorner(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width();
    const double inset = 3;
    cairo_move_to(cr, inset, w - inset);
    cairo_line_to(cr, inset, inset + 3);
    cairo_arc(cr, inset + 3, inset + 3, 3, M_PI, 1.5 * M_PI);
    cairo_line_to(cr, w - inset, inset);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setSource(cr, kInk);
    cairo_set_line_width(cr, 6);
    cairo_stroke_preserve(cr);
    setSource(cr, kYellow);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
}

void pauseDialog(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width();
    panel(cr, 0, 0, w, canvas.height(), kCream);
    // Narrow enough to leave the top-right corner to the sound switch.
    roundedRect(cr, 54, 10, w - 108, 30, kCornerRadius);
    fillAndStroke(cr, kBlue, kInk, kOutline);
    canvas.text(captionText(18), "ポーズ", w / 2, 25, w - 120);
    canvas.text(bodyText(17), "ゲームを やめますか？", w / 2, 70, w - 30);
}

void caption(Canvas& canvas, const char* text, const Color& fill) {
    canvas.text({54, fill, kInk, 7}, text, canvas.width() / 2, canvas.height() / 2,
                canvas.width() - 6);
}

}  // namespace

void addPlayScreenArt(DrawerTable& table) {
    table["game_btn_back.png"] = steeringPanel;
    table["game_btn_left.png"] = [](Canvas& c) { pad(c.cr(), 0, 0, -1, true); };
    table["game_btn_right.png"] = [](Canvas& c) { pad(c.cr(), 0, 0, 1, true); };
    table["pause_btn_stop.png"] = pauseButton;
    table["sound_btn_on.png"] = [](Canvas& c) { soundButton(c, true); };
    table["sound_btn_off.png"] = [](Canvas& c) { soundButton(c, false); };
    table["focus_corner.png"] = focusCorner;
    table["pause_base.png"] = pauseDialog;
    table["pause_btn_no.png"] = [](Canvas& c) { labelButton(c, kBlue, "いいえ", 18); };
    table["pause_btn_yes.png"] = [](Canvas& c) { labelButton(c, kOrange, "はい", 18); };
    table["moji_goal.png"] = [](Canvas& c) { caption(c, "ゴール！", kYellow); };
    table["moji_miss.png"] = [](Canvas& c) { caption(c, "ミス…", kBlue.mix(kWhite, 0.35)); };
}

}  // namespace quib::art
