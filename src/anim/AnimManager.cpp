/*
 * Loads the animation data that all managers share and drives the motion plans frame by frame.
 * Every plan is in the plan class's own list, which the sweeps walk from the newest; a running
 * plan also has a node in the manager's list, which sets the order of advancing. Update sweeps
 * first, then advances the running plans, and last asks the characters collected by NoteFinished
 * to go idle. The static functions reach the manager through ms_pInstance.
 */
#include "anim/AnimManager.h"

#include "anim/MotionInstance.h"

#include "anim/CharacterMotionTable.h"
#include "anim/ChunkRecord.h"
#include "anim/ClipPlayer.h"
#include "anim/MotionDatabase.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"
#include "anim/SkeletonFileCache.h"
#include "anim/ServerSidePlan.h"
#include "foundation/Clock.h"
#include "match/AiCharacter.h"
#include "platform/kernel/Kernel.h"

#include <cmath>

using MotionUnit::CServerSidePlan;

AnimManager* AnimManager::ms_pInstance = nullptr;
CharacterMotionTable::ReportHandler AnimManager::ms_ContactHandler = nullptr;
ChunkBlock* AnimManager::ms_pAnimationPack = nullptr;
MotionDatabase* AnimManager::ms_pDatabase = nullptr;
SkeletonHierarchy* AnimManager::ms_pPlayerHierarchy = nullptr;

namespace {

constexpr const char* kAnimationPackFile = "animation/anim-pack.taf";
constexpr const char* kGroupPackFile = "animation/group-pack.taf";
constexpr const char* kPlayerHierarchyFile = "animation/PLAYER01_SKEL.hir";

}  // namespace

// Unloading first lets this be called again without leaking the earlier data. A pack that cannot
// be read is only printed. The result speaks for the animation pack alone: it can be true while
// ms_pDatabase is null because the group pack was missing or Build failed.
bool AnimManager::LoadAnimationData()
{
    UnloadAnimationData();
    ms_pAnimationPack = new ChunkBlock;
    if (!ms_pAnimationPack->LoadFromFile(kAnimationPackFile)) {
        kvoPrintf("AnimManager: cannot read %s\n", kAnimationPackFile);
    }
    ChunkBlock groupPack;
    if (!groupPack.LoadFromFile(kGroupPackFile)) {
        kvoPrintf("AnimManager: cannot read %s\n", kGroupPackFile);
    }
    ms_pPlayerHierarchy = SkeletonFileCache::Acquire(kPlayerHierarchyFile);
    ms_pDatabase = new MotionDatabase;
    if (groupPack.GetData() == nullptr || !ms_pDatabase->Build(*ms_pAnimationPack, groupPack)) {
        delete ms_pDatabase;
        ms_pDatabase = nullptr;
    }
    return ms_pAnimationPack->GetData() != nullptr;
}

void AnimManager::UnloadAnimationData()
{
    // The database goes before the animation pack it was built from.
    delete ms_pDatabase;
    ms_pDatabase = nullptr;
    if (ms_pPlayerHierarchy != nullptr) {
        SkeletonFileCache::Release(kPlayerHierarchyFile);
        ms_pPlayerHierarchy = nullptr;
    }
    delete ms_pAnimationPack;
    ms_pAnimationPack = nullptr;
}

AnimManager::AnimManager()
{
    if (CServerSidePlan::g_Pool == nullptr) {
        FixedPool<CServerSidePlan>::Init(CServerSidePlan::kPoolCount);
    }
    ClipPlayerCreatePools();
    MotionUnit::SelectAnimCreatePools();
    MotionUnit::CParamIdList::CreatePool();
    MotionInstanceCreatePools();
    ms_pInstance = this;
}

AnimManager::~AnimManager()
{
    // The running list is emptied while its plans still exist, because ReleaseRunningPlans calls
    // into them. The shared data is unloaded only by the manager that is still the current
    // instance.
    ReleaseRunningPlans();
    DeleteAllPlans();
    DeleteAllPlayers();
    while (m_pRunningFirst != nullptr) {
        Unlink(m_pRunningFirst);
    }
    if (ms_pInstance == this) {
        ms_pInstance = nullptr;
        UnloadAnimationData();
    }
}

void AnimManager::DeleteAllPlans()
{
    // Each turn takes the newest plan again, so the loop relies on Destroy taking the plan out of
    // the list. The owner's pointer is cleared first so that it does not dangle.
    while (CServerSidePlan* plan = CServerSidePlan::ms_pLast) {
        if (plan->owner != nullptr && plan->owner->motionPlan == plan) {
            plan->owner->motionPlan = nullptr;
        }
        CServerSidePlan::Destroy(plan);
    }
    m_finishedCount = 0;
}

void AnimManager::DeleteAllPlayers()
{
    ClipPlayerBase::DeleteAll();
}

int AnimManager::CountPlans()
{
    int n = 0;
    for (const CServerSidePlan* p = CServerSidePlan::GetFirst(); p != nullptr; p = p->listNext) {
        ++n;
    }
    return n;
}

// Includes nodes whose plan was cleared by ForgetListPlace, until Update frees them.
int AnimManager::CountRunning() const { return m_runningCount; }

void AnimManager::ClearStatistics()
{
    for (int& s : statistics) {
        s = 0;
    }
}

void AnimManager::CountQueryFailure()
{
    if (ms_pInstance != nullptr) {
        ++ms_pInstance->statistics[kStatQueryFailures];
        ms_pInstance->statistics[kStatLastOutcome] = 1;
    }
}

void AnimManager::CountServed()
{
    if (ms_pInstance != nullptr) {
        ++ms_pInstance->statistics[kStatServed];
        ms_pInstance->statistics[kStatLastOutcome] = 2;
    }
}

// ------------------------------------------------------------ the running list

void* AnimManager::AddRunning(CServerSidePlan* plan)
{
    AnimManager* m = ms_pInstance;
    if (m == nullptr) {
        return nullptr;
    }
    // The node goes to the end of the list and is returned as the handle that RenameListPlace and
    // ForgetListPlace take.
    auto* node = new RunningNode;
    node->plan = plan;
    node->prev = m->m_pRunningLast;
    if (m->m_pRunningLast != nullptr) {
        m->m_pRunningLast->next = node;
    } else {
        m->m_pRunningFirst = node;
    }
    m->m_pRunningLast = node;
    ++m->m_runningCount;
    return node;
}

// Another plan takes over the node and with it the place in the order of advancing.
void AnimManager::RenameListPlace(void* place, CServerSidePlan* plan)
{
    if (place != nullptr) {
        static_cast<RunningNode*>(place)->plan = plan;
    }
}

void AnimManager::ForgetListPlace(void* place)
{
    // The node stays linked while a walk of the list may stand on it; the
    // next update frees it.
    if (place != nullptr) {
        static_cast<RunningNode*>(place)->plan = nullptr;
    }
}

// A missing neighbour means the node is at that end of the list, so the list's own pointer moves
// instead. The node is freed, so callers read its next and plan beforehand.
void AnimManager::Unlink(RunningNode* node)
{
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        m_pRunningFirst = node->next;
    }
    if (node->next != nullptr) {
        node->next->prev = node->prev;
    } else {
        m_pRunningLast = node->prev;
    }
    --m_runningCount;
    delete node;
}

void AnimManager::ReleaseRunningPlans()
{
    while (RunningNode* node = m_pRunningFirst) {
        CServerSidePlan* plan = node->plan;
        Unlink(node);
        if (plan != nullptr) {
            // The node is already freed, so the plan must lose its handle before LeaveRunningList
            // runs.
            plan->listPlace = nullptr;
            plan->LeaveRunningList();
        }
    }
}

void AnimManager::NoteFinished(AiCharacter* character)
{
    AnimManager* m = ms_pInstance;
    if (m == nullptr || character == nullptr) {
        return;
    }
    // A character is noted once however many of its plans finish; when all kSlots entries are
    // taken, further characters are dropped.
    for (int i = 0; i < m->m_finishedCount; ++i) {
        if (m->m_finished[i] == character) {
            return;
        }
    }
    if (m->m_finishedCount < CharacterMotionTable::kSlots) {
        m->m_finished[m->m_finishedCount++] = character;
    }
}

// ------------------------------------------------------------ the frame

void AnimManager::Update()
{
    statistics[kStatFrame] = 0;
    if (contactCheck == 1) {
        CharacterMotionTable::CheckContacts(ms_ContactHandler);
    }
    // Seconds per frame: 50 frames give 0.02. A rate of 0 or less falls back to 50, which also
    // avoids dividing by zero.
    const float dt = 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    // Newest first: plans nobody holds go; submitted plans take over.
    SweepPlans(true);
    // The running plans in list order; nodes that name no plan are freed.
    m_finishedCount = 0;
    for (RunningNode* node = m_pRunningFirst; node != nullptr;) {
        // Read first because Unlink frees the node. Nothing reached from Advance may unlink nodes,
        // or next could point to freed memory; ForgetListPlace only clears the plan for this
        // reason.
        RunningNode* next = node->next;
        if (node->plan == nullptr) {
            Unlink(node);
        } else {
            node->plan->Advance(dt);
        }
        node = next;
    }
    // Characters whose motions ran out, told after every character moved
    // (their answer may submit new plans).
    const int finished = m_finishedCount;
    // Copied, and the count cleared, before anyone is told, so a RequestIdle that leads back to
    // NoteFinished cannot change the list being walked.
    AiCharacter* told[CharacterMotionTable::kSlots];
    for (int i = 0; i < finished; ++i) {
        told[i] = m_finished[i];
    }
    m_finishedCount = 0;
    for (int i = 0; i < finished; ++i) {
        told[i]->RequestIdle();
    }
    m_phase = 2;
    ++m_frame;
}

void AnimManager::CollectReleasedPlans() { SweepPlans(false); }

void AnimManager::SweepPlans(bool takeOver)
{
    CServerSidePlan* plan = CServerSidePlan::ms_pLast;
    while (plan != nullptr) {
        // Read before Destroy frees the plan. If a take-over drops the last reference to an older
        // plan, this same sweep still destroys it; a newer one waits for the next sweep.
        CServerSidePlan* older = plan->listPrev;
        if (plan->refCount <= 0) {
            CServerSidePlan::Destroy(plan);
        } else if (takeOver && plan->active != 0) {
            plan->TakeOver();  // destroys nothing: references only drop
        }
        plan = older;
    }
}

void AnimManager::CancelPlansOf(AiCharacter* character)
{
    CServerSidePlan* plan = CServerSidePlan::ms_pLast;
    while (plan != nullptr) {
        CServerSidePlan* older = plan->listPrev;
        if (plan->owner == character && plan->IsPresent(CServerSidePlan::kPresentOwner)) {
            if (plan->listPlace != nullptr) {
                plan->LeaveRunningList();
            } else if (character->motionPlan == plan) {
                character->SetMotionPlan(nullptr);
            }
            // Clearing active keeps the next sweep from taking the plan over, and keeps a second
            // cancel from releasing the same reference again.
            if (plan->active != 0) {
                plan->active = 0;
                plan->Release();
            }
        }
        plan = older;
    }
}
