// One frame of the tackle brains of eleven defenders: the away side, each
// with the brain his role calls for (the keeper's, pressing and passive
// ones), around a home player on the ball in midfield. The budget is 150 us
// (a twentieth of the player AI's frame).
#include "OpenPlayWorld.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "matchai/onball/TackleBrain.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_TackleBrains(benchmark::State& state)
{
    OpenPlayWorld world;
    AiGame* game = world.game;
    AiPlayer* carrier = SpreadOverTheMiddle(game);
    game->ball->SetPossessor(carrier, 0);
    AiTeam* defenders = game->teams[1];
    const int roles[3] = {AiClassId::PRPWBMARKER, AiClassId::PRMARKER, AiClassId::PRDEFENSIVEASSISTER};
    for (int i = 0; i < defenders->players.size(); ++i) {
        AiPlayer* p = defenders->players[i];
        p->ReleaseTackleBrain();
        p->StartRoleOfClass(i == 0 ? AiClassId::PRKEEPER : roles[i % 3]);
        p->EnsureTackleBrain();
        // Close enough to the carrier that every brain weighs a tackle.
        const float a = static_cast<float>(i) * 0.57f;
        p->position = Vec4{carrier->position.x + 2.5f * std::cos(a), 0.0f, carrier->position.z + 2.5f * std::sin(a),
                           1.0f};
    }
    int frame = 0;
    for (auto _ : state) {
        MatchClock::Instance()->matchTime = 300.0f + 0.02f * static_cast<float>(frame++);
        for (AiPlayer* p : defenders->players) {
            if (p->tackleBrain == nullptr) {
                continue;
            }
            AiPlayerAction* tackle = p->tackleBrain->ChooseTackle();
            if (tackle != nullptr) {
                // Measured as decided, not played: the frame's next tackle
                // is decided afresh.
                state.PauseTiming();
                delete tackle;
                p->tackleCoolDown = -9e20f;
                state.ResumeTiming();
            }
        }
    }
}
BENCHMARK(BM_TackleBrains)->Unit(benchmark::kMicrosecond);

}  // namespace
