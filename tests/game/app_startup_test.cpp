// Start-up: the first screen by launch count, the art set by surface height,
// the frame interval, and the main loop across background and foreground.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "Harness.h"
#include "HelpLayer.h"
#include "RunQuib.h"
#include "TestPlatform.h"
#include "TitleLayer.h"
#include "UserTable.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Platform.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace {

int storedVisits() { return UserTable::create()->getVisitCnt(); }

TEST(AppStartup, FreshInstallShowsHelpThenTitleOnEveryLaterLaunch) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    h.frames(1);
    EXPECT_NE(h.screenAs<HelpLayer>(), nullptr);
    // Counted before the screen was chosen: a fresh file reaches the test with 1.
    EXPECT_EQ(storedVisits(), 1);

    for (int launch = 2; launch <= 3; ++launch) {
        ASSERT_TRUE(h.relaunch());
        h.frames(1);
        EXPECT_NE(h.screenAs<TitleLayer>(), nullptr) << "launch " << launch;
        EXPECT_EQ(storedVisits(), launch);
    }
}

// The phone's host may keep the process and start the game in it again; the
// second start must not find the first one's engine state.
TEST(AppStartup, StartingAgainInTheSameProcessBeginsClean) {
    harness::TempDir data;
    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({BuildSettings::resourceRoot()});
    files.setWritablePath(data.path());
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    auto screen = [&sceneManager]() -> eng::Node* {
        eng::Scene* scene = sceneManager.getRunningScene();
        return scene != nullptr && !scene->getChildren().empty() ? scene->getChildren().front()
                                                                 : nullptr;
    };
    // Made once per process, as the phone's start entry does.
    AppDelegate app;
    std::string error;
    auto headless = [&app, &error] {
        return test_support::makePlatform(app, true, AppDelegate::kWindowWidthPixels,
                                          AppDelegate::kWindowHeightPixels, error);
    };

    std::unique_ptr<eng::Platform> first = headless();
    ASSERT_TRUE(first) << error;
    ASSERT_TRUE(first->launch());
    ASSERT_TRUE(first->runFrame());
    ASSERT_NE(dynamic_cast<HelpLayer*>(screen()), nullptr);
    // Its last moments: a finger down, play paused, a fade begun, the end asked for.
    sceneManager.queueTouch(eng::TouchPhase::Began, 3, {160, 300});
    ASSERT_TRUE(first->runFrame());
    sceneManager.replaceScene(TitleLayer::scene(), 0.5f);
    sceneManager.pause();
    sceneManager.end();
    EXPECT_FALSE(first->runFrame());
    first.reset();

    std::unique_ptr<eng::Platform> second = headless();
    ASSERT_TRUE(second) << error;
    ASSERT_TRUE(second->launch());
    ASSERT_TRUE(second->runFrame()) << "the loop of the second start ran";
    EXPECT_FALSE(sceneManager.isPaused());
    EXPECT_FALSE(sceneManager.isFading());
    auto* title = dynamic_cast<TitleLayer*>(screen());
    ASSERT_NE(title, nullptr) << "the second launch opens the title screen";
    EXPECT_EQ(storedVisits(), 2);
    // Its own back key ends it, as on the first start.
    sceneManager.queueKey(eng::KeyCode::Back, true);
    EXPECT_FALSE(second->runFrame());
    sceneManager.resetForLaunch();
}

struct ArtCase {
    int width, height;
    const char* logLine;
    const char* otherLine;
    float scale;
    const char* folder;
};

// Parameterised so that each surface gets a process, and so a clean engine, of its own.
class AppStartupArt : public ::testing::TestWithParam<ArtCase> {};

TEST_P(AppStartupArt, ArtSetFollowsSurfaceHeight) {
    const ArtCase& c = GetParam();
    harness::Harness h({c.width, c.height, ""});
    ASSERT_TRUE(h.launch());
    EXPECT_TRUE(h.logged(c.logLine));
    EXPECT_FALSE(h.logged(c.otherLine));
    EXPECT_FLOAT_EQ(eng::SceneManager::getInstance().getContentScaleFactor(), c.scale);
    // Exactly one folder in each list: never a fall-back to the other art set.
    const eng::Files& files = eng::Files::getInstance();
    EXPECT_EQ(files.getSearchPaths(), std::vector<std::string>{c.folder});
    EXPECT_EQ(files.getResolutionFolders(), std::vector<std::string>{c.folder});
}

INSTANTIATE_TEST_SUITE_P(
    Heights, AppStartupArt,
    ::testing::Values(ArtCase{640, 1136, "-- Retina --", "-- normal --", 2.0f, "Retina"},
                      ArtCase{360, 640, "-- Retina --", "-- normal --", 2.0f, "Retina"},
                      ArtCase{1000, 639, "-- normal --", "-- Retina --", 1.0f, "normal"},
                      ArtCase{320, 568, "-- normal --", "-- Retina --", 1.0f, "normal"}),
    [](const ::testing::TestParamInfo<ArtCase>& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// The surface format is asked for before the surface is made, so the
// headless frame reports against the game's request.
TEST(AppStartup, SetsSurfaceFormatAndDesignSize) {
    // Start from values start-up must overwrite.
    eng::SurfaceFormat zero;
    zero.redBits = zero.greenBits = zero.blueBits = zero.alphaBits = 0;
    zero.depthBits = zero.stencilBits = 0;
    eng::View::setSurfaceFormat(zero);

    harness::Harness h;
    ASSERT_TRUE(h.launch());
    const eng::SurfaceFormat& attrs = eng::View::getSurfaceFormat();
    EXPECT_EQ((std::vector<int>{attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits,
                                attrs.depthBits, attrs.stencilBits}),
              (std::vector<int>{8, 8, 8, 8, 24, 8}));
    EXPECT_TRUE(
        h.logged("Platform: the offscreen frame has r8 g8 b8 a8 depth 0 stencil 0 of the "
                 "r8 g8 b8 a8 depth 24 stencil 8 asked for"));
    const eng::Size design = eng::SceneManager::getInstance().getView()->getDesignSize();
    EXPECT_EQ(design, eng::Size(320, 568));
}

TEST(AppStartup, EveryEffectIsFoundAtStartUp) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    for (const std::string& line : h.logLines()) {
        EXPECT_EQ(line.find("SoundEffects: cannot"), std::string::npos) << line;
    }
}

TEST(AppStartup, BackgroundFreezesTheLoopUntilForeground) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    h.frames(2);
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    eng::Application* app = eng::Application::getInstance();
    ASSERT_NE(app, nullptr);

    app->applicationDidEnterBackground();
    const unsigned long frozenAt = sceneManager.getTotalSteps();
    h.frames(30);
    EXPECT_EQ(sceneManager.getTotalSteps(), frozenAt);
    EXPECT_NE(h.screenAs<HelpLayer>(), nullptr);

    app->applicationWillEnterForeground();
    h.frames(3);
    EXPECT_EQ(sceneManager.getTotalSteps(), frozenAt + 3);
    EXPECT_NE(h.screenAs<HelpLayer>(), nullptr);
    // Nothing was saved on the way: the count is still this launch's.
    EXPECT_EQ(storedVisits(), 1);
}

}  // namespace
