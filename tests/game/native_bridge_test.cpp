// The desktop host behind NativeBridge (no Java VM): which addresses start
// the browser and how, the host views' state, and the post on the clipboard.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "NativeBridge.h"
#include "RunQuib.h"
#include "TempDir.h"
#include "Wait.h"
#include "engine/Log.h"

namespace fs = std::filesystem;

namespace {

using harness::readFile;

// One call as the observer reported it. Equality covers the name and every argument in order, so a
// test can compare a whole call, or a list of calls, with a literal.
struct SeenCall {
    std::string method;
    std::vector<std::string> args;
    bool operator==(const SeenCall& other) const {
        return method == other.method && args == other.args;
    }
};

// A scratch directory with a stand-in browser: a script that writes each of
// its arguments on a line of its own into "opened".
class DesktopHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body, so no script is written
        // under an empty directory name.
        ASSERT_FALSE(temp_.path().empty());
        eng::setLogSink([this](const std::string& line) { log_.push_back(line); });
        NativeBridge::setObserver(
            [this](const std::string& method, const std::vector<std::string>& args) {
                seen_.push_back({method, args});
            });
    }

    // Both hooks hold a pointer to this fixture, so they must be gone before it is destroyed; a
    // later log line would otherwise write into a dead object.
    void TearDown() override {
        NativeBridge::setObserver(nullptr);
        eng::setLogSink(nullptr);
    }

    // Installs a browser script with `body` (sh) and makes it the command.
    std::string installBrowser(const std::string& body) {
        const fs::path script = dir_ / "browser";
        // The stream is a temporary and closes at the end of this statement. The script is thus
        // complete, and no longer open for writing, when it is started; Linux refuses to execute a
        // file that is.
        std::ofstream(script) << "#!/bin/sh\n" << body;
        fs::permissions(script, fs::perms::owner_all);
        NativeBridge::setAddressOpener(script.string());
        return script.string();
    }

    void installRecordingBrowser() {
        // printf repeats its format for each argument, so an address split in two would show as
        // two lines. Appending keeps what earlier calls wrote.
        installBrowser("printf '%s\\n' \"$@\" >> '" + (dir_ / "opened").string() + "'\n");
    }

    // The browser runs on its own, at the machine's pace.
    bool waitFor(const fs::path& path) const {
        return harness::waitUntil([&] { return fs::exists(path); });
    }

    bool logged(const std::string& part) const {
        for (const std::string& line : log_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    // Must stay declared before dir_, which is initialised from its path; members are built in
    // declaration order.
    test_support::TempDir temp_;
    const fs::path dir_ = temp_.path();
    std::vector<std::string> log_;
    std::vector<SeenCall> seen_;
};

}  // namespace

TEST_F(DesktopHostTest, OnlyWebAndStoreAddressesReachTheBrowser) {
    installRecordingBrowser();
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=com.quibstudio.quib", true},
        {"http://quib-studio.example/", true},
        {"HTTPS://QUIB-STUDIO.EXAMPLE/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://quib-studio.example/", false},
        {"market://details?id=com.quibstudio.quib", true},
        {"MARKET://details?id=com.quibstudio.quib", true},
        {"market:", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"content://com.android.contacts/contacts", false},
        {"https://", false},
        {" https://quib-studio.example/", false},
        {"--help", false},
        {"", false},
        {nullptr, false},
    };
    // Grows with each accepted address, in table order, to the exact content the browser's file
    // should have.
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "(null)");
        log_.clear();
        NativeBridge::showBrowser(c.url);
        // Each case must log exactly one of the two outcomes; the log is cleared before the call
        // so that an earlier case cannot satisfy it.
        EXPECT_EQ(logged("NativeBridge: refused to open"), !c.opened);
        EXPECT_EQ(logged("NativeBridge: opening"), c.opened);
        if (c.opened) {
            expected += std::string(c.url) + "\n";
            // One at a time, so the lines land in order.
            harness::waitUntil([&] { return readFile(dir_ / "opened") == expected; });
        }
    }
    // Also catches a wait above that ran out, since its result is not looked at there, and a
    // refused address that reached the browser after all.
    EXPECT_EQ(readFile(dir_ / "opened"), expected);
    // Refused addresses are reported to the observer too, so the count is that of the whole table.
    ASSERT_EQ(seen_.size(), std::size(cases));
    EXPECT_EQ(seen_[0], (SeenCall{"showBrowser", {cases[0].url}}));
    // The last case passes a null pointer, which the observer sees as an empty string.
    EXPECT_EQ(seen_.back(), (SeenCall{"showBrowser", {""}}));
}

TEST_F(DesktopHostTest, TheAddressIsOneArgumentAndNoShellReadsIt) {
    installRecordingBrowser();
    // Holds a semicolon, both forms of command substitution, a pipe, a redirection and spaces. A
    // shell reading it unquoted would act on these instead of passing them on.
    const std::string url =
        "https://quib-studio.example/?a=1;touch pwned&b=$(touch pwned2)`touch pwned3`|x > y";

    NativeBridge::showBrowser(url.c_str());

    ASSERT_TRUE(waitFor(dir_ / "opened"));
    EXPECT_EQ(readFile(dir_ / "opened"), url + "\n");
    // The first three names would come from the touch commands, and y from the redirection, which
    // creates its file even when the command before it does not exist. A relative name is looked
    // up in the test's working directory.
    for (const char* name : {"pwned", "pwned2", "pwned3", "y"}) {
        EXPECT_FALSE(fs::exists(name)) << name;
        EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    }
}

// The browser here hangs on until the test lets it go (or ten seconds pass):
// had showBrowser waited for it, "finished" would already be there.
TEST_F(DesktopHostTest, TheGameNeverWaitsForTheBrowserAndItIsReapedAfter) {
    const std::string d = dir_.string();
    // The script writes its process id under a temporary name and then renames it, so the pid file
    // is complete as soon as it exists. The loop makes at most 1000 sleeps of 0.01 s, which is the
    // ten seconds.
    installBrowser("echo $$ > '" + d + "/pid.tmp' && mv '" + d + "/pid.tmp' '" + d +
                   "/pid'\n"
                   "i=0; while [ ! -e '" +
                   d +
                   "/release' ] && [ $i -lt 1000 ]; do "
                   "sleep 0.01; i=$((i+1)); done\n"
                   "touch '" +
                   d + "/finished'\n");

    NativeBridge::showBrowser("https://quib-studio.example/");

    EXPECT_FALSE(fs::exists(dir_ / "finished"));
    ASSERT_TRUE(waitFor(dir_ / "pid"));
    // The conversion to a number and back drops the newline echo wrote, which would otherwise end
    // up in the /proc path.
    const std::string pid = std::to_string(std::atoi(readFile(dir_ / "pid").c_str()));
    std::ofstream(dir_ / "release") << "go";
    ASSERT_TRUE(waitFor(dir_ / "finished"));

    // Gone from the process table, not left as a zombie.
    const fs::path proc = fs::path("/proc") / pid;
    // A process that has ended keeps its /proc entry until it is waited for, so the entry going
    // away shows that it was reaped.
    harness::waitUntil([&] { return !fs::exists(proc); });
    EXPECT_FALSE(fs::exists(proc)) << readFile(proc / "stat");
}

TEST_F(DesktopHostTest, AMissingBrowserIsLoggedAndTheGameGoesOn) {
    NativeBridge::setAddressOpener("quib-no-such-browser");
    NativeBridge::showBrowser("https://quib-studio.example/");
    // Checked without waiting: the failed start has to be logged by the time showBrowser returns.
    EXPECT_TRUE(logged("Host: could not start quib-no-such-browser"));

    NativeBridge::setAddressOpener("");
    log_.clear();
    NativeBridge::showBrowser("https://quib-studio.example/");
    // The whole log is compared, so an added line about a failed start would fail here.
    EXPECT_EQ(log_, std::vector<std::string>{"NativeBridge: opening https://quib-studio.example/"});
}

TEST_F(DesktopHostTest, ShowAllAndHideAllKeepTheViewsState) {
    // The test needs the views to be hidden when it begins.
    EXPECT_FALSE(NativeBridge::isShowingAll());
    // Each call comes twice in a row to show that it sets the state and does not toggle it, and
    // that a repeat is still reported and logged.
    const struct {
        void (*call)();
        const char* method;
        bool showing;
        const char* line;
    } steps[] = {
        {NativeBridge::showAll, "showAllJNI", true, "NativeBridge: host views shown"},
        {NativeBridge::showAll, "showAllJNI", true, "NativeBridge: host views shown"},
        {NativeBridge::hideAll, "hideAllJNI", false, "NativeBridge: host views hidden"},
        {NativeBridge::hideAll, "hideAllJNI", false, "NativeBridge: host views hidden"},
        {NativeBridge::showAll, "showAllJNI", true, "NativeBridge: host views shown"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.method);
        seen_.clear();
        log_.clear();
        step.call();
        EXPECT_EQ(NativeBridge::isShowingAll(), step.showing);
        EXPECT_EQ(seen_, (std::vector<SeenCall>{{step.method, {}}}));
        EXPECT_EQ(log_, std::vector<std::string>{step.line});
    }
}

TEST_F(DesktopHostTest, APostPutsTheTextOnTheClipboardAndLogsThePicture) {
    // SDL's clipboard belongs to its video subsystem, which has to be running before the post.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const char* text =
        "ゲームクリア！！\nhttps://quib-studio.example/quib/\n#ミロタ \xF0\x9F\xAA\x82";

    NativeBridge::btnTweete(text, "Retina/twitter_clear.png");

    char* clipboard = SDL_GetClipboardText();
    EXPECT_STREQ(clipboard, text);
    // SDL hands out a copy that the caller has to free.
    SDL_free(clipboard);
    EXPECT_TRUE(logged("Host: post text on the clipboard, picture Retina/twitter_clear.png"));
    EXPECT_EQ(seen_, (std::vector<SeenCall>{{"btnTweete", {text, "Retina/twitter_clear.png"}}}));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(DesktopHostTest, APostWithoutAClipboardIsLoggedAndTheGameGoesOn) {
    // Precondition of the case: with video running, the post would find a clipboard.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    NativeBridge::btnTweete("quib", "Retina/twitter_title.png");
    NativeBridge::btnTweete(nullptr, nullptr);

    EXPECT_TRUE(logged("Host: no clipboard"));
    EXPECT_TRUE(logged("picture Retina/twitter_title.png"));
    ASSERT_EQ(seen_.size(), 2u);
    // Null text and picture arrive at the observer as two empty strings.
    EXPECT_EQ(seen_[1], (SeenCall{"btnTweete", {"", ""}}));
}

// The phone's host opens http and https addresses only; the store pages the
// game itself opens must be among them, in both builds' settings.
TEST(BrowserAddresses, TheGamesOwnStorePagesAreHttps) {
    // Searching backwards from position 0 can match only at the start, so this is a case-sensitive
    // prefix test.
    auto isHttps = [](const std::string& url) { return url.rfind("https://", 0) == 0; };
    EXPECT_TRUE(isHttps(BuildSettings::kStoreDetailsUrl)) << BuildSettings::kStoreDetailsUrl;
    EXPECT_TRUE(isHttps(BuildSettings::kMakerStoreUrl)) << BuildSettings::kMakerStoreUrl;
    EXPECT_TRUE(isHttps(BuildSettings::kWebGameUrl)) << BuildSettings::kWebGameUrl;
    std::ifstream properties(std::string(QUIB_TEST_SOURCE_DIR) +
                             "/../programs/android/gradle.properties");
    ASSERT_TRUE(properties);
    int addresses = 0;
    for (std::string line; std::getline(properties, line);) {
        const std::string::size_type equals = line.find('=');
        if (line.rfind("quib.", 0) != 0 || equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        // The size check keeps the subtraction from wrapping below zero for a short key.
        if (key.size() < 3 || key.compare(key.size() - 3, 3, "Url") != 0) continue;
        ++addresses;
        EXPECT_TRUE(isHttps(line.substr(equals + 1))) << line;
    }
    // A key that is renamed or lost would otherwise drop out of the check unnoticed; adding an
    // address means raising this number.
    EXPECT_EQ(addresses, 5);
}
