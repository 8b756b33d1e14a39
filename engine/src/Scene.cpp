// Scene and Layer: full-screen nodes anchored at their bottom-left corner.
#include "engine/Scene.h"

#include "engine/Director.h"

namespace eng {

namespace {

// Creates scenes and layers sized to the director's visible area, handing them out autoreleased,
// or null when init() fails.
template <typename T>
T* createInitialised(T* object) {
    if (!object->init()) {
        // Not yet autoreleased, so the failed object would leak without this.
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

}  // namespace

Scene* Scene::create() { return createInitialised(new Scene()); }

bool Scene::init() {
    setAnchorPoint(Vec2(0, 0));
    setContentSize(Director::getInstance().getVisibleSize());
    return true;
}

Layer* Layer::create() { return createInitialised(new Layer()); }

bool Layer::init() {
    setAnchorPoint(Vec2(0, 0));
    // Read once at init; nothing here follows later size changes.
    setContentSize(Director::getInstance().getVisibleSize());
    return true;
}

}  // namespace eng
