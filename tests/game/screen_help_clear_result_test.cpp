// The how-to-play, game-cleared and round-failed screens: what they show,
// their buttons, sounds, host calls and keys.
#include <gtest/gtest.h>

#include <algorithm>

#include "ClearLayer.h"
#include "GameLayer.h"
#include "Harness.h"
#include "HelpLayer.h"
#include "Player.h"
#include "ResultLayer.h"
#include "TitleLayer.h"
#include "Util.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace {

using harness::nodeWithImage;
using harness::screenCentre;

eng::SceneManager& sceneManager() { return eng::SceneManager::getInstance(); }

// Launches, then swaps straight to `scene` and forgets start-up's noise.
void openScreen(harness::Harness& h, eng::Scene* (*make)()) {
    // ASSERT macros return from the function they stand in, so this helper must return void, and a
    // failure here ends the helper, not the calling test.
    ASSERT_TRUE(h.launch());
    sceneManager().replaceScene(make());
    h.frames(1);
    // Building a scene can already play sounds or call the host, as the applause and showAllJNI
    // do. Clearing after the swap leaves a test only what its own input causes.
    h.clearObserved();
}

// A plain function, because openScreen takes a function pointer without arguments. The 7 comes
// back in ResultScreenExit as the round a retry must start.
eng::Scene* failedRound7() { return ResultLayer::scene(7); }

// --- how-to-play ---

TEST(HelpScreen, PictureCentredOnTheVisibleArea) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    h.frames(1);
    // No scene was swapped in: how-to-play is where this launch itself leads.
    ASSERT_NE(h.screenAs<HelpLayer>(), nullptr);
    eng::Node* back = nodeWithImage(h.screen(), "help_back.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
    EXPECT_EQ(back->getPosition(), eng::Vec2(160, 284));
}

struct HelpExit {
    bool touch;
    // The complete list expected, in order; empty means the exit must be silent.
    std::vector<std::string> sounds;
};

class HelpScreenExit : public ::testing::TestWithParam<HelpExit> {};

TEST_P(HelpScreenExit, LeadsToTitleThroughAFade) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    h.frames(1);
    h.clearObserved();
    if (GetParam().touch) {
        // Close to a corner and aimed at no node, so a touch far from the middle must count too.
        h.tap(300, 550);
    } else {
        // Another key goes first and must start nothing; otherwise the fade seen below could not
        // be credited to the back key.
        h.key(eng::KeyCode::Other);
        EXPECT_FALSE(sceneManager().isFading());
        h.key(eng::KeyCode::Back);
    }
    EXPECT_TRUE(sceneManager().isFading());
    // The fade is darkest a quarter second in and so lasts about half a second; 0.55 s lands just
    // past its end.
    h.seconds(0.55f);
    EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
    // Read after the fade, so a sound made by the title screen as it arrives would fail this as
    // well.
    EXPECT_EQ(h.soundFiles(), GetParam().sounds);
}

INSTANTIATE_TEST_SUITE_P(TouchOrKey, HelpScreenExit,
                         ::testing::Values(HelpExit{true, {kSoundClick}}, HelpExit{false, {}}),
                         [](const ::testing::TestParamInfo<HelpExit>& info) {
                             return std::string(info.param.touch ? "Touch" : "BackKey");
                         });

// The change of screen darkens to black half-way and brightens again.
TEST(HelpScreen, FadeToTitlePassesThroughBlack) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    h.frames(1);
    auto brightness = [&h] {
        // Reads the pixel afresh on each call. The three channels are summed, so the limit of 30
        // means an average of 10 per channel and 150 an average of 50.
        const eng::Rgba c = h.pixel(160, 400);
        return c.r + c.g + c.b;
    };
    EXPECT_GT(brightness(), 150);
    h.tap(160, 300);
    h.frames(14);  // a quarter second after the touch, counting the tap's two frames
    EXPECT_LT(brightness(), 30);
    h.seconds(0.3f);
    EXPECT_GT(brightness(), 150);
    EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
}

// --- game cleared ---

TEST(ClearScreen, LayoutAndApplause) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    // openScreen is not used here, as its clearing after the swap would wipe the applause this
    // test looks for.
    h.clearObserved();
    sceneManager().replaceScene(ClearLayer::scene());
    // Applause as the screen is built, before any frame.
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClapping});
    h.frames(1);
    eng::Node* screen = h.screen();
    ASSERT_NE(dynamic_cast<ClearLayer*>(screen), nullptr);

    eng::Node* back = nodeWithImage(screen, "clear_back.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(back->getPosition(), eng::Vec2(0, 0));
    eng::Node* message = nodeWithImage(screen, "clear_msg.png");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(screenCentre(message), eng::Vec2(160, 330));

    eng::Node* title = nodeWithImage(screen, "clear_btn_title.png");
    eng::Node* post = nodeWithImage(screen, "clear_btn_twitter.png");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(post, nullptr);
    // The gap below subtracts one bounding box edge from another, which needs both buttons placed
    // in the same parent.
    EXPECT_EQ(title->getParent(), post->getParent());
    EXPECT_EQ(title->getParent()->getPosition(), eng::Vec2(160, 39));
    EXPECT_NEAR(post->getBoundingBox().getMinX() - title->getBoundingBox().getMaxX(), 35, 1e-3);

    std::vector<Player*> players = harness::nodesOf<Player>(screen);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->getPosition(), eng::Vec2(160, 136));
    // The goal look: the glow over the player is fully shown.
    ASSERT_NE(players[0]->getGoalOverlay(), nullptr);
    EXPECT_EQ(players[0]->getGoalOverlay()->getOpacity(), 255);
}

// The sampled times fit one timeline: the rise ends at 5.0 s and is half done at 3.25 s, so it
// lasts 3.5 s and starts at 1.5 s. The first sample, at 1.4 s, falls just inside the wait.
TEST(ClearScreen, PlayerWaitsThenAcceleratesOffTheTop) {
    harness::Harness h;
    openScreen(h, ClearLayer::scene);
    Player* player = harness::nodesOf<Player>(h.screen()).at(0);
    h.seconds(1.4f);
    EXPECT_FLOAT_EQ(player->getPositionY(), 136);
    // Half-way through the rise (3.25 s) an ease-in of rate 3 has covered an eighth of it.
    h.seconds(1.85f);
    // The rise is 500, from 136 to 636. Half-way, 0.5 cubed is 1/8, giving 62.5 and a height of
    // 198.5. The speed there is about 107 per second, so the tolerance of 6 allows roughly 0.056 s
    // of drift.
    EXPECT_NEAR(player->getPositionY(), 136 + 500 / 8.0f, 6);
    // 5.0 s, give or take the frame the screen came in on.
    h.seconds(1.75f);
    h.frames(2);
    EXPECT_FLOAT_EQ(player->getPositionY(), 636);
    h.seconds(1);
    // A second later the height is unchanged: the player stays at the end point and neither moves
    // on nor returns.
    EXPECT_FLOAT_EQ(player->getPositionY(), 636);
    EXPECT_FLOAT_EQ(player->getPositionX(), 160);
}

TEST(ClearScreen, BackKeyWorksOnlyAfterOneSecondAndSilently) {
    harness::Harness h;
    openScreen(h, ClearLayer::scene);
    h.seconds(0.5f);
    h.key(eng::KeyCode::Back);
    h.frames(2);
    EXPECT_FALSE(sceneManager().isFading());
    EXPECT_NE(h.screenAs<ClearLayer>(), nullptr);

    h.seconds(0.6f);
    h.key(eng::KeyCode::Other);
    // Also shows that the back key pressed too early was dropped, not kept until the first second
    // was over.
    EXPECT_FALSE(sceneManager().isFading());
    h.key(eng::KeyCode::Back);
    EXPECT_TRUE(sceneManager().isFading());
    h.seconds(0.55f);
    EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
    // Covers the whole run since openScreen, including the early key and the fade.
    EXPECT_TRUE(h.sounds().empty());
}

// No wait before the tap: the one-second delay holds for the back key, not for the buttons.
TEST(ClearScreen, TitleButtonClicksAndWorksAtOnce) {
    harness::Harness h;
    openScreen(h, ClearLayer::scene);
    h.tap(nodeWithImage(h.screen(), "clear_btn_title.png"));
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
    h.seconds(0.55f);
    EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
}

TEST(ClearScreen, PostButtonOffersTheClearedPostSilently) {
    harness::Harness h;
    openScreen(h, ClearLayer::scene);
    h.tap(nodeWithImage(h.screen(), "clear_btn_twitter.png"));
    EXPECT_TRUE(h.sounds().empty());
    ASSERT_EQ(h.bridgeCalls().size(), 1u);
    EXPECT_EQ(h.bridgeCalls()[0].method, "btnTweete");
    EXPECT_EQ(h.bridgeCalls()[0].args,
              (std::vector<std::string>{kTweetClearText, "Retina/twitter_clear.png"}));
    // Longer than a fade, so a change of screen started by the button would have shown by now.
    h.seconds(0.6f);
    EXPECT_NE(h.screenAs<ClearLayer>(), nullptr);
}

// --- round failed ---

TEST(ResultScreen, LayoutAndShowsTheHostViews) {
    harness::Harness h;
    ASSERT_TRUE(h.launch());
    h.clearObserved();
    sceneManager().replaceScene(ResultLayer::scene(7));
    // Checked before any frame runs: building the scene is what calls the host.
    ASSERT_EQ(h.bridgeCalls().size(), 1u);
    EXPECT_EQ(h.bridgeCalls()[0].method, "showAllJNI");
    h.frames(1);
    eng::Node* screen = h.screen();
    ASSERT_EQ(screen, ResultLayer::getInstance());

    eng::Node* back = nodeWithImage(screen, "result_back.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getAnchorPoint(), eng::Vec2(0.5f, 0));
    EXPECT_EQ(back->getPosition(), eng::Vec2(160, 0));
    EXPECT_EQ(back->getLocalZOrder(), 0);
    eng::Node* no = nodeWithImage(screen, "result_btn_no.png");
    eng::Node* yes = nodeWithImage(screen, "result_btn_yes.png");
    ASSERT_NE(no, nullptr);
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(no->getParent()->getPosition(), eng::Vec2(160, 240));
    EXPECT_NEAR(yes->getBoundingBox().getMinX() - no->getBoundingBox().getMaxX(), 10, 1e-3);
    EXPECT_TRUE(h.sounds().empty());
}

struct ResultExit {
    const char* name;
    const char* button;  // null: a key instead
    // Read only when button is null; the button rows fill it with a value that goes unused.
    eng::KeyCode key;
    const char* screen;
};

class ResultScreenExit : public ::testing::TestWithParam<ResultExit> {};

// Opening the screen also cleared its showAllJNI call, so the single host call counted here is the
// one made on leaving.
TEST_P(ResultScreenExit, ClicksHidesTheHostViewsAndLeaves) {
    const ResultExit& c = GetParam();
    harness::Harness h;
    openScreen(h, failedRound7);
    if (c.button != nullptr) {
        h.tap(nodeWithImage(h.screen(), c.button));
    } else {
        h.key(c.key);
    }
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
    ASSERT_EQ(h.bridgeCalls().size(), 1u);
    EXPECT_EQ(h.bridgeCalls()[0].method, "hideAllJNI");
    EXPECT_TRUE(sceneManager().isFading());
    h.seconds(0.55f);
    EXPECT_EQ(harness::typeOf(h.screen()), c.screen);
    // Only the Yes row arrives at a play screen; for the others the cast gives null and the round
    // check is skipped.
    if (GameLayer* game = h.screenAs<GameLayer>()) {
        EXPECT_EQ(game->getRound(), 7);
    }
    // Counted again after the fade, to catch a second click or a sound from the next screen.
    EXPECT_EQ(h.soundFiles().size(), 1u);
}

// A play screen that cannot be built leaves the player where they were, with
// buttons that still work.
TEST(ResultScreen, RetryOfARoundThatCannotBeBuiltStaysOnTheScreen) {
    harness::Harness h;
    openScreen(h, [] { return ResultLayer::scene(21); });
    // Kept to compare addresses later: the very same screen must remain, not a new one of the same
    // type.
    ResultLayer* screen = h.screenAs<ResultLayer>();
    ASSERT_NE(screen, nullptr);
    h.tap(nodeWithImage(h.screen(), "result_btn_yes.png"));
    EXPECT_FALSE(sceneManager().isFading());
    h.seconds(0.6f);
    EXPECT_EQ(h.screenAs<ResultLayer>(), screen);
    EXPECT_TRUE(h.bridgeCalls().empty()) << "the host views stay";
    EXPECT_EQ(h.timesLogged("GameLayer: cannot build round 21"), 1);
    // The failed retry must not have used up the screen's one exit, so No has to work afterwards.
    h.tap(nodeWithImage(h.screen(), "result_btn_no.png"));
    h.seconds(0.6f);
    EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
}

// Unlike how-to-play and game cleared, this screen leaves on the Other key too, hence its own row.
// Each name becomes part of a test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Ways, ResultScreenExit,
    ::testing::Values(ResultExit{"Yes", "result_btn_yes.png", eng::KeyCode::Back, "GameLayer"},
                      ResultExit{"No", "result_btn_no.png", eng::KeyCode::Back, "TitleLayer"},
                      ResultExit{"BackKey", nullptr, eng::KeyCode::Back, "TitleLayer"},
                      ResultExit{"OtherKey", nullptr, eng::KeyCode::Other, "TitleLayer"}),
    [](const ::testing::TestParamInfo<ResultExit>& info) { return std::string(info.param.name); });

}  // namespace
