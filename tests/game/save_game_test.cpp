// The whole game on a save file it cannot use: it must start, play a round
// and leave whatever it found on disk exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "GameLayer.h"
#include "Harness.h"
#include "HelpLayer.h"
#include "ResultLayer.h"
#include "SelectLayer.h"
#include "TitleLayer.h"
#include "save_fixture.h"

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Fault {
    const char* name;
    // The file the game finds, relative to a fresh directory, and its bytes.
    const char* file;
    const char* bytes;
    // The data directory handed to the game, relative to the same directory.
    const char* dataDir;
    std::string firstLogLine;
};

const Fault kFaults[] = {
    {"NotADatabase", "brimola.db", "quib save? no, a shopping list\n", "",
     sqliteLogLine("テーブル作成失敗", SQLITE_NOTADB)},
    {"DirectoryUnderAFile", "plain", "occupied", "plain/quib", "DB OPEN 失敗"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class UnusableSaveFile : public ::testing::TestWithParam<Fault> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/quib-savegame-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::ofstream(root_ + "/" + GetParam().file, std::ios::binary) << GetParam().bytes;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    std::string root_;
};

}  // namespace

TEST_P(UnusableSaveFile, GameStartsPlaysAndLeavesTheFileAsItWas) {
    const Fault& fault = GetParam();
    harness::Options options;
    options.dataDir = root_ + "/" + fault.dataDir;
    harness::Harness app(options);
    ASSERT_TRUE(app.launch());
    app.frames(3);

    EXPECT_TRUE(app.logged(fault.firstLogLine));
    // Nothing could be read, so this looks like a first launch.
    ASSERT_NE(app.screenAs<HelpLayer>(), nullptr);
    app.tap(160, 300);
    app.seconds(1);
    ASSERT_NE(app.screenAs<TitleLayer>(), nullptr);
    app.tap(harness::nodeWithImage(app.screen(), "title_btn_start.png"));
    app.seconds(1);
    ASSERT_NE(app.screenAs<SelectLayer>(), nullptr);
    app.tap(harness::nodeWithImage(app.screen(), "select_btn_red.png"));
    app.seconds(1);
    ASSERT_NE(app.screenAs<GameLayer>(), nullptr);

    // Left alone, round 1 ends one way or the other; either way the game
    // goes on to the next screen.
    for (int second = 0; second < 60 && app.screenAs<GameLayer>(); ++second) app.seconds(1);
    EXPECT_TRUE(app.screenAs<SelectLayer>() || app.screenAs<ResultLayer>());
    // The launch's count is tried, and refused by what stands there.
    EXPECT_TRUE(app.loggedStartingWith("UPDATE 失敗 : "));

    EXPECT_EQ(readBytes(root_ + "/" + fault.file), fault.bytes);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/brimola.db-journal"));
}

INSTANTIATE_TEST_SUITE_P(SaveGame, UnusableSaveFile, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.name);
                         });
