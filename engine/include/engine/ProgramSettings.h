// What the program around the game tells the engine about itself, for the
// places where the engine meets the world outside the game; the engine
// bakes in no name of its own. Set before the platform is made.
#pragma once

#include <string>

namespace eng {

struct ProgramSettings {
    // The tag of the phone's log lines, which logcat filters by.
    std::string logTag;
    // The page's object on `Module` holding the page's side of the host
    // (the browser).
    std::string pageHostObject;
    // The font file labels are drawn in where there are no system fonts to
    // look in (the browser), as packed with the program.
    std::string labelFontFile;
};

void setProgramSettings(ProgramSettings settings);
const ProgramSettings& getProgramSettings();

}  // namespace eng
