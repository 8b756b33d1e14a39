// The latest clear of each round, kept as run links in one file beside the
// save in the writable directory ("runs.txt", one link a line, the latest
// clear last): the save file's table stays as it is, and a browser keeps the
// file in its storage with the rest of the writable directory.
//
// Copies of the game running side by side share the file: a change takes
// the lock file "runs.txt.lock", reads the kept runs, puts its own in and
// renames a new file over the old, so no copy writes back what it read
// before another's change. A copy that finds the lock held waits for it on
// the host's file thread, a few seconds at most, never on a frame.
#pragma once

#include <functional>
#include <string>

#include "RunLink.h"

class RunStore final {
  public:
    RunStore() = delete;

    static constexpr const char* kFileName = "runs.txt";
    static constexpr const char* kLockFileName = "runs.txt.lock";

    // Keeps `run` as its round's latest clear, beside the frames; logged
    // when it cannot be written or another copy holds the lock too long.
    static void keep(const RunLink& run);
    // The latest clear of `round`, or of any round when `round` is 0. False
    // when there is none this build can play (a kept run of another course
    // is passed over).
    static bool find(int round, RunLink& out);
    // The address of that run on the web game, or "" when there is none.
    static std::string addressOf(int round);

    // For tests: runs inside every change, with the lock held, after the new
    // file is written and before it is renamed over the old one.
    static void setBeforeRename(std::function<void()> hook);
};
