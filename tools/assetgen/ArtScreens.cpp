// Round select, how-to-play, game-cleared and round-failed screens.
#include <cmath>
#include <string>

#include "Art.h"
#include "AssetManifest.h"
#include "Scenery.h"
#include "Shapes.h"

namespace quib::art {
namespace {

using namespace palette;

// A coloured ribbon with a caption, the header of every screen.
void ribbon(Canvas& canvas, double cy, double width, const Color& color, const char* text,
            double size) {
    cairo_t* cr = canvas.cr();
    const double x = (canvas.width() - width) / 2;
    // The height follows the text size: size 20 gives a ribbon 38 high with half-circle ends of
    // radius 19. The caption may use width - h, here 230 - 38 = 192, which keeps it between the
    // rounded ends.
    const double h = size * 1.9;
    roundedRect(cr, x, cy - h / 2, width, h, h / 2);
    fillAndStroke(cr, color, kInk, kOutline);
    canvas.text(captionText(size), text, canvas.width() / 2, cy, width - h);
}

void selectBack(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    drawSky(cr, w, 0, h, kSkyMid, kSkyLow);
    Random random(12);
    for (int i = 0; i < 6; ++i) {
        drawCloud(cr, random.uniform(0, w), random.uniform(40, h - 40), random.uniform(60, 100),
                  0.7);
    }
    ribbon(canvas, 62, 230, kOrange, "ラウンド セレクト", 20);
    // A frosted board behind the 4 x 5 grid of round buttons.
    roundedRect(cr, 10, canvas.fromBottom(452), w - 20, 452 - 72, kCornerRadius * 2);
    // The board covers y 116 to 496: fromBottom(452) is 568 - 452, and the height is 452 - 72 =
    // 380. Its translucent fill lets the sky and clouds painted before it show through.
    fillAndStroke(cr, kWhite.withAlpha(0.35), kWhite.withAlpha(0.8), kOutline);
}

void roundButton(Canvas& canvas, const Color& base) { buttonShape(canvas, base); }

void lockedRound(Canvas& canvas) {
    buttonShape(canvas, kGrey);
    cairo_t* cr = canvas.cr();
    const double cx = canvas.width() / 2;
    // A padlock: shackle, then the body over it.
    cairo_arc(cr, cx, 24, 7.5, M_PI, 2 * M_PI);
    // With y pointing down, the arc from pi to 2 pi runs over the top and ends at the right, where
    // this leg continues it. The left leg is a separate piece that starts at the bottom.
    cairo_line_to(cr, cx + 7.5, 30);
    cairo_move_to(cr, cx - 7.5, 30);
    cairo_line_to(cr, cx - 7.5, 24);
    setSource(cr, kInk);
    cairo_set_line_width(cr, 5.5);
    // The path is kept for a second, narrower stroke: 5.5 of ink under 2.5 of cream leaves a dark
    // border 1.5 wide on both sides.
    cairo_stroke_preserve(cr);
    setSource(cr, kCream);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    // The body starts at y 27, above the leg ends at 30, so it hides them and must be painted
    // after the shackle.
    roundedRect(cr, cx - 12, 27, 24, 19, 4);
    fillAndStroke(cr, kYellow, kInk, kOutline);
    circle(cr, cx, 35, 2.6);
    setSource(cr, kInk);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - 1.2, 35, 2.4, 6);
    cairo_fill(cr);
}

// Ten digits from '0', one per 25 x 40 cell, all at the same size.
void digitStrip(Canvas& canvas) {
    const TextStyle style{34, kWhite, kInk, 4.5};
    // Cell centres run from 12.5 for '0' to 237.5 for '9' across the 250-point strip. The width
    // limit of 24 keeps neighbours apart. Canvas::text shrinks each digit separately, so equal
    // sizes depend on every digit fitting at 34 with its outline.
    for (int digit = 0; digit < 10; ++digit) {
        canvas.text(style, std::string(1, static_cast<char>('0' + digit)), 12.5 + 25 * digit, 20,
                    24);
    }
}

void helpBack(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    drawSky(cr, w, 0, h, kSkyLow, kCream);
    ribbon(canvas, 42, 200, kGreen, "あそびかた", 22);

    // A small play screen: the hero steering left past a block.
    const double sx = 80, sy = 76, sw = 160, sh = 284;
    roundedRect(cr, sx - 8, sy - 8, sw + 16, sh + 16, 14);
    fillAndStroke(cr, kInk.mix(kWhite, 0.2), kInk, kOutline);
    // This outer save brackets the clip. cairo can only narrow a clip, so the matching restore
    // after the steering panel is what lets later drawing leave the small screen.
    cairo_save(cr);
    cairo_rectangle(cr, sx, sy, sw, sh);
    cairo_clip(cr);
    // The width passed is the whole canvas, starting at x 0; the clip trims the sky to the small
    // screen.
    drawSky(cr, w, sy, sy + sh, kSkyMid, kSkyLow);
    drawCloud(cr, sx + 120, sy + 60, 60, 0.8);
    roundedRect(cr, sx + 104, sy + 150, 70, 30, 3);
    fillAndStroke(cr, kBlock, kInk, kOutline);
    cairo_save(cr);
    cairo_translate(cr, sx + 48, sy + 60);
    cairo_rotate(cr, 0.1);
    drawCharacter(cr, Look::Plain);
    cairo_restore(cr);
    // Motion arrow from where the hero was to where it drifts.
    cairo_move_to(cr, sx + 122, sy + 100);
    cairo_curve_to(cr, sx + 112, sy + 96, sx + 104, sy + 96, sx + 96, sy + 98);
    setSource(cr, kOrange);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    cairo_move_to(cr, sx + 98, sy + 90);
    cairo_line_to(cr, sx + 88, sy + 99);
    cairo_line_to(cr, sx + 99, sy + 106);
    cairo_close_path(cr);
    fillAndStroke(cr, kOrange, kInk, kThinOutline);
    cairo_save(cr);
    cairo_translate(cr, sx, sy + sh - 60);
    // At half scale the bottom strip of the small screen, 160 x 60 points, holds 320 x 120 units
    // of the panel's own coordinates.
    cairo_scale(cr, 0.5, 0.5);
    drawSteeringPanel(cr, -1);
    cairo_restore(cr);
    cairo_restore(cr);
    // Drawn after the clip is lifted, so the finger may reach over the frame instead of being cut
    // at the screen's edge.
    drawFinger(cr, sx + 62, sy + sh - 16);

    const char* lines[] = {
        "がめん下の ひだりか みぎを おすと",
        "パラシュートが そっちへ うごくよ",
        "ブロックや カラスに ぶつからずに",
        "うみの ゴールに おりたら クリア！",
    };
    // The lines are centred at y 400, 427, 454 and 481, clear of the ribbon around 538. The count
    // must match the array above.
    for (int i = 0; i < 4; ++i) {
        canvas.text(bodyText(15), lines[i], w / 2, 400 + 27 * i, w - 24);
    }
    ribbon(canvas, h - 30, 220, kOrange, "タッチして つぎへ", 15);
}

void clearBack(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    // The sea is 86 points deep, so the horizon is at 568 - 86 = 482.
    const double horizon = canvas.fromBottom(86);
    drawSky(cr, w, 0, horizon, kSkyMid, kHorizon);
    drawRays(cr, w / 2, canvas.fromBottom(330), 500, kWhite.withAlpha(0.18), 14);
    drawConfetti(cr, w, horizon, 90, 31);
    // The sea comes last so that it is painted over any rays reaching below the horizon.
    drawSea(cr, w, horizon, h - horizon, 5);
}

void clearMessage(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width();
    canvas.text({42, kYellow, kInk, 7}, "ゲームクリア！", w / 2, 46, w - 8);
    // The band is centred on the text below it: 86 plus half of 42 is 107. On the 280-point canvas
    // it runs from x 40 to 240.
    roundedRect(cr, 40, 86, w - 80, 42, 21);
    fillAndStroke(cr, kRed, kInk, kOutline);
    canvas.text(captionText(24), "おめでとう！", w / 2, 107, w - 110);
}

void resultBack(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    const double horizon = canvas.fromBottom(120);
    drawSky(cr, w, 0, horizon, kSkyHigh.mix(kPurple, 0.4), kHorizon.mix(kPurple, 0.25));
    Random random(8);
    for (int i = 0; i < 5; ++i) {
        drawCloud(cr, random.uniform(0, w), random.uniform(60, horizon - 20),
                  random.uniform(60, 100), 0.45);
    }
    drawSea(cr, w, horizon, h - horizon, 9);
    // The hero bobbing in the sea after a miss.
    cairo_save(cr);
    // The 50 x 70 figure becomes 70 x 98 at scale 1.4, so half its width is the 35 subtracted
    // here. With the horizon at 448 it spans y 382 to 480.
    cairo_translate(cr, w / 2 - 35, horizon - 66);
    cairo_scale(cr, 1.4, 1.4);
    drawCharacter(cr, Look::Miss, 1.0);
    cairo_restore(cr);
    // A second stretch of water in front of the hero, at about y 470, covers roughly the lowest 10
    // points of the figure. It has to follow the hero, or he would stand on the sea instead of in
    // it.
    wavePath(cr, w, horizon + 22, 4, 30);
    // The wave is an open line; going through both bottom corners turns it into an area that can
    // be filled.
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    fillVertical(cr, horizon + 18, kSea, h, kSeaDeep);
    canvas.text({46, kBlue.mix(kWhite, 0.45), kInk, 7}, "ざんねん…", w / 2, 140, w - 40);
    panel(cr, 30, 196, w - 60, 92, kCream);
    canvas.text(bodyText(18), "もういちど", w / 2, 224, w - 90);
    canvas.text(bodyText(18), "あそびますか？", w / 2, 254, w - 90);
}

}  // namespace

void addScreenArt(DrawerTable& table) {
    table["select_back.png"] = selectBack;
    // The lambdas bind a colour or label so that these drawers fit the table's form, which takes
    // just a canvas. The keys must match the names in kPictures exactly.
    table["select_btn_red.png"] = [](Canvas& c) { roundButton(c, kRed); };
    table["select_btn_blue.png"] = [](Canvas& c) { roundButton(c, kBlue); };
    table["select_btn_key.png"] = lockedRound;
    table["number_25_40.png"] = digitStrip;
    table["btn_back.png"] = [](Canvas& c) { labelButton(c, kBlue, "もどる", 20); };
    table["help_back.png"] = helpBack;
    table["clear_back.png"] = clearBack;
    table["clear_msg.png"] = clearMessage;
    table["clear_btn_title.png"] = [](Canvas& c) { labelButton(c, kBlue, "タイトルへ", 18); };
    table["clear_btn_twitter.png"] = [](Canvas& c) { labelButton(c, kPurple, "シェア", 18); };
    table["result_back.png"] = resultBack;
    table["result_btn_no.png"] = [](Canvas& c) { labelButton(c, kBlue, "いいえ", 20); };
    table["result_btn_yes.png"] = [](Canvas& c) { labelButton(c, kOrange, "はい", 20); };
}

}  // namespace quib::art
