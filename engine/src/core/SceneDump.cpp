// The scene dump: a node tree as indented JSON, for tests and tools that
// look at a screen the way a player would.
#include "engine/SceneDump.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "engine/Node.h"

namespace eng {

// Read off the mangled name, which for a class is its names each after its
// length ("N3eng6SpriteE", "10TitleLayer"), rather than through the
// demangler, which would come whole into the web program for this alone.
std::string nodeTypeName(const Node& node) {
    const char* mangled = typeid(node).name();
    const char* at = mangled;
    // For "N3eng6SpriteE" the N is stepped over, then "eng" and "Sprite" are read in turn, each
    // replacing the one before. The E is no digit, so the loop ends with "Sprite".
    if (*at == 'N') ++at;
    std::string last;
    while (std::isdigit(static_cast<unsigned char>(*at))) {
        char* end = nullptr;
        const unsigned long length = std::strtoul(at, &end, 10);
        // A length past the end of the string would make assign read beyond the terminator.
        if (std::strlen(end) < length) break;
        last.assign(end, length);
        at = end + length;
    }
    // A name with no leading length is given back whole.
    return last.empty() ? mangled : last;
}

namespace {

void appendString(std::string& out, const std::string& text) {
    out += '"';
    // Unsigned, so that bytes from 0x80 up don't count as negative and fall under the 0x20 test.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);  // UTF-8 passes through
                }
        }
    }
    out += '"';
}

// Short and stable: at most three decimals, no trailing zeros, no "-0".
void appendNumber(std::string& out, float value) {
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    // Three decimals guarantee a point, which stops the stripping of zeros: "100.000" becomes
    // "100." and then "100", not "1".
    std::string number = text;
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
    // Small negatives get here: -0.0004 prints as "-0.000" and is stripped to "-0".
    if (number == "-0") number = "0";
    out += number;
}

void appendPoint(std::string& out, const Vec2& point) {
    out += "{\"x\": ";
    appendNumber(out, point.x);
    out += ", \"y\": ";
    appendNumber(out, point.y);
    out += '}';
}

// Writes no indent before its opening brace and no newline after its closing one; the caller has
// already placed both.
void appendNode(std::string& out, const Node& node, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    const std::string inner = indent + "  ";
    DumpFields fields;
    // Node's own describe fills in nothing, so a plain node gets neither "image" nor "text".
    node.describe(fields);
    out += "{\n" + inner + "\"type\": ";
    appendString(out, nodeTypeName(node));
    if (!fields.image.empty()) {
        out += ",\n" + inner + "\"image\": ";
        appendString(out, fields.image);
    }
    if (!fields.text.empty()) {
        out += ",\n" + inner + "\"text\": ";
        appendString(out, fields.text);
    }
    out += ",\n" + inner + "\"position\": ";
    appendPoint(out, node.getPosition());
    const Size& size = node.getContentSize();
    const Vec2& anchor = node.getAnchorPoint();
    out += ",\n" + inner + "\"screen\": ";
    // The anchor in the node's own space, taken through all its ancestors: with anchor (0.5, 0.5)
    // and size 100 by 40, the point (50, 20).
    appendPoint(out, node.convertToWorldSpace(Vec2(anchor.x * size.width, anchor.y * size.height)));
    out += ",\n" + inner + "\"visible\": " + (node.isVisible() ? "true" : "false");
    // The node's own value, not the product with its parents' that visit draws with.
    out += ",\n" + inner + "\"opacity\": " + std::to_string(node.getOpacity());
    out += ",\n" + inner + "\"z\": " + std::to_string(node.getLocalZOrder());
    out += ",\n" + inner + "\"tag\": " + std::to_string(node.getTag());
    out += ",\n" + inner + "\"children\": [";
    const std::vector<Node*>& children = node.getChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        out += i == 0 ? "\n" + inner + "  " : ",\n" + inner + "  ";
        // Two levels deeper, one for the key and one for the array element: at depth 0 the child's
        // brace stands after four spaces.
        appendNode(out, *children[i], depth + 2);
    }
    if (!children.empty()) out += "\n" + inner;
    out += "]\n" + indent + "}";
}

}  // namespace

std::string dumpSceneJson(const Node* root) {
    if (root == nullptr) return "null\n";
    std::string out;
    appendNode(out, *root, 0);
    out += '\n';
    return out;
}

}  // namespace eng
