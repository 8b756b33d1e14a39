// A fresh save directory per test, the schema from the source tree, and the
// log captured line by line.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DBWrapper.h"
#include "TempDir.h"
#include "UserTable.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/RefCounted.h"

// One of the game's save-file log lines: its own text, then SQLite's own
// description of `code`, asked of the SQLite the game is linked with rather
// than written out, since its wording is that library's, not ours.
inline std::string sqliteLogLine(const std::string& ours, int code) {
    return ours + " : " + sqlite3_errstr(code);
}

class SaveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty());
        eng::Files& files = eng::Files::getInstance();
        files.setResourceRoots({std::string(QUIB_TEST_SOURCE_DIR) + "/../Resources"});
        files.setWritablePath(dir_);
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.push_back(line);
        });
    }

    void TearDown() override {
        settle();
        eng::FrameReleasePool::getInstance().drain();
        eng::setLogSink(nullptr);
    }

    std::string dbPath() const { return dir_ + "/brimola.db"; }

    // The save's work off the frame, done and its results taken, so that the
    // file and the log show it.
    static void settle() { DBWrapper::getInstance()->finishWork(); }
    // A record made once the file has been read again: what another program
    // wrote meanwhile is in it.
    static UserTable* freshRecord() {
        UserTable::create();
        settle();
        return UserTable::create();
    }

    // The file thread logs too: its lines are taken under the lock.
    bool logged(const std::string& line) const {
        std::lock_guard<std::mutex> lock(logMutex_);
        return std::find(log_.begin(), log_.end(), line) != log_.end();
    }
    bool loggedStartingWith(const std::string& prefix) const {
        std::lock_guard<std::mutex> lock(logMutex_);
        return std::any_of(log_.begin(), log_.end(),
                           [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    // Waits for work beside the frames to log a line starting with
    // `prefix`; false when none comes within a bound generous for a loaded machine.
    bool waitForLogStartingWith(const std::string& prefix) const {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!loggedStartingWith(prefix)) {
            if (std::chrono::steady_clock::now() > bound) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A copy of the game may be writing meanwhile: the direct reads and
    // writes wait for it as any well-behaved program would.
    static constexpr int kDirectBusyTimeoutMs = 10000;

    // Runs SQL on the file directly, outside the game's code.
    void execDirect(const std::string& sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, kDirectBusyTimeoutMs);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    // What SQLite says when `sql` fails on the file, run directly; "" if it succeeds.
    std::string errorOfDirect(const std::string& sql) const {
        sqlite3* db = nullptr;
        std::string said;
        if (sqlite3_open(dbPath().c_str(), &db) == SQLITE_OK &&
            sqlite3_busy_timeout(db, kDirectBusyTimeoutMs) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            said = sqlite3_errmsg(db);
        }
        sqlite3_close(db);
        return said;
    }

    // The first column of the first row of `sql`, read directly; -1 if none.
    int queryIntDirect(const std::string& sql) const {
        return static_cast<int>(queryInt64Direct(sql));
    }
    long long queryInt64Direct(const std::string& sql) const {
        sqlite3* db = nullptr;
        sqlite3_stmt* statement = nullptr;
        long long value = -1;
        if (sqlite3_open(dbPath().c_str(), &db) == SQLITE_OK &&
            sqlite3_busy_timeout(db, kDirectBusyTimeoutMs) == SQLITE_OK &&
            sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return value;
    }

    // Removed as the case ends, after TearDown has let the save's work finish.
    test_support::TempDir temp_;
    const std::string dir_ = temp_.path();
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
};
