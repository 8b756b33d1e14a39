// Touch and key listeners and their dispatch in scene-graph priority. The
// priority is worked out on every dispatch from the drawing order, so a
// node's z change or a new child is taken into account at once. Listeners
// are retained while a dispatch runs, so a handler may remove any of them,
// its own included.
#include "engine/Events.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Node.h"

namespace eng {

namespace {

template <typename T>
T* pooled(T* listener) {
    listener->releaseAtFrameEnd();
    return listener;
}

bool isEndOfTouch(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
}

}  // namespace

AllTouchesListener* AllTouchesListener::create() { return pooled(new AllTouchesListener()); }

EachTouchListener* EachTouchListener::create() { return pooled(new EachTouchListener()); }

KeyListener* KeyListener::create() { return pooled(new KeyListener()); }

namespace {

const struct {
    KeyCode key;
    const char* name;
} kKeyNames[] = {{KeyCode::Back, "back"},
                 {KeyCode::Other, "other"},
                 {KeyCode::Enter, "enter"},
                 {KeyCode::Next, "next"},
                 {KeyCode::Previous, "previous"}};

}  // namespace

const char* keyCodeName(KeyCode key) {
    for (const auto& k : kKeyNames) {
        if (k.key == key) return k.name;
    }
    return "other";
}

bool keyCodeNamed(const std::string& name, KeyCode& out) {
    for (const auto& k : kKeyNames) {
        if (name == k.name) {
            out = k.key;
            return true;
        }
    }
    return false;
}

EventDispatcher::~EventDispatcher() { removeAllListeners(); }

void EventDispatcher::addListener(EventListener* listener, Node* node) {
    if (listener == nullptr || node == nullptr) {
        log("EventDispatcher: a listener needs both a listener and a node");
        return;
    }
    if (listener->node_ != nullptr) {
        log("EventDispatcher: the listener is already registered");
        return;
    }
    listener->retain();
    listener->node_ = node;
    listeners_.push_back(listener);
}

void EventDispatcher::removeListener(EventListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    releasing_.push_back(listener);
    releasePending();
}

void EventDispatcher::removeListenersForNode(Node* node) {
    size_t kept = 0;
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i]->node_ == node) {
            releasing_.push_back(listeners_[i]);
        } else {
            listeners_[kept++] = listeners_[i];
        }
    }
    listeners_.resize(kept);
    releasePending();
}

void EventDispatcher::removeAllListeners() {
    releasing_.insert(releasing_.end(), listeners_.begin(), listeners_.end());
    listeners_.clear();
    releasePending();
}

// The list is consistent before any release: a released listener may hold
// the last reference to a node whose destructor calls back in here.
void EventDispatcher::releasePending() {
    while (!releasing_.empty()) {
        EventListener* listener = releasing_.back();
        releasing_.pop_back();
        listener->node_ = nullptr;
        listener->release();
    }
}

// --- priority ---

void EventDispatcher::sortListeners(Node* root) {
    sorted_.clear();
    if (listeners_.empty() || root == nullptr) return;
    collect(root);
    // Collected in drawing order; the last drawn is the topmost.
    std::reverse(sorted_.begin(), sorted_.end());
}

// The same order as Node::visit: negative z children, the node, the rest.
// Hidden nodes are walked too; whether they take input is their own choice.
void EventDispatcher::collect(const Node* node) {
    const std::vector<Node*>& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collect(children[i]);
    // Backwards, so that after the final reversal a node's listeners keep
    // the order in which they were added.
    for (size_t j = listeners_.size(); j-- > 0;) {
        if (listeners_[j]->node_ == node) sorted_.push_back(listeners_[j]);
    }
    for (; i < children.size(); ++i) collect(children[i]);
}

bool EventDispatcher::beginDispatch(Node* root) {
    if (dispatching_) {
        log("EventDispatcher: a dispatch from inside a handler is ignored");
        return false;
    }
    dispatching_ = true;
    sortListeners(root);
    for (EventListener* listener : sorted_) listener->retain();
    return true;
}

void EventDispatcher::endDispatch() {
    for (EventListener* listener : sorted_) listener->release();
    sorted_.clear();
    dispatching_ = false;
}

namespace {

bool isCallable(const EventListener* listener) {
    const Node* node = listener->getNode();
    return node != nullptr && listener->isEnabled() && node->isRunning();
}

}  // namespace

// --- touches ---

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches,
                                      Node* root) {
    if (touches.empty() || root == nullptr) return;
    if (!beginDispatch(root)) return;
    unswallowed_.clear();
    for (Touch* touch : touches) {
        if (!dispatchEachTouch(phase, touch)) unswallowed_.push_back(touch);
    }
    if (!unswallowed_.empty()) dispatchAllTouches(phase);
    endDispatch();
}

bool EventDispatcher::dispatchEachTouch(TouchPhase phase, Touch* touch) {
    Event event;
    for (EventListener* base : sorted_) {
        auto* listener = dynamic_cast<EachTouchListener*>(base);
        if (listener == nullptr) continue;
        bool claimedHere = false;
        if (phase == TouchPhase::Began) {
            if (!isCallable(listener) || !listener->onTouchBegan) continue;
            if (!listener->onTouchBegan(touch, &event)) continue;
            std::vector<int>& claimed = listener->claimed_;
            // An id that begins again lost its end somewhere; claim it once.
            if (std::find(claimed.begin(), claimed.end(), touch->getId()) == claimed.end()) {
                claimed.push_back(touch->getId());
            }
            claimedHere = true;
        } else {
            std::vector<int>& claimed = listener->claimed_;
            auto it = std::find(claimed.begin(), claimed.end(), touch->getId());
            if (it == claimed.end()) continue;
            // The claim ends with the touch even when the listener can no
            // longer be called.
            if (isEndOfTouch(phase)) claimed.erase(it);
            claimedHere = true;
            if (isCallable(listener)) {
                const auto& handler = phase == TouchPhase::Moved   ? listener->onTouchMoved
                                      : phase == TouchPhase::Ended ? listener->onTouchEnded
                                                                   : listener->onTouchCancelled;
                if (handler) handler(touch, &event);
            }
        }
        if (claimedHere && listener->isSwallowTouches()) return true;
    }
    return false;
}

void EventDispatcher::dispatchAllTouches(TouchPhase phase) {
    Event event;
    for (EventListener* base : sorted_) {
        auto* listener = dynamic_cast<AllTouchesListener*>(base);
        if (listener == nullptr || !isCallable(listener)) continue;
        const AllTouchesListener::Callback& handler =
            phase == TouchPhase::Began   ? listener->onTouchesBegan
            : phase == TouchPhase::Moved ? listener->onTouchesMoved
            : phase == TouchPhase::Ended ? listener->onTouchesEnded
                                         : listener->onTouchesCancelled;
        if (handler) handler(unswallowed_, &event);
    }
}

// --- keys ---

void EventDispatcher::dispatchKey(KeyCode key, bool released, Node* root) {
    if (root == nullptr) return;
    if (!beginDispatch(root)) return;
    Event event;
    for (EventListener* base : sorted_) {
        auto* listener = dynamic_cast<KeyListener*>(base);
        if (listener == nullptr || !isCallable(listener)) continue;
        const auto& handler = released ? listener->onKeyReleased : listener->onKeyPressed;
        if (handler) handler(key, &event);
    }
    endDispatch();
}

}  // namespace eng
