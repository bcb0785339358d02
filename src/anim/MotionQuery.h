// Motion queries: picking one clip of an action group for a motion plan.
// A query holds propositions; a proposition names an action group and the
// parameters a clip must satisfy, in order of importance. Selection walks
// the group's entries in database order, scores each entry's stored ranges
// against the evaluated values (as recorded and mirrored) and keeps the best,
// breaking ties by the entries' play counts so that equally good clips and
// their mirrored forms take turns.
#pragma once

#include "anim/PolarVec2.h"

#include <cstdint>
#include <vector>

class MotionBase;
class MotionClipBase;
class MotionDatabase;
class MotionEntry;
struct MotionParamVector;

namespace MotionUnit {

class CSelectAnim;
struct ReselectState;

struct SParamId {
    static constexpr int kNone = 69;
    static constexpr int kKeepPlaying = 8;  // the clip playing now is accepted

    std::int32_t type = kNone;
    std::int32_t source = 0;  // 0 the value is `value`; 1 it is read through `address`
    std::int32_t flags = 0;   // bits 0-1 the range test
    std::int32_t compare = 0;
    std::uint32_t value = 0;
    const std::uint32_t* address = nullptr;
    // Evaluated values, as the type's words (an angle's is a float).
    std::uint32_t current = 0;
    std::uint32_t currentMirrored = 0;
    float score = 0.0f;
    float best = 0.0f;
    std::int32_t cachedIndex = -1;  // of this type in the last vector searched
};

class CParamIdProposition {
public:
    static constexpr int kAnyAction = 140;

    void Init(int count, int action);
    void ResetScores();
    void SetFloat(int i, int type, int flags, int compare, float value);
    void SetInt(int i, int type, std::int32_t value, int flags, int compare);
    void SetPointer(int i, int type, const std::uint32_t* address, int flags, int compare);
    void SetReferenceFloat(int i, int type, int flags, int compare, float value);
    void SetReferencePointer(int i, int type, const std::uint32_t* address, int flags, int compare);

    // The current values of every parameter, normal and mirrored.
    void Evaluate();
    // Whether candidate e (mirrored or not) beats the best so far b; k is
    // the clip playing now. `mirroredFails` tells that a failed required
    // parameter reads the same mirrored, so the mirrored try would fail too.
    bool Match(const MotionEntry& e, bool mirrored, const MotionEntry* b, bool bMirrored, const MotionEntry* k,
               bool kMirrored, bool* mirroredFails);

    std::vector<SParamId> items;
    std::int32_t action = 0;
    std::int16_t reference = -1;
    std::uint16_t level = 0;
    float bodyScale = 1.0f;

private:
    // The index of p's type in v: the cached one when it still holds that
    // type, else looked up again.
    static int IndexOf(SParamId& p, const MotionParamVector& v);
};

class CParamIdList {
public:
    CParamIdList() = default;
    CParamIdList(const CParamIdList&) = delete;
    CParamIdList& operator=(const CParamIdList&) = delete;
    void Setup(int count, const MotionDatabase* database, float bodyScale);
    CParamIdProposition& Current() { return propositions[currentProposition]; }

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
    bool CreateMotion(const MotionBase& owner, const CSelectAnim* playing);
    // Hands the created selection over from the old one; null when none.
    CSelectAnim* TakeMotion(CSelectAnim* old);
    ~CParamIdList();

    const MotionDatabase* database = nullptr;
    MotionEntry* choice = nullptr;
    bool choiceMirrored = false;
    std::vector<CParamIdProposition> propositions;
    int currentProposition = 0;
    float bodyScale = 1.0f;
    float goalAngleMemory = 0.0f;  // the facing goal last accepted by the steering
    // 0 none; 1/5 a 3D world point, 2/6 a ground point, 3/7 a 3D direction,
    // 4/8 a ground direction (5-8 turn at a limited rate).
    std::int32_t goalKind = 0;
    float goalAngleOffset = 0.0f;
    const void* goalSource = nullptr;  // a Vec4 or a PolarVec2, by goalKind
    std::int32_t motionState = 0;
    std::int32_t blendMode = 1;  // 0 no blend-in, 1 blend in
    CSelectAnim* createdMotion = nullptr;

    // ---- choosing again while the motion runs
    // Counted by the steps that hold the query; deleted at none.
    void AddRef() { ++refCount; }
    void Release();
    int refCount = 0;
    // The motion's choice again: sets the result code (3 done, 7 done with
    // the value, 2 go on) and selects; null selects plainly.
    bool (*reselect)(CParamIdList& q, ReselectState& s) = nullptr;
    // The candidate test of locomotion queries; null accepts every entry.
    bool (*candidateTest)(CParamIdList& q, float value, float angle, int clipTest, float facing) = nullptr;
    std::int32_t resultCode = 0;
    float resultValue = 0.0f;
    std::int32_t stepBudget = 1000000;
    float lowerBound = -1e20f;
    float upperBound = 1e20f;
    std::int32_t moveTestForm = 1;
    float firstTargetAngle = 0.0f;
    float lastTargetAngle = 0.0f;
};

constexpr float kBlendInTime = 7.0f / 60.0f;

// The gait phase (fraction of a stride) of a phase index; 0 outside the table.
float MotionPhaseOfIndex(int index);

}  // namespace MotionUnit
