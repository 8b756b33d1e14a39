// Reference counting and the autorelease pool.
#include "engine/Ref.h"

#include "engine/Log.h"

namespace eng {

void Ref::retain() { ++referenceCount_; }

void Ref::release() {
    ENG_ASSERT(referenceCount_ > 0, "release of an object with no references");
    if (--referenceCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::getInstance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::add(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::drain() {
    // Releasing may free objects whose destructors autorelease others; those
    // wait for the next drain, so swap the list out first.
    std::vector<Ref*> draining;
    draining.swap(objects_);
    for (Ref* object : draining) object->release();
    // Keep the capacity so that steady frames do not allocate.
    draining.clear();
    if (objects_.empty()) objects_.swap(draining);
}

}  // namespace eng
