// Records a session's input as an input script: every touch and key the
// scene manager takes from its queue, keyed to the step that takes it, so
// that the script queues them again on the same steps. Key presses are
// written at their release, as whole presses: nothing reads a key going down.
#pragma once

#include <string>

namespace eng {

class InputRecorder final {
  public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Starts seeing the scene manager's input, until destroyed.
    void start();
    // The step the scene manager runs next, as the platform's step hook numbers it.
    void beforeStep(unsigned long step) { step_ = step; }
    // Writes the script so far to `path`; false when it cannot be written in full.
    bool save(const std::string& path) const;

  private:
    bool started_ = false;
    unsigned long step_ = 0;
    std::string script_;
};

}  // namespace eng
