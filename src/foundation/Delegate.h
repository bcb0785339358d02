// Event delegates: small objects that call one subscriber, either an object
// with one of its member functions or a plain function, with a pointer to
// the sender's event record. Lists of them refuse duplicates and remove
// subscriptions by equality, so every delegate can tell whether another one
// calls the same target.
//
// All delegate memory comes from the process-wide Loki small-object
// allocator, never from the heaps; a delegate is freed with its own size.
#pragma once

#include <cstddef>
#include <new>

#include <loki/SmallObj.h>

// The process-wide small-object allocator: chunks of 4096 bytes, objects up
// to 64 bytes. Created on first use, destroyed at exit. Main thread only.
class SmallObjAllocatorHolder : public Loki::SmallObjAllocator {
public:
    static constexpr std::size_t kChunkSize = 4096;
    static constexpr std::size_t kMaxObjectSize = 64;
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);

    static SmallObjAllocatorHolder& Instance();

private:
    SmallObjAllocatorHolder() : Loki::SmallObjAllocator(kChunkSize, kMaxObjectSize, kAlignment) {}
    ~SmallObjAllocatorHolder() = default;
};

class Delegate {
public:
    // Deleting a delegate returns its memory to the small-object allocator
    // with the size of its own class.
    virtual ~Delegate() = default;
    // An equal delegate from the small-object allocator (null when it is out
    // of memory).
    virtual Delegate* Clone() const = 0;
    virtual void Invoke(const void* event) const = 0;
    // Whether `other` calls the same target.
    virtual bool Equals(const Delegate& other) const = 0;

    static void* operator new(std::size_t size) noexcept {
        return SmallObjAllocatorHolder::Instance().Allocate(size, false);
    }
    static void operator delete(void* p, std::size_t size) noexcept {
        if (p != nullptr) SmallObjAllocatorHolder::Instance().Deallocate(p, size);
    }
};
