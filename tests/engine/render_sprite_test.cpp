// Sprites drawn by the headless platform: where their pixels land for
// anchors, turns, mirrors, opacity and tint, and the screenshot of the frame.
#include <functional>
#include <string>

#include "alloc_probe.h"
#include "engine/Sprite.h"
#include "render_test_util.h"

namespace {

using namespace render_test;

struct Probe {
    float x, y;  // design points
    eng::Rgba colour;
};

struct SpriteCase {
    const char* name;
    eng::Vec2 position;
    std::function<void(eng::Sprite*)> setUp;
    std::vector<Probe> probes;
};

// Every sprite is the 40 x 40 point quadrant picture (red top-left, green
// top-right, blue bottom-left, white bottom-right), its centre at `position`
// unless the case moves the anchor.
const SpriteCase kSpriteCases[] = {
    {"anchored at the bottom-left corner",
     {20, 20},
     [](eng::Sprite* s) {
         s->setAnchorPoint({0, 0});
     },
     {{30, 50, kRed},
      {50, 50, kGreen},
      {30, 30, kBlue},
      {50, 30, kWhite},
      {17, 30, kBlack},
      {30, 63, kBlack}}},
    {"centred by default",
     {120, 40},
     nullptr,
     {{110, 50, kRed}, {130, 50, kGreen}, {110, 30, kBlue}, {130, 30, kWhite}, {97, 40, kBlack}}},
    {"turned 90 degrees clockwise",
     {200, 40},
     [](eng::Sprite* s) { s->setRotation(90); },
     {{210, 50, kRed}, {210, 30, kGreen}, {190, 30, kWhite}, {190, 50, kBlue}}},
    {"mirrored left to right",
     {280, 40},
     [](eng::Sprite* s) { s->setFlippedX(true); },
     {{270, 50, kGreen}, {290, 50, kRed}, {270, 30, kWhite}, {290, 30, kBlue}}},
    {"mirrored across the design area's left edge",
     {10, 300},
     [](eng::Sprite* s) { s->setFlippedX(true); },
     {{5, 310, kGreen}, {5, 290, kWhite}, {20, 310, kRed}, {20, 290, kBlue}, {-5, 300, kBlack}}},
    {"mirrored top to bottom",
     {40, 120},
     [](eng::Sprite* s) { s->setFlippedY(true); },
     {{30, 130, kBlue}, {50, 130, kWhite}, {30, 110, kRed}, {50, 110, kGreen}}},
    {"mirrored both ways",
     {120, 120},
     [](eng::Sprite* s) {
         s->setFlippedX(true);
         s->setFlippedY(true);
     },
     {{110, 130, kWhite}, {130, 110, kRed}}},
    {"half transparent over the black frame",
     {200, 120},
     [](eng::Sprite* s) { s->setOpacity(128); },
     {{190, 130, {128, 0, 0, 255}}, {210, 110, {128, 128, 128, 255}}}},
    {"tinted cyan",
     {280, 120},
     [](eng::Sprite* s) {
         s->setColor({0, 255, 255});
     },
     {{290, 110, {0, 255, 255, 255}}, {270, 130, kBlack}, {290, 130, kGreen}}},
    {"scaled twice from its corner",
     {20, 200},
     [](eng::Sprite* s) {
         s->setAnchorPoint({0, 0});
         s->setScale(2);
     },
     {{30, 270, kRed}, {90, 210, kWhite}, {90, 270, kGreen}}},
};

class SpriteDrawing : public HeadlessFixture {};

TEST_F(SpriteDrawing, PixelsLandWhereTheTransformPutsThem) {
    for (const SpriteCase& c : kSpriteCases) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(quadrantTexture(40));
        ASSERT_NE(sprite, nullptr) << c.name;
        sprite->setPosition(c.position);
        if (c.setUp) c.setUp(sprite);
        scene_->addChild(sprite);
    }
    frame();
    for (const SpriteCase& c : kSpriteCases) {
        for (const Probe& p : c.probes) {
            EXPECT_TRUE(near(pixelAt(p.x, p.y), p.colour))
                << c.name << " at (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST_F(SpriteDrawing, ScreenshotHoldsTheDrawnFrame) {
    eng::Sprite* sprite = eng::Sprite::createWithTexture(quadrantTexture(40));
    sprite->setPosition(160, 284);
    scene_->addChild(sprite);
    frame();
    TempDir dir;
    const std::string path = dir.file("frame.png");
    ASSERT_TRUE(platform_->saveScreenshot(path));

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    EXPECT_EQ(shot->w, 660);
    EXPECT_EQ(shot->h, 1136);
    // The red quarter's middle: design (150, 294) is pixel (310, 548) from the top-left.
    const Uint8* red = static_cast<const Uint8*>(shot->pixels) + 548 * shot->pitch + 310 * 4;
    EXPECT_TRUE(near({red[0], red[1], red[2], 255}, kRed));
    const Uint8* corner = static_cast<const Uint8*>(shot->pixels);
    EXPECT_TRUE(near({corner[0], corner[1], corner[2], 255}, kBlack));
    SDL_FreeSurface(shot);
}

TEST_F(SpriteDrawing, WritingAScreenshotWhereNoFileCanBeMadeFails) {
    frame();
    EXPECT_FALSE(platform_->saveScreenshot("/nonexistent-dir/frame.png"));
}

// High-resolution art: the picture's pixels count half a point each, both
// in the content size and on screen.
TEST_F(SpriteDrawing, ContentSizeIsPixelsOverTheContentScale) {
    eng::SceneManager::getInstance().setContentScaleFactor(2);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(quadrantTexture(40));
    eng::SceneManager::getInstance().setContentScaleFactor(1);
    EXPECT_EQ(sprite->getContentSize(), eng::Size(20, 20));
    sprite->setPosition(100, 100);
    scene_->addChild(sprite);
    frame();
    EXPECT_TRUE(near(pixelAt(95, 105), kRed));
    EXPECT_TRUE(near(pixelAt(105, 95), kWhite));
    EXPECT_TRUE(near(pixelAt(112, 100), kBlack));
}

TEST_F(SpriteDrawing, TextureRectShowsOnlyThatPartAndSizesTheSprite) {
    eng::Sprite* sprite = eng::Sprite::createWithTexture(quadrantTexture(40));
    // The picture's right half: green over white.
    sprite->setTextureRect(eng::Rect(20, 0, 20, 40));
    EXPECT_EQ(sprite->getContentSize(), eng::Size(20, 40));
    sprite->setPosition(100, 100);
    scene_->addChild(sprite);
    frame();
    EXPECT_TRUE(near(pixelAt(100, 110), kGreen));
    EXPECT_TRUE(near(pixelAt(100, 90), kWhite));
    EXPECT_TRUE(near(pixelAt(113, 100), kBlack));
}

TEST_F(SpriteDrawing, MirroredTextureRectMirrorsOnlyThatPart) {
    eng::Sprite* sprite = eng::Sprite::createWithTexture(quadrantTexture(40));
    // Columns 0..29: 20 of red over blue, then 10 of green over white;
    // mirrored, the 10 green ones come first.
    sprite->setTextureRect(eng::Rect(0, 0, 30, 40));
    sprite->setFlippedX(true);
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(100, 100);
    scene_->addChild(sprite);
    frame();
    EXPECT_TRUE(near(pixelAt(105, 130), kGreen));
    EXPECT_TRUE(near(pixelAt(105, 110), kWhite));
    EXPECT_TRUE(near(pixelAt(115, 130), kRed));
    EXPECT_TRUE(near(pixelAt(125, 110), kBlue));
    EXPECT_TRUE(near(pixelAt(133, 110), kBlack));
}

TEST_F(SpriteDrawing, EmptySpriteDrawsNothingUntilGivenAPicture) {
    eng::Sprite* sprite = eng::Sprite::create();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), eng::Size());
    sprite->setPosition(100, 100);
    scene_->addChild(sprite);
    frame();
    EXPECT_EQ(platform_->getRenderer().getQuadCount(), 0);
    sprite->setTexture(textureOf(solidSurface(10, 10, kBlue)));
    EXPECT_EQ(sprite->getContentSize(), eng::Size(10, 10));
    frame();
    EXPECT_TRUE(near(pixelAt(100, 100), kBlue));
}

// Whatever is drawn stays inside the design area: on frames wider and taller
// than it, the bars beside it keep the clear colour even under a sprite that
// covers the whole frame.
TEST_F(SpriteDrawing, DrawingStaysInsideTheDesignArea) {
    struct Shape {
        int widthPixels, heightPixels;
        eng::Vec2 inBars[2];  // design points
    };
    const Shape shapes[] = {{800, 568, {{-20, 284}, {340, 284}}},
                            {320, 800, {{160, -20}, {160, 588}}}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.widthPixels) + "x" + std::to_string(shape.heightPixels));
        TearDown();
        boot(shape.widthPixels, shape.heightPixels);
        eng::Sprite* cover =
            eng::Sprite::createWithTexture(textureOf(solidSurface(1000, 1000, kWhite)));
        cover->setPosition(160, 284);
        scene_->addChild(cover);
        frame();
        EXPECT_TRUE(near(pixelAt(1, 1), kWhite));
        EXPECT_TRUE(near(pixelAt(318, 566), kWhite));
        for (const eng::Vec2& bar : shape.inBars) {
            EXPECT_TRUE(near(pixelAt(bar.x, bar.y), kBlack)) << bar.x << ", " << bar.y;
        }
    }
}

// The design area is cleared only where the frame's first pictures, opaque
// ones as wide as the area, do not cover it, so nothing of a frame may
// outlive it: after a frame-filling opaque background, a frame of a small
// picture, of a half-clear one, of two opaque strips with a gap between
// them and an empty frame each show black wherever they draw nothing.
TEST_F(SpriteDrawing, EachFrameShowsBlackWhereItDrawsNothing) {
    eng::Sprite* cover = eng::Sprite::createWithTexture(textureOf(solidSurface(1000, 1000, kRed)));
    cover->setPosition(160, 284);
    eng::Sprite* small = eng::Sprite::createWithTexture(textureOf(solidSurface(20, 20, kWhite)));
    small->setPosition(100, 100);
    eng::Sprite* halfClear =
        eng::Sprite::createWithTexture(textureOf(solidSurface(1000, 1000, {0, 0, 255, 128})));
    halfClear->setPosition(160, 284);
    // Rows -50 to 250 and 300 to 600 of the design area.
    eng::Sprite* lower = eng::Sprite::createWithTexture(textureOf(solidSurface(1000, 300, kRed)));
    lower->setPosition(160, 100);
    eng::Sprite* upper = eng::Sprite::createWithTexture(textureOf(solidSurface(1000, 300, kRed)));
    upper->setPosition(160, 450);
    // Kept between the frames that show them.
    for (eng::Sprite* sprite : {cover, small, halfClear, lower, upper}) sprite->retain();
    const struct {
        const char* name;
        std::vector<eng::Sprite*> sprites;
        eng::Rgba centre, corner;  // at (160, 284) and (1, 1)
    } frames[] = {{"cover", {cover}, kRed, kRed},
                  {"small picture", {small}, kBlack, kBlack},
                  {"cover again", {cover}, kRed, kRed},
                  {"half clear", {halfClear}, {0, 0, 128, 255}, {0, 0, 128, 255}},
                  {"cover once more", {cover}, kRed, kRed},
                  {"two strips, the centre between them", {upper, lower}, kBlack, kRed},
                  {"cover after the strips", {cover}, kRed, kRed},
                  {"nothing", {}, kBlack, kBlack}};
    for (const auto& f : frames) {
        scene_->removeAllChildren();
        for (eng::Sprite* sprite : f.sprites) scene_->addChild(sprite);
        frame();
        EXPECT_TRUE(near(pixelAt(160, 284), f.centre)) << f.name;
        EXPECT_TRUE(near(pixelAt(1, 1), f.corner)) << f.name;
    }
    EXPECT_TRUE(near(pixelAt(100, 100), kBlack)) << "the small picture is gone";
    for (eng::Sprite* sprite : {cover, small, halfClear, lower, upper}) sprite->release();
}

// Opaque strips as wide as the design area, stacked as a background's tiles
// are but given in any order, overlapping, one inside another, more of them
// than the renderer keeps count of, or reaching past the area: after a
// frame that filled the area, every row shows the last strip drawn over it,
// and black where none is.
TEST_F(SpriteDrawing, StackedStripsClearOnlyTheRowsNoneCovers) {
    struct Strip {
        float bottom, top;  // design points
        eng::Rgba colour;
    };
    constexpr eng::Rgba kYellow{255, 255, 0, 255};
    constexpr eng::Rgba kStale{255, 0, 255, 255};
    const struct {
        const char* name;
        std::vector<Strip> strips;  // in the order drawn
    } layouts[] = {
        {"five out of order, a gap between two",
         {{220, 320, kGreen},
          {0, 100, kRed},
          {440, 568, kBlue},
          {100, 200, kWhite},
          {320, 440, kYellow}}},
        {"overlapping from the bottom up, one inside another",
         {{0, 150, kRed}, {100, 250, kGreen}, {120, 140, kBlue}, {400, 500, kWhite}}},
        {"past the area's edges, one wholly below it",
         {{-100, 50, kRed}, {-300, -200, kGreen}, {300, 700, kBlue}}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        scene_->removeAllChildren();
        eng::Sprite* cover =
            eng::Sprite::createWithTexture(textureOf(solidSurface(1000, 1000, kStale)));
        cover->setPosition(160, 284);
        scene_->addChild(cover);
        frame();
        scene_->removeAllChildren();
        for (const Strip& s : layout.strips) {
            eng::Sprite* strip = eng::Sprite::createWithTexture(
                textureOf(solidSurface(1000, static_cast<int>(s.top - s.bottom), s.colour)));
            strip->setPosition(160, (s.bottom + s.top) / 2);
            scene_->addChild(strip);
        }
        frame();
        // Every other point up the area, at both of its edges; the first
        // wrong row says enough.
        int wrong = 0;
        for (float y = 1; y < kDesignHeight && wrong == 0; y += 2) {
            eng::Rgba expected = kBlack;
            for (const Strip& s : layout.strips) {
                if (y > s.bottom && y < s.top) expected = s.colour;
            }
            for (float x : {1.0f, kDesignWidth - 1}) {
                const ::testing::AssertionResult shown = near(pixelAt(x, y), expected);
                if (!shown) {
                    ADD_FAILURE() << "x " << x << " y " << y << ": " << shown.message();
                    ++wrong;
                }
            }
        }
    }
}

// Pictures laid edge to edge, as the background's tiles are, leave no row of
// the frame between them undrawn at a scale that is not whole.
TEST_F(SpriteDrawing, PicturesEdgeToEdgeLeaveNoGapAtAnOddScale) {
    TearDown();
    // 1.232 pixels a point: a 75-point tile is 92.4 pixels, and rounding
    // that to the nearest pixel would lose 0.4 of one at every seam.
    boot(900, 700);
    constexpr float kTileHigh = 75;
    constexpr int kPairs = 9;
    for (int pair = 0; pair < kPairs; ++pair) {
        // Each pair a little higher, so that every rounding of the seam occurs.
        const float bottom = 100 + pair * 0.37f;
        for (int tile = 0; tile < 2; ++tile) {
            eng::Sprite* sprite = eng::Sprite::createWithTexture(
                textureOf(solidSurface(20, static_cast<int>(kTileHigh), kWhite)));
            sprite->setAnchorPoint({0, 0});
            sprite->setPosition(20 + pair * 32, bottom + tile * kTileHigh);
            scene_->addChild(sprite);
        }
    }
    frame();
    for (int pair = 0; pair < kPairs; ++pair) {
        const float seam = 100 + pair * 0.37f + kTileHigh;
        // Every pixel row from a little below the seam to a little above it.
        for (float y = seam - 3; y <= seam + 3; y += 0.25f) {
            EXPECT_TRUE(near(pixelAt(30 + pair * 32, y), kWhite)) << "pair " << pair << " y " << y;
        }
    }
}

// A missing picture's placeholder covers the size its caller expects, so a
// broken install still shows where the blocks are.
TEST_F(SpriteDrawing, MissingPictureShowsThePlaceholderOverTheExpectedSize) {
    eng::Sprite* block = eng::Sprite::create("no_such_block.png", eng::Size(100, 50));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getContentSize().width, 100);
    EXPECT_EQ(block->getContentSize().height, 50);
    block->setAnchorPoint({0, 0});
    block->setPosition(10, 10);
    scene_->addChild(block);
    frame();
    // The checker's bottom-right cell is magenta, in the block's far corner.
    EXPECT_TRUE(near(pixelAt(105, 15), {255, 0, 255, 255}));

    eng::Sprite* found = eng::Sprite::create("no_such_block.png");
    EXPECT_EQ(found->getContentSize().width, 32) << "without a size the placeholder keeps its own";
}

// A fade darkens what is drawn: opaque pictures and pictures blended over
// them alike, by the brightness the fade has reached; clear pixels stay clear,
// mirrored or not.
TEST_F(SpriteDrawing, FadeDarkensOpaqueAndBlendedPictures) {
    auto add = [this](SDL_Surface* picture, float x) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(textureOf(picture));
        sprite->setPosition(x, 60);
        scene_->addChild(sprite);
        return sprite;
    };
    add(solidSurface(40, 40, kWhite), 60);
    add(solidSurface(40, 40, {255, 0, 0, 128}), 60);
    add(solidSurface(40, 40, kWhite), 160);
    // Opaque green on the left 21 columns, clear on the right; mirrored.
    SDL_Surface* halfClear = solidSurface(42, 40, {0, 0, 0, 0});
    const SDL_Rect left{0, 0, 21, 40};
    SDL_FillRect(halfClear, &left, SDL_MapRGBA(halfClear->format, 0, 255, 0, 255));
    add(halfClear, 260)->setFlippedX(true);
    frame();
    EXPECT_TRUE(near(pixelAt(60, 60), {255, 127, 127, 255}));
    eng::SceneManager::getInstance().replaceScene(eng::Scene::create(), 1.0f);
    for (int i = 0; i < 12; ++i) frame();
    const int b = platform_->getRenderer().getBrightness();
    ASSERT_GT(b, 60);
    ASSERT_LT(b, 200);
    auto dim = [b](int channel) { return static_cast<uint8_t>(channel * b / 255); };
    EXPECT_TRUE(near(pixelAt(160, 60), {dim(255), dim(255), dim(255), 255}));
    EXPECT_TRUE(near(pixelAt(60, 60), {dim(255), dim(127), dim(127), 255}));
    EXPECT_TRUE(near(pixelAt(275, 60), {0, dim(255), 0, 255}));
    EXPECT_TRUE(near(pixelAt(245, 60), kBlack));
    EXPECT_TRUE(near(pixelAt(10, 10), kBlack));
}

// A picture first shown in the middle of play, fading in from clear or the
// next frame of an animation, was uploaded as a frame after the one that
// made it began: showing it takes no memory.
TEST_F(SpriteDrawing, PictureShownLaterIsUploadedAlready) {
    eng::Sprite* fading = eng::Sprite::createWithTexture(textureOf(solidSurface(40, 40, kWhite)));
    fading->setPosition(60, 60);
    fading->setOpacity(0);
    scene_->addChild(fading);
    eng::Sprite* animated = eng::Sprite::createWithTexture(textureOf(solidSurface(30, 30, kWhite)));
    animated->setPosition(160, 60);
    scene_->addChild(animated);
    eng::Texture* nextFrame = textureOf(solidSurface(30, 30, {255, 0, 0, 255}));
    nextFrame->retain();
    frame();
    frame();
    const size_t taken = alloc_probe::sdlAllocations([&] {
        fading->setOpacity(255);
        animated->setTexture(nextFrame);
        frame();
    });
    nextFrame->release();
    EXPECT_EQ(taken, 0u);
    EXPECT_TRUE(near(pixelAt(60, 60), kWhite));
    EXPECT_TRUE(near(pixelAt(160, 60), {255, 0, 0, 255}));
}

// A screen built for a fade holds its pictures back while the screen before
// it darkens (both would be held at once), and shows them once it has gone:
// the fully dark middle frame draws nothing.
TEST_F(SpriteDrawing, NextScreenIsUploadedOnlyOnceTheOneBeforeHasGone) {
    eng::Sprite* before = eng::Sprite::createWithTexture(textureOf(solidSurface(40, 40, kWhite)));
    before->setPosition(60, 60);
    scene_->addChild(before);
    frame();
    frame();
    eng::Scene* next = eng::Scene::create();
    eng::Sprite* after = eng::Sprite::createWithTexture(textureOf(solidSurface(40, 40, kGreen)));
    after->setPosition(160, 60);
    next->addChild(after);
    eng::SceneManager& manager = eng::SceneManager::getInstance();
    manager.replaceScene(next, 0.5f);
    // The darkening half: every frame before the swap's.
    int darkening = 0;
    for (;;) {
        const size_t taken = alloc_probe::sdlAllocations([&] { frame(); });
        if (manager.getRunningScene() == next) break;
        ++darkening;
        EXPECT_EQ(taken, 0u) << "frame " << darkening << " of the darkening half";
    }
    EXPECT_GT(darkening, 10);
    EXPECT_EQ(platform_->getRenderer().getQuadCount(), 0) << "the dark middle frame drew";
    while (manager.isFading()) frame();
    EXPECT_TRUE(near(pixelAt(160, 60), kGreen));
}

// Pictures are resampled once to the view's scale. Shrinking weighs colours
// by their alpha, so the colour of clear pixels (green here) does not leak
// into the edge of what is drawn.
TEST_F(SpriteDrawing, ShrunkPictureKeepsItsColourAtAClearEdge) {
    TearDown();
    boot(160, 284);  // half a pixel per point
    SDL_Surface* picture = solidSurface(30, 30, {0, 255, 0, 0});
    const SDL_Rect left{0, 0, 15, 30};
    SDL_FillRect(picture, &left, SDL_MapRGBA(picture->format, 255, 0, 0, 255));
    eng::Sprite* under = eng::Sprite::createWithTexture(textureOf(solidSurface(40, 40, kWhite)));
    under->setAnchorPoint({0, 0});
    under->setPosition(95, 95);
    scene_->addChild(under);
    eng::Sprite* sprite = eng::Sprite::createWithTexture(textureOf(picture));
    sprite->setAnchorPoint({0, 0});
    sprite->setPosition(100, 100);
    scene_->addChild(sprite);
    frame();
    EXPECT_TRUE(near(pixelAt(105, 115), kRed));
    // The frame pixel covering the red column 14 and the clear column 15.
    EXPECT_TRUE(near(pixelAt(115, 115), {255, 128, 128, 255}));
    EXPECT_TRUE(near(pixelAt(125, 115), kWhite));
}

}  // namespace
