// The kept runs beside the save: as safe against another copy of the game
// and against links planted in the data folder as the save itself.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Haikei1.h"
#include "RunLink.h"
#include "RunQuib.h"
#include "RunStore.h"
#include "engine/Host.h"
#include "engine/SceneManager.h"
#include "save_fixture.h"

extern char** environ;

namespace {

// A short run of `round` on this build's course.
RunLink runOf(int round) {
    RunLink run;
    run.round = round;
    run.course = Haikei1::courseDigest(round);
    run.goalStep = 40;
    run.touches = {{1, eng::TouchPhase::Began, 0, eng::Vec2(40, 50)},
                   {30, eng::TouchPhase::Ended, 0, eng::Vec2(40, 50)}};
    return run;
}

// The rounds runs.txt holds, in its order.
std::vector<int> keptRounds(const std::string& dir) {
    std::vector<int> rounds;
    const std::string text = harness::readFile(dir + "/" + RunStore::kFileName);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        RunLink run;
        std::string error;
        rounds.push_back(RunLink::decode(text.substr(start, end - start), run, error) ? run.round
                                                                                      : -1);
    }
    return rounds;
}

// A quib clearing round 2 on `dataDir` in the background, its log (stderr)
// read line by line.
class Copy final {
  public:
    explicit Copy(const std::string& dataDir) {
        int ends[2];
        if (pipe(ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::vector<std::string> args = {
            QUIB_BINARY,  "--headless",
            "--size",     "1x1",
            "--round",    "2",
            "--input",    std::string(QUIB_TEST_SOURCE_DIR) + "/replays/round_02.txt",
            "--frames",   "3000",
            "--data-dir", dataDir};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, QUIB_BINARY, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        log_ = fdopen(ends[0], "r");
    }
    ~Copy() {
        if (pid_ > 0) kill(pid_, SIGKILL);
        wait();
    }
    // Reads the log until a line starts with `prefix`; false if it ends first.
    bool waitForLine(const std::string& prefix) {
        char* line = nullptr;
        size_t size = 0;
        bool found = false;
        while (!found && log_ && getline(&line, &size, log_) > 0) {
            found = std::string(line).rfind(prefix, 0) == 0;
        }
        free(line);
        return found;
    }
    // The exit status once the copy has ended.
    int wait() {
        waitForLine("\x01");
        if (log_) fclose(log_);
        log_ = nullptr;
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    FILE* log_ = nullptr;
};

class RunStoreTest : public SaveFileTest {
  protected:
    void TearDown() override {
        RunStore::setBeforeRename(nullptr);
        eng::SceneManager::getInstance().resetForLaunch();
        SaveFileTest::TearDown();
    }
    std::string file(const char* name) const { return dir_ + "/" + name; }
};

// This process keeps round 1's run and is slow to rename it; meanwhile a
// second copy clears round 2 and finds the lock held. It waits, and once
// this copy's run is in, puts its own beside it.
TEST_F(RunStoreTest, TwoCopiesWithASlowRenameKeepBothRuns) {
    std::unique_ptr<Copy> copy;
    bool copyWaited = false;
    RunStore::setBeforeRename([&] {
        RunStore::setBeforeRename(nullptr);
        copy = std::make_unique<Copy>(dir_);
        copyWaited = copy->waitForLine("RunStore: another copy is keeping its run; round 2 waits");
    });
    RunStore::keep(runOf(1));
    eng::Host::getInstance().finishWritableFileWork();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copyWaited);
    EXPECT_EQ(copy->wait(), 0);
    EXPECT_EQ(keptRounds(dir_), (std::vector<int>{1, 2}));
}

// While another copy holds the lock this one's runs wait, beside the
// frames, and land once the lock is let go.
TEST_F(RunStoreTest, ARunKeptOutByTheLockLandsOnceItGoes) {
    const int other = open(file(RunStore::kLockFileName).c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    RunStore::keep(runOf(3));
    RunStore::keep(runOf(4));
    ASSERT_TRUE(waitForLogStartingWith("RunStore: another copy is keeping its run; round 3 waits"));
    eng::SceneManager::getInstance().step(1.0f / 60);
    EXPECT_EQ(keptRounds(dir_), std::vector<int>{});
    close(other);
    eng::Host::getInstance().finishWritableFileWork();
    EXPECT_EQ(keptRounds(dir_), (std::vector<int>{3, 4}));
}

// A link planted under any name the change uses is never written through:
// the file it points at stays as it was, and the link stays a link.
TEST_F(RunStoreTest, APlantedLinkIsNeverWrittenThrough) {
    std::vector<std::string> everyTemporaryName;
    for (int i = 1; i <= 40; ++i) {
        everyTemporaryName.push_back(std::string(RunStore::kFileName) + "." +
                                     std::to_string(getpid()) + "." + std::to_string(i) + ".tmp");
    }
    const struct {
        std::vector<std::string> planted;
        bool kept;           // whether the run is kept all the same
        std::string logged;  // the start of the line saying why not
    } cases[] = {
        {{RunStore::kFileName}, false, "is a symbolic link"},
        {{RunStore::kLockFileName}, false, "is a symbolic link"},
        // The one name every copy used to write.
        {{std::string(RunStore::kFileName) + ".tmp"}, true, ""},
        // Every name this process would make: none is opened.
        {everyTemporaryName, false, "RunStore: cannot keep the run of round 5"},
    };
    for (const auto& c : cases) {
        const std::string what = c.planted.front();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        harness::TempDir elsewhere;
        const std::string target = elsewhere.file("victim");
        FILE* victim = std::fopen(target.c_str(), "w");
        ASSERT_NE(victim, nullptr);
        std::fputs("the player's own file\n", victim);
        std::fclose(victim);
        for (const std::string& name : c.planted) {
            ASSERT_EQ(symlink(target.c_str(), file(name.c_str()).c_str()), 0) << name;
        }

        log_.clear();
        RunStore::keep(runOf(5));
        eng::Host::getInstance().finishWritableFileWork();
        EXPECT_EQ(harness::readFile(target), "the player's own file\n") << what;
        for (const std::string& name : c.planted) {
            struct stat status;
            ASSERT_EQ(lstat(file(name.c_str()).c_str(), &status), 0) << name;
            EXPECT_TRUE(S_ISLNK(status.st_mode)) << name;
        }
        if (c.kept) {
            EXPECT_EQ(keptRounds(dir_), std::vector<int>{5}) << what;
        } else if (c.logged.rfind("RunStore:", 0) == 0) {
            EXPECT_TRUE(loggedStartingWith(c.logged)) << what;
        } else {
            EXPECT_TRUE(loggedStartingWith("RunStore: " + file(what.c_str()) + " " + c.logged))
                << what;
        }
    }
}

// Under any umask the kept runs are no more open to others than the save.
TEST_F(RunStoreTest, TheKeptRunsHaveTheSavesMode) {
    const mode_t before = umask(0);
    RunStore::keep(runOf(6));
    eng::Host::getInstance().finishWritableFileWork();
    umask(before);
    struct stat status;
    ASSERT_EQ(stat(file(RunStore::kFileName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ASSERT_EQ(stat(file(RunStore::kLockFileName).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

}  // namespace
