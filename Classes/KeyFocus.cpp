/*
 * Turns keys into a focused button and draws a ring round it. Each key collects the enabled,
 * visible buttons afresh under the node that buttonsUnder names, so no list can go stale between
 * keys; the focused button is looked up in that list to step from it or press it. Every change of
 * focus goes through focus(), which keeps the reference count and the ring in step. Between keys,
 * update() moves the ring along with its button or drops the focus.
 */
#include "KeyFocus.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/Menu.h"
#include "engine/Sprite.h"

namespace {

// The ring stands this far outside the button's edges, in points.
constexpr float kRingMargin = 3;

// Shown only when it and every node above it are.
bool isShown(const eng::Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

// The button's rectangle in design points.
eng::Rect onScreen(const eng::Button* button) {
    const eng::Size size = button->getContentSize();
    // Two opposite corners are converted and then put in order, since a mirrored parent would swap
    // them and give a negative size.
    const eng::Vec2 low = button->convertToWorldSpace({0, 0});
    const eng::Vec2 high = button->convertToWorldSpace({size.width, size.height});
    return eng::Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::abs(high.x - low.x),
                     std::abs(high.y - low.y));
}

void collectButtons(eng::Node* node, std::vector<eng::Button*>& out) {
    if (!node->isVisible()) return;
    if (auto* button = dynamic_cast<eng::Button*>(node)) {
        if (button->isEnabled()) out.push_back(button);
        // The search stops at a button even when it is disabled, so nothing nested inside one is
        // offered.
        return;
    }
    for (eng::Node* child : node->getChildren()) collectButtons(child, out);
}

}  // namespace

KeyFocus* KeyFocus::create(ButtonsUnder buttonsUnder, PressMain pressMain) {
    return eng::finishCreate(new (std::nothrow)
                                 KeyFocus(std::move(buttonsUnder), std::move(pressMain)),
                             [](KeyFocus* made) { return made->initRing(); });
}

KeyFocus::KeyFocus(ButtonsUnder buttonsUnder, PressMain pressMain)
    : buttonsUnder(std::move(buttonsUnder)), pressMain(std::move(pressMain)) {}

KeyFocus::~KeyFocus() {
    if (focused) focused->release();
}

bool KeyFocus::initRing() {
    for (int i = 0; i < 4; ++i) {
        corners[i] = eng::Sprite::create(kCornerImage);
        if (!corners[i]) return false;
        // Drawn for the top-left corner; the others are its mirror images.
        corners[i]->setFlippedX(i % 2 == 1);
        // Index 0 is top left, 1 top right, 2 bottom left, 3 bottom right; placeRing() lists its
        // places in the same order.
        corners[i]->setFlippedY(i >= 2);
        addChild(corners[i]);
    }
    setVisible(false);
    return true;
}

void KeyFocus::onEnter() {
    eng::Node::onEnter();
    scheduleUpdate();
}

eng::Button* KeyFocus::getFocused() const { return focused; }

std::vector<eng::Button*> KeyFocus::buttonsShown(eng::Node* root) const {
    std::vector<eng::Button*> buttons;
    collectButtons(root, buttons);
    // Reading order: rows from the top (a row is the buttons whose centres
    // lie level, to the whole point), each from the left.
    const auto place = [](const eng::Button* button) {
        const eng::Rect r = onScreen(button);
        // Height is negated so that higher rows sort first. Centres at 100.2 and 99.8 both round
        // to 100 and form one row, ordered by left edge.
        return std::make_pair(-std::lround(r.getMinY() + r.size.height / 2), r.getMinX());
    };
    std::stable_sort(buttons.begin(), buttons.end(),
                     [&place](eng::Button* a, eng::Button* b) { return place(a) < place(b); });
    return buttons;
}

bool KeyFocus::takeKey(eng::KeyCode key) {
    if (key != eng::KeyCode::Enter && key != eng::KeyCode::Next && key != eng::KeyCode::Previous) {
        return false;
    }
    eng::Node* root = buttonsUnder ? buttonsUnder() : nullptr;
    if (!root || !isShown(root)) return false;
    const std::vector<eng::Button*> buttons = buttonsShown(root);
    auto at = std::find(buttons.begin(), buttons.end(), focused);
    if (key == eng::KeyCode::Enter) {
        // A focused button that has been disabled, or lies outside the current root, is not in the
        // list, so Enter falls to the main action.
        if (at != buttons.end()) {
            focused->activate();
        } else if (pressMain) {
            pressMain();
        }
        return true;
    }
    // The key still counts as taken, and the remainders below never divide by zero.
    if (buttons.empty()) return true;
    const size_t count = buttons.size();
    size_t next = 0;
    if (at != buttons.end()) {
        const size_t now = static_cast<size_t>(at - buttons.begin());
        // Wraps at both ends. Adding count before subtracting keeps the unsigned value from
        // underflowing: with 3 buttons, Previous from 0 gives (0 + 3 - 1) % 3 = 2.
        next = key == eng::KeyCode::Next ? (now + 1) % count : (now + count - 1) % count;
    } else if (key == eng::KeyCode::Previous) {
        next = count - 1;
    }
    focus(buttons[next]);
    return true;
}

void KeyFocus::focus(eng::Button* button) {
    // Retained before the old one is released: with a single button both are the same object,
    // which must not lose its last reference in between.
    if (button) button->retain();
    if (focused) focused->release();
    focused = button;
    placeRing();
}

// The ring follows its button, and goes when the button does (a dialog
// closed, a screen changing under it).
void KeyFocus::update(float) {
    if (!focused) return;
    if (!focused->getParent() || !isShown(focused)) {
        focus(nullptr);
        return;
    }
    placeRing();
}

void KeyFocus::placeRing() {
    setVisible(focused != nullptr);
    if (!focused) return;
    const eng::Rect r = onScreen(focused);
    const eng::Size corner = corners[0]->getContentSize();
    // Positions are the corners' centres, hence the half widths. With a button edge at 100 and a
    // corner 10 wide, the centre is at 102 and the outer edge at 97.
    const float left = r.getMinX() - kRingMargin + corner.width / 2;
    const float right = r.getMaxX() + kRingMargin - corner.width / 2;
    const float top = r.getMaxY() + kRingMargin - corner.height / 2;
    const float bottom = r.getMinY() - kRingMargin + corner.height / 2;
    const eng::Vec2 places[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        corners[i]->setPosition(convertToNodeSpace(places[i]));
    }
}
