// Intrusive reference counting and the frame release pool.
// Every scene-graph object derives from RefCounted. A new object starts with one
// reference owned by whoever called `new`; factories hand that reference to
// the pool with releaseAtFrameEnd(), so an object nobody retains during the frame
// is freed when the pool drains at the end of the frame.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

class RefCounted {
  public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void retain();
    // Frees the object when the last reference goes.
    void release();
    // Gives one reference to the current frame's pool; returns this.
    RefCounted* releaseAtFrameEnd();
    int getReferenceCount() const { return referenceCount_; }

  protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

  private:
    int referenceCount_ = 1;
};

class FrameReleasePool {
  public:
    static FrameReleasePool& getInstance();
    void add(RefCounted* object);
    // Releases every object added since the last drain, once per add.
    void drain();
    size_t size() const { return objects_.size(); }

  private:
    std::vector<RefCounted*> objects_;
};

// Finishes a static create(): runs `init` on an object just made with new and
// hands the caller's reference to the pool. When the object was not made or
// `init` fails, it is released and null comes back, so a factory never hands
// out a half-built object. Without `init`, the object's own init() is run.
template <typename T, typename Init>
T* finishCreate(T* object, Init init) {
    if (object == nullptr) return nullptr;
    if (!init(object)) {
        object->release();
        return nullptr;
    }
    object->releaseAtFrameEnd();
    return object;
}

template <typename T>
T* finishCreate(T* object) {
    return finishCreate(object, [](T* made) { return made->init(); });
}

}  // namespace eng
