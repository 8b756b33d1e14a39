// The one door from the game into its host (eng::Host): the phone's activity,
// whose static methods the host calls over JNI, the desktop program (a
// browser, a flag for the host's views, the clipboard) or the browser page
// (a new tab, the page's banner slot, the share sheet or the clipboard).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ProgramSettings.h"

class NativeBridge final {
  public:
    NativeBridge() = delete;

    // Opens `url` outside the game (a web or store page); only http:// and
    // https:// addresses are opened, and the game never waits for them.
    static void showBrowser(const char* url);
    // Shows the host's own views over the game.
    static void showAll();
    // Hides them again.
    static void hideAll();
    // Offers a post of `text` with the picture at `imagePath` (relative to
    // the packaged resources) and the address `url` ("" for none). The
    // desktop host puts the text and the address on the clipboard, prints
    // the address and logs the path; the phone's host, whose method takes a
    // text and a path, gets the address on the text's last line.
    static void btnTweete(const char* text, const char* imagePath, const std::string& url = "");

    // The host activity's class and its static methods for the calls above,
    // for the phone's program to hand to the engine (ProgramSettings).
    static eng::ActivityMethods hostActivity();

    // Sees every call as the host activity's method name ("showBrowser",
    // "showAllJNI", "hideAllJNI", "btnTweete") and its string arguments in
    // order (a post's address last, when it has one), before the call does
    // its work. nullptr removes it.
    using Observer =
        std::function<void(const std::string& method, const std::vector<std::string>& args)>;
    static void setObserver(Observer observer);

    // The program the desktop host starts with the address as its one
    // argument, looked up on PATH ("xdg-open" unless changed). "" opens
    // nothing: headless runs and tests use it so no browser pops up.
    static void setAddressOpener(std::string command);

    // Whether the host's views were last asked to show; hidden at start.
    static bool isShowingAll();
};
