// Opening, closing and preparing the save file, and writing changes of progress.
#include "DBWrapper.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>

#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace {
constexpr const char* kFileName = "brimola.db";
constexpr const char* kSchemaFile = "res/createTable.sql";
// The only row the game uses.
constexpr int kRowId = 1;
// The highest open round: 1 on a fresh install, 21 once every round is clear.
// A file that says otherwise (edited, or from elsewhere) would lock every round.
constexpr int kFirstNo = 1, kLastNo = 21;
// Another copy of the game writes for milliseconds; a backup or a sync tool
// may hold the file for a few seconds. A frame waits that long at most once
// per change: the retries at the following frames do not wait.
constexpr int kBusyTimeoutMs = 3000;

std::function<void()>& betweenReadAndWrite() {
    static std::function<void()> hook;
    return hook;
}

int clampedColumn(sqlite3_stmt* statement, int column, int low, int high) {
    const sqlite3_int64 value = sqlite3_column_int64(statement, column);
    return static_cast<int>(std::clamp<sqlite3_int64>(value, low, high));
}

bool isLock(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A count at the int limits stays there instead of wrapping round.
int addCapped(int count, int added) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(count) + added, INT_MIN,
                                                  INT_MAX));
}

bool isSymbolicLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}
}  // namespace

DBWrapper* DBWrapper::getInstance() {
    // Deliberately never freed: callers may reach it from anywhere until the process ends.
    static DBWrapper* instance = new DBWrapper();
    return instance;
}

sqlite3* DBWrapper::openDB() {
    const std::string path = eng::Files::getInstance().getWritablePath() + kFileName;
    sqlite3* db = nullptr;
    // A link could point the game's writes at any file of the player's.
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                        nullptr) != SQLITE_OK) {
        eng::log("DB OPEN 失敗");
        if (isSymbolicLink(path))
            eng::log("DB: %s はシンボリックリンクのため開かない", path.c_str());
        // SQLite hands back a handle even when the open fails; it must still be closed.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

bool DBWrapper::closeDB(sqlite3* db) {
    if (sqlite3_close(db) != SQLITE_OK) {
        eng::log("DB CLOSE 失敗");
        return false;
    }
    return true;
}

int DBWrapper::exec(sqlite3* db, const char* sql, std::string& error) {
    error.clear();
    if (!db) {
        error = sqlite3_errstr(SQLITE_CANTOPEN);
        return SQLITE_CANTOPEN;
    }
    char* message = nullptr;
    const int result = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (result != SQLITE_OK) error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return result;
}

void DBWrapper::createTable() {
    sqlite3* db = openDB();
    const std::string schema = eng::Files::getInstance().getStringFromFile(kSchemaFile);
    std::string error;
    if (exec(db, schema.c_str(), error) != SQLITE_OK) {
        eng::log("テーブル作成失敗 : %s", error.c_str());
        closeDB(db);
        return;
    }
    char* insert = sqlite3_mprintf("insert into user_table values(%d, %d, %d)", kRowId, 1, 0);
    if (exec(db, insert, error) != SQLITE_OK) {
        eng::log("初期データ 設定済み : %s", error.c_str());
    } else {
        eng::log("初期データ 設定");
    }
    sqlite3_free(insert);
    closeDB(db);
}

int DBWrapper::readRow(sqlite3* db, int& no, int& visitCnt, bool& prepared) {
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(db, "select no, visit_cnt from user_table where id == 1", -1,
                                    &statement, nullptr);
    prepared = result == SQLITE_OK;
    if (prepared) {
        // The first row 1 only: a file that an older build gave a second,
        // initial row 1 keeps its progress in the first.
        result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            no = clampedColumn(statement, 0, kFirstNo, kLastNo);
            visitCnt = clampedColumn(statement, 1, INT_MIN, INT_MAX);
        }
    }
    sqlite3_reset(statement);
    sqlite3_finalize(statement);
    return result;
}

// --- changes of progress ---

void DBWrapper::change(const Change& change) {
    waiting_.no = std::max(waiting_.no, change.no);
    waiting_.visits = addCapped(waiting_.visits, change.visits);
    requestWrite();
}

void DBWrapper::addWaiting(int& no, int& visitCnt) const {
    if (!hasWaiting()) return;
    no = std::max(no, waiting_.no);
    visitCnt = addCapped(visitCnt, waiting_.visits);
}

bool DBWrapper::lastSeen(int& no, int& visitCnt) const {
    if (!seen_) return false;
    no = seenNo_;
    visitCnt = seenVisitCnt_;
    return true;
}

void DBWrapper::rememberSeen(int no, int visitCnt) {
    seenNo_ = no;
    seenVisitCnt_ = visitCnt;
    seen_ = true;
}

void DBWrapper::setBetweenReadAndWrite(std::function<void()> hook) {
    betweenReadAndWrite() = std::move(hook);
}

void DBWrapper::requestWrite() {
    eng::Host::getInstance().changeWritableFiles([this] {
        if (retrying_ || writeWaiting(kBusyTimeoutMs)) return;
        retrying_ = true;
        eng::SceneManager::getInstance().repeatEachStepUntilDone([this] {
            if (!writeWaiting(0)) return false;
            retrying_ = false;
            return true;
        });
    });
}

void DBWrapper::writeWaitingBeforeExit() {
    if (hasWaiting() && !writeWaiting(kBusyTimeoutMs)) {
        eng::log("保存できないまま終了");
    }
}

// The stored row, read and written in one transaction that holds SQLite's
// write lock from the read on: no other copy writes in between, and what
// this copy read earlier never goes back into the file.
bool DBWrapper::writeWaiting(int busyTimeoutMs) {
    if (!hasWaiting()) return true;
    sqlite3* db = openDB();
    if (db) sqlite3_busy_timeout(db, busyTimeoutMs);
    std::string error;
    int result = exec(db, "begin immediate", error);
    int no = kFirstNo, visitCnt = 0;
    int read = SQLITE_OK;
    const char* failure = "UPDATE 失敗";
    if (result == SQLITE_OK) {
        bool prepared = false;
        read = readRow(db, no, visitCnt, prepared);
        if (read != SQLITE_ROW && read != SQLITE_DONE) {
            result = read;
            error = sqlite3_errmsg(db);
        }
    }
    if (result == SQLITE_OK) {
        // A copy: the hook may replace itself.
        if (std::function<void()> hook = betweenReadAndWrite()) hook();
        addWaiting(no, visitCnt);
        char* write =
            read == SQLITE_ROW
                ? sqlite3_mprintf("update user_table set no = %d, visit_cnt = %d where id = %d", no,
                                  visitCnt, kRowId)
                // The row was never made (its insert at start-up failed): make it now.
                : sqlite3_mprintf("insert into user_table values(%d, %d, %d)", kRowId, no,
                                  visitCnt);
        result = exec(db, write, error);
        sqlite3_free(write);
        if (result != SQLITE_OK && read == SQLITE_DONE) {
            failure = "INSERT 失敗";
        } else if (result == SQLITE_OK) {
            result = exec(db, "commit", error);
        }
    }
    if (db && result != SQLITE_OK) sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    closeDB(db);

    if (result == SQLITE_OK) {
        if (retrying_) eng::log("保存完了");
        waiting_ = Change();
        rememberSeen(no, visitCnt);
        if (no > kFirstNo) eng::Host::getInstance().keepWritableFiles();
        return true;
    }
    if (isLock(result)) {
        if (!retrying_) eng::log("保存待ち : %s", error.c_str());
        return false;
    }
    // The file cannot take it (damaged, full, read-only): as before, the change is lost.
    eng::log("%s : %s", failure, error.c_str());
    waiting_ = Change();
    return true;
}
