// What the desktop program (programs/desktop) and the web program (programs/web)
// share in front of the game: their options, the checks of each and the
// messages naming a bad one, the input script, the step hook that feeds
// it and ends the run after --frames steps, and the `result:` lines. An
// option is added in one place: the table in ProgramFront.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/InputRecorder.h"
#include "engine/InputScript.h"

namespace front {

enum Program : unsigned { kDesktop = 1, kWeb = 2 };

// Exit codes: 0 done, 1 an output file could not be written, 2 a bad
// option, input script, no display or no memory to start, 3 a --round run
// whose steps ran out before the round had an outcome.
constexpr int kExitOk = 0;
constexpr int kExitOutputFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoResult = 3;

struct Options {
    bool headless = false;
    bool fast = false;
    std::optional<unsigned long> frames;  // steps; none: no limit
    int width = 0, height = 0;
    std::string dataDir, inputFile, screenshot, dumpScene, promoUrl, caFile;
    std::string watch;            // a shared run's address; "" for none
    std::string record;           // where the session's input script goes; "" for nowhere
    int round = 0;                // 0: the usual first screen
    bool openRoundsOnly = false;  // --round refuses a round the save has not opened
    bool help = false;
    bool mute = false;  // the run starts with the sound off, the kept choice untouched
};

// The options `program` takes, from its arguments (without the program's
// name); false with `error` naming the first bad one. (No exceptions: the
// web build has none.)
bool parseOptions(Program program, const std::vector<std::string>& args, Options& options,
                  std::string& error);
// Every option `program` takes, one to a line or two.
std::string usage(Program program);
// With --open-rounds-only, a --round beyond `highestOpen` (the save's, 1 to
// 21) is refused as a bad value is: false with `error` naming it.
bool checkRoundOpen(const Options& options, int highestOpen, std::string& error);

// The input script --input names; an empty one without it. False with
// `error` set when it cannot be read or has a bad line.
bool loadScript(const std::string& path, eng::InputScript& script, std::string& error);

// A run of the game as the options ask: the first screen (--round, or the
// round of a --watch link), the input script fed step by step, the session
// recorded (--record), the run ended after --frames steps, and a `result:`
// line on stdout for every end of a round.
class Run {
  public:
    // A refused --watch link is said on stderr; the game then starts as usual.
    Run(const Options& options, eng::InputScript script);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The platform's step hook: the script's events of the step; false
    // once the steps --frames allows are used up.
    bool beforeStep(unsigned long step);
    // Whether a --round run had an outcome and the screen after it has
    // fully faded in, so the last frame shows that screen.
    bool isShownAfterRound() const;
    // Once the loop ended: gives kept runs still waiting for another copy's
    // lock their last wait, writes the --record script, and prints `result:
    // none` for a --round run whose steps ran out before an outcome; the exit
    // code that says what went wrong, if anything.
    int finish();
    bool areFramesUsedUp() const { return framesUsedUp_; }
    // Whether a --watch link was given and refused.
    bool isLinkRefused() const { return !options_.watch.empty() && round_ == 0; }

  private:
    // A run that ends with its round: --round, or a watched run headless.
    bool stopsAfterRound() const;

    Options options_;
    eng::InputScript script_;
    eng::InputRecorder recorder_;
    int round_ = 0;  // the round played first: --round's or the watched run's
    unsigned long lastStep_ = 0;
    bool outcome_ = false;
    bool framesUsedUp_ = false;
};

}  // namespace front
