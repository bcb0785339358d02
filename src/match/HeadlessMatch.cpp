#include "match/HeadlessMatch.h"

#include "anim/AnimManager.h"
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/CharacterMotionTable.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/EventManager.h"
#include "platform/kernel/Kernel.h"

#include <cstdlib>

namespace {

class SwitchRecorder {
public:
    explicit SwitchRecorder(HeadlessMatchResult* result) : m_result(result) {}

    void OnSwitch(const void* event)
    {
        const GameStateChangeEvent* e = static_cast<const GameStateChangeEvent*>(event);
        if (e == nullptr || m_result->switchCount >= HeadlessMatchResult::kMaxSwitches) {
            return;
        }
        m_result->switches[m_result->switchCount][0] = e->previousId;
        m_result->switches[m_result->switchCount][1] = e->newId;
        ++m_result->switchCount;
    }

private:
    HeadlessMatchResult* m_result;
};

template <class T>
int PoolUsed(const FixedPool<T>* page)
{
    int n = 0;
    for (; page != nullptr; page = page->GetNext()) {
        n += static_cast<int>(page->GetUsed());
    }
    return n;
}

constexpr const char* kAnimationPackFile = "animation/anim-pack.taf";

int UsedBlocks(const AiHeap& heap)
{
    int n = 0;
    for (std::uint16_t i = heap.GetHead(); i != AiHeap::kNone; i = heap.GetRecord(i).next) {
        if (heap.GetRecord(i).IsUsed()) {
            ++n;
        }
    }
    return n;
}

std::uint32_t TopInUse(const AiHeap& heap)
{
    const std::uint16_t top = heap.GetTopUsed();
    if (top == AiHeap::kNone) {
        return 0;
    }
    const AiHeap::BlockRecord& r = heap.GetRecord(top);
    return (static_cast<std::uint32_t>(r.offset) + r.SizeGranules()) * AiHeap::kGranule;
}

}  // namespace

bool RunHeadlessMatch(int frames, HeadlessMatchResult* result)
{
    if (result == nullptr) {
        return false;
    }
    *result = HeadlessMatchResult{};
    const std::uint32_t size = AiHeap::GetAreaSize();
    void* area = std::aligned_alloc(128, size);
    if (area == nullptr) {
        return false;
    }
    AiHeap* heap = AiHeap::Create(area, size);
    IAL0_CreatePools();
    // The match's animation pack: the ball's clips point into it, so it
    // lives until the ball has gone.
    ChunkBlock animationPack;
    animationPack.LoadFromFile(kAnimationPackFile);
    AnimManager* anim = new AnimManager;

    SwitchRecorder recorder(result);
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, &recorder, &SwitchRecorder::OnSwitch);
    HandlerList::Add(gEventManager.m_GameStateChangeEvents, handler);

    bool built = false;
    AiManager::CreateAll();
    if (AiGame* game = gAiGame) {
        built = true;
        AiManager::LoadAll(game);
        // As the match set-up does, once per match.
        if (game->ball != nullptr) {
            result->ballSkeletonLoaded = game->ball->model.LoadSkeleton(&animationPack) ? 1 : 0;
        }
        for (int f = 0; f < frames; ++f) {
            IAL0_BeginFrame();
            // As the match task does: the ball's model follows the hands
            // that hold it, once more on the frame it is let go.
            const int wasHeld = game->GetBallState() == 2 ? 1 : 0;
            AiManager::Update(game);
            anim->Update();
            game->SyncBallModel(wasHeld != 0 && game->GetBallState() == 1 ? 1 : 0);
            AiManager::PostUpdate(game);
            IAL0_EndFrame();
            const std::uint32_t top = TopInUse(*heap);
            if (top > result->highWaterMark) {
                result->highWaterMark = top;
            }
            ++result->framesRun;
        }
        result->finalStateId = game->GetGameStateId();
        result->characters = CharacterMotionTable::GetCount();
        AiManager::Shutdown(game, 1);
    }
    AiManager::DestroyAll();
    anim->Update();  // plans nobody holds any more go
    result->plansLeaked = AnimManager::CountPlans();
    delete anim;
    result->animationObjectsLeaked = IAL0_AnimatedSkeleton::CountLive() + PoolUsed(IAL0_Animation::g_Pool) +
                                     PoolUsed(IAL0_AnimationCard::g_Pool);
    IAL0_DestroyPools();

    HandlerList::Remove(gEventManager.m_GameStateChangeEvents, handler);
    result->blocksLeaked = UsedBlocks(*heap);
    kvoPrintf("Headless match: %d frames, heap high-water mark %u of %u bytes, %d blocks left\n", result->framesRun,
              result->highWaterMark, size, result->blocksLeaked);
    AiHeap::Destroy();
    std::free(area);
    return built;
}
