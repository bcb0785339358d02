/*
 * Plays a whole match without a display for a given number of frames and fills a result with what
 * happened. RunHeadlessMatch builds the world inside one heap area, steps it frame by frame, then
 * takes it down again and counts what is still allocated. SwitchRecorder listens to game state
 * changes throughout, while DigestOf boils the final positions down to one number by which two
 * runs can be compared. Teardown order matters: each leak count is taken after the owners have
 * gone but before the pool or heap it reads is destroyed.
 */
#include "match/HeadlessMatch.h"

#include "anim/AnimManager.h"
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/CharacterMotionTable.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/EventManager.h"
#include "platform/kernel/Kernel.h"

#include <cstdlib>
#include <cstring>

namespace {

// Holds the result without owning it, so the result must outlive the recorder.
class SwitchRecorder {
public:
    explicit SwitchRecorder(HeadlessMatchResult* result) : m_result(result) {}

    // The event arrives untyped and the cast is unchecked, so this may only be registered on the
    // list of game state changes. Once kMaxSwitches pairs are stored, later switches are ignored
    // and the count stays at the limit.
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

// FNV-1a over the bits of the values, in the order they are given.
class Digest {
public:
    // Takes the float's bit pattern, not its numeric value: a change in the last bit counts, and
    // 0.0 and -0.0 are different input.
    void Add(float v)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        Add(bits);
    }
    void Add(std::uint32_t v)
    {
        // The lowest byte goes in first by shifting, so the order does not depend on the machine's
        // byte order.
        for (int i = 0; i < 4; ++i) {
            m_value = (m_value ^ ((v >> (8 * i)) & 0xffu)) * 0x100000001b3ull;
        }
    }
    // The w component is left out.
    void Add(const Vec4& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ull;
};

// The order of the Add calls is part of the digest: changing it, or adding a value, makes digests
// incomparable with earlier ones. Absent teams and an absent official group add nothing.
std::uint64_t DigestOf(const AiGame& game)
{
    Digest d;
    d.Add(static_cast<std::uint32_t>(game.GetGameStateId()));
    d.Add(game.GetBallPosition());
    d.Add(game.GetBallVelocity());
    for (const AiTeam* team : game.teams) {
        if (team == nullptr) {
            continue;
        }
        for (int i = 0; i < team->players.size(); ++i) {
            d.Add(team->players[i]->position);
        }
    }
    if (game.officialGroup != nullptr) {
        for (int i = 0; i < game.officialGroup->members.size(); ++i) {
            d.Add(game.officialGroup->members[i]->position);
        }
    }
    return d.Value();
}

// Sums the used counts over the chain of pages; a null first page gives 0.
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

// Gives the byte offset just past the highest used block. Offset and size are counted in granules,
// so a block at offset 10 with size 4 gives 14 * kGranule.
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

// Returns true only when a game was created. The result is reset before anything can fail, and a
// frame count of 0 or less still loads the match and digests its starting state.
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
    IAL0_InitAngleLimits();
    // The match's animation pack: the ball's clips point into it, so it
    // lives until the ball has gone.
    ChunkBlock animationPack;
    animationPack.LoadFromFile(kAnimationPackFile);
    AnimManager* anim = new AnimManager;

    SwitchRecorder recorder(result);
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, &recorder, &SwitchRecorder::OnSwitch);
    // Registered before the world is created and removed after it is destroyed, so switches raised
    // during set-up and shutdown can be recorded too. The recorder lives on this stack frame, so
    // the handler must be off the list before returning.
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
            // The held state is read before the update and compared after it; only a change from
            // held to loose passes 1 to SyncBallModel.
            IAL0_BeginFrame();
            // As the match task does: the ball's model follows the hands
            // that hold it, once more on the frame it is let go.
            const bool wasHeld = game->GetBallState() == AiBall::kHeld;
            AiManager::Update(game);
            anim->Update();
            game->SyncBallModel(wasHeld && game->GetBallState() == AiBall::kLoose ? 1 : 0);
            AiManager::PostUpdate(game);
            IAL0_EndFrame();
            // Sampled once per frame after the frame has ended, so a peak that comes and goes
            // within a frame is not seen.
            const std::uint32_t top = TopInUse(*heap);
            if (top > result->highWaterMark) {
                result->highWaterMark = top;
            }
            ++result->framesRun;
        }
        // State and digest are read from the live game, so they must come before Shutdown.
        result->finalStateId = game->GetGameStateId();
        result->finalDigest = DigestOf(*game);
        result->characters = CharacterMotionTable::GetCount();
        AiManager::Shutdown(game, 1);
    }
    AiManager::DestroyAll();
    anim->Update();  // plans nobody holds any more go
    result->plansLeaked = AnimManager::CountPlans();
    delete anim;
    // The pools are read here because IAL0_DestroyPools follows.
    result->animationObjectsLeaked = IAL0_AnimatedSkeleton::CountLive() + PoolUsed(IAL0_Animation::g_Pool) +
                                     PoolUsed(IAL0_AnimationCard::g_Pool);
    IAL0_DestroyPools();

    HandlerList::Remove(gEventManager.m_GameStateChangeEvents, handler);
    result->blocksLeaked = UsedBlocks(*heap);
    kvoPrintf("Headless match: %d frames, heap high-water mark %u of %u bytes, %d blocks left\n", result->framesRun,
              result->highWaterMark, size, result->blocksLeaked);
    // The heap was created over this area, so it goes before the memory does.
    AiHeap::Destroy();
    std::free(area);
    return built;
}
