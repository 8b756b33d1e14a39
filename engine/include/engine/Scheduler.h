// Per-step updates and one-shot callbacks, each tied to a target node.
// Targets that are not running (not in the running scene) are skipped; the
// scene manager does not tick the scheduler while it is paused.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Node;

class Scheduler final {
  public:
    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);
    // A callback with the same target and key replaces the earlier one.
    void scheduleOnce(Node* target, std::function<void(float)> callback, float delaySeconds,
                      const std::string& key);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAllCallbacks(Node* target);
    // Drops updates and callbacks alike.
    void unscheduleAllForTarget(Node* target);
    // Marks the start of a step: callbacks scheduled from here until the
    // next mark count their delay from the end of this step.
    void beginStep() { ++step_; }
    // Updates in the order they were scheduled, then the callbacks now due.
    void update(float dt);
    size_t getPendingCallbackCount() const { return callbacks_.size(); }

  private:
    struct Callback {
        Node* target;
        std::function<void(float)> function;
        float remaining;
        std::string key;
        bool cancelled;
        unsigned long scheduledInStep;
    };
    void runIfDue(size_t index, float dt);
    static void cancel(Callback& entry);
    void sweep();
    std::vector<Node*> updateTargets_;
    std::vector<Callback> callbacks_;
    bool updating_ = false;
    unsigned long step_ = 0;
};

}  // namespace eng
