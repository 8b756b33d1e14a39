// Image buttons and the menu that holds them. An item activates only when
// a touch that began on it ends on it; while the touch is held on it the
// pressed image shows.
#pragma once

#include <functional>
#include <vector>

#include "engine/Scene.h"

namespace eng {

class EachTouchListener;
class Sprite;
class Touch;

class Button : public Node {
  public:
    using Callback = std::function<void(RefCounted* sender)>;
    void setEnabled(bool enabled) {
        enabled_ = enabled;
        enabledChanged();
    }
    bool isEnabled() const { return enabled_; }
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    bool isSelected() const { return selected_; }
    // Whether the item may take a touch: an image button not before its
    // pictures are in, so nobody taps what they cannot see.
    virtual bool isReady() const { return true; }
    // Runs the callback (the menu calls this, and a key that presses the
    // button); nothing while the button is disabled or not ready.
    virtual void activate();
    // In the item's parent's frame.
    Rect rect() const;

  protected:
    explicit Button(Callback callback) : callback_(std::move(callback)) {}
    virtual void enabledChanged() {}
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class ImageButton final : public Button {
  public:
    // The item takes the size of `normal`; `pressed` and `disabled` may be null.
    static ImageButton* create(Sprite* normal, Sprite* pressed, Sprite* disabled,
                               Callback callback);
    bool init() override;
    void selected() override;
    void unselected() override;
    bool isReady() const override;
    Sprite* getNormalImage() const { return normal_; }
    Sprite* getPressedImage() const { return pressed_; }
    void describe(DumpFields& fields) const override;

  private:
    ImageButton(Sprite* normal, Sprite* pressed, Sprite* disabled, Callback callback);
    void enabledChanged() override { updateImages(); }
    void updateImages();
    Sprite* normal_;
    Sprite* pressed_;
    Sprite* disabled_;
};

// Holds items positioned relative to the menu's own position; claims and
// swallows the touches that begin on an enabled item that is ready.
class Menu final : public Layer {
  public:
    static Menu* create();
    static Menu* createWithItems(const std::vector<Button*>& items);
    bool init() override;
    void onEnter() override;
    // Items side by side, centred on the menu's origin, `padding` points apart.
    void alignItemsHorizontally(float padding);
    void setEnabled(bool enabled) { enabled_ = enabled; }

  private:
    Menu() = default;
    ~Menu() override;
    Button* itemAt(const Vec2& worldPoint) const;
    bool isShown() const;
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch, bool cancelled);
    EachTouchListener* listener_ = nullptr;
    bool enabled_ = true;
    Button* selectedItem_ = nullptr;
    int trackedTouch_ = -1;
};

}  // namespace eng
