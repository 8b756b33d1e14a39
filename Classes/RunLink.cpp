// The run link's payload is one bit stream, most significant bit first:
//   version 8 | round 5 | course 32 | gamma(goal step)
//   gamma(finger count + 1) then gamma(id + 1) per finger id
//   gamma(touch count + 1), then per touch:
//     gamma(steps since the last touch + 1) | phase 2 | finger index
//     and, for a down or a move, x and y each as "1: same as the last touch"
//     or "0" and the coordinate in eighths of a point (12 and 13 bits).
//   Zero bits up to the byte, then base64url without padding.
// An up keeps its finger's last point: the play screen reads only its id.
// Elias gamma keeps the small gaps between touches short.
#include "RunLink.h"

#include <algorithm>
#include <cmath>

#include "AppDelegate.h"
#include "Constants.h"
#include "GameLayer.h"
#include "Haikei1.h"

namespace {

constexpr int kVersion = 1;
constexpr int kRoundBits = 5;
static_assert(kLastRound < (1 << kRoundBits), "every round fits its bits");
constexpr int kPhaseBits = 2;
constexpr int kMaxX = static_cast<int>(AppDelegate::kDesignWidth) * RunLink::kPointDivisions;
constexpr int kMaxY = static_cast<int>(AppDelegate::kDesignHeight) * RunLink::kPointDivisions;
// The maximum itself must fit, since clamping lets it through: 2560 is within 12 bits (up to 4095)
// and 4544 within 13 (up to 8191). The spare values above each maximum are refused by
// Decoder::coordinate().
constexpr int kXBits = 12;  // kMaxX = 2560
constexpr int kYBits = 13;  // kMaxY = 4544
// Distinct finger ids in one run: fingers come and go, and each platform
// hands out small ids again once they are up.
constexpr uint32_t kMaxFingerIds = 64;
constexpr const char* kFragment = "#run=";
// A character's position is its six-bit value, for writing and reading alike: 'A' is 0, 'a' 26,
// '0' 52 and '_' 63. Reordering it would change the meaning of every link already made.
constexpr const char* kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

class BitWriter {
  public:
    void put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) putBit((value >> i) & 1u);
    }
    // n >= 1: there is no code for 0.
    void gamma(uint32_t n) {
        // Counts the bits below n's highest one, then writes that many zeros and n itself. For n =
        // 5 that is 2, giving 00 and 101; for n = 1 it is 0, giving the single bit 1.
        int bits = 0;
        while (bits < 32 && (n >> bits) > 1) ++bits;
        put(0, bits);
        put(n, bits + 1);
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    void putBit(uint32_t bit) {
        // A byte starts out as zero and only ones are set in it, so the unfilled end of the last
        // byte is already the zero fill that BitReader::atEnd() asks for.
        if (used_ % 8 == 0) bytes_.push_back(0);
        if (bit) bytes_.back() |= static_cast<uint8_t>(0x80u >> (used_ % 8));
        ++used_;
    }
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// Every read fails once the stream is used up, rather than reading zeros.
class BitReader {
  public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    // Asking for 0 bits succeeds with 0, even at the end of the stream; a run with one finger
    // relies on this for its index. After a failure the bits read so far are used up, so the
    // caller has to give up.
    bool get(int bits, uint32_t& out) {
        out = 0;
        for (int i = 0; i < bits; ++i) {
            if (at_ >= bytes_.size() * 8) return false;
            out = (out << 1) | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u);
            ++at_;
        }
        return true;
    }
    // Undoes BitWriter::gamma(): 00101 has two zeros, then a one, then the rest 01, giving 4 | 1 =
    // 5. More than 31 zeros would need a number wider than 32 bits. The result is at least 1, so
    // callers can subtract 1 without wrapping.
    bool gamma(uint32_t& out) {
        int zeros = 0;
        uint32_t bit = 0;
        while (get(1, bit) && bit == 0) {
            if (++zeros > 31) return false;
        }
        // The loop also stops when the bits run out; get() has then left 0 here, which tells that
        // end from a real one bit.
        if (bit != 1) return false;
        uint32_t rest = 0;
        if (!get(zeros, rest)) return false;
        out = (uint32_t{1} << zeros) | rest;
        return true;
    }
    // Only the zero bits that fill the last byte may be left.
    bool atEnd() {
        if (bytes_.size() * 8 - at_ >= 8) return false;
        uint32_t rest = 0;
        return get(static_cast<int>(bytes_.size() * 8 - at_), rest) && rest == 0;
    }

  private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// Takes six bits at a time from the top of what is pending. The byte 255 gives 63, '_', and leaves
// two ones; these are moved up to 110000, which is 48, 'w', so the text is "_w".
std::string toBase64Url(const std::vector<uint8_t>& bytes) {
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (uint8_t byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(buffer >> bits) & 63u];
        }
    }
    if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 63u];
    return out;
}

// Reads "_w" as 63 and 48: twelve bits, of which the upper eight make 255 and the lower four are
// zero. "_x" would leave a one there and is refused, so the same bytes cannot be spelled with
// other fill bits.
bool fromBase64Url(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const char* at = std::find(kAlphabet, kAlphabet + 64, c);
        if (at == kAlphabet + 64) return false;
        // At most 6 bits are pending before a character and 12 after it, so 16 are enough and
        // older bits can be dropped.
        buffer = ((buffer << 6) | static_cast<uint32_t>(at - kAlphabet)) & 0xFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(buffer >> bits));
        }
    }
    // What is left must be the zero fill of the last character.
    return (buffer & ((1u << bits) - 1)) == 0;
}

// Rounded down, except that a point above the band's top stays above it:
// whether a touch steers, and which way, is all the play screen reads of it.
int quantizeX(float x) {
    // 100.3 becomes 802, which reads back as 100.25. The clamp comes before the cast because
    // converting a float beyond int's range is undefined.
    const float scaled = std::floor(x * RunLink::kPointDivisions);
    return static_cast<int>(std::clamp(scaled, 0.0f, static_cast<float>(kMaxX)));
}

int quantizeY(float y) {
    // Rounding up moves a point above the top by less than an eighth, and never down onto the
    // edge; a point exactly on the top takes the other branch and stays inside.
    const float scaled = y > GameLayer::kBandTop ? std::ceil(y * RunLink::kPointDivisions)
                                                 : std::floor(y * RunLink::kPointDivisions);
    return static_cast<int>(std::clamp(scaled, 0.0f, static_cast<float>(kMaxY)));
}

// Dividing by 8 is exact in a float at these sizes, so a decoded point encodes to the same number
// again.
float toPoints(uint32_t divisions) {
    return static_cast<float>(divisions) / RunLink::kPointDivisions;
}

// Anything other than a down or a move is written as 2 and comes back as Ended.
int phaseCode(eng::TouchPhase phase) {
    switch (phase) {
        case eng::TouchPhase::Began:
            return 0;
        case eng::TouchPhase::Moved:
            return 1;
        default:
            return 2;
    }
}

// The fewest bits that tell `count` fingers apart: 0 for none or one, 2 for three, 6 for 64.
// encode() and the decoder must both pass the number of ids, or they lose step with each other.
int indexBits(size_t count) {
    int bits = 0;
    while ((size_t{1} << bits) < count) ++bits;
    return bits;
}

// Reads the stream in the order encode() writes it, filling `run` as it goes. A failure leaves
// `run` half filled; RunLink::decode() clears it.
struct Decoder {
    BitReader in;
    RunLink& run;
    std::string& error;

    bool fail(const char* why) {
        error = why;
        return false;
    }

    bool header() {
        uint32_t version = 0, round = 0, course = 0, goal = 0;
        if (!in.get(8, version)) return fail("truncated");
        // Checked before the rest is read, since another version may lay out its bits differently.
        if (version != kVersion) return fail("made by another version of the game");
        if (!in.get(kRoundBits, round) || !in.get(32, course) || !in.gamma(goal)) {
            return fail("truncated");
        }
        // The round has to be in range before its course digest is asked for: five bits can also
        // hold 0 and numbers past the last round.
        if (round < kFirstRound || round > kLastRound) return fail("no such round");
        run.round = static_cast<int>(round);
        run.course = course;
        if (course != Haikei1::courseDigest(run.round)) return fail("played on another course");
        if (goal > RunLink::kMaxSteps) return fail("longer than any round");
        run.goalStep = static_cast<int>(goal);
        return true;
    }

    bool fingerIds(std::vector<int>& ids) {
        uint32_t count = 0;
        if (!in.gamma(count)) return fail("truncated");
        if (count - 1 > kMaxFingerIds) return fail("more fingers than a screen has");
        for (uint32_t i = 0; i + 1 < count; ++i) {
            uint32_t id = 0;
            if (!in.gamma(id)) return fail("truncated");
            // Compared while unsigned, so the cast to int below cannot overflow.
            if (id - 1 > static_cast<uint32_t>(INT32_MAX)) return fail("a bad finger id");
            // encode() lists each id once; a repeated one would give a single finger two indexes,
            // each with its own down state and last point.
            if (std::find(ids.begin(), ids.end(), static_cast<int>(id - 1)) != ids.end()) {
                return fail("malformed");
            }
            ids.push_back(static_cast<int>(id - 1));
        }
        return true;
    }

    // `last` is the latest point of any finger, not of this one, matching lastX and lastY in
    // encode().
    bool coordinate(int bits, int max, float last, float& out) {
        uint32_t same = 0, value = 0;
        if (!in.get(1, same)) return fail("truncated");
        if (same) {
            out = last;
            return true;
        }
        if (!in.get(bits, value)) return fail("truncated");
        if (value > static_cast<uint32_t>(max)) return fail("a touch outside the screen");
        out = toPoints(value);
        return true;
    }

    bool touches() {
        std::vector<int> ids;
        if (!fingerIds(ids)) return false;
        uint32_t count = 0;
        // Nothing is reserved for the count: each touch takes bits of its
        // own, so a count beyond what is there fails as truncated.
        if (!in.gamma(count)) return fail("truncated");
        std::vector<eng::Vec2> lastOfFinger(ids.size());
        std::vector<bool> down(ids.size(), false);
        int fingersDown = 0;
        // The step and the last point start as they do in encode(); changing one side alone would
        // shift every touch or misread the "same" bits.
        int step = 1;
        eng::Vec2 last;
        for (uint32_t i = 0; i + 1 < count; ++i) {
            uint32_t gap = 0, phase = 0, finger = 0;
            if (!in.gamma(gap) || !in.get(kPhaseBits, phase) ||
                !in.get(indexBits(ids.size()), finger)) {
                return fail("truncated");
            }
            if (phase > 2) return fail("an unknown kind of touch");
            // Possible when the number of ids is not a power of two: three fingers take two bits,
            // which can also say 3.
            if (finger >= ids.size()) return fail("an unknown finger");
            // step never passes goalStep, so the difference is not negative. With the goal at 100
            // and step at 90, a gap of 11 lands on 100 and is allowed, while 12 is refused.
            if (gap - 1 > static_cast<uint32_t>(run.goalStep - step)) {
                return fail("a touch after the goal");
            }
            step += static_cast<int>(gap - 1);
            RunLink::Touch touch;
            touch.step = step;
            touch.id = ids[finger];
            if (phase == 2) {
                touch.phase = eng::TouchPhase::Ended;
                touch.location = lastOfFinger[finger];
                // An up for a finger that is not down is accepted but not counted, so the count
                // cannot fall below zero.
                if (down[finger]) --fingersDown;
                down[finger] = false;
            } else {
                touch.phase = phase == 0 ? eng::TouchPhase::Began : eng::TouchPhase::Moved;
                if (!coordinate(kXBits, kMaxX, last.x, touch.location.x) ||
                    !coordinate(kYBits, kMaxY, last.y, touch.location.y)) {
                    return false;
                }
                // A second down of a finger already down does not count again; a move without a
                // down is not counted either.
                if (phase == 0 && !down[finger]) {
                    down[finger] = true;
                    if (++fingersDown > RunLink::kMaxFingers) {
                        return fail("more fingers than a screen has");
                    }
                }
                lastOfFinger[finger] = touch.location;
                last = touch.location;
            }
            run.touches.push_back(touch);
        }
        if (!in.atEnd()) return fail("malformed");
        return true;
    }
};

}  // namespace

bool RunLink::Touch::operator==(const Touch& other) const {
    return step == other.step && phase == other.phase && id == other.id &&
           location == other.location;
}

std::string RunLink::encode() const {
    BitWriter out;
    out.put(kVersion, 8);
    out.put(static_cast<uint32_t>(round), kRoundBits);
    out.put(course, 32);
    // gamma() has no code for 0, so an unset goal step is written as 1.
    out.gamma(static_cast<uint32_t>(std::max(goalStep, 1)));

    // Ids are listed in order of first appearance, and a touch then names its finger by the
    // position in this list.
    std::vector<int> ids;
    for (const Touch& touch : touches) {
        if (std::find(ids.begin(), ids.end(), touch.id) == ids.end()) ids.push_back(touch.id);
    }
    out.gamma(static_cast<uint32_t>(ids.size()) + 1);
    for (int id : ids) out.gamma(static_cast<uint32_t>(id) + 1);

    out.gamma(static_cast<uint32_t>(touches.size()) + 1);
    int step = 1;
    int lastX = 0, lastY = 0;
    for (const Touch& touch : touches) {
        // Touches at steps 1, 1 and 4 are written as 1, 1 and 4: gaps of 0, 0 and 3, plus one. A
        // step lower than the one before counts as a gap of 0 and is read back as that earlier
        // step.
        out.gamma(static_cast<uint32_t>(std::max(touch.step - step, 0)) + 1);
        step = std::max(touch.step, step);
        const int phase = phaseCode(touch.phase);
        out.put(static_cast<uint32_t>(phase), kPhaseBits);
        const auto finger = std::find(ids.begin(), ids.end(), touch.id) - ids.begin();
        out.put(static_cast<uint32_t>(finger), indexBits(ids.size()));
        // An up leaves lastX and lastY alone, just as the decoder leaves its last point.
        if (phase == 2) continue;
        // Compared after rounding, so movements too small to change the eighth cost one bit per
        // coordinate.
        const int x = quantizeX(touch.location.x);
        const int y = quantizeY(touch.location.y);
        out.put(x == lastX ? 1 : 0, 1);
        if (x != lastX) out.put(static_cast<uint32_t>(x), kXBits);
        out.put(y == lastY ? 1 : 0, 1);
        if (y != lastY) out.put(static_cast<uint32_t>(y), kYBits);
        lastX = x;
        lastY = y;
    }
    return toBase64Url(out.bytes());
}

bool RunLink::decode(const std::string& link, RunLink& out, std::string& error) {
    out = RunLink();
    error.clear();
    if (link.size() > kMaxLinkChars) {
        error = "too long";
        return false;
    }
    std::string payload = link;
    // Whatever stands before "#run=" is ignored, so a link is read wherever the game is hosted.
    // Text without a '#' is taken as the payload itself, which is how RunStore's lines could also
    // be read.
    if (const size_t hash = link.find('#'); hash != std::string::npos) {
        const size_t at = link.find(kFragment);
        if (at == std::string::npos) {
            error = "not a run link";
            return false;
        }
        payload = link.substr(at + std::char_traits<char>::length(kFragment));
    }
    std::vector<uint8_t> bytes;
    if (payload.empty() || !fromBase64Url(payload, bytes)) {
        error = "malformed";
        return false;
    }
    Decoder decoder{BitReader(bytes), out, error};
    // The header goes first: it leaves the stream at the finger list and sets the goalStep that
    // touches() measures steps against.
    if (!decoder.header() || !decoder.touches()) {
        out = RunLink();
        return false;
    }
    return true;
}

std::string RunLink::address(const std::string& base) const { return base + kFragment + encode(); }
