// The desktop's and the phone's thread for work on the writable files: the
// save's SQLite work and the files beside it run here, one piece at a time in
// the order handed over, so a frame never waits on the disk or on a lock that
// another program holds.
#pragma once

#include <functional>
#include <memory>

namespace eng {

class FileThread final {
  public:
    FileThread();
    // Waits for the work handed over, then ends the thread.
    ~FileThread();

    // Queues `work` to run on the thread, which starts with the first piece.
    void post(std::function<void()> work);
    // Returns once every piece posted before the call has run.
    void finish();

    FileThread(const FileThread&) = delete;
    FileThread& operator=(const FileThread&) = delete;

  private:
    struct State;
    // The state of this process: a child made by fork() has no thread and
    // starts one of its own, leaving its parent's state untouched.
    State& state();
    std::unique_ptr<State> state_;
};

}  // namespace eng
