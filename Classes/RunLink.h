// A cleared run as a link: the round, the course it was played on and every
// touch the play screen read, step by step, packed into the address's
// fragment ("...index.html#run=PAYLOAD", PAYLOAD in base64url). A link is
// untrusted input: decode() refuses anything that is not a run this build can
// play, with a short reason, and never reads past what it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Events.h"
#include "engine/Types.h"

struct RunLink {
    // One touch as the play screen read it: before the world's update number
    // `step` (counted from 1), in design points.
    struct Touch {
        int step = 0;
        eng::TouchPhase phase = eng::TouchPhase::Began;
        int id = 0;
        eng::Vec2 location;
        bool operator==(const Touch& other) const;
    };

    // The slowest fall to the deepest goal takes about 41 s; a run longer
    // than a minute was not played on any of our courses.
    static constexpr int kMaxSteps = 3600;
    // Fingers down at once: more than any phone screen tracks.
    static constexpr int kMaxFingers = 10;
    // Links are refused beyond this many characters before any decoding.
    static constexpr size_t kMaxLinkChars = 8192;
    // Points are kept to an eighth of a point.
    static constexpr int kPointDivisions = 8;

    int round = 0;
    uint32_t course = 0;  // Haikei1::courseDigest of the round it was played on
    int goalStep = 0;     // the world's update that reached the goal
    std::vector<Touch> touches;

    // The fragment's payload. Points are cut to the eighth of a point on the
    // same side of the steering band's edges, clamped to the design area.
    std::string encode() const;
    // The payload of a link: the text after "#run=" in an address, or the
    // whole text when it has no '#'. False with a short `error` for
    // anything malformed, truncated, too long, of another format version or
    // course, or beyond what a round and a screen allow.
    static bool decode(const std::string& link, RunLink& out, std::string& error);
    // "BASE#run=PAYLOAD".
    std::string address(const std::string& base) const;
};
