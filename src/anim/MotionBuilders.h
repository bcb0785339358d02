// The motion-instance builders: when a plan begins, the builder of its
// kind's category makes the motions that will play the request (a single
// clip, a steered sequence, or an approach and a clip), builds and searches
// their queries, fills the plan's steps and appends the motions to the
// plan's own chain. No builder touches the running motion: the take-over
// merges the chain in at the join time. Each answers 1 when the plan can
// start and 0 when it cannot (what it made is released again).
#pragma once

#include "anim/MotionBase.h"
#include "anim/PolarVec2.h"
#include "foundation/MathUtil.h"

#include <cstdint>

class MotionRunner;
class MotionSequence;

namespace MotionUnit {

class CParamIdList;
class CServerSidePlan;

// Where an approach ends and how: the end velocity, the point it steers
// to and the direction to face there (each unknown until set).
struct ApproachRecord {
    PolarVec2 endVelocity;
    PolarVec2 targetPoint;
    PolarVec2 endDirection;
};

// ---- the builders Begin calls (`running` is the current plan's running
// motion, may be null; `start` its join state: velocity, position and
// direction where the new motions join). The current plan is the owner's.
int BuildDirectMotion(CServerSidePlan& plan);
int BuildCategory0Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start);
int BuildCategory1Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start);
// Category 2 with `last` 0, category 3 with 1.
int BuildCategory2Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start, int last);
int BuildCategory4Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start, int last);
int BuildCategory5Motion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start);
// The direct builder with the plan's directStart set, else the builder of
// the kind's category; 0 for a kind outside the table.
int BuildPlanMotions(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start);

// The selection query of a category-0 or -5 request, built from the
// current plan's join state into the plan's current query-table entry,
// with the chosen clip's offsets and reach; false when none was built.
bool PrepareSelectionQuery(CServerSidePlan& plan, const CServerSidePlan& current);

// ---- the pieces
// The plan's target kind: parameter 20 when present and not 3, else
// parameter 5 when present, else 3 (none). A sequence that has no target
// point yet steers to the target's position.
int ResolveTarget(const CServerSidePlan& plan, MotionBase* motion);
// The re-selection call-back of the builders' queries: the targets from
// the character's motion state when it has a record (else untargeted), the
// current proposition evaluated, chosen again.
bool ReselectFromCharacter(CParamIdList& query, MotionState& state);
// The query's goal from the face target, else the move target: a
// character (kind 6, his position), the ball (kind 5); a point gives none.
void SetGoalFromPlan(const CServerSidePlan& plan, CParamIdList& query);
// The target (parameter 5 or 20) relative to the record's position: a
// character's position less it, unknown (1e20) for the ball, else the
// given point less it; completed.
PolarVec2 PlanTargetVector(const CServerSidePlan& plan, int id, const KinematicRecord& record);
// The point a contact's approach aims at: the destination when given;
// else for a trajectory clip its contact point turned by the query's facing
// and added to the start position; else the destination when the request
// names one, the start position otherwise. Height 0.
Vec4 ContactApproachPoint(const CServerSidePlan& plan, const CParamIdList& query, const KinematicRecord& start);
// The approach's end direction and speed; answers the flags with the bits
// it adds (1 a facing, 2 an end speed).
std::uint32_t SetApproachEnd(const CServerSidePlan& plan, ApproachRecord& a, std::uint32_t flags,
                             const KinematicRecord& start);
// Fills the plan's steps for a move: the linesman's step, a move towards
// the target point (or the plan's move target), a turn to the face target,
// or slowing down to a stop. Answers the step count (0 when no query could
// be built).
int ChooseMovePlan(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start,
                   const PolarVec2* target);
// A sequence that waits `seconds` (standing) before what follows; null
// when the pool is spent or no stand could be chosen.
MotionSequence* BuildSequenceMotion(CServerSidePlan& plan, MotionRunner* running, const KinematicRecord& start,
                                    float seconds);

}  // namespace MotionUnit
