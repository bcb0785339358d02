// The program's global operators new and delete: every C++ allocation of
// the game comes from the global heap. Linked into the game binary and the
// match runner only; the test programs keep the host's operators.
//
// Static objects of the host libraries allocate before the start-up builds
// the heap; those requests go to the host's allocator, and a release finds
// by address where its block came from. The throwing forms stop the
// program with the out-of-memory report when the heap cannot serve them
// (nothing that calls new tests for null); the nothrow forms yield null.
#include "foundation/MemPool.h"

#include <cstddef>
#include <new>

namespace {
constexpr std::size_t kDefaultAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
}

void* operator new(std::size_t size) { return HeapOperatorNewOrStop(size, kDefaultAlignment); }
void* operator new[](std::size_t size) { return HeapOperatorNewOrStop(size, kDefaultAlignment); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return HeapOperatorNew(size, kDefaultAlignment);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return HeapOperatorNew(size, kDefaultAlignment);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return HeapOperatorNewOrStop(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return HeapOperatorNewOrStop(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return HeapOperatorNew(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return HeapOperatorNew(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* p) noexcept { HeapOperatorDelete(p); }
void operator delete[](void* p) noexcept { HeapOperatorDelete(p); }
void operator delete(void* p, std::size_t) noexcept { HeapOperatorDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { HeapOperatorDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { HeapOperatorDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { HeapOperatorDelete(p); }
void operator delete(void* p, std::align_val_t) noexcept { HeapOperatorDelete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { HeapOperatorDelete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { HeapOperatorDelete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { HeapOperatorDelete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { HeapOperatorDelete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { HeapOperatorDelete(p); }
