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
    DeleteAllPlans();
    DeleteAllPlayers();
    if (ms_pInstance == this) {
        ms_pInstance = nullptr;
        UnloadAnimationData();
    }
}

void AnimManager::DeleteAllPlans()
{
    while (CServerSidePlan* plan = CServerSidePlan::ms_pLast) {
        if (plan->owner != nullptr && plan->owner->motionPlan == plan) {
            plan->owner->motionPlan = nullptr;
        }
        CServerSidePlan::Destroy(plan);
    }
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

void AnimManager::Update()
{
    if (contactCheck == 1) {
        CharacterMotionTable::CheckContacts(ms_ContactHandler);
    }
    TakeOver();
    const float dt = 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
    Advance(dt);
    ++m_frame;
}

void AnimManager::TakeOver()
{
    // Newest first: plans nobody holds go; submitted plans take over.
    CServerSidePlan* plan = CServerSidePlan::ms_pLast;
    while (plan != nullptr) {
        CServerSidePlan* older = plan->listPrev;
        if (plan->refCount <= 0) {
            CServerSidePlan::Destroy(plan);
        } else if (plan->active != 0) {
            plan->active = 0;
            AiCharacter* owner = plan->owner;
            if (owner != nullptr) {
                if (plan->IsPresent(CServerSidePlan::kPresentTakeOverPosition)) {
                    owner->previousPosition = owner->position;
                    owner->position = plan->takeOverPosition;
                }
                if (plan->GetParam(0) == CServerSidePlan::kKindStand &&
                    plan->IsPresent(CServerSidePlan::kPresentDirection)) {
                    const Vec4 d = plan->direction;
                    const float len = std::sqrt(d.x * d.x + d.z * d.z);
                    if (len > 0.001f) {
                        owner->facing = Vec4{d.x / len, 0.0f, d.z / len, 1.0f};
                    }
                }
                plan->runTime = 0.0f;
                plan->endTime = plan->PlannedSeconds(AiNow());
                plan->ended = 0;
                owner->SetMotionPlan(plan);
            }
            plan->Release();  // the submission's reference
        }
        plan = older;
    }
}

void AnimManager::Advance(float dt)
{
    // Characters whose timed motion ended this frame, told after every
    // character has moved (their answer may submit new plans).
    AiCharacter* finished[CharacterMotionTable::kSlots];
    int finishedCount = 0;
    for (int slot = 0; slot < CharacterMotionTable::GetCount(); ++slot) {
        AiCharacter* c = CharacterMotionTable::GetCharacter(slot);
        CServerSidePlan* plan = c->motionPlan;
        if (plan == nullptr) {
            continue;
        }
        const int kind = plan->GetParam(0);
        float top = c->runSpeed;
        if (plan->speedFactor >= 1.0f && c->IsSprinting()) {
            top += c->sprintBonus;
        }
        const float speed = plan->IsPresent(CServerSidePlan::kPresentAbsoluteSpeed)
                                ? plan->absoluteSpeed
                                : plan->speedFactor * top;
        Vec4 v{0.0f, 0.0f, 0.0f, 0.0f};
        // A linesman's signal takes him to its stand point.
        if (kind == CServerSidePlan::kKindLocomotion || kind == CServerSidePlan::kKindLinesmanSignal) {
            Vec4 goal = c->position;
            const int targetKind = plan->IsPresent(5) ? plan->GetParam(5) : -1;
            if (targetKind == 0 && plan->moveCharacter != nullptr) {
                goal = plan->moveCharacter->position;
            } else if (targetKind == 1 && plan->IsPresent(CServerSidePlan::kPresentTargetPoint)) {
                goal = plan->movePoint;
            } else if (plan->IsPresent(CServerSidePlan::kPresentDestination)) {
                goal = plan->destination;
            }
            const float dx = goal.x - c->position.x;
            const float dz = goal.z - c->position.z;
            const float dist = std::sqrt(dx * dx + dz * dz);
            if (dist > 1e-4f && speed > 0.0f) {
                // No overshoot: the last step ends on the goal.
                const float s = speed * dt > dist ? dist / dt : speed;
                v = Vec4{dx / dist * s, 0.0f, dz / dist * s, 0.0f};
            }
        } else if (kind == CServerSidePlan::kKindStick) {
            const Vec4 d = plan->direction;
            const float len = std::sqrt(d.x * d.x + d.z * d.z);
            if (len > 0.0f) {
                v = Vec4{d.x / len * speed, 0.0f, d.z / len * speed, 0.0f};
            }
        }
        // The restriction keeps a motion inside its box; a character put
        // outside it (placed off the pitch) stays where he was put.
        const bool inside = c->position.x >= plan->restrictMin.x && c->position.x <= plan->restrictMax.x &&
                            c->position.z >= plan->restrictMin.z && c->position.z <= plan->restrictMax.z;
        c->position.x += v.x * dt;
        c->position.z += v.z * dt;
        if (plan->restricted != 0 && inside) {
            c->position.x = std::fmin(std::fmax(c->position.x, plan->restrictMin.x), plan->restrictMax.x);
            c->position.z = std::fmin(std::fmax(c->position.z, plan->restrictMin.z), plan->restrictMax.z);
        }
        plan->velocity = v;
        plan->speed = std::sqrt(v.x * v.x + v.z * v.z);
        plan->obstacleCount = 0;
        c->velocity = v;
        plan->runTime += dt;
        if (plan->ended == 0 && plan->endTime >= 0.0f && plan->runTime >= plan->endTime - 1e-4f) {
            plan->ended = 1;
            if (finishedCount < CharacterMotionTable::kSlots) {
                finished[finishedCount++] = c;
            }
        }
    }
    for (int i = 0; i < finishedCount; ++i) {
        // A kick's end is its contact: the kick event comes first.
        const CServerSidePlan* plan = finished[i]->motionPlan;
        const int kind = plan != nullptr ? plan->GetParam(0) : 0;
        if (kind == CServerSidePlan::kKindKick || kind == CServerSidePlan::kKindKickAndRun) {
            AiAnimEvent kick;
            kick.kind = 1;
            finished[i]->OnAnimEvent(kick);
        }
        finished[i]->RequestIdle();
    }
}

void AnimManager::CancelPlansOf(AiCharacter* character)
{
    CServerSidePlan* plan = CServerSidePlan::ms_pLast;
    while (plan != nullptr) {
        CServerSidePlan* older = plan->listPrev;
        if (plan->owner == character && plan->IsPresent(CServerSidePlan::kPresentOwner)) {
            if (character->motionPlan == plan) {
                character->SetMotionPlan(nullptr);
            } else if (plan->active != 0) {
                plan->active = 0;
                plan->Release();
            }
        }
        plan = older;
    }
}
