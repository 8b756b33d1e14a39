// Opening, closing and preparing the save file.
#include "DBWrapper.h"

#include <sqlite3.h>

#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"

namespace {
constexpr const char* kFileName = "brimola.db";
constexpr const char* kSchemaFile = "res/createTable.sql";
// Another process holding the file (a second copy of the game, a backup)
// usually lets go within this long; waiting longer would hold up a frame.
constexpr int kBusyTimeoutMs = 300;
}  // namespace

DBWrapper* DBWrapper::getInstance() {
    // Deliberately never freed: callers may reach it from anywhere until the process ends.
    static DBWrapper* instance = new DBWrapper();
    return instance;
}

sqlite3* DBWrapper::openDB() {
    const std::string path = eng::Files::getInstance().getWritablePath() + kFileName;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        eng::log("DB OPEN 失敗");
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
    if (db) eng::Host::getInstance().writableFilesChanged();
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
    char* insert = sqlite3_mprintf("insert into user_table values(%d, %d, %d)", 1, 1, 0);
    if (exec(db, insert, error) != SQLITE_OK) {
        eng::log("初期データ 設定済み : %s", error.c_str());
    } else {
        eng::log("初期データ 設定");
    }
    sqlite3_free(insert);
    closeDB(db);
}
