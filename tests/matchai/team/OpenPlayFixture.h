// The demo disc's world with the profile's two default teams, the engine
// built over them with the open-play tunables read from the disc, played
// into normal play.
#pragma once

#include "anim/AnimManager.h"
#include "gamedata/WorldFixture.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "match/AiWorldFixture.h"
#include "match/MatchClock.h"
#include "matchai/team/openplay/OpenPlayTunables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace openplaytest {

class DemoTeamsWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_Disc = std::make_unique<worldtest::MountedDisc>(worldtest::DemoDiscDir());
        if (!s_Disc->Mounted()) {
            return;
        }
        worldtest::LoadDatabase();
        gFormationCatalogue = FormationCatalogue();
        gFormationCatalogue.LoadFormations();
        gFormationCatalogue.LoadSubFormations();
    }
    static void TearDownTestSuite() { s_Disc.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_Disc->Mounted()) << "no demo disc at " << worldtest::DemoDiscDir();
        aiworld::RegisterClasses();
        AiTunables::ClearForTests();
        AiTunables::RegisterServiceGroups();
        RegisterOpenPlayTunables();
        gMatchData = MatchData();
        gMatchAdmin = MatchAdmin();
        MatchQuery::ClearPlayerEnergies();
        X5GameSettings::m_UserProfile.SetDefaultTeams();
        Menu::m_IsOutGame = true;
        gMatchManager.InitTeams(X5GameSettings::m_UserProfile.GetDefaultTeam1(),
                                X5GameSettings::m_UserProfile.GetDefaultTeam2());
        Menu::m_IsOutGame = false;
        gMatchManager.ResetTeams(true);
        CharacterMotionTable::Clear();
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        anim = new AnimManager;
        AiManager::CreateAll();
        game = gAiGame;
        ASSERT_NE(game, nullptr);
        AiManager::LoadAll(game);
        // Into normal play.
        for (int i = 0; i < 400 && game->GetGameStateId() != AiClassId::GSNORMALPLAY; ++i) {
            Step();
        }
        ASSERT_EQ(game->GetGameStateId(), AiClassId::GSNORMALPLAY);
    }
    void TearDown() override
    {
        if (gAiGame != nullptr) {
            AiManager::Shutdown(gAiGame, 1);
        }
        AiManager::DestroyAll();
        anim->Update();
        delete anim;
        anim = nullptr;
        AiHeap::Destroy();
        std::free(area);
        AiTunables::ClearForTests();
        CharacterMotionTable::Clear();
        Menu::m_IsOutGame = false;
    }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            AiManager::Update(game);
            anim->Update();
            AiManager::PostUpdate(game);
        }
    }
    // The team owns the ball: possession modes follow, the ball lies at x, z.
    void GiveBall(AiTeam* owner, float x, float z)
    {
        for (AiTeam* t : game->teams) {
            t->SetPossessionMode(t == owner ? 0 : 1, 1);
        }
        PutBall(x, z);
    }
    void PutBall(float x, float z) { game->PlaceBallAt(Vec4{x, 0.0f, z, 1.0f}); }

    static inline std::unique_ptr<worldtest::MountedDisc> s_Disc;
    void* area = nullptr;
    AnimManager* anim = nullptr;
    AiGame* game = nullptr;
};

}  // namespace openplaytest
