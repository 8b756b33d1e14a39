// Text labels: system-font text (Japanese included) at the content scale,
// boxes and alignment, and character-map labels drawn glyph by glyph.
#include <algorithm>

#include "engine/Files.h"
#include "engine/SceneDump.h"
#include "engine/TextLabel.h"
#include "engine/TextureCache.h"
#include "render_test_util.h"

namespace {

using namespace render_test;

// The font the game asks for: not installed here, as on any Linux desktop.
constexpr const char* kGameFont = "Arial-BoldMT";

// Summary of the opaque pixels of a texture: how many there are and the leftmost and rightmost
// columns they reach.
struct Ink {
    int pixels = 0;
    // The bounds start inverted so that the first opaque pixel sets both. With no ink they stay
    // that way, and centreX() then gives about 537 million, which fails an upper bound instead of
    // passing for a real position.
    int minX = 1 << 30, maxX = -1;
    // Dividing by 2.0f keeps the half pixel: columns 4 to 7 give 5.5.
    float centreX() const { return (minX + maxX) / 2.0f; }
};

// A null texture counts as no ink, so callers may pass a label's texture unchecked.
Ink inkOf(const eng::Texture* texture) {
    Ink ink;
    if (texture == nullptr) return ink;
    for (int y = 0; y < texture->getPixelsHigh(); ++y) {
        for (int x = 0; x < texture->getPixelsWide(); ++x) {
            // Pixels less than about half opaque are skipped, so the faint edges of smoothed
            // glyphs neither count nor widen the bounds.
            if (texture->getPixel(x, y).a < 128) continue;
            ++ink.pixels;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
        }
    }
    return ink;
}

// Compares size and alpha only, so a difference in colour alone goes unnoticed. Both pointers must
// be non-null.
bool samePixels(const eng::Texture* a, const eng::Texture* b) {
    if (a->getPixelsWide() != b->getPixelsWide() || a->getPixelsHigh() != b->getPixelsHigh()) {
        return false;
    }
    for (int y = 0; y < a->getPixelsHigh(); ++y) {
        for (int x = 0; x < a->getPixelsWide(); ++x) {
            if (a->getPixel(x, y).a != b->getPixel(x, y).a) return false;
        }
    }
    return true;
}

class SystemFontLabel : public PoolDrainingTest {};

TEST_F(SystemFontLabel, JapaneseRendersRealGlyphs) {
    eng::TextLabel* label = eng::TextLabel::createWithSystemFont("日本", kGameFont, 20);
    eng::TextLabel* swapped = eng::TextLabel::createWithSystemFont("本日", kGameFont, 20);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->getTexture(), nullptr);
    EXPECT_GT(inkOf(label->getTexture()).pixels, 50);
    // A font without these characters draws the same empty box for each,
    // so the two orders would come out identical.
    EXPECT_FALSE(samePixels(label->getTexture(), swapped->getTexture()));
    eng::DumpFields fields;
    label->describe(fields);
    EXPECT_EQ(fields.text, "日本");
}

TEST_F(SystemFontLabel, RendersAtTheContentScaleAndMeasuresInPoints) {
    eng::TextLabel* normal = eng::TextLabel::createWithSystemFont("Round 12", kGameFont, 16);
    // The scale is global state and has to change before the second label is created, since that
    // label is meant to render at 2.
    eng::SceneManager::getInstance().setContentScaleFactor(2);
    eng::TextLabel* retina = eng::TextLabel::createWithSystemFont("Round 12", kGameFont, 16);
    // Put back before the first ASSERT, which returns early on failure and would otherwise leave
    // the scale at 2 for later tests.
    eng::SceneManager::getInstance().setContentScaleFactor(1);
    ASSERT_NE(normal->getTexture(), nullptr);
    ASSERT_NE(retina->getTexture(), nullptr);
    const float pixelRatio = static_cast<float>(retina->getTexture()->getPixelsHigh()) /
                             normal->getTexture()->getPixelsHigh();
    // Texture heights are whole pixels and font metrics round, so the ratio may lie between 1.85
    // and 2.15.
    EXPECT_NEAR(pixelRatio, 2.0f, 0.15f);
    // Content size is in points, so doubling the pixels must leave it nearly unchanged: a 20 point
    // height may differ by 2.
    EXPECT_NEAR(retina->getContentSize().height, normal->getContentSize().height,
                0.1f * normal->getContentSize().height);
    EXPECT_NEAR(retina->getContentSize().width, normal->getContentSize().width,
                0.1f * normal->getContentSize().width);
}

TEST_F(SystemFontLabel, TextInABoxFollowsTheAlignment) {
    const struct {
        eng::HAlign alignment;
        float minCentre, maxCentre;  // where the ink's middle may lie, as a fraction of the box
    } cases[] = {
        {eng::HAlign::Left, 0.0f, 0.3f},
        {eng::HAlign::Center, 0.4f, 0.6f},
        {eng::HAlign::Right, 0.7f, 1.0f},
    };
    for (const auto& c : cases) {
        eng::TextLabel* label = eng::TextLabel::createWithSystemFont(
            "Hi", kGameFont, 16, eng::Size(200, 40), c.alignment, eng::VAlign::Center);
        ASSERT_NE(label->getTexture(), nullptr);
        EXPECT_EQ(label->getContentSize(), eng::Size(200, 40));
        // The ink's middle is in pixels and the box in points; they compare directly because the
        // content scale is 1 here. A middle at column 100 gives 0.5.
        const float centre = inkOf(label->getTexture()).centreX() / 200;
        EXPECT_GE(centre, c.minCentre) << static_cast<int>(c.alignment);
        EXPECT_LE(centre, c.maxCentre) << static_cast<int>(c.alignment);
    }
}

TEST_F(SystemFontLabel, NewTextRendersAgainAndEmptyTextDrawsNothing) {
    eng::TextLabel* label = eng::TextLabel::createWithSystemFont("1", kGameFont, 16);
    const float narrow = label->getContentSize().width;
    label->setString("1111");
    // Four equal digits should be about four times as wide as one; asking for more than three
    // leaves room for padding and rounding.
    EXPECT_GT(label->getContentSize().width, 3 * narrow);
    EXPECT_EQ(label->getString(), "1111");

    label->setString("");
    EXPECT_EQ(label->getTexture(), nullptr);
    EXPECT_EQ(label->getContentSize(), eng::Size());
    // Without a box, empty text has no size, but a box given at creation still sets the content
    // size when there is nothing to draw.
    eng::TextLabel* boxed =
        eng::TextLabel::createWithSystemFont("", kGameFont, 16, eng::Size(50, 20));
    EXPECT_EQ(boxed->getContentSize(), eng::Size(50, 20));
}

// A character map of three 10 x 10 glyphs, '0' red, '1' green, '2' blue.
class FramedLabel : public HeadlessFixture {};

TEST_F(FramedLabel, NoLabelIsLargerThanTheFrame) {
    const eng::Size frame = eng::SceneManager::getInstance().getView()->getFrameSize();
    // One case overruns the frame's width with a single long line, the other its height with 400
    // short ones.
    const std::string wide(3000, 'W');
    std::string tall;
    for (int line = 0; line < 400; ++line) tall += "W\n";
    for (const std::string& text : {wide, tall}) {
        eng::TextLabel* label = eng::TextLabel::createWithSystemFont(text, kGameFont, 16);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->getTexture(), nullptr);
        EXPECT_LE(label->getTexture()->getPixelsWide(), frame.width);
        EXPECT_LE(label->getTexture()->getPixelsHigh(), frame.height);
    }
    // The lower and upper bounds together show that the limit neither shrinks a short label nor
    // stretches it to the frame.
    const eng::TextLabel* fitting = eng::TextLabel::createWithSystemFont("Round 12", kGameFont, 16);
    EXPECT_LT(fitting->getTexture()->getPixelsWide(), 200) << "a label that fits keeps its size";
    EXPECT_GT(fitting->getTexture()->getPixelsWide(), 20);
}

// Writes the map image to a temporary directory and makes that directory the resource root, so
// tests can load it by its bare file name.
class CharMapLabel : public HeadlessFixture {
  protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        // The whole map starts red; green then covers columns 10 to 19 and blue 20 to 29, which
        // leaves red for the first glyph.
        SDL_Surface* map = solidSurface(30, 10, kRed);
        SDL_Rect green{10, 0, 10, 10}, blue{20, 0, 10, 10};
        SDL_FillRect(map, &green, SDL_MapRGBA(map->format, 0, 255, 0, 255));
        SDL_FillRect(map, &blue, SDL_MapRGBA(map->format, 0, 0, 255, 255));
        IMG_SavePNG(map, dir_.file("digits.png").c_str());
        SDL_FreeSurface(map);
        eng::Files::getInstance().setResourceRoots({dir_.path()});
    }
    void TearDown() override {
        // The cache is shared by the whole process, so it is emptied here to keep one test's
        // digits.png from being served to the next.
        eng::TextureCache::getInstance().removeAllTextures();
        HeadlessFixture::TearDown();
    }
    TempDir dir_;
};

// A glyph's cell is the character's distance from '0': '2' picks the third cell, blue, while '9'
// would need a tenth. All four characters still take 10 points each, hence the width of 40.
TEST_F(CharMapLabel, DrawsEachCharactersGlyphInTurn) {
    eng::CharMapLabel* label = eng::CharMapLabel::create("2109", "digits.png", 10, 10, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getContentSize(), eng::Size(40, 10));
    // With the anchor at the corner, the label's left edge sits at x = 100, so the probes at 105,
    // 115, 125 and 135 hit the middle of each cell.
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 100);
    scene_->addChild(label);
    frame();
    EXPECT_TRUE(near(pixelAt(105, 105), kBlue));
    EXPECT_TRUE(near(pixelAt(115, 105), kGreen));
    EXPECT_TRUE(near(pixelAt(125, 105), kRed));
    // '9' is beyond the map: its cell stays empty.
    EXPECT_TRUE(near(pixelAt(135, 105), kBlack));

    // Shortening the text must also drop the old glyphs: the second cell, green before, has to be
    // black in the next frame.
    label->setString("1");
    EXPECT_EQ(label->getContentSize(), eng::Size(10, 10));
    frame();
    EXPECT_TRUE(near(pixelAt(105, 105), kGreen));
    EXPECT_TRUE(near(pixelAt(115, 105), kBlack));
    eng::DumpFields fields;
    label->describe(fields);
    EXPECT_EQ(fields.text, "1");
    EXPECT_EQ(fields.image, "digits.png");
}

TEST_F(CharMapLabel, RefusesAGlyphSizeOfZero) {
    EXPECT_EQ(eng::CharMapLabel::create("1", "digits.png", 0, 10, '0'), nullptr);
}

}  // namespace
