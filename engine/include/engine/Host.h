// What the program around the game does for it: open an address outside the
// game, offer a post, show or hide its own views, keep the writable
// directory, and say whether the app may end itself. Each platform's source
// set provides its host: the desktop program's, the browser page's, the
// phone's activity (over JNI, its methods named by ProgramSettings::activity).
#pragma once

#include <functional>
#include <string>

namespace eng {

class Host {
  public:
    virtual ~Host() = default;
    // The host of this build; lives as long as the process.
    static Host& getInstance();

    // Opens `url` outside the game without waiting for it: a browser on the
    // desktop, a new tab that cannot reach back into the page in a browser,
    // whatever the activity picks on the phone.
    virtual void openAddress(const std::string& url) = 0;
    // Offers `text` with the picture `picture` (a resource file name) and
    // the address `url` ("" for none): the clipboard on the desktop, which
    // also prints the address on stdout as "link: URL"; the share sheet, or
    // the clipboard with a note on the page, in a browser; the activity's
    // share sheet on the phone, which has no field for the address and
    // takes the text as it is.
    virtual void sharePost(const std::string& text, const std::string& picture,
                           const std::string& url) = 0;
    // Shows or hides the host's own views beside the game.
    virtual void setViewsShown(bool shown) = 0;
    // Runs `change`, which changes files of the writable directory, where no
    // other copy of the app changes them meanwhile, and keeps the result,
    // never on the caller's frame. The desktop and the phone run it on the
    // host's file thread, one piece of work at a time in the order handed
    // over (the files' own locks guard them from other copies). A browser
    // runs it later, between frames: once this tab holds the lock that all
    // the app's tabs honour and has read the stored files again; it then
    // writes them back and tells the other tabs, which read them again.
    virtual void changeWritableFiles(std::function<void()> change) = 0;
    // Runs `work`, which reads the writable files as they are now (or
    // prepares one that a later change keeps), without telling the other
    // copies: on the file thread after the work handed over before it on the
    // desktop and the phone; at once in a browser, whose files are in memory.
    virtual void workOnWritableFiles(std::function<void()> work) = 0;
    // Returns once the work on the writable files handed over so far has
    // run: for start-up, the end of a run and tests. A browser cannot wait
    // for its lock and returns at once.
    virtual void finishWritableFileWork() = 0;
    // Runs `then` once every change asked for so far is kept: at once on the
    // desktop and the phone, whose file thread writes a change within moments
    // of its asking; in a browser once the page's write has landed (a refused
    // write is retried, and `then` waits for it).
    virtual void whenWritableFilesKept(std::function<void()> then) = 0;
    // Asks that the writable files be kept even when the device runs short
    // of space: called once they hold something a player would miss, from
    // inside a change (so on the file thread, where the host has one).
    virtual void keepWritableFiles() = 0;
    // Whether the app may end itself: a page cannot close its tab, but it can
    // leave through the browser's history when that is its own.
    virtual bool mayQuit() const = 0;
    // The program started with the address as its one argument, looked up
    // on PATH, where the host starts one; "" opens nothing (headless runs,
    // tests).
    virtual void setAddressOpener(std::string command) = 0;
};

}  // namespace eng
