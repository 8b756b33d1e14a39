// Written whole to a temporary file and renamed over the old one, so a crash
// while writing leaves the previous runs, never half a line.
#include "RunStore.h"

#include <cstdio>
#include <vector>

#include "BuildSettings.h"
#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Log.h"

namespace {

// Twenty links well under the link limit each.
constexpr size_t kMaxFileBytes = 21 * RunLink::kMaxLinkChars;

std::string storePath() {
    return eng::Files::getInstance().getWritablePath() + RunStore::kFileName;
}

std::vector<std::string> readLines() {
    std::string text, error;
    std::vector<std::string> lines;
    if (!eng::Files::readBoundedFile(storePath(), kMaxFileBytes, text, error)) return lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The kept runs with this one in place of its round's.
void writeWith(const RunLink& run) {
    std::vector<std::string> kept;
    for (const std::string& line : readLines()) {
        RunLink old;
        std::string error;
        if (RunLink::decode(line, old, error) && old.round != run.round) kept.push_back(line);
    }
    kept.push_back(run.encode());

    const std::string path = storePath();
    const std::string temporary = path + ".tmp";
    std::string text;
    for (const std::string& line : kept) text += line + '\n';
    FILE* out = std::fopen(temporary.c_str(), "w");
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (out != nullptr) written = std::fclose(out) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        eng::log("RunStore: cannot keep the run of round %d in %s", run.round, path.c_str());
        std::remove(temporary.c_str());
    }
}

}  // namespace

// Written as a change of the writable files: a browser first reads in what
// another tab stored, so the runs it kept stay beside this one.
void RunStore::keep(const RunLink& run) {
    eng::Host::getInstance().changeWritableFiles([run] { writeWith(run); });
}

bool RunStore::find(int round, RunLink& out) {
    const std::vector<std::string> lines = readLines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::string error;
        if (RunLink::decode(*line, out, error) && (round == 0 || out.round == round)) return true;
    }
    return false;
}

std::string RunStore::addressOf(int round) {
    RunLink run;
    return find(round, run) ? run.address(BuildSettings::kWebGameUrl) : "";
}
