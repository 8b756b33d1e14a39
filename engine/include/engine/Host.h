// What the program around the game does for it: open an address outside the
// game, offer a post, show or hide its own views, keep the writable
// directory, and say whether the app may end itself. Each platform's source
// set provides its host (the desktop program's, the browser page's); the
// phone's activity is reached over JNI by the game itself.
#pragma once

#include <string>

namespace eng {

class Host {
  public:
    virtual ~Host() = default;
    // The host of this build; lives as long as the process.
    static Host& getInstance();

    // Opens `url` outside the game without waiting for it: a browser on the
    // desktop, a new tab that cannot reach back into the page in a browser.
    virtual void openAddress(const std::string& url) = 0;
    // Offers `text` with the picture `picture` (a resource file name): the
    // clipboard on the desktop, the share sheet or the clipboard in a browser.
    virtual void sharePost(const std::string& text, const std::string& picture) = 0;
    // Shows or hides the host's own views beside the game.
    virtual void setViewsShown(bool shown) = 0;
    // Called after the game changed a file in the writable directory, for a
    // host that keeps it elsewhere (a browser's storage); returns at once.
    virtual void writableFilesChanged() = 0;
    // Whether the app may end itself: a page cannot close its tab, but it can
    // leave through the browser's history when that is its own.
    virtual bool mayQuit() const = 0;
    // The program started with the address as its one argument, looked up
    // on PATH, where the host starts one; "" opens nothing (headless runs,
    // tests).
    virtual void setAddressOpener(std::string command) = 0;
};

}  // namespace eng
