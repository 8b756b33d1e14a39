// The quib binary: its flags, its faults, its outputs, and the first screen
// on real process starts.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Json.h"
#include "RunQuib.h"

namespace {

using harness::Json;
using harness::runQuib;
using harness::TempDir;
using namespace std::string_literals;

// A dump that does not parse fails the test but does not stop it: the caller still gets a Json
// back and goes on to its own checks.
Json readDump(const std::string& path) {
    Json dump;
    std::string error;
    EXPECT_TRUE(Json::parse(harness::readFile(path), dump, error)) << error;
    return dump;
}

// The screen layer of a dump: the scene's first child.
std::string screenType(const Json& dump) {
    // With no children the type is "", which matches no screen name, so the caller's comparison
    // fails instead of front() being called on an empty vector.
    const std::vector<Json>& children = dump["children"].items;
    return children.empty() ? "" : children.front()["type"].text;
}

// A command line that must be refused, with the text that its message on standard error must
// contain: the flag, or the bad value in quotes where the test is about how the value was read.
struct BadCommand {
    std::vector<std::string> args;
    std::string named;  // what the message must name
};

TEST(QuibBinary, BadFlagsExitTwoNamingTheFlag) {
    TempDir data;
    // Sparse, so they cost no disk: one past each bound.
    const std::string hugeScript = data.file("huge-script.txt");
    const std::string hugeCa = data.file("huge-ca.pem");
    // Created empty first, because truncate() by path works only on a file that exists; it then
    // grows them to 16777217 and 1048577 bytes without writing data.
    std::ofstream(hugeScript).close();
    std::ofstream(hugeCa).close();
    ASSERT_EQ(truncate(hugeScript.c_str(), (16 << 20) + 1), 0);
    ASSERT_EQ(truncate(hugeCa.c_str(), (1 << 20) + 1), 0);
    // Within the size, but no certificate: random bytes, and a marker around
    // what is not base64.
    const std::string noiseCa = data.file("noise-ca.pem");
    std::string noise(5000, '\0');
    unsigned state = 1;
    // A fixed seed gives the same noise on each run, so a failure can be repeated. Bits 16 to 23
    // are taken because the low bits of such a generator repeat after a short period; the unsigned
    // state wraps by design.
    for (char& byte : noise) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    std::ofstream(noiseCa, std::ios::binary) << noise;
    const std::string fakeCa = data.file("fake-ca.pem");
    std::ofstream(fakeCa) << "-----BEGIN CERTIFICATE-----\nnot a certificate!\n"
                             "-----END CERTIFICATE-----\n";
    const std::string dir = data.path();
    // Several values sit just past a limit or would turn into a good one if read carelessly.
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be round 1. 4097x4096 is 16781312 pixels,
    // 4096 more than the 16777216 that FrameAtThePixelBoundRuns shows to be accepted, and 16385 is
    // one more than the longest side accepted there.
    const BadCommand cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--headless", "--frames"}, "--frames"},
        {{"--headless", "--frames", "ten"}, "--frames"},
        {{"--headless", "--frames", "0"}, "--frames"},
        {{"--headless", "--size", "640"}, "--size"},
        {{"--headless", "--size", "0x568"}, "--size"},
        {{"--headless", "--round", "21"}, "--round"},
        {{"--headless", "--round", "0"}, "--round"},
        {{"--headless", "--input", data.file("missing.txt")}, "--input"},
        {{"--headless", "--size", "16385x568"}, "--size"},
        {{"--headless", "--size", "320x99999999999999999999"}, "--size"},
        // Values a parser could take for another number are quoted as typed. A
        // flag that wrongly passes meets --bogus, so the fault shows at once.
        {{"--headless", "--frames", "99999999999999999999", "--bogus"}, "\"99999999999999999999\""},
        {{"--headless", "--frames", "-5", "--bogus"}, "\"-5\""},
        {{"--headless", "--round", "99999999999999999999"}, "\"99999999999999999999\""},
        {{"--headless", "--round", "4294967297"}, "\"4294967297\""},
        // Within the sides, but too many pixels for a frame.
        {{"--headless", "--size", "16384x16384", "--bogus"}, "--size"},
        {{"--headless", "--size", "4097x4096", "--bogus"}, "--size"},
        {{"--headless", "--size", "99999999999999999999x1", "--bogus"}, "--size"},
        {{"--headless", "--data-dir", ""}, "--data-dir"},
        // Files named from outside: directories, devices and the too large.
        {{"--headless", "--data-dir", dir, "--input", dir}, "--input"},
        {{"--headless", "--data-dir", dir, "--input", "/dev/zero"}, "--input"},
        {{"--headless", "--data-dir", dir, "--input", hugeScript}, "--input"},
        {{"--headless", "--data-dir", dir, "--ca-file", dir}, "--ca-file"},
        {{"--headless", "--data-dir", dir, "--ca-file", "/dev/zero"}, "--ca-file"},
        {{"--headless", "--data-dir", dir, "--ca-file", hugeCa}, "--ca-file"},
        {{"--headless", "--data-dir", dir, "--ca-file", noiseCa}, "--ca-file"},
        {{"--headless", "--data-dir", dir, "--ca-file", fakeCa}, "--ca-file"},
    };
    for (const BadCommand& c : cases) {
        harness::RunResult run = runQuib(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.named;
        // The exit code alone would not tell which argument was refused: a case with --bogus at
        // its end exits 2 in either event, so the message has to name the expected one.
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

// A value or a path of 100 kB is quoted by a short prefix on every line.
TEST(QuibBinary, LongBadValueIsQuotedByAShortPrefix) {
    const std::string longPath = "/tmp/" + std::string(100000, 'p');
    const struct {
        const char* flag;
        std::string value;
        const char* shown;
    } cases[] = {
        {"--round", std::string(100000, '9'), "\"9999"},
        {"--input", longPath, "\"/tmp/ppp"},
        {"--ca-file", longPath, "\"/tmp/ppp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        harness::RunResult run = runQuib({"--headless", c.flag, c.value});
        EXPECT_EQ(run.exitCode, 2);
        std::istringstream lines(run.err);
        // Checked line by line, so that a long value cannot hide behind a short first line; 200
        // characters leave room for the flag, the reason and a short prefix, but not for the
        // value.
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LT(line.size(), 200u) << line.substr(0, 300);
        }
        // The opening quote is part of the text looked for, so the prefix must start at the
        // value's first character. What a failure prints is cut as well, to keep 100 kB out of the
        // test log.
        EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err.substr(0, 300);
        EXPECT_NE(run.err.find(c.flag), std::string::npos) << run.err.substr(0, 300);
    }
}

// The other side of the bounds in BadFlagsExitTwoNamingTheFlag: 16384 x 1024 is exactly 16777216
// pixels, with one side at its own limit, and must still run.
TEST(QuibBinary, FrameAtThePixelBoundRuns) {
    TempDir data;
    harness::RunResult run =
        runQuib({"--headless", "--frames", "1", "--size", "16384x1024", "--data-dir", data.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(QuibBinary, BadScriptLineExitsTwoNamingTheLine) {
    // The fault is on the third line of both scripts, with the comment line counted. The second
    // needs the `s` suffix, since a plain literal made into a string would end at the NUL, and it
    // is split after \0 because "\00" would be read as a single octal escape and swallow the
    // digit.
    const std::string scripts[] = {
        "# a comment\n5 down 0 160 60\n7 jump 0 1 2\n9 up 0 160 60\n",
        // The NUL ends the 6 early: the line must be refused, not read as y = 6.
        "# a comment\n5 down 0 160 60\n7 up 0 160 6\0"
        "0\n"s,
    };
    for (const std::string& text : scripts) {
        TempDir data;
        const std::string script = data.file("bad.txt");
        // Binary, so that the bytes reach the file as they stand, the NUL included.
        std::ofstream(script, std::ios::binary) << text;
        harness::RunResult run =
            runQuib({"--headless", "--frames", "10", "--data-dir", data.path(), "--input", script});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("line 3"), std::string::npos) << run.err;
    }
}

TEST(QuibBinary, WindowedWithoutDisplayIsOneLineNamingHeadless) {
    TempDir data;
    // Settings for the child process only; a name with nothing after the "=" is passed as empty,
    // which hides a display that the machine running the tests may have.
    const std::vector<std::vector<std::string>> environments = {
        {"SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY="},
        // Every driver tried, Wayland's library complaining of the runtime directory.
        {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR="},
    };
    for (const std::vector<std::string>& env : environments) {
        SCOPED_TRACE(env[0]);
        harness::RunResult run = runQuib({"--frames", "1", "--data-dir", data.path()}, env);
        EXPECT_EQ(run.exitCode, 2);
        // Exactly one newline in all of standard error, and that line is the program's own: a
        // complaint printed by a library would make it two.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(harness::linesStartingWith(run.err, "quib:").size(), 1u) << run.err;
        EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
    }
}

TEST(QuibBinary, HelpListsTheFlags) {
    // Help that was asked for is no fault: it goes to standard output with exit code 0, while
    // refused flags are named on standard error with code 2.
    harness::RunResult run = runQuib({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* flag :
         {"--headless", "--frames", "--size", "--data-dir", "--input", "--screenshot",
          "--dump-scene", "--round", "--promo-url", "--ca-file"}) {
        EXPECT_NE(run.out.find(flag), std::string::npos) << flag;
    }
}

TEST(QuibBinary, FirstProcessShowsHelpAndTheSecondTheTitle) {
    TempDir data;
    const std::string dump = data.file("scene.json");
    // All three runs share one data directory, which is what makes the second a later launch; the
    // third shows that the title stays. Each run writes the dump anew, so what is read belongs to
    // the run just made.
    const char* expected[] = {"HelpLayer", "TitleLayer", "TitleLayer"};
    for (const char* screen : expected) {
        harness::RunResult run = runQuib(
            {"--headless", "--frames", "2", "--data-dir", data.file("save"), "--dump-scene", dump});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(screenType(readDump(dump)), screen);
    }
}

// --mute starts the run silent, its switch showing it, and keeps nothing:
// the next run without it has the sound on again.
TEST(QuibBinary, MuteSilencesOneRunAndKeepsNothing) {
    TempDir data;
    const std::string dump = data.file("scene.json");
    // The first launch shows how-to-play; the title comes from the second on.
    ASSERT_EQ(runQuib({"--headless", "--frames", "1", "--data-dir", data.file("save")}).exitCode,
              0);
    // The muted run stands between two ordinary ones: the first shows the sound on to begin with,
    // the last that the flag left nothing behind in the data directory they share.
    const struct {
        bool mute;
        const char* shown;
    } runs[] = {{false, "sound_btn_on.png"}, {true, "sound_btn_off.png"},
                {false, "sound_btn_on.png"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.mute ? "--mute" : "no --mute");
        std::vector<std::string> args = {"--headless", "--frames", "2", "--data-dir",
                                         data.file("save"), "--dump-scene", dump};
        if (r.mute) args.push_back("--mute");
        harness::RunResult run = runQuib(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The button comes before the pictures it is drawn with.
        const Json scene = readDump(dump);
        // Both pictures are in the scene at all times and only their visibility differs, so the
        // one shown and the one hidden are checked in each run.
        for (const char* image : {"sound_btn_on.png", "sound_btn_off.png"}) {
            const std::vector<const Json*> nodes = harness::dumpNodesWithImage(scene, image);
            ASSERT_FALSE(nodes.empty()) << image;
            // The std::string makes this compare the text; two const char* would compare
            // addresses.
            EXPECT_EQ((*nodes.front())["visible"].boolean, image == std::string(r.shown)) << image;
        }
    }
    // The stream is good only if the file could be opened, so this asks that none of the four runs
    // left a sound.txt.
    EXPECT_FALSE(std::ifstream(data.file("save/sound.txt")).good());
}

TEST(QuibBinary, DataDirDefaultsUnderXdgDataHome) {
    TempDir home;
    // No --data-dir here, and the variable points into a scratch directory, which keeps the run
    // away from the user's own saves. The quib directory does not exist beforehand, so the program
    // has to make it.
    harness::RunResult run =
        runQuib({"--headless", "--frames", "1"}, {"XDG_DATA_HOME=" + home.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::ifstream(home.file("quib/brimola.db")).good());
}

TEST(QuibBinary, WritesScreenshotAndSceneDumpOfTheLastFrame) {
    TempDir data;
    harness::RunResult run =
        runQuib({"--headless", "--frames", "3", "--size", "320x568", "--data-dir", data.path(),
                 "--screenshot", data.file("shot.png"), "--dump-scene", data.file("scene.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The first four bytes of the PNG signature; enough to tell that an image was written without
    // decoding it.
    EXPECT_EQ(harness::readFile(data.file("shot.png")).substr(0, 4), "\x89PNG");
    Json dump = readDump(data.file("scene.json"));
    EXPECT_EQ(dump["type"].text, "Scene");
    EXPECT_EQ(screenType(dump), "HelpLayer");
    EXPECT_NE(run.err.find("-- normal --"), std::string::npos);
}

TEST(QuibBinary, UnwritableOutputExitsOne) {
    TempDir data;
    const struct {
        const char* flag;
        std::string path;
        const char* named;
    } cases[] = {
        {"--dump-scene", data.file("no/such/dir/scene.json"), "scene dump"},
        {"--dump-scene", "/dev/full", "scene dump"},
        {"--screenshot", data.file("no/such/dir/shot.png"), "screenshot"},
        {"--screenshot", "/dev/full", "screenshot"},
        // A terminal's escape in the name is shown, never sent to the terminal.
        {"--screenshot", data.file("no/\x1b[31mRED.png"), "screenshot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        harness::RunResult run =
            runQuib({"--headless", "--frames", "1", "--data-dir", data.path(), c.flag, c.path});
        // Code 1, not the 2 of a refused command line: the flags are good and the run takes place,
        // but its output could not be kept.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        // No raw escape byte may be in the message; the other cases, which have none in their
        // path, pass this trivially.
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    }
}

// Whether a PNG shows anything but black.
bool showsMoreThanBlack(const std::string& path) {
    // A file that cannot be loaded or converted counts as black, so the caller's check fails
    // instead of passing on no picture.
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) return false;
    // RGBA32 puts the bytes in the order R, G, B, A on little- and big-endian machines alike, so
    // the loop can read them by position whatever format the PNG was loaded in.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return false;
    bool lit = false;
    for (int y = 0; y < rgba->h && !lit; ++y) {
        // Rows are stepped by pitch, as a surface may pad them beyond w * 4 bytes.
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
        // The fourth byte, alpha, is left out: an opaque black pixel would otherwise count as lit.
        // Both loops stop at the first lit pixel.
        for (int x = 0; x < rgba->w * 4 && !lit; x += 4) lit = row[x] | row[x + 1] | row[x + 2];
    }
    SDL_FreeSurface(rgba);
    return lit;
}

// Round 2 left alone misses at world frame 176; the failed screen is fully
// shown 66 + 30 frames later.
TEST(QuibBinary, RoundWithAnOutcomeExitsZeroAndEndsOnTheNextScreenShown) {
    // The failed screen is complete at 176 + 66 + 30 = 272. 3000 frames go well past that; 200 end
    // after the miss but before the change, so the result is already printed while the round's own
    // screen is still the one dumped.
    const struct {
        const char* name;
        int frames;
        bool nextScreenShown;
    } cases[] = {
        {"frames to spare", 3000, true},
        {"frames end before the failed screen", 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        harness::RunResult run =
            runQuib({"--headless", "--round", "2", "--frames", std::to_string(c.frames),
                     "--data-dir", data.path(), "--screenshot", data.file("shot.png"),
                     "--dump-scene", data.file("scene.json")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Compared as a whole list, so a result printed twice fails as surely as a wrong one.
        EXPECT_EQ(harness::linesStartingWith(run.out, "result:"),
                  std::vector<std::string>{"result: miss frame=176 round=2"});
        EXPECT_EQ(screenType(readDump(data.file("scene.json"))),
                  c.nextScreenShown ? "ResultLayer" : "GameLayer");
        EXPECT_TRUE(showsMoreThanBlack(data.file("shot.png")));
    }
}

// A window (SDL's dummy video driver here) paces the same steps as headless
// runs and reports the same lines.
TEST(QuibBinary, RoundInAWindowPrintsTheSameResultLines) {
    // 400 frames are enough to pass the miss at 176; 30 are not, so that run has no outcome and
    // exits 3, as its headless twin does in RoundWithoutOutcomeReportsNoneAndExitsThree.
    const struct {
        const char* frames;
        int exitCode;
        const char* line;
    } cases[] = {
        {"400", 0, "result: miss frame=176 round=2"},
        {"30", 3, "result: none frames=30 round=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        TempDir data;
        // Without --headless the windowed path is taken, and the dummy driver lets it run on a
        // machine with no display.
        harness::RunResult run =
            runQuib({"--round", "2", "--frames", c.frames, "--data-dir", data.path()},
                    {"SDL_VIDEODRIVER=dummy"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(harness::linesStartingWith(run.out, "result:"), std::vector<std::string>{c.line});
    }
}

// Round 1's replay reaches its goal at frame 969; the pause button at 980 and
// the dialog's yes at 1000 come after the round was decided and saved.
TEST(QuibBinary, GiveUpAfterTheGoalKeepsTheClearedRound) {
    TempDir data;
    // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
    // and closed before the program reads it. The added touches come after the replay's own, the
    // first 11 frames past the goal.
    std::ofstream(data.file("giveup.txt"))
        << harness::readFile(std::string(QUIB_TEST_SOURCE_DIR) + "/replays/round_01.txt")
        << "980 down 9 277 483\n981 up 9 277 483\n1000 down 9 217 247\n1001 up 9 217 247\n";
    // 1400 frames leave 400 after the dialog's yes for the change of screen to finish.
    harness::RunResult run =
        runQuib({"--headless", "--round", "1", "--input", data.file("giveup.txt"), "--frames",
                 "1400", "--data-dir", data.path(), "--dump-scene", data.file("scene.json")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(harness::linesStartingWith(run.out, "result:"),
              std::vector<std::string>{"result: goal frame=969 round=1"});
    // The select screen shows that giving up did take effect; without this the saved round below
    // would prove little.
    EXPECT_EQ(screenType(readDump(data.file("scene.json"))), "SelectLayer");
    // The program has exited by now, so the save is read from its file as the next launch would
    // find it.
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_open(data.file("brimola.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "select no from user_table where id = 1", -1, &statement, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // One more than the round cleared; giving up must not have set it back.
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2);
    // In this order: sqlite3_close refuses to close a connection that still has an unfinalized
    // statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Round 2 left alone is decided at frame 176, so 30 frames end it undecided; the line reports the
// frames run, and code 3 tells this apart from a fault.
TEST(QuibBinary, RoundWithoutOutcomeReportsNoneAndExitsThree) {
    TempDir data;
    harness::RunResult run = runQuib({"--headless", "--round", "2", "--frames", "30", "--data-dir",
                                      data.path(), "--dump-scene", data.file("scene.json")});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(harness::linesStartingWith(run.out, "result:"),
              std::vector<std::string>{"result: none frames=30 round=2"});
    EXPECT_EQ(screenType(readDump(data.file("scene.json"))), "GameLayer");
    // Start-up still prepared the save file and counted the launch, so the
    // next ordinary start is the second one and opens the title screen.
    run = runQuib({"--headless", "--frames", "1", "--data-dir", data.path(), "--dump-scene",
                   data.file("scene.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The title, not the how-to-play screen that a first launch in a fresh directory opens with.
    EXPECT_EQ(screenType(readDump(data.file("scene.json"))), "TitleLayer");
}

}  // namespace
