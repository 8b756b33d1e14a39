// Helpers for the drawing tests: a headless platform with a bare
// application, generated textures, and pixels read back at design points.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "../support/TestPlatform.h"
#include "engine/Application.h"
#include "engine/Platform.h"
#include "engine/RefCounted.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"

namespace render_test {

using test_support::makePlatform;
using test_support::TempDir;

constexpr float kDesignWidth = 320;
constexpr float kDesignHeight = 568;

// Just enough of an application to fit the design area.
class BareApp final : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        eng::SceneManager::getInstance().getView()->setDesignSize(kDesignWidth, kDesignHeight);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// For tests that make engine objects without running frames: the pool
// those objects were handed to is drained at the end, as a frame would.
class PoolDrainingTest : public ::testing::Test {
  protected:
    void TearDown() override { eng::FrameReleasePool::getInstance().drain(); }
};

// A solid picture of w x h pixels.
inline SDL_Surface* solidSurface(int w, int h, const eng::Rgba& c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return s;
}

inline eng::Texture* textureOf(SDL_Surface* surface) {
    eng::Image* image = eng::Image::create();
    image->adoptSurface(surface);
    return eng::Texture::createWithImage(image);
}

constexpr eng::Rgba kRed{255, 0, 0, 255};
constexpr eng::Rgba kGreen{0, 255, 0, 255};
constexpr eng::Rgba kBlue{0, 0, 255, 255};
constexpr eng::Rgba kWhite{255, 255, 255, 255};
constexpr eng::Rgba kBlack{0, 0, 0, 255};

// A picture in four colours, so that turns and mirrors show: as seen in
// the picture, red top-left, green top-right, blue bottom-left, white
// bottom-right.
inline eng::Texture* quadrantTexture(int side) {
    SDL_Surface* s = solidSurface(side, side, kWhite);
    const int half = side / 2;
    const struct {
        int x, y;
        eng::Rgba colour;
    } quarters[] = {{0, 0, kRed}, {half, 0, kGreen}, {0, half, kBlue}};
    for (const auto& q : quarters) {
        SDL_Rect r{q.x, q.y, half, half};
        SDL_FillRect(s, &r, SDL_MapRGBA(s->format, q.colour.r, q.colour.g, q.colour.b, 255));
    }
    return textureOf(s);
}

// A headless platform running one empty scene, torn down after each test.
class HeadlessFixture : public ::testing::Test {
  protected:
    // 660 x 1136 pixels: two pixels per point, the design area 10 pixels in
    // from the left, so both the scale and the offset are exercised.
    void SetUp() override { boot(660, 1136); }

    void boot(int widthPixels, int heightPixels) {
        std::string error;
        platform_ = makePlatform(app_, true, widthPixels, heightPixels, error);
        ASSERT_TRUE(platform_) << error;
        ASSERT_TRUE(platform_->launch());
        scene_ = eng::Scene::create();
        eng::SceneManager::getInstance().runFirstScene(scene_);
    }

    void TearDown() override {
        eng::SceneManager::getInstance().resetForLaunch();
        platform_.reset();
    }

    void frame() { ASSERT_TRUE(platform_->runFrame()); }

    // The frame's pixel under a design point.
    eng::Rgba pixelAt(float x, float y) const {
        const eng::View* view = eng::SceneManager::getInstance().getView();
        const float scale = view->getScale();
        const eng::Vec2 offset = view->getViewportOffset();
        SDL_Rect at{static_cast<int>(offset.x + x * scale),
                    static_cast<int>(view->getFrameSize().height - (offset.y + y * scale)), 1, 1};
        Uint8 rgba[4] = {0, 0, 0, 0};
        SDL_RenderReadPixels(platform_->getRenderer().getSDLRenderer(), &at, SDL_PIXELFORMAT_RGBA32,
                             rgba, 4);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    BareApp app_;
    std::unique_ptr<eng::Platform> platform_;
    eng::Scene* scene_ = nullptr;
};

// Colours compare within a small tolerance: blending rounds differently.
inline ::testing::AssertionResult near(const eng::Rgba& actual, const eng::Rgba& expected,
                                       int tolerance = 3) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b)) {
        return ::testing::AssertionFailure()
               << "got (" << int{actual.r} << ", " << int{actual.g} << ", " << int{actual.b}
               << "), wanted (" << int{expected.r} << ", " << int{expected.g} << ", "
               << int{expected.b} << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace render_test
