// The one door from the game into the host activity. On the phone every call
// goes over JNI to a static method of the host class; without a Java VM the
// engine's host of the build stands in (eng::Host): on the desktop the
// browser, a visible flag for the host's views, and the clipboard; in a web
// page a new tab, the page's banner slot and the browser's share sheet (or
// the clipboard).
#pragma once

#include <functional>
#include <string>
#include <vector>

class NativeBridge final {
  public:
    NativeBridge() = delete;

    // Opens `url` outside the game (a web or store page). The desktop host
    // only opens http:// and https:// addresses and never waits for the
    // browser.
    static void showBrowser(const char* url);
    // Shows the host's own views over the game.
    static void showAll();
    // Hides them again.
    static void hideAll();
    // Offers a post of `text` with the picture at `imagePath` (relative to
    // the packaged resources). The desktop host puts the text on the
    // clipboard and logs the path.
    static void btnTweete(const char* text, const char* imagePath);

    // Sees every desktop host call as the host method's name ("showBrowser",
    // "showAllJNI", "hideAllJNI", "btnTweete") and its string arguments in
    // order, before the call does its work. nullptr removes it.
    using Observer =
        std::function<void(const std::string& method, const std::vector<std::string>& args)>;
    static void setObserver(Observer observer);

    // The program the desktop host starts with the address as its one
    // argument, looked up on PATH ("xdg-open" unless changed). "" opens
    // nothing: headless runs and tests use it so no browser pops up.
    static void setAddressOpener(std::string command);

    // Whether the desktop host's views are shown; hidden at start.
    static bool isShowingAll();
};
