// The save file "brimola.db" in the writable directory. Every operation opens
// the file, does its work and closes it again; no connection outlives a call,
// so a process killed at any moment leaves SQLite's own journal to recover.
#pragma once

#include <string>

struct sqlite3;

class DBWrapper final {
  public:
    // Made on first use and kept (never freed) for the life of the process.
    static DBWrapper* getInstance();

    // A connection the caller must hand to closeDB, or null (logged) when the
    // file cannot be opened.
    sqlite3* openDB();
    // False (logged) when SQLite refuses to close; null is accepted and closes nothing.
    bool closeDB(sqlite3* db);
    // Runs "res/createTable.sql" and inserts the initial progress row unless
    // it is already there. Once per launch, before any progress is read.
    void createTable();

    // Runs `sql` on `db` with sqlite3_exec and returns SQLite's result code;
    // on failure `error` gets SQLite's error text. A null `db` (a file that
    // would not open) fails as SQLITE_CANTOPEN without touching SQLite.
    static int exec(sqlite3* db, const char* sql, std::string& error);

    DBWrapper(const DBWrapper&) = delete;
    DBWrapper& operator=(const DBWrapper&) = delete;

  private:
    DBWrapper() = default;
};
