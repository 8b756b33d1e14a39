// The latest clear of each round, kept as run links in one file beside the
// save in the writable directory ("runs.txt", one link a line, the latest
// clear last): the save file's table stays as it is, and a browser keeps the
// file in its storage with the rest of the writable directory.
#pragma once

#include <string>

#include "RunLink.h"

class RunStore final {
  public:
    RunStore() = delete;

    static constexpr const char* kFileName = "runs.txt";

    // Keeps `run` as its round's latest clear; logged when it cannot be written.
    static void keep(const RunLink& run);
    // The latest clear of `round`, or of any round when `round` is 0. False
    // when there is none this build can play (a kept run of another course
    // is passed over).
    static bool find(int round, RunLink& out);
    // The address of that run on the web game, or "" when there is none.
    static std::string addressOf(int round);
};
