// Finding and reading files. A bare name is looked up under each resource
// root, in each search path, first inside each resolution folder and then
// directly; a name is also tried under the roots as it stands, so a path
// such as "res/createTable.sql" or "Retina/x.png" names one file.
#pragma once

#include <string>
#include <vector>

namespace eng {

class Files final {
  public:
    static Files& getInstance();

    // Directories that hold the app's resources, tried in order.
    void setResourceRoots(const std::vector<std::string>& roots) { roots_ = roots; }
    const std::vector<std::string>& getResourceRoots() const { return roots_; }
    void setSearchPaths(const std::vector<std::string>& paths) { searchPaths_ = paths; }
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    void setResolutionFolders(const std::vector<std::string>& folders) {
        resolutionFolders_ = folders;
    }
    const std::vector<std::string>& getResolutionFolders() const { return resolutionFolders_; }

    // The full path of an existing file, or "" when none is found. An
    // absolute path is returned as it stands if the file exists.
    std::string fullPathForFilename(const std::string& name) const;
    bool fileExists(const std::string& name) const { return !fullPathForFilename(name).empty(); }

    // The whole file; false (and `out` empty) when it cannot be read.
    bool getContents(const std::string& name, std::string& out) const;
    // The whole file as text; "" when it cannot be read.
    std::string getStringFromFile(const std::string& name) const;

    // The regular file at `path` (taken as it stands, not looked up) if it
    // holds at most maxBytes; otherwise false, `out` empty and `error` saying
    // why (not a regular file, too large, unreadable). For files named from
    // outside, which may be a directory, a device or anything at all.
    static bool readBoundedFile(const std::string& path, size_t maxBytes, std::string& out,
                                std::string& error);

    // The app's writable directory, ending in '/'. Created on first use if missing.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& directory);

  private:
    std::vector<std::string> roots_, searchPaths_, resolutionFolders_;
    std::string writablePath_;
};

}  // namespace eng
