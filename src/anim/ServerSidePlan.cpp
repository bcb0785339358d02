#include "anim/ServerSidePlan.h"

#include "anim/AnimManager.h"
#include "anim/MotionBuilders.h"
#include "anim/MotionEntry.h"
#include "anim/MotionInstance.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"
#include "anim/SelectionSlot.h"
#include "match/AiCharacter.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "foundation/EventManager.h"
#include "gamedata/StaticTeamData.h"
#include "foundation/Clock.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <new>

namespace MotionUnit {

CServerSidePlan* CServerSidePlan::ms_pFirst = nullptr;
CServerSidePlan* CServerSidePlan::ms_pLast = nullptr;

MotionLimits* MotionLimits::Create() { return new MotionLimits; }

float MotionLimits::MaxSpeedOf(int r1, int r2, int r3, int r4)
{
    const float weighted = static_cast<float>(10 * r1 + 5 * r2 + 3 * r3 + 2 * r4);
    return (25.0f - (6.0f - 6.0f * weighted / 2000.0f)) * kSpeedScale;
}

MotionLimits* MotionLimits::Create(const AiCharacter* character, unsigned frame)
{
    MotionLimits* m = Create();
    m->frame = frame;
    if (character == nullptr) {
        return m;
    }
    m->topSpeed = character->runSpeed + character->sprintBonus;
    if (IsA(character, AiClassId::PLAYER) != 0) {
        const auto* player = static_cast<const AiPlayer*>(character);
        m->positiveLimit = player->GetMotionLimitPositive();
        m->positiveLimitCopy = m->positiveLimit;
        m->negativeLimit = player->GetMotionLimitNegative();
        if (const StaticPlayerData* record = player->squadRecord) {
            // The four ratings of the player's record that make his pace.
            m->maxSpeed = MaxSpeedOf(record->GetStat(0), record->GetStat(1), record->GetStat(2), record->GetStat(3));
        }
    }
    return m;
}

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
        // The entry held its query: let go of it (its motions may hold it on).
        if (CParamIdList* q = queries[queryIndex & 1].query) q->KeepSourcesWithin(this, sizeof(*this));
        CParamIdList::Release(queries[queryIndex & 1].query);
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
    SetLimits(limitsInUse, nullptr);
    SetLimits(limits, nullptr);
    SetLimits(limitsMirror, nullptr);
    DestroyRunner(runner);
    runner = nullptr;
    // The queries may live on in motions: the points they read in this
    // plan are copied into them first.
    for (MotionStep& step : steps) {
        if (step.query != nullptr) step.query->KeepSourcesWithin(this, sizeof(*this));
        step.SetQuery(nullptr);
    }
    for (PlanQueryEntry& e : queries) {
        if (e.query != nullptr) e.query->KeepSourcesWithin(this, sizeof(*this));
        CParamIdList::Release(e.query);  // the query table holds its queries
        e.query = nullptr;
    }
    chain.DeleteAll();
    if (listPlace != nullptr) {
        // The running list's node outlives the plan; it names nobody now.
        AnimManager::ForgetListPlace(listPlace);
        listPlace = nullptr;
    }
    if (successor != nullptr && successor->predecessor == this) {
        Link(successor->predecessor, nullptr);
    }
    Link(predecessor, nullptr);
    Link(successor, nullptr);
    // The links that name this plan are counted: the walk ends once none is
    // left, which is mostly among the newest plans (its successors).
    for (CServerSidePlan* p = ms_pLast; p != nullptr && linkedBy > 0; p = p->listPrev) {
        if (p->predecessor == this) {
            Link(p->predecessor, nullptr);
        }
        if (p->successor == this) {
            Link(p->successor, nullptr);
        }
    }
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

void CServerSidePlan::Link(CServerSidePlan*& link, CServerSidePlan* plan)
{
    if (link != nullptr) {
        --link->linkedBy;
    }
    if (plan != nullptr) {
        ++plan->linkedBy;
    }
    link = plan;
}

void CServerSidePlan::DestroyRunner(MotionRunner* r)
{
    if (r == nullptr) {
        return;
    }
    // The plans made the runner's selection slots; they go with it.
    for (int i = 0; i < r->slotCount; ++i) {
        delete r->slots[i];
        r->slots[i] = nullptr;
    }
    r->slotCount = 0;
    delete r;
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

bool CServerSidePlan::Start()
{
    if (!Prepare(nullptr, nullptr, 0)) {
        return false;
    }
    // A Prepare that needs new motions has worked out the current plan's
    // join state for this request (or starts directly, which needs none).
    return BuildMotions(true);
}

int CServerSidePlan::Activate()
{
    CServerSidePlan* current = owner != nullptr ? owner->motionPlan : nullptr;
    if (current != nullptr && current != this) {
        // The motion limits of the current plan, unless they are due to be
        // rebuilt in the first frames of a period.
        const unsigned frame = AnimManager::Instance() != nullptr ? AnimManager::Instance()->GetFrame() : 0;
        const unsigned periodStart = frame - frame % 500;
        const bool rebuild = frame % 500 < 60 && current->limits != nullptr && current->limits->frame < periodStart;
        if (rebuild && owner != nullptr) {
            MotionLimits* a = MotionLimits::Create(owner, frame);
            MotionLimits* b = MotionLimits::Create(owner, frame);
            SetLimits(limits, a);
            SetLimits(limitsMirror, b);
        } else if (current->limits != nullptr) {
            SetLimits(limits, current->limits);
            SetLimits(limitsMirror, current->limitsMirror);
        }
        Link(predecessor, current);
    } else {
        Link(predecessor, nullptr);
    }
    // One pending plan per character: an earlier submission, whether it
    // waits on the current plan or was made before the character had one,
    // is no longer taken over.
    for (CServerSidePlan* p = ms_pFirst; p != nullptr; p = p->listNext) {
        if (p != this && p->active != 0 && p->owner == owner && owner != nullptr) {
            p->active = 0;
            if (p->predecessor != nullptr && p->predecessor->successor == p) {
                Link(p->predecessor->successor, nullptr);
            }
            p->Release();
        }
    }
    if (current != nullptr && current != this) {
        Link(current->successor, this);
    }
    active = 1;
    AddRef();
    return 1;
}

bool CServerSidePlan::SetQueryPoint(int code, const Vec4& point)
{
    if (code != 23) {
        return false;
    }
    destination = point;
    return true;
}

CSelectAnim* CServerSidePlan::GetRunningSelection() const
{
    if (runner == nullptr || runner->slotCount == 0 || runner->slots[0] == nullptr) {
        return nullptr;
    }
    return runner->slots[0]->selection;
}

// ------------------------------------------------------------ take-over

void CServerSidePlan::TakeOver()
{
    const int fps = FramesPerSecond > 0 ? FramesPerSecond : 50;
    if (std::fabs(delay) > 1e-4f) {
        delay -= 1.0f / static_cast<float>(fps);
        return;
    }
    active = 0;
    AiCharacter* character = owner;
    if (character == nullptr) {
        Release();  // the submission's reference: nobody to move
        return;
    }
    CServerSidePlan* current = character->motionPlan;
    if (current == this) {
        current = nullptr;
    }
    if (current != nullptr && current->successor == this) {
        Link(current->successor, nullptr);
    }
    const int kind = GetParam(0);
    KinematicRecord kept;
    bool haveKept = false;
    float joinAt = 0.0f;
    MotionRunner* run = nullptr;
    if (directStart != 0) {
        character->previousPosition = character->position;
        character->position = takeOverPosition;
        character->position.w = 1.0f;
        if (current != nullptr) {
            if (current->runner != nullptr) {
                kept = current->runner->record;
                haveKept = true;
                DestroyRunner(current->runner);
                current->runner = nullptr;
            }
            if (current->listPlace != nullptr) {
                PassListPlace(current);
            } else {
                EnterRunningList();
            }
        } else {
            EnterRunningList();
        }
    } else if (current == nullptr) {
        // A first plan that does not start directly still runs: without a
        // place in the list no later plan of the character would either.
        EnterRunningList();
    } else {
        current->PrepareSelection(kind);
        joinAt = current->joinTime > 0.0f ? current->joinTime : 0.0f;
        run = current->runner;
        current->runner = nullptr;
        if (current->listPlace != nullptr) {
            PassListPlace(current);
        } else {
            EnterRunningList();
        }
    }
    if (run == nullptr) {
        run = new MotionRunner;
        KinematicRecord r;
        if (haveKept) {
            r = kept;
        } else {
            r.position = PolarVec2::FromGround(character->position);
            r.velocity = PolarVec2::Cartesian(0.0f, 0.0f);
            r.direction = PolarVec2::FromGround(character->facing);
        }
        if (directStart != 0) {
            r.position = PolarVec2::FromGround(character->position);
            PolarVec2 d = PolarVec2::FromGround(takeOverFacing);
            d.Complete();
            r.direction = d.length > 1e-6f ? PolarVec2::Cartesian(d.x / d.length, d.y / d.length)
                                           : PolarVec2::FromGround(character->facing);
            r.velocity = PolarVec2::Cartesian(0.0f, 0.0f);
        }
        r.position.Complete();
        r.velocity.Complete();
        r.direction.Complete();
        run->SetKinematicRecord(r);
        run->AddSelectionSlot(new SelectionSlot);
        joinAt = 0.0f;
    }
    if (chain.first != nullptr) {
        run->Insert(chain, 1, joinAt);
    } else if ((kind == kKindLocomotion || kind == kKindStand) && (IsPresent(5) || IsPresent(20))) {
        MotionBase* last = run->last != nullptr ? run->last : run->first;
        CParamIdList* q = last != nullptr ? last->query : nullptr;
        if (q != nullptr) {
            SetGoalFromPlan(*this, *q);
        }
    }
    runner = run;
    if (directStart != 0) {
        SendLeadFoot();
    }
    run->Steer();
    SetRunningVelocity();
    notified = 0;
    character->SetMotionPlan(this);  // the current plan loses the character's reference
    Release();                       // the submission's
}

void CServerSidePlan::SendLeadFoot()
{
    const MotionBase* m = runner != nullptr ? (runner->last != nullptr ? runner->last : runner->first) : nullptr;
    const CParamIdList* q = m != nullptr ? m->query : nullptr;
    if (q == nullptr || q->choice == nullptr || owner == nullptr) {
        return;
    }
    const MotionParamEntry* lead = q->choice->params.Find(61);
    if (lead == nullptr) {
        return;
    }
    const bool two = lead->value == 2;
    LeadFootEvent e;
    e.foot = (two && !q->choiceMirrored) || (!two && q->choiceMirrored) ? 1 : 0;
    e.link = owner->linkWord;
    gEventManager.m_LeadFootEvents.Send(&e);
}

void CServerSidePlan::SetRunningVelocity()
{
    if (runner == nullptr || owner == nullptr) {
        return;
    }
    KinematicRecord& r = runner->record;
    r.position.Complete();
    r.velocity.Complete();
    r.direction.Complete();
    if (r.position.HasCartesian()) {
        const Vec4 p = r.position.ToGround();
        owner->position.x = p.x;
        owner->position.z = p.z;
    }
    if (r.velocity.HasCartesian()) {
        const Vec4 v = r.velocity.ToGround();
        owner->velocity = Vec4{v.x, 0.0f, v.z, 0.0f};
    }
    if (r.direction.HasCartesian() && r.direction.length > 1e-6f) {
        const Vec4 d = r.direction.ToGround();
        owner->facing = Vec4{d.x, 0.0f, d.z, 1.0f};
    }
}

namespace {

constexpr float kStepTurnRate = 6.2831853f;  // radians per second: a turn a second

// Turns the record's direction towards the target point by at most `most`
// radians (nothing when the target is unknown or under him).
void TurnTowards(KinematicRecord& r, const PolarVec2& target, float most)
{
    if (!target.HasCartesian() && !target.HasPolar()) {
        return;
    }
    PolarVec2 to = target;
    to.Complete();
    PolarVec2 at = r.position;
    at.Complete();
    PolarVec2 d = PolarVec2::Cartesian(to.x - at.x, to.y - at.y);
    d.Complete();
    if (!(d.length > 0.05f)) {
        return;
    }
    r.direction.Complete();
    const float heading = r.direction.HasCartesian() && r.direction.length > 0.0f ? r.direction.Angle() : d.Angle();
    const float turn = std::fmax(-most, std::fmin(most, wrappi(d.Angle() - heading)));
    r.direction.SetPolar(1.0f, heading + turn);
    r.direction.Complete();
}

}  // namespace

void CServerSidePlan::Advance(float dt)
{
    if (delay <= 0.0f && runner != nullptr && owner != nullptr && owner->motionPlan == this) {
        const PolarVec2 before = (runner->record.position.Complete(), runner->record.position);
        // A single clip moves the record by its root motion, so does a
        // sequence while it plays one; a sequence's run steers the velocity.
        // The playing motion's kind is told once: it is the same after the update.
        MotionBase* playing = runner->first;
        auto* seq = MotionAs<MotionSequence>(playing);
        const CSelectAnim* s = playing != nullptr ? playing->selection : nullptr;
        const bool rootMotion = playing != nullptr && (seq == nullptr || (s != nullptr && s->entry != nullptr &&
                                                                          AsSingleClip(s->entry->clip) != nullptr));
        if (playing != nullptr && playing->chained == nullptr && playing->finished != 0) {
            // The last motion has finished: the character stands where it
            // left him until a new plan takes over.
            runner->record.velocity = PolarVec2::Cartesian(0.0f, 0.0f);
            runner->record.velocity.Complete();
        } else {
            if (seq != nullptr && rootMotion && (seq->flags & MotionBase::kSteerToTarget) != 0) {
                // A step clip carries the character along his facing: a
                // sequence steering to its target turns him towards it.
                TurnTowards(runner->record, seq->currentTarget, kStepTurnRate * dt);
            }
            runner->Update(dt);  // may move on to the next motion
            if (seq != nullptr && runner->first == playing) {
                // A steered run faces where it runs (the sequence steers
                // the velocity only); the facing goal of the playing
                // query turns it, also while a step clip plays.
                KinematicRecord& r = runner->record;
                r.velocity.Complete();
                if (!rootMotion && r.velocity.HasCartesian() && r.velocity.length > 0.5f) {
                    r.direction = PolarVec2::Cartesian(r.velocity.x / r.velocity.length, r.velocity.y / r.velocity.length);
                    r.direction.Complete();
                }
                runner->Steer();
            }
        }
        if (rootMotion && dt > 0.0f) {
            // The velocity is what the root motion moved.
            PolarVec2& p = runner->record.position;
            p.Complete();
            runner->record.velocity = PolarVec2::Cartesian((p.x - before.x) / dt, (p.y - before.y) / dt);
            runner->record.velocity.Complete();
        }
        if (runner->NextMotion() == 2 && notified == 0 && successor == nullptr) {
            // The chain ran out: the character is told once.
            notified = 1;
            AnimManager::NoteFinished(owner);
        }
        KeepClear();
        SetRunningVelocity();
    }
    delay -= dt;
}

// ------------------------------------------------------------ the running list

void CServerSidePlan::EnterRunningList() { listPlace = AnimManager::AddRunning(this); }

void CServerSidePlan::PassListPlace(CServerSidePlan* old)
{
    listPlace = old->listPlace;
    old->listPlace = nullptr;
    AnimManager::RenameListPlace(listPlace, this);
}

void CServerSidePlan::LeaveRunningList()
{
    if (listPlace != nullptr) {
        AnimManager::ForgetListPlace(listPlace);
        listPlace = nullptr;
    }
    if (owner != nullptr && owner->motionPlan == this) {
        owner->SetMotionPlan(nullptr);
    }
}

CServerSidePlan* CServerSidePlan::PendingDirectStart(const AiCharacter* character)
{
    for (CServerSidePlan* p = ms_pFirst; p != nullptr; p = p->listNext) {
        if (p->owner == character && p->active != 0 && p->IsPresent(kPresentTakeOverPosition)) {
            return p;
        }
    }
    return nullptr;
}

void CServerSidePlan::OwnerGone(const AiCharacter* character)
{
    for (CServerSidePlan* p = ms_pFirst; p != nullptr; p = p->listNext) {
        if (p->owner == character) {
            if (p->active != 0) {
                p->active = 0;
                p->Release();
            }
            if (p->listPlace != nullptr) {
                AnimManager::ForgetListPlace(p->listPlace);
                p->listPlace = nullptr;
            }
            p->owner = nullptr;
        }
        if (p->moveCharacter == character) {
            p->moveCharacter = nullptr;
        }
        if (p->faceCharacter == character) {
            p->faceCharacter = nullptr;
        }
        if (p->targetCharacter == character) {
            p->targetCharacter = nullptr;
        }
        if (p->runner != nullptr && p->runner->keepClear.keepClearOf == character) {
            p->runner->keepClear.keepClearOf = nullptr;
            p->runner->keepClear.keepClearFlag = 0;
        }
    }
}

// ------------------------------------------------------------ parameters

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

// ------------------------------------------------------------ keep-clear requests

bool CServerSidePlan::KeepDistanceFromBall(float metres)
{
    if (runner == nullptr) {
        return false;
    }
    MotionKeepClear& k = runner->keepClear;
    k.keepDistanceFlag = 1;
    k.ballPosition = gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    k.keepDistance = metres;
    return true;
}

bool CServerSidePlan::ClearKeepDistance()
{
    if (runner == nullptr) {
        return false;
    }
    runner->keepClear.keepDistanceFlag = 0;
    return true;
}

bool CServerSidePlan::CancelAvoidAreas(int kind)
{
    if (runner == nullptr) {
        return false;
    }
    MotionKeepClear& k = runner->keepClear;
    for (int i = 0; i < MotionKeepClear::kAreas; ++i) {
        if (k.areaOccupied[i] != 0 && k.areaKind[i] == kind) {
            k.areaOccupied[i] = 0;
        }
    }
    return true;
}

bool CServerSidePlan::AddAvoidArea(const Vec4& a, const Vec4& b, int kind)
{
    if (runner == nullptr) {
        return false;
    }
    MotionKeepClear& k = runner->keepClear;
    k.avoidingFlag = 1;
    for (int i = 0; i < MotionKeepClear::kAreas; ++i) {
        if (k.areaOccupied[i] == 0) {
            k.areas[i][0] = Vec4{a.x, 0.0f, a.z, 1.0f};
            k.areas[i][1] = Vec4{a.x, 0.0f, b.z, 1.0f};
            k.areas[i][2] = Vec4{b.x, 0.0f, b.z, 1.0f};
            k.areas[i][3] = Vec4{b.x, 0.0f, a.z, 1.0f};
            k.areaOccupied[i] = 1;
            k.areaFresh[i] = 1;
            k.areaKind[i] = kind;
            return true;
        }
    }
    return false;  // every slot is taken: the new area is not kept
}

bool CServerSidePlan::SetAreaRestriction(const Vec4& a, const Vec4& b, int on)
{
    if (runner == nullptr) {
        return false;
    }
    MotionKeepClear& k = runner->keepClear;
    k.restricted = on;
    k.restrictMin = Vec4{std::fmin(a.x, b.x), 0.0f, std::fmin(a.z, b.z), 1.0f};
    k.restrictMax = Vec4{std::fmax(a.x, b.x), 0.0f, std::fmax(a.z, b.z), 1.0f};
    return true;
}

bool CServerSidePlan::AddObstacle(const Vec4& centre, float radius)
{
    if (runner == nullptr) {
        return false;
    }
    MotionKeepClear& k = runner->keepClear;
    if (k.obstacleCount >= MotionKeepClear::kObstacles) {
        return false;
    }
    k.obstacles[k.obstacleCount] = centre;
    k.obstacleRadius[k.obstacleCount] = radius;
    ++k.obstacleCount;
    return true;
}

bool CServerSidePlan::SetKeepClearOf(const AiCharacter* character)
{
    if (runner == nullptr) {
        return false;
    }
    runner->keepClear.keepClearOf = character;
    runner->keepClear.keepClearFlag = character != nullptr ? 1 : 0;
    return true;
}

namespace {

float BodyRadius(AiCharacter* c)
{
    const float v = c != nullptr ? c->GetCachedModelValue() : 0.0f;
    return v > 0.0f ? std::sqrt(v) : 0.0f;
}

// Moves (x, z) out of the circle, along the line from its centre.
void OutOfCircle(float& x, float& z, float cx, float cz, float radius)
{
    const float dx = x - cx, dz = z - cz;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (d >= radius || radius <= 0.0f) {
        return;
    }
    if (d < 1e-6f) {
        x = cx + radius;  // on the centre: out along the first axis
        return;
    }
    x = cx + dx / d * radius;
    z = cz + dz / d * radius;
}

}  // namespace

void CServerSidePlan::KeepClear()
{
    if (runner == nullptr) {
        return;
    }
    MotionKeepClear& k = runner->keepClear;
    PolarVec2& p = runner->record.position;
    p.Complete();
    if (!p.HasCartesian()) {
        return;
    }
    Vec4 at = p.ToGround();
    float x = at.x, z = at.z;
    // The character's own radius only for the round things he keeps clear of.
    const bool rounds = (k.keepClearFlag != 0 && k.keepClearOf != nullptr) || k.keepDistanceFlag != 0 ||
                        k.obstacleCount > 0;
    const float own = rounds ? BodyRadius(owner) : 0.0f;
    if (k.keepClearFlag != 0 && k.keepClearOf != nullptr) {
        const Vec4& o = k.keepClearOf->position;
        OutOfCircle(x, z, o.x, o.z, own + BodyRadius(const_cast<AiCharacter*>(k.keepClearOf)));
    }
    if (k.keepDistanceFlag != 0) {
        OutOfCircle(x, z, k.ballPosition.x, k.ballPosition.z, own + k.keepDistance);
    }
    for (int i = 0; i < k.obstacleCount; ++i) {
        OutOfCircle(x, z, k.obstacles[i].x, k.obstacles[i].z, own + k.obstacleRadius[i]);
    }
    k.obstacleCount = 0;  // obstacles are this frame's
    // Only a motion that was given an area (avoidingFlag) has one to keep out of.
    for (int i = 0; k.avoidingFlag != 0 && i < MotionKeepClear::kAreas; ++i) {
        if (k.areaOccupied[i] == 0) {
            continue;
        }
        k.areaFresh[i] = 0;
        const float x0 = std::fmin(k.areas[i][0].x, k.areas[i][2].x), x1 = std::fmax(k.areas[i][0].x, k.areas[i][2].x);
        const float z0 = std::fmin(k.areas[i][0].z, k.areas[i][2].z), z1 = std::fmax(k.areas[i][0].z, k.areas[i][2].z);
        if (x > x0 && x < x1 && z > z0 && z < z1) {
            // Out by the nearest edge.
            const float d[4] = {x - x0, x1 - x, z - z0, z1 - z};
            int best = 0;
            for (int e = 1; e < 4; ++e) {
                if (d[e] < d[best]) best = e;
            }
            if (best == 0) x = x0;
            else if (best == 1) x = x1;
            else if (best == 2) z = z0;
            else z = z1;
        }
    }
    // The restriction keeps a motion inside its box; a character put
    // outside it (placed off the pitch) stays where he was put.
    const Vec4& was = owner != nullptr ? owner->position : at;
    const bool inside = was.x >= k.restrictMin.x && was.x <= k.restrictMax.x && was.z >= k.restrictMin.z &&
                        was.z <= k.restrictMax.z;
    if (k.restricted != 0 && inside) {
        // A point strictly inside the box is its own clamp: the library
        // calls are made only at and beyond its edges.
        if (!(x > k.restrictMin.x && x < k.restrictMax.x)) {
            x = std::fmin(std::fmax(x, k.restrictMin.x), k.restrictMax.x);
        }
        if (!(z > k.restrictMin.z && z < k.restrictMax.z)) {
            z = std::fmin(std::fmax(z, k.restrictMin.z), k.restrictMax.z);
        }
    }
    if (x != at.x || z != at.z) {
        p = PolarVec2::FromGround(Vec4{x, 0.0f, z, 1.0f});
        p.Complete();
    }
}

}  // namespace MotionUnit
