// Leaving the game never waits on the network: the back key on the title
// ends the program while the promotion list's name lookup has not answered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "RunQuib.h"

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(AppExit, TheBackKeyOnTheTitleEndsTheGameWhileItsLookupHangs) {
    harness::TempDir data, marks;
    // A first launch shows how-to-play; the next one opens on the title.
    ASSERT_EQ(harness::runQuib({"--headless", "--size", "1x1", "--frames", "3", "--data-dir",
                                data.path(), "--promo-url", "https://127.0.0.1:9/"})
                  .exitCode,
              0);
    // The sanitizers' runtime is then not the first library; it works all the same.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + QUIB_NEVER_ANSWERS, "QUIB_LOOKUP_MARKS=" + marks.path(),
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0"};
    // The lookup starts on the worker as the title comes up; a back key
    // later and later, until one comes after it has begun.
    for (unsigned long backAt = 300; backAt <= 300UL << 8; backAt *= 4) {
        const std::string script = data.file("back.txt");
        std::ofstream(script) << backAt << " key back\n";
        const harness::RunResult run = harness::runQuib(
            {"--headless", "--size", "1x1", "--frames", std::to_string(backAt * 2), "--data-dir",
             data.path(), "--input", script, "--promo-url", "https://promo.quib.test/list.json"},
            env);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        if (!exists(marks.file("asked"))) continue;
        EXPECT_FALSE(exists(marks.file("answered")));
        return;
    }
    FAIL() << "the title never asked for the promotion host's address";
}

}  // namespace
