// Per-step updates and one-shot callbacks. Entries removed while the
// scheduler is ticking are only marked, and swept once the tick is over, so
// game code may schedule and unschedule freely from inside its callbacks.
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Node.h"

namespace eng {

namespace {

// Sixty frames of 1/60 s summed in float fall short of 1 s by a few
// millionths; a delay counts as over within this margin, far below a frame.
constexpr float kTimeTolerance = 1e-4f;

}  // namespace

void Scheduler::scheduleUpdate(Node* target) {
    if (target == nullptr) return;
    if (std::find(updateTargets_.begin(), updateTargets_.end(), target) != updateTargets_.end()) {
        return;
    }
    updateTargets_.push_back(target);
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (Node*& entry : updateTargets_) {
        if (entry == target) entry = nullptr;
    }
    if (!updating_) sweep();
}

void Scheduler::scheduleOnce(Node* target, std::function<void(float)> callback, float delaySeconds,
                             const std::string& key) {
    if (target == nullptr || !callback) return;
    // The replaced entry is cancelled rather than overwritten, so a callback
    // rescheduling its own key from inside itself is not lost.
    unschedule(target, key);
    callbacks_.push_back(Callback{target, std::move(callback), delaySeconds, key, false, step_});
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    for (Callback& entry : callbacks_) {
        if (entry.target == target && !entry.cancelled && entry.key == key) cancel(entry);
    }
    if (!updating_) sweep();
}

void Scheduler::unscheduleAllCallbacks(Node* target) {
    for (Callback& entry : callbacks_) {
        if (entry.target == target && !entry.cancelled) cancel(entry);
    }
    if (!updating_) sweep();
}

void Scheduler::unscheduleAllForTarget(Node* target) {
    for (Node*& entry : updateTargets_) {
        if (entry == target) entry = nullptr;
    }
    unscheduleAllCallbacks(target);
}

void Scheduler::update(float dt) {
    updating_ = true;
    // Entries added during this tick wait for the next one.
    const size_t updateCount = updateTargets_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        Node* target = updateTargets_[i];
        if (target == nullptr || !target->isRunning()) continue;
        // Held so that an update removing its own node does not free it mid-call.
        target->retain();
        target->update(dt);
        target->release();
    }
    const size_t callbackCount = callbacks_.size();
    for (size_t i = 0; i < callbackCount; ++i) {
        runIfDue(i, dt);
    }
    updating_ = false;
    sweep();
}

void Scheduler::runIfDue(size_t index, float dt) {
    Callback& entry = callbacks_[index];
    // The frame it was scheduled in does not count: 1.5 s scheduled from an
    // update is 90 whole frames later, not 89.
    if (entry.cancelled || entry.scheduledInStep == step_ || !entry.target->isRunning()) return;
    entry.remaining -= dt;
    if (entry.remaining > kTimeTolerance) return;
    // Moved out before the call: the callback may schedule more, which can
    // move the vector under `entry`.
    std::function<void(float)> function = std::move(entry.function);
    Node* target = entry.target;
    entry.cancelled = true;
    target->retain();
    function(dt);
    target->release();
}

void Scheduler::cancel(Callback& entry) {
    entry.cancelled = true;
    entry.function = nullptr;
}

void Scheduler::sweep() {
    updateTargets_.erase(std::remove(updateTargets_.begin(), updateTargets_.end(), nullptr),
                         updateTargets_.end());
    callbacks_.erase(std::remove_if(callbacks_.begin(), callbacks_.end(),
                                    [](const Callback& entry) { return entry.cancelled; }),
                     callbacks_.end());
}

}  // namespace eng
