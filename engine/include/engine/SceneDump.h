// The scene dump: the running scene graph as JSON. Each node has type (its
// class name), image, text, position, screen (the anchor point in design
// coordinates), visible, opacity, z, tag and children.
#pragma once

#include <string>

namespace eng {

class Node;

// What a node adds to its dump entry beyond the transform.
struct DumpFields {
    std::string image;
    std::string text;
};

std::string dumpSceneJson(const Node* root);
// A node's class name without namespaces ("Sprite", "TitleLayer"), as its
// dump entry's type gives it.
std::string nodeTypeName(const Node& node);

}  // namespace eng
