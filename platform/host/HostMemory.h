#pragma once
// Memory of the host, not of the console's heap. What a stand-in keeps for
// the hardware it models (the GS model's decoded textures, the IOP's sample
// store) stands for memory outside the EE's and must not take the game's:
// the game's operator new serves its own heap only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

template <class T>
struct HostMemory {
    using value_type = T;
    HostMemory() = default;
    template <class U>
    HostMemory(const HostMemory<U>&) {}
    T* allocate(std::size_t n) {
        void* p = std::malloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    bool operator==(const HostMemory<U>&) const { return true; }
};

// Bytes held in host memory.
using HostBytes = std::vector<std::uint8_t, HostMemory<std::uint8_t>>;
