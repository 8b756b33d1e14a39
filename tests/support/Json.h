// Just enough JSON to read the scene dump the quib binary writes: objects,
// arrays, strings, numbers, booleans and null.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace harness {

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // Null-kind when the key is missing, so lookups can be chained.
    const Json& operator[](const std::string& key) const;
    bool has(const std::string& key) const { return fields.count(key) != 0; }

    // False (and `error` set) when `input` is not one complete JSON value.
    static bool parse(const std::string& input, Json& out, std::string& error);
};

// Every object below `root` (root included) whose "type" is `type`.
std::vector<const Json*> dumpNodesOfType(const Json& root, const std::string& type);
// Every object below `root` whose "image" is `image`.
std::vector<const Json*> dumpNodesWithImage(const Json& root, const std::string& image);

}  // namespace harness
