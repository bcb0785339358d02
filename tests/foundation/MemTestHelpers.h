// Helpers of the memory tests: a pool over a private region, and a capture
// of the debug channel.
#pragma once

#include "foundation/HeapPoison.h"
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace memtest {

constexpr std::size_t kH = CMemPool::kHeader;

inline std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// The header address stored in the word before a returned block.
inline std::uintptr_t BackPointer(const void* p) {
    std::uintptr_t v;
    HeapUnpoison(static_cast<const std::uint8_t*>(p) - sizeof v, sizeof v);  // the sanitizer build marks it
    std::memcpy(&v, static_cast<const std::uint8_t*>(p) - sizeof v, sizeof v);
    return v;
}

// A pool laid out over its own 4096-aligned region.
class TestPool {
public:
    explicit TestPool(std::size_t size) : m_Size(size) {
        m_pMemory = static_cast<std::uint8_t*>(std::aligned_alloc(4096, size));
        m_Pool.SetRegion(m_pMemory, size, "Test Heap");
    }
    ~TestPool() { std::free(m_pMemory); }
    TestPool(const TestPool&) = delete;
    TestPool& operator=(const TestPool&) = delete;

    CMemPool& operator*() { return m_Pool; }
    CMemPool* operator->() { return &m_Pool; }
    std::uint8_t* Base() const { return m_pMemory; }
    std::size_t Size() const { return m_Size; }
    // Address of the first real block's header in a fresh region.
    std::uintptr_t FirstBlock() { return Addr(m_pMemory) + m_Pool.ClassCount() * kH; }

private:
    std::uint8_t* m_pMemory;
    std::size_t m_Size;
    CMemPool m_Pool;
};

// Collects what is printed on the debug channel while it lives.
class DebugCapture {
public:
    DebugCapture() { m_Previous = kvoSetDebugSink(&DebugCapture::Sink, this); }
    ~DebugCapture() { kvoSetDebugSink(m_Previous, nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string Text() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Text;
    }

private:
    static void Sink(const char* text, std::size_t length, void* user) {
        auto* self = static_cast<DebugCapture*>(user);
        std::lock_guard<std::mutex> lock(self->m_Mutex);
        self->m_Text.append(text, length);
    }
    KvoDebugSink m_Previous;
    std::mutex m_Mutex;
    std::string m_Text;
};

}  // namespace memtest
