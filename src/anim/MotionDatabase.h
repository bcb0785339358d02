// The motion database: for every action of the action table the list of its
// clips, each bound to its animation, with its timing and the parameter
// ranges that motion queries match against. Built once per match from the
// animation pack and the group pack; everything it holds lives in one arena
// sized by a counting pass over the packs and freed at tear-down.
#pragma once

#include "anim/MotionEntry.h"

#include <cstddef>
#include <cstdint>

class ChunkBlock;
class ChunkRecord;
class IAL0_Animation;

// One allocation carved in build order. Reserve adds to the size (the
// running size first rounded up to the alignment); Take gets the memory,
// 16-aligned; Alloc rounds the cursor up and advances it, and answers null
// once the reservation would be passed.
class MotionArena {
public:
    static constexpr std::size_t kBaseAlignment = 16;

    void Reserve(std::size_t bytes, std::size_t alignment);
    bool Take();
    void* Alloc(std::size_t bytes, std::size_t alignment);
    void* AllocArray(std::size_t count, std::size_t size, std::size_t alignment);
    // A cleared array of count objects of T, constructed; null past the end.
    template <class T>
    T* New(std::size_t count = 1);
    void Free();

    std::size_t Size() const { return m_Size; }
    std::size_t Used() const { return m_Cursor; }

private:
    std::size_t m_Size = 0;
    std::uint8_t* m_pBase = nullptr;
    std::size_t m_Cursor = 0;
};

class MotionDatabase {
public:
    // A kind-1 clip's speed: speed, speed x duration, the clip, its index
    // and the pack's word of record 621.
    struct SpeedRecord {
        float speed = 0.0f;
        float distance = 0.0f;
        MotionClip* clip = nullptr;
        std::int32_t index = -1;
        std::uint32_t word = 0;
    };

    MotionDatabase() = default;
    ~MotionDatabase() { Destroy(); }
    MotionDatabase(const MotionDatabase&) = delete;
    MotionDatabase& operator=(const MotionDatabase&) = delete;

    // Builds from both packs (the group pack is read only here). False, with
    // a line on the debug channel and an empty database, when the arena
    // cannot be had.
    bool Build(const ChunkBlock& animationPack, const ChunkBlock& groupPack);
    // Destroys entries and clips and frees the arena.
    void Destroy();

    // The clip'th entry of the action; null outside.
    MotionEntry* FindEntry(int action, int clip) const;
    // The clip record of the action (null for a disabled clip).
    MotionClipBase* FindClip(int action, int clip) const;
    // The animation of that name, letters compared without regard to case.
    const IAL0_Animation* FindAnimation(const char* name) const;
    // The value-type code of a parameter record id from the group pack's
    // value-type table; false when the table has no such key.
    static bool FindPackValue(const ChunkBlock& groupPack, std::uint32_t key, std::uint32_t* value);

    int GetActionCount() const { return m_ActionCount; }
    int GetAnimationCount() const { return m_AnimationCount; }
    const char* GetAnimationName(int i) const;
    int GetClipCount(int action) const;
    float GetLowest(int action) const;
    float GetHighest(int action) const;
    const SpeedRecord* GetSpeedRecords(int action) const;
    float GetDynamicLowest() const { return m_DynamicLowest; }
    float GetDynamicHighest() const { return m_DynamicHighest; }
    std::size_t GetArenaUsed() const { return m_Arena.Used(); }
    std::size_t GetArenaSize() const { return m_Arena.Size(); }
    bool IsBuilt() const { return m_Built; }

    mutable int currentAction = -1;  // written by the plan queries

private:
    friend class MotionDatabaseBuilder;

    MotionArena m_Arena;
    const ChunkBlock* m_pAnimationPack = nullptr;
    const ChunkBlock* m_pGroupPack = nullptr;
    IAL0_Animation* m_pAnimations = nullptr;
    const char** m_pAnimationNames = nullptr;
    MotionEntry*** m_pEntries = nullptr;
    MotionClipBase*** m_pClips = nullptr;
    std::int32_t* m_pClipCounts = nullptr;
    float* m_pLowest = nullptr;
    float* m_pHighest = nullptr;
    SpeedRecord** m_pSpeeds = nullptr;
    int m_ActionCount = 0;
    int m_AnimationCount = 0;
    float m_DynamicLowest = 1e8f;
    float m_DynamicHighest = -1.0f;
    bool m_Built = false;
};
