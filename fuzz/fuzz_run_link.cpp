// A run link as anybody may send it: any bytes at all are decoded as the
// address a browser or --watch hands the game. A link the decoder accepts
// must be a run the game can play, and must encode back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AppDelegate.h"
#include "Constants.h"
#include "Haikei1.h"
#include "RunLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string link(reinterpret_cast<const char*>(data), size);
    RunLink run;
    std::string error;
    if (!RunLink::decode(link, run, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    bool playable = run.round >= kFirstRound && run.round <= kLastRound &&
                    run.course == Haikei1::courseDigest(run.round) &&
                    run.goalStep <= RunLink::kMaxSteps;
    for (const RunLink::Touch& touch : run.touches) {
        playable = playable && touch.step >= 1 && touch.step <= run.goalStep &&
                   touch.location.x >= 0 && touch.location.x <= AppDelegate::kDesignWidth &&
                   touch.location.y >= 0 && touch.location.y <= AppDelegate::kDesignHeight;
    }
    RunLink again;
    if (!playable || !RunLink::decode(run.encode(), again, error) || again.touches != run.touches ||
        again.goalStep != run.goalStep) {
        std::abort();
    }
    return 0;
}
