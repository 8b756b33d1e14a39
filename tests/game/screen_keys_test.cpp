// Keys on every screen: Enter (or Space) presses the screen's main button,
// Tab and the arrows move a visible focus between its buttons and Enter
// presses the focused one; in a round the arrows hold the steering fingers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AppDelegate.h"
#include "ClearLayer.h"
#include "GameLayer.h"
#include "Harness.h"
#include "HelpLayer.h"
#include "KeyFocus.h"
#include "ResultLayer.h"
#include "SelectLayer.h"
#include "SoundSwitch.h"
#include "TitleLayer.h"
#include "UserTable.h"
#include "VisitUtil.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"

namespace {

using harness::nodeWithImage;

eng::SceneManager& sceneManager() { return eng::SceneManager::getInstance(); }

class KeysTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app.launch()); }
    void open(eng::Scene* scene, float settle = 0) {
        sceneManager().replaceScene(scene);
        app.frames(1);
        if (settle > 0) app.seconds(settle);
        app.clearObserved();
    }
    KeyFocus* focusOf(eng::Node* screen) {
        for (eng::Node* child : screen->getChildren()) {
            if (auto* focus = dynamic_cast<KeyFocus*>(child)) return focus;
        }
        return nullptr;
    }
    // The picture of the focused button, "" for none.
    std::string focused() {
        KeyFocus* focus = focusOf(app.screen());
        eng::Button* button = focus ? focus->getFocused() : nullptr;
        return button ? harness::imageOf(button) : "";
    }
    static void saveNo(int no) {
        UserTable* table = UserTable::create();
        table->setNo(no);
        table->save();
    }
    std::string screenType() { return harness::typeOf(app.screen()); }

    harness::Harness app;
};

TEST_F(KeysTest, EnterPressesEachScreensMainButton) {
    saveNo(4);
    const struct {
        const char* name;
        std::function<eng::Scene*()> open;
        float settle;  // the game-cleared screen takes keys after 1 s
        const char* next;
        int round;  // the round the play screen that follows plays, 0 for none
    } cases[] = {
        {"how-to-play", HelpLayer::scene, 0, "TitleLayer", 0},
        {"title", TitleLayer::scene, 0, "SelectLayer", 0},
        {"round select: the newest open round", SelectLayer::scene, 0, "GameLayer", 4},
        {"round failed: again", [] { return ResultLayer::scene(7); }, 0, "GameLayer", 7},
        {"game cleared", ClearLayer::scene, 1.1f, "TitleLayer", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.open(), c.settle);
        app.key(eng::KeyCode::Enter);
        app.seconds(0.6f);
        EXPECT_EQ(screenType(), c.next);
        EXPECT_EQ(app.soundFiles().front(), "cursor27.wav");
        if (c.round != 0) {
            EXPECT_EQ(app.screenAs<GameLayer>()->getRound(), c.round);
        }
    }
}

// Reading order, wrapping at both ends; the ring stands around the button.
TEST_F(KeysTest, TabAndArrowsMoveAVisibleFocusThatEnterPresses) {
    open(TitleLayer::scene());
    // The strip shows its local icons once the list's download has failed.
    for (int i = 0; i < 600 && !nodeWithImage(app.screen(), "drobble.png"); ++i) app.frames(1);
    app.clearObserved();
    KeyFocus* focus = focusOf(app.screen());
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(focus->isVisible());
    const struct {
        eng::KeyCode key;
        const char* focused;
    } steps[] = {
        {eng::KeyCode::Next, SoundSwitch::kOnImage},
        {eng::KeyCode::Next, "title_btn_start.png"},
        {eng::KeyCode::Next, "title_btn_help.png"},
        {eng::KeyCode::Previous, "title_btn_start.png"},
        {eng::KeyCode::Previous, SoundSwitch::kOnImage},
        // The strip's last icon (the local ones, offline) ends the screen.
        {eng::KeyCode::Previous, "drobble.png"},
        {eng::KeyCode::Previous, "quessa.png"},
        {eng::KeyCode::Next, "drobble.png"},
        {eng::KeyCode::Next, SoundSwitch::kOnImage},
        {eng::KeyCode::Next, "title_btn_start.png"},
        {eng::KeyCode::Next, "title_btn_help.png"},
    };
    for (const auto& s : steps) {
        app.key(s.key);
        EXPECT_EQ(focused(), s.focused);
    }
    EXPECT_TRUE(app.sounds().empty()) << "moving the focus is silent";
    ASSERT_TRUE(focus->isVisible());
    const eng::Vec2 ringTopLeft = focus->getChildren().front()->convertToWorldSpace({0, 14});
    const eng::Vec2 help = harness::screenCentre(nodeWithImage(app.screen(), "title_btn_help.png"));
    EXPECT_NEAR(ringTopLeft.x, help.x - 48 - 3, 0.5f);
    EXPECT_NEAR(ringTopLeft.y, help.y + 24 + 3, 0.5f);

    app.key(eng::KeyCode::Enter);
    app.seconds(0.6f);
    EXPECT_EQ(screenType(), "HelpLayer");
}

// The launch prompt over the title holds the focus: Enter starts nothing
// while none of its buttons is focused, and Tab moves between its own.
TEST_F(KeysTest, TheLaunchPromptHoldsTheFocus) {
    UserTable* record = UserTable::create();
    record->setVisitCnt(3);
    record->save();
    ASSERT_TRUE(app.relaunch());
    app.frames(1);
    ASSERT_EQ(harness::nodesOf<VisitUtil>(app.screen()).size(), 1u);
    app.key(eng::KeyCode::Enter);
    app.seconds(0.6f);
    EXPECT_EQ(screenType(), "TitleLayer");
    for (int i = 0; i < 3; ++i) {
        app.key(eng::KeyCode::Next);
        KeyFocus* focus = focusOf(app.screen());
        eng::Node* node = focus ? focus->getFocused() : nullptr;
        while (node && !dynamic_cast<VisitUtil*>(node)) node = node->getParent();
        EXPECT_NE(node, nullptr) << "the focus left the prompt at key " << i;
    }
}

// The pause dialog: the focus moves between its buttons, Enter goes on
// while none is focused; in the round itself every key pauses as before.
TEST_F(KeysTest, ThePauseDialogTakesTheFocusKeysAndTheRoundDoesNot) {
    open(GameLayer::scene(1));
    GameLayer* play = app.screenAs<GameLayer>();
    ASSERT_NE(play, nullptr);
    app.key(eng::KeyCode::Next);
    EXPECT_TRUE(play->getIsPause()) << "a key in the round pauses it";
    EXPECT_EQ(focused(), "");
    app.key(eng::KeyCode::Enter);
    EXPECT_FALSE(play->getIsPause()) << "Enter with nothing focused goes on";
    app.frames(2);

    app.key(eng::KeyCode::Enter);
    ASSERT_TRUE(play->getIsPause());
    for (const char* expected : {SoundSwitch::kOnImage, "pause_btn_no.png", "pause_btn_yes.png"}) {
        app.key(eng::KeyCode::Next);
        EXPECT_EQ(focused(), expected);
    }
    app.key(eng::KeyCode::Enter);
    app.seconds(0.6f);
    EXPECT_EQ(screenType(), "ResultLayer");
}

// The arrows hold the steering fingers only while a round runs; elsewhere,
// and under the pause dialog, they are keys that move the focus.
TEST_F(KeysTest, ArrowsSteerOnlyWhileARoundRuns) {
    AppDelegate* delegate = dynamic_cast<AppDelegate*>(eng::Application::getInstance());
    ASSERT_NE(delegate, nullptr);
    open(TitleLayer::scene());
    EXPECT_FALSE(delegate->wantsKeyFingers());
    open(GameLayer::scene(1));
    EXPECT_TRUE(delegate->wantsKeyFingers());
    app.key(eng::KeyCode::Back);
    EXPECT_FALSE(delegate->wantsKeyFingers());
    open(SelectLayer::scene());
    EXPECT_FALSE(delegate->wantsKeyFingers());
}

}  // namespace
