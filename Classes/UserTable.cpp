// The progress record: row 1 of user_table.
#include "UserTable.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <new>

#include "DBWrapper.h"
#include "engine/Log.h"

UserTable* UserTable::create() { return eng::finishCreate(new (std::nothrow) UserTable()); }

UserTable::UserTable() { select(); }

void UserTable::select() {
    DBWrapper* wrapper = DBWrapper::getInstance();
    sqlite3* db = wrapper->openDB();
    bool prepared = false;
    const int read = db ? DBWrapper::readRow(db, no_, visitCnt_, prepared) : SQLITE_CANTOPEN;
    ENG_ASSERT(prepared, "Select UserTable error.");
    if (read == SQLITE_ROW) wrapper->rememberSeen(no_, visitCnt_);
    if (read != SQLITE_ROW && read != SQLITE_DONE) {
        // A lock held past the wait or an I/O error: the stored row is still
        // there, and this copy goes on with the row as it last saw it.
        if (prepared) eng::log("Select UserTable error: %s", sqlite3_errmsg(db));
        wrapper->lastSeen(no_, visitCnt_);
    }
    wrapper->closeDB(db);
    // What this copy changed and could not write yet is part of its progress.
    wrapper->addWaiting(no_, visitCnt_);
    readNo_ = no_;
    readVisitCnt_ = visitCnt_;
}

void UserTable::save() {
    // Only what this record changed goes to the file, applied to the row as
    // it is stored then: another copy may have changed it since the read.
    DBWrapper::Change change;
    if (no_ != readNo_) change.no = no_;
    change.visits = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(visitCnt_) - readVisitCnt_, INT_MIN, INT_MAX));
    readNo_ = no_;
    readVisitCnt_ = visitCnt_;
    if (change.no == 0 && change.visits == 0) return;
    DBWrapper::getInstance()->change(change);
}
