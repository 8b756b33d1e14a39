// Our own copies on a software frame against SDL's, which the renderer still
// uses where it has no frame pixels: turned and scaled pictures, and see-through ones
// (which SDL blends a pixel at a time, with a fresh allocation whenever an
// upload's opacity changes); and the memory a frame of them takes.
#include <cmath>
#include <vector>

#include "alloc_probe.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "render_test_util.h"

namespace {

using namespace render_test;

constexpr int kSide = 160;

// A frame of its own through a renderer that either writes turned copies
// itself (`own`) or leaves them to SDL.
class Frame final {
  public:
    explicit Frame(bool own)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888)),
          sdl_(SDL_CreateSoftwareRenderer(surface_)),
          renderer_(sdl_) {
        renderer_.setViewport(1, {0, 0}, {kSide, kSide}, kSide);
        if (own) renderer_.setFrameSurface(surface_);
    }
    ~Frame() {
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    eng::Renderer& renderer() { return renderer_; }
    void finish() {
        renderer_.finishFrame();
        SDL_RenderFlush(sdl_);
    }
    uint32_t at(int x, int y) const {
        return static_cast<const uint32_t*>(surface_->pixels)[y * (surface_->pitch / 4) + x];
    }

  private:
    SDL_Surface* surface_;
    SDL_Renderer* sdl_;
    eng::Renderer renderer_;
};

// 41 x 29 pixels, each of its own colour, so that a pixel taken from the
// wrong place shows; the outer ring half clear, so that blending shows.
SDL_Surface* gradientPicture() {
    SDL_Surface* s = solidSurface(41, 29, kBlack);
    auto* pixels = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            uint8_t* p = pixels + y * s->pitch + x * 4;
            const bool edge = x == 0 || y == 0 || x == s->w - 1 || y == s->h - 1;
            p[0] = static_cast<uint8_t>(x * 6);
            p[1] = static_cast<uint8_t>(y * 8);
            p[2] = 128;
            p[3] = edge ? 128 : 255;
        }
    }
    return s;
}

constexpr uint32_t kBlackPixel = 0xff000000u;

// The picture pixel a frame pixel shows, read back from its colour: blue is
// 128 times what blending over black and the fade left of the colour.
struct Shown {
    float x, y, blue;
};

Shown shown(uint32_t pixel) {
    const float red = static_cast<float>(pixel >> 16 & 0xff);
    const float green = static_cast<float>(pixel >> 8 & 0xff);
    const float blue = static_cast<float>(pixel & 0xff);
    const float left = blue / 128;
    return {red / (6 * left), green / (8 * left), blue};
}

bool onRing(const Shown& pixel) {
    return pixel.x < 0.5f || pixel.y < 0.5f || pixel.x > 39.5f || pixel.y > 27.5f;
}

// Frame pixels where the two disagree by more than the tolerance: where both
// draw, the picture pixels shown at most one apart each way, and the same
// blend and fade; where one draws, the other draws within one pixel of it.
int disagreements(const Frame& ours, const Frame& sdls) {
    auto drawnNear = [](const Frame& frame, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (frame.at(x + dx, y + dy) != kBlackPixel) return true;
            }
        }
        return false;
    };
    int count = 0;
    for (int y = 1; y < kSide - 1; ++y) {
        for (int x = 1; x < kSide - 1; ++x) {
            const uint32_t a = ours.at(x, y), b = sdls.at(x, y);
            if ((a == kBlackPixel) != (b == kBlackPixel)) {
                count += drawnNear(a == kBlackPixel ? ours : sdls, x, y) ? 0 : 1;
                continue;
            }
            if (a == kBlackPixel) continue;
            const Shown one = shown(a), other = shown(b);
            // A pixel one apart may be on the half-clear ring for one of them.
            const bool near =
                std::fabs(one.x - other.x) <= 1.5f && std::fabs(one.y - other.y) <= 1.5f &&
                (std::fabs(one.blue - other.blue) <= 2 || onRing(one) || onRing(other));
            count += near ? 0 : 1;
        }
    }
    return count;
}

struct TurnCase {
    double degrees;
    bool mirrored;
    float scale;  // of the quad against the picture
    uint8_t opacity;
    uint8_t brightness;
};

// The quad of the 41 x 29 picture turned clockwise by `degrees` about a
// centre off the pixel grid.
void cornersFor(const TurnCase& c, eng::Vec2 corners[4]) {
    const float halfWide = 20.5f * c.scale, halfHigh = 14.5f * c.scale;
    const double turn = -c.degrees * M_PI / 180;  // y is up in design points
    const float cosine = static_cast<float>(std::cos(turn));
    const float sine = static_cast<float>(std::sin(turn));
    const float left = c.mirrored ? halfWide : -halfWide;
    const eng::Vec2 offsets[4] = {
        {left, -halfHigh}, {-left, -halfHigh}, {left, halfHigh}, {-left, halfHigh}};
    for (int i = 0; i < 4; ++i) {
        corners[i] = {80.3f + offsets[i].x * cosine - offsets[i].y * sine,
                      79.6f + offsets[i].x * sine + offsets[i].y * cosine};
    }
}

class TurnedCopy : public PoolDrainingTest {};

// Ours takes the picture's pixel under each frame pixel's centre, SDL's
// rounds its own way, so the two may place a pixel one apart: every pixel
// of either, outline and blended ring included, has one of the same colour
// (to within 2 a channel) in the other within one pixel of it. So do
// upright ones scaled on their own, as a caption's zoom is.
TEST_F(TurnedCopy, StaysWithinAPixelOfSdlsRotatedCopy) {
    const TurnCase cases[] = {
        {7, false, 1, 255, 255},    {30, false, 1, 255, 255},  {45, false, 1, 255, 255},
        {90, false, 1, 255, 255},   {135, false, 1, 255, 255}, {180, false, 1, 255, 255},
        {-20, false, 1, 255, 255},  {30, true, 1, 255, 255},   {200, true, 1, 255, 255},
        {30, false, 1, 128, 255},   {30, false, 1, 255, 180},  {30, false, 1.6f, 255, 255},
        {0, false, 1.6f, 255, 255}, {0, true, 1.6f, 255, 255}, {0, false, 2.3f, 128, 180},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.degrees << " degrees, mirrored " << c.mirrored << ", scale " << c.scale
                     << ", opacity " << int{c.opacity} << ", brightness " << int{c.brightness});
        Frame ours(true), sdls(false);
        eng::Vec2 corners[4];
        cornersFor(c, corners);
        for (Frame* frame : {&ours, &sdls}) {
            eng::Renderer& renderer = frame->renderer();
            renderer.clear();
            renderer.setBrightness(c.brightness);
            renderer.drawQuad(textureOf(gradientPicture()), {0, 0, 41, 29}, corners,
                              {255, 255, 255, c.opacity});
            frame->finish();
        }
        int drawn = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) drawn += ours.at(x, y) != kBlackPixel ? 1 : 0;
        }
        EXPECT_GT(drawn, 41 * 29 * c.scale * c.scale * 0.9f);
        EXPECT_EQ(disagreements(ours, sdls), 0);
    }
}

// Pictures with see-through pixels, drawn see-through or not, are blended by
// our own copy, which rounds its own way: every pixel within 2 a channel of
// SDL's, over black and over an opaque picture.
TEST_F(TurnedCopy, SeeThroughCopyStaysWithinAShadeOfSdls) {
    const eng::Vec2 cover[4] = {{0, 0}, {kSide, 0}, {0, kSide}, {kSide, kSide}};
    const eng::Vec2 corners[4] = {{60, 70}, {101, 70}, {60, 99}, {101, 99}};
    for (const bool overPicture : {false, true}) {
        for (const uint8_t opacity : {1, 64, 128, 200, 254, 255}) {
            SCOPED_TRACE(testing::Message()
                         << "opacity " << int{opacity} << ", over a picture " << overPicture);
            Frame ours(true), sdls(false);
            for (Frame* frame : {&ours, &sdls}) {
                eng::Renderer& renderer = frame->renderer();
                renderer.clear();
                if (overPicture) {
                    renderer.drawQuad(textureOf(solidSurface(kSide, kSide, {200, 90, 30, 255})),
                                      {0, 0, kSide, kSide}, cover, kWhite);
                }
                renderer.drawQuad(textureOf(gradientPicture()), {0, 0, 41, 29}, corners,
                                  {255, 255, 255, opacity});
                frame->finish();
            }
            int off = 0;
            for (int y = 0; y < kSide; ++y) {
                for (int x = 0; x < kSide; ++x) {
                    const uint32_t a = ours.at(x, y), b = sdls.at(x, y);
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int channel = static_cast<int>(a >> shift & 0xff);
                        off += std::abs(channel - static_cast<int>(b >> shift & 0xff)) > 2;
                    }
                }
            }
            EXPECT_EQ(off, 0);
            if (opacity >= 64) {
                EXPECT_NE(ours.at(80, 80), overPicture ? 0xffc85a1eu : kBlackPixel) << "drawn";
            }
        }
    }
}

class TurnedSprites : public HeadlessFixture {};

// A frame of turned sprites, as a round's swaying character and turning bars
// are, makes no picture of its own: once the pictures are uploaded, SDL
// hands out no memory for it, also in a fade and for a mirrored one.
TEST_F(TurnedSprites, DrawWithoutTakingMemory) {
    eng::Texture* texture = textureOf(gradientPicture());
    const struct {
        float degrees;
        bool mirrored;
    } sprites[] = {{12, false}, {-33, false}, {95, false}, {40, true}};
    for (const auto& s : sprites) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
        sprite->setPosition(60 + s.degrees, 200);
        sprite->setRotation(s.degrees);
        sprite->setFlippedX(s.mirrored);
        scene_->addChild(sprite);
    }
    frame();
    EXPECT_EQ(alloc_probe::sdlAllocations([this] { frame(); }), 0u);
    eng::SceneManager::getInstance().replaceScene(eng::Scene::create(), 1.0f);
    frame();
    ASSERT_LT(platform_->getRenderer().getBrightness(), 255);
    EXPECT_EQ(alloc_probe::sdlAllocations([this] { frame(); }), 0u) << "in a fade";
}

}  // namespace
