// The progress record: row 1 of user_table.
#include "UserTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "DBWrapper.h"
#include "engine/Log.h"

namespace {
// The only row the game uses.
constexpr int kRowId = 1;
// The highest open round: 1 on a fresh install, 21 once every round is clear.
// A file that says otherwise (edited, or from elsewhere) would lock every round.
constexpr int kFirstNo = 1, kLastNo = 21;

int clampedColumn(sqlite3_stmt* statement, int column, int low, int high) {
    const sqlite3_int64 value = sqlite3_column_int64(statement, column);
    return static_cast<int>(std::clamp<sqlite3_int64>(value, low, high));
}
}  // namespace

UserTable* UserTable::create() { return eng::finishCreate(new (std::nothrow) UserTable()); }

UserTable::UserTable() { select(); }

void UserTable::select() {
    DBWrapper* wrapper = DBWrapper::getInstance();
    sqlite3* db = wrapper->openDB();
    sqlite3_stmt* statement = nullptr;
    const int prepared =
        db ? sqlite3_prepare_v2(db, "select no, visit_cnt from user_table where id == 1", -1,
                                &statement, nullptr)
           : SQLITE_CANTOPEN;
    ENG_ASSERT(prepared == SQLITE_OK, "Select UserTable error.");
    if (prepared == SQLITE_OK) {
        // The first row 1 only: a file that an older build gave a second,
        // initial row 1 keeps its progress in the first.
        int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_ROW) {
            no_ = clampedColumn(statement, 0, kFirstNo, kLastNo);
            visitCnt_ = clampedColumn(statement, 1, INT_MIN, INT_MAX);
        }
        read_ = stepped == SQLITE_ROW || stepped == SQLITE_DONE;
        // A lock held elsewhere or an I/O error: the stored row is still there.
        if (!read_) eng::log("Select UserTable error: %s", sqlite3_errmsg(db));
    }
    sqlite3_reset(statement);
    sqlite3_finalize(statement);
    wrapper->closeDB(db);
}

void UserTable::save() {
    // The initial values of a record that could not be read would overwrite
    // the real progress.
    if (!read_) return;
    DBWrapper* wrapper = DBWrapper::getInstance();
    sqlite3* db = wrapper->openDB();
    // One statement in autocommit mode is one transaction: a kill mid-write
    // leaves a journal that the next open rolls back to the old row.
    char* update = sqlite3_mprintf("update user_table set no = %d, visit_cnt = %d where id = %d",
                                   no_, visitCnt_, kRowId);
    std::string error;
    if (DBWrapper::exec(db, update, error) != SQLITE_OK) {
        eng::log("UPDATE 失敗 : %s", error.c_str());
    } else if (sqlite3_changes(db) == 0) {
        // The row was never made (its insert at start-up failed): make it now.
        char* insert =
            sqlite3_mprintf("insert into user_table values(%d, %d, %d)", kRowId, no_, visitCnt_);
        if (DBWrapper::exec(db, insert, error) != SQLITE_OK) {
            eng::log("INSERT 失敗 : %s", error.c_str());
        }
        sqlite3_free(insert);
    }
    sqlite3_free(update);
    wrapper->closeDB(db);
}
