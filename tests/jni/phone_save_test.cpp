// The phone's save: its files folder is reached through a link, as a phone's
// per-user data path points at the shared one, and the save is kept there.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/TempDir.h"
#include "DBWrapper.h"
#include "UserTable.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/RefCounted.h"

namespace {

// Reads the count through its own read-only connection, so the answer comes from the file on disk
// and not from what DBWrapper or UserTable hold. The -1 survives a failed open, a failed prepare
// or a missing row, so none of these can pass for a stored count.
int storedVisits(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* row = nullptr;
    int visits = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "select visit_cnt from user_table where id = 1", -1, &row,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW) {
        visits = sqlite3_column_int(row, 0);
    }
    // Both calls accept null, so they also run after a failed open or prepare. The statement goes
    // first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(row);
    sqlite3_close(db);
    return visits;
}

TEST(PhoneSave, AFilesFolderReachedThroughALinkKeepsTheSave) {
    namespace fs = std::filesystem;
    const test_support::TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string root = temp.path();
    fs::create_directories(root + "/data/data/game/files");
    fs::create_directories(root + "/data/user");
    // Makes data/user/0/game/files resolve to data/data/game/files: the save is written by the
    // first path and looked for by the second.
    fs::create_directory_symlink(root + "/data/data", root + "/data/user/0");
    std::vector<std::string> log;
    eng::setLogSink([&log](const std::string& line) { log.push_back(line); });
    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({std::string(QUIB_SOURCE_DIR) + "/Resources"});
    files.setWritablePath(root + "/data/user/0/game/files");

    DBWrapper::getInstance()->createTable();
    DBWrapper::getInstance()->change({0, 1});
    DBWrapper::getInstance()->finishWork();

    EXPECT_EQ(std::find(log.begin(), log.end(), "DB OPEN 失敗"), log.end());
    EXPECT_EQ(UserTable::create()->getVisitCnt(), 1);
    EXPECT_EQ(storedVisits(root + "/data/data/game/files/brimola.db"), 1);
    DBWrapper::getInstance()->finishWork();
    eng::FrameReleasePool::getInstance().drain();
    // The sink holds a reference to the local log, so it must go before the test returns.
    eng::setLogSink(nullptr);
}

}  // namespace
