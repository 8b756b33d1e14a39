// The engine's frame on a busy scene graph: 500 sprites, 50 of them under
// looping actions, a menu and touch listeners, drawn through a count-only
// renderer. Measures the time of one whole frame and counts the heap
// allocations a steady frame makes (there should be none), by replacing
// the global allocation functions of this program and SDL's; and counts them
// too on the real game's frame, round 20's replay drawn by the headless
// platform.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/Actions.h"
#include "engine/Events.h"
#include "engine/FixedStep.h"
#include "engine/Menu.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "replayed_round.h"

namespace {

std::atomic<unsigned long> allocations{0};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

// SDL's allocator counted the same way, set before main so that every block
// SDL hands out goes through it; each call passes on to the one SDL had.
SDL_malloc_func sdlMalloc;
SDL_calloc_func sdlCalloc;
SDL_realloc_func sdlRealloc;
SDL_free_func sdlFree;

void* countedMalloc(size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return sdlMalloc(bytes);
}
void* countedCalloc(size_t count, size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return sdlCalloc(count, bytes);
}
void* countedRealloc(void* block, size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return sdlRealloc(block, bytes);
}

const bool sdlCounted = [] {
    SDL_GetMemoryFunctions(&sdlMalloc, &sdlCalloc, &sdlRealloc, &sdlFree);
    return SDL_SetMemoryFunctions(&countedMalloc, &countedCalloc, &countedRealloc, sdlFree) == 0;
}();

}  // namespace

namespace {

constexpr int kSprites = 500;
constexpr int kAnimated = 50;
constexpr float kFrame = static_cast<float>(eng::FixedStep::kStepSeconds);

// Something that updates every frame, as the game's world node does.
class Ticker final : public eng::Node {
  public:
    static Ticker* create() {
        auto* ticker = new Ticker();
        ticker->releaseAtFrameEnd();
        return ticker;
    }
    void update(float dt) override { elapsed_ += dt; }

  private:
    Ticker() = default;
    float elapsed_ = 0;
};

eng::Texture* makeTexture() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 200, 120, 40, 255));
    eng::Image* image = eng::Image::create();
    image->adoptSurface(surface);
    return eng::Texture::createWithImage(image);
}

// The graph of a play screen, roughly: layers of sprites at several z
// levels, some moving forever, a menu, listeners, one per-frame update.
void buildScene() {
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    sceneManager.resetForLaunch();
    eng::Scene* scene = eng::Scene::create();
    eng::Texture* texture = makeTexture();
    eng::Node* layers[5];
    for (int i = 0; i < 5; ++i) {
        layers[i] = eng::Node::create();
        scene->addChild(layers[i], i - 2);
    }
    for (int i = 0; i < kSprites; ++i) {
        eng::Sprite* sprite = eng::Sprite::createWithTexture(texture);
        sprite->setPosition(static_cast<float>(i % 20) * 16, static_cast<float>(i / 20) * 22);
        sprite->setRotation(static_cast<float>(i % 7) * 10);
        sprite->setOpacity(static_cast<uint8_t>(155 + i % 100));
        layers[i % 5]->addChild(sprite, i % 3 - 1);
        if (i % (kSprites / kAnimated) != 0) continue;
        sprite->runAction(eng::RepeatForever::create(
            eng::Sequence::create({eng::MoveBy::create(0.5f, {20, 0}),
                                   eng::EaseIn::create(eng::MoveBy::create(0.5f, {-20, 0}), 2)})));
    }
    auto* item = eng::ImageButton::create(eng::Sprite::createWithTexture(texture),
                                          eng::Sprite::createWithTexture(texture), nullptr,
                                          [](eng::RefCounted*) {});
    eng::Menu* menu = eng::Menu::createWithItems({item});
    menu->setPosition(280, 480);
    scene->addChild(menu, 10);
    auto* touches = eng::AllTouchesListener::create();
    touches->onTouchesMoved = [](const std::vector<eng::Touch*>& list, eng::Event*) {
        benchmark::DoNotOptimize(list.size());
    };
    sceneManager.getEventDispatcher().addListener(touches, scene);
    Ticker* ticker = Ticker::create();
    scene->addChild(ticker);
    ticker->scheduleUpdate();
    sceneManager.runFirstScene(scene);
}

void warmUp(eng::Renderer& renderer) {
    // Vectors reach their working capacity in the first frames.
    for (int i = 0; i < 120; ++i) {
        eng::SceneManager::getInstance().step(kFrame);
        eng::SceneManager::getInstance().drawFrame(renderer);
    }
}

// (a) One whole frame: update, actions, visit and draw (count-only).
void BM_FrameUpdateAndVisit(benchmark::State& state) {
    buildScene();
    eng::Renderer renderer(nullptr);
    warmUp(renderer);
    for (auto _ : state) {
        eng::SceneManager::getInstance().step(kFrame);
        eng::SceneManager::getInstance().drawFrame(renderer);
    }
    state.counters["quads"] = renderer.getQuadCount();
    eng::SceneManager::getInstance().resetForLaunch();
}
BENCHMARK(BM_FrameUpdateAndVisit)->Unit(benchmark::kMicrosecond);

// (c) Heap allocations per steady frame, without input and with a finger
// held down and moving (the steering case).
void BM_SteadyFrameAllocations(benchmark::State& state) {
    const bool withTouch = state.range(0) != 0;
    buildScene();
    eng::Renderer renderer(nullptr);
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    sceneManager.queueTouch(eng::TouchPhase::Began, 1, {60, 80});
    warmUp(renderer);
    float x = 60;
    const unsigned long before = allocations.load();
    for (auto _ : state) {
        if (withTouch) {
            x = x > 150 ? 60 : x + 1;
            sceneManager.queueTouch(eng::TouchPhase::Moved, 1, {x, 80});
        }
        sceneManager.step(kFrame);
        sceneManager.drawFrame(renderer);
    }
    const unsigned long made = allocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    sceneManager.resetForLaunch();
}
BENCHMARK(BM_SteadyFrameAllocations)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("touch")
    ->Unit(benchmark::kMicrosecond);

// (d) Heap allocations per frame of the real game: round 20's replay played
// by the headless platform at 540 x 960, every frame updated, drawn and
// presented. The first frames, which upload the course's pictures, are left
// out; so is the goal's.
constexpr unsigned long kFirstSteadyFrame = 120;

void BM_GameFrameAllocations(benchmark::State& state) {
    if (!sdlCounted) {
        state.SkipWithError("SDL's allocator cannot be counted");
        return;
    }
    unsigned long made = 0, frames = 0, allocating = 0;
    for (auto _ : state) {
        ReplayedRound game(20, 540, 960);
        if (!game.isRunning()) {
            state.SkipWithError(game.getError().c_str());
            return;
        }
        while (game.getFrame() + 1 < kFirstSteadyFrame) game.playFrame();
        while (game.getFrame() + 1 < game.getLastFrame()) {
            const unsigned long before = allocations.load();
            game.playFrame();
            const unsigned long frame = allocations.load() - before;
            made += frame;
            allocating += frame != 0 ? 1 : 0;
            ++frames;
        }
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(frames));
    state.counters["frames_allocating"] =
        benchmark::Counter(static_cast<double>(allocating) / state.iterations());
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
}
BENCHMARK(BM_GameFrameAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
