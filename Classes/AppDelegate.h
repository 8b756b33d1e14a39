// The application object: the one object the platform layer creates and
// drives through the app's life. It picks the surface formats, fits the
// design area, chooses the art set, prepares the save file, counts the
// launch, preloads the sounds and runs the first screen.
#pragma once

#include <functional>
#include <vector>

#include "engine/Application.h"

namespace eng {
class Scene;
}

class AppDelegate final : public eng::Application {
  public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    // The window's title, which the platform is given at start-up.
    static constexpr const char* kWindowTitle = "ポルミン";
    // The portrait design area every screen is laid out on, in points.
    static constexpr float kDesignWidth = 320;
    static constexpr float kDesignHeight = 568;
    // The window's size when none is asked for: portrait, and comfortably
    // inside a 1080p screen.
    static constexpr int kWindowWidthPixels = 540;
    static constexpr int kWindowHeightPixels = 960;

    // Runs the whole start-up sequence; always true, since every failure on
    // the way is logged and start-up carries on.
    bool applicationDidFinishLaunching() override;
    // Freezes the main loop; sounds play on and nothing is saved.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // What the save still waits to write is tried once more, and kept
    // beside it for the next start when a lock holds it out.
    void applicationWillEnd() override;
    // A round the player cannot see pauses.
    void applicationLostSight() override;
    // The left and right arrow keys, held as a thumb on the steering band's halves.
    std::vector<eng::KeyFinger> getKeyFingers() const override;
    // Only while a round runs: elsewhere, the pause dialog included, the
    // arrows move the keyboard focus.
    bool wantsKeyFingers() const override;
    // RGBA 8888, depth 24, stencil 8.
    void chooseSurfaceFormat() override;

    // The desktop program's --round starts straight on a play screen; the
    // factory, when set, replaces the choice between how-to-play and title.
    // Everything else in start-up runs as on every launch.
    static void setFirstSceneOverride(std::function<eng::Scene*()> factory);
    // The screen a launch without an override opens: how-to-play on the
    // very first launch, the title on every later one.
    static eng::Scene* normalFirstScene();

    // For the programs that run the game's scenes without a platform (the
    // solver, the course maps, benchmarks, fuzz targets, tests): the build's
    // resources with the 1x art, and a view of the design size at a pixel a
    // point. Nothing else of start-up runs.
    static void startWithoutPlatform();
};
