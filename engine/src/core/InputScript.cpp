// Input scripts for replays and tests: parsing and queuing on the scene manager.
#include "engine/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "engine/Quote.h"
#include "engine/SceneManager.h"

namespace eng {

namespace {

bool parseFrame(const std::string& word, unsigned long& out) {
    // strtoul would take leading blanks and a sign, and turn "-1" into a huge number; asking for a
    // digit first rules that out.
    if (word.empty() || word[0] < '0' || word[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoul(word.c_str(), &end, 10);
    // errno catches overflow, the end check catches trailing text as in "12x", and frame 0 is
    // refused because frames count from 1.
    return errno == 0 && *end == '\0' && out >= 1;
}

bool parseId(const std::string& word, int& out) {
    if (word.empty() || word[0] < '0' || word[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 10);
    // Where long is wider than int, 2147483648 passes strtol without an error and is stopped only
    // by the INT_MAX test.
    if (errno != 0 || *end != '\0' || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

bool parseCoordinate(const std::string& word, float& out) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // strtof reads "nan" and "inf" without setting errno, hence the isfinite test. A word with no
    // number in it leaves `end` at its first character, so the end check refuses it.
    return errno == 0 && *end == '\0' && std::isfinite(out);
}

bool parsePhase(const std::string& word, TouchPhase& out) {
    if (word == "down")
        out = TouchPhase::Began;
    else if (word == "move")
        out = TouchPhase::Moved;
    else if (word == "up")
        out = TouchPhase::Ended;
    else
        return false;
    return true;
}

// The words of `text`, split at white space.
std::vector<std::string> wordsOf(const std::string& text) {
    static const char* const kSpace = " \t\n\v\f\r";
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text.find_first_not_of(kSpace, at)) != std::string::npos) {
        const size_t end = text.find_first_of(kSpace, at);
        // For the last word `end` may be npos; substr then clamps the length to the end of the
        // text, and the next search from npos ends the loop.
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// One line without its comment; "" when the line is fine (or blank).
std::string parseLine(const std::string& line, bool& hasEvent, ScriptEvent& event) {
    // The number parsers stop at a NUL, which would quietly cut the line there.
    if (line.find('\0') != std::string::npos) return "a NUL byte in the line";
    // Without a '#' find gives npos and the whole line is kept. A '#' cuts even inside a word: "7
    // key back#x" reads as "7 key back".
    const std::vector<std::string> words = wordsOf(line.substr(0, line.find('#')));
    hasEvent = !words.empty();
    if (!hasEvent) return "";
    if (!parseFrame(words[0], event.frame)) return "bad frame number " + quoteForMessage(words[0]);
    if (words.size() < 2) return "missing event after the frame number";
    const std::string& verb = words[1];
    if (verb == "key") {
        // The count includes the frame number, so a key line has three words and a touch line
        // five.
        if (words.size() != 3) {
            return "expected \"key\" and one of back, other, enter, next, previous";
        }
        if (!keyCodeNamed(words[2], event.key)) return "unknown key " + quoteForMessage(words[2]);
        event.isKey = true;
        return "";
    }
    if (!parsePhase(verb, event.phase)) return "unknown event " + quoteForMessage(verb);
    if (words.size() != 5) return "expected \"" + verb + " ID X Y\"";
    if (!parseId(words[2], event.id)) return "bad touch id " + quoteForMessage(words[2]);
    if (!parseCoordinate(words[3], event.location.x)) return "bad x " + quoteForMessage(words[3]);
    if (!parseCoordinate(words[4], event.location.y)) return "bad y " + quoteForMessage(words[4]);
    return "";
}

}  // namespace

// Stops at the first bad line: `error` then names it and `out` is left empty, never half filled.
// Blank and comment lines count towards the line number. An empty text is a valid script without
// events.
bool InputScript::parse(const std::string& text, InputScript& out, std::string& error) {
    out.events.clear();
    error.clear();
    unsigned long lineNumber = 0;
    std::unordered_set<int> down;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ScriptEvent event;
        bool hasEvent = false;
        std::string problem = parseLine(line, hasEvent, event);
        // Equal frames are allowed, falling ones are not: queueFrame's binary search needs the
        // events sorted by frame.
        if (problem.empty() && hasEvent && !out.events.empty() &&
            event.frame < out.events.back().frame) {
            problem = "frame " + std::to_string(event.frame) + " comes after frame " +
                      std::to_string(out.events.back().frame);
        }
        if (problem.empty() && hasEvent && !event.isKey) {
            if (event.phase == TouchPhase::Began) {
                // A set, so a second "down" of an id already down counts once. The size is tested
                // after the insertion, which lets exactly kMaxFingersDown fingers through.
                down.insert(event.id);
                if (down.size() > kMaxFingersDown) {
                    problem =
                        "more than " + std::to_string(kMaxFingersDown) + " fingers down at once";
                }
            } else if (event.phase == TouchPhase::Ended) {
                down.erase(event.id);
            }
        }
        if (!problem.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            out.events.clear();
            return false;
        }
        if (hasEvent) out.events.push_back(event);
    }
    return true;
}

void InputScript::queueFrame(unsigned long frame) const {
    // Finds the first event not before `frame`. With events at frames 3, 5, 5, 8, asking for 5
    // starts at the second event and queues two in script order; asking for 4 lands on the same
    // event, but the loop's frame test queues nothing.
    auto first = std::lower_bound(
        events.begin(), events.end(), frame,
        [](const ScriptEvent& event, unsigned long value) { return event.frame < value; });
    SceneManager& sceneManager = SceneManager::getInstance();
    for (auto it = first; it != events.end() && it->frame == frame; ++it) {
        if (it->isKey) {
            // A key line is a whole press: down, then up, in the same frame.
            sceneManager.queueKey(it->key, false);
            sceneManager.queueKey(it->key, true);
        } else {
            sceneManager.queueTouch(it->phase, it->id, it->location);
        }
    }
}

// Writes the syntax that parse reads, without a newline. A key event's line does not tell press
// from release, and a cancelled touch is written as "up", since parsePhase has no word for it.
std::string InputScript::formatLine(const ScriptEvent& event) {
    // Room to spare: a 20-digit frame, "move", an 11-character id and two coordinates of up to 15
    // characters make about 70 with the spaces.
    char line[128];
    if (event.isKey) {
        std::snprintf(line, sizeof line, "%lu key %s", event.frame, keyCodeName(event.key));
        return line;
    }
    const char* verb = event.phase == TouchPhase::Began   ? "down"
                       : event.phase == TouchPhase::Moved ? "move"
                                                          : "up";
    // Nine significant digits are enough to get the same float back: 0.1f is written as
    // 0.100000001 and parses to the identical value, so a replay touches exactly the recorded
    // point.
    std::snprintf(line, sizeof line, "%lu %s %d %.9g %.9g", event.frame, verb, event.id,
                  static_cast<double>(event.location.x), static_cast<double>(event.location.y));
    return line;
}

}  // namespace eng
