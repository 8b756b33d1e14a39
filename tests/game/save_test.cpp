// The save file: preparing it, reading and writing the progress row, and the
// files and directories it must survive.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "DBWrapper.h"
#include "UserTable.h"
#include "VisitUtil.h"
#include "save_fixture.h"

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST_F(SaveFileTest, FirstLaunchCreatesTheInitialRowAndLaterLaunchesKeepIt) {
    DBWrapper::getInstance()->createTable();
    settle();
    EXPECT_TRUE(logged("初期データ 設定"));
    UserTable* fresh = UserTable::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getNo(), 1);
    EXPECT_EQ(fresh->getVisitCnt(), 0);

    fresh->setNo(7);
    fresh->setVisitCnt(3);
    fresh->save();
    settle();
    log_.clear();
    DBWrapper::getInstance()->createTable();
    settle();

    // The game's insert of the initial row fails the way the same insert does here.
    const std::string taken = errorOfDirect("insert into user_table values(1, 1, 0)");
    ASSERT_NE(taken, "");
    EXPECT_TRUE(logged("初期データ 設定済み : " + taken));
    EXPECT_FALSE(logged("初期データ 設定"));
    UserTable* later = UserTable::create();
    EXPECT_EQ(later->getNo(), 7);
    EXPECT_EQ(later->getVisitCnt(), 3);
    EXPECT_EQ(queryIntDirect("select count(*) from user_table"), 1);
}

TEST_F(SaveFileTest, EachRecordReadsTheFileWhenMadeAndSavesOnlyRowOne) {
    DBWrapper::getInstance()->createTable();
    settle();
    execDirect("insert into user_table values(2, 50, 60)");
    UserTable* first = UserTable::create();
    UserTable* second = UserTable::create();

    second->setNo(5);
    second->setVisitCnt(9);
    second->save();
    settle();

    EXPECT_EQ(first->getNo(), 1) << "a record is a copy, not a view of the file";
    EXPECT_EQ(UserTable::create()->getNo(), 5);
    EXPECT_EQ(UserTable::create()->getVisitCnt(), 9);
    EXPECT_EQ(queryIntDirect("select no from user_table where id = 2"), 50);
    EXPECT_EQ(queryIntDirect("select visit_cnt from user_table where id = 2"), 60);
}

// Files and directories the game cannot use. Each time the game must go on
// with the initial row's values, log what went wrong, and leave what it found
// exactly as it was.
TEST_F(SaveFileTest, UnusableSaveFileLogsAndGivesTheInitialRow) {
    std::mt19937 noise(7);
    std::string randomBytes(4096, '\0');
    for (char& byte : randomBytes) byte = static_cast<char>(noise());

    struct Case {
        const char* name;
        // Prepares the directory; returns the writable path to use.
        std::function<std::string(const std::string& dir)> arrange;
        // The file whose bytes must not change, relative to the directory ("" for none).
        const char* untouched;
        std::vector<std::string> expectedLog;
    };
    const std::vector<std::string> cannotOpen = {
        "DB OPEN 失敗", sqliteLogLine("テーブル作成失敗", SQLITE_CANTOPEN)};
    const std::vector<std::string> notADatabase = {
        sqliteLogLine("テーブル作成失敗", SQLITE_NOTADB)};
    const Case cases[] = {
        {"a line of text",
         [](const std::string& dir) {
             writeBytes(dir + "/brimola.db", "this is not a save file\n");
             return dir;
         },
         "brimola.db", notADatabase},
        {"4 KiB of noise",
         [&](const std::string& dir) {
             writeBytes(dir + "/brimola.db", randomBytes);
             return dir;
         },
         "brimola.db", notADatabase},
        // Root ignores permission bits, so the directory is made unusable by
        // the file system's shape instead.
        {"writable path is a regular file",
         [](const std::string& dir) {
             writeBytes(dir + "/plain", "occupied");
             return dir + "/plain";
         },
         "plain", cannotOpen},
        {"writable path lies under a regular file",
         [](const std::string& dir) {
             writeBytes(dir + "/plain", "occupied");
             return dir + "/plain/save";
         },
         "plain", cannotOpen},
        {"the save file's name is taken by a directory",
         [](const std::string& dir) {
             std::filesystem::create_directory(dir + "/brimola.db");
             return dir;
         },
         "", cannotOpen},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
        eng::Files::getInstance().setWritablePath(c.arrange(dir_));
        const std::string untouchedPath = dir_ + "/" + c.untouched;
        const std::string before = *c.untouched ? readBytes(untouchedPath) : "";
        log_.clear();

        DBWrapper::getInstance()->createTable();
        UserTable* record = UserTable::create();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getNo(), 1);
        EXPECT_EQ(record->getVisitCnt(), 0);
        record->setNo(12);
        record->save();
        settle();

        for (const std::string& line : c.expectedLog) EXPECT_TRUE(logged(line)) << line;
        EXPECT_TRUE(loggedStartingWith("Assert failed: Select UserTable error."));
        EXPECT_FALSE(loggedStartingWith("初期データ"));
        // The change is tried, and refused by what stands there.
        EXPECT_TRUE(loggedStartingWith("UPDATE 失敗 : "));
        if (*c.untouched) {
            EXPECT_EQ(readBytes(untouchedPath), before);
        }
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/brimola.db-journal"));
        eng::FrameReleasePool::getInstance().drain();
    }
}

// A file that opens but gives no progress row: the record keeps the initial
// row's values rather than whatever memory held.
TEST_F(SaveFileTest, NothingToReadGivesTheInitialRow) {
    struct Case {
        const char* name;
        const char* sql;
        bool assertion;
    };
    const Case cases[] = {
        {"row 1 deleted", "create table user_table(id integer primary key, no, visit_cnt);", false},
        {"only another row",
         "create table user_table(id integer primary key, no, visit_cnt);"
         "insert into user_table values(2, 9, 9);",
         false},
        {"a table without the columns", "create table user_table(id integer primary key, no);",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        std::filesystem::remove(dbPath());
        execDirect(c.sql);
        log_.clear();

        UserTable* record = UserTable::create();
        settle();

        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getNo(), 1);
        EXPECT_EQ(record->getVisitCnt(), 0);
        EXPECT_EQ(loggedStartingWith("Assert failed: Select UserTable error."), c.assertion);
    }
}

// Another process holds the file locked while a record is read: the record
// plays on with the initial values, and its save must not write them over the
// progress that is still on disk.
// A read that meets a lock held past the wait goes on with the row as this
// copy last saw it; what the record then changes is still added to the row
// as stored.
TEST_F(SaveFileTest, RecordReadUnderALockGoesOnFromTheRowLastSeen) {
    DBWrapper::getInstance()->createTable();
    UserTable* stored = UserTable::create();
    stored->setNo(7);
    stored->setVisitCnt(9);
    stored->save();
    settle();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    log_.clear();
    UserTable* unread = UserTable::create();
    settle();
    ASSERT_EQ(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    ASSERT_NE(unread, nullptr);
    EXPECT_TRUE(loggedStartingWith("Assert failed: Select UserTable error."));
    EXPECT_EQ(unread->getNo(), 7);
    EXPECT_EQ(unread->getVisitCnt(), 9);
    unread->setVisitCnt(unread->getVisitCnt() + 1);
    unread->save();
    settle();
    EXPECT_EQ(queryIntDirect("select no from user_table where id = 1"), 7);
    EXPECT_EQ(queryIntDirect("select visit_cnt from user_table where id = 1"), 10);
}

// A child saves the row in a loop and is killed at a random moment, again and
// again. Every time the file must pass SQLite's integrity check and hold the
// last save the child finished or the one it was in the middle of.
TEST_F(SaveFileTest, SurvivesBeingKilledWhileSaving) {
    DBWrapper::getInstance()->createTable();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    constexpr int kRounds = 60;
    // Start from a row that already follows the child's pattern, so that a
    // kill before its first save still finds a consistent row.
    int stored = 1;
    UserTable* initial = UserTable::create();
    initial->setNo(stored);
    initial->setVisitCnt(stored * 3);
    initial->save();
    // The file thread idle: a child forked now starts one of its own.
    settle();
    int killedMidWrite = 0;

    for (int round = 0; round < kRounds; ++round) {
        int finished[2];
        ASSERT_EQ(pipe(finished), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(finished[0]);
            eng::setLogSink(nullptr);
            // Each save opens one more round and adds three launches, as
            // the game's own changes do: relative to the stored row.
            for (int value = stored + 1;; ++value) {
                UserTable* record = UserTable::create();
                record->setNo(value);
                record->setVisitCnt(record->getVisitCnt() + 3);
                record->save();
                settle();
                eng::FrameReleasePool::getInstance().drain();
                if (write(finished[1], &value, sizeof value) != sizeof value) _exit(1);
            }
        }
        close(finished[1]);
        usleep(delayMicros(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        int lastFinished = stored;
        for (int value; read(finished[0], &value, sizeof value) == sizeof value;)
            lastFinished = value;
        close(finished[0]);
        if (std::filesystem::exists(dir_ + "/brimola.db-journal")) ++killedMidWrite;

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "pragma integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);

        // Read directly: the counting runs past the round numbers the game reads back.
        const int no = queryIntDirect("select no from user_table where id = 1");
        ASSERT_TRUE(no == lastFinished || no == lastFinished + 1)
            << "round " << round << ": stored " << no << ", last finished " << lastFinished;
        ASSERT_EQ(queryIntDirect("select visit_cnt from user_table where id = 1"), no * 3)
            << "a torn row";
        stored = no;
    }
    std::printf("%d of %d kills landed inside a write\n", killedMidWrite, kRounds);
    EXPECT_GT(stored, 0) << "the child never finished a save";
}

// Values in the file that the game never writes (an edited or damaged file)
// are used as they stand, cut only to the int range, and a launch writes back
// only what it moved: the count, never the round.
TEST_F(SaveFileTest, StoredValuesAreUsedAsTheyStandAndOnlyTheChangeIsWritten) {
    const struct {
        const char* stored;
        int no, visitCnt;
        // As stored after one more launch.
        long long noAfter, visitCntAfter;
    } cases[] = {
        {"7, 3", 7, 3, 7, 4},
        {"0, 0", 0, 0, 0, 1},
        {"-3, 0", -3, 0, -3, 1},
        {"25, 0", 25, 0, 25, 1},
        // A count at the int limit stays there: nothing is written back.
        {"1099511627776, 1099511627776", INT_MAX, INT_MAX, 1099511627776LL, 1099511627776LL},
    };
    DBWrapper::getInstance()->createTable();
    settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        execDirect(std::string("update user_table set (no, visit_cnt) = (") + c.stored + ")");
        UserTable* record = freshRecord();
        EXPECT_EQ(record->getNo(), c.no);
        EXPECT_EQ(record->getVisitCnt(), c.visitCnt);
        VisitUtil::countUp(1);
        settle();
        EXPECT_EQ(queryInt64Direct("select no from user_table where id = 1"), c.noAfter);
        EXPECT_EQ(queryInt64Direct("select visit_cnt from user_table where id = 1"),
                  c.visitCntAfter);
    }
}

TEST_F(SaveFileTest, SavingWhenTheRowWasNeverMadeMakesIt) {
    execDirect("create table user_table(id integer primary key, no, visit_cnt);");
    UserTable* record = UserTable::create();
    record->setNo(4);
    record->setVisitCnt(2);
    record->save();
    settle();
    EXPECT_EQ(queryIntDirect("select no from user_table where id = 1"), 4);
    EXPECT_EQ(queryIntDirect("select visit_cnt from user_table where id = 1"), 2);
    EXPECT_EQ(queryIntDirect("select count(*) from user_table"), 1);
}

// A save made by an older build or another program, whose table has no key on
// id: launches must never add a second row 1 nor overwrite its progress.
TEST_F(SaveFileTest, TableWithoutAUniqueIdKeepsItsOneRowAndItsProgress) {
    const struct {
        const char* name;
        const char* sql;
        int rowsOfId1;
    } cases[] = {
        {"typed columns, no key",
         "create table user_table(id integer, no integer, visit_cnt integer);"
         "insert into user_table values(1, 7, 50);",
         1},
        {"untyped columns",
         "create table user_table(id, no, visit_cnt);"
         "insert into user_table values(1, 7, 50);",
         1},
        // What such a file became under a build that added the row each start.
        {"already a second row 1",
         "create table user_table(id, no, visit_cnt);"
         "insert into user_table values(1, 7, 50);"
         "insert into user_table values(1, 1, 0);",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        std::filesystem::remove(dbPath());
        execDirect(c.sql);
        for (int launch = 1; launch <= 3; ++launch) {
            DBWrapper::getInstance()->createTable();
            VisitUtil::countUp(1);
            settle();
        }
        EXPECT_EQ(queryIntDirect("select count(*) from user_table where id = 1"), c.rowsOfId1);
        UserTable* record = freshRecord();
        EXPECT_EQ(record->getNo(), 7);
        EXPECT_EQ(record->getVisitCnt(), 53);
    }
}

// Another process holding the file for a moment: the save waits for it.
TEST_F(SaveFileTest, SaveWaitsBrieflyForAnotherProcessToLetGo) {
    DBWrapper::getInstance()->createTable();
    settle();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread holder([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    });
    UserTable* record = UserTable::create();
    record->setNo(6);
    record->save();
    settle();
    holder.join();
    sqlite3_close(other);
    EXPECT_FALSE(loggedStartingWith("UPDATE 失敗"));
    EXPECT_EQ(queryIntDirect("select no from user_table where id = 1"), 6);
}
