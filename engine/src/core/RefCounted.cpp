// Reference counting and the frame release pool.
#include "engine/RefCounted.h"

#include "engine/Log.h"

namespace eng {

void RefCounted::retain() { ++referenceCount_; }

void RefCounted::release() {
    ENG_ASSERT(referenceCount_ > 0, "release of an object with no references");
    if (--referenceCount_ == 0) delete this;
}

RefCounted* RefCounted::releaseAtFrameEnd() {
    FrameReleasePool::getInstance().add(this);
    return this;
}

FrameReleasePool& FrameReleasePool::getInstance() {
    static FrameReleasePool pool;
    return pool;
}

void FrameReleasePool::add(RefCounted* object) { objects_.push_back(object); }

void FrameReleasePool::drain() {
    // Releasing may free objects whose destructors pool others; those
    // wait for the next drain, so swap the list out first.
    std::vector<RefCounted*> draining;
    draining.swap(objects_);
    for (RefCounted* object : draining) object->release();
    // Keep the capacity so that steady frames do not allocate.
    draining.clear();
    if (objects_.empty()) objects_.swap(draining);
}

}  // namespace eng
