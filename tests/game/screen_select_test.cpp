// Round select: the grid for different saved progress, the round numbers,
// starting a round, and the two ways back to the title.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "DBWrapper.h"
#include "GameLayer.h"
#include "Harness.h"
#include "SelectLayer.h"
#include "TitleLayer.h"
#include "UserTable.h"
#include "Util.h"
#include "engine/Menu.h"
#include "engine/SceneManager.h"
#include "engine/TextLabel.h"

namespace {

using harness::imageOf;
using harness::nodeWithImage;
using harness::screenCentre;

// Round select over a save whose open round another program set to `no`.
void openSelect(harness::Harness& h, int no) {
    ASSERT_TRUE(h.launch());
    // The launch's count is written beside the frames: let it land first.
    DBWrapper::getInstance()->finishWork();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((h.dataDir() + "/brimola.db").c_str(), &db), SQLITE_OK);
    const std::string update = "update user_table set no = " + std::to_string(no);
    EXPECT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // The game reads the file again beside its frames.
    UserTable::create();
    DBWrapper::getInstance()->finishWork();
    h.clearObserved();
    eng::SceneManager::getInstance().replaceScene(SelectLayer::scene());
    h.frames(2);
    ASSERT_NE(h.screenAs<SelectLayer>(), nullptr);
}

// Rounds count from 1 and run left to right, four to a row, with the first row at the top. Round
// 12 gives i = 11, so column 3 and row 2, which is (51 + 219, 408 - 146) = (270, 262).
eng::Vec2 cellCentre(int round) {
    const int i = round - 1;
    return {51.0f + 73.0f * static_cast<float>(i % 4), 408.0f - 73.0f * static_cast<float>(i / 4)};
}

// What the grid shows at one cell: the picture there, whether it is a
// button, and the number on it.
struct Cell {
    std::string image;
    bool button = false;
    std::string number;
};

// Looks a cell up by where it is drawn, so the result does not depend on the order of nodes in the
// tree. The first match wins. If nothing sits there the Cell comes back with an empty image, and
// the caller's image comparison fails with the round number.
Cell cellAt(eng::Node* screen, int round) {
    for (eng::Node* node : harness::allNodes(screen)) {
        const std::string image = imageOf(node);
        // rfind with start 0 can only match at the beginning, which makes this a prefix test.
        if (image.rfind("select_btn_", 0) != 0 || node->getParent() == nullptr) continue;
        // The button's own pictures are its children; look at the item, not them.
        if (dynamic_cast<eng::ImageButton*>(node->getParent()) != nullptr) continue;
        eng::Vec2 at = screenCentre(node);
        // The tolerance absorbs float rounding; cells are 73 apart, so a neighbour can never
        // match.
        if (std::abs(at.x - cellCentre(round).x) > 0.01f ||
            std::abs(at.y - cellCentre(round).y) > 0.01f)
            continue;
        Cell cell{image, dynamic_cast<eng::ImageButton*>(node) != nullptr, ""};
        // A locked cell has no label below it, so its number stays empty, which is what the grid
        // test expects.
        for (eng::CharMapLabel* label : harness::nodesOf<eng::CharMapLabel>(node))
            cell.number = label->getString();
        return cell;
    }
    return {};
}

struct GridCase {
    int no;
    int red;  // the red round, 0 for none
    // Rounds up to and including this one must be buttons; those above it must show the key
    // picture.
    int lastOpen;
};

class SelectGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(SelectGrid, OpenRoundsAreButtonsAndTheRestLocked) {
    const GridCase& c = GetParam();
    harness::Harness h;
    openSelect(h, c.no);
    for (int round = 1; round <= 20; ++round) {
        Cell cell = cellAt(h.screen(), round);
        if (round > c.lastOpen) {
            EXPECT_EQ(cell.image, "select_btn_key.png") << "round " << round;
            EXPECT_FALSE(cell.button) << "round " << round;
            EXPECT_EQ(cell.number, "") << "round " << round;
            continue;
        }
        EXPECT_EQ(cell.image, round == c.red ? "select_btn_red.png" : "select_btn_blue.png")
            << "round " << round;
        EXPECT_TRUE(cell.button) << "round " << round;
        EXPECT_EQ(cell.number, std::to_string(round)) << "round " << round;
    }
    EXPECT_EQ(harness::nodesWithImage(h.screen(), "select_btn_red.png").empty(), c.red == 0);
    // A stored number outside 1..21 is used as it stands.
    EXPECT_TRUE(h.logged("no:" + std::to_string(c.no)));
}

INSTANTIATE_TEST_SUITE_P(Progress, SelectGrid,
                         ::testing::Values(GridCase{1, 1, 1}, GridCase{5, 5, 5},
                                           GridCase{20, 20, 20}, GridCase{21, 0, 20},
                                           GridCase{25, 0, 20}, GridCase{0, 0, 0},
                                           GridCase{-3, 0, 0}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                             const int no = info.param.no;
                             return (no < 0 ? "NoMinus" : "No") + std::to_string(std::abs(no));
                         });

TEST(SelectScreen, BackgroundAndBackButtonPlacement) {
    harness::Harness h;
    openSelect(h, 3);
    eng::Node* back = nodeWithImage(h.screen(), "select_back.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getAnchorPoint(), eng::Vec2(0, 0));
    EXPECT_EQ(back->getPosition(), eng::Vec2(0, 0));
    eng::Node* backButton = nodeWithImage(h.screen(), "btn_back.png");
    ASSERT_NE(backButton, nullptr);
    EXPECT_EQ(screenCentre(backButton), eng::Vec2(160, 40));
}

// One and two digits alike sit centred on the number's spot of the button.
TEST(SelectScreen, NumbersAreCentredOnTheButtonFace) {
    harness::Harness h;
    // 21 opens all the rounds, so each number looked for below is on a button.
    openSelect(h, 21);
    for (int round : {1, 9, 10, 12, 20}) {
        eng::Node* item = nullptr;
        eng::CharMapLabel* number = nullptr;
        for (eng::CharMapLabel* label : harness::nodesOf<eng::CharMapLabel>(h.screen())) {
            if (label->getString() == std::to_string(round)) {
                number = label;
                item = label->getParent();
            }
        }
        ASSERT_NE(number, nullptr) << round;
        ASSERT_NE(dynamic_cast<eng::ImageButton*>(item), nullptr) << round;
        EXPECT_EQ(number->getPosition(), eng::Vec2(29, 30));
        EXPECT_EQ(number->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
        EXPECT_FLOAT_EQ(number->getScale(), 0.75f);
        // The width is compared before scaling: 25 for one digit and 50 for two, although the
        // label has scale 0.75.
        const float glyphs = round >= 10 ? 2 : 1;
        EXPECT_FLOAT_EQ(number->getContentSize().width, 25 * glyphs) << round;
        const eng::Vec2 centre = screenCentre(number);
        // The position and anchor checks use the button's own coordinates; this one compares both
        // points on the screen, so it also covers the effect of scale and text width.
        const eng::Vec2 spot = item->convertToWorldSpace({29, 30});
        EXPECT_NEAR(centre.x, spot.x, 1e-3) << round;
        EXPECT_NEAR(centre.y, spot.y, 1e-3) << round;
    }
}

TEST(SelectScreen, RoundButtonClicksAndStartsThatRoundAfterTheFade) {
    harness::Harness h;
    // The stored round differs from the tapped one, which shows that the cell and not the saved
    // progress picks the round.
    openSelect(h, 15);
    const eng::Vec2 at = cellCentre(12);
    h.tap(at.x, at.y);
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
    EXPECT_TRUE(eng::SceneManager::getInstance().isFading());
    // Slightly longer than the half-second fade, so the new screen is in place.
    h.seconds(0.55f);
    GameLayer* game = h.screenAs<GameLayer>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getRound(), 12);
}

TEST(SelectScreen, LockedRoundDoesNothing) {
    harness::Harness h;
    openSelect(h, 2);
    const eng::Vec2 at = cellCentre(3);
    h.tap(at.x, at.y);
    // Waiting longer than a fade would also reveal a screen change that starts late.
    h.seconds(0.6f);
    EXPECT_TRUE(h.sounds().empty());
    EXPECT_NE(h.screenAs<SelectLayer>(), nullptr);
}

// true: the back key; false: the back button.
class SelectBack : public ::testing::TestWithParam<bool> {};

TEST_P(SelectBack, ClicksOnceAndGoesToTitle) {
    harness::Harness h;
    openSelect(h, 1);
    if (GetParam()) {
        // Another key comes first and must not start a fade. The single click expected further
        // down also shows that this key made no sound.
        h.key(eng::KeyCode::Other);
        EXPECT_FALSE(eng::SceneManager::getInstance().isFading());
        h.key(eng::KeyCode::Back);
    } else {
        h.tap(160, 40);
    }
    EXPECT_EQ(h.soundFiles(), std::vector<std::string>{kSoundClick});
    EXPECT_TRUE(eng::SceneManager::getInstance().isFading());
    h.seconds(0.55f);
    EXPECT_NE(h.screenAs<TitleLayer>(), nullptr);
    // Counted again after the fade: the title screen must not add a sound when it opens.
    EXPECT_EQ(h.soundFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(KeyOrButton, SelectBack, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BackKey" : "BackButton");
                         });

// Enter presses the newest open round as a tap would; with every round
// locked (a stored 0 or less) there is none, and round select stays.
TEST(SelectScreen, EnterPlaysTheNewestOpenRoundAndNothingWhenAllAreLocked) {
    const struct {
        int no;
        int played;  // 0 for none
    } cases[] = {{3, 3}, {25, 20}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.no);
        harness::Harness h;
        openSelect(h, c.no);
        h.key(eng::KeyCode::Enter);
        h.seconds(0.6f);
        GameLayer* play = h.screenAs<GameLayer>();
        if (c.played == 0) {
            EXPECT_EQ(play, nullptr);
            EXPECT_NE(h.screenAs<SelectLayer>(), nullptr);
        } else {
            ASSERT_NE(play, nullptr);
            EXPECT_TRUE(h.logged("round : " + std::to_string(c.played)));
        }
    }
}

}  // namespace
