// Motion kinds: parameter 0 of a plan (0-27). The kind table gives each
// kind's builder category and the query builder that serves it; the
// plan-value maps turn plan values into query values; the re-selection
// call-backs and the move test are what the locomotion queries install for
// the running motion to choose again.
#pragma once

#include "anim/PolarVec2.h"

#include <cstdint>

class MotionBase;
class MotionRunner;
struct KinematicRecord;
struct MotionState;

namespace MotionUnit {

class CParamIdList;
class CServerSidePlan;

// What a builder is given besides its plan: the character's kinematic
// record, its runner (may be null) and its pace ability (0-100).
struct RequestContext {
    const KinematicRecord* record = nullptr;
    MotionRunner* runner = nullptr;
    int pace = 50;
};

using QueryBuilder = CParamIdList* (*)(CServerSidePlan& plan, const RequestContext& c);

struct MotionKindRow {
    int category;  // 0-4 (5 exists for the builders, no kind uses it)
    QueryBuilder build;
    const char* builderName;
    const char* motion;
};

namespace MotionKinds {
constexpr int kCount = 28;
constexpr int kNoStart = 14;
// The row of a kind; null outside 0-27.
const MotionKindRow* Get(int kind);
}  // namespace MotionKinds

// ---- plan-value maps
int FootCode(int foot);
int TagMask(int variant);
int DiveCodeA(int v);
int DiveCodeB(int v);
int DiveCodeD(int v);
int FourWayCode(int v);
// 37-42 -> the skill-move action row; -1 for other codes.
int SkillMoveAction(int code);
int SpeedClass(float speed);
int HeightClass(float height);
int SideCode(float value);
// Writes the range of a type 0-5 (others leave it).
void SpeedRangeByType(int type, float* low, float* high);
int TackleAction(int code, int random);
// x <= 0.02 -> 0 else 2; the four-class form with thresholds scaled by b;
// the keeper form.
int PaceClass2(float x);
int PaceClass4(float x, float b = 1.0f);
int PaceClassKeeper(int form, float x);
int LevelCode(int level);
float RequestedSpeed(const CServerSidePlan& plan, float topSpeed);
float TurnTolerance(int kind);

// ---- re-selection
// Each sets the query's end mode (3 done, 7 done with the end value, 2 go
// on) and value, chooses the current proposition, recomputes the targets
// from the motion state, evaluates and selects; the selection's answer.
bool FirstStopCallback(CParamIdList& q, MotionState& s);
bool SecondStopCallback(CParamIdList& q, MotionState& s);
bool MoveCallback(CParamIdList& q, MotionState& s);
bool StepCallback(CParamIdList& q, MotionState& s);
bool TurnCallback(CParamIdList& q, MotionState& s);
bool DoneCallback(CParamIdList& q, MotionState& s);
bool LastTargetCallback(CParamIdList& q, MotionState& s);

// The candidate test of the locomotion queries, over the state's step
// budget, bounds, candidate and clip test.
bool MoveTest(const MotionState& s);
// The step budget once the running clip's action is that row.
int MoveTestBudget(int runningAction, int budget);

}  // namespace MotionUnit
