// Opening, closing and preparing the save file, and writing changes of progress.
#include "DBWrapper.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"
#include "engine/Quote.h"
#include "engine/SceneManager.h"

namespace {
constexpr const char* kFileName = "brimola.db";
constexpr const char* kJournalSuffix = "-journal";
// The changes a lock kept out, beside the save: "NO VISITS\n".
constexpr const char* kAsideSuffix = "-waiting";
constexpr const char* kSchemaFile = "res/createTable.sql";
constexpr size_t kMaxSchemaBytes = 64 * 1024;
// The only row the game uses.
constexpr int kRowId = 1;
// The initial row's values.
constexpr int kFirstNo = 1, kFirstVisitCnt = 0;
// Another copy of the game writes for milliseconds; a backup or a sync tool
// may hold the file for longer. A try on the file thread waits this long,
// then gives the main thread the chance to hand over more and tries again.
constexpr int kBusyTimeoutMs = 250;

std::function<void()>& betweenReadAndWrite() {
    static std::function<void()> hook;
    return hook;
}

bool isLock(int result) {
    const int primary = result & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// A count at the int limits stays there instead of wrapping round.
int addCapped(int count, int added) {
    return static_cast<int>(
        std::clamp<long long>(static_cast<long long>(count) + added, INT_MIN, INT_MAX));
}

bool isSymbolicLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// The file beside the save, held with an exclusive lock (flock) while this
// copy reads, lands or adds to what it keeps. The lock is waited for as long
// as the save's own at most, so a copy stopped while holding it delays the
// others' file threads, never stops them. Never follows a link.
class AsideFile final {
  public:
    AsideFile(const std::string& path, bool create, int waitMs) : path_(path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            fd_ =
                open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
            if (fd_ < 0) {
                if (errno == ELOOP)
                    eng::log("DB: %s はシンボリックリンクのため開かない",
                             eng::escapeForMessage(path).c_str());
                return;
            }
            while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                if ((errno != EWOULDBLOCK && errno != EINTR) ||
                    std::chrono::steady_clock::now() >= deadline) {
                    close(fd_);
                    fd_ = -1;
                    busy_ = errno == EWOULDBLOCK;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Another copy may have landed and removed the file meanwhile:
            // what is added must go to the file that stands at the path.
            struct stat held, standing;
            if (fstat(fd_, &held) == 0 && lstat(path.c_str(), &standing) == 0 &&
                held.st_ino == standing.st_ino && held.st_dev == standing.st_dev) {
                return;
            }
            close(fd_);
            fd_ = -1;
            if (!create) return;
        }
    }
    ~AsideFile() {
        if (fd_ >= 0) close(fd_);
    }
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Another copy held it past the wait.
    bool isBusy() const { return busy_; }

    DBWrapper::Change read() const {
        DBWrapper::Change kept;
        char text[64] = {};
        const ssize_t got = fd_ >= 0 ? pread(fd_, text, sizeof text - 1, 0) : 0;
        if (got > 0 && !DBWrapper::Change::fromText(text, kept)) {
            eng::log("DB: %s を読めない", eng::escapeForMessage(path_).c_str());
        }
        return kept;
    }

    bool write(const DBWrapper::Change& kept) const {
        const std::string text = kept.toText();
        return fd_ >= 0 && ftruncate(fd_, 0) == 0 &&
               pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
               fsync(fd_) == 0;
    }

    // Once what it kept has landed; the lock still held keeps the others out until then.
    void remove() const {
        if (fd_ >= 0) unlink(path_.c_str());
    }

  private:
    std::string path_;
    int fd_ = -1;
    bool busy_ = false;
};

std::string asidePath(const std::string& directory) { return directory + kFileName + kAsideSuffix; }

}  // namespace

void DBWrapper::Change::add(const Change& other) {
    no = std::max(no, other.no);
    visits = addCapped(visits, other.visits);
}

std::string DBWrapper::Change::toText() const {
    return std::to_string(no) + " " + std::to_string(visits) + "\n";
}

bool DBWrapper::Change::fromText(const char* text, Change& out) {
    int readNo = 0, readVisits = 0;
    char end = 0;
    if (std::sscanf(text, "%d %d%c", &readNo, &readVisits, &end) != 3 || end != '\n') return false;
    out.no = readNo;
    out.visits = readVisits;
    return true;
}

void DBWrapper::Change::applyTo(int& storedNo, int& storedVisitCnt) const {
    if (no != 0 && no > storedNo) storedNo = no;
    storedVisitCnt = addCapped(storedVisitCnt, visits);
}

DBWrapper* DBWrapper::getInstance() {
    // Deliberately never freed: callers may reach it from anywhere until the process ends.
    static DBWrapper* instance = new DBWrapper();
    return instance;
}

sqlite3* DBWrapper::openDB(const std::string& directory) {
    const std::string path = directory + kFileName;
    // A link could point the game's writes at any file of the player's; the
    // journal is written as often as the save itself.
    for (const std::string& file : {path, path + kJournalSuffix}) {
        if (isSymbolicLink(file)) {
            eng::log("DB OPEN 失敗");
            eng::log("DB: %s はシンボリックリンクのため開かない",
                     eng::escapeForMessage(file).c_str());
            return nullptr;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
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
            const auto column = [statement](int index) {
                return static_cast<int>(std::clamp<sqlite3_int64>(
                    sqlite3_column_int64(statement, index), INT_MIN, INT_MAX));
            };
            no = column(0);
            visitCnt = column(1);
        }
    }
    sqlite3_reset(statement);
    sqlite3_finalize(statement);
    return result;
}

void DBWrapper::setBetweenReadAndWrite(std::function<void()> hook) {
    betweenReadAndWrite() = std::move(hook);
}

// --- the work on the file thread ---

DBWrapper::Outcome DBWrapper::prepare(const std::string& directory, const std::string& schemaPath) {
    sqlite3* db = openDB(directory);
    std::string schema, error;
    if (!eng::Files::readBoundedFile(schemaPath, kMaxSchemaBytes, schema, error)) {
        eng::log("DB: %s を読めない : %s", kSchemaFile, error.c_str());
    }
    if (exec(db, schema.c_str(), error) != SQLITE_OK) {
        eng::log("テーブル作成失敗 : %s", error.c_str());
        closeDB(db);
        return readAfterPreparing(directory);
    }
    char* insert = sqlite3_mprintf("insert into user_table values(%d, %d, %d)", kRowId, kFirstNo,
                                   kFirstVisitCnt);
    if (exec(db, insert, error) != SQLITE_OK) {
        eng::log("初期データ 設定済み : %s", error.c_str());
    } else {
        eng::log("初期データ 設定");
    }
    sqlite3_free(insert);
    closeDB(db);
    return readAfterPreparing(directory);
}

// The first screen is chosen from the row as the launch found it.
DBWrapper::Outcome DBWrapper::readAfterPreparing(const std::string& directory) {
    Outcome outcome = read(directory);
    outcome.work = Work::Prepare;
    return outcome;
}

DBWrapper::Outcome DBWrapper::read(const std::string& directory) {
    Outcome outcome;
    outcome.directory = directory;
    // Held while the row is read: a copy landing what it keeps cannot slip in between.
    const AsideFile aside(asidePath(directory), false, kBusyTimeoutMs);
    outcome.asideKnown = !aside.isBusy();
    outcome.aside = aside.read();
    sqlite3* db = openDB(directory);
    bool prepared = false;
    const int result = db ? readRow(db, outcome.no, outcome.visitCnt, prepared) : SQLITE_CANTOPEN;
    ENG_ASSERT(prepared, "Select UserTable error.");
    outcome.rowRead = result == SQLITE_ROW;
    // A lock held past the wait or an I/O error: the stored row is still
    // there, and this copy goes on with the row as it last saw it.
    if (prepared && result != SQLITE_ROW && result != SQLITE_DONE) {
        eng::log("Select UserTable error: %s", sqlite3_errmsg(db));
    }
    closeDB(db);
    return outcome;
}

// The stored row, read and written in one transaction that holds SQLite's
// write lock from the read on: no other copy writes in between, and what
// this copy read earlier never goes back into the file. Only what the
// changes move is written: a stored value is otherwise left exactly as it is.
DBWrapper::Outcome DBWrapper::write(const std::string& directory, const Change& change,
                                    bool firstTry) {
    Outcome outcome;
    outcome.work = Work::Write;
    outcome.directory = directory;
    // What an earlier lock kept out lands with this change, under its file's
    // lock; without such a file no lock is taken beside SQLite's.
    const AsideFile aside(asidePath(directory), false, kBusyTimeoutMs);
    if (aside.isBusy()) {
        outcome.lockMet = true;
        outcome.asideKnown = false;
        outcome.returned = change;
        return outcome;
    }
    const Change kept = aside.read();
    Change all = kept;
    all.add(change);
    if (all.isEmpty()) return outcome;

    sqlite3* db = openDB(directory);
    std::string error;
    int result = exec(db, "begin immediate", error);
    int no = kFirstNo, visitCnt = kFirstVisitCnt;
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
        const int storedNo = no, storedVisitCnt = visitCnt;
        all.applyTo(no, visitCnt);
        char* statement = nullptr;
        if (read == SQLITE_DONE) {
            // The row was never made (its insert at start-up failed): make it now.
            statement =
                sqlite3_mprintf("insert into user_table values(%d, %d, %d)", kRowId, no, visitCnt);
            failure = "INSERT 失敗";
        } else if (no != storedNo && visitCnt != storedVisitCnt) {
            statement =
                sqlite3_mprintf("update user_table set no = %d, visit_cnt = %d where id = %d", no,
                                visitCnt, kRowId);
        } else if (no != storedNo) {
            statement = sqlite3_mprintf("update user_table set no = %d where id = %d", no, kRowId);
        } else if (visitCnt != storedVisitCnt) {
            statement = sqlite3_mprintf("update user_table set visit_cnt = %d where id = %d",
                                        visitCnt, kRowId);
        }
        if (statement) result = exec(db, statement, error);
        sqlite3_free(statement);
        if (result == SQLITE_OK) result = exec(db, "commit", error);
    }
    if (db && result != SQLITE_OK) sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    closeDB(db);

    if (result == SQLITE_OK) {
        aside.remove();
        outcome.rowRead = true;
        outcome.no = no;
        outcome.visitCnt = visitCnt;
        // Asked where the files are kept: in a browser, with this change.
        if (no > kFirstNo) eng::Host::getInstance().keepWritableFiles();
        return outcome;
    }
    if (isLock(result)) {
        if (firstTry) eng::log("保存待ち : %s", error.c_str());
        outcome.lockMet = true;
        outcome.aside = kept;
        if (change.isEmpty()) return outcome;
        // Kept beside the save, so that neither a kill nor the end loses it.
        std::optional<AsideFile> made;
        if (!aside.isOpen()) made.emplace(asidePath(directory), true, kBusyTimeoutMs);
        const AsideFile& keeper = made ? *made : aside;
        Change keeping = keeper.read();
        keeping.add(change);
        if (keeper.write(keeping)) {
            outcome.aside = keeping;
        } else {
            outcome.returned = change;
        }
        return outcome;
    }
    // The file cannot take it (damaged, full, read-only): as before, the change is lost.
    eng::log("%s : %s", failure, error.c_str());
    outcome.aside = kept;
    return outcome;
}

// --- the main thread's side ---

void DBWrapper::createTable() {
    // A new launch (or a test's new directory): nothing read before counts.
    finishWork();
    rowDirectory_.clear();
    aside_ = Change();
    retrying_ = false;
    eng::Files& files = eng::Files::getInstance();
    const std::string directory = files.getWritablePath();
    // Looked up here: the search paths are the main thread's, and start-up changes them next.
    const std::string schemaPath = files.fullPathForFilename(kSchemaFile);
    ++preparesOut_;
    post(false, [directory, schemaPath] { return prepare(directory, schemaPath); });
}

void DBWrapper::change(const Change& change) {
    unsent_.add(change);
    sendWrite();
}

void DBWrapper::currentRow(int& no, int& visitCnt) {
    // Preparing the file reads the row too.
    if (readsOut_ == 0 && preparesOut_ == 0) {
        sendRead();
    } else if (preparesOut_ == 0) {
        readWanted_ = true;
    }
    // Work that ran at once (a browser's files are in memory) is in already.
    takeOutcomes();
    const bool known = rowDirectory_ == eng::Files::getInstance().getWritablePath();
    no = known ? rowNo_ : kFirstNo;
    visitCnt = known ? rowVisitCnt_ : kFirstVisitCnt;
    aside_.applyTo(no, visitCnt);
    for (const Change& sent : sent_) sent.applyTo(no, visitCnt);
    unsent_.applyTo(no, visitCnt);
}

void DBWrapper::finishWork() {
    // A write that met a lock gets one more try here, not more: the lock may
    // outlast any wait.
    bool retried = false;
    for (;;) {
        eng::Host::getInstance().finishWritableFileWork();
        // A browser runs its changes in its own time: nothing to wait for here.
        if (!takeOutcomes() && !sent_.empty()) return;
        if (!sent_.empty()) continue;
        if (unsent_.isEmpty() && (!retrying_ || retried)) return;
        retried = retried || retrying_;
        sendWrite();
    }
}

void DBWrapper::finishPreparing() {
    while (preparesOut_ > 0) {
        {
            std::unique_lock<std::mutex> lock(outcomesMutex_);
            outcomeArrived_.wait(lock, [this] { return !outcomes_.empty(); });
        }
        takeOutcomes();
    }
}

std::string DBWrapper::unwrittenText() {
    takeOutcomes();
    Change unwritten = unsent_;
    for (const Change& sent : sent_) unwritten.add(sent);
    return unwritten.isEmpty() ? "" : unwritten.toText();
}

void DBWrapper::keepWaitingAtEnd() {
    finishWork();
    if (!unsent_.isEmpty()) {
        // Neither the save nor the file beside it would take it.
        eng::log("保存できないまま終了");
    } else if (retrying_) {
        // What a lock kept out is in the file beside the save already.
        eng::log("保存待ちのまま終了 : 次の起動で保存");
    }
}

void DBWrapper::sendRead() {
    ++readsOut_;
    readWanted_ = false;
    const std::string directory = eng::Files::getInstance().getWritablePath();
    post(false, [directory] { return read(directory); });
}

void DBWrapper::sendWrite() {
    const Change change = unsent_;
    unsent_ = Change();
    sent_.push_back(change);
    const std::string directory = eng::Files::getInstance().getWritablePath();
    const bool firstTry = !retrying_;
    post(true, [directory, change, firstTry] { return write(directory, change, firstTry); });
}

void DBWrapper::post(bool isChange, std::function<Outcome()> work) {
    auto run = [this, work = std::move(work)] {
        Outcome outcome = work();
        std::lock_guard<std::mutex> lock(outcomesMutex_);
        outcomes_.push_back(std::move(outcome));
        outcomeArrived_.notify_all();
    };
    eng::Host& host = eng::Host::getInstance();
    if (isChange) {
        host.changeWritableFiles(std::move(run));
    } else {
        host.workOnWritableFiles(std::move(run));
    }
    if (polling_) return;
    polling_ = true;
    eng::SceneManager::getInstance().repeatEachStepUntilDone([this] {
        takeOutcomes();
        if (retrying_ && sent_.empty()) sendWrite();
        if (isBusy()) return false;
        polling_ = false;
        return true;
    });
}

bool DBWrapper::takeOutcomes() {
    std::vector<Outcome> taken;
    {
        std::lock_guard<std::mutex> lock(outcomesMutex_);
        taken.swap(outcomes_);
    }
    for (Outcome& outcome : taken) deliver(std::move(outcome));
    return !taken.empty();
}

void DBWrapper::deliver(Outcome outcome) {
    if (outcome.rowRead) {
        rowDirectory_ = outcome.directory;
        rowNo_ = outcome.no;
        rowVisitCnt_ = outcome.visitCnt;
    }
    switch (outcome.work) {
        case Work::Prepare:
            --preparesOut_;
            if (outcome.asideKnown) aside_ = outcome.aside;
            return;
        case Work::Read:
            --readsOut_;
            if (outcome.asideKnown) aside_ = outcome.aside;
            if (readsOut_ == 0 && readWanted_) sendRead();
            return;
        case Work::Write:
            break;
    }
    if (outcome.asideKnown) aside_ = outcome.aside;
    sent_.pop_front();
    unsent_.add(outcome.returned);
    if (outcome.lockMet) {
        retrying_ = true;
        return;
    }
    if (retrying_ && outcome.rowRead) eng::log("保存完了");
    retrying_ = false;
}
