// Keys held as touches at points the app gives: on a phone a thumb holds a
// place on the screen, and on a keyboard a key stands in for it. The app
// lists them (Application::getKeyFingers); every platform's input
// translation holds a finger at a key's point while the key is down.
#pragma once

#include <vector>

#include "engine/Types.h"

namespace eng {

// A platform's key, as every platform names it.
// BackTab is Tab pressed with Shift.
enum class HostKey {
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    ArrowDown,
    Escape,
    Backspace,
    SystemBack,
    Enter,
    Space,
    Tab,
    BackTab,
    Other
};

struct KeyFinger {
    HostKey key;
    Vec2 at;  // design points
};

}  // namespace eng
