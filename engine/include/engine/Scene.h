// Scene: the root of a screen, sized to the visible area. Layer: a full-screen
// node that screens derive from. Both have their anchor at (0, 0).
#pragma once

#include "engine/Node.h"

namespace eng {

class Scene : public Node {
  public:
    static Scene* create();
    bool init() override;

  protected:
    Scene() = default;
};

class Layer : public Node {
  public:
    static Layer* create();
    bool init() override;

  protected:
    Layer() = default;
};

}  // namespace eng
