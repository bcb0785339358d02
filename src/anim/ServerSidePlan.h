// A motion plan: the match engine's request to the animation engine. A
// behaviour creates one, fills numbered parameters (parameter 0 is the motion
// kind) and the fields it needs, finishes it and submits it for its
// character; the submitted plan becomes the pending successor of the
// character's current plan and takes over at the next update of the
// animation manager, when it becomes the character's current plan. Plans
// are pooled and reference counted; the animation manager destroys a plan
// once nobody holds it.
//
// This first engine moves the character straight towards what the plan
// asks at the speed it asks (AnimManager::Update); the motion database and
// the clip players replace it.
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

// The limits the motions of a plan keep to, built from the player's
// statistics; counted, shared by the plans and the motions attached to them.
struct MotionLimits {
    static constexpr float kSpeedScale = 1.4f;

    // The record of a character without statistics.
    static MotionLimits* Create();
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
        kPresentAbsoluteSpeed = 38,     // absoluteSpeed (the motion engine's contact time shares it)
        kPresentContactTime = 38,       // contactTime
        kPresentSecondTime = 39,
    };

    // Motion kinds used by the match engine's requests: 12 is also the
    // sidestep of the wall and the keeper (it moves along the direction), 13
    // the wall's reaction, 6, 21 and 22 the keeper's dive or cross, block and
    // miss, 26 and 27 the referee's and the linesmen's signals.
    enum Kind : int {
        kKindKick = 1,
        kKindKickAndRun = 3,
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
    // How long this engine plays a signal, and a timed motion (a wall
    // reaction or a keeper's motion) that names no contact time.
    static constexpr float kSignalSeconds = 1.5f;
    static constexpr float kTimedMotionSeconds = 1.0f;
    // A kick that names no contact time meets the ball this long after it
    // takes over; its owner gets the kick event then.
    static constexpr float kKickSeconds = 0.3f;
    // The seconds after take-over at which the motion of the plan ends by
    // itself (its owner is told, AiCharacter::RequestIdle); negative for
    // motions that run until replaced. A timed motion ends at its contact
    // time (match seconds), counted from the take-over at `now`.
    float PlannedSeconds(float now) const;

    // A new plan from the pool with no parameter present and no reference;
    // null without a pool (no animation manager) or when the pool is full.
    static CServerSidePlan* Create();
    // The oldest live plan (the list runs in creation order).
    static CServerSidePlan* GetFirst() { return ms_pFirst; }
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
    // ids that have storage.
    bool GetParam(int id, int* out) const;
    // The value, 0 when the id was never set.
    int GetParam(int id) const;
    bool IsPresent(int id) const;
    void SetPresent(int id);

    void AddRef() { ++refCount; }
    // One reference less; the animation manager destroys the plan at its
    // next update once none is left.
    void Release() { --refCount; }
    int GetRefCount() const { return refCount; }

    // The finish step: the plan's preparation for the motion engine. A plan
    // that asks for an absolute speed of 0 or less is refused (accepted 0).
    bool Start();
    // The first submission step (the stick's); the same preparation.
    bool Resolve() { return Start(); }
    // Submission: the plan becomes the pending successor of its owner's
    // current plan (an earlier pending one loses its reference) and gains one
    // reference. Answers 1.
    int Activate();
    // Submission as the match engine's character requests make it: the
    // finish step has run; this submits.
    void Submit() { Activate(); }

    // Queries of the running motion by code: 5 the speed (float), 15 the
    // position the motion heads for (vector); false for any other code.
    bool GetFloat(int code, float* out) const;
    bool GetVector(int code, Vec4* out) const;
    // Other numbered queries (0: the character asks for a new motion after
    // repeated contact); this engine answers 0.
    int Query(int code) const;
    // The foot the running motion kicks with (11 the one of bone 26); 0 in
    // this engine.
    int GetFoot() const { return 0; }
    // A float the motion engine reports (1 in this engine).
    float GetFactor() const { return 1.0f; }
    // Whether the running motion heads for the given character (for null:
    // for any character).
    bool IsTargeting(const AiCharacter* character) const;

    // Requests on the running motion; false when the plan does not run.
    bool KeepDistanceFromBall(float metres);
    bool ClearKeepDistance();
    bool CancelQueuedKind2() { return CancelAvoidAreas(2); }
    bool CancelAvoidAreas(int kind);
    bool AddAvoidArea(const Vec4& a, const Vec4& b, int kind);
    // Keeps the character inside the ground box between the two corners.
    void SetAreaRestriction(const Vec4& a, const Vec4& b, int on);
    // A round obstacle for this frame (a goal post).
    void AddObstacle(const Vec4& centre, float radius);
    void ClearHold() { hold = 0; }
    // Whether the plan is its owner's current plan.
    bool IsRunning() const;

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
    float absoluteSpeed = 0.0f;
    int ints[kIntParams] = {};
    std::uint8_t bytes[kByteParams] = {};
    int accepted = 0;

    // ---- the engine's state
    int active = 0;
    int state = 0;
    int hold = 0;
    float runTime = 0.0f;    // seconds since the take-over
    float endTime = -1.0f;   // PlannedSeconds at the take-over
    int ended = 0;           // the owner was told the motion ended
    CServerSidePlan* successor = nullptr;
    Vec4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    int keepDistanceFlag = 0;
    Vec4 ballPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float keepDistance = 0.0f;
    int restricted = 0;
    Vec4 restrictMin{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 restrictMax{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 areas[kAvoidAreas][2] = {};
    int areaOccupied[kAvoidAreas] = {};
    int areaKind[kAvoidAreas] = {};
    Vec4 obstacles[kObstacles] = {};
    float obstacleRadius[kObstacles] = {};
    int obstacleCount = 0;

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

    int refCount = 0;

    static CServerSidePlan* ms_pFirst;
    static CServerSidePlan* ms_pLast;

    friend class ::AnimManager;
};

}  // namespace MotionUnit
