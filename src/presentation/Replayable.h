// The base of every object recorded for replays.
//
// This first version records nothing yet.
#pragma once

class Replayable {
public:
    // Allocates the two snapshot buffers unless they are allocated already.
    static void AllocateSnapshotBuffers();
};
