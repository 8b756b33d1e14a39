// The desktop platform layer: start-up order, the surface made to the app's
// format, headless frame steps, the refusal without a display, and the
// host's mouse, fingers and keys arriving as the phone's touches and back
// key (on SDL's dummy video driver, which has a display but shows nothing).
#include <algorithm>
#include <functional>

#include "engine/Events.h"
#include "engine/Log.h"
#include "render_test_util.h"

namespace {

using namespace render_test;

// Records what the platform asks of the application, in order.
class RecordingApp final : public eng::Application {
  public:
    bool applicationDidFinishLaunching() override {
        calls.push_back("launched");
        frameSize = eng::SceneManager::getInstance().getView()->getFrameSize();
        eng::SceneManager::getInstance().getView()->setDesignSize(kDesignWidth, kDesignHeight);
        return true;
    }
    void chooseSurfaceFormat() override {
        calls.push_back("surface format");
        eng::View::setSurfaceFormat(format);
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void applicationLostSight() override { calls.push_back("lost sight"); }
    std::vector<eng::KeyFinger> getKeyFingers() const override { return keyFingers; }
    bool wantsKeyFingers() const override { return fingersWanted; }
    std::vector<std::string> calls;
    bool fingersWanted = true;
    std::vector<eng::KeyFinger> keyFingers;
    eng::Size frameSize;
    eng::SurfaceFormat format;
};

// Remembers the time step of every update it gets.
class StepRecorder final : public eng::Node {
  public:
    static StepRecorder* create() {
        auto* node = new StepRecorder();
        node->releaseAtFrameEnd();
        return node;
    }
    void onEnter() override {
        Node::onEnter();
        scheduleUpdate();
    }
    void update(float dt) override { steps.push_back(dt); }
    std::vector<float> steps;
};

class PlatformTest : public ::testing::Test {
  protected:
    void TearDown() override {
        eng::SceneManager::getInstance().resetForLaunch();
        platform_.reset();
    }
    void start(bool headless, int w, int h) {
        std::string error;
        platform_ = makePlatform(app_, headless, w, h, error);
        ASSERT_TRUE(platform_) << error;
        ASSERT_TRUE(platform_->launch());
        scene_ = eng::Scene::create();
        eng::SceneManager::getInstance().runFirstScene(scene_);
    }
    RecordingApp app_;
    std::unique_ptr<eng::Platform> platform_;
    eng::Scene* scene_ = nullptr;
};

TEST_F(PlatformTest, SurfaceFormatIsAskedAsTheSurfaceIsMadeAndStartUpRunsOnAViewOfTheFrame) {
    std::string error;
    platform_ = makePlatform(app_, true, 400, 600, error);
    ASSERT_TRUE(platform_) << error;
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"surface format"}));
    ASSERT_TRUE(platform_->launch());
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"surface format", "launched"}));
    EXPECT_EQ(app_.frameSize, eng::Size(400, 600));
    // Starting again keeps the surface, so its format is not asked again.
    ASSERT_TRUE(platform_->launch());
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"surface format", "launched", "launched"}));
}

// The surface's size is the program's to give; the engine has none of its own.
TEST_F(PlatformTest, ASurfaceWithoutASizeIsRefused) {
    for (bool headless : {true, false}) {
        std::string error;
        EXPECT_EQ(makePlatform(app_, headless, 0, 0, error), nullptr) << headless;
        EXPECT_FALSE(error.empty()) << headless;
    }
}

TEST_F(PlatformTest, HeadlessFramesStepExactlyASixtiethAndStopOnceTheAppEnds) {
    start(true, 320, 568);
    StepRecorder* recorder = StepRecorder::create();
    scene_->addChild(recorder);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(platform_->runFrame());
    ASSERT_EQ(recorder->steps.size(), 5u);
    for (float dt : recorder->steps) EXPECT_EQ(dt, 1.0f / 60);
    eng::SceneManager::getInstance().end();
    EXPECT_FALSE(platform_->runFrame());
}

// Sets environment variables for the life of the object (null: unset).
class ScopedEnv {
  public:
    ScopedEnv(std::vector<std::pair<std::string, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            saved_.push_back({name, before != nullptr, before != nullptr ? before : ""});
            if (value != nullptr)
                setenv(name.c_str(), value, 1);
            else
                unsetenv(name.c_str());
        }
    }
    ~ScopedEnv() {
        for (const Saved& s : saved_) {
            if (s.existed)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
        }
    }

  private:
    struct Saved {
        std::string name;
        bool existed;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(PlatformWithoutDisplay, WindowedStartFailsNamingTheHeadlessFlag) {
    TempDir emptyRuntime;
    const struct {
        const char* name;
        const char* videoDriver;
    } cases[] = {
        {"a video driver that does not exist", "no-such-video-driver"},
        // SDL then falls back to an invisible window of its own.
        {"no display and no driver named", nullptr},
    };
    for (const auto& c : cases) {
        ScopedEnv env({{"SDL_VIDEODRIVER", c.videoDriver},
                       {"DISPLAY", nullptr},
                       {"WAYLAND_DISPLAY", nullptr},
                       {"XDG_RUNTIME_DIR", emptyRuntime.path().c_str()}});
        RecordingApp app;
        std::string error;
        std::unique_ptr<eng::Platform> platform = makePlatform(app, false, 64, 64, error);
        EXPECT_EQ(platform, nullptr) << c.name;
        EXPECT_NE(error.find("display"), std::string::npos) << c.name << ": " << error;
    }
}

std::vector<int> bitsOf(const eng::SurfaceFormat& f) {
    return {f.redBits, f.greenBits, f.blueBits, f.alphaBits, f.depthBits, f.stencilBits};
}

// SDL's offscreen video driver loads the machine's OpenGL driver, which
// keeps memory past the point SDL unloads it; the leak checker can then no
// longer tell that from a leak of ours, so leak-checked runs do without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

// Lines of the platform's own that say a surface lacks what was asked.
class SurfaceFormatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::setLogSink([this](const std::string& line) {
            if (line.rfind("Platform: ", 0) == 0) shortfalls_.push_back(line);
        });
    }
    void TearDown() override { eng::setLogSink(nullptr); }
    std::vector<std::string> shortfalls_;
};

// Sizes are minimums; the frame's 8 bits a channel with alpha meet any
// colour request up to 8 bits, and it has no depth or stencil buffer.
TEST_F(SurfaceFormatTest, OffscreenFrameIsEightBitsAChannelAndSaysWhatItLacks) {
    const struct {
        const char* name;
        eng::SurfaceFormat asked;
        bool lacking;
    } cases[] = {
        {"the game's request", {8, 8, 8, 8, 24, 8}, true},
        {"colour alone", {8, 8, 8, 8, 0, 0}, false},
        {"fewer colour bits", {5, 6, 5, 0, 0, 0}, false},
        {"more colour bits", {10, 10, 10, 2, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shortfalls_.clear();
        RecordingApp app;
        app.format = c.asked;
        std::string error;
        std::unique_ptr<eng::Platform> platform = makePlatform(app, true, 64, 64, error);
        ASSERT_TRUE(platform) << error;
        EXPECT_EQ(bitsOf(platform->getSurfaceFormat()), (std::vector<int>{8, 8, 8, 8, 0, 0}));
        EXPECT_EQ(shortfalls_.size(), c.lacking ? 1u : 0u);
    }
}

// SDL's offscreen video driver, asked for by name, makes windows nobody sees
// and gives SDL's renderer an OpenGL context where the machine has one; the
// context has the sizes asked, which SDL's defaults (no alpha, depth 16, no
// stencil) do not.
TEST_F(SurfaceFormatTest, WindowsOpenGLContextHasTheSizesAsked) {
    if (kLeakChecked) GTEST_SKIP() << "no OpenGL driver in leak-checked runs";
    // A renderer named in the environment would choose for SDL.
    ScopedEnv env({{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_RENDER_DRIVER", nullptr}});
    RecordingApp app;
    app.format = {8, 8, 8, 8, 24, 8};
    std::string error;
    std::unique_ptr<eng::Platform> platform = makePlatform(app, false, 64, 64, error);
    ASSERT_TRUE(platform) << error;
    if (SDL_GL_GetCurrentContext() == nullptr) GTEST_SKIP() << "no OpenGL on this machine";
    const SDL_GLattr sizes[] = {SDL_GL_RED_SIZE,   SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE,
                                SDL_GL_ALPHA_SIZE, SDL_GL_DEPTH_SIZE, SDL_GL_STENCIL_SIZE};
    std::vector<int> context;
    for (SDL_GLattr size : sizes) {
        int bits = -1;
        EXPECT_EQ(SDL_GL_GetAttribute(size, &bits), 0) << SDL_GetError();
        context.push_back(bits);
    }
    for (size_t i = 0; i < context.size(); ++i) {
        EXPECT_GE(context[i], bitsOf(app.format)[i]) << "size " << i;
    }
    EXPECT_EQ(bitsOf(platform->getSurfaceFormat()), context);
    EXPECT_TRUE(shortfalls_.empty());
}

// No default framebuffer has a 16-bit stencil buffer: no OpenGL renderer
// starts, the software one draws into the window's own pixels, and the
// missing sizes are logged rather than dropped.
TEST_F(SurfaceFormatTest, WindowThatCannotHaveTheSizesSaysWhatItLacks) {
    for (const std::string driver : {"offscreen", "dummy"}) {
        if (kLeakChecked && driver == "offscreen") continue;
        SCOPED_TRACE(driver);
        shortfalls_.clear();
        ScopedEnv env({{"SDL_VIDEODRIVER", driver.c_str()}, {"SDL_RENDER_DRIVER", nullptr}});
        RecordingApp app;
        app.format = {8, 8, 8, 0, 0, 16};
        std::string error;
        std::unique_ptr<eng::Platform> platform = makePlatform(app, false, 64, 64, error);
        ASSERT_TRUE(platform) << error;
        EXPECT_LT(platform->getSurfaceFormat().stencilBits, 16);
        EXPECT_EQ(shortfalls_.size(), 1u);
    }
}

struct Seen {
    std::string what;  // "began", "ended", "key"
    int id;
    eng::Vec2 at;
    eng::KeyCode key;
};

// A window on the dummy driver, with listeners that write down everything
// the host's input turns into.
class WindowInputTest : public PlatformTest {
  protected:
    void SetUp() override {
        // The halves of a steering band along the bottom.
        app_.keyFingers = {{eng::HostKey::ArrowLeft, {80, 60}}, {eng::HostKey::ArrowRight, {240, 60}}};
        // Two pixels per point, no margins: window pixel (x, y) is design (x/2, 568 - y/2).
        start(false, 640, 1136);
        eng::Node* target = eng::Node::create();
        scene_->addChild(target);
        auto* touches = eng::EachTouchListener::create();
        touches->onTouchBegan = [this](eng::Touch* t, eng::Event*) {
            seen_.push_back({"began", t->getId(), t->getLocation(), eng::KeyCode::Other});
            return true;
        };
        touches->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
            seen_.push_back({"ended", t->getId(), t->getLocation(), eng::KeyCode::Other});
        };
        touches->onTouchCancelled = [this](eng::Touch* t, eng::Event*) {
            seen_.push_back({"cancelled", t->getId(), t->getLocation(), eng::KeyCode::Other});
        };
        auto* keys = eng::KeyListener::create();
        keys->onKeyReleased = [this](eng::KeyCode key, eng::Event*) {
            seen_.push_back({"key", -1, {}, key});
        };
        eng::EventDispatcher& dispatcher = eng::SceneManager::getInstance().getEventDispatcher();
        dispatcher.addListener(touches, target);
        dispatcher.addListener(keys, target);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    static void key(Uint32 type, SDL_Keycode code, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    void window(SDL_WindowEventID what) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(platform_->getWindow());
        SDL_PushEvent(&e);
    }
    void frame() { ASSERT_TRUE(platform_->runFrame()); }

    std::vector<Seen> seen_;
};

void expectTouch(const Seen& seen, const std::string& what, const eng::Vec2& at) {
    EXPECT_EQ(seen.what, what);
    EXPECT_NEAR(seen.at.x, at.x, 0.5f) << what;
    EXPECT_NEAR(seen.at.y, at.y, 0.5f) << what;
}

TEST_F(WindowInputTest, ArrowKeysHoldAFingerOnEachHalfOfTheSteeringBand) {
    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYDOWN, SDLK_RIGHT);
    frame();
    key(SDL_KEYUP, SDLK_LEFT);
    key(SDL_KEYUP, SDLK_RIGHT);
    frame();
    ASSERT_EQ(seen_.size(), 4u);
    expectTouch(seen_[0], "began", {80, 60});
    expectTouch(seen_[1], "began", {240, 60});
    expectTouch(seen_[2], "ended", {80, 60});
    expectTouch(seen_[3], "ended", {240, 60});
    // Two fingers of their own, apart from the mouse's.
    EXPECT_NE(seen_[0].id, seen_[1].id);
    EXPECT_NE(seen_[0].id, 0);
    EXPECT_NE(seen_[1].id, 0);
    EXPECT_EQ(seen_[2].id, seen_[0].id);
    EXPECT_EQ(seen_[3].id, seen_[1].id);
}

TEST_F(WindowInputTest, LiftingOneArrowWhileTheOtherIsHeldPutsTheOthersFingerDownAgain) {
    const struct {
        SDL_Keycode held, tapped;
        eng::Vec2 heldAt, tappedAt;
    } cases[] = {{SDLK_RIGHT, SDLK_LEFT, {240, 60}, {80, 60}},
                 {SDLK_LEFT, SDLK_RIGHT, {80, 60}, {240, 60}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        seen_.clear();
        key(SDL_KEYDOWN, c.held);
        frame();
        key(SDL_KEYDOWN, c.tapped);
        frame();
        key(SDL_KEYUP, c.tapped);
        frame();
        key(SDL_KEYUP, c.held);
        frame();
        ASSERT_EQ(seen_.size(), 5u);
        expectTouch(seen_[0], "began", c.heldAt);
        expectTouch(seen_[1], "began", c.tappedAt);
        expectTouch(seen_[2], "ended", c.tappedAt);
        expectTouch(seen_[3], "began", c.heldAt);
        EXPECT_EQ(seen_[3].id, seen_[0].id);
        // Nothing is held once both are up.
        expectTouch(seen_[4], "ended", c.heldAt);
        EXPECT_EQ(seen_[4].id, seen_[0].id);
    }
}

// A key or button held as the window loses focus or goes down never gets
// its release here: every touch held then is cancelled where it was, the
// app hears of it after, and the late releases are nobody's.
TEST_F(WindowInputTest, LosingFocusOrSightLetsGoOfEveryHeldKeyButtonAndFinger) {
    for (SDL_WindowEventID lost :
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_HIDDEN}) {
        SCOPED_TRACE(lost);
        seen_.clear();
        app_.calls.clear();
        window(SDL_WINDOWEVENT_FOCUS_GAINED);
        key(SDL_KEYDOWN, SDLK_LEFT);
        mouse(SDL_MOUSEBUTTONDOWN, 320, 200);
        finger(SDL_FINGERDOWN, 7, 0.75f, 0.5f);
        frame();
        ASSERT_EQ(seen_.size(), 3u);
        window(lost);
        window(SDL_WINDOWEVENT_FOCUS_LOST);  // after the first, nothing new
        frame();
        EXPECT_EQ(app_.calls, std::vector<std::string>{"lost sight"});
        ASSERT_EQ(seen_.size(), 6u);
        for (size_t i = 0; i < 3; ++i) {
            const Seen& began = seen_[i];
            auto end = std::find_if(seen_.begin() + 3, seen_.end(),
                                    [&](const Seen& s) { return s.id == began.id; });
            ASSERT_NE(end, seen_.end()) << "touch " << began.id;
            EXPECT_EQ(end->what, "cancelled");
            EXPECT_EQ(end->at, began.at);
        }
        key(SDL_KEYUP, SDLK_LEFT);
        mouse(SDL_MOUSEBUTTONUP, 320, 200);
        finger(SDL_FINGERUP, 7, 0.75f, 0.5f);
        frame();
        EXPECT_EQ(seen_.size(), 6u);
    }
}

// A key pressed with Ctrl, Alt or Meta is the desktop's shortcut, as in the
// browser, except for the keys held as fingers.
TEST_F(WindowInputTest, EscapeAndBackspaceAreTheBackKeyOtherKeysAreOtherAndShortcutsAreNone) {
    const struct {
        SDL_Keycode code;
        Uint16 mod;
        const char* expected;  // what the listeners see
    } cases[] = {
        {SDLK_ESCAPE, KMOD_NONE, "back"},    {SDLK_BACKSPACE, KMOD_NONE, "back"},
        {SDLK_a, KMOD_NONE, "other"},        {SDLK_a, KMOD_LSHIFT, "other"},
        {SDLK_a, KMOD_LCTRL, ""},            {SDLK_ESCAPE, KMOD_RALT, ""},
        {SDLK_q, KMOD_LGUI, ""},             {SDLK_LEFT, KMOD_LCTRL, "finger"},
        {SDLK_RETURN, KMOD_NONE, "enter"},   {SDLK_KP_ENTER, KMOD_NONE, "enter"},
        {SDLK_SPACE, KMOD_NONE, "enter"},    {SDLK_TAB, KMOD_NONE, "next"},
        {SDLK_TAB, KMOD_LSHIFT, "previous"}, {SDLK_DOWN, KMOD_NONE, "next"},
        {SDLK_UP, KMOD_NONE, "previous"},    {SDLK_TAB, KMOD_LALT, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " mod " + std::to_string(c.mod));
        seen_.clear();
        key(SDL_KEYDOWN, c.code, c.mod);
        key(SDL_KEYUP, c.code, c.mod);
        frame();
        std::string seen;
        for (const Seen& s : seen_) {
            seen += s.what == "key"     ? eng::keyCodeName(s.key)
                    : s.what == "began" ? "finger"
                                        : "";
        }
        EXPECT_EQ(seen, c.expected);
    }
}

// Where the app wants no steering fingers (outside a round) the arrows are
// keys that move a focus; a finger already held still ends with its key.
TEST_F(WindowInputTest, ArrowsAreFocusKeysWhereTheAppWantsNoFingers) {
    key(SDL_KEYDOWN, SDLK_LEFT);
    frame();
    app_.fingersWanted = false;
    key(SDL_KEYUP, SDLK_LEFT);
    key(SDL_KEYDOWN, SDLK_RIGHT);
    key(SDL_KEYUP, SDLK_RIGHT);
    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYUP, SDLK_LEFT);
    frame();
    ASSERT_EQ(seen_.size(), 4u);
    expectTouch(seen_[0], "began", {80, 60});
    expectTouch(seen_[1], "ended", {80, 60});
    EXPECT_EQ(seen_[2].what, "key");
    EXPECT_EQ(seen_[2].key, eng::KeyCode::Next);
    EXPECT_EQ(seen_[3].what, "key");
    EXPECT_EQ(seen_[3].key, eng::KeyCode::Previous);
}

TEST_F(WindowInputTest, MouseIsTouchZeroInDesignPoints) {
    mouse(SDL_MOUSEBUTTONDOWN, 20, 1116);
    frame();
    mouse(SDL_MOUSEBUTTONUP, 620, 16);
    frame();
    ASSERT_EQ(seen_.size(), 2u);
    expectTouch(seen_[0], "began", {10, 10});
    expectTouch(seen_[1], "ended", {310, 560});
    EXPECT_EQ(seen_[0].id, 0);
    EXPECT_EQ(seen_[1].id, 0);
}

TEST_F(WindowInputTest, FingersAreTouchesWithIdsOfTheirOwn) {
    finger(SDL_FINGERDOWN, 501, 0.25f, 0.5f);
    finger(SDL_FINGERDOWN, 777, 0.75f, 0.5f);
    frame();
    finger(SDL_FINGERUP, 501, 0.25f, 0.5f);
    frame();
    ASSERT_EQ(seen_.size(), 3u);
    expectTouch(seen_[0], "began", {80, 284});
    expectTouch(seen_[1], "began", {240, 284});
    expectTouch(seen_[2], "ended", {80, 284});
    EXPECT_NE(seen_[0].id, seen_[1].id);
    EXPECT_NE(seen_[0].id, 0);
    EXPECT_EQ(seen_[2].id, seen_[0].id);
}

TEST_F(WindowInputTest, ResizedWindowKeepsTheDesignAreaWhole) {
    SDL_Window* window = platform_->getWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 640, 568);
    frame();
    const eng::View* view = eng::SceneManager::getInstance().getView();
    EXPECT_EQ(view->getFrameSize(), eng::Size(640, 568));
    EXPECT_FLOAT_EQ(view->getScale(), 1);
    EXPECT_FLOAT_EQ(view->getViewportOffset().x, 160);
}

}  // namespace
