// Runs the quib binary as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

#include "TempDir.h"

namespace harness {

struct RunResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out, err;
};

// `env` entries ("NAME=value") are set for the child; "NAME=" with no value
// removes NAME. The binary is QUIB_BINARY.
RunResult runQuib(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// The lines of `text` that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix);

using test_support::TempDir;

std::string readFile(const std::string& path);

}  // namespace harness
