// Image buttons in a menu: which touches activate an item, the pressed
// image, swallowing, hidden menus and the horizontal layout.
#include <SDL.h>

#include "core_test_util.h"
#include "engine/Menu.h"
#include "engine/SceneDump.h"
#include "engine/Sprite.h"

using coretest::CoreTest;
using coretest::Probe;

namespace {

// The fixture builds a menu of two buttons at known coordinates; each button's callback appends
// its name to `activated`. Tests send touches with `touch`, which queues one and steps a frame,
// and then look at that list, at the buttons' images or at a listener placed below the menu. Other
// tests build their own items to check layout, scene changes and refusal. `left` and `right` are
// set by `makeMenu`, so it has to run before they are used.
class CoreMenuTest : public CoreTest {
  protected:
    // An item 40 x 20 points; its activations are counted under `name`.
    eng::ImageButton* makeItem(const std::string& name) {
        auto* item = eng::ImageButton::create(
            eng::Sprite::create(name + ".png"), eng::Sprite::create(name + ".png"), nullptr,
            [this, name](eng::RefCounted*) { activated.push_back(name); });
        // Sets the touch area outright, so it does not depend on the size of any image.
        item->setContentSize({40, 20});
        return item;
    }
    // Two items side by side: "left" covers x 100..140, "right" 150..190,
    // both y 90..110.
    eng::Menu* makeMenu() {
        left = makeItem("left");
        right = makeItem("right");
        eng::Menu* menu = eng::Menu::createWithItems({left, right});
        // Two widths of 40 and a gap of 10 make 90 points, centred on the menu's x of 145: from
        // 100 to 190, with the item centres at 120 and 170.
        menu->alignItemsHorizontally(10);
        menu->setPosition(145, 100);
        scene->addChild(menu, 1);
        return menu;
    }
    void touch(eng::TouchPhase phase, eng::Vec2 at) {
        eng::SceneManager::getInstance().queueTouch(phase, 1, at);
        frames(1);
    }

    std::vector<std::string> activated;
    eng::ImageButton* left = nullptr;
    eng::ImageButton* right = nullptr;
};

// `kLeftEdge` is the exact corner of the left item, where the border still counts as inside.
// `kBetween` lies in the gap from 140 to 150.
const eng::Vec2 kOnLeft(120, 100), kLeftEdge(100, 90), kOnRight(170, 100), kBetween(145, 100),
    kOff(120, 300);

TEST_F(CoreMenuTest, OnlyATouchThatBeganAndEndedOnAnItemActivatesIt) {
    struct Case {
        const char* name;
        std::vector<eng::Vec2> path;  // began, moves..., ended
        std::vector<std::string> expected;
    };
    // A touch belongs to the item it began on. Leaving that item does not give the touch up, so
    // coming back activates it, while ending on the neighbour activates neither.
    const Case cases[] = {
        {"tap", {kOnLeft, kOnLeft}, {"left"}},
        {"tap on the border", {kLeftEdge, kLeftEdge}, {"left"}},
        {"began elsewhere, ended on it", {kOff, kOnLeft, kOnLeft}, {}},
        {"began between the items", {kBetween, kOnRight}, {}},
        {"moved off and ended off", {kOnLeft, kOff, kOff}, {}},
        {"moved off and back", {kOnLeft, kOff, kOnLeft, kOnLeft}, {"left"}},
        {"slid onto the neighbour", {kOnLeft, kOnRight, kOnRight}, {}},
    };
    // One menu serves all the cases, so a press left over from one would disturb the next.
    makeMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activated.clear();
        touch(eng::TouchPhase::Began, c.path.front());
        // The first and last points are sent as the beginning and the end, so a path of two points
        // sends no move.
        for (size_t i = 1; i + 1 < c.path.size(); ++i) touch(eng::TouchPhase::Moved, c.path[i]);
        touch(eng::TouchPhase::Ended, c.path.back());
        EXPECT_EQ(activated, c.expected);
        EXPECT_FALSE(left->isSelected());
        EXPECT_FALSE(right->isSelected());
    }
}

TEST_F(CoreMenuTest, PressedImageShowsWhileTheTouchIsHeldOnTheItem) {
    makeMenu();
    auto shows = [this] {
        return std::make_pair(left->getNormalImage()->isVisible(),
                              left->getPressedImage()->isVisible());
    };
    using Shown = std::pair<bool, bool>;  // normal, pressed
    EXPECT_EQ(shows(), Shown(true, false));
    touch(eng::TouchPhase::Began, kOnLeft);
    EXPECT_EQ(shows(), Shown(false, true));
    // The touch is still held, but off the item the normal image is back; returning shows the
    // pressed one again.
    touch(eng::TouchPhase::Moved, kOff);
    EXPECT_EQ(shows(), Shown(true, false));
    touch(eng::TouchPhase::Moved, kOnLeft);
    EXPECT_EQ(shows(), Shown(false, true));
    touch(eng::TouchPhase::Ended, kOnLeft);
    EXPECT_EQ(shows(), Shown(true, false));
}

TEST_F(CoreMenuTest, MenuSwallowsTouchesOnItemsOnlyAndIgnoresThemWhenHidden) {
    eng::Menu* menu = makeMenu();
    std::vector<std::string> below;
    auto* listener = eng::EachTouchListener::create();
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) {
        below.push_back("began");
        // Refusing the touch means this listener hears just the beginning, so `below` counts one
        // entry per touch that got past the menu.
        return false;
    };
    eng::SceneManager::getInstance().getEventDispatcher().addListener(listener, scene);

    touch(eng::TouchPhase::Began, kOnLeft);
    touch(eng::TouchPhase::Ended, kOnLeft);
    EXPECT_TRUE(below.empty()) << "a touch on an item went past the menu";
    touch(eng::TouchPhase::Began, kOff);
    touch(eng::TouchPhase::Ended, kOff);
    EXPECT_EQ(below.size(), 1u);

    // Hidden through an ancestor, as a closed dialog hides its buttons.
    eng::Node* dialog = eng::Node::create();
    scene->addChild(dialog, 2);
    // Held while it changes parents, because the removal gives up the scene's reference.
    menu->retain();
    menu->removeFromParent();
    dialog->addChild(menu);
    menu->release();
    // The menu's own visible flag stays set; it has to notice that an ancestor is hidden.
    dialog->setVisible(false);
    activated.clear();
    touch(eng::TouchPhase::Began, kOnLeft);
    touch(eng::TouchPhase::Ended, kOnLeft);
    EXPECT_TRUE(activated.empty());
    // The hidden menu let the touch through, so the scene's listener heard its second one.
    EXPECT_EQ(below.size(), 2u);
    dialog->setVisible(true);
    touch(eng::TouchPhase::Began, kOnLeft);
    touch(eng::TouchPhase::Ended, kOnLeft);
    EXPECT_EQ(activated, std::vector<std::string>{"left"}) << "the menu did not come back";
}

TEST_F(CoreMenuTest, DisabledItemOrMenuTakesNoTouch) {
    eng::Menu* menu = makeMenu();
    left->setEnabled(false);
    touch(eng::TouchPhase::Began, kOnLeft);
    touch(eng::TouchPhase::Ended, kOnLeft);
    // Enabled again so that the next touch is refused on account of the menu alone.
    left->setEnabled(true);
    menu->setEnabled(false);
    touch(eng::TouchPhase::Began, kOnRight);
    touch(eng::TouchPhase::Ended, kOnRight);
    EXPECT_TRUE(activated.empty());
}

// A button whose picture has not arrived yet cannot be seen, so it must not
// take (and swallow) the touch; once the picture is in, it answers.
TEST_F(CoreMenuTest, ItemWaitingForItsPictureTakesNoTouchUntilItIsIn) {
    eng::Texture* waiting = eng::Texture::createAwaiting(80, 40);
    ASSERT_NE(waiting, nullptr);
    auto* item =
        eng::ImageButton::create(eng::Sprite::createWithTexture(waiting), nullptr, nullptr,
                                 [this](eng::RefCounted*) { activated.push_back("late"); });
    eng::Menu* menu = eng::Menu::createWithItems({item});
    menu->setPosition(120, 100);
    scene->addChild(menu, 1);
    int below = 0;
    auto* listener = eng::EachTouchListener::create();
    listener->onTouchBegan = [&](eng::Touch*, eng::Event*) {
        ++below;
        return false;
    };
    eng::SceneManager::getInstance().getEventDispatcher().addListener(listener, scene);

    touch(eng::TouchPhase::Began, kOnLeft);
    touch(eng::TouchPhase::Ended, kOnLeft);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(below, 1) << "a waiting item swallowed the touch";

    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, 80, 40, 32, SDL_PIXELFORMAT_RGBA32);
    waiting->fillWithSurface(pixels);
    ASSERT_TRUE(waiting->isReady());
    touch(eng::TouchPhase::Began, kOnLeft);
    touch(eng::TouchPhase::Ended, kOnLeft);
    EXPECT_EQ(activated, std::vector<std::string>{"late"});
    EXPECT_EQ(below, 1);
}

TEST_F(CoreMenuTest, HorizontalLayoutCentresScaledWidthsOnTheOrigin) {
    eng::ImageButton* a = makeItem("a");
    eng::ImageButton* b = makeItem("b");
    eng::ImageButton* c = makeItem("c");
    b->setContentSize({100, 20});
    b->setScale(0.5f);  // 50 wide on screen
    c->setContentSize({30, 20});
    eng::Menu* menu = eng::Menu::createWithItems({a, b, c});
    // 40 + 50 + 30 + two gaps of 6 = 132 wide, so it starts at -66.
    menu->alignItemsHorizontally(6);
    // From the left edge at -66, `a` has its centre at -66 + 20 = -46. `b` starts at -20 and is 50
    // wide, so its centre is 5. `c` starts at 36, and half of 30 more gives 51.
    EXPECT_FLOAT_EQ(a->getPositionX(), -46);
    EXPECT_FLOAT_EQ(b->getPositionX(), 5);
    EXPECT_FLOAT_EQ(c->getPositionX(), 51);
    for (eng::Node* item : {a, b, c}) EXPECT_EQ(item->getPositionY(), 0);
}

TEST_F(CoreMenuTest, ItemCallbackMayReplaceTheWholeScene) {
    eng::Scene* next = eng::Scene::create();
    next->retain();  // kept by us until the menu hands it over
    // The callback replaces the scene while the old scene's menu is still handling the end of the
    // touch, so the menu must survive its own callback.
    auto* item = eng::ImageButton::create(
        eng::Sprite::create("go.png"), nullptr, nullptr,
        [next](eng::RefCounted*) { eng::SceneManager::getInstance().replaceScene(next); });
    item->setContentSize({40, 20});
    eng::Menu* menu = eng::Menu::createWithItems({item});
    menu->setPosition(kOnLeft);
    scene->addChild(menu);
    touch(eng::TouchPhase::Began, kOnLeft);
    touch(eng::TouchPhase::Ended, kOnLeft);
    // Gives the scene manager one more frame after the touch before the running scene is checked.
    frames(1);
    EXPECT_EQ(eng::SceneManager::getInstance().getRunningScene(), next);
    next->release();
}

TEST_F(CoreMenuTest, NoNormalImageNoItem) {
    // A pressed image alone is not enough: the factory returns null instead of an item with
    // nothing to show at rest.
    EXPECT_EQ(eng::ImageButton::create(nullptr, eng::Sprite::create("x.png"), nullptr, {}),
              nullptr);
}

}  // namespace
