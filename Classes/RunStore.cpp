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
#include <sstream>
#include <thread>
#include <vector>

#include "BuildSettings.h"
#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Quote.h"
#include "engine/SceneManager.h"

namespace {

// Twenty links well under the link limit each.
constexpr size_t kMaxFileBytes = 21 * RunLink::kMaxLinkChars;
// The save file's mode (SQLite's default), less the process's umask.
constexpr mode_t kFileMode = 0644;
// Another copy holds the lock for a read and a rename of a small file; at
// exit a waiting run is given as long as the save's waits for its lock.
constexpr auto kExitWait = std::chrono::seconds(3);
constexpr auto kExitRetry = std::chrono::milliseconds(10);
// Names tried for the temporary file before the change gives up.
constexpr int kTemporaryNameTries = 16;

std::function<void()>& beforeRename() {
    static std::function<void()> hook;
    return hook;
}

// Runs waiting for the lock, oldest first.
std::vector<RunLink>& waiting() {
    static std::vector<RunLink> runs;
    return runs;
}

std::string pathOf(const char* name) { return eng::Files::getInstance().getWritablePath() + name; }

bool isSymbolicLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

void logLink(const std::string& path) {
    eng::log("RunStore: %s is a symbolic link; no run is kept through it",
             eng::escapeForMessage(path).c_str());
}

// The kept runs' lines; none when the file is missing, unreadable or a link.
std::vector<std::string> readLines() {
    std::vector<std::string> lines;
    const std::string path = pathOf(RunStore::kFileName);
    if (isSymbolicLink(path)) return lines;
    std::string text, error;
    if (!eng::Files::readBoundedFile(path, kMaxFileBytes, text, error)) return lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The lock of the kept runs, taken without waiting: its descriptor, -1 while
// another copy holds it, or -2 when it cannot be had at all (logged).
constexpr int kLockHeld = -1, kLockRefused = -2;
int tryLock() {
    const std::string path = pathOf(RunStore::kLockFileName);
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
bool writeWith(const RunLink& run) {
    const std::string path = pathOf(RunStore::kFileName);
    if (isSymbolicLink(path)) {
        logLink(path);
        return false;
    }
    std::string text;
    for (const std::string& line : readLines()) {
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

// Tries the oldest waiting run under the lock; false while another copy holds it.
bool tryWaiting() {
    while (!waiting().empty()) {
        const int lock = tryLock();
        if (lock == kLockHeld) return false;
        const RunLink run = waiting().front();
        waiting().erase(waiting().begin());
        if (lock == kLockRefused) {
            eng::log("RunStore: the run of round %d is not kept", run.round);
            continue;
        }
        writeWith(run);
        close(lock);  // lets the lock go
    }
    return true;
}

}  // namespace

// Written as a change of the writable files: a browser first reads in what
// another tab stored, so the runs it kept stay beside this one.
void RunStore::keep(const RunLink& run) {
    eng::Host::getInstance().changeWritableFiles([run] {
        const bool retrying = !waiting().empty();
        waiting().push_back(run);
        if (retrying || tryWaiting()) return;
        eng::log("RunStore: another copy is keeping its run; round %d waits", run.round);
        eng::SceneManager::getInstance().repeatEachStepUntilDone(tryWaiting);
    });
}

void RunStore::keepWaitingBeforeExit() {
    const auto until = std::chrono::steady_clock::now() + kExitWait;
    while (!tryWaiting()) {
        if (std::chrono::steady_clock::now() >= until) {
            eng::log("RunStore: %zu run(s) not kept before the exit", waiting().size());
            waiting().clear();
            return;
        }
        std::this_thread::sleep_for(kExitRetry);
    }
}

void RunStore::setBeforeRename(std::function<void()> hook) { beforeRename() = std::move(hook); }

bool RunStore::find(int round, RunLink& out) {
    const std::vector<std::string> lines = readLines();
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
