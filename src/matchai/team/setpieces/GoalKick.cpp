/*
 * Plays a goal kick through a team role and a taker role. The team role names the taker and keeps
 * the penalty area at the restart team's end clear: placements are moved out of it, and until
 * phase 2 stick steps that would enter it are cut short. The taker role draws a run-up point on
 * entry, before the base entry needs it, and later plans and starts an air pass towards the
 * attacked goal, or lets a pad aim with icons and zones.
 */
#include "matchai/team/setpieces/GoalKick.h"

#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/team/RestartZipZones.h"

#include <cmath>

namespace {

Vec4 GoalKickBallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// Rotates on the ground from x towards z: (1, 0) turned by a quarter circle gives (0, 1). Height
// and w come out as 0, so the result is a direction, not a point.
Vec4 Turned(const Vec4& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec4{v.x * c - v.z * s, 0.0f, v.x * s + v.z * c, 0.0f};
}

// Points closer than 0.1 mm have no usable direction; they give +x, which keeps the result at unit
// length and avoids a division by zero.
Vec4 GroundUnit(const Vec4& from, const Vec4& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    return l > 1e-4f ? Vec4{dx / l, 0.0f, dz / l, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
}

// A random turn in [-spread, spread).
float Spread(float spread) { return AiRandom::gFloats.Scaled(2.0f * spread) - spread; }

}  // namespace

// ---- TrGoalKick -----------------------------------------------------------------

TrGoalKick::TrGoalKick(AiTeam* owner) : TrSetPiece(owner) { SetClass(kClassId); }

void TrGoalKick::Enter()
{
    TrSetPiece::Enter();
    if (RestartTeam() == team) {
        ChooseTaker();
    }
}

int TrGoalKick::ChoosePlayerRole(AiPlayer* player)
{
    if (phase != 2 && player != nullptr && player == taker) {
        return GetTakerRoleId();
    }
    return SelectPlayerRole(player);
}

// List order decides, with no random draw. That matters because CheckRestartChanges calls this
// again while the restart waits and swaps takers whenever the answer differs from the present one.
void TrGoalKick::ChooseTaker()
{
    taker = nullptr;
    for (AiPlayer* p : team->players) {
        if (p != nullptr && p->discipline < 2 && CanTake(p)) {
            taker = p;
            return;
        }
    }
    // Nobody passes the test: the restart machinery's choice.
    TrSetPiece::ChooseTaker();
}

// Matches the sign of the area's front line to the restart team's end, so the roles of both teams
// get the same area. The pitch keeps ownership of it.
const PitchPenaltyArea* TrGoalKick::KickingArea() const
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr) {
        return nullptr;
    }
    const float own = RestartTeam()->GetEndSign();
    for (const PitchPenaltyArea& area : pitch->penaltyAreas) {
        if ((area.frontLineX > 0.0f) == (own > 0.0f)) {
            return &area;
        }
    }
    return nullptr;
}

int TrGoalKick::ClampPosition(Vec4& p, int adjust)
{
    const int onPitch = ClampToPitch(p, adjust);
    if (adjust == 0) {
        return onPitch;
    }
    const PitchPenaltyArea* area = KickingArea();
    if (area != nullptr && area->Contains(p, 0, 0.0f)) {
        p.x = std::copysign(std::fabs(area->frontLineX) - kOutsideArea, p.x);
        return 0;
    }
    return onPitch;
}

// With front 36 and half-width 20, (37, 5) becomes (35.5, 5) and (37, 20.3) becomes (37, 20.5). A
// point already on the limit, such as (35.5, 5), counts as not moved.
bool TrGoalKick::LimitStep(Vec4& t, float f, float h)
{
    if (!(std::fabs(t.x) >= f - kStepMargin && std::fabs(t.z) <= h + kStepMargin)) {
        return false;
    }
    if (std::fabs(t.z) <= h) {
        const float x = std::copysign(f - kStepMargin, t.x);
        const bool moved = x != t.x;
        t.x = x;
        return moved;
    }
    if (std::fabs(t.x) >= f && std::fabs(t.z) > 0.0f) {
        const float z = std::copysign(h + kStepMargin, t.z);
        const bool moved = z != t.z;
        t.z = z;
        return moved;
    }
    return false;
}

// Answers 1 when the step stands as given and 0 when it was cut; length is written only in the
// second case.
int TrGoalKick::FilterStickMovement(AiPlayer* player, Vec4& direction, float* length)
{
    const PitchPenaltyArea* area = KickingArea();
    const Vec4 ball = position;
    if (phase == 2 || area == nullptr || player == nullptr || (player->position.x >= 0.0f) != (ball.x >= 0.0f)) {
        return 1;
    }
    const Vec4 p = player->position;
    Vec4 t{p.x + direction.x, 0.0f, p.z + direction.z, 1.0f};
    if (!LimitStep(t, std::fabs(area->frontLineX), std::fabs(area->halfWidth))) {
        return 1;
    }
    const float dx = t.x - p.x;
    const float dz = t.z - p.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    // With the limit at x = 35.5, a player on it who steps (0.6, 0.8) slides along the line with
    // length 0.8. Pushing straight in leaves nothing, and the zero direction stops him.
    direction = l > 1e-6f ? Vec4{dx / l, 0.0f, dz / l, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    *length = l;
    return 0;
}

// ---- PrGoalKickTaker ----------------------------------------------------------

PrGoalKickTaker::PrGoalKickTaker(AiCharacter* owner) : PrDelayedKickTaker(owner) { SetClass(kClassId); }

Vec4 PrGoalKickTaker::ChooseRunUp()
{
    const Vec4 ball = GoalKickBallPosition();
    const Vec4 toCentre = GroundUnit(ball, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    const float turn = kRunUpTurn + Spread(kSpread);
    const Vec4 d = Turned(toCentre, turn);
    const float distance = kRunUpDistance + AiRandom::gFloats.Scaled(kRunUpExtra);
    Vec4 at{ball.x - d.x * distance, 0.0f, ball.z - d.z * distance, 1.0f};
    TrSetPiece::ClampToPitch(at, 1);
    return at;
}

void PrGoalKickTaker::Enter()
{
    runUp = ChooseRunUp();
    kickDirection = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    PrSetPieceTaker::Enter();
}

void PrGoalKickTaker::PlaceForKick() { GetPlayer()->RequestMotionFacing(runUp, GoalKickBallPosition(), kRunUpVariant, 0); }

int PrGoalKickTaker::OnGroupAssigned(AiTeamRole* teamRole)
{
    return teamRole != nullptr && teamRole->GetClassId() == AiClassId::TRGOALKICK ? 1 : 0;
}

PaPass* PrGoalKickTaker::MakeAirPass() { return new PaGoalKick(GetPlayer()); }

// Each attempt draws a new turn, so a direction that could not be planned is not simply repeated.
// Nothing happens while the taker still has an action.
int PrGoalKickTaker::KickTowardsGoal()
{
    AiPlayer* p = GetPlayer();
    const TrSetPiece* role = SetPieceRole();
    if (p == nullptr || role == nullptr || p->action != nullptr) {
        return 0;
    }
    const Vec4 goal = role->AttackedGoalCentre();
    const Vec4 direction = Turned(GroundUnit(p->position, goal), Spread(kSpread));
    PaPass* pass = MakeAirPass();
    // Held across planning, committing and starting, and released on both outcomes, so a pass that
    // could not be planned is not left behind.
    pass->AddRef();
    const int planned = pass->PlanPass(direction, 1.0f);
    if (planned != 0) {
        kickDirection = direction;
        CommitKick();
        pass->Start();
    }
    pass->Release();
    return planned != 0 ? 1 : 0;
}

void PrGoalKickTaker::OnReady()
{
    if (GetPlayer()->pad != nullptr) {
        SwitchIconSet(SetPieceIconSet::kAim);
    }
}

void PrGoalKickTaker::FillZones(SetPieceTargetIconSet& set)
{
    // The table is written for a team whose end flag is clear.
    const RestartZipZones::ZoneTable& table = RestartZipZones::GoalKickZones();
    for (int i = 0; i < table.count; ++i) {
        set.AddZone(SetPieceZone::FromRecord(table.zones[i]));
    }
    const AiPlayer* p = GetPlayer();
    if (p->pad != nullptr) {
        set.SpreadZonesOverPages();
    }
    // Mirrored last, so that it covers all the zones added above.
    if (p->team != nullptr && p->team->end != 0) {
        set.MirrorZonesX();
    }
}

// Without a set-piece role both outputs keep the caller's values.
void PrGoalKickTaker::GetInitialAim(Vec4& direction, Vec4& second)
{
    const TrSetPiece* role = SetPieceRole();
    if (role == nullptr) {
        return;
    }
    direction = GroundUnit(GoalKickBallPosition(), role->AttackedGoalCentre());
    second = direction;
}
