// Input that arrives while a screen change fades or while play is paused.
#include <gtest/gtest.h>

#include "GameLayer.h"
#include "Haikei.h"
#include "Harness.h"
#include "ResultLayer.h"
#include "SelectLayer.h"
#include "UserTable.h"
#include "Util.h"
#include "engine/SceneManager.h"

namespace {

using harness::nodeWithImage;

eng::SceneManager& sceneManager() { return eng::SceneManager::getInstance(); }

// From round select, round 1 is tapped: the fade into the round begins.
void tapRoundOne(harness::Harness& h) {
    ASSERT_TRUE(h.launch());
    sceneManager().replaceScene(SelectLayer::scene());
    h.frames(2);
    h.tap(51, 408);
    ASSERT_TRUE(sceneManager().isFading());
}

// Taps and keys during the fade reach neither the old screen nor the new one.
TEST(InputDuringFade, IsDroppedOnBothSides) {
    harness::Harness h;
    ASSERT_TRUE(h.openTitle());
    const eng::Vec2 start = harness::screenCentre(nodeWithImage(h.screen(), "title_btn_start.png"));
    const eng::Vec2 help = harness::screenCentre(nodeWithImage(h.screen(), "title_btn_help.png"));
    h.tap(start.x, start.y);
    ASSERT_TRUE(sceneManager().isFading());

    // Early in the fade the title is still shown; late in it, round select.
    h.tap(help.x, help.y);
    h.key(eng::KeyCode::Back);
    h.seconds(0.3f);
    ASSERT_TRUE(sceneManager().isFading());
    h.tap(160, 40);  // round select's back button
    h.tap(51, 408);  // round 1
    h.key(eng::KeyCode::Back);
    h.seconds(0.5f);

    EXPECT_FALSE(sceneManager().isFading());
    EXPECT_FALSE(h.ended());
    EXPECT_NE(h.screenAs<SelectLayer>(), nullptr);
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
}

// A back key while the play screen fades in would pause it; it must not.
TEST(InputDuringFade, BackKeyIntoPlayScreenDoesNotPause) {
    harness::Harness h;
    tapRoundOne(h);
    h.seconds(0.4f);
    h.key(eng::KeyCode::Back);
    h.seconds(0.2f);
    ASSERT_NE(h.screenAs<GameLayer>(), nullptr);
    EXPECT_FALSE(sceneManager().isPaused());
    EXPECT_FALSE(h.screenAs<GameLayer>()->getIsPause());
}

// A thumb (or arrow key) put on the steering band while the round fades in
// steers from the moment input opens, without being lifted first.
TEST(InputDuringFade, SteeringHeldDownInTheFadeIntoARoundSteersOnceItEnds) {
    harness::Harness h;
    tapRoundOne(h);
    h.seconds(0.3f);
    ASSERT_NE(h.screenAs<GameLayer>(), nullptr) << "the round is shown, still fading in";
    h.down(1001, 240, 60);
    h.frames(1);
    Haikei* world = h.screenAs<GameLayer>()->getHaikei();
    EXPECT_EQ(world->getSteer(), Haikei::kSteerNone) << "input stays closed during the fade";
    while (sceneManager().isFading()) h.frames(1);
    EXPECT_EQ(world->getSteer(), Haikei::kSteerRight);
    h.up(1001, 240, 60);
    h.frames(1);
    EXPECT_EQ(world->getSteer(), Haikei::kSteerNone);
}

// Paused play: keys only click, and giving up leads to round-failed for the
// same round with the host's views shown.
TEST(InputWhilePaused, GiveUpLeadsToTheFailedScreenOfThatRound) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    sceneManager().replaceScene(GameLayer::scene(3));
    h.frames(10);
    h.clearObserved();

    h.key(eng::KeyCode::Back);
    ASSERT_TRUE(sceneManager().isPaused());
    eng::Node* dialog = h.screen()->getChildByTag(GameLayer::kPauseDialogTag);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    h.key(eng::KeyCode::Back);
    h.seconds(2);
    EXPECT_TRUE(sceneManager().isPaused());
    EXPECT_EQ(h.soundFiles(), (std::vector<std::string>{kSoundClick, kSoundClick}));

    h.clearObserved();
    h.tap(nodeWithImage(dialog, "pause_btn_yes.png"));
    EXPECT_FALSE(sceneManager().isPaused());
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
    h.seconds(0.55f);
    ASSERT_NE(h.screenAs<ResultLayer>(), nullptr);
    EXPECT_EQ(h.screen(), ResultLayer::getInstance());
    ASSERT_EQ(h.bridgeCalls().size(), 1u);
    EXPECT_EQ(h.bridgeCalls()[0].method, "showAllJNI");

    // Retry: the same round comes back.
    h.tap(nodeWithImage(h.screen(), "result_btn_yes.png"));
    h.seconds(0.55f);
    ASSERT_NE(h.screenAs<GameLayer>(), nullptr);
    EXPECT_EQ(h.screenAs<GameLayer>()->getRound(), 3);
}

}  // namespace
