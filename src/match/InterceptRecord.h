// A player's record of where and when he meets the ball.
//
// This first version carries the record's fields and its reset; the
// interception search fills it when the trajectory cache is built on it.
#pragma once

#include "match/AiObject.h"

#include <cstddef>

class AiPlayer;

struct InterceptRecord {
    explicit InterceptRecord(AiPlayer* owner) : player(owner) {}

    static void* operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept { AiFree(block); }
    static void operator delete(void*, void*) noexcept {}

    // Back to no interception (the character was placed).
    void Reset()
    {
        sampleIndex = -1;
        time = -9e20f;
        words[0] = 0;
        words[1] = 0;
    }
    // The per-frame step.
    void Update() {}

    int sampleIndex = -1;
    float time = -9e20f;
    float gain = 0.08f;
    AiPlayer* player;
    int words[2] = {0, 0};
};
