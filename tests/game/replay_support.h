// The solver's replays in tests/replays and the frame each reaches its goal
// on, and the save file's open round as a replay leaves it.
#pragma once

#include <sqlite3.h>

#include <string>

namespace replays {

struct Replay {
    int round;
    const char* script;
    int goalFrame;
};

inline constexpr Replay kReplays[] = {
    {1, "round_01.txt", 969},   {2, "round_02.txt", 1270},  {3, "round_03.txt", 1485},
    {4, "round_04.txt", 1667},  {5, "round_05.txt", 1748},  {6, "round_06.txt", 1828},
    {7, "round_07.txt", 1979},  {8, "round_08.txt", 2043},  {9, "round_09.txt", 2097},
    {10, "round_10.txt", 2151}, {11, "round_11.txt", 2177}, {12, "round_12.txt", 2097},
    {13, "round_13.txt", 2231}, {14, "round_14.txt", 2204}, {15, "round_15.txt", 2296},
    {16, "round_16.txt", 2419}, {17, "round_17.txt", 2392}, {18, "round_18.txt", 2365},
    {19, "round_19.txt", 2043}, {20, "round_20.txt", 2419},
};

// A save file in `dataDir` whose open round is `no`, made with the game's own schema.
inline void storeOpenRound(const std::string& dataDir, int no) {
    sqlite3* db = nullptr;
    if (sqlite3_open((dataDir + "/brimola.db").c_str(), &db) == SQLITE_OK) {
        const std::string sql =
            "create table user_table(id integer primary key, no integer, visit_cnt integer);"
            "insert into user_table values(1, " +
            std::to_string(no) + ", 5);";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

// The open round as the save file holds it, read straight from the file;
// 0 when it cannot be read.
inline int savedOpenRound(const std::string& dataDir) {
    sqlite3* db = nullptr;
    int no = 0;
    if (sqlite3_open_v2((dataDir + "/brimola.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT no FROM user_table WHERE id = 1", -1, &row, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(row) == SQLITE_ROW) {
            no = sqlite3_column_int(row, 0);
        }
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return no;
}

}  // namespace replays
