// Intrusive reference counting and the per-frame autorelease pool.
// Every scene-graph object derives from Ref. A new object starts with one
// reference owned by whoever called `new`; factories hand that reference to
// the pool with autorelease(), so an object nobody retains during the frame
// is freed when the pool drains at the end of the frame.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    // Frees the object when the last reference goes.
    void release();
    // Gives one reference to the current frame's pool; returns this.
    Ref* autorelease();
    int getReferenceCount() const { return referenceCount_; }

protected:
    Ref() = default;
    virtual ~Ref() = default;

private:
    int referenceCount_ = 1;
};

class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();
    void add(Ref* object);
    // Releases every object added since the last drain, once per add.
    void drain();
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

}  // namespace eng
