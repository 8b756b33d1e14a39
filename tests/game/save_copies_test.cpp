// Two or more copies of the game on one save file: this process is one copy,
// the quib binary the others. Whatever the order of their reads and writes,
// a cleared round stays open and every launch is counted.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "DBWrapper.h"
#include "RunQuib.h"
#include "UserTable.h"
#include "replay_support.h"
#include "save_fixture.h"

extern char** environ;

namespace {

const std::string kRound1Replay = std::string(QUIB_TEST_SOURCE_DIR) + "/replays/round_01.txt";

// A quib that plays round 1's replay to its goal on `dataDir`, launch and clear.
std::vector<std::string> clearRound1(const std::string& dataDir) {
    return {"--headless", "--round", "1",          "--input", kRound1Replay,
            "--frames",   "1300",    "--data-dir", dataDir};
}

// A quib started in the background, its log (stderr) read line by line.
class Copy final {
  public:
    explicit Copy(const std::vector<std::string>& args) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<std::string> argv = {QUIB_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& arg : argv) raw.push_back(arg.data());
        raw.push_back(nullptr);
        if (posix_spawn(&pid_, QUIB_BINARY, &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        log_ = fdopen(pipeEnds[0], "r");
    }
    ~Copy() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
        if (log_) fclose(log_);
    }

    // Reads the log until a line starts with `prefix`; false if it ends first.
    bool waitForLine(const std::string& prefix) {
        char* line = nullptr;
        size_t size = 0;
        bool found = false;
        while (!found && log_ && getline(&line, &size, log_) > 0) {
            lines_.push_back(line);
            found = lines_.back().rfind(prefix, 0) == 0;
        }
        free(line);
        return found;
    }
    // The exit status once the copy has ended, its log read to the end.
    int wait() {
        waitForLine("\x01");
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool logged(const std::string& prefix) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }

  private:
    pid_t pid_ = -1;
    FILE* log_ = nullptr;
    std::vector<std::string> lines_;
};

class SaveCopiesTest : public SaveFileTest {
  protected:
    void SetUp() override {
        SaveFileTest::SetUp();
        DBWrapper::getInstance()->createTable();
        settle();
        execDirect("update user_table set no = 1, visit_cnt = 20");
    }
    void TearDown() override {
        DBWrapper::setBetweenReadAndWrite(nullptr);
        SaveFileTest::TearDown();
    }
    int storedNo() const { return queryIntDirect("select no from user_table where id = 1"); }
    int storedVisits() const {
        return queryIntDirect("select visit_cnt from user_table where id = 1");
    }
};

// This copy counts a launch from a row it read before the other copy
// launched and cleared round 1, as a copy stopped in a debugger between
// reading and saving would.
TEST_F(SaveCopiesTest, CopyThatReadBeforeAnotherClearedKeepsTheClear) {
    UserTable* record = UserTable::create();
    record->setVisitCnt(record->getVisitCnt() + 1);

    harness::RunResult other = harness::runQuib(clearRound1(dir_));
    ASSERT_EQ(other.exitCode, 0) << other.err;
    ASSERT_EQ(storedNo(), 2);
    ASSERT_EQ(storedVisits(), 21);

    record->save();
    settle();
    EXPECT_EQ(storedNo(), 2) << "round 2 was locked again";
    EXPECT_EQ(storedVisits(), 22);
}

// This copy stops inside its write, holding the file: the other copy's
// launch and clear wait for it and land once it has written.
TEST_F(SaveCopiesTest, CopyStoppedInsideItsWriteHoldsTheOtherOffUntilItIsDone) {
    std::unique_ptr<Copy> other;
    DBWrapper::setBetweenReadAndWrite([&] {
        DBWrapper::setBetweenReadAndWrite(nullptr);
        other = std::make_unique<Copy>(clearRound1(dir_));
        ASSERT_TRUE(other->waitForLine("保存待ち : ")) << "the other copy never met the lock";
    });
    UserTable* record = UserTable::create();
    record->setVisitCnt(record->getVisitCnt() + 1);
    record->save();
    settle();
    ASSERT_NE(other, nullptr);
    // The other copy may land its own the moment this one lets go.
    EXPECT_GE(storedVisits(), 21) << "this copy's launch";

    EXPECT_EQ(other->wait(), 0);
    EXPECT_TRUE(other->logged("保存完了"));
    EXPECT_EQ(storedNo(), 2);
    EXPECT_EQ(storedVisits(), 22);
}

// Launches started together, each counting itself on one save: in the file,
// or, where the others' locks kept it out to the end, beside it for the next
// start, which lands it.
TEST_F(SaveCopiesTest, LaunchesStartedTogetherAreEachCounted) {
    constexpr int kLaunches = 30;
    std::vector<std::unique_ptr<Copy>> copies;
    for (int i = 0; i < kLaunches; ++i) {
        copies.push_back(std::make_unique<Copy>(
            std::vector<std::string>{"--headless", "--frames", "2", "--data-dir", dir_}));
    }
    for (auto& copy : copies) EXPECT_EQ(copy->wait(), 0);
    Copy last({"--headless", "--frames", "2", "--data-dir", dir_});
    EXPECT_EQ(last.wait(), 0);
    EXPECT_EQ(storedVisits(), 20 + kLaunches + 1);
    EXPECT_FALSE(std::filesystem::exists(dbPath() + "-waiting"));
    EXPECT_EQ(storedNo(), 1);
}

// A save file that is a symbolic link is never opened: the game goes on
// with the initial row and the file the link names keeps every byte.
TEST_F(SaveCopiesTest, SaveThatIsASymbolicLinkIsRefused) {
    const std::string elsewhere = dir_ + "/elsewhere.db";
    std::filesystem::rename(dbPath(), elsewhere);
    std::filesystem::create_symlink(elsewhere, dbPath());
    const std::string before = harness::readFile(elsewhere);
    log_.clear();

    DBWrapper::getInstance()->createTable();
    UserTable* record = UserTable::create();
    EXPECT_EQ(record->getNo(), 1);
    EXPECT_EQ(record->getVisitCnt(), 0);
    record->setNo(5);
    record->save();
    settle();

    EXPECT_TRUE(logged("DB OPEN 失敗"));
    EXPECT_TRUE(logged("DB: " + dbPath() + " はシンボリックリンクのため開かない"));
    EXPECT_EQ(harness::readFile(elsewhere), before);
    EXPECT_TRUE(std::filesystem::is_symlink(dbPath()));
}

// A data folder reached through linked directories is the player's own
// arrangement (a phone's per-user data path is one): the save is kept there.
// A journal that is itself a link is refused as the save would be, and the
// file it names keeps every byte.
TEST(SaveThroughLinks, LinkedFoldersKeepTheSaveAndALinkedJournalIsRefused) {
    harness::TempDir root;
    namespace fs = std::filesystem;
    fs::create_directory(root.file("real"));
    fs::create_directory_symlink(root.file("real"), root.file("link"));
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        // Where the save must be, through no link.
        std::string savedIn;
    } cases[] = {
        {"--data-dir through a linked folder",
         clearRound1(root.file("link") + "/data"),
         {},
         root.file("real") + "/data"},
        {"HOME a link, no XDG_DATA_HOME",
         {"--headless", "--round", "1", "--input", kRound1Replay, "--frames", "1300"},
         {"HOME=" + root.file("link"), "XDG_DATA_HOME="},
         root.file("real") + "/.local/share/quib"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const harness::RunResult run = harness::runQuib(c.args, c.env);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("DB OPEN 失敗"), std::string::npos) << run.err;
        EXPECT_EQ(replays::savedOpenRound(c.savedIn), 2);
    }

    const std::string data = root.file("real") + "/journal";
    ASSERT_EQ(harness::runQuib({"--headless", "--frames", "2", "--data-dir", data}).exitCode, 0);
    const std::string target = root.file("elsewhere");
    std::ofstream(target) << "the player's own file\n";
    fs::create_symlink(target, data + "/brimola.db-journal");
    const harness::RunResult run = harness::runQuib(clearRound1(data));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.err.find("DB: " + data + "/brimola.db-journal はシンボリックリンクのため開かない"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(harness::readFile(target), "the player's own file\n");
    EXPECT_TRUE(fs::is_symlink(data + "/brimola.db-journal"));
}

// Another program holds the save locked past this copy's end: the clear and
// the launch wait beside the save, and the next start, the lock gone, lands
// them before it reads anything.
TEST_F(SaveCopiesTest, WhatALockKeptOutToTheEndLandsAtTheNextStart) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    const harness::RunResult locked = harness::runQuib(clearRound1(dir_));
    EXPECT_EQ(locked.exitCode, 0) << locked.err;
    EXPECT_EQ(harness::linesStartingWith(locked.out, "result:"),
              std::vector<std::string>{"result: goal frame=969 round=1"});
    EXPECT_TRUE(std::filesystem::exists(dbPath() + "-waiting"));
    ASSERT_EQ(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(storedNo(), 1);
    EXPECT_EQ(storedVisits(), 20);

    const std::string dump = dir_ + "/select.json";
    const harness::RunResult next =
        harness::runQuib({"--headless", "--frames", "2", "--data-dir", dir_, "--dump-scene", dump});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(storedNo(), 2);
    EXPECT_EQ(storedVisits(), 22) << "both launches";
    EXPECT_FALSE(std::filesystem::exists(dbPath() + "-waiting"));
    EXPECT_NE(harness::readFile(dump).find("\"TitleLayer\""), std::string::npos);
}

}  // namespace
