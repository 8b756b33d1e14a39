// The save file "brimola.db" in the writable directory. Every operation opens
// the file, does its work and closes it again; no connection outlives a call,
// so a process killed at any moment leaves SQLite's own journal to recover.
//
// Other copies of the game may share the file (a second window, another
// browser tab). So a change of progress is never a value read earlier and
// written back: it is kept here as a change (a round opened, launches
// added) and applied to the stored row in one transaction. A change that
// meets a lock held elsewhere stays here, and reads see it, until it lands.
#pragma once

#include <functional>
#include <string>

struct sqlite3;

class DBWrapper final {
  public:
    // Made on first use and kept (never freed) for the life of the process.
    static DBWrapper* getInstance();

    // A connection the caller must hand to closeDB, or null (logged) when the
    // file cannot be opened. A save that is a symbolic link is refused: the
    // game writes only a file of its own.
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

    // The first stored row 1 into `no` and `visitCnt`, each read into its
    // range: SQLITE_ROW, SQLITE_DONE (no such row) or the error, with `db`
    // holding SQLite's error text; `prepared` says whether the query could
    // be prepared at all.
    static int readRow(sqlite3* db, int& no, int& visitCnt, bool& prepared);

    // What this copy wants of the stored row and has not yet written.
    struct Change {
        // The round to open at least; 0 opens none.
        int no = 0;
        // Launches to add to the stored count.
        int visits = 0;
    };
    // Adds `change` to what is still to be written and writes it all: at
    // once, waiting a few seconds for a lock held elsewhere, else on the
    // following frames until it lands.
    void change(const Change& change);
    // `no` and `visitCnt` as they will stand once the waiting change lands.
    void addWaiting(int& no, int& visitCnt) const;
    // The row as this copy last read or wrote it, for a read that meets a
    // lock; false when it has never seen the file.
    bool lastSeen(int& no, int& visitCnt) const;
    void rememberSeen(int no, int visitCnt);
    // One last try, waiting for a lock, before the process ends.
    void writeWaitingBeforeExit();

    // For tests: runs inside every write, after the stored row is read and
    // before the new one is written (SQLite's write lock held meanwhile).
    static void setBetweenReadAndWrite(std::function<void()> hook);

    DBWrapper(const DBWrapper&) = delete;
    DBWrapper& operator=(const DBWrapper&) = delete;

  private:
    DBWrapper() = default;
    // Tries to write the waiting change; false while a lock keeps it out.
    bool writeWaiting(int busyTimeoutMs);
    void requestWrite();
    bool hasWaiting() const { return waiting_.no != 0 || waiting_.visits != 0; }

    Change waiting_;
    // Retried at every frame while true.
    bool retrying_ = false;
    int seenNo_ = 0, seenVisitCnt_ = 0;
    bool seen_ = false;
};
