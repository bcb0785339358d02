// Marks the bytes of the game's own heaps that no caller owns (free space,
// block headers, the slack behind a request) so that the sanitizer build
// reports any read or write of them: the sanitizer sees only the one large
// host allocation that each heap carves its blocks from. Built only when the
// build defines GAME_HEAP_POISON (the sanitizer preset); otherwise the calls
// are empty and vanish.
#pragma once

#include <cstddef>

#if defined(GAME_HEAP_POISON)
#include <sanitizer/asan_interface.h>

// The sanitizer's functions themselves (ASAN_POISON_MEMORY_REGION and its
// pair), called directly: the allocators' files are built without the
// address checks, where those macros would be empty.
inline void HeapPoison(const void* p, std::size_t bytes) { __asan_poison_memory_region(p, bytes); }
inline void HeapUnpoison(const void* p, std::size_t bytes) { __asan_unpoison_memory_region(p, bytes); }
#else
inline void HeapPoison(const void*, std::size_t) {}
inline void HeapUnpoison(const void*, std::size_t) {}
#endif
