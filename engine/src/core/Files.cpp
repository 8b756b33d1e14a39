// File lookup through resource roots, search paths and resolution folders.
#include "engine/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/Log.h"
#include "engine/Quote.h"

namespace eng {

namespace {

// A directory or other special file under the wanted name counts as absent, so the lookup goes on
// to the next candidate instead of stopping there.
bool isRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// An empty name still adds the slash: joined("a", "") gives "a/", and joining "x" to that gives
// "a/x", so an empty search path or folder adds no doubled slash.
std::string joined(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// mkdir -p; false when some part cannot be made.
bool makeDirectories(const std::string& path) {
    // The search starts at 1 so a leading slash yields no empty part. "/a/b" makes "/a", then,
    // with no slash left, the whole "/a/b". EEXIST is tolerated because the upper directories are
    // usually there already.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

Files& Files::getInstance() {
    static Files instance;
    return instance;
}

// Earlier entries win, and the root counts most: for root R, search path S and folder F the order
// is R/S/F/name, R/S/name, and R/name once every search path of R has failed; only then comes the
// next root. An absolute name skips the lists. "" means not found.
std::string Files::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    if (name.front() == '/') return isRegularFile(name) ? name : "";
    for (const std::string& root : roots_) {
        for (const std::string& searchPath : searchPaths_) {
            std::string base = joined(root, searchPath);
            for (const std::string& folder : resolutionFolders_) {
                std::string candidate = joined(joined(base, folder), name);
                if (isRegularFile(candidate)) return candidate;
            }
            std::string candidate = joined(base, name);
            if (isRegularFile(candidate)) return candidate;
        }
        std::string candidate = joined(root, name);
        if (isRegularFile(candidate)) return candidate;
    }
    return "";
}

bool Files::getContents(const std::string& name, std::string& out) const {
    out.clear();
    std::string path = fullPathForFilename(name);
    if (path.empty()) return false;
    // stdio rather than a stream: the web program does without the
    // streams' locale machinery.
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    char buffer[64 * 1024];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) out.append(buffer, got);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart,
    // and a partial read is dropped.
    const bool ok = std::ferror(in) == 0;
    std::fclose(in);
    if (!ok) out.clear();
    return ok;
}

// Opens the path as given, without the lookup. A file of exactly maxBytes is accepted; on failure
// `out` is empty and `error` says why.
bool Files::readBoundedFile(const std::string& path, size_t maxBytes, std::string& out,
                            std::string& error) {
    out.clear();
    // Non-blocking, so that a pipe with no writer cannot hold up the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // Asks the open descriptor rather than the path, so the check and the reads concern the same
    // file even if the path is replaced meanwhile.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok) error = "not a regular file";
    const std::string tooLarge = "larger than " + std::to_string(maxBytes) + " bytes";
    if (ok && static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ok = false;
        error = tooLarge;
    }
    // The size was only a claim: the file may grow while it is read.
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        // A signal interrupted the read before any data came; try again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
            error = std::strerror(errno);
        } else if (out.size() + static_cast<size_t>(got) > maxBytes) {
            ok = false;
            error = tooLarge;
        } else {
            out.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    if (!ok) out.clear();
    return ok;
}

// A missing file and an empty one both give ""; getContents tells them apart.
std::string Files::getStringFromFile(const std::string& name) const {
    std::string text;
    getContents(name, text);
    return text;
}

// The directory is created on demand at each call. A failure is only logged and the path is
// returned anyway, so the caller's own open must be checked.
std::string Files::getWritablePath() const {
    if (!writablePath_.empty() && !makeDirectories(writablePath_)) {
        log("Files: cannot create the writable directory %s",
            escapeForMessage(writablePath_).c_str());
    }
    return writablePath_;
}

void Files::setWritablePath(const std::string& directory) {
    // The closing slash lets a file name be appended directly. An empty directory stays empty,
    // since "/" would mean the file system's root.
    writablePath_ = directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

}  // namespace eng
