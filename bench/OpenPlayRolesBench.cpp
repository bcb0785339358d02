// Both teams' off-ball work of one frame of open play: each attacking
// team's turn and ball holder, and every outfield player's default, marking
// or runner role (its marking or attacking-movement decision and its move).
// The marking table's own scoring is not counted. The budget is 4 us a
// frame.
#include "OpenPlayWorld.h"
#include "anim/AnimManager.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/TeamAttackingMovement.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_OpenPlayRoles(benchmark::State& state)
{
    OpenPlayWorld world;
    AiGame* game = world.game;
    AiTeam* home = game->teams[0];
    for (AiTeam* team : game->teams) {
        team->SetPossessionMode(team == home ? 0 : 1, 1);
        for (AiPlayer* p : team->players) {
            if (p->IsKeeper() == 0) {
                p->StartRoleOfClass(team == home ? AiClassId::PRDEFAULTATT : AiClassId::PRDEFAULTDEF);
            }
            if (p->attackingMovement != nullptr) {
                p->attackingMovement->Bind();
            }
        }
    }
    AiPlayer* carrier = home->players[6];
    AiTeam* away = game->teams[1];
    away->marking->Restart();
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const float t = static_cast<float>(frame++) * 0.02f;
        const Vec4 at{30.0f * std::sin(0.2f * t), 0.0f, 15.0f * std::sin(0.7f * t), 1.0f};
        game->PlaceBallAt(at);
        carrier->position = at;
        game->ball->possessor = carrier;
        // The marking table's turn (not counted).
        away->marking->BeginFrame();
        away->marking->Update();
        state.ResumeTiming();
        for (AiTeam* team : game->teams) {
            team->attackingMovement->Update();
            for (AiPlayer* p : team->players) {
                if (p->attackingMovement != nullptr) {
                    p->attackingMovement->InvalidateCover();
                }
                if (p->IsKeeper() == 0 && p->role != nullptr && p != carrier) {
                    p->role->Update();
                }
                p->StartDeferredRole();
            }
        }
        state.PauseTiming();
        world.anim->Update();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPlayRoles)->Unit(benchmark::kMicrosecond);

}  // namespace
