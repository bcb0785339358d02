// The allocation interface through which the lobby's wrapper values build
// the forms the SOAP runtime sends. The root allocates from the program's
// heap; the session derives from it and allocates in the runtime context,
// whose memory the end of each call releases in one go.
#pragma once

#include <cstddef>
#include <string>

namespace VRAN_SOAP {

class Allocator {
public:
    using AllocFunction = void* (*)(std::size_t size);
    using ReleaseFunction = void (*)(void* block);

    Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    // size bytes, all zero; null when the memory cannot be had.
    virtual void* Alloc(std::size_t size);
    // Null is ignored.
    virtual void Release(void* block);
    // A zero-terminated copy made with Alloc; null when Alloc fails (a null
    // text is copied as the empty text).
    virtual char* StrDup(const char* text);
    virtual char* StrDup(const std::string& text);
    virtual ~Allocator();

protected:
    AllocFunction m_Alloc;
    ReleaseFunction m_Release;
};

}  // namespace VRAN_SOAP
