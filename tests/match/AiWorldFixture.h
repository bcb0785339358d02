// The match engine's heap, class table, clock and pitch for the world's
// tests, with the animation manager's plan pool, and a recording action.
#pragma once

#include "anim/AnimManager.h"
#include "anim/CharacterMotionTable.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiHeap.h"
#include "match/MatchClock.h"
#include "match/MatchPlayers.h"
#include "match/Pitch.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/team/AiOfficialGroup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace aiworld {

// The class table as the start-up list leaves it, and the engine's answers
// to the match administration (who is on the pitch) installed.
inline void RegisterClasses()
{
    AiClassRegistry::RegisterCoreClasses();
    AiClassRegistry::RegisterBehaviourClasses();
    RegisterBallAiClasses();
    RegisterTeamAiClasses();
    MatchPlayers::Install();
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
public:
    // Blocks in use on the heap.
    static int UsedBlocksOf(const AiHeap& heap)
    {
        int n = 0;
        for (std::uint16_t i = heap.GetHead(); i != AiHeap::kNone; i = heap.GetRecord(i).next) {
            if (heap.GetRecord(i).IsUsed()) {
                ++n;
            }
        }
        return n;
    }
    static int UsedBlocks() { return UsedBlocksOf(*AiHeap::Instance()); }

protected:
    void SetTime(float seconds) { clock->matchTime = seconds; }

    void* area = nullptr;
    MatchClock* clock = nullptr;
};

}  // namespace aiworld

#include "match/TeamFixture.h"
#include "AnimDataFixture.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/MotionRunner.h"
#include "anim/ServerSidePlan.h"
#include "match/AiGame.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/CharacterModel.h"
#include "match/RestartConfig.h"

namespace aiworld {

// Puts the character at the point at once: his running motion goes on from
// there (the animation moves characters from its own record each frame).
inline void Teleport(AiCharacter* c, const Vec4& where)
{
    c->position = where;
    if (c->motionPlan != nullptr && c->motionPlan->GetRunner() != nullptr) {
        KinematicRecord& r = c->motionPlan->GetRunner()->record;
        r.position = PolarVec2::FromGround(where);
        r.position.Complete();
    }
}

// Two computer teams of 4-4-2 squads in the match manager (home ids
// 100-119, away 200-219).
class TeamsTest : public teamtest::TeamTest {
protected:
    void SetUp() override
    {
        teamtest::TeamTest::SetUp();
        RegisterClasses();
        teamtest::MakeSheet(gMatchData.m_HomeTeam, 1, 4, 4, 2, teamtest::Squad442(), 100);
        teamtest::MakeSheet(gMatchData.m_AwayTeam, 2, 4, 4, 2, teamtest::Squad442(), 200);
        StartMatch(true);
        // The bare world that gave the team data its energies goes before
        // the real match world is built on a heap of its own.
        m_World.reset();
        CharacterMotionTable::Clear();
    }
};

// The whole engine on its own heap, built and loaded over the teams the
// match manager holds.
class EngineOnHeap {
protected:
    // The engine on its own heap, built and loaded over the teams.
    void BuildWorld()
    {
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        anim = new AnimManager;
        ASSERT_TRUE(animdata::LoadAnimationData());
        AiManager::CreateAll();
        game = gAiGame;
        ASSERT_NE(game, nullptr);
        AiManager::LoadAll(game);
        anim->Update();  // the first placements take over, as the match's task does
        // As the match set-up does: the kicks strike the ball on their
        // clips' kick events, which reach a player through his model.
        MakeModels();
    }
    // Every player gets his model, as the match set-up gives them (the
    // engine's part of the people models): after each animation update it
    // poses his skeleton, so the clips' kick, catch and release events reach
    // him.
    void MakeModels()
    {
        if (models) {
            return;
        }
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                modelTable.push_back(std::make_unique<CharacterModel>(CharacterModel::MakeBodySkeleton()));
                modelTable.back()->Bind(p);
            }
        }
        models = true;
    }
    // Unbound and freed, the last made first.
    void ReleaseModels()
    {
        while (!modelTable.empty()) {
            modelTable.back()->Bind(nullptr);
            modelTable.back()->ReleaseSkeleton();
            modelTable.pop_back();
        }
        models = false;
    }
    // Torn down again, with nothing left behind on the heap or in the plans.
    void TearDownWorld()
    {
        if (area == nullptr) {
            return;
        }
        if (models) {
            ReleaseModels();
        }
        if (gAiGame != nullptr) {
            AiManager::Shutdown(gAiGame, 1);
        }
        AiManager::DestroyAll();
        anim->Update();
        EXPECT_EQ(AnimManager::CountPlans(), 0);
        delete anim;
        anim = nullptr;
        EXPECT_EQ(HeapTest::UsedBlocksOf(*AiHeap::Instance()), 0);
        AiHeap::Destroy();
        std::free(area);
        area = nullptr;
        game = nullptr;
    }
    void Step(int frames = 1)
    {
        // A frame as the game runs it: the skeletons are opened for one
        // evaluation each (the kick, catch and release events come from it)
        // and their pose buffers exchanged at the end.
        for (int i = 0; i < frames; ++i) {
            IAL0_BeginFrame();
            AiManager::Update(game);
            anim->Update();
            for (const std::unique_ptr<CharacterModel>& model : modelTable) {
                model->Pose();
            }
            AiManager::PostUpdate(game);
            IAL0_EndFrame();
        }
    }

    bool models = false;
    std::vector<std::unique_ptr<CharacterModel>> modelTable;

    void SetMatchTime(float seconds) { MatchClock::Instance()->matchTime = seconds; }

    // Steps until the game state of the class is current (at most
    // maxFrames); answers the frames stepped, -1 when it never came. From
    // the start of the match, normal play comes once the kick-off pass has
    // been played.
    int StepUntilState(int classId, int maxFrames = 400)
    {
        for (int frame = 0; frame <= maxFrames; ++frame) {
            if (game->GetGameStateId() == classId) {
                return frame;
            }
            Step();
        }
        return -1;
    }

    // Normal play made current, stepped until every player has left the
    // start of the match's walk-off role for his open-play one.
    void IntoOpenPlay()
    {
        AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSNORMALPLAY, game)));
        for (int frame = 0; frame < 10 && InCutsceneRoles(); ++frame) {
            Step();
        }
    }
    bool InCutsceneRoles() const
    {
        for (const AiTeam* team : game->teams) {
            for (const AiPlayer* p : team->players) {
                if (IsA(p->role, AiClassId::PRCUTSCENE) != 0) {
                    return true;
                }
            }
        }
        return false;
    }

    void* area = nullptr;
    AnimManager* anim = nullptr;
    AiGame* game = nullptr;
};

// The whole engine built and loaded over those teams.
class WorldTest : public TeamsTest, protected EngineOnHeap {
protected:
    void SetUp() override
    {
        TeamsTest::SetUp();
        BuildWorld();
    }
    void TearDown() override
    {
        TearDownWorld();
        CharacterMotionTable::Clear();
        TeamsTest::TearDown();
    }
};

}  // namespace aiworld
