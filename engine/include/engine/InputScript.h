// Input scripts: one event per line, '#' starts a comment.
//   FRAME down ID X Y | FRAME move ID X Y | FRAME up ID X Y
//   FRAME key back | enter (Enter or Space) | next | previous (the focus
//   keys) | other (any other key)
// X and Y are design points, origin bottom-left. Events of frame N are
// queued before frame N runs; frame 1 is the first frame after the first
// scene starts running.
#pragma once

#include <string>
#include <vector>

#include "engine/Events.h"

namespace eng {

struct ScriptEvent {
    unsigned long frame = 0;
    bool isKey = false;
    TouchPhase phase = TouchPhase::Began;
    int id = 0;
    Vec2 location;
    KeyCode key = KeyCode::Back;
};

struct InputScript {
    // More fingers than any touch screen reports at once; each touch's
    // dispatch looks through those that are down.
    static constexpr size_t kMaxFingersDown = 64;

    std::vector<ScriptEvent> events;  // in file order, frames non-decreasing

    // False with `error` naming the line number ("line 3: ...") on a bad
    // line, or on the down that holds more than kMaxFingersDown at once.
    static bool parse(const std::string& text, InputScript& out, std::string& error);
    // Queues on the scene manager every event of `frame`.
    void queueFrame(unsigned long frame) const;
    // The line parse() reads back as `event`, without a line feed; points
    // are written with every digit a float needs.
    static std::string formatLine(const ScriptEvent& event);
};

}  // namespace eng
