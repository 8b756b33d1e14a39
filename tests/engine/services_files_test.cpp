// File lookup through resource roots, search paths and resolution folders.
#include <gtest/gtest.h>

#include "engine/Files.h"
#include "services_test_util.h"

namespace {

using services_test::TempDir;

// Two temporary resource roots hold files whose contents or folders tell which copy was found, and
// each name is checked against the path it must resolve to. The a.png row shows the resolution
// folder beating its parent search path, b.png the earlier root beating the later one.
TEST(FilesTest, ResolvesNamesInLookupOrder) {
    TempDir first, second;
    first.write("normal/hd/a.png", "1");
    first.write("normal/a.png", "shadowed by the resolution folder");
    first.write("normal/b.png", "2");
    first.write("c.png", "3");
    first.write("res/createTable.sql", "4");
    second.write("normal/d.png", "5");
    second.write("normal/b.png", "shadowed by the first root");

    auto& files = eng::Files::getInstance();
    files.setResourceRoots({first.path(), second.path()});
    files.setSearchPaths({"normal"});
    files.setResolutionFolders({"hd"});

    struct Case {
        std::string name, expected;
    };
    // An absolute path comes back unchanged if the file exists; a name that matches no file gives
    // an empty path.
    const Case cases[] = {
        {"a.png", first.file("normal/hd/a.png")},
        {"b.png", first.file("normal/b.png")},
        {"c.png", first.file("c.png")},
        {"res/createTable.sql", first.file("res/createTable.sql")},
        {"d.png", second.file("normal/d.png")},
        {first.file("c.png"), first.file("c.png")},
        {"missing.png", ""},
        {first.file("missing.png"), ""},
        {"normal", ""},  // a directory is not a file
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.fullPathForFilename(c.name), c.expected) << c.name;
    }
    EXPECT_EQ(files.getStringFromFile("b.png"), "2");
    // Starts non-empty, so the check below proves that a failed read clears the caller's string.
    std::string contents = "untouched";
    EXPECT_FALSE(files.getContents("missing.png", contents));
    EXPECT_TRUE(contents.empty());
}

}  // namespace
