// A match's people loaded from the demo disc: the chunk files, the four team
// kits and the officials' composed and registered, then the 22 players' and
// 3 officials' models built and dressed (faces, skins, names and numbers
// made) for the profile's two default teams. Budget 300 ms on one core. The
// teardown (models, kits, the faces and skins made) is not timed.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "app/Main.h"
#include "app/MatchSetUp.h"
#include "app/StaticInitialisers.h"
#include "foundation/MemPool.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "people/CutscenePeople.h"
#include "people/PlayerModels.h"
#include "people/models/PeopleAssetQueue.h"
#include "people/models/PeopleSetup.h"
#include "people/skinned/SkinnedFrame.h"
#include "render/ResourceTypes.h"
#include "render/images/TexManager.h"
#include "render/shaders/ShaderLibrary.h"

#include "BenchMatch.h"
#include "BenchView.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

bool SetUpPeopleMatch() {
    static const bool ready = [] {
        if (!SetUpDefaultBenchMatch()) return false;
        SetUpBenchView(true);
        VuMicrocodeManager::CreateResidencyCaches();
        ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", nullptr);
        ShaderLibrary::SortAndIndexShaders();
        CreateResourceRegistries();
        RegisterChunkHandlers();
        SkinnedManagers::Create();
        // The body skeletons come from the animation data, as in a match.
        IAL0_CreatePools();
        return AnimManager::LoadAnimationData() && AnimManager::GetPlayerHierarchy() != nullptr;
    }();
    return ready;
}

void RemoveTexture(const char* name) {
    if (const int id = TexManager::GetTexId(name); id >= 0) TexManager::RemoveTex(id);
}

void BM_LoadPeopleResources(benchmark::State& state) {
    if (!SetUpPeopleMatch()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR) or no animation data");
        return;
    }
    const StaticTeamData* teams[2] = {&gMatchData.m_HomeTeam, &gMatchData.m_AwayTeam};
    int models = 0;
    for (auto _ : state) {
        LoadPeopleResources();
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 11; ++i)
                if (!teams[side]->m_Squad[i].IsEmpty())
                    CreatePlayerModel(side, teams[side]->m_Squad[i].m_PlayerId, i == 0);
        for (int i = 0; i < 3; ++i) CreateOfficialModel(i);
        FinishPeopleSetup();
        state.PauseTiming();
        models = CountPlayerModels();
        ReleaseAllPlayerModels();
        FreePeopleResources();
        char name[32];
        for (const StaticTeamData* team : teams)
            for (const StaticPlayerData& p : team->m_Squad) {
                std::snprintf(name, sizeof name, "%dg.pim", int(p.m_PlayerId));
                RemoveTexture(name);
                std::snprintf(name, sizeof name, "_skin%d.pim", int(p.m_PlayerId));
                RemoveTexture(name);
            }
        // What was freed is released at a frame's end in the game.
        CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
        state.ResumeTiming();
    }
    if (models != 25) state.SkipWithError("not 25 models were built");
    if (TexManager::GetTexId("_kit0_shirt.pim") >= 0) state.SkipWithError("the kits outlived the teardown");
}
BENCHMARK(BM_LoadPeopleResources)->Unit(benchmark::kMillisecond);

// The cut-scene people's resources as a match's set-up loads them after the
// players': the two chunk files, the managers' clothes textures of both
// teams and the trophy presenter's jacket, the hats' colours, the entity
// file and the people ring. Budget 150 ms. The teardown is not timed.
void BM_LoadCutscenePeopleResources(benchmark::State& state) {
    if (!SetUpPeopleMatch()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR) or no animation data");
        return;
    }
    LoadPeopleResources();
    FinishPeopleSetup();
    for (auto _ : state) {
        LoadCutscenePeopleResources();
        state.PauseTiming();
        FreeCutsceneEntityFile();
        FreeCutscenePeopleResources();
        CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
        state.ResumeTiming();
    }
    FreePeopleResources();
    CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
}
BENCHMARK(BM_LoadCutscenePeopleResources)->Unit(benchmark::kMillisecond);

// The home manager dressed from the pool once the people-asset queue has
// brought his head's files: clothes, the head part, his head's picture
// composed from its layers and his skin made from it. Budget 3 ms. The
// request, the queue and the undressing are not timed.
void BM_DressCutscenePerson(benchmark::State& state) {
    if (!SetUpPeopleMatch()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR) or no animation data");
        return;
    }
    LoadPeopleResources();
    FinishPeopleSetup();
    CreateCutscenePeople();
    int dressed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetCutscenePeople();
        // What was freed is released at a frame's end in the game.
        CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
        RequestCutscenePerson(0, 0);
        FlushPeopleAssetQueue();
        state.ResumeTiming();
        dressed += GetCutscenePerson(0, false) != nullptr ? 1 : 0;
    }
    ResetCutscenePeople();
    if (dressed == 0) state.SkipWithError("the manager was never dressed");
    FreeCutscenePeopleResources();
    FreePeopleResources();
    CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
}
BENCHMARK(BM_DressCutscenePerson)->Unit(benchmark::kMillisecond);

}  // namespace
