// A motion plan: the match engine's request to the animation engine. A
// behaviour creates one, fills numbered parameters (parameter 0 is the motion
// kind) and the fields it needs, starts it (Prepare, then Begin: the motions
// that will serve it are built into the plan's chain) and submits it for its
// character (Activate): the plan becomes the pending successor of the
// character's current plan and takes over at the next update of the
// animation manager, when it continues or replaces the running motion and
// becomes the character's current plan. Plans are pooled and reference
// counted; the animation manager destroys a plan once nobody holds it.
#pragma once

#include "anim/MotionRunner.h"
#include "anim/PolarVec2.h"
#include "foundation/FixedPool.h"
#include "foundation/MathUtil.h"

#include <cstdint>

class AiCharacter;
class AnimManager;
class MotionDatabase;

namespace MotionUnit {

class CParamIdList;
class CSelectAnim;

// The limits the motions of a plan keep to, built from the character's
// statistics; counted, shared by the plans and the motions attached to them.
struct MotionLimits {
    static constexpr float kSpeedScale = 1.4f;

    // The record of a character without statistics.
    static MotionLimits* Create();
    // The record of the character (its ratings, limits, top speed and height
    // when it is a player), stamped with the frame.
    static MotionLimits* Create(const AiCharacter* character, unsigned frame);
    // The top speed from the four weighted ratings (0-100 each).
    static float MaxSpeedOf(int r1, int r2, int r3, int r4);
    void AddRef() { ++refCount; }
    // One reference less; deleted at none.
    void Release();

    int refCount = 0;
    float maxSpeed = 9.0f * kSpeedScale;
    float positiveLimit = 8.0f;
    float topSpeed = 8.0f;
    float negativeLimit = -8.0f;
    float positiveLimitCopy = 8.0f;
    float heightScale = 1.0f;
    unsigned frame = 0;
};

// One step of a plan or a steered sequence: what the motion does and when it
// ends.
struct MotionStep {
    using EndCallback = void (*)(MotionStep& step);
    using StartCallback = void (*)(MotionStep& step);

    MotionStep() = default;
    MotionStep(const MotionStep&) = delete;
    MotionStep& operator=(const MotionStep&) = delete;
    ~MotionStep() { SetQuery(nullptr); }
    // Holds a reference to the query (releasing the old one).
    void SetQuery(CParamIdList* q);

    static constexpr int kDone = 4;

    EndCallback onEnd = nullptr;
    StartCallback onStart = nullptr;  // when the step starts and when its motion is first played
    std::int32_t word = 0;
    std::int32_t conditionKind = 2;
    std::int32_t conditionArgument = 0;
    std::int32_t state = 0;
    CParamIdList* query = nullptr;
    float time = 0.0f;  // or the value the condition reads
    std::int32_t kind = 0;
    float values[2] = {0.0f, 0.0f};
    std::int32_t last = 0;
};

// What a direct start tells the lead-foot event list (gEventManager): the
// foot the chosen clip leads with (1 the other foot) and the character's
// presentation link.
struct LeadFootEvent {
    int foot = 0;
    std::uint32_t link = 0;
};

// An entry of the plan's query table.
struct PlanQueryEntry {
    CParamIdList* query = nullptr;
    float offset[2] = {0.0f, 0.0f};
    PolarVec2 offsetVector;
    float reach = 0.0f;
    float offsetAngle = 0.0f;
    std::int32_t word = 0;
};

class CServerSidePlan : public FixedPooled<CServerSidePlan> {
public:
    // The pool's initial count (the animation manager makes the pool).
    static constexpr int kPoolCount = 75;
    static constexpr int kParamCount = 64;
    static constexpr int kIntParams = 23;  // ids 0-22 hold an int
    static constexpr int kByteFirst = 45;  // ids 45-54 hold a byte
    static constexpr int kByteParams = 10;
    static constexpr int kAvoidAreas = 8;
    static constexpr int kObstacles = 8;

    // Presence bits that requesters set directly to mark fields (the other
    // ids are parameters; 8 and 23-44 have no storage of their own).
    enum Presence : int {
        kPresentDestination = 23,       // destination (the contact point of contact requests)
        kPresentTakeOverPosition = 24,  // takeOverPosition: put the character there at take-over
        kPresentFacing = 25,            // facing
        kPresentDirection = 26,         // direction (facing for stands, heading for stick runs)
        kPresentTargetPoint = 30,       // movePoint
        kPresentOwner = 31,             // owner
        kPresentMoveCharacter = 34,     // moveCharacter
        kPresentSpeedFactor = 36,       // speedFactor
        kPresentKickTarget = 27,        // kickTarget
        kPresentTravel = 28,            // travel marks a tackle direction
        kPresentContactTime = 38,       // contactTime: seconds from now to the contact or arrival
        kPresentSecondTime = 39,
    };

    // Motion kinds used by the match engine's requests: 12 is also the
    // sidestep of the wall and the keeper (it moves along the direction), 13
    // the wall's reaction, 6, 21 and 22 the keeper's dive or cross, block and
    // miss, 26 and 27 the referee's and the linesmen's signals.
    enum Kind : int {
        kKindKeeperDive = 6,
        kKindLocomotion = 5,
        kKindStand = 8,
        kKindStick = 12,
        kKindSidestep = 12,
        kKindWallReaction = 13,
        kKindKeeperBlock = 21,
        kKindKeeperMiss = 22,
        kKindRefereeSignal = 26,
        kKindLinesmanSignal = 27,
    };
    // A new plan from the pool with no parameter present and no reference;
    // null without a pool (no animation manager) or when the pool is full.
    static CServerSidePlan* Create();
    // The oldest live plan (the list runs in creation order).
    static CServerSidePlan* GetFirst() { return ms_pFirst; }
    // The character's pending plan that starts directly (presence flag 24);
    // null when none.
    static CServerSidePlan* PendingDirectStart(const AiCharacter* character);
    // A character is destroyed: its submitted plans lose their submission's
    // reference and no plan names it any more.
    static void OwnerGone(const AiCharacter* character);

    CServerSidePlan(const CServerSidePlan&) = delete;
    CServerSidePlan& operator=(const CServerSidePlan&) = delete;

    // Stores the value (bytes for ids 45-54, nothing for ids without
    // storage) and sets the id's presence bit; returns the presence word of
    // the id. Ids outside 0-63 are refused.
    std::uint32_t SetParam(int id, int value);
    // False when the id was never set; else true, with the value written for
    // ids that have storage. (The lookups are inline: the match engine asks
    // them many times a frame.)
    bool GetParam(int id, int* out) const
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
    // The value, 0 when the id was never set.
    int GetParam(int id) const
    {
        int value = 0;
        return GetParam(id, &value) ? value : 0;
    }
    bool IsPresent(int id) const
    {
        if (id < 0 || id >= kParamCount) {
            return false;
        }
        return (present[id / 32] & (1u << (id % 32))) != 0;
    }
    void SetPresent(int id)
    {
        if (id >= 0 && id < kParamCount) {
            present[id / 32] |= 1u << (id % 32);
        }
    }

    void AddRef() { ++refCount; }
    // One reference less; the animation manager destroys the plan at its
    // next update once none is left.
    void Release() { --refCount; }
    int GetRefCount() const { return refCount; }

    // The finish step: Prepare, and when the request needs new motions,
    // Begin. True when the motions were built (state 4).
    bool Start();
    // The estimated time to the destination from where a successor of the
    // current plan would join (top speed times the speed factor, at least
    // 0.2 s); also the estimated speed.
    float FitRequestTiming(const CServerSidePlan* current, float endSpeed);
    // The first submission step of the stick's requests; the same.
    bool Resolve() { return Start(); }
    // Whether the request needs a new motion (state 2) or the running one
    // serves it (state 1). `speedRatio` (optional) receives the speed the
    // rest of the way asks for over the clip's own; `lateCheck` also starts
    // a request that would arrive within the margin.
    bool Prepare(float* speedRatio, const void* unused, int lateCheck);
    // Builds the motions of the request into the plan's chain; true when
    // they were built (state 4, else 3).
    bool Begin();
    // How and when a successor of the kind would join this plan's running
    // motion, and the character's velocity, position and direction there.
    void PrepareSelection(int kind);
    // The join state for a stop; the contact time and the destination of
    // the request become where and when the character can stop.
    void PrepareStop();
    // Re-plans the running motion towards a new point: with a positive time
    // the arrival is re-timed. False without a running motion.
    bool Replan(const Vec4& point, float time, float angle);
    // Submission: the plan becomes the pending successor of its owner's
    // current plan (the one pending before loses its submission's reference
    // and is no longer active) and gains one reference. Answers 1.
    int Activate();
    // Submission as the match engine's character requests make it.
    void Submit() { Activate(); }
    // Code 23 makes the point the destination (no presence bit); false for
    // any other code.
    bool SetQueryPoint(int code, const Vec4& point);
    int GetState() const { return state; }

    // ---- what the plan answers about its motion (the plan queries): the
    // running motion's clip, or before the take-over the clip the plan
    // chose. Types outside the lists answer false / 0.
    // 5 the speed, 6 the time to the clip's contact, 7 the estimated time,
    // 8 the current motion's length (whole frames), 9 the time left in it,
    // 10 the time left in everything queued (-1 with an open-ended motion),
    // 13 the reach (type 13), 14 the type-15 time (9e20 without a clip), 17
    // the current step's value.
    bool GetFloat(int type, float* out) const;
    // 0 the velocity, 1 the position, 2 the direction, 15 the target.
    bool GetVector(int type, Vec4* out) const;
    // 11 a motion plays, 12 the contact value is above 1.5, 16 mirrored.
    bool GetFlag(int type, int* out) const;
    // Tables about the clip and the request (speed ranges, the reach window,
    // the foot, an action's means ...); answers the number of rows written.
    // Type 1 for kinds other than 4, 7, 18 and 19 reads `record`: a
    // direction (three floats) and a speed range {low, high}.
    int GetInfo(int type, int value, float* out, const float* record = nullptr);
    // The base answer: 0.
    int Query(int code) const;
    // The foot the clip kicks with: 10 or 11; 0 without an answer.
    int GetFoot() const;
    // The body scale of the plan's motions (1 without one).
    float GetSpeedScale() const;
    float GetFactor() const { return GetSpeedScale(); }
    // Whether the plan's resolved target (face target, else move target) is
    // the character (for null: any character).
    bool IsTargeting(const AiCharacter* character) const;
    // The contact of the first contact clip ahead: the point (height 0) and
    // the seconds from now (whole frames). 0 when no clip ahead has one.
    int GetContact(Vec4* point, float* time) const;
    // Whether the clip's tackle window holds the time now; `before` whether
    // it is still ahead.
    bool InTackleWindow(bool* before) const;
    // The kind of the current motion (0 without one).
    int CurrentStepKind() const;
    // The estimator the request's flags choose: 1 with a move target, 2 for
    // a contact that arrives by its time alone, else 0.
    int EstimateMode() const;
    // Seconds until the character reaches `target`: 0 from where he is
    // (turning first), 1 from the current plan's join state turning in
    // place, 2 in a straight line at `speedLimit`; -1 for another mode.
    float EstimateTime(int mode, const Vec4& target, float speed, float speedLimit, bool topSpeed);
    // The estimate to the request's destination (or target) at top speed.
    float EstimateTimeToAct();

    // Requests on the running motion (its keep-clear step keeps them);
    // false when the plan has no running motion.
    bool KeepDistanceFromBall(float metres);
    bool ClearKeepDistance();
    bool CancelQueuedKind2() { return CancelAvoidAreas(2); }
    bool CancelAvoidAreas(int kind);
    // The lowest free of the eight slots; false when all are taken.
    bool AddAvoidArea(const Vec4& a, const Vec4& b, int kind);
    // Keeps the character inside the ground box between the two corners.
    bool SetAreaRestriction(const Vec4& a, const Vec4& b, int on);
    // A round obstacle for this frame (a goal post); a ninth is dropped.
    bool AddObstacle(const Vec4& centre, float radius);
    // A character to keep clear of (none: nobody).
    bool SetKeepClearOf(const AiCharacter* character);
    void ClearHold() { hold = 0; }
    // Whether the plan holds a place in the manager's list of running plans.
    bool IsRunning() const { return listPlace != nullptr; }
    // The running motion; null when the plan has none.
    MotionRunner* GetRunner() const { return runner; }
    // The selection the running motion plays now (its first selection
    // slot's); null without one.
    CSelectAnim* GetRunningSelection() const;

    // The manager's frame: a submitted plan takes over (it continues or
    // replaces its owner's running motion and becomes the current plan);
    // a running plan advances its motion by dt.
    void TakeOver();
    void Advance(float dt);
    // The character takes velocity, facing and position from the running
    // motion's kinematic record.
    void SetRunningVelocity();

    // ---- the request
    std::uint32_t present[2] = {0, 0};
    AiCharacter* owner = nullptr;
    AiCharacter* faceCharacter = nullptr;
    AiCharacter* moveCharacter = nullptr;
    Vec4 destination{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 takeOverPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 direction{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 facePoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 movePoint{0.0f, 0.0f, 0.0f, 1.0f};
    float speedFactor = 0.0f;
    int ints[kIntParams] = {};
    std::uint8_t bytes[kByteParams] = {};
    // With presence flag 24: the facing given to the running motion at
    // take-over.
    Vec4 takeOverFacing{1.0f, 0.0f, 0.0f, 0.0f};

    // ---- the engine's state
    int active = 0;
    int state = 0;
    int hold = 0;
    // A pending plan takes over while this is 0 (within 1e-4); a running
    // plan is stepped while it is 0 or less.
    float delay = 0.0f;
    int notified = 0;  // the owner was told that the motions ran out
    // Set only through Link (the plans count the links that name them).
    CServerSidePlan* successor = nullptr;

    // The creation-ordered list of live plans.
    CServerSidePlan* listNext = nullptr;
    CServerSidePlan* listPrev = nullptr;

    // ---- what the motion requests read and write
    float contactTime = -2.0f;  // seconds; -2 no time
    float contactHeight = 0.0f;
    float sideValue = 0.0f;
    float endSpeedFactor = 0.0f;
    // The six vectors of the requests: the contact point is `destination`,
    // the start point `takeOverPosition`, the direction vector `direction`.
    Vec4 facing{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 kickTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 travel{0.0f, 0.0f, 0.0f, 0.0f};
    float facingAngle = 0.0f;
    AiCharacter* targetCharacter = nullptr;  // the receiver, the opponent, the tackler
    std::uint8_t result = 0;
    std::uint8_t directStart = 0;
    MotionLimits* limitsInUse = nullptr;
    MotionLimits* limits = nullptr;
    MotionLimits* limitsMirror = nullptr;
    const MotionDatabase* database = nullptr;
    MotionStep steps[4];
    std::int32_t stepCount = 0;
    std::int32_t queryIndex = 0;
    PlanQueryEntry queries[2];
    std::int32_t random = 0;  // 0-9999, drawn at construction
    MotionChain chain;        // the motions the builders made, merged in at take-over
    MotionRunner* runner = nullptr;            // the running motion (owned by the plan)
    CServerSidePlan* predecessor = nullptr;    // the owner's current plan at submission (set through Link)
    void* listPlace = nullptr;                 // the manager's running-list node naming the plan
    // The join state: how and when a successor joins the running motion
    // (0 at once, 1/2 at the running clip's exit), after how many seconds,
    // and the character's velocity, position and direction there.
    std::int32_t joinMode = 0;
    float joinTime = -1.0f;
    PolarVec2 joinVelocity, joinPosition, joinDirection;
    // The start's estimate of the motion to the destination.
    float estimatedSpeed = -1.0f;
    float estimatedTime = 0.0f;
    float neverTime = 9e20f;
    // A turn in place's braking (-1 when it does not brake) and the speed
    // braked to.
    float brakeTime = -2.0f;
    float brakeEndSpeed = PolarVec2::kUnset;
    float secondTime = 0.0f;  // the request's second time (presence flag 39)
    float endSpeed = 0.0f;    // the end speed given with parameter 45 = 0

    // Clears the request's start state: directStart, the result and the
    // active word, the current query-table entry's query (unless keepQuery),
    // the three limits records; state 0; presence of ids 38 and 39.
    void ResetRequest(bool keepQuery);
    // ResetRequest, then the plan's own chain is deleted.
    void Recycle();
    // Holds one of the three limits records (releasing the old one).
    static void SetLimits(MotionLimits*& slot, MotionLimits* record);

    // Only the animation manager destroys plans (and the pool, for runs).
    ~CServerSidePlan();

private:
    CServerSidePlan();
    static void Destroy(CServerSidePlan* plan);
    // The running-list place: a new node at the end; the old plan's node
    // passed on; the node left (the owner's current plan is cleared).
    void EnterRunningList();
    void PassListPlace(CServerSidePlan* old);
    void LeaveRunningList();
    // Keeps the running motion's next position clear of what it was asked
    // to avoid.
    void KeepClear();
    // The lead-foot event of a direct start's chosen clip.
    void SendLeadFoot();
    // Begin; `joinPrepared` when Prepare has just worked out the current
    // plan's join state for this request, so it is not worked out again.
    bool BuildMotions(bool joinPrepared);
    // Points a plan's predecessor or successor link at `plan`, keeping the
    // count of links that name each plan.
    static void Link(CServerSidePlan*& link, CServerSidePlan* plan);
    // Deletes a running motion and the selection slots the plans gave it.
    static void DestroyRunner(MotionRunner* r);

    int refCount = 0;
    // How many predecessor and successor links of live plans name this one:
    // the destructor clears them and stops looking when none is left.
    int linkedBy = 0;

    static CServerSidePlan* ms_pFirst;
    static CServerSidePlan* ms_pLast;

    friend class ::AnimManager;
};

}  // namespace MotionUnit
