// The match engine's heap, class table, clock and pitch for the world's
// tests, with the animation manager's plan pool, and a recording action.
#pragma once

#include "anim/AnimManager.h"
#include "anim/CharacterMotionTable.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiHeap.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/team/AiOfficialGroup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace aiworld {

// The class table as the start-up list leaves it.
inline void RegisterClasses()
{
    AiClassRegistry::RegisterCoreClasses();
    AiClassRegistry::RegisterBehaviourClasses();
    RegisterBallAiClasses();
    RegisterTeamAiClasses();
}

// Counts the deletions of its instances.
class CountedAction : public AiPlayerAction {
public:
    explicit CountedAction(AiCharacter* owner, int* deleted = nullptr, int classId = AiClassId::PLAYERACTION)
        : AiPlayerAction(owner), m_deleted(deleted)
    {
        SetClass(classId);
    }
    ~CountedAction() override
    {
        if (m_deleted != nullptr) {
            ++*m_deleted;
        }
    }

private:
    int* m_deleted;
};

// A heap over a host area, the class table, the clock and the pitch.
class HeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClasses();
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        clock = MatchClock::Create();
        Pitch::Create(1.0f);
        CharacterMotionTable::Clear();
    }
    void TearDown() override
    {
        Pitch::Destroy();
        MatchClock::Destroy();
        AiHeap::Destroy();
        std::free(area);
        CharacterMotionTable::Clear();
    }
    // Blocks in use on the heap.
    static int UsedBlocks()
    {
        const AiHeap* heap = AiHeap::Instance();
        int n = 0;
        for (std::uint16_t i = heap->GetHead(); i != AiHeap::kNone; i = heap->GetRecord(i).next) {
            if (heap->GetRecord(i).IsUsed()) {
                ++n;
            }
        }
        return n;
    }
    void SetTime(float seconds) { clock->matchTime = seconds; }

    void* area = nullptr;
    MatchClock* clock = nullptr;
};

}  // namespace aiworld
