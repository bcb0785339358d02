/*
 * Works out in which directions the ball user could dribble and makes a proposal for each usable
 * gap. Build sets an origin and a reach circle ahead of the player, collects blocked angles from
 * his direction, the goal, the pitch and other players, and then turns the remaining free angles
 * into proposals. The blocking steps must come before the free angles are computed, because the
 * proposals are made from those alone. Player positions come from the ball user's mental map where
 * possible, so the plan reflects what he believes.
 */
#include "matchai/onball/DribblePlan.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallUserBrain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kThirdTurn = 2.0943952f;  // 120 degrees
constexpr float kGoalLine = 0.1f;

// The module's settings: look-ahead (s) and spread (degrees) between the
// near and the far distance from the goal (m).
constexpr float kNearTime = 1.2f;
constexpr float kFarTime = 1.0f;
constexpr float kNearDistance = 50.0f;
constexpr float kFarDistance = 80.0f;
constexpr float kFarAngle = 75.0f;
constexpr float kNearAngle = 95.0f;

}  // namespace

DribblePlan::DribblePlan(BallUserBrain* owner) : brain(owner) { headerWord = -1; }

DribblePlan::~DribblePlan() { DestroyProposals(); }

// The plan owns its proposals, so pointers to them do not survive the next Build. Clearing the
// slots and the count makes a second call harmless.
void DribblePlan::DestroyProposals()
{
    for (int i = 0; i < proposalCount; ++i) {
        delete proposals[i];
        proposals[i] = nullptr;
    }
    proposalCount = 0;
}

float DribblePlan::ReachScale(const AiPlayer* player) const { return 0.5f * PlayPlanBase::ReachScale(player); }

void DribblePlan::Prepare(AiPlayer* player, Vec4& position, Vec4& v)
{
    // Without a brain, or for a player whose index has no slot in the mental map, the base plan
    // supplies position and velocity.
    if (brain == nullptr || player->team == nullptr || player->index < 0 || player->index >= MentalMap::kSlots) {
        PlayPlanBase::Prepare(player, position, v);
        return;
    }
    const MentalMap& map = brain->mentalMap;
    const int team = player->team->index & 1;
    const OpponentSnapshot* scratch = map.GetSnapshot();
    const bool opponent = brain->player != nullptr && player->team != brain->player->team;
    // Opponents of the ball user are taken from the snapshot when it knows them; anyone else, and
    // opponents missing from it, comes from the current map.
    if (scratch != nullptr && opponent && scratch->entries[player->index].known != 0) {
        const MentalMapEntry& e = scratch->entries[player->index];
        position = Vec4{e.x, 0.0f, e.z, 1.0f};
        v = Vec4{e.vx, 0.0f, e.vz, 0.0f};
        return;
    }
    const MentalMapEntry& e = map.GetEntryValues(player->index, team);
    position = map.GetBelievedPosition(player->index, team, 0.3f);
    // An entry not marked as moving gets zero velocity, so a stored speed is not carried forward.
    v = e.moving != 0 ? Vec4{e.vx, 0.0f, e.vz, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Needs the brain and its player, which Build checks first. The reach centre lies 0.6 s ahead
// along the facing: at 5 m/s that is 3 m in front of the origin.
void DribblePlan::SetUpOrigin()
{
    subject = brain->player;
    const MentalMap& map = brain->mentalMap;
    origin = map.GetSnapshot() != nullptr ? map.GetSnapshot()->focus : map.focus;
    origin.y = 0.0f;
    const float speed = subject->GetSpeed();
    velocity = Vec4{subject->facing.x * speed, 0.0f, subject->facing.z * speed, 0.0f};
    reach.centre = Vec4{origin.x + 0.6f * velocity.x, 0.0f, origin.z + 0.6f * velocity.z, 1.0f};
    reach.radius = 3.6f;
}

void DribblePlan::Build()
{
    DestroyProposals();
    Reset();
    if (brain == nullptr || brain->player == nullptr) {
        return;
    }
    target = Vec4{AttackedGoalX(brain->player), 0.0f, 0.0f, 1.0f};
    SetUpOrigin();
    fixedAngle = PlanHeading(reach.centre, target);
    const float d = PlanDistance(reach.centre, target);
    // 0 at 50 m or nearer, 1 at 80 m or farther. At 65 m it is 0.5, which gives a travel time of
    // 1.1 s and a spread of 85 degrees.
    const float t = std::clamp((d - kNearDistance) / (kFarDistance - kNearDistance), 0.0f, 1.0f);
    travelTime = kFarTime + (1.0f - t) * (kNearTime - kFarTime);
    dribbleAngle = (kFarAngle + (1.0f - t) * (kNearAngle - kFarAngle)) * kDegree;
    ConsiderPlayers(false);
    BlockBehind();
    BlockStraightAtGoal();
    LimitToPitch(true);
    TakeSnapshots();
    ComputeShadowPoints();
    // Ends with no proposals, since the old ones were destroyed at the start.
    if (OriginCovered()) {
        return;
    }
    AddShadows();
    BlockNearOpponents();
    ComputeFree();
    MakeProposals();
}

// Blocks the 120 degrees opposite the reference direction and the 120 degrees opposite the goal.
// With a direction of 0 the first block runs from 120 to 240 degrees.
void DribblePlan::BlockBehind()
{
    const Vec4& r = brain->referenceDirection;
    const float a = PlaneDirection(r.x, r.z);
    blocked.AddMerged(AngleInterval(AngleAdd(a, kThirdTurn), AngleAdd(a, -kThirdTurn)), true, 0.0f);
    const float b = PlanHeading(reach.centre, target);
    blocked.AddMerged(AngleInterval(AngleAdd(b, kThirdTurn), AngleAdd(b, -kThirdTurn)), true, 0.0f);
}

void DribblePlan::BlockStraightAtGoal()
{
    const float c = PlanHeading(subject->position, target);
    // Closes about 5.7 degrees on either side of the line to the goal, seen from the player
    // himself rather than from the reach centre.
    blocked.AddMerged(AngleInterval(AngleAdd(c, -kGoalLine), AngleAdd(c, kGoalLine)), true, 0.0f);
}

void DribblePlan::BlockNearOpponents()
{
    for (int i = 0; i < playerCount; ++i) {
        const PlanPlayerRecord& r = players[i];
        // A player counts as near when his own reach circle contains the plan's reach centre. The
        // block extends by the spread to both sides, so 95 degrees closes 190 in total.
        if (PlanDistance(r.reach.centre, reach.centre) < r.reach.radius) {
            const float d = PlanHeading(origin, r.position);
            blocked.AddMerged(AngleInterval(AngleAdd(d, -dribbleAngle), AngleAdd(d, dribbleAngle)), true, 0.0f);
        }
    }
}

void DribblePlan::MakeProposals()
{
    for (const AngleIntervalSet::Node* n = free.First(); n != nullptr && proposalCount < kMaxProposals;
         n = free.Next(n)) {
        // A gap that yields no proposal uses up no slot, so the stored proposals stay contiguous.
        if (PlanProposal* p = MakeProposal(n->interval, 3, false, 20.0f)) {
            proposals[proposalCount++] = p;
        }
    }
}
