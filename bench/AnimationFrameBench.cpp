// One frame of the animation for the 25 characters of a match, all of them
// moving: the animation manager's update (take-overs, the running motions,
// the contact table), then every model's card tree and skeleton evaluation,
// every joint of every skeleton read back.
// The demo disc's motion database and player skeleton (GAME_DISC_DIR).
// Budget: 2 ms on one core, a tenth of a 20 ms frame.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/ServerSidePlan.h"
#include "match/AiCharacter.h"
#include "match/AiClassRegistry.h"
#include "match/AiHeap.h"
#include "match/CharacterModel.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/team/AiOfficialGroup.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"

#include "BenchDisc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

class BenchCharacter : public AiCharacter {
public:
    void UpdateMovement() override { UpdateMotionState(); }
    void UpdateBehaviour() override {}
    void PostUpdate() override {}
    void OnBallContact(int, float) override {}
    int MotionQuery(const float*, const int*) override { return 0; }
};

void BM_AnimationFrame25(benchmark::State& state)
{
    constexpr int kCharacters = 25;
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    AiClassRegistry::RegisterCoreClasses();
    AiClassRegistry::RegisterBehaviourClasses();
    RegisterBallAiClasses();
    RegisterTeamAiClasses();
    void* area = std::aligned_alloc(128, AiHeap::GetAreaSize());
    AiHeap::Create(area, AiHeap::GetAreaSize());
    MatchClock* clock = MatchClock::Create();
    Pitch::Create(1.0f);
    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    AnimManager* anim = new AnimManager;
    AnimManager::LoadAnimationData();
    if (AnimManager::GetMotionDatabase() == nullptr) {
        state.SkipWithError("no motion database on the disc");
    }

    // Two rows facing each other across the halfway line; each character
    // runs to the other side and back, at a walk, a jog or a sprint.
    std::vector<BenchCharacter*> characters;
    for (int i = 0; i < kCharacters && AnimManager::GetMotionDatabase() != nullptr; ++i) {
        auto* c = new BenchCharacter;
        characters.push_back(c);
        BindPlayerModel(CreateOfficialModel(i), c);
        const float x = i % 2 == 0 ? -15.0f : 15.0f;
        const Vec4 at{x, 0.0f, -30.0f + 2.5f * static_cast<float>(i), 1.0f};
        c->PlaceAt(at, Vec4{0.0f, 0.0f, at.z, 1.0f}, 0, 0);
    }
    long frame = 0;
    auto step = [&] {
        for (int i = 0; i < static_cast<int>(characters.size()); ++i) {
            BenchCharacter* c = characters[i];
            c->UpdateMovement();
            if ((frame + 7 * i) % 200 == 10) {
                c->target = Vec4{-c->target.x, 0.0f, c->target.z, 1.0f};
                c->RequestMove(0, i % 5 == 0 ? 1 : 0, 0, 0, 0.3f + 0.1f * static_cast<float>(i % 7));
            }
        }
        IAL0_BeginFrame();
        anim->Update();
        UpdatePlayerModels();
        // Every joint of every skeleton read, as the models drawn read them:
        // the deferred evaluation of the poses runs here.
        for (BenchCharacter* c : characters) {
            if (c->model == nullptr) continue;
            for (int b = 0; b < CharacterModel::kBoneCount; ++b) {
                Vec4 at;
                c->model->GetBonePosition(b, at);
                benchmark::DoNotOptimize(at);
            }
        }
        IAL0_EndFrame();
        clock->matchTime += 0.02f;
        ++frame;
    };
    // The first take-overs and starts are not the steady frame.
    for (int f = 0; f < 50 && !characters.empty(); ++f) step();
    for (auto _ : state) {
        step();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kCharacters);
    // How many were on the move, and posed by a clip, at the end.
    int moving = 0, posed = 0;
    for (BenchCharacter* c : characters) {
        moving += c->GetSpeed() > 0.5f ? 1 : 0;
        posed += c->motionPlan != nullptr && c->motionPlan->GetRunningSelection() != nullptr ? 1 : 0;
    }
    state.counters["moving"] = moving;
    state.counters["posed"] = posed;

    for (BenchCharacter* c : characters) delete c;
    ReleaseAllPlayerModels();
    anim->Update();
    delete anim;
    AnimManager::UnloadAnimationData();
    Pitch::Destroy();
    MatchClock::Destroy();
    AiHeap::Destroy();
    std::free(area);
}
BENCHMARK(BM_AnimationFrame25)->Unit(benchmark::kMicrosecond);

}  // namespace
