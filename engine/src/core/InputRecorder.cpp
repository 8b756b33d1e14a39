/*
 * Turns live input into script text: start installs an observer on the scene manager that appends
 * one formatted line per event, stamped with the current step_, and save writes out whatever has
 * gathered so far.
 */
#include "engine/InputRecorder.h"

#include <cstdio>

#include "engine/InputScript.h"
#include "engine/SceneManager.h"

namespace eng {

InputRecorder::~InputRecorder() {
    // The observer captures `this`, so it must not outlive the recorder.
    if (started_) SceneManager::getInstance().setInputObserver(nullptr);
}

void InputRecorder::start() {
    started_ = true;
    script_ =
        "# recorded input: FRAME down|move|up ID X Y, FRAME key back|other|enter|next|previous\n";
    SceneManager::getInstance().setInputObserver([this](const SceneManager::QueuedInput& input) {
        // Only the release is recorded, because InputScript::queueFrame replays one key line as
        // both press and release.
        if (input.isKey && !input.released) return;
        ScriptEvent event;
        event.frame = step_;
        event.isKey = input.isKey;
        event.key = input.key;
        event.phase = input.phase;
        event.id = input.id;
        event.location = input.location;
        script_ += InputScript::formatLine(event) + '\n';
    });
}

bool InputRecorder::save(const std::string& path) const {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    const bool written = std::fwrite(script_.data(), 1, script_.size(), out) == script_.size();
    // fclose flushes the buffered rest and can fail too; it runs first so the file is closed even
    // after a short write.
    return std::fclose(out) == 0 && written;
}

}  // namespace eng
