// Scene and Layer: full-screen nodes anchored at their bottom-left corner.
#include "engine/Scene.h"

#include "engine/SceneManager.h"

namespace eng {

Scene* Scene::create() { return finishCreate(new Scene()); }

bool Scene::init() {
    setAnchorPoint(Vec2(0, 0));
    setContentSize(SceneManager::getInstance().getDesignSize());
    return true;
}

Layer* Layer::create() { return finishCreate(new Layer()); }

bool Layer::init() {
    setAnchorPoint(Vec2(0, 0));
    setContentSize(SceneManager::getInstance().getDesignSize());
    return true;
}

}  // namespace eng
