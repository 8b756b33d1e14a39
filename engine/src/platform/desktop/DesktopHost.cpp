// The desktop program's host: a browser started for addresses, the clipboard
// for posts, a flag for the host's views, which the desktop has none of, and
// the file thread for the writable files.
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Quote.h"
#include "platform/common/FileThreadHost.h"

extern char** environ;

namespace eng {

namespace {

// The browser gets the address as one argv entry, never through a shell, so
// nothing in it is interpreted. A detached thread reaps the child, so the
// game neither waits for the browser nor leaves a zombie, and SIGCHLD stays
// as the rest of the program set it.
void startBrowser(const std::string& command, const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = command;
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        log("Host: could not start %s: %s", escapeForMessage(program).c_str(),
            std::strerror(error));
        return;
    }
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

class DesktopHost final : public FileThreadHost {
  public:
    void openAddress(const std::string& url) override {
        if (!browserCommand_.empty()) startBrowser(browserCommand_, url);
    }
    void sharePost(const std::string& text, const std::string& picture,
                   const std::string& url) override {
        if (!url.empty()) {
            std::printf("link: %s\n", url.c_str());
            std::fflush(stdout);
        }
        const std::string post = url.empty() ? text : text + "\n" + url;
        if (SDL_SetClipboardText(post.c_str()) == 0) {
            log("Host: post text on the clipboard, picture %s", picture.c_str());
        } else {
            log("Host: no clipboard (%s), picture %s", SDL_GetError(), picture.c_str());
        }
    }
    void setViewsShown(bool) override {}
    bool mayQuit() const override { return true; }
    void setAddressOpener(std::string command) override { browserCommand_ = std::move(command); }

  private:
    std::string browserCommand_ = "xdg-open";
};

}  // namespace

Host& Host::getInstance() {
    static DesktopHost host;
    return host;
}

}  // namespace eng
