// The replay ring: the last seconds of play, one record per recorded frame
// holding the packed difference between that frame's snapshot of every
// replayable object and the frame before (ReplayPacker.h), in one
// preallocated area of 774,208 bytes, or more where the match's snapshot is
// so large that fewer than kKeptFrames of its frames would fit (many people
// recording their poses): the area then grows before the first record. Playback walks the records one at a
// time, rebuilding the two snapshots around the play position, and has the
// objects show a blend of them. Times count 1/4096 frame (gMatchPlayTime).
//
// One buffer exists per match (ms_pInstance); the replay-recording task
// records, the automatic and the user's replays play it back.
#pragma once

#include <cstdint>

struct ReplayFrameInfo;

// The ring of frame records. Record: 16-bit previous length and 16-bit own
// length in words, then the payload: a 32-bit byte count and the packed
// bytes, padded to 4; records follow without gaps and wrap at the end.
class ReplayRing {
public:
    static constexpr std::uint32_t kAreaBytes = 774208;
    static constexpr std::uint32_t kCapacity = kAreaBytes - 64;
    static constexpr std::uint8_t kGuard = 0xDE;
    // The largest packed frame (the work area of one encode or decode).
    static constexpr std::uint32_t kWorkBytes = 16384;
    // The frames the area keeps at least, one more than an automatic
    // replay rewinds, when every word of every frame changes.
    static constexpr std::uint32_t kKeptFrames = 301;

    // The ring bytes of one record of a snapshot of w words whose every word
    // packs to four bytes.
    static std::uint32_t LargestRecordBytes(std::uint32_t words);
    // The area for a snapshot of w words: kAreaBytes, or what keeps
    // kKeptFrames such records (64-byte multiples, the guard's 64 included).
    static std::uint32_t AreaBytesFor(std::uint32_t words);

    ReplayRing(std::uint8_t* area, std::uint32_t bytes);
    ~ReplayRing();

    // Starts empty over the area: one record {0, 0} at the base.
    void Attach(std::uint8_t* area);
    // Recording: the record after the current one (room made for its
    // header) with the given previous length.
    void OpenRecord();
    // Stores a payload of byte count n and the bytes, making room first.
    void WritePayload(const std::uint8_t* bytes, std::uint32_t n);
    // Sets the current record's length; returns and clears the records
    // dropped meanwhile.
    std::uint32_t CloseRecord();
    // Playback: the cursor moves one record.
    void NextRecord();
    void PreviousRecord();
    // The current record's packed bytes into out (kWorkBytes); 1, or 2 when
    // its byte count exceeds kWorkBytes (nothing copied). *n: the count.
    int ReadPayload(std::uint8_t* out, std::uint32_t* n) const;

    std::uint32_t GetCurrent() const { return m_Current; }
    std::uint32_t GetOldest() const { return m_Oldest; }
    std::uint8_t* GetBase() const { return m_pBase; }
    // The area was handed in (the ring never frees it).
    bool IsAreaExternal() const { return m_External != 0; }
    bool GuardIntact() const { return m_pBase != nullptr && m_pBase[m_Capacity] == kGuard; }
    // The area's bytes, the guard's 64 included.
    std::uint32_t GetAreaBytes() const { return m_Capacity + 64; }
    // The current record's own length in words.
    std::uint32_t CurrentLength() const;

private:
    std::uint32_t HeaderAt(std::uint32_t offset) const;
    void SetHeader(std::uint32_t offset, std::uint32_t previous, std::uint32_t length);
    std::uint32_t Following(std::uint32_t record) const;
    void MakeRoom(std::uint32_t bytes);
    void DropOldest();
    void PutByte(std::uint8_t b);

    std::int32_t m_External = 1;
    std::uint32_t m_Capacity = kCapacity;
    std::uint8_t* m_pBase = nullptr;
    std::uint32_t m_Write = 0;    // offset of the next payload byte
    std::uint32_t m_Current = 0;  // offset of the current record's header
    std::uint32_t m_Dropped = 0;
    std::uint32_t m_Oldest = 0;
};

class ReplayBuffer {
public:
    // One frame in the buffer's time.
    static constexpr std::int32_t kFrame = 4096;

    ReplayBuffer();
    ~ReplayBuffer();
    ReplayBuffer(const ReplayBuffer&) = delete;
    ReplayBuffer& operator=(const ReplayBuffer&) = delete;

    // Empties the ring (its area made again after ReleaseMemory); every time
    // mark becomes gMatchPlayTime.
    void Reset();
    void RecordFrame();
    // Moves the play position by step (1/4096 frames), clamped to the
    // recorded range; 1 when at least one record was crossed.
    int Advance(std::int32_t step);
    // Advances by speed frames and shows the position: 0 when the cursor is
    // less than two frames from the newest, 1 at two or three, else 2.
    int Play(float speed, ReplayFrameInfo* info);
    // The user's replay's step at the instant-replay speed.
    void PlayInstant();
    void SkipToEnd() { Advance(24576000); }
    // Gives the area and the snapshots back; nothing records or plays until
    // the next Reset.
    void ReleaseMemory();

    std::int32_t GetRecordedFrames() const { return m_RecordedFrames; }
    void SetRecordedFrames(std::int32_t frames) { m_RecordedFrames = frames; }
    std::int32_t GetFramesInRing() const { return m_FramesInRing; }
    std::int64_t GetNewestTime() const { return m_NewestTime; }
    std::int64_t GetCursorTime() const { return m_CursorTime; }
    std::int64_t GetPlayPosition() const { return m_PlayPosition; }
    float GetShownSpeed() const { return m_ShownSpeed; }
    bool IsReleased() const { return m_Released; }
    const ReplayRing* GetRing() const { return m_pRing; }
    // The largest packed frame recorded since the buffer was made (bytes).
    std::uint32_t GetLargestFrame() const { return m_LargestFrame; }

    static ReplayBuffer* ms_pInstance;

private:
    void Restart();
    // Before the first record of an empty ring: an area that keeps
    // kKeptFrames frames of the laid-out snapshot.
    void FitArea();
    bool Decode(bool forwards);
    void Show(std::int32_t elapsedStep, ReplayFrameInfo* info);

    ReplayRing* m_pRing = nullptr;
    std::int32_t m_RecordedFrames = 0;
    std::int32_t m_FramesInRing = 0;
    std::int64_t m_NewestTime = 0;
    std::int64_t m_CursorTime = 0;
    std::int64_t m_PlayPosition = 0;
    float m_ShownSpeed = 0.0f;
    bool m_Released = false;
    bool m_OversizeTold = false;
    std::uint32_t m_LargestFrame = 0;

    static std::uint8_t* ms_pArea;
    static std::uint32_t ms_AreaBytes;
};
