// The two pictures attached to posts, and the table of every drawer.
#include "Art.h"
#include "AssetManifest.h"
#include "Scenery.h"
#include "Shapes.h"

namespace quib::art {
namespace {

using namespace palette;

void postTitle(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    // On the 800 x 420 picture the horizon lies at 386, and the sea takes the 34 points below it.
    const double horizon = h - 34;
    drawSky(cr, w, 0, horizon, kSkyMid, kHorizon);
    drawCloud(cr, 300, 190, 110, 0.8);
    drawCloud(cr, 60, 60, 80, 0.7);
    drawSea(cr, w, horizon, h - horizon, 3);
    cairo_save(cr);
    // cairo applies the last transform first: the figure is enlarged, then tilted about its own
    // top-left corner, then moved into place.
    cairo_translate(cr, 30, 20);
    cairo_rotate(cr, -0.08);
    cairo_scale(cr, 2.3, 2.3);
    drawCharacter(cr, Look::Plain);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, 345, 14);
    drawCrow(cr, 1);
    cairo_restore(cr);
    // The shadow goes down first, 4 points right of and below the name. Its returned size feeds
    // the second call, which has the same outline and width limit, so both copies end up equally
    // large even if 66 had to shrink.
    const double used =
        canvas.text({66, kInk.withAlpha(0.45), kInk.withAlpha(0.45), 10}, "ポルミン", 274, 86, 230);
    canvas.text({used, kYellow.mix(kOrange, 0.35), kInk, 10}, "ポルミン", 270, 82, 230);
    roundedRect(cr, 160, 126, 220, 30, 15);
    fillAndStroke(cr, kPanel, kInk, kOutline);
    canvas.text(captionText(15), "パラシュートで うみの ゴールへ！", 270, 141, 200);
}

void postClear(Canvas& canvas) {
    cairo_t* cr = canvas.cr();
    const double w = canvas.width(), h = canvas.height();
    drawSky(cr, w, 0, h, kSkyMid, kHorizon);
    drawRays(cr, 95, 105, 400, kWhite.withAlpha(0.2), 16);
    drawConfetti(cr, w, h, 70, 77);
    cairo_save(cr);
    cairo_translate(cr, 37, 22);
    cairo_scale(cr, 2.3, 2.3);
    drawCharacter(cr, Look::Goal);
    // Drawn under the same transform as the figure, so the aura stays aligned with it at 2.3 times
    // the size.
    drawAura(cr, 0);
    cairo_restore(cr);
    canvas.text({40, kYellow, kInk, 7}, "ゲームクリア！", 285, 70, 215);
    roundedRect(cr, 185, 108, 200, 32, 16);
    fillAndStroke(cr, kRed, kInk, kOutline);
    canvas.text(captionText(15), "20ラウンド ぜんぶ クリア！", 285, 124, 180);
    canvas.text({30, kYellow.mix(kOrange, 0.35), kInk, 5}, "ポルミン", 285, 172, 200);
}

DrawerTable buildTable() {
    DrawerTable table;
    addCourseArt(table);
    addPlayerArt(table);
    addPlayScreenArt(table);
    addTitleArt(table);
    addScreenArt(table);
    addPostArt(table);
    return table;
}

}  // namespace

void addPostArt(DrawerTable& table) {
    // The key includes the folder and must equal the path in kPostPictures, unlike the bare names
    // used for kPictures.
    table["Retina/twitter_title.png"] = postTitle;
    table["Retina/twitter_clear.png"] = postClear;
}

const DrawerTable& pictureDrawers() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls do no work.
    static const DrawerTable table = buildTable();
    return table;
}

}  // namespace quib::art
