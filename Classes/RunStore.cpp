// Written whole to a temporary file of its own and renamed over the old
// one, so a crash while writing leaves the previous runs, never half a line.
// No name of the change follows a link: the temporary file is made anew
// (never opened if anything is there), a kept file or lock file that is a
// link is refused, and a rename replaces a link rather than its target.
#include "RunStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "BuildSettings.h"
#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Quote.h"

namespace {

// Twenty links well under the link limit each.
constexpr size_t kMaxFileBytes = 21 * RunLink::kMaxLinkChars;
// The save file's mode (SQLite's default), less the process's umask.
constexpr mode_t kFileMode = 0644;
// Another copy holds the lock for a read and a rename of a small file: a
// change waits for it on the file thread (never a frame) this long at most.
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLockRetry = std::chrono::milliseconds(10);
// Names tried for the temporary file before the change gives up.
constexpr int kTemporaryNameTries = 16;

std::function<void()>& beforeRename() {
    static std::function<void()> hook;
    return hook;
}

bool isSymbolicLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

void logLink(const std::string& path) {
    eng::log("RunStore: %s is a symbolic link; no run is kept through it",
             eng::escapeForMessage(path).c_str());
}

// The kept runs' lines; none when the file is missing, unreadable or a link.
std::vector<std::string> readLines(const std::string& directory) {
    std::vector<std::string> lines;
    const std::string path = directory + RunStore::kFileName;
    if (isSymbolicLink(path)) return lines;
    std::string text, error;
    if (!eng::Files::readBoundedFile(path, kMaxFileBytes, text, error)) return lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The lock of the kept runs, taken without waiting: its descriptor, -1 while
// another copy holds it, or -2 when it cannot be had at all (logged).
constexpr int kLockHeld = -1, kLockRefused = -2;
int tryLock(const std::string& directory) {
    const std::string path = directory + RunStore::kLockFileName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        if (errno == ELOOP) {
            logLink(path);
        } else {
            eng::log("RunStore: cannot open the lock %s: %s", eng::escapeForMessage(path).c_str(),
                     std::strerror(errno));
        }
        return kLockRefused;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK || error == EINTR) return kLockHeld;
    eng::log("RunStore: cannot lock %s: %s", eng::escapeForMessage(path).c_str(),
             std::strerror(error));
    return kLockRefused;
}

bool writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// A new file of this process's own beside `path`, opened only if nothing
// was there: its descriptor and name, or -1.
int createTemporary(const std::string& path, std::string& name) {
    static unsigned counter = 0;
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        name = path + "." + std::to_string(getpid()) + "." + std::to_string(++counter) + ".tmp";
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The kept runs with this one in place of its round's, written with the lock held.
bool writeWith(const RunLink& run, const std::string& directory) {
    const std::string path = directory + RunStore::kFileName;
    if (isSymbolicLink(path)) {
        logLink(path);
        return false;
    }
    std::string text;
    for (const std::string& line : readLines(directory)) {
        RunLink old;
        std::string error;
        if (RunLink::decode(line, old, error) && old.round != run.round) text += line + "\n";
    }
    text += run.encode() + "\n";

    std::string temporary;
    const int fd = createTemporary(path, temporary);
    bool kept = fd >= 0 && writeAll(fd, text) && fsync(fd) == 0;
    if (fd >= 0 && close(fd) != 0) kept = false;
    if (kept) {
        // A copy: the hook may replace itself.
        if (std::function<void()> hook = beforeRename()) hook();
        kept = std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!kept) {
        eng::log("RunStore: cannot keep the run of round %d in %s", run.round,
                 eng::escapeForMessage(path).c_str());
        if (fd >= 0) std::remove(temporary.c_str());
    }
    return kept;
}

// Keeps `run` under the lock, waiting for another copy to let it go.
void keepLocked(const RunLink& run, const std::string& directory) {
    const auto until = std::chrono::steady_clock::now() + kLockWait;
    int lock = tryLock(directory);
    if (lock == kLockHeld) {
        eng::log("RunStore: another copy is keeping its run; round %d waits", run.round);
    }
    while (lock == kLockHeld && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(kLockRetry);
        lock = tryLock(directory);
    }
    if (lock < 0) {
        eng::log("RunStore: the run of round %d is not kept", run.round);
        return;
    }
    writeWith(run, directory);
    close(lock);  // lets the lock go
}

}  // namespace

// Written as a change of the writable files, on the host's file thread: a
// browser first reads in what another tab stored, so the runs it kept stay
// beside this one. The directory is taken here, on the frame's thread.
void RunStore::keep(const RunLink& run) {
    eng::Host::getInstance().changeWritableFiles(
        [run, directory = eng::Files::getInstance().getWritablePath()] {
            keepLocked(run, directory);
        });
}

void RunStore::setBeforeRename(std::function<void()> hook) { beforeRename() = std::move(hook); }

bool RunStore::find(int round, RunLink& out) {
    const std::vector<std::string> lines = readLines(eng::Files::getInstance().getWritablePath());
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::string error;
        if (RunLink::decode(*line, out, error) && (round == 0 || out.round == round)) return true;
    }
    return false;
}

std::string RunStore::addressOf(int round) {
    RunLink run;
    return find(round, run) ? run.address(BuildSettings::kWebGameUrl) : "";
}
