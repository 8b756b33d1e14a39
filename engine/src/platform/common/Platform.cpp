// The one loop every platform runs: the frame the tests, replays and tools
// run is the frame players run.
#include "engine/Platform.h"

#include <SDL.h>

#include <memory>

#include "engine/Application.h"
#include "engine/SceneManager.h"
#include "platform/common/HostEvents.h"
#include "platform/common/PlatformBackend.h"

namespace eng {

std::unique_ptr<Platform> Platform::create(const PlatformOptions& options, Application& app,
                                           std::string& error) {
    // The surface is made to the app's request, so the app is asked first.
    app.chooseSurfaceFormat();
    const SurfaceFormat& asked = View::getSurfaceFormat();
    std::unique_ptr<PlatformBackend> backend = openBackend(options, asked, error);
    if (!backend) return nullptr;
    std::unique_ptr<Platform> platform(new Platform());
    platform->events_ =
        std::make_unique<HostEvents>(app, backend->getRenderer().getSDLRenderer());
    platform->app_ = &app;
    platform->backend_ = std::move(backend);
    platform->backend_->listen(*platform->events_);
    return platform;
}

Platform::~Platform() = default;

bool Platform::launch() {
    SceneManager& sceneManager = SceneManager::getInstance();
    // Every start begins from a clean engine, also when the phone's host
    // starts the game again in a process that ran it before.
    sceneManager.resetForLaunch();
    sceneManager.setView(
        std::make_unique<View>(outputSize(backend_->getRenderer().getSDLRenderer())));
    backend_->getClock().restart();
    displayFrames_ = draws_ = steps_ = 0;
    events_->launched(app_->getKeyFingers());
    return app_->applicationDidFinishLaunching();
}

void Platform::lostSight() { events_->lostSight(); }

bool Platform::runFrame() {
    SceneManager& sceneManager = SceneManager::getInstance();
    backend_->pollEvents();
    events_->afterEvents();
    if (events_->isQuitAsked() || sceneManager.isEndRequested()) return false;
    FrameClock& clock = backend_->getClock();
    clock.beginFrame();
    int ran = 0;
    bool stopped = false;
    while (!sceneManager.isEndRequested() && clock.isStepDue(ran)) {
        if (beforeStep_ && !beforeStep_(steps_ + 1)) {
            stopped = true;
            break;
        }
        ++steps_;
        ++ran;
        sceneManager.step(static_cast<float>(FixedStep::kStepSeconds));
    }
    ++displayFrames_;
    if (ran > 0) draw();
    return !stopped && !events_->isQuitAsked() && !sceneManager.isEndRequested();
}

void Platform::draw() {
    SceneManager& sceneManager = SceneManager::getInstance();
    Renderer& renderer = backend_->getRenderer();
    if (const View* view = sceneManager.getView()) {
        renderer.setViewport(view->getScale(), view->getViewportOffset(), view->getDesignSize(),
                             static_cast<int>(view->getFrameSize().height));
    }
    sceneManager.drawFrame(renderer);
    // A stopped loop drew nothing, and presenting an undrawn back buffer
    // would flash whatever it last held.
    if (!sceneManager.isMainLoopRunning()) return;
    SDL_RenderPresent(renderer.getSDLRenderer());
    ++draws_;
}

void Platform::run(std::function<bool()> afterFrame, std::function<void()> finished) {
    backend_->runLoop([this, afterFrame = std::move(afterFrame), finished = std::move(finished)] {
        const bool more = runFrame();
        if (afterFrame() && more) return true;
        finished();
        app_->applicationWillEnd();
        return false;
    });
}

bool Platform::saveScreenshot(const std::string& path) const {
    return backend_->getRenderer().saveScreenshot(path);
}

Renderer& Platform::getRenderer() { return backend_->getRenderer(); }

SDL_Window* Platform::getWindow() const { return backend_->getWindow(); }

const SurfaceFormat& Platform::getSurfaceFormat() const { return backend_->getSurfaceFormat(); }

}  // namespace eng
