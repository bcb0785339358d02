/*
 * Plays a match for a given number of frames with the engine alone and reports how it went: state
 * switches, period starts, heap use, the final state and what was left allocated. A recorder
 * subscribed to the game-state change events fills the switch and period lists while the frame
 * loop updates the task and samples the heap. The order of the teardown matters: final values are
 * read while the game stands, models and task go next, and leftovers are counted before the pools
 * and the heap that hold them are destroyed.
 */
#include "app/HeadlessMatch.h"

#include "app/MatchTasks.h"

#include "anim/AnimManager.h"
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/CharacterMotionTable.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/MatchClock.h"
#include "match/MatchDigest.h"
#include "presentation/CutsceneManager.h"
#include "people/PlayerModels.h"
#include "platform/kernel/Kernel.h"

#include <cstdlib>
#include <cstring>

namespace {

class SwitchRecorder {
public:
    explicit SwitchRecorder(HeadlessMatchResult* result) : m_result(result) {}

    void OnSwitch(const void* event)
    {
        const GameStateChangeEvent* e = static_cast<const GameStateChangeEvent*>(event);
        if (e == nullptr) {
            return;
        }
        // A kick-off counts as a period start only when the period has changed since the last one
        // noted. With m_period at 1, a kick-off in period 2 is recorded and a second one in period
        // 2 is not.
        if ((e->newId == AiClassId::GSKICKOFF || e->newId == AiClassId::GSPENALTYSHOOTOUT) &&
            gMatchAdmin.m_Period != m_period) {
            RecordPeriodStart();
        }
        // A full switch list drops later switches, but period starts are handled above and still
        // get recorded.
        if (m_result->switchCount >= HeadlessMatchResult::kMaxSwitches) {
            return;
        }
        m_result->switches[m_result->switchCount][0] = e->previousId;
        m_result->switches[m_result->switchCount][1] = e->newId;
        ++m_result->switchCount;
    }

private:
    void RecordPeriodStart()
    {
        // Noted before the checks below, so a period start that finds no clock or a full list is
        // skipped for good, not retried at the next kick-off.
        m_period = gMatchAdmin.m_Period;
        const MatchClock* clock = MatchClock::Instance();
        if (clock == nullptr || m_result->periodStartCount >= HeadlessMatchResult::kMaxPeriodStarts) {
            return;
        }
        m_result->periodStarts[m_result->periodStartCount++] = {m_period, clock->minutes, clock->seconds};
    }

    HeadlessMatchResult* m_result;
    int m_period = gMatchAdmin.m_Period;
};

// Sums the used entries over the linked pages of a pool; a null first page gives 0.
template <class T>
int PoolUsed(const FixedPool<T>* page)
{
    int n = 0;
    for (; page != nullptr; page = page->GetNext()) {
        n += static_cast<int>(page->GetUsed());
    }
    return n;
}

// The byte offset at which the highest used block ends, so free gaps below it count too. A top
// block at granule 10 that is 4 granules long gives 14 * kGranule; an empty heap gives 0.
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

// Returns whether the task was built; a null result or a failed allocation gives false before
// anything is set up.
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

    SwitchRecorder recorder(result);
    StorableHandler handler;
    // The handler points at the local recorder, so it has to be removed from the list before this
    // function returns.
    StorableHandlerMaker::ConstructHandlerImpl(handler, &recorder, &SwitchRecorder::OnSwitch);
    HandlerList::Add(gEventManager.m_GameStateChangeEvents, handler);

    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    // The engine alone plays here, with no loading or camera task to stream
    // and show a cut-scene: every cut-scene ends at once, as in the runner.
    const bool cutscenes = CutsceneManager::PlaysCutscenes();
    CutsceneManager::SetPlaysCutscenes(false);
    AiTask* task = new AiTask(nullptr, GAMESTATE_PLAY);
    const bool built = task->IsBuilt();
    if (AiGame* game = gAiGame) {
        // As the match set-up does, once per match.
        result->ballSkeletonLoaded = task->LoadBallSkeleton() ? 1 : 0;
        // A model for every player: the kicks meet the ball on the kick
        // events their clips send through it.
        for (AiTeam* team : game->teams) {
            if (team != nullptr) {
                for (AiPlayer* p : team->players) {
                    CreatePlayerModel(team->index, short(p->id), p->IsKeeper() != 0);
                }
            }
        }
        for (int f = 0; f < frames; ++f) {
            IAL0_BeginFrame();
            task->Update();
            IAL0_EndFrame();
            // Sampled once after each update, so a peak that is released within the same frame
            // does not show.
            const std::uint32_t top = TopInUse(*heap);
            if (top > result->highWaterMark) {
                result->highWaterMark = top;
            }
            ++result->framesRun;
        }
        result->finalStateId = game->GetGameStateId();
        result->finalPeriod = gMatchAdmin.m_Period;
        if (const MatchClock* clock = MatchClock::Instance()) {
            result->finalMinutes = clock->minutes;
            result->finalSeconds = clock->seconds;
        }
        result->resultKind = game->resultKind;
        result->finalDigest = MatchDigest::Of(game);
        result->characters = CharacterMotionTable::GetCount();
        ReleaseAllPlayerModels();
    }
    delete task;
    CutsceneManager::SetPlaysCutscenes(cutscenes);
    // Counted after the task is deleted, so that whatever remains is a leak, and before the pools
    // are destroyed, since PoolUsed walks their pages.
    result->plansLeaked = AnimManager::CountPlans();
    result->animationObjectsLeaked = IAL0_AnimatedSkeleton::CountLive() + PoolUsed(IAL0_Animation::g_Pool) +
                                     PoolUsed(IAL0_AnimationCard::g_Pool);
    IAL0_DestroyPools();

    HandlerList::Remove(gEventManager.m_GameStateChangeEvents, handler);
    result->blocksLeaked = heap->CountUsedBlocks();
    kvoPrintf("Headless match: %d frames, heap high-water mark %u of %u bytes, %d blocks left\n", result->framesRun,
              result->highWaterMark, size, result->blocksLeaked);
    // The heap was created over this area, so it is destroyed before the memory is freed.
    AiHeap::Destroy();
    std::free(area);
    return built;
}
