/*
 * Runs the quib binary as a child process and gives back its exit code with all it wrote to the
 * two output streams. The streams go to files in a temporary directory, so a child that writes a
 * lot cannot block on a full pipe.
 */
#include "RunQuib.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace harness {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

RunResult runQuib(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    RunResult result;
    pid_t child = fork();
    if (child == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        for (const std::string& entry : env) {
            // Splits at the first equals sign, so A=b=c sets A to b=c. An entry with nothing after
            // the sign, such as A=, removes the variable.
            std::string::size_type eq = entry.find('=');
            std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        std::string binary = QUIB_BINARY;
        argv.push_back(binary.data());
        // The argument list points into these strings, so they must stay unchanged until execv.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    // A child killed by a signal leaves exitCode at its initial value.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

}  // namespace harness
