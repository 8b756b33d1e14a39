// quib_coursemap: one tall PNG per round, the whole course from the start
// to the sea with a replay's path drawn over it, and an overview of them all.
//
//   quib_coursemap --out DIR [--replays DIR] [--rounds FIRST-LAST] [--scale S]
//
// A round's replay is DIR/round_RR.txt; a round without one is drawn without
// a path. Each round is played in a child process of its own, so that every
// replay starts from a fresh game exactly as the quib binary would run it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "Constants.h"
#include "CourseRecord.h"
#include "MapPainter.h"
#include "engine/SceneManager.h"

namespace {

// Longer than any round takes to fall through.
constexpr int kMaxFrames = 6000;

struct Settings {
    std::string outDir;
    std::string replayDir;
    int first = kFirstRound, last = kLastRound;
    double scale = 0.25;
};

std::string twoDigits(int round) {
    const std::string digits = std::to_string(round);
    return digits.size() < 2 ? "0" + digits : digits;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// Runs in the child: plays and draws one round. The game logs every contact
// on stderr, so our own lines go to `report`.
int drawRound(const Settings& settings, int round, int report) {
    std::string script;
    if (!settings.replayDir.empty()) {
        readFile(settings.replayDir + "/round_" + twoDigits(round) + ".txt", script);
    }
    AppDelegate::startWithoutPlatform();
    coursemap::CourseRecord record;
    std::string error;
    if (!coursemap::recordRound(round, script, kMaxFrames, record, error)) {
        dprintf(report, "round %d: %s\n", round, error.c_str());
        return 1;
    }
    const std::string out = settings.outDir + "/round_" + twoDigits(round) + ".png";
    if (!coursemap::paintMap(record, std::string(BuildSettings::resourceRoot()) + "/normal", out)) {
        dprintf(report, "round %d: cannot write %s\n", round, out.c_str());
        return 1;
    }
    dprintf(report, "round %d: %s (%s%s%s)\n", round, out.c_str(),
            record.outcome.empty() ? "no replay" : record.outcome.c_str(),
            record.outcome.empty() ? "" : " at frame ",
            record.outcome.empty() ? "" : std::to_string(record.outcomeFrame).c_str());
    return 0;
}

bool drawInChild(const Settings& settings, int round) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const int report = dup(1);
        if (report < 0 || !std::freopen("/dev/null", "w", stderr)) _exit(1);
        _exit(drawRound(settings, round, report));
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool parseArguments(int argc, char** argv, Settings& settings) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--out") {
            settings.outDir = value;
        } else if (flag == "--replays") {
            settings.replayDir = value;
        } else if (flag == "--rounds") {
            if (std::sscanf(value.c_str(), "%d-%d", &settings.first, &settings.last) == 1) {
                settings.last = settings.first;
            }
        } else if (flag == "--scale") {
            settings.scale = std::atof(value.c_str());
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !settings.outDir.empty() && settings.first >= kFirstRound &&
           settings.last <= kLastRound && settings.first <= settings.last && settings.scale > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parseArguments(argc, argv, settings)) {
        std::fputs(
            "usage: quib_coursemap --out DIR [--replays DIR] [--rounds FIRST-LAST] [--scale S]\n",
            stderr);
        return 2;
    }
    std::vector<std::string> maps, labels;
    bool allDrawn = true;
    for (int round = settings.first; round <= settings.last; ++round) {
        if (!drawInChild(settings, round)) {
            allDrawn = false;
            continue;
        }
        maps.push_back(settings.outDir + "/round_" + twoDigits(round) + ".png");
        labels.push_back(std::to_string(round));
    }
    const std::string overview = settings.outDir + "/overview.png";
    if (maps.size() > 1 && !coursemap::paintOverview(maps, labels, settings.scale, overview)) {
        std::fprintf(stderr, "quib_coursemap: cannot write %s\n", overview.c_str());
        return 1;
    }
    return allDrawn ? 0 : 1;
}
