// The scene-graph node: children kept sorted by z then arrival, transforms,
// the cascade of opacity while drawing, and the hand-off of schedules,
// actions and listeners to the scene manager's managers. Needs the scene manager for
// those managers; nothing here touches SDL.
#include "engine/Node.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/SceneDump.h"
#include "engine/SceneManager.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;

// Insertion order across the whole process, so that ties in z keep the
// order in which children were added even after a z change.
unsigned nextOrderOfArrival() {
    static unsigned counter = 0;
    return ++counter;
}

bool drawnBefore(const Node* a, unsigned aArrival, const Node* b, unsigned bArrival) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    }
    return aArrival < bArrival;
}

// Product of two 0..255 opacities, rounded.
uint8_t multiplyOpacity(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

}  // namespace

Node* Node::create() { return finishCreate(new Node()); }

Node::~Node() {
    // Nothing may keep pointing at a freed node, whoever forgot to clean up.
    SceneManager& sceneManager = SceneManager::getInstance();
    sceneManager.getScheduler().unscheduleAllForTarget(this);
    sceneManager.getActionManager().removeAllActionsFromTarget(this);
    sceneManager.getEventDispatcher().removeListenersForNode(this);
    std::vector<Node*> children;
    children.swap(children_);
    for (Node* child : children) {
        child->parent_ = nullptr;
        child->release();
    }
}

// --- children ---

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child == nullptr) {
        log("Node::addChild: null child ignored");
        return;
    }
    if (child->parent_ != nullptr || child == this) {
        log("Node::addChild: the child already has a parent");
        return;
    }
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival();
    if (tag != -1) child->tag_ = tag;
    // Equal z goes after the siblings already there, so a search on z alone suffices.
    auto position = children_.end();
    while (position != children_.begin() && (*(position - 1))->localZOrder_ > localZOrder) {
        --position;
    }
    children_.insert(position, child);
    if (running_) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->parent_ != this) return;
    // Retained across onExit and cleanup, which may run game code.
    child->retain();
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (*it == child) {
            children_.erase(it);
            child->parent_ = nullptr;
            child->release();
            break;
        }
    }
    child->release();
}

void Node::removeFromParent() {
    if (parent_ != nullptr) parent_->removeChild(this, true);
}

void Node::removeAllChildren() {
    std::vector<Node*> children;
    children.swap(children_);
    for (Node* child : children) {
        if (child->running_) child->onExit();
        child->cleanup();
        child->parent_ = nullptr;
        child->release();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_) {
        if (child->tag_ == tag) return child;
    }
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;
    localZOrder_ = z;
    if (parent_ != nullptr) parent_->sortChildren();
}

// Insertion sort: the list is almost always sorted already, and it sorts in
// place without the scratch memory a library sort may take.
void Node::sortChildren() {
    for (size_t i = 1; i < children_.size(); ++i) {
        Node* moving = children_[i];
        size_t j = i;
        while (j > 0 && drawnBefore(moving, moving->orderOfArrival_, children_[j - 1],
                                    children_[j - 1]->orderOfArrival_)) {
            children_[j] = children_[j - 1];
            --j;
        }
        children_[j] = moving;
    }
}

// --- transform ---

void Node::setPosition(const Vec2& position) { position_ = position; }

AffineTransform Node::getNodeToParentTransform() const {
    float cosine = 1, sine = 0;
    if (rotation_ != 0) {
        float radians = rotation_ * kPi / 180;
        cosine = std::cos(radians);
        sine = std::sin(radians);
    }
    // Scale about the anchor, then turn clockwise (y points up), then move
    // the anchor to the position.
    AffineTransform t;
    t.a = scaleX_ * cosine;
    t.b = -scaleX_ * sine;
    t.c = scaleY_ * sine;
    t.d = scaleY_ * cosine;
    float anchorX = anchorPoint_.x * contentSize_.width;
    float anchorY = anchorPoint_.y * contentSize_.height;
    t.tx = position_.x - (t.a * anchorX + t.c * anchorY);
    t.ty = position_.y - (t.b * anchorX + t.d * anchorY);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p != nullptr; p = p->parent_) {
        t = t.then(p->getNodeToParentTransform());
    }
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getNodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    AffineTransform t = getNodeToParentTransform();
    const Vec2 corners[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}),
                             t.apply({0, contentSize_.height}),
                             t.apply({contentSize_.width, contentSize_.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::fmin(minX, c.x);
        maxX = std::fmax(maxX, c.x);
        minY = std::fmin(minY, c.y);
        maxY = std::fmax(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// --- life in the running scene ---

// Index loops: an onEnter or onExit of game code may add children, which
// would invalidate iterators; a child added meanwhile enters on its own.
void Node::onEnter() {
    running_ = true;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i]->running_) children_[i]->onEnter();
    }
}

void Node::onExit() {
    running_ = false;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->running_) children_[i]->onExit();
    }
}

void Node::cleanup() {
    SceneManager& sceneManager = SceneManager::getInstance();
    sceneManager.getScheduler().unscheduleAllForTarget(this);
    sceneManager.getActionManager().removeAllActionsFromTarget(this);
    sceneManager.getEventDispatcher().removeListenersForNode(this);
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->cleanup();
}

// --- actions ---

Action* Node::runAction(Action* action) {
    if (action == nullptr) {
        log("Node::runAction: null action ignored");
        return nullptr;
    }
    SceneManager::getInstance().getActionManager().addAction(action, this);
    return action;
}

void Node::stopAllActions() {
    SceneManager::getInstance().getActionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (action != nullptr && action->getTarget() == this) {
        SceneManager::getInstance().getActionManager().removeAction(action);
    }
}

int Node::getNumberOfRunningActions() const {
    return SceneManager::getInstance().getActionManager().getNumberOfRunningActionsInTarget(this);
}

// --- schedules ---

void Node::scheduleUpdate() { SceneManager::getInstance().getScheduler().scheduleUpdate(this); }

void Node::unscheduleUpdate() { SceneManager::getInstance().getScheduler().unscheduleUpdate(this); }

void Node::update(float) {}

void Node::scheduleOnce(std::function<void(float)> callback, float delaySeconds,
                        const std::string& key) {
    SceneManager::getInstance().getScheduler().scheduleOnce(this, std::move(callback), delaySeconds,
                                                            key);
}

void Node::unschedule(const std::string& key) {
    SceneManager::getInstance().getScheduler().unschedule(this, key);
}

void Node::unscheduleAllCallbacks() {
    SceneManager::getInstance().getScheduler().unscheduleAllCallbacks(this);
}

// --- drawing ---

void Node::visit(Renderer& renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    const AffineTransform toWorld = getNodeToParentTransform().then(parentToWorld);
    const uint8_t opacity = multiplyOpacity(opacity_, parentOpacity);
    size_t i = 0;
    for (; i < children_.size() && children_[i]->localZOrder_ < 0; ++i) {
        children_[i]->visit(renderer, toWorld, opacity);
    }
    draw(renderer, toWorld, opacity);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, toWorld, opacity);
}

void Node::draw(Renderer&, const AffineTransform&, uint8_t) {}

void Node::describe(DumpFields&) const {}

}  // namespace eng
