// The sound switch: its button on the title and in the pause dialog, the
// choice kept beside the save across launches, and silence everywhere while
// it is off.
#include <gtest/gtest.h>

#include <fstream>

#include "GameLayer.h"
#include "Harness.h"
#include "RunQuib.h"
#include "SoundSwitch.h"
#include "engine/Host.h"
#include "engine/SceneManager.h"

namespace {

using harness::nodeWithImage;
using harness::readFile;

class SoundSwitchTest : public ::testing::Test {
  protected:
    // The picture the switch shows on `screen`, "" when it shows none or both.
    std::string shown(eng::Node* root) {
        eng::Node* on = nodeWithImage(root, SoundSwitch::kOnImage);
        eng::Node* off = nodeWithImage(root, SoundSwitch::kOffImage);
        if (!on || !off || on->isVisible() == off->isVisible()) return "";
        return on->isVisible() ? SoundSwitch::kOnImage : SoundSwitch::kOffImage;
    }
    void tapSwitch(eng::Node* root) {
        const std::string image = shown(root);
        ASSERT_FALSE(image.empty());
        app.tap(nodeWithImage(root, image));
    }
    // As the file stands once the change handed to the host has run.
    std::string keptChoice() {
        eng::Host::getInstance().finishWritableFileWork();
        return readFile(app.dataDir() + "/" + SoundSwitch::kFileName);
    }

    harness::Harness app;
};

TEST_F(SoundSwitchTest, OffIsKeptAcrossARestartAndNothingPlaysThen) {
    ASSERT_TRUE(app.openTitle());
    EXPECT_EQ(shown(app.screen()), SoundSwitch::kOnImage);
    tapSwitch(app.screen());
    EXPECT_EQ(shown(app.screen()), SoundSwitch::kOffImage);
    EXPECT_TRUE(app.sounds().empty()) << "turning the sound off clicks no more";
    EXPECT_EQ(keptChoice(), "off\n");

    ASSERT_TRUE(app.relaunch());
    app.frames(1);
    EXPECT_EQ(shown(app.screen()), SoundSwitch::kOffImage);
    app.clearObserved();
    // The start button, then a round's pause, its give-up and the failed screen's keys.
    app.tap(nodeWithImage(app.screen(), "title_btn_start.png"));
    app.seconds(0.6f);
    eng::SceneManager::getInstance().replaceScene(GameLayer::scene(1), 0);
    app.frames(2);
    app.key(eng::KeyCode::Back);
    GameLayer* play = app.screenAs<GameLayer>();
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->getIsPause());
    EXPECT_EQ(shown(play->getChildByTag(GameLayer::kPauseDialogTag)), SoundSwitch::kOffImage);
    play->yes();
    app.seconds(0.6f);
    app.key(eng::KeyCode::Other);
    app.seconds(0.6f);
    EXPECT_TRUE(app.sounds().empty()) << app.sounds().front().file;
}

// The dialog's switch is the same switch: turned on there, the click is
// heard, the title shows it on, and the kept choice says so.
TEST_F(SoundSwitchTest, ThePauseDialogsSwitchTurnsTheSoundBackOn) {
    ASSERT_TRUE(app.openTitle());
    tapSwitch(app.screen());
    eng::SceneManager::getInstance().replaceScene(GameLayer::scene(1), 0);
    app.frames(2);
    app.key(eng::KeyCode::Back);
    GameLayer* play = app.screenAs<GameLayer>();
    ASSERT_NE(play, nullptr);
    eng::Node* dialog = play->getChildByTag(GameLayer::kPauseDialogTag);
    app.clearObserved();
    tapSwitch(dialog);
    EXPECT_EQ(shown(dialog), SoundSwitch::kOnImage);
    EXPECT_EQ(app.soundFiles(), std::vector<std::string>{"cursor27.wav"});
    EXPECT_TRUE(play->getIsPause()) << "the switch leaves the dialog up";
    EXPECT_EQ(keptChoice(), "on\n");
    ASSERT_TRUE(app.relaunch());
    app.frames(1);
    EXPECT_EQ(shown(app.screen()), SoundSwitch::kOnImage);
}

// Only "off" turns the sound off: a missing, empty or strange file is on.
TEST_F(SoundSwitchTest, AKeptFileThatIsNotOffLeavesTheSoundOn) {
    ASSERT_TRUE(app.launch());
    const struct {
        const char* contents;
        bool on;
    } cases[] = {
        {"off\n", false}, {"off", false},      {"", true},        {"on\n", true},
        {"loud\n", true}, {"offline\n", true}, {"off\n\n", true}, {"offoffoffoffoffoffoff", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        std::ofstream(app.dataDir() + "/" + SoundSwitch::kFileName, std::ios::trunc) << c.contents;
        ASSERT_TRUE(app.relaunch());
        EXPECT_EQ(SoundSwitch::isOn(), c.on);
    }
}

}  // namespace
