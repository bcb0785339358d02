// The base of every object whose look a replay shows again, and the
// program-wide registry of them.
//
// Each object registers the size of its per-frame state when it is made.
// Two snapshot buffers hold the state of every registered object for two
// consecutive frames (newest and previous), the objects' slices one after
// another in registry order, with one last word that tells whether the
// frame was a cut. Recording has every object write its slice of the
// newest buffer (SaveState); playback has every object show a blend of its
// two slices (Interpolate). The objects never see the replay ring.
//
// The layout of the snapshot never changes while the buffers exist: a
// deleted object's entry keeps its size (its slice reads as zeros) and is
// taken again only by an object of the same size; any other object is
// appended. An append while the buffers exist marks the layout as grown,
// and the ring's next recorded frame lays the buffers out again and starts
// afresh. Registration beyond the table's 531 entries is refused.
#pragma once

#include <cstdint>

// What a shown frame tells its caller.
struct ReplayFrameInfo {
    // 1 when the next frame was recorded as a cut (the cameras jump with it).
    std::int32_t cut = 0;
};

class Replayable {
public:
    static constexpr std::uint32_t kMaxEntries = 531;

    struct Entry {
        Replayable* object;  // null: free
        std::uint32_t words;
    };

    // stateBytes: the per-frame state, a multiple of 4 (truncated to words).
    explicit Replayable(unsigned int stateBytes);
    virtual ~Replayable();
    Replayable(const Replayable&) = delete;
    Replayable& operator=(const Replayable&) = delete;

    // Writes the object's state into its slice (exactly its registered size).
    virtual void SaveState(void* state) = 0;
    // Shows the object between two saved states: fraction 0 is previous, 1
    // next; elapsed is the replay time since the last call, in seconds
    // (negative backwards, 0 paused).
    virtual void Interpolate(const void* previous, const void* next, float fraction, float elapsed) = 0;

    // Whether the table took the object.
    bool IsRegistered() const;

    static void ClearRegistry();
    // Lays out and allocates the two buffers (cleared) and the difference
    // area unless they exist.
    static void AllocateSnapshotBuffers();
    static void FreeSnapshotBuffers();
    // The next recorded frame carries the cut flag.
    static void RequestCut();
    // Swaps the buffers and fills the newest one with this frame.
    static void RecordAll();
    // Shows every object between the previous and the newest buffer.
    static void InterpolateAll(ReplayFrameInfo* info, float fraction, float elapsed);

    // An object was appended while the buffers existed; cleared by the next
    // AllocateSnapshotBuffers.
    static bool LayoutGrown() { return ms_LayoutGrown; }
    // Words of all entries handed out, plus the cut flag word.
    static std::uint32_t CountSnapshotWords();
    static std::uint32_t GetCount() { return ms_Count; }
    static const Entry& GetEntry(std::uint32_t i) { return ms_Registry[i]; }
    static std::uint32_t GetSnapshotSize() { return ms_SnapshotSize; }
    static std::uint32_t* GetNewest() { return ms_pNewest; }
    static std::uint32_t* GetPrevious() { return ms_pPrevious; }
    // The area of one frame's difference, as large as a snapshot.
    static std::uint32_t* GetDifference() { return ms_pDifference; }
    static void SwapSnapshotBuffers();

private:
    static Entry ms_Registry[kMaxEntries];
    static std::uint32_t ms_Count;
    static std::uint32_t* ms_pNewest;
    static std::uint32_t* ms_pPrevious;
    static std::uint32_t* ms_pDifference;
    static std::uint32_t ms_SnapshotSize;  // bytes
    static std::int32_t ms_CutRequest;
    static bool ms_LayoutGrown;
    static bool ms_RefusalTold;
};
