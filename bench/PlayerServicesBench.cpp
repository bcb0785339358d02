// The match's per-frame services around the human players: both teams'
// automatic pad switching with eight pads, the possession count, the
// camera's focus tracking and the player markers' requests. The budget is
// 2 us a frame.
#include "OpenPlayWorld.h"
#include "gamedata/MatchData.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputMapping.h"
#include "match/MatchClock.h"
#include "match/MatchQueryCache.h"
#include "match/MatchStatsRecorder.h"
#include "match/PadInputState.h"
#include "match/PlayerMarkers.h"
#include "match/PlayerSelector.h"
#include "presentation/PlayerCursor.h"
#include "presentation/PresentationLinks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <new>

namespace {

void BM_PlayerServicesFrame(benchmark::State& state)
{
    OpenPlayWorld world;
    AiGame* game = world.game;
    // The markers draw through the presentation, as in the game.
    InstallPresentationLinks();
    InputMapping* mapping = InputMapping::Instance();
    // Four pads a team, each on an outfield player; the mapping owns them.
    for (int pad = 0; pad < 8; ++pad) {
        AiTeam* team = game->teams[pad / 4];
        // On the engine's heap, as the mapping makes its own.
        auto* padState = new (AiAlloc(sizeof(PadInputState))) PadInputState(pad);
        if (mapping != nullptr) mapping->padStates[pad] = padState;
        gMatchData.m_PadOption[pad] = 1;
        team->pads.push_back(padState);
        padState->SetTeam(team);
        team->players[1 + pad % 4]->AttachPadController(padState);
    }
    MatchClock* clock = MatchClock::Instance();
    MatchStatsRecorder* stats = MatchStatsRecorder::Instance();
    MatchQueryCache* cache = MatchQueryCache::Instance();
    PlayerMarkers markers;
    int frame = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(frame++) * 0.02f;
        clock->matchTime = t;
        game->PlaceBallAt(Vec4{40.0f * std::sin(0.2f * t), 0.0f, 20.0f * std::sin(0.7f * t), 1.0f});
        for (AiTeam* team : game->teams) {
            team->playerSelector->Update();
        }
        if (stats != nullptr) stats->CountPossession();
        benchmark::DoNotOptimize(cache->UpdateFocus(0));
        PlayerCursor::BeginFrame();
        markers.DrawMarkers(false);
        benchmark::DoNotOptimize(PlayerCursor::GetCursorCount());
    }
    for (int pad = 0; pad < 8; ++pad) gMatchData.m_PadOption[pad] = 0;
    RemovePresentationLinks();
}
BENCHMARK(BM_PlayerServicesFrame);

}  // namespace
