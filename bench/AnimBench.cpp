// The skeleton layer: 25 player skeletons, each posed every frame by a blend
// of two clips (the pose program run per joint, the placement from the root
// motion and the model-space matrices). The demo's player skeleton and clips
// are read from the build's animation data (GAME_ANIM_DIR, by default
// "data/anim" below the build folder); skipped when it is missing. The
// motion database is built from the same folder's packs.
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionDatabase.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/SkeletonFileCache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadAnimFile(const char* name)
{
    const char* dir = std::getenv("GAME_ANIM_DIR");
    std::ifstream in(std::string(dir != nullptr ? dir : "data/anim") + "/animation/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_EvaluateSkeletons25(benchmark::State& state)
{
    constexpr int kPlayers = 25;
    const auto hir = ReadAnimFile("PLAYER01_SKEL.hir");
    std::vector<std::uint8_t> pack = ReadAnimFile("anim-pack.taf");
    SkeletonHierarchy hierarchy;
    if (hir.empty() || pack.empty() || !hierarchy.Parse(nullptr, hir.data(), static_cast<std::uint32_t>(hir.size()))) {
        state.SkipWithError("no animation data (set GAME_ANIM_DIR)");
        return;
    }
    ChunkBlock block;
    block.Attach(pack.data(), static_cast<std::uint32_t>(pack.size()));
    IAL0_CreatePools();
    IAL0_Animation* clips = IAL0_Animation::NewArray(2);
    if (clips == nullptr || !IAL0_Animation::SetFromPack(block, clips[0], "walk") ||
        !IAL0_Animation::SetFromPack(block, clips[1], "jog")) {
        state.SkipWithError("no walk and jog clips");
        return;
    }
    std::vector<IAL0_AnimatedSkeleton*> skeletons;
    std::vector<IAL0_Card*> cards;
    for (int i = 0; i < kPlayers; ++i) {
        IAL0_AnimationCard* a = IAL0_AnimationCard::Create(&clips[0], 0.0f);
        IAL0_AnimationCard* b = IAL0_AnimationCard::Create(&clips[1], 0.0f);
        IAL0_BlendCard* blend = IAL0_BlendCard::Create(a, b, 0.3f + 0.02f * i);
        IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
        s->SetHierarchy(&hierarchy);
        a->SetTime(37.0f * i);
        b->SetTime(23.0f * i);
        s->SetRootCard(blend);
        skeletons.push_back(s);
        cards.insert(cards.end(), {a, b, blend});
    }
    for (auto _ : state) {
        IAL0_BeginFrame();
        for (IAL0_AnimatedSkeleton* s : skeletons) {
            s->AdvanceRootCard(20.0f);
            IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
        }
        IAL0_EndFrame();
        benchmark::DoNotOptimize(skeletons.front()->ModelMatrix(22));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPlayers);
    for (IAL0_AnimatedSkeleton* s : skeletons) {
        s->SetRootCard(nullptr);
        delete s;
    }
    for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
        delete *it;
    }
    delete clips;
}
BENCHMARK(BM_EvaluateSkeletons25)->Unit(benchmark::kMicrosecond);

}  // namespace

// The motion database of the demo disc: both packs read, the database
// built, and everything torn down again.
void BM_LoadAnimationData(benchmark::State& state)
{
    if (ReadAnimFile("group-pack.taf").empty()) {
        state.SkipWithError("no animation data (set GAME_ANIM_DIR)");
        return;
    }
    for (auto _ : state) {
        std::vector<std::uint8_t> anim = ReadAnimFile("anim-pack.taf");
        std::vector<std::uint8_t> group = ReadAnimFile("group-pack.taf");
        ChunkBlock animBlock, groupBlock;
        animBlock.Attach(anim.data(), static_cast<std::uint32_t>(anim.size()));
        groupBlock.Attach(group.data(), static_cast<std::uint32_t>(group.size()));
        MotionDatabase db;
        benchmark::DoNotOptimize(db.Build(animBlock, groupBlock));
        db.Destroy();
    }
}
BENCHMARK(BM_LoadAnimationData)->Unit(benchmark::kMillisecond);

// One selection over the demo database's largest action group: every entry
// scored normal and mirrored against a distance. Budget: 10 us.
void BM_SelectLargestGroup(benchmark::State& state)
{
    std::vector<std::uint8_t> anim = ReadAnimFile("anim-pack.taf");
    std::vector<std::uint8_t> group = ReadAnimFile("group-pack.taf");
    if (anim.empty() || group.empty()) {
        state.SkipWithError("no animation data (set GAME_ANIM_DIR)");
        return;
    }
    ChunkBlock animBlock, groupBlock;
    animBlock.Attach(anim.data(), static_cast<std::uint32_t>(anim.size()));
    groupBlock.Attach(group.data(), static_cast<std::uint32_t>(group.size()));
    MotionDatabase db;
    if (!db.Build(animBlock, groupBlock)) {
        state.SkipWithError("the motion database did not build");
        return;
    }
    int largest = 0;
    for (int a = 1; a < db.GetActionCount(); ++a) {
        if (db.GetClipCount(a) > db.GetClipCount(largest)) largest = a;
    }
    MotionUnit::CParamIdList query;
    query.Setup(1, &db, 0, 1.0f);
    query.Current().Init(1, largest);
    query.Current().SetFloat(0, 0, 0, 0, 1.0f);
    query.Current().Evaluate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(query.Select());
    }
    state.counters["clips"] = db.GetClipCount(largest);
    db.Destroy();
}
BENCHMARK(BM_SelectLargestGroup)->Unit(benchmark::kMicrosecond);
