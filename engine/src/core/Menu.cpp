// Image buttons and the menu that tracks one touch at a time for them.
// An item is armed by the touch that begins on it; only that touch, ending
// on that same item, activates it. Sliding onto a neighbour does not.
#include "engine/Menu.h"

#include "engine/Events.h"
#include "engine/Log.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"

namespace eng {

// --- Button ---

void Button::activate() {
    // A button whose pictures are still on their way acts on nothing: it is not there yet.
    if (!enabled_ || !callback_ || !isReady()) return;
    // The callback may take the item out of its menu.
    retain();
    callback_(this);
    release();
}

Rect Button::rect() const { return getBoundingBox(); }

// --- ImageButton ---

ImageButton* ImageButton::create(Sprite* normal, Sprite* pressed, Sprite* disabled,
                                 Callback callback) {
    if (normal == nullptr) {
        log("ImageButton::create: no normal image");
        return nullptr;
    }
    return finishCreate(new ImageButton(normal, pressed, disabled, std::move(callback)));
}

ImageButton::ImageButton(Sprite* normal, Sprite* pressed, Sprite* disabled, Callback callback)
    : Button(std::move(callback)), normal_(normal), pressed_(pressed), disabled_(disabled) {}

bool ImageButton::init() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(normal_->getContentSize());
    // The images are children laid over the item's own rectangle; the item
    // keeps them alive through that.
    for (Sprite* image : {normal_, pressed_, disabled_}) {
        if (image == nullptr) continue;
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(0, 0);
        addChild(image);
    }
    updateImages();
    return true;
}

void ImageButton::selected() {
    Button::selected();
    updateImages();
}

void ImageButton::unselected() {
    Button::unselected();
    updateImages();
}

bool ImageButton::isReady() const {
    for (const Sprite* image : {normal_, pressed_, disabled_}) {
        if (image != nullptr && image->getTexture() != nullptr && !image->getTexture()->isReady()) {
            return false;
        }
    }
    return true;
}

void ImageButton::updateImages() {
    const bool showDisabled = !enabled_ && disabled_ != nullptr;
    const bool showPressed = !showDisabled && selected_ && pressed_ != nullptr;
    normal_->setVisible(!showDisabled && !showPressed);
    if (pressed_ != nullptr) pressed_->setVisible(showPressed);
    if (disabled_ != nullptr) disabled_->setVisible(showDisabled);
}

void ImageButton::describe(DumpFields& fields) const { fields.image = normal_->getImageName(); }

// --- Menu ---

Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::createWithItems(const std::vector<Button*>& items) {
    Menu* menu = finishCreate(new Menu());
    if (menu == nullptr) return nullptr;
    for (Button* item : items) {
        if (item != nullptr) menu->addChild(item);
    }
    return menu;
}

Menu::~Menu() {
    if (selectedItem_ != nullptr) selectedItem_->release();
    SceneManager::getInstance().getEventDispatcher().removeListener(listener_);
    listener_->release();
}

bool Menu::init() {
    if (!Layer::init()) return false;
    listener_ = EachTouchListener::create();
    listener_->retain();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    listener_->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    listener_->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch, false); };
    listener_->onTouchCancelled = [this](Touch* touch, Event*) { onTouchEnded(touch, true); };
    return true;
}

void Menu::onEnter() {
    Layer::onEnter();
    // Registered on entering rather than once at creation, because a cleanup
    // (removal from a parent) drops it and the menu may be added again.
    if (listener_->getNode() == nullptr) {
        SceneManager::getInstance().getEventDispatcher().addListener(listener_, this);
    }
}

void Menu::alignItemsHorizontally(float padding) {
    const std::vector<Node*>& items = getChildren();
    if (items.empty()) return;
    float width = padding * static_cast<float>(items.size() - 1);
    for (const Node* item : items) width += item->getContentSize().width * item->getScaleX();
    float x = -width / 2;
    for (Node* item : items) {
        const float itemWidth = item->getContentSize().width * item->getScaleX();
        item->setPosition(x + itemWidth / 2, 0);
        x += itemWidth + padding;
    }
}

// A menu inside a hidden dialog must not take touches meant for what is shown.
bool Menu::isShown() const {
    for (const Node* node = this; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

Button* Menu::itemAt(const Vec2& worldPoint) const {
    const Vec2 local = convertToNodeSpace(worldPoint);
    const std::vector<Node*>& children = getChildren();
    // Topmost first.
    for (size_t i = children.size(); i-- > 0;) {
        auto* item = dynamic_cast<Button*>(children[i]);
        if (item == nullptr || !item->isVisible() || !item->isEnabled() || !item->isReady()) {
            continue;
        }
        if (item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

namespace {

bool isOn(const Button* item, const Node* menu, const Vec2& worldPoint) {
    return item->rect().containsPoint(menu->convertToNodeSpace(worldPoint));
}

}  // namespace

bool Menu::onTouchBegan(Touch* touch) {
    // The same id beginning again means its end never arrived: start afresh.
    if (trackedTouch_ != -1 && trackedTouch_ != touch->getId()) return false;
    if (selectedItem_ != nullptr) {
        selectedItem_->unselected();
        selectedItem_->release();
        selectedItem_ = nullptr;
        trackedTouch_ = -1;
    }
    if (!enabled_ || !isShown()) return false;
    Button* item = itemAt(touch->getLocation());
    if (item == nullptr) return false;
    item->retain();
    selectedItem_ = item;
    trackedTouch_ = touch->getId();
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch) {
    if (touch->getId() != trackedTouch_ || selectedItem_ == nullptr) return;
    const bool on = isOn(selectedItem_, this, touch->getLocation());
    if (on == selectedItem_->isSelected()) return;
    if (on) {
        selectedItem_->selected();
    } else {
        selectedItem_->unselected();
    }
}

void Menu::onTouchEnded(Touch* touch, bool cancelled) {
    if (touch->getId() != trackedTouch_) return;
    Button* item = selectedItem_;
    selectedItem_ = nullptr;
    trackedTouch_ = -1;
    if (item == nullptr) return;
    item->unselected();
    if (!cancelled && enabled_ && isOn(item, this, touch->getLocation())) item->activate();
    item->release();
}

}  // namespace eng
