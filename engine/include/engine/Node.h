// The scene-graph node: transform, opacity, colour, visibility, children
// ordered by z then by insertion, and the hooks that tie schedules, actions
// and event listeners to the node's life.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/RefCounted.h"
#include "engine/Types.h"

namespace eng {

class Action;
class Renderer;
struct DumpFields;

class Node : public RefCounted {
  public:
    static Node* create();
    virtual bool init() { return true; }

    // --- children (a parent holds one reference to each child) ---
    // tag -1 means "no tag".
    virtual void addChild(Node* child, int localZOrder = 0, int tag = -1);
    // cleanup drops the child's schedules, actions and listeners, recursively.
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent();
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    // Sorted by z-order, then by the order in which children were added.
    const std::vector<Node*>& getChildren() const { return children_; }
    Node* getParent() const { return parent_; }

    // --- transform, in the parent's frame, in points ---
    void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionY(float y) { setPosition(position_.x, y); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    // (0, 0) is the bottom-left corner of the content, (1, 1) the top-right.
    void setAnchorPoint(const Vec2& anchor) { anchorPoint_ = anchor; }
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    virtual void setContentSize(const Size& size) { contentSize_ = size; }
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float scale) { scaleX_ = scaleY_ = scale; }
    void setScaleX(float scale) { scaleX_ = scale; }
    void setScaleY(float scale) { scaleY_ = scale; }
    // The x scale; both are equal unless set apart.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Degrees, clockwise on screen for positive values.
    void setRotation(float degrees) { rotation_ = degrees; }
    float getRotation() const { return rotation_; }

    // --- appearance ---
    // 0..255; a node's drawn opacity is its own times its parent's drawn opacity.
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    void setColor(const Rgb& color) { color_ = color; }
    const Rgb& getColor() const { return color_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // --- geometry helpers ---
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The content rectangle in the parent's frame (axis-aligned bounds).
    Rect getBoundingBox() const;

    // --- life in the running scene ---
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Drops this node's schedules, actions and listeners, and its children's.
    virtual void cleanup();

    // --- actions (the node keeps running actions alive) ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    int getNumberOfRunningActions() const;

    // --- schedules; both wait while the scene manager is paused ---
    void scheduleUpdate();
    void unscheduleUpdate();
    // Called once per step after scheduleUpdate(); dt in seconds.
    virtual void update(float dt);
    // Runs `callback` once, `delaySeconds` after now; a key already in use is replaced.
    void scheduleOnce(std::function<void(float)> callback, float delaySeconds,
                      const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();

    // --- drawing ---
    // Visits this node and its children in drawing order: children with
    // negative z, this node, then the rest.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld,
                       uint8_t parentOpacity);
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld, uint8_t opacity);
    // Fills the scene dump's image and text fields; nodes without either add nothing.
    virtual void describe(DumpFields& fields) const;

  protected:
    Node() = default;
    ~Node() override;

  private:
    void sortChildren();

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    uint8_t opacity_ = 255;
    Rgb color_;
    bool visible_ = true;
    bool running_ = false;
    int localZOrder_ = 0;
    int tag_ = -1;
    unsigned orderOfArrival_ = 0;
};

}  // namespace eng
