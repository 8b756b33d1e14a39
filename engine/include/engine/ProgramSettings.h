// What the program around the game tells the engine about itself, for the
// places where the engine meets the world outside the game; the engine
// bakes in no name of its own. Set before the platform is made.
#pragma once

#include <string>

namespace eng {

// The phone's activity, as the host calls it over JNI: its class, as a JNI
// class path ("a/b/Name"), and the names of its static void methods that do
// the host's work.
struct ActivityMethods {
    std::string classPath;
    std::string openAddress;  // takes the address: (String)
    std::string showViews;    // takes nothing
    std::string hideViews;    // takes nothing
    std::string sharePost;    // takes the text, then the picture's file name: (String, String)
};

struct ProgramSettings {
    // The tag of the phone's log lines, which logcat filters by.
    std::string logTag;
    // The page's object on `Module` holding the page's side of the host
    // (the browser).
    std::string pageHostObject;
    // The page's object on `Module` holding the effects' audio context and
    // their decoded sounds (the browser).
    std::string pageAudioObject;
    // The CSS selector of the canvas the game draws on and takes input
    // from (the browser).
    std::string canvasSelector;
    // The font family the browser draws labels in, which the page loads
    // (the browser has no system fonts to look in).
    std::string labelFontFamily;
    // The activity the phone's host calls.
    ActivityMethods activity;
};

void setProgramSettings(ProgramSettings settings);
const ProgramSettings& getProgramSettings();

}  // namespace eng
