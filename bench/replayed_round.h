// A round of the game on a headless frame of its own, in a fresh data
// directory, stepped along its recorded winning replay one frame at a time,
// for the benchmarks that measure a real play frame.
#pragma once

#include <SDL.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "NativeBridge.h"
#include "engine/Files.h"
#include "engine/FixedStep.h"
#include "engine/InputScript.h"
#include "engine/Platform.h"
#include "engine/Renderer.h"
#include "engine/SceneManager.h"

class ReplayedRound final {
  public:
    ReplayedRound(int round, int wide, int high) : replay_(loadReplay(round)) {
        namespace fs = std::filesystem;
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        dataDir_ = (fs::temp_directory_path() / "quib-bench-XXXXXX").string();
        if (mkdtemp(dataDir_.data()) == nullptr) {
            error_ = "no temporary directory";
            dataDir_.clear();
            return;
        }
        eng::Files& files = eng::Files::getInstance();
        files.setResourceRoots({BuildSettings::resourceRoot()});
        files.setWritablePath(dataDir_);
        NativeBridge::setAddressOpener("");
        AppDelegate::setFirstSceneOverride([round] { return GameLayer::scene(round); });
        eng::PlatformOptions options;
        options.headless = true;
        options.widthPixels = wide;
        options.heightPixels = high;
        platform_ = eng::Platform::create(options, app_, error_);
        if (!platform_) return;
        platform_->launch();
        // The platform's own first frame also sets the renderer's viewport.
        playFrame();
    }
    ~ReplayedRound() {
        eng::SceneManager::getInstance().resetForLaunch();
        platform_.reset();
        if (!dataDir_.empty()) std::filesystem::remove_all(dataDir_);
    }
    ReplayedRound(const ReplayedRound&) = delete;
    ReplayedRound& operator=(const ReplayedRound&) = delete;

    const std::string& getError() const { return error_; }
    bool isRunning() const { return platform_ != nullptr; }
    // The last frame stepped, 1 after start-up.
    unsigned long getFrame() const { return frame_; }
    // The replay's last event: the frame it reaches the goal on.
    unsigned long getLastFrame() const {
        return replay_.events.empty() ? 0 : replay_.events.back().frame;
    }
    eng::Renderer& getRenderer() { return platform_->getRenderer(); }
    // Whether the round is still being played: neither reached nor missed.
    bool isPlaying() const {
        const GameLayer* layer = GameLayer::getInstance();
        return layer != nullptr && layer->getHaikei() != nullptr &&
               layer->getHaikei()->getState() == Haikei::kPlaying;
    }

    // The next frame as the game runs it: input, world, drawing, presenting.
    void playFrame() {
        replay_.queueFrame(++frame_);
        platform_->runFrame();
    }
    // The next step of the world, drawing nothing.
    void step() {
        replay_.queueFrame(++frame_);
        eng::SceneManager::getInstance().step(static_cast<float>(eng::FixedStep::kStepSeconds));
        eng::SceneManager::getInstance().drawFrame(countOnly_);
    }
    // The frame as it stands drawn and presented, the world held still;
    // returns the seconds that took.
    double drawSeconds() {
        using Clock = std::chrono::steady_clock;
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        sceneManager.pause();
        const Clock::time_point start = Clock::now();
        sceneManager.step(0);
        sceneManager.drawFrame(getRenderer());
        SDL_RenderPresent(getRenderer().getSDLRenderer());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sceneManager.resume();
        return seconds;
    }

  private:
    static eng::InputScript loadReplay(int round) {
        const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path();
        char name[32];
        std::snprintf(name, sizeof name, "tests/replays/round_%02d.txt", round);
        std::ifstream in(source.parent_path() / name);
        std::stringstream text;
        text << in.rdbuf();
        eng::InputScript script;
        std::string error;
        eng::InputScript::parse(text.str(), script, error);
        return script;
    }

    eng::InputScript replay_;
    std::string dataDir_;
    std::string error_;
    AppDelegate app_;
    std::unique_ptr<eng::Platform> platform_;
    eng::Renderer countOnly_{nullptr};
    unsigned long frame_ = 0;
};
