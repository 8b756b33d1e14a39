// Small helpers for the tests of sound, files, HTTP and the promotion strip:
// a scratch directory and a local HTTPS server process.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/TempDir.h"

extern char** environ;

namespace services_test {

using test_support::TempDir;

// A Python HTTPS server script started with `args`; it prints "port N"
// once it listens. Stopped (and waited for) with the object.
class HttpsServer {
  public:
    HttpsServer(const std::string& script, std::vector<std::string> args) {
        args.insert(args.begin(), {"python3", script});
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        if (lines == nullptr) return;
        if (std::fscanf(lines, "port %d", &port_) != 1) port_ = 0;
        std::fclose(lines);
    }
    ~HttpsServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace services_test
