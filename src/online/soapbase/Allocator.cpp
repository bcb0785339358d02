/*
 * Serves zeroed heap memory through two replaceable function pointers; StrDup goes through the
 * virtual Alloc, so a class overriding Alloc also decides where string copies live.
 */
#include "online/soapbase/Allocator.h"

#include "foundation/MemPool.h"

#include <cstring>

namespace VRAN_SOAP {

Allocator::Allocator() : m_Alloc(Malloc), m_Release(Free) {}

Allocator::~Allocator() = default;

void* Allocator::Alloc(std::size_t size) {
    void* block = m_Alloc(size);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void Allocator::Release(void* block) {
    if (block != nullptr) m_Release(block);
}

char* Allocator::StrDup(const char* text) {
    if (text == nullptr) text = "";
    // The extra byte is for the terminator: "abc" takes 4 bytes.
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Alloc(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
}

char* Allocator::StrDup(const std::string& text) { return StrDup(text.c_str()); }

}  // namespace VRAN_SOAP
