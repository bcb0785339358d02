// Motion requests: a plan's kind and parameters turned into a motion query
// (an action group and the parameters a clip must match, most important
// first). Each builder answers a new query owned by the caller, or null when
// the request cannot be served. Targets are read from the character's
// kinematic record when the request is targeted (a runner and no direct
// start); otherwise their distances and angles are 0.
#pragma once

#include "anim/MotionKinds.h"
#include "foundation/MathUtil.h"

class MotionBase;

namespace MotionUnit {

class CParamIdList;
class CParamIdProposition;
class CServerSidePlan;

// The query of a plan of category 2, 3 or 4 that begins, evaluated and
// selected; null for kind 14 and for requests the builder refuses. Kinds 8
// and 17 write the motion's end rule (and its state for 17 after a control).
CParamIdList* BuildMotionQuery(CServerSidePlan& plan, const CServerSidePlan* previous, MotionBase* motion,
                               const RequestContext& c);
// The query of a plan of category 0, evaluated and selected.
CParamIdList* BuildSelectionQuery(CServerSidePlan& plan, const RequestContext& c);

// The builders of the kind table.
CParamIdList* BuildKickQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildDribbleTouchQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildControlQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildKeeperSaveQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildKeeperBlockQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildKeeperMissQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildStandQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildTackledQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildTackleQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildWallJumpQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildSkillMoveQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildBallCollideQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildIncidentalQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildRefereeQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildLinesmanQuery(CServerSidePlan& plan, const RequestContext& c);

// The locomotion queries of the motion builders.
CParamIdList* BuildMoveQuery(CServerSidePlan& plan, int* action, const RequestContext& c, float angle);
CParamIdList* BuildMoveToQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildStopQuery(CServerSidePlan& plan, const RequestContext& c, bool second);
CParamIdList* BuildStepQuery(CServerSidePlan& plan, const RequestContext& c, float motionSpeed);
// The step query's turn is measured to the direction of the point: the
// step turns the character to face it (else the direction it compares
// is the one of the motion state).
void AimStepTurn(CParamIdList& q, const Vec4& point);
CParamIdList* BuildSlowDownQuery(CServerSidePlan& plan, const RequestContext& c);
CParamIdList* BuildStandOnlyQuery(CServerSidePlan& plan, const RequestContext& c);

// Shared pieces.
// Targets from the character's running motion when the request is targeted
// (else untargeted), the current proposition evaluated, selected.
void EvaluateAndSelect(CParamIdList* q, const CServerSidePlan& plan, const RequestContext& c);
int ChooseMoveAction(CServerSidePlan& plan, int pace);
// The pace ability (0-100) of the plan's owner: his record's speed rating;
// 50 for a character without statistics.
int PaceOf(const CServerSidePlan& plan);
// Fills proposition `index` of the query with the stand of the plan's
// variant (its targets become new slots of the query).
void AddStandProposition(CServerSidePlan& plan, CParamIdList& q, int index, const RequestContext& c);

// The type-62 side code of the entry the runner plays (mirrored when it
// plays mirrored); 2 without a motion, 0 without the type.
int CurrentSideCode(const MotionRunner* runner);
// The same of the plan's chosen entry.
int PlanSideCode(const CServerSidePlan& plan);
// The plan's target point by parameter 5: 0 the target character's
// position, 1 the plan's point, 2 the ball's position.
Vec4 PlanTargetPoint(const CServerSidePlan& plan);

}  // namespace MotionUnit
