// The base of the team AI's components that live on the match engine's
// heap.
#pragma once

#include <cstddef>

// Operators that put a component on the match engine's heap.
struct AiHeapObject {
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;
};
