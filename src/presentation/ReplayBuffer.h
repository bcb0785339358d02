// The replay ring of frame records (774,208 bytes) that the instant and
// automatic replays play back.
//
// This first version holds no frames yet.
#pragma once

class ReplayBuffer {
public:
    // Empties the ring and sets every time mark to the current frame clock.
    static void Reset();
};
