// The save file "brimola.db" in the writable directory. Every operation opens
// the file, does its work and closes it again; no connection outlives a call,
// so a process killed at any moment leaves SQLite's own journal to recover.
//
// The SQLite work never runs on a frame: it goes to the host's file thread
// (in a browser, to the page's turn at the files), and its results come back
// at the next steps. Reads give the row as last read, with what still waits.
//
// Other copies of the game may share the file (a second window, another
// browser tab). So a change of progress is never a value read earlier and
// written back: it is kept here as a change (a round opened, launches
// added) and applied to the stored row in one transaction. A change that
// meets a lock held elsewhere is kept in "brimola.db-waiting" beside the
// save, so that neither a kill nor the end of the program loses it, and is
// retried until it lands; the next start applies it before anything is read.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

class DBWrapper final {
  public:
    // Made on first use and kept (never freed) for the life of the process.
    static DBWrapper* getInstance();

    // A connection to the save in `directory` (which ends with "/") that the
    // caller must hand to closeDB, or null (logged) when the file cannot be
    // opened. A save or journal that is itself a symbolic link is refused:
    // the game writes only files of its own. A directory reached through
    // links is the player's own arrangement and is used.
    static sqlite3* openDB(const std::string& directory);
    // False (logged) when SQLite refuses to close; null is accepted and closes nothing.
    static bool closeDB(sqlite3* db);
    // Runs "res/createTable.sql" and inserts the initial progress row unless
    // it is already there. Once per launch, before any progress is read.
    void createTable();

    // Runs `sql` on `db` with sqlite3_exec and returns SQLite's result code;
    // on failure `error` gets SQLite's error text. A null `db` (a file that
    // would not open) fails as SQLITE_CANTOPEN without touching SQLite.
    static int exec(sqlite3* db, const char* sql, std::string& error);

    // The first stored row 1 into `no` and `visitCnt`, as stored (cut only to
    // the int range): SQLITE_ROW, SQLITE_DONE (no such row) or the error,
    // with `db` holding SQLite's error text; `prepared` says whether the
    // query could be prepared at all.
    static int readRow(sqlite3* db, int& no, int& visitCnt, bool& prepared);

    // What this copy wants of the stored row and has not yet written.
    struct Change {
        // The round to open at least; 0 opens none.
        int no = 0;
        // Launches to add to the stored count.
        int visits = 0;

        bool isEmpty() const { return no == 0 && visits == 0; }
        // As the file beside the save holds it: "NO VISITS\n".
        std::string toText() const;
        // False, `out` untouched, when `text` is not such a line.
        static bool fromText(const char* text, Change& out);
        void add(const Change& other);
        // `no` and `visitCnt` as they stand once this change is applied.
        void applyTo(int& no, int& visitCnt) const;
    };
    // Hands `change` to the file thread, after what waits already.
    void change(const Change& change);
    // The row as this copy last read it (the initial row's values before any
    // read), with every change that has not landed yet; asks for a fresh read
    // of the file for the next call.
    void currentRow(int& no, int& visitCnt);
    // Waits for the work handed over so far and takes its results: at
    // start-up, before the first screen is chosen, at the end and in tests.
    // A change that meets a lock then waits on for a retry at a later step.
    void finishWork();
    // Waits for the file to be prepared and the row as the launch found it:
    // at start-up, where the first screen hangs on the count. A lock held
    // elsewhere delays it by the save's wait at most, twice.
    void finishPreparing();
    // The changes not yet handed to the files at all, as the file beside the
    // save would hold them ("" for none): for a page that is going away
    // while its changes wait for its turn at the files, to keep them where
    // its next start puts them beside the save.
    std::string unwrittenText();
    // At the end of the program: one last try of what waits, and what a lock
    // still keeps out is left in the file beside the save for the next start.
    void keepWaitingAtEnd();

    // For tests: runs inside every write, after the stored row is read and
    // before the new one is written (SQLite's write lock held meanwhile).
    static void setBetweenReadAndWrite(std::function<void()> hook);

    DBWrapper(const DBWrapper&) = delete;
    DBWrapper& operator=(const DBWrapper&) = delete;

  private:
    // What one piece of work on the file thread found.
    enum class Work { Prepare, Read, Write };
    struct Outcome {
        Work work = Work::Read;
        std::string directory;
        // The stored row, when it could be read.
        bool rowRead = false;
        int no = 1, visitCnt = 0;
        // A lock held elsewhere kept the change out: it is in the file beside.
        bool lockMet = false;
        // What the file beside the save holds after the work, when known
        // (another copy may hold it past the wait).
        bool asideKnown = true;
        Change aside;
        // A change a lock kept out that could not be put beside the save:
        // this copy keeps it and tries again.
        Change returned;
    };
    static Outcome prepare(const std::string& directory, const std::string& schemaPath);
    static Outcome read(const std::string& directory);
    static Outcome readAfterPreparing(const std::string& directory);
    static Outcome write(const std::string& directory, const Change& change, bool firstTry);

    DBWrapper() = default;
    void sendRead();
    // Hands over what is unsent, an empty change when only the file beside
    // the save is to land.
    void sendWrite();
    // Hands the work to the host, with a step task that takes its outcome.
    void post(bool isChange, std::function<Outcome()> work);
    void deliver(Outcome outcome);
    // False when no work had finished.
    bool takeOutcomes();
    bool isBusy() const { return readsOut_ > 0 || !sent_.empty() || preparesOut_ > 0; }

    // Filled by the file thread, emptied by the main thread.
    std::mutex outcomesMutex_;
    std::condition_variable outcomeArrived_;
    std::vector<Outcome> outcomes_;

    // The rest belongs to the main thread.
    std::string rowDirectory_;  // where row_ was read; "" before any read
    int rowNo_ = 1, rowVisitCnt_ = 0;
    Change aside_;
    // Changes still to hand over (a lock kept them out and the file beside
    // the save could not take them), and those handed over, in order.
    Change unsent_;
    std::deque<Change> sent_;
    int readsOut_ = 0, preparesOut_ = 0;
    bool readWanted_ = false;
    // The last write met a lock: retried at every step until it lands.
    bool retrying_ = false;
    bool polling_ = false;
};
