// The progress record: row 1 of user_table.
#include "UserTable.h"

#include <algorithm>
#include <climits>
#include <new>

#include "DBWrapper.h"

UserTable* UserTable::create() { return eng::finishCreate(new (std::nothrow) UserTable()); }

UserTable::UserTable() { select(); }

void UserTable::select() {
    // The file itself is read off the frame; what this copy changed and
    // could not write yet is part of its progress.
    DBWrapper::getInstance()->currentRow(no_, visitCnt_);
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
    if (change.isEmpty()) return;
    DBWrapper::getInstance()->change(change);
}
