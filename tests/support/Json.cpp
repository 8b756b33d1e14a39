/*
 * Turns JSON text into a tree of Json values by recursive descent, then searches such a tree for
 * scene nodes. Json::parse hands the text to a Reader, whose value() picks a routine by the first
 * character; object() and array() call value() again for what they hold. One cursor moves through
 * the text, and a false return carries the first error back up. The dump searches walk a parsed
 * tree through its "children" arrays.
 */
#include "Json.h"

#include <cstdlib>
#include <functional>

namespace harness {

namespace {

// Holds the input by reference, so the text has to outlive the reader. The routine for each kind
// of value starts with at_ on its first character and, on success, leaves it just past the last
// one.
class Reader {
  public:
    explicit Reader(const std::string& input) : in_(input) {}

    // Only white space may follow the one value: "{} x" fails with at_ at 3.
    bool document(Json& out) {
        if (!value(out)) return false;
        skipSpace();
        return at_ == in_.size() || fail("trailing characters");
    }
    const std::string& error() const { return error_; }

  private:
    // Keeps the first message, which comes from the innermost routine; a key cut short reports the
    // unfinished string, not the later "expected a key".
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why + " at offset " + std::to_string(at_);
        return false;
    }
    void skipSpace() {
        while (at_ < in_.size() &&
               (in_[at_] == ' ' || in_[at_] == '\n' || in_[at_] == '\r' || in_[at_] == '\t')) {
            ++at_;
        }
    }
    bool literal(const char* word) {
        std::string w = word;
        // A remainder shorter than the word compares unequal, so a cut-off "tru" fails here
        // without reading past the end.
        if (in_.compare(at_, w.size(), w) != 0) return fail("unexpected character");
        at_ += w.size();
        return true;
    }
    bool value(Json& out) {
        skipSpace();
        if (at_ >= in_.size()) return fail("unexpected end");
        switch (in_[at_]) {
            case '{':
                return object(out);
            case '[':
                return array(out);
            case '"':
                out.kind = Json::Kind::String;
                return string(out.text);
            case 't':
                out.kind = Json::Kind::Bool;
                out.boolean = true;
                return literal("true");
            case 'f':
                out.kind = Json::Kind::Bool;
                return literal("false");
            case 'n':
                out.kind = Json::Kind::Null;
                return literal("null");
            default:
                return number(out);
        }
    }
    bool number(Json& out) {
        // The null character ending c_str() stops strtod at the end of the input. For "12.5," end
        // lands on the comma and at_ moves by 4.
        const char* start = in_.c_str() + at_;
        char* end = nullptr;
        out.number = std::strtod(start, &end);
        if (end == start) return fail("not a value");
        out.kind = Json::Kind::Number;
        at_ += static_cast<size_t>(end - start);
        return true;
    }
    bool string(std::string& out) {
        ++at_;  // opening quote
        while (at_ < in_.size() && in_[at_] != '"') {
            // An escape is consumed as a pair within one pass, so an escaped quote never reaches
            // the loop test and cannot end the string.
            char c = in_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= in_.size()) return fail("unfinished escape");
            char e = in_[at_++];
            if (e == 'n')
                out += '\n';
            else if (e == 't')
                out += '\t';
            else if (e == 'r')
                out += '\r';
            else if (e == 'u') {
                // The dump escapes control characters only, so one byte is enough.
                if (at_ + 4 > in_.size()) return fail("short \\u escape");
                out += static_cast<char>(std::strtol(in_.substr(at_, 4).c_str(), nullptr, 16));
                at_ += 4;
            } else {
                // An escaped quote, backslash or slash stands for itself.
                out += e;
            }
        }
        if (at_ >= in_.size()) return fail("unfinished string");
        ++at_;
        return true;
    }
    bool array(Json& out) {
        out.kind = Json::Kind::Array;
        ++at_;
        skipSpace();
        if (at_ < in_.size() && in_[at_] == ']') return ++at_, true;
        while (true) {
            // The element is parsed in place. After a comma another value is required, so "[1,]"
            // fails with "not a value".
            out.items.emplace_back();
            if (!value(out.items.back())) return false;
            skipSpace();
            if (at_ < in_.size() && in_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < in_.size() && in_[at_] == ']') return ++at_, true;
            return fail("expected , or ]");
        }
    }
    bool object(Json& out) {
        out.kind = Json::Kind::Object;
        ++at_;
        skipSpace();
        if (at_ < in_.size() && in_[at_] == '}') return ++at_, true;
        while (true) {
            skipSpace();
            std::string key;
            if (at_ >= in_.size() || in_[at_] != '"' || !string(key)) return fail("expected a key");
            skipSpace();
            if (at_ >= in_.size() || in_[at_] != ':') return fail("expected :");
            ++at_;
            if (!value(out.fields[key])) return false;
            skipSpace();
            if (at_ < in_.size() && in_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < in_.size() && in_[at_] == '}') return ++at_, true;
            return fail("expected , or }");
        }
    }

    const std::string& in_;
    size_t at_ = 0;
    std::string error_;
};

// Visits a node before its children. A node without "children" yields the shared null value, whose
// items are empty, which ends the recursion.
void walk(const Json& node, const std::function<void(const Json&)>& visit) {
    if (node.kind != Json::Kind::Object) return;
    visit(node);
    for (const Json& child : node["children"].items) walk(child, visit);
}

}  // namespace

const Json& Json::operator[](const std::string& key) const {
    // One static object serves every missing key, so the returned reference stays valid and the
    // lookup adds nothing to fields.
    static const Json missing;
    auto found = fields.find(key);
    return found == fields.end() ? missing : found->second;
}

bool Json::parse(const std::string& input, Json& out, std::string& error) {
    Reader reader(input);
    // Clears what an earlier parse left, since the reader appends to text and items. After a
    // failure out may hold a partly built tree.
    out = Json();
    if (reader.document(out)) return true;
    error = reader.error();
    return false;
}

// The pointers lead into root's own tree, so they hold only while that tree lives unchanged.
std::vector<const Json*> dumpNodesOfType(const Json& root, const std::string& type) {
    std::vector<const Json*> found;
    walk(root, [&](const Json& node) {
        if (node["type"].text == type) found.push_back(&node);
    });
    return found;
}

std::vector<const Json*> dumpNodesWithImage(const Json& root, const std::string& image) {
    std::vector<const Json*> found;
    walk(root, [&](const Json& node) {
        if (node["image"].text == image) found.push_back(&node);
    });
    return found;
}

}  // namespace harness
