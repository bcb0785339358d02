// The display's count of vertical blanks, stored once per frame when the
// main loop synchronises with the display. Frame stamps and the heap's
// deferred release compare against it. It is read on other threads (the
// vertical-sync wait thread allocates), hence atomic.
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<std::uint32_t> gFrameNum{0};
