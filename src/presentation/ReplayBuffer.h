// The replay ring of frame records (774,208 bytes) that the instant and
// automatic replays play back.
//
// This first version keeps no frame records: it counts the frames recorded
// since the record was last restarted, which is what the replays measure
// their rewind by.
#pragma once

#include <cstdint>

class ReplayBuffer {
public:
    // Empties the ring and sets every time mark to the current frame clock.
    static void Reset();
    // Starts the record afresh (the record-restarted flag set).
    static void RestartRecord();
    static void RecordFrame();
    static std::int32_t GetRecordedFrames();
    static bool WasRestarted();
};
