// One headless frame at 640 x 1136 pixels (two pixels per point): a
// full-screen background and 200 sprites, a third of them translucent and
// some faded, drawn through the software renderer. Budget: 4 ms per frame.
// The argument is the share of sprites, in percent, that are turned or
// mirrored: those take the renderer's own turned or mirrored copy into the
// frame instead of SDL's plain 1:1 copy.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace {

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 1136;
constexpr int kSprites = 200;
constexpr float kContentScale = 2;

class BenchApp final : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        sceneManager.getView()->setDesignSize(320, 568);
        sceneManager.setContentScaleFactor(kContentScale);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A picture with some variety in it, so the blitter cannot take a shortcut.
eng::Texture* gradientTexture(int w, int h, Uint8 alpha) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            row[x] = SDL_MapRGBA(s->format, static_cast<Uint8>(x * 255 / w),
                                 static_cast<Uint8>(y * 255 / h), 128, alpha);
        }
    }
    eng::Image* image = eng::Image::create();
    image->adoptSurface(s);
    return eng::Texture::createWithImage(image);
}

void BM_HeadlessFrame(benchmark::State& state) {
    eng::PlatformOptions options;
    options.headless = true;
    options.widthPixels = kFrameWidth;
    options.heightPixels = kFrameHeight;
    BenchApp app;
    std::string error;
    std::unique_ptr<eng::Platform> platform = eng::Platform::create(options, app, error);
    if (!platform) {
        state.SkipWithError(error.c_str());
        return;
    }
    platform->launch();

    eng::Scene* scene = eng::Scene::create();
    eng::Sprite* background = eng::Sprite::createWithTexture(gradientTexture(640, 1136, 255));
    background->setPosition(160, 284);
    scene->addChild(background, -1);
    eng::Texture* block = gradientTexture(64, 64, 255);
    eng::Texture* crow = gradientTexture(48, 40, 200);
    for (int i = 0; i < kSprites; ++i) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(i % 3 == 0 ? crow : block);
        sprite->setPosition(static_cast<float>((i * 37) % 320), static_cast<float>((i * 53) % 568));
        // Spread evenly: sprite i is turned when the running share steps up.
        const bool turned = (i + 1) * state.range(0) / 100 != i * state.range(0) / 100;
        if (turned && i % 2 == 0) sprite->setRotation(static_cast<float>(15 + i % 60));
        if (turned && i % 2 == 1) sprite->setFlippedX(true);
        if (i % 6 == 0) sprite->setOpacity(160);
        scene->addChild(sprite);
    }
    eng::SceneManager::getInstance().runFirstScene(scene);
    platform->runFrame();

    for (auto _ : state) {
        platform->runFrame();
    }
    state.counters["quads"] = platform->getRenderer().getQuadCount();
    eng::SceneManager::getInstance().resetForLaunch();
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
