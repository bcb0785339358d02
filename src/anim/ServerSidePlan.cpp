#include "anim/ServerSidePlan.h"

#include "anim/MotionQuery.h"
#include "match/AiCharacter.h"
#include "match/AiGame.h"

#include <new>

namespace MotionUnit {

CServerSidePlan* CServerSidePlan::ms_pFirst = nullptr;
CServerSidePlan* CServerSidePlan::ms_pLast = nullptr;

MotionLimits* MotionLimits::Create() { return new MotionLimits; }

void MotionLimits::Release()
{
    if (--refCount <= 0) {
        delete this;
    }
}

void MotionStep::SetQuery(CParamIdList* q)
{
    if (q != nullptr) {
        q->AddRef();
    }
    CParamIdList* old = query;
    query = q;
    CParamIdList::Release(old);
}

void CServerSidePlan::SetLimits(MotionLimits*& slot, MotionLimits* record)
{
    if (record != nullptr) {
        record->AddRef();
    }
    MotionLimits* old = slot;
    slot = record;
    if (old != nullptr) {
        old->Release();
    }
}

void CServerSidePlan::ResetRequest(bool keepQuery)
{
    directStart = 0;
    result = 0;
    active = 0;
    if (!keepQuery) {
        queries[queryIndex & 1].query = nullptr;
    }
    SetLimits(limitsInUse, nullptr);
    SetLimits(limits, nullptr);
    SetLimits(limitsMirror, nullptr);
    state = 0;
    present[kPresentContactTime / 32] &= ~(1u << (kPresentContactTime % 32));
    present[kPresentSecondTime / 32] &= ~(1u << (kPresentSecondTime % 32));
}

void CServerSidePlan::Recycle()
{
    ResetRequest(false);
    chain.DeleteAll();
}

CServerSidePlan::CServerSidePlan()
{
    random = static_cast<std::int32_t>(MathUtil::IntFastRand(10000));
    listPrev = ms_pLast;
    if (ms_pLast != nullptr) {
        ms_pLast->listNext = this;
    } else {
        ms_pFirst = this;
    }
    ms_pLast = this;
}

CServerSidePlan::~CServerSidePlan()
{
    chain.DeleteAll();
    SetLimits(limitsInUse, nullptr);
    SetLimits(limits, nullptr);
    SetLimits(limitsMirror, nullptr);
    if (listPrev != nullptr) {
        listPrev->listNext = listNext;
    } else {
        ms_pFirst = listNext;
    }
    if (listNext != nullptr) {
        listNext->listPrev = listPrev;
    } else {
        ms_pLast = listPrev;
    }
    listNext = nullptr;
    listPrev = nullptr;
}

CServerSidePlan* CServerSidePlan::Create()
{
    if (g_Pool == nullptr) {
        return nullptr;
    }
    void* slot = FixedPool<CServerSidePlan>::Alloc(g_Pool, 1);
    if (slot == nullptr) {
        return nullptr;
    }
    return new (slot) CServerSidePlan;
}

void CServerSidePlan::Destroy(CServerSidePlan* plan)
{
    delete plan;  // the pool's delete operator returns the slot
}

void CServerSidePlan::OwnerGone(const AiCharacter* character)
{
    for (CServerSidePlan* p = ms_pFirst; p != nullptr; p = p->listNext) {
        if (p->owner == character) {
            if (p->active != 0) {
                p->active = 0;
                p->Release();
            }
            p->owner = nullptr;
        }
        if (p->moveCharacter == character) {
            p->moveCharacter = nullptr;
        }
        if (p->faceCharacter == character) {
            p->faceCharacter = nullptr;
        }
    }
}

std::uint32_t CServerSidePlan::SetParam(int id, int value)
{
    if (id < 0 || id >= kParamCount) {
        return 0;
    }
    if (id < kIntParams && id != 8) {
        ints[id] = value;
    } else if (id >= kByteFirst && id < kByteFirst + kByteParams) {
        bytes[id - kByteFirst] = static_cast<std::uint8_t>(value);
    }
    SetPresent(id);
    return present[id / 32];
}

bool CServerSidePlan::GetParam(int id, int* out) const
{
    if (!IsPresent(id)) {
        return false;
    }
    if (id < kIntParams && id != 8) {
        *out = ints[id];
    } else if (id >= kByteFirst && id < kByteFirst + kByteParams) {
        *out = bytes[id - kByteFirst];
    }
    return true;
}

int CServerSidePlan::GetParam(int id) const
{
    int value = 0;
    return GetParam(id, &value) ? value : 0;
}

bool CServerSidePlan::IsPresent(int id) const
{
    if (id < 0 || id >= kParamCount) {
        return false;
    }
    return (present[id / 32] & (1u << (id % 32))) != 0;
}

void CServerSidePlan::SetPresent(int id)
{
    if (id >= 0 && id < kParamCount) {
        present[id / 32] |= 1u << (id % 32);
    }
}

bool CServerSidePlan::Start()
{
    accepted = 1;
    // Id 38 is a kick's contact time, not a speed.
    const bool kick = GetParam(0) == kKindKick || GetParam(0) == kKindKickAndRun;
    if (!kick && IsPresent(kPresentAbsoluteSpeed) && !(absoluteSpeed > 0.0f)) {
        accepted = 0;
    }
    state = accepted != 0 ? 4 : 3;
    return accepted != 0;
}

float CServerSidePlan::PlannedSeconds(float now) const
{
    switch (GetParam(0)) {
    case kKindKick:
    case kKindKickAndRun:
        // This engine plays a kick's contact at its contact time, or a
        // short run-up after the take-over.
        if (IsPresent(kPresentContactTime) && contactTime >= 0.0f) {
            const float left = contactTime - now;
            return left > 0.0f ? left : 0.0f;
        }
        return kKickSeconds;
    case kKindRefereeSignal:
    case kKindLinesmanSignal:
        return kSignalSeconds;
    case kKindWallReaction:
    case kKindKeeperDive:
    case kKindKeeperBlock:
    case kKindKeeperMiss:
        if (contactTime >= 0.0f) {
            const float left = contactTime - now;
            return left > 0.0f ? left : 0.0f;
        }
        return kTimedMotionSeconds;
    default:
        return -1.0f;
    }
}

int CServerSidePlan::Activate()
{
    // Only the newest submission of a character is taken over.
    for (CServerSidePlan* p = ms_pFirst; p != nullptr; p = p->listNext) {
        if (p != this && p->active != 0 && p->owner == owner) {
            p->active = 0;
            p->Release();
        }
    }
    active = 1;
    AddRef();
    return 1;
}

bool CServerSidePlan::GetFloat(int code, float* out) const
{
    if (code == 5) {
        *out = speed;
        return true;
    }
    return false;
}

bool CServerSidePlan::GetVector(int code, Vec4* out) const
{
    if (code != 15) {
        return false;
    }
    if (IsPresent(kPresentTargetPoint) && GetParam(5) == 1) {
        *out = movePoint;
    } else if (IsPresent(kPresentDestination)) {
        *out = destination;
    } else if (owner != nullptr) {
        *out = owner->position;
    } else {
        return false;
    }
    return true;
}

int CServerSidePlan::Query(int code) const
{
    (void)code;
    return 0;
}

bool CServerSidePlan::IsTargeting(const AiCharacter* character) const
{
    if (!IsPresent(kPresentMoveCharacter) || GetParam(5) != 0 || moveCharacter == nullptr) {
        return false;
    }
    return character == nullptr || moveCharacter == character;
}

bool CServerSidePlan::IsRunning() const { return owner != nullptr && owner->motionPlan == this; }

bool CServerSidePlan::KeepDistanceFromBall(float metres)
{
    if (!IsRunning()) {
        return false;
    }
    keepDistanceFlag = 1;
    ballPosition = gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    keepDistance = metres;
    return true;
}

bool CServerSidePlan::ClearKeepDistance()
{
    if (!IsRunning()) {
        return false;
    }
    keepDistanceFlag = 0;
    return true;
}

bool CServerSidePlan::CancelAvoidAreas(int kind)
{
    if (!IsRunning()) {
        return false;
    }
    for (int i = 0; i < kAvoidAreas; ++i) {
        if (areaOccupied[i] != 0 && areaKind[i] == kind) {
            areaOccupied[i] = 0;
        }
    }
    return true;
}

bool CServerSidePlan::AddAvoidArea(const Vec4& a, const Vec4& b, int kind)
{
    if (!IsRunning()) {
        return false;
    }
    for (int i = 0; i < kAvoidAreas; ++i) {
        if (areaOccupied[i] == 0) {
            areas[i][0] = Vec4{a.x, 0.0f, a.z, 1.0f};
            areas[i][1] = Vec4{b.x, 0.0f, b.z, 1.0f};
            areaOccupied[i] = 1;
            areaKind[i] = kind;
            return true;
        }
    }
    return false;  // every slot is taken: the new area is not kept
}

void CServerSidePlan::SetAreaRestriction(const Vec4& a, const Vec4& b, int on)
{
    restricted = on;
    restrictMin = Vec4{a.x < b.x ? a.x : b.x, 0.0f, a.z < b.z ? a.z : b.z, 1.0f};
    restrictMax = Vec4{a.x < b.x ? b.x : a.x, 0.0f, a.z < b.z ? b.z : a.z, 1.0f};
}

void CServerSidePlan::AddObstacle(const Vec4& centre, float radius)
{
    if (obstacleCount < kObstacles) {
        obstacles[obstacleCount] = centre;
        obstacleRadius[obstacleCount] = radius;
        ++obstacleCount;
    }
}

}  // namespace MotionUnit
