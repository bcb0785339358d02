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
// The motion's state a call-back reads and writes.
struct ReselectState {
    std::uint32_t stopBits = 0;  // bit 0 stop, bit 1 with a target angle
    std::uint8_t finishedByte = 0;
    std::uint8_t reselected = 0;  // the gate: set once the motion has chosen again
    int reselectCount = 0;
    float targetAngle = 0.0f;
    float remainingDistance = 0.0f;
    float clipDirection = 0.0f;
    int clipContinues = 0;  // the playing clip's answer whether it goes on
    float elapsed = 0.0f;
    float elapsedLimit = 0.0f;
    PolarVec2 targetPoint;
    float targetPointAngle = 0.0f;
    float storedAngle = 0.0f;
    std::uint32_t bits = 0;  // bit 3: the step's end
};

using ReselectCallback = bool (*)(CParamIdList& q, ReselectState& s);
using CandidateTest = bool (*)(CParamIdList& q, float value, float angle, int clipTest, float facing);

bool FirstStopCallback(CParamIdList& q, ReselectState& s);
bool SecondStopCallback(CParamIdList& q, ReselectState& s);
bool MoveCallback(CParamIdList& q, ReselectState& s);
bool StepCallback(CParamIdList& q, ReselectState& s);
bool TurnCallback(CParamIdList& q, ReselectState& s);
bool DoneCallback(CParamIdList& q, ReselectState& s);
bool LastTargetCallback(CParamIdList& q, ReselectState& s);

// The candidate test of the locomotion queries.
bool MoveTest(CParamIdList& q, float value, float angle, int clipTest, float facing);
// The step budget once the running clip's action is that row.
int MoveTestBudget(int runningAction, int budget);

}  // namespace MotionUnit
