// Motion queries: picking one clip of an action group for a motion plan.
// A query holds propositions; a proposition names an action group and the
// parameters a clip must satisfy, in order of importance. Selection walks
// the group's entries in database order, scores each entry's stored ranges
// against the evaluated values (as recorded and mirrored) and keeps the best,
// breaking ties by the entries' play counts so that equally good clips and
// their mirrored forms take turns.
#pragma once

#include "anim/PolarVec2.h"
#include "foundation/FixedPool.h"

#include <cstddef>
#include <cstdint>
#include <new>

class MotionBase;
class MotionClipBase;
class MotionDatabase;
class MotionEntry;
struct MotionParamVector;
struct MotionState;

namespace MotionUnit {

class CSelectAnim;

// A run of elements from T's fixed pool: one slot, or several as one run.
template <class T>
class PoolArray {
public:
    PoolArray() = default;
    PoolArray(const PoolArray&) = delete;
    PoolArray& operator=(const PoolArray&) = delete;
    ~PoolArray() { Clear(); }

    // n default elements (none for n <= 0); false when the pool is spent.
    bool Assign(int n)
    {
        Clear();
        if (n <= 0) {
            return true;
        }
        if (T::g_Pool == nullptr) {
            FixedPool<T>::Init(T::kPoolCount);
        }
        void* run = FixedPool<T>::Alloc(T::g_Pool, static_cast<std::uint32_t>(n));
        if (run == nullptr) {
            return false;
        }
        m_pData = static_cast<T*>(run);
        for (int i = 0; i < n; ++i) {
            new (&m_pData[i]) T;
        }
        m_Count = n;
        return true;
    }
    void Clear()
    {
        if (m_pData != nullptr) {
            delete m_pData;  // the pool destroys the rest of the run
        }
        m_pData = nullptr;
        m_Count = 0;
    }
    T& operator[](int i) { return m_pData[i]; }
    const T& operator[](int i) const { return m_pData[i]; }
    int size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    T* begin() { return m_pData; }
    T* end() { return m_pData + m_Count; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_Count; }

private:
    T* m_pData = nullptr;
    int m_Count = 0;
};

struct SParamId : FixedPooled<SParamId> {
    static constexpr int kPoolCount = 300;
    static constexpr int kNone = 69;
    static constexpr int kKeepPlaying = 8;  // the clip playing now is accepted

    std::int32_t type = kNone;
    std::int32_t source = 0;  // 0 the value is `value`; 1 it is read through `address`
    std::int32_t flags = 0;   // bits 0-1 the range test
    std::int32_t compare = 0;
    std::uint32_t value = 0;
    const void* address = nullptr;  // a 32-bit word (a query's target slot, say)
    // Evaluated values, as the type's words (an angle's is a float).
    std::uint32_t current = 0;
    std::uint32_t currentMirrored = 0;
    float score = 0.0f;
    float best = 0.0f;
    std::int32_t cachedIndex = -1;  // of this type in the last vector searched
};

class CParamIdProposition : public FixedPooled<CParamIdProposition> {
public:
    static constexpr int kPoolCount = 200;
    static constexpr int kAnyAction = 140;

    void Init(int count, int action);
    void ResetScores();
    void SetFloat(int i, int type, int flags, int compare, float value);
    void SetInt(int i, int type, std::int32_t value, int flags, int compare);
    void SetPointer(int i, int type, const void* address, int flags, int compare);
    void SetReferenceFloat(int i, int type, int flags, int compare, float value);
    void SetReferencePointer(int i, int type, const void* address, int flags, int compare);

    // The current values of every parameter, normal and mirrored.
    void Evaluate();
    // Whether candidate e (mirrored or not) beats the best so far b; k is
    // the clip playing now. `mirroredFails` tells that a failed required
    // parameter reads the same mirrored, so the mirrored try would fail too.
    bool Match(const MotionEntry& e, bool mirrored, const MotionEntry* b, bool bMirrored, const MotionEntry* k,
               bool kMirrored, bool* mirroredFails);

    PoolArray<SParamId> items;
    std::int32_t action = 0;
    std::int16_t reference = -1;
    std::uint16_t level = 0;
    float bodyScale = 1.0f;

private:
    // The index of p's type in v: the cached one when it still holds that
    // type, else looked up again.
    static int IndexOf(SParamId& p, const MotionParamVector& v);
};

// A motion query. Queries come from a pool of 75 and are on a live list
// (newest first) while they exist; the motion steps that hold one count
// their references and the last release deletes it.
class CParamIdList : public FixedPooled<CParamIdList> {
public:
    static constexpr int kPoolCount = 75;
    static constexpr int kTargets = 10;
    // Target kinds: what a target slot's source is.
    enum TargetKind : int {
        kWorldPoint = 0,   // a 3D position (Vec4)
        kWorldVector = 1,  // a 3D vector (Vec4)
        kGroundPoint = 2,  // a ground pair (the first half of a PolarVec2)
        kGroundVector = 3, // a PolarVec2
        kFirstMotionVector = 4,   // 4-16: the motion state's vectors
        kCharacterPosition = 8,   // 8-10: its kinematic record
        kCharacterVelocity = 9,
        kCharacterHeading = 10,
        kFirstMotionValue = 17,   // 17-21: the motion state's values (distance only)
        kLastMotionValue = 21,
    };
    // The end modes the motion reads.
    static constexpr int kEndNear = 2;
    static constexpr int kEndFar = 3;
    static constexpr int kEndFacing = 7;

    // A candidate test left to the motion that plays the choice, and the
    // call-back that chooses again from the motion state.
    using AcceptTest = bool (*)(const MotionState& state);
    using Reselect = bool (*)(CParamIdList& query, MotionState& state);

    // Makes the pools of queries, propositions and parameters (once).
    static void CreatePool();
    // A query from its pool; null when the pool is spent.
    static CParamIdList* Create();
    static CParamIdList* FirstLive() { return ms_pHead; }
    CParamIdList* NextLive() const { return m_pNext; }
    static int LiveCount();

    CParamIdList();
    CParamIdList(const CParamIdList&) = delete;
    CParamIdList& operator=(const CParamIdList&) = delete;
    // Destroys the propositions and their parameters, leaves the live list.
    virtual ~CParamIdList();

    void AddRef() { ++refCount; }
    // Drops one reference; deletes the query at 0 or less.
    static void Release(CParamIdList* query);

    // `count` propositions (the first current), each with the body scale,
    // and `targets` target slots (at most 10).
    void Setup(int count, const MotionDatabase* database, int targets, float bodyScale);
    CParamIdProposition& Current() { return propositions[currentProposition]; }

    void SetTarget(int index, const void* source, int kind);
    // The slot reads a copy of the point, kept in the query.
    void SetTargetCopy(int index, const Vec4& point, int kind);
    // The slots whose points lie in [begin, begin + size) read copies of
    // them from now on: that memory is going (a plan that built the query,
    // while its motions hold the query on).
    void KeepSourcesWithin(const void* begin, std::size_t size);
    // Target slots from the character the motion is bound to: the base and
    // kinds 8-10 from its kinematic record, the other motion kinds 0.
    void ComputeTargetsFromCharacter(const MotionBase& motion);
    // Target slots from a motion state (its vectors and values).
    void ComputeTargetsFromMotion(const MotionState& state);
    // Clears every target slot and evaluates the current proposition.
    void EvaluateUntargeted();
    // Mode 2 when the distance is below the vector's length, else 3.
    void SetEndModeByDistance(float distance, const PolarVec2& vector);

    // Chooses the best entry of the current proposition's action group;
    // false (and the choice kept) when none is accepted.
    bool Select();
    // The same over a list of entries (an action group's, in order).
    bool SelectAmong(MotionEntry* const* entries, int count);
    // Chooses among the links of an entry: its follow-on clips.
    bool SelectFromCandidates(bool force, const MotionEntry& from);
    // Turns direction d of a character at position p towards the goal so
    // that, after the clip's own turn, it faces the goal: at once for goal
    // kinds 1-4, at most 0.06 rad per 1/60 s for kinds 5-8.
    void SteerTowardsGoal(const PolarVec2& p, const MotionClipBase& clip, PolarVec2& d);
    // Creates the selection of the choice for the owner, over the selection
    // playing now (or none): refused without a choice, for a clip shorter
    // than two frames that is playing already, and for a playing speed
    // table or composite in the same form. With blend-in the new clip starts
    // at the gait phase that matches the playing one and blends in over
    // 7/60 s.
    virtual bool CreateMotion(const MotionBase& owner, const CSelectAnim* playing);
    // The created selection blends in over what remains of the previous
    // motion less two frames when that is under 7/60 s (not at all below
    // 0), else over 7/60 s; for result mode 2 it starts at the previous
    // choice's gait phase (its end phase, else its start phase).
    void SetBlendIn(float previousRemaining, int mode);
    // Makes the choice's selection again, then SetBlendIn.
    bool Recreate(const MotionBase& owner, float previousRemaining, int mode);
    // Hands the created selection over from the old one; null when none.
    virtual CSelectAnim* TakeMotion(CSelectAnim* old);
    // Deletes the created selection that no one took.
    void DropCreatedMotion();

    std::int32_t refCount = 0;
    AcceptTest acceptTest = nullptr;
    Reselect reselect = nullptr;
    const void* targetSource[kTargets] = {};
    // Points the query keeps itself (SetTargetCopy): a plan's own point
    // must outlive the plan, since the motions hold the query longer.
    Vec4 ownedSources[kTargets] = {};
    std::int32_t targetKind[kTargets] = {};
    float targetDistance[kTargets] = {};
    float targetAngle[kTargets] = {};
    std::uint8_t targetCount = 0;
    const MotionDatabase* database = nullptr;
    std::int32_t endMode = kEndFar;
    std::uint32_t endValue = 0;  // mode 7: the facing angle to end at (a float)
    MotionEntry* choice = nullptr;
    bool choiceMirrored = false;
    PoolArray<CParamIdProposition> propositions;
    int currentProposition = 0;
    float bodyScale = 1.0f;
    std::int32_t mode = 1;         // 4 for a keeper's pass
    std::uint8_t startOffset = 0;  // the approach starts from an offset
    float goalAngleMemory = 0.0f;  // the facing goal last accepted by the steering
    bool goalAngleMemorySet = false;  // false until a goal has been accepted
    std::int32_t motionState = 0;
    std::int32_t blendMode = 1;  // 0 no blend-in, 1 blend in
    CSelectAnim* createdMotion = nullptr;
    PolarVec2 goalVector;
    // 0 none; 1/5 a 3D world point, 2/6 a ground point, 3/7 a 3D direction,
    // 4/8 a ground direction (5-8 turn at a limited rate).
    std::int32_t goalKind = 0;
    float goalAngleOffset = 0.0f;
    const void* goalSource = nullptr;  // a Vec4 or a PolarVec2, by goalKind

private:
    void StoreTarget(int i, PolarVec2 v);

    CParamIdList* m_pPrev = nullptr;
    CParamIdList* m_pNext = nullptr;
    static CParamIdList* ms_pHead;
    static CParamIdList* ms_pTail;
};

constexpr float kBlendInTime = 7.0f / 60.0f;

// The gait phase (fraction of a stride) of a phase index; 0 outside the table.
float MotionPhaseOfIndex(int index);

}  // namespace MotionUnit
