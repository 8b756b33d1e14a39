// The programs' shared front: options, input script, step hook, results.
#include "ProgramFront.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "AppDelegate.h"
#include "Constants.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "RunStore.h"
#include "RunWatch.h"
#include "SoundSwitch.h"
#include "engine/Files.h"
#include "engine/Host.h"
#include "engine/Node.h"
#include "engine/Quote.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace front {

namespace {

// A larger frame is no screen anyone has, and its pixels alone would need gigabytes.
constexpr long kMaxFrameSide = 16384;
// 4096 x 4096, beyond any 5K screen: 64 MiB of 32-bit pixels per frame buffer.
constexpr long kMaxFramePixels = 4096L * 4096L;
// Far beyond any replay or session script.
constexpr size_t kMaxInputBytes = 16 << 20;

// Digits only, and false rather than the nearest value when out of range.
bool parsePositive(const std::string& text, long& out) {
    // The digit test comes first because strtol alone would take leading spaces and a sign: "+5"
    // and " 5" are refused here, while "007" passes as 7.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtol reports overflow only through errno and never clears it, so an old error left there
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && out > 0;
}

// Zero is refused with the rest, so a set `frames` is at least 1, and not limiting the run is told
// by leaving it unset.
std::string parseFrames(const std::string& flag, const std::string& text, Options& options) {
    long value = 0;
    if (!parsePositive(text, value)) {
        return flag + " needs a positive whole number, not " + eng::quoteForMessage(text);
    }
    options.frames = static_cast<unsigned long>(value);
    return "";
}

// Splits at the first 'x': "640x960" gives 640 and 960, while "640x960x2" fails because "960x2" is
// not all digits. The options are touched only once both sides have passed.
std::string parseSize(const std::string& flag, const std::string& text, Options& options) {
    std::string::size_type x = text.find('x');
    long width = 0, height = 0;
    // The order matters: the sides are bounded before they are multiplied, so the product is at
    // most 16384 * 16384 = 268435456, which fits even a 32-bit long. 16384x1024 is exactly the
    // pixel limit and passes; 16384x1025 does not.
    if (x == std::string::npos || !parsePositive(text.substr(0, x), width) ||
        !parsePositive(text.substr(x + 1), height) || width > kMaxFrameSide ||
        height > kMaxFrameSide || width * height > kMaxFramePixels) {
        return flag + " needs WIDTHxHEIGHT in pixels, at most " + std::to_string(kMaxFrameSide) +
               " a side and " + std::to_string(kMaxFramePixels) + " pixels, not " +
               eng::quoteForMessage(text);
    }
    options.width = static_cast<int>(width);
    options.height = static_cast<int>(height);
    return "";
}

// An accepted round is never 0, which leaves 0 in Options::round to mean that no --round was
// given.
std::string parseRound(const std::string& flag, const std::string& text, Options& options) {
    long round = 0;
    if (!parsePositive(text, round) || round < kFirstRound || round > kLastRound) {
        return flag + " needs a round from " + std::to_string(kFirstRound) + " to " +
               std::to_string(kLastRound) + ", not " + eng::quoteForMessage(text);
    }
    options.round = static_cast<int>(round);
    return "";
}

// Returns the empty message of success, so a table entry that cannot fail is a single expression.
template <typename T>
std::string set(T& option, const T& value) {
    option = value;
    return "";
}

// The help is a fixed string and cannot follow the constants. Changing the range of rounds stops
// the build here until the text is changed with it.
static_assert(kFirstRound == 1 && kLastRound == 20, "--round's help names rounds 1..20");

// One row of the option table. Parsing and usage both read it, so a new option is one new row, and
// the order of the rows is the order of the help. `programs` is a set of Program bits. `apply` is
// a plain function pointer, so its lambdas can capture nothing.
struct OptionSpec {
    const char* flag;
    const char* value;  // what the value is, for the usage; null for a switch
    unsigned programs;
    const char* help;  // its lines after the first are indented
    // Sets the option; "" or the message naming what is wrong with the value.
    std::string (*apply)(const std::string& flag, const std::string& value, Options& options);
};

// Every option of both programs. The words users type stay as they were:
// --frames counts steps of 1/60 s, which a headless frame is one of.
const OptionSpec kOptions[] = {
    {"--headless", nullptr, kDesktop, "no window: an offscreen surface, exactly 1/60 s per frame",
     [](const std::string&, const std::string&, Options& o) { return set(o.headless, true); }},
    {"--fast", nullptr, kWeb, "steps back to back, unpaced by the display",
     [](const std::string&, const std::string&, Options& o) { return set(o.fast, true); }},
    {"--frames", "N", kDesktop | kWeb,
     "stop after N steps of 1/60 s (a headless frame is one step)", parseFrames},
    {"--size", "WxH", kDesktop,
     "frame size in pixels, at most 16384 a side and\n16777216 pixels (4096 x 4096) in all",
     parseSize},
    {"--data-dir", "DIR", kDesktop, "writable directory (default $XDG_DATA_HOME/quib)",
     [](const std::string& f, const std::string& v, Options& o) {
         // An empty value would quietly mean the real save.
         return v.empty() ? f + " needs a directory, not ''" : set(o.dataDir, v);
     }},
    {"--input", "FILE", kDesktop | kWeb,
     "input script: FRAME down|move|up ID X Y, FRAME key back\n(FRAME counts steps, as --frames)",
     [](const std::string&, const std::string& v, Options& o) { return set(o.inputFile, v); }},
    {"--screenshot", "FILE", kDesktop, "PNG of the last frame",
     [](const std::string&, const std::string& v, Options& o) { return set(o.screenshot, v); }},
    {"--dump-scene", "FILE", kDesktop, "JSON of the scene graph of the last frame",
     [](const std::string&, const std::string& v, Options& o) { return set(o.dumpScene, v); }},
    {"--round", "R", kDesktop | kWeb,
     "start on the play screen of round R (1..20); print a\nresult: line per outcome and stop "
     "once the next screen\nhas faded in; exit 3 (result: none) if the steps run\nout before an "
     "outcome",
     parseRound},
    {"--open-rounds-only", nullptr, kWeb, "--round plays only a round the save has opened",
     [](const std::string&, const std::string&, Options& o) {
         return set(o.openRoundsOnly, true);
     }},
    {"--promo-url", "URL", kDesktop | kWeb, "address the promotion list is fetched from",
     [](const std::string&, const std::string& v, Options& o) { return set(o.promoUrl, v); }},
    {"--ca-file", "FILE", kDesktop, "extra trusted certificate (PEM) for HTTPS",
     [](const std::string&, const std::string& v, Options& o) { return set(o.caFile, v); }},
    {"--watch", "LINK", kDesktop | kWeb,
     "play a shared run (an address with #run=...) and print\nits result: line; a refused link "
     "is said on stderr\nand the game starts as usual",
     [](const std::string&, const std::string& v, Options& o) { return set(o.watch, v); }},
    {"--record", "FILE", kDesktop,
     "write every touch and key of the session as an input\nscript that --input replays on the "
     "same steps",
     [](const std::string&, const std::string& v, Options& o) { return set(o.record, v); }},
    {"--mute", nullptr, kDesktop, "start with the sound off (the kept choice stays as it is)",
     [](const std::string&, const std::string&, Options& o) { return set(o.mute, true); }},
    {"--help", nullptr, kDesktop, "this text",
     [](const std::string&, const std::string&, Options& o) { return set(o.help, true); }},
};

// A flag that belongs only to the other program is not found either: --size is unknown to the web
// program. The result points into the static table, so it stays valid after the call.
const OptionSpec* findOption(Program program, const std::string& flag) {
    for (const OptionSpec& spec : kOptions) {
        if ((spec.programs & program) != 0 && flag == spec.flag) return &spec;
    }
    return nullptr;
}

// Looks only at the direct children of the running scene; a GameLayer nested deeper would not
// count. No running scene counts as not playing.
bool onPlayScreen() {
    eng::Scene* scene = eng::SceneManager::getInstance().getRunningScene();
    if (scene == nullptr) return false;
    for (eng::Node* child : scene->getChildren()) {
        if (dynamic_cast<GameLayer*>(child) != nullptr) return true;
    }
    return false;
}

}  // namespace

// Stops at the first error, leaving in `options` what the earlier flags set, so they are to be
// used only after a true. A flag given twice keeps its last value.
bool parseOptions(Program program, const std::vector<std::string>& args, Options& options,
                  std::string& error) {
    options = Options();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        const OptionSpec* spec = findOption(program, flag);
        if (spec == nullptr) {
            error = "unknown flag " + eng::quoteForMessage(flag);
            return false;
        }
        std::string value;
        if (spec->value != nullptr) {
            if (i + 1 >= args.size()) {
                error = flag + " needs a value";
                return false;
            }
            // Stepping `i` keeps the value from being read as a flag on the next pass. Whatever
            // follows is taken, even a word that starts with dashes.
            value = args[++i];
        }
        error = spec->apply(flag, value, options);
        if (!error.empty()) return false;
    }
    // Checked after the loop so that the order of the two flags does not matter. The Run
    // constructor relies on it: round_ comes from either the option or the link.
    if (!options.watch.empty() && options.round != 0) {
        error = "--watch plays the round of its run: it takes no --round";
        return false;
    }
    return true;
}

std::string usage(Program program) {
    constexpr size_t kHelpColumn = 23;
    std::string text = "usage: quib [options]\n";
    for (const OptionSpec& spec : kOptions) {
        if ((spec.programs & program) == 0) continue;
        std::string line = std::string("  ") + spec.flag;
        if (spec.value != nullptr) line += std::string(" ") + spec.value;
        // Pads with spaces to column 23, where the help starts: "  --screenshot FILE" is 19
        // characters and gets 4 more. A longer flag still gets one space before its help.
        line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
        for (const char* c = spec.help; *c != '\0'; ++c) {
            line += *c;
            // Indents the next line of a help text to the same column, so the table's strings
            // carry only bare newlines.
            if (*c == '\n') line += std::string(kHelpColumn, ' ');
        }
        text += line + "\n";
    }
    return text;
}

bool checkRoundOpen(const Options& options, int highestOpen, std::string& error) {
    // Keeps the upper bound a real round whatever the caller passes: 0 becomes 1 and 25 becomes
    // 20. With 4 open, round 7 is refused and the message offers 1 to 4. Without --round the round
    // is 0, which passes.
    const int last = std::clamp(highestOpen, kFirstRound, kLastRound);
    if (!options.openRoundsOnly || options.round <= last) return true;
    error = "--round needs an open round, from " + std::to_string(kFirstRound) + " to " +
            std::to_string(last) + ", not " + eng::quoteForMessage(std::to_string(options.round));
    return false;
}

// No path is a success with an empty script. Reading and parsing both give their reason through
// `why`, which is put behind the flag and the path in the message.
bool loadScript(const std::string& path, eng::InputScript& script, std::string& error) {
    script = eng::InputScript();
    if (path.empty()) return true;
    std::string text, why;
    if (!eng::Files::readBoundedFile(path, kMaxInputBytes, text, why)) {
        error = "--input: cannot read " + eng::quoteForMessage(path) + ": " + why;
        return false;
    }
    if (!eng::InputScript::parse(text, script, why)) {
        error = "--input " + eng::quoteForMessage(path) + ": " + why;
        return false;
    }
    return true;
}

// Installs its hooks at construction, so it has to exist before the platform launches for the
// first scene and the first outcome to go through them. The observer captures `this`, so the
// object must stay where it was built until its destructor removes the hook.
Run::Run(const Options& options, eng::InputScript script)
    : options_(options), script_(std::move(script)), round_(options.round) {
    Haikei::setOutcomeObserver([this](bool goal, int step, int round) {
        outcome_ = true;
        const std::string line = std::string("result: ") + (goal ? "goal" : "miss") +
                                 " frame=" + std::to_string(step) +
                                 " round=" + std::to_string(round) + "\n";
        // A clear is saved before its result is told, in a browser too:
        // there the line waits until the page has stored it.
        eng::Host::getInstance().whenWritableFilesKept([line] {
            std::fputs(line.c_str(), stdout);
            // Stdout into a pipe or file is buffered, so without the flush a tool reading along
            // would see the result late.
            std::fflush(stdout);
        });
    });
    if (!options.watch.empty()) {
        std::string refused;
        // A refused link gives 0, which leaves stopsAfterRound() false: the run then carries on as
        // an ordinary game, headless too.
        round_ = RunWatch::watchFirst(options.watch, refused);
        if (round_ == 0) std::fprintf(stderr, "quib: run link refused: %s\n", refused.c_str());
    }
    const int round = options.round;
    // Captures a copy of the number, so the override does not depend on this object's lifetime.
    if (round != 0) AppDelegate::setFirstSceneOverride([round] { return GameLayer::scene(round); });
    if (!options.record.empty()) recorder_.start();
    if (options.mute) SoundSwitch::muteThisRun();
}

// Both hooks are global and the observer points at this object, so leaving it installed would let
// a later outcome write into freed memory.
Run::~Run() {
    Haikei::setOutcomeObserver(nullptr);
    AppDelegate::setFirstSceneOverride(nullptr);
}

// The script's frames are steps: a window or page that catches up runs
// several in one display frame, and each still gets its own events.
bool Run::beforeStep(unsigned long step) {
    // With --frames 3, step 3 still runs and step 4 is turned away here, before it is counted,
    // recorded or given events. lastStep_ therefore stays at 3, the number finish() prints.
    if (options_.frames && step > *options_.frames) {
        framesUsedUp_ = true;
        return false;
    }
    lastStep_ = step;
    recorder_.beforeStep(step);
    script_.queueFrame(step);
    return true;
}

// The screen after the round is fully shown, so the last frame's screenshot
// and scene dump are of it rather than of the fade's black middle.
bool Run::isShownAfterRound() const {
    // The outcome falls while the play screen is still up, so it is not enough alone: the play
    // screen must be gone and the fade over. Without a round to stop after this stays false, and
    // the main loop is not ended by it.
    return stopsAfterRound() && outcome_ && !onPlayScreen() &&
           !eng::SceneManager::getInstance().isFading();
}

// A watched run in a window goes on as a game; headless it ends as --round does.
bool Run::stopsAfterRound() const {
    return options_.round != 0 || (round_ != 0 && options_.headless);
}

// Saves the recording first, so that it is kept even when the round had no outcome.
int Run::finish() {
    int status = kExitOk;
    if (!options_.record.empty() && !recorder_.save(options_.record)) {
        std::fprintf(stderr, "quib: cannot write the recording %s\n",
                     eng::quoteForMessage(options_.record).c_str());
        status = kExitOutputFailed;
    }
    // Only a run meant to stop after its round can lack a result. An outcome already printed its
    // own line, and an end the game asked for is not counted as running out of steps.
    if (!stopsAfterRound() || outcome_ || eng::SceneManager::getInstance().isEndRequested()) {
        return status;
    }
    // round_ rather than the option, so that a watched run names the round of its link, for
    // example "result: none frames=600 round=3".
    std::printf("result: none frames=%lu round=%d\n", lastStep_, round_);
    std::fflush(stdout);
    // Takes precedence over a failed recording, whose message is on stderr already.
    return kExitNoResult;
}

}  // namespace front
