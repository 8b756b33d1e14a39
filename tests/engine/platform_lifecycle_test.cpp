// The phone's trips to the background and back, as SDL reports them,
// reaching the application between frames: its main loop stops and starts
// again, in a headless run and in a window alike, while events that only
// look alike (a window minimised and restored) leave the loop running.
#include <SDL.h>

#include <csignal>
#include <string>
#include <vector>

#include "render_test_util.h"

namespace {

using namespace render_test;

// Does what the game does on these calls, and writes them down.
class LifecycleApp final : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        eng::SceneManager::getInstance().getView()->setDesignSize(kDesignWidth, kDesignHeight);
        return true;
    }
    void applicationDidEnterBackground() override {
        calls.push_back("background");
        eng::SceneManager::getInstance().stopMainLoop();
    }
    void applicationWillEnterForeground() override {
        calls.push_back("foreground");
        eng::SceneManager::getInstance().startMainLoop();
    }
    void applicationLostSight() override { calls.push_back("lost sight"); }
    std::vector<std::string> calls;
};

// Counts the updates it gets, so frames that really ran show.
class UpdateCounter final : public eng::Node {
  public:
    static UpdateCounter* create() {
        auto* node = new UpdateCounter();
        node->releaseAtFrameEnd();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float) override { ++updates; }
    void draw(eng::Renderer&, const eng::AffineTransform&, uint8_t) override { ++draws; }
    int updates = 0;
    int draws = 0;
};

void pushApp(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushWindow(SDL_Window* window, SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = window != nullptr ? SDL_GetWindowID(window) : 0;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A headless run and a window on the dummy driver: the same loop, stepped
// one step a frame headless (the tests and tools) and by the time since the
// last frame in a window (the desktop and the phone).
class LifecycleTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        std::string error;
        platform_ = makePlatform(app_, GetParam(), 320, 568, error);
        ASSERT_TRUE(platform_) << error;
        ASSERT_TRUE(platform_->launch());
        eng::Scene* scene = eng::Scene::create();
        counter_ = UpdateCounter::create();
        scene->addChild(counter_);
        eng::SceneManager::getInstance().runFirstScene(scene);
        // Whatever the window's opening queued is not under test.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        frame();
    }
    void TearDown() override {
        eng::SceneManager::getInstance().resetForLaunch();
        platform_.reset();
    }
    void frame() { ASSERT_TRUE(platform_->runFrame()); }
    // Runs `frames` frames and says how many of them updated the scene (a
    // window's frame may run more than one step when it catches up).
    int updatesOver(int frames) {
        int updated = 0;
        for (int i = 0; i < frames; ++i) {
            const int before = counter_->updates;
            frame();
            if (counter_->updates > before) ++updated;
        }
        return updated;
    }

    LifecycleApp app_;
    std::unique_ptr<eng::Platform> platform_;
    UpdateCounter* counter_ = nullptr;
};

TEST_P(LifecycleTest, BackgroundStopsTheLoopAndForegroundRestartsIt) {
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    pushApp(SDL_APP_DIDENTERBACKGROUND);
    EXPECT_EQ(updatesOver(3), 0);
    EXPECT_FALSE(sceneManager.isMainLoopRunning());
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"background"}));

    pushApp(SDL_APP_WILLENTERFOREGROUND);
    EXPECT_EQ(updatesOver(3), 3);
    EXPECT_TRUE(sceneManager.isMainLoopRunning());
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"background", "foreground"}));
}

// The phone holds the game's thread while it is paused, so the whole trip
// is waiting in the queue when the thread goes on: the calls come in order
// and the very frame that reads them runs.
TEST_P(LifecycleTest, AWholeTripQueuedAtOnceEndsWithTheLoopRunningThatFrame) {
    for (Uint32 type : {SDL_APP_WILLENTERBACKGROUND, SDL_APP_DIDENTERBACKGROUND,
                        SDL_APP_WILLENTERFOREGROUND, SDL_APP_DIDENTERFOREGROUND}) {
        pushApp(type);
    }
    EXPECT_EQ(updatesOver(1), 1);
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"background", "foreground"}));
}

// Only "did enter background" and "will enter foreground" are the app's to
// hear as such, and a desktop window going down to the task bar is not the
// phone going to the background: the loop runs on, the app only hears that
// the player lost sight of it.
TEST_P(LifecycleTest, LookAlikeEventsLeaveTheLoopRunning) {
    pushWindow(platform_->getWindow(), SDL_WINDOWEVENT_SHOWN);
    pushApp(SDL_APP_WILLENTERBACKGROUND);
    pushApp(SDL_APP_DIDENTERFOREGROUND);
    pushWindow(platform_->getWindow(), SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(platform_->getWindow(), SDL_WINDOWEVENT_HIDDEN);
    EXPECT_EQ(updatesOver(2), 2);
    pushWindow(platform_->getWindow(), SDL_WINDOWEVENT_RESTORED);
    pushWindow(platform_->getWindow(), SDL_WINDOWEVENT_SHOWN);
    EXPECT_EQ(updatesOver(2), 2);
    EXPECT_TRUE(eng::SceneManager::getInstance().isMainLoopRunning());
    // Once for going down and being hidden, the second telling nothing new.
    EXPECT_EQ(app_.calls, std::vector<std::string>{"lost sight"});
}

// A window that fell behind catches up with several steps and draws once;
// headless, every frame is one step and one drawing whatever the clock says.
TEST_P(LifecycleTest, AFrameThatCatchesUpDrawsOnce) {
    frame();
    const int updatesBefore = counter_->updates, drawsBefore = counter_->draws;
    SDL_Delay(100);  // more than the most steps a frame runs
    frame();
    EXPECT_EQ(counter_->draws - drawsBefore, 1);
    EXPECT_EQ(counter_->updates - updatesBefore,
              GetParam() ? 1 : eng::FixedStep::kMostStepsPerFrame);
}

// Input keyed to steps (a replay's) lands on its step only if every step of
// a frame that catches up is announced just before it runs; a hook that says
// no ends the run before that step.
TEST_P(LifecycleTest, TheStepHookAnnouncesEveryStepAndCanEndTheRun) {
    std::vector<unsigned long> announced;
    std::vector<int> updatesThen;
    platform_->setStepHook([&](unsigned long step) {
        announced.push_back(step);
        updatesThen.push_back(counter_->updates);
        return step < 6;
    });
    int frames = 0;
    for (; frames < 20; ++frames) {
        SDL_Delay(100);  // a window catches up with several steps
        if (!platform_->runFrame()) break;
    }
    // SetUp's frame was step 1.
    EXPECT_EQ(announced, (std::vector<unsigned long>{2, 3, 4, 5, 6}));
    for (size_t i = 1; i < updatesThen.size(); ++i) {
        EXPECT_EQ(updatesThen[i] - updatesThen[i - 1], 1) << "before step " << announced[i];
    }
    EXPECT_EQ(frames, GetParam() ? 4 : 1) << "frames that ran before the refused step";
}

INSTANTIATE_TEST_SUITE_P(Platform, LifecycleTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Headless" : "Windowed";
                         });

// Events of the phone's life that come before the app is launched have no
// one to reach yet, and must not bring the platform down.
TEST(LifecycleBeforeLaunch, IsIgnored) {
    LifecycleApp app;
    std::string error;
    std::unique_ptr<eng::Platform> platform = makePlatform(app, true, 64, 64, error);
    ASSERT_TRUE(platform) << error;
    pushApp(SDL_APP_DIDENTERBACKGROUND);
    pushApp(SDL_APP_WILLENTERFOREGROUND);
    EXPECT_TRUE(platform->runFrame());
    EXPECT_TRUE(eng::SceneManager::getInstance().isMainLoopRunning());
    EXPECT_TRUE(app.calls.empty());
}

// A terminated run (a tool's time limit, Ctrl-C) must stop too, headless
// as well: SDL turns the signal into a quit event, which nobody would read
// if only windows looked at the queue. Were SDL not catching the signal,
// it would end this test instead.
TEST(PlatformQuit, AQuitEventOrATerminationSignalEndsTheFrames) {
    const struct {
        const char* name;
        void (*quit)();
    } cases[] = {
        {"quit event", [] { pushApp(SDL_QUIT); }},
        {"SIGTERM", [] { std::raise(SIGTERM); }},
        {"SIGINT", [] { std::raise(SIGINT); }},
    };
    for (bool headless : {true, false}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.name) + (headless ? ", headless" : ", windowed");
            BareApp app;
            std::string error;
            std::unique_ptr<eng::Platform> platform = makePlatform(app, headless, 64, 64, error);
            ASSERT_TRUE(platform) << what << ": " << error;
            ASSERT_TRUE(platform->launch()) << what;
            ASSERT_TRUE(platform->runFrame()) << what;
            c.quit();
            EXPECT_FALSE(platform->runFrame()) << what;
            eng::SceneManager::getInstance().resetForLaunch();
        }
    }
}

}  // namespace
