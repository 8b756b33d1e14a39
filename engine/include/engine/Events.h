// Touches and keys. Listeners are bound to a node and dispatched in
// scene-graph priority: the node drawn topmost first. They are removed with
// their node's cleanup. Locations are design points, origin bottom-left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/RefCounted.h"
#include "engine/Types.h"

namespace eng {

class Node;

class Touch final {
  public:
    Touch(int id, const Vec2& location) : id_(id), location_(location) {}
    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    void moveTo(const Vec2& location) { location_ = location; }

  private:
    int id_;
    Vec2 location_;
};

// The keys a game tells apart: the back key; Enter or Space, which presses
// a screen's main or focused button; Tab and the arrows (where they hold no
// fingers), which move a focus forward or back; and every other key.
enum class KeyCode { Back, Other, Enter, Next, Previous };

// A key's name in input scripts and for people ("back", "other", "enter",
// "next", "previous"); keyCodeNamed is false for any other name.
const char* keyCodeName(KeyCode key);
bool keyCodeNamed(const std::string& name, KeyCode& out);

// The dispatch a handler is called in; it carries nothing yet, and keeps
// every handler's signature the same for all kinds of listener.
class Event final {};

class EventListener : public RefCounted {
  public:
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    Node* getNode() const { return node_; }
    bool init() { return true; }

  protected:
    EventListener() = default;

  private:
    friend class EventDispatcher;
    bool enabled_ = true;
    Node* node_ = nullptr;
};

class AllTouchesListener final : public EventListener {
  public:
    static AllTouchesListener* create();
    using Callback = std::function<void(const std::vector<Touch*>&, Event*)>;
    Callback onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;

  private:
    AllTouchesListener() = default;
};

class EachTouchListener final : public EventListener {
  public:
    static EachTouchListener* create();
    // Return true to claim the touch: its moves and end then come here.
    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved, onTouchEnded, onTouchCancelled;
    // A claimed touch goes to no listener after this one.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

  private:
    EachTouchListener() = default;
    friend class EventDispatcher;
    bool swallow_ = false;
    std::vector<int> claimed_;
};

class KeyListener final : public EventListener {
  public:
    static KeyListener* create();
    std::function<void(KeyCode, Event*)> onKeyPressed, onKeyReleased;

  private:
    KeyListener() = default;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// Owned by the scene manager.
class EventDispatcher final {
  public:
    ~EventDispatcher();
    // Retains the listener; `node` must be the listener's only node.
    void addListener(EventListener* listener, Node* node);
    void removeListener(EventListener* listener);
    void removeListenersForNode(Node* node);
    void removeAllListeners();

    // Each-touch listeners first, in priority order, each touch on its own;
    // then the touches nobody swallowed go to all-touches listeners. Only
    // listeners whose node is running and enabled are called.
    void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches, Node* root);
    void dispatchKey(KeyCode key, bool released, Node* root);

  private:
    // Fills sorted_ with the listeners under `root`, topmost drawn node first.
    void sortListeners(Node* root);
    void collect(const Node* node);
    // True when the touch went no further (swallowed).
    bool dispatchEachTouch(TouchPhase phase, Touch* touch);
    void dispatchAllTouches(TouchPhase phase);
    // False, with a line logged, when a handler asks for a dispatch during
    // one; otherwise sorts the listeners under `root` and holds them for the
    // dispatch, as a handler may remove listeners.
    bool beginDispatch(Node* root);
    // Lets go of the listeners held for the dispatch.
    void endDispatch();
    void releasePending();
    std::vector<EventListener*> listeners_;
    // Reused from dispatch to dispatch so that input does not allocate.
    std::vector<EventListener*> sorted_;
    std::vector<Touch*> unswallowed_;
    std::vector<EventListener*> releasing_;
    bool dispatching_ = false;
};

}  // namespace eng
