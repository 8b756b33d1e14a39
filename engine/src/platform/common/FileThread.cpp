/*
 * Posted functions run one at a time, in posting order, on a single thread that the first post
 * starts. Posting, finishing and destruction share one State: its mutex guards the queue and the
 * flags, and one condition variable signals both new work and a finished piece. The stored process
 * id is compared with the current one before the state is used, so a forked child builds its own.
 */
#include "platform/common/FileThread.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace eng {

struct FileThread::State {
    pid_t owner = getpid();
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    // A piece taken off the queue and still running.
    bool running = false;
    bool ending = false;
    std::thread thread;

    void loop() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return ending || !queue.empty(); });
            // Reached with an empty queue only when ending, so pieces already posted still run
            // before the join.
            if (queue.empty()) return;
            std::function<void()> work = std::move(queue.front());
            queue.pop_front();
            running = true;
            // Unlocked while the work runs, so posting never waits on it and a piece may itself
            // post.
            lock.unlock();
            work();
            lock.lock();
            running = false;
            changed.notify_all();
        }
    }
};

FileThread::FileThread() = default;

FileThread::~FileThread() {
    if (!state_ || state_->owner != getpid()) {
        // A forked child's copy of its parent's state names a thread it does not have.
        static_cast<void>(state_.release());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->ending = true;
    }
    state_->changed.notify_all();
    if (state_->thread.joinable()) state_->thread.join();
}

FileThread::State& FileThread::state() {
    if (state_ && state_->owner != getpid()) {
        // Deliberately leaked: its mutex and thread belong to the parent.
        static_cast<void>(state_.release());
    }
    if (!state_) state_ = std::make_unique<State>();
    return *state_;
}

void FileThread::post(std::function<void()> work) {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queue.push_back(std::move(work));
        if (!s.thread.joinable()) s.thread = std::thread(&State::loop, &s);
    }
    s.changed.notify_all();
}

// Must not be called from a posted piece: running stays true until that piece returns.
void FileThread::finish() {
    State& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.queue.empty() && !s.running; });
}

}  // namespace eng
