// The match engine on its own heap over the match manager's teams, in
// normal play with the team tactics set up: the world the player-AI
// benchmarks run in.
#pragma once

#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/openplay/FormationNoise.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <cstdlib>

struct OpenPlayWorld {
    OpenPlayWorld()
    {
        AiClassRegistry::RegisterCoreClasses();
        AiClassRegistry::RegisterBehaviourClasses();
        RegisterBallAiClasses();
        RegisterTeamAiClasses();
        area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(area, AiHeap::GetAreaSize());
        IAL0_CreatePools();
        anim = new AnimManager;
        // The clips the kicks and runs choose from, when a disc is mounted.
        AnimManager::LoadAnimationData();
        AiManager::CreateAll();
        game = gAiGame;
        AiManager::LoadAll(game);
        FormationNoise::ms_Params.maxNoise = 2.0f;
        FormationNoise::ms_Params.invMaxNoise = 0.5f;
        FormationNoise::ms_Params.increment = 0.05f;
        FormationNoise::ms_Params.maxXProportionOfThirdWidth = 0.1f;
        FormationNoise::ms_Params.maxZProportionOfCorridorWidth = 0.15f;
        AiGame::SetGameState(game, MakeGameState(game, AiClassId::GSNORMALPLAY));
        // A back four, the rest split between midfield and attack.
        for (AiTeam* team : game->teams) {
            team->tactics->DistributeForSetPiece(team->players.begin() + 1, 4);
        }
    }
    ~OpenPlayWorld()
    {
        AiManager::Shutdown(gAiGame, 1);
        AiManager::DestroyAll();
        anim->Update();
        AnimManager::UnloadAnimationData();
        delete anim;
        AiHeap::Destroy();
        std::free(area);
    }

    void* area = nullptr;
    AnimManager* anim = nullptr;
    AiGame* game = nullptr;
};

// Both sides spread over the middle of the pitch, the home side attacking
// +x, the ball with a home midfielder.
inline AiPlayer* SpreadOverTheMiddle(AiGame* game)
{
    for (int t = 0; t < 2; ++t) {
        AiTeam* team = game->teams[t];
        for (int i = 0; i < team->players.size(); ++i) {
            AiPlayer* p = team->players[i];
            const float line = static_cast<float>(i % 4);
            const float across = static_cast<float>(i / 4) - 1.0f;
            const float x = t == 0 ? -25.0f + 12.0f * line : -18.0f + 12.0f * line + 4.0f;
            p->position = Vec4{x, 0.0f, 18.0f * across + (t == 0 ? 0.0f : 6.0f), 1.0f};
        }
    }
    AiPlayer* passer = game->teams[0]->players[6];
    game->PlaceBallAt(passer->position);
    return passer;
}

// The brain has seen every player where he stands, moving at velocity.
inline void RememberEveryone(AiGame* game, BallUserBrain* brain, const Vec4& velocity)
{
    for (AiTeam* team : game->teams) {
        for (AiPlayer* p : team->players) {
            float distance = 0.0f;
            float bearing = 0.0f;
            brain->mentalMap.FromFocus(p->position, &distance, &bearing);
            brain->mentalMap.Remember(p->index, team->index & 1, p->position, velocity, distance, bearing);
        }
    }
}
