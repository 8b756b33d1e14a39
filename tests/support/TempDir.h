// A scratch directory for a test: a fresh one in the system's temporary
// folder, removed with everything in it when the object goes. Shared by the
// engine's, the game's and the phone's tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace test_support {

class TempDir final {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quib-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when no directory could be made.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `contents` to `name`, making the directories on the way; the full path.
    std::string write(const std::string& name, const std::string& contents) const {
        const std::string full = file(name);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ignored);
        std::ofstream(full, std::ios::binary) << contents;
        return full;
    }

  private:
    std::string path_;
};

}  // namespace test_support
