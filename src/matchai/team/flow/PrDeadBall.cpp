/*
 * Picks where a footballer walks while a dead ball waits for its restart, and leaves the walking
 * itself to the shared calm walk. Entering the role records the ball spot and sets default pace,
 * delay and target; then either the two takers swap, or the method for the pending restart
 * overrides those defaults. A restart method that sets no target therefore leaves the player bound
 * for his usual position. Later updates step the walk, except at match start, and the ball spot
 * also decides which way he faces when a motion plan ends. The pending set piece's team separates
 * attackers from defenders.
 */
#include "matchai/team/flow/PrDeadBall.h"

#include "gamedata/MatchManager.h"
#include "match/AiClassRegistry.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/IncidentList.h"
#include "match/Pitch.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/GsDeadBall.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamShape.h"

#include <cmath>

namespace {

// The corner taker's roles in the team manager: the near and the far side.
constexpr int kNearCornerTaker = 2;
constexpr int kFarCornerTaker = 3;
constexpr int kFreeKickTaker = 0;
// Half the goal area's width, where a goal-kick keeper stands.
constexpr float kGoalAreaHalfWidth = 5.4864f;

// Without a pitch this is half of the usual 105 m length, so targets can still be worked out.
float DeadBallHalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 52.5f;
}

float DeadBallHalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 34.0f;
}

// a + a draw in [0, b - a).
float Uniform(float a, float b) { return a + AiRandom::gFloats.Scaled(b - a); }

float DeadBallGroundDistance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Without a formation the answer is -1. That passes a test such as "not 0" and fails one such as
// "equals 2", so at a corner such a player joins the crowd in front of goal on either side.
int SheetThird(const AiPlayer* player)
{
    return player->formation != nullptr ? player->formation->GetSheetThird() : -1;
}

// The player the team manager names for the taker role, null when none.
AiPlayer* Taker(AiTeam* team, int takerRole)
{
    // The index selects one of two team managers, so anything but 0 or 1 is turned away before the
    // lookup.
    if (team == nullptr || team->index < 0 || team->index > 1) {
        return nullptr;
    }
    const short id = gMatchManager.GetTeamManager(team->index).GetSetPieceTaker(takerRole);
    // A negative id means that no taker is named.
    return id >= 0 ? team->FindPlayerById(id, 0) : nullptr;
}

// A random point in front of the goal the team defends.
Vec4 InFrontOfGoal(const AiTeam* team)
{
    const PitchPenaltyArea* box = team != nullptr ? team->GetOwnGoalPoint() : nullptr;
    if (box == nullptr) {
        return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    // The spread is a quarter of the box depth either side of its front line and the full box
    // width across. With a depth of 16 m, x falls within 4 m of the line.
    const float x = box->frontLineX + Uniform(-box->depth / 4.0f, box->depth / 4.0f);
    const float z = Uniform(-box->width / 2.0f, box->width / 2.0f);
    return Vec4{x, 0.0f, z, 1.0f};
}

// The fouled player of the incident decided last, null when none.
AiPlayer* NewestFouledPlayer()
{
    const IncidentList* incidents = IncidentList::Instance();
    const IncidentList::DecidedRecord* record = incidents != nullptr ? incidents->FindNewest() : nullptr;
    const AiIncident* incident = record != nullptr ? record->incident : nullptr;
    if (incident == nullptr) {
        return nullptr;
    }
    // The cast below is unchecked, so only kinds that are player incidents may be listed here;
    // every other kind answers null.
    switch (incident->GetKind()) {
    case AiIncident::kDive:
    case AiIncident::kFoul:
    case AiIncident::kHandball:
    case AiIncident::kKeeperKick:
        return static_cast<const AiPlayerIncident*>(incident)->otherPlayer;
    default:
        return nullptr;
    }
}

Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

}  // namespace

PrDeadBall::PrDeadBall(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(kClassId); }

AiPlayer* PrDeadBall::Player() const { return static_cast<AiPlayer*>(owner); }

// Order matters here: the defaults for pace, delay and target come first, because the swap and the
// restart methods overwrite only what they need.
void PrDeadBall::Enter()
{
    AiPlayer* player = Player();
    GsDeadBall* deadBall = GsDeadBall::Current();
    // This path returns before any walk target is set, which is why Update must also do nothing at
    // match start.
    if (deadBall != nullptr && deadBall->matchStart != 0) {
        // The players stand where the match set-up placed them.
        player->RequestMotionFacing(player->position, Vec4{1.0f, 0.0f, 0.0f, 1.0f}, 0, 0);
        ballSeen = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        flags &= ~kStickMovement;
        return;
    }
    GsSetPiece* setPiece = deadBall != nullptr ? deadBall->PendingSetPiece() : nullptr;
    if (setPiece != nullptr) {
        // The spot is read only after the adjustment, so the players head for and face the place
        // where the ball will really be put.
        setPiece->AdjustPosition();
        ballSeen = setPiece->GetRestartSpot();
    } else {
        ballSeen = BallPosition();
    }
    AiPlayerRole::Enter();
    flags &= ~kStickMovement;
    speedFactor = CalmWalkSpeed(player);
    ChooseFirstPoint(player);
    // A player who is nearly standing gets a random delay below 0.25, so a group at rest does not
    // set off in step; one already moving gets none.
    startDelay = player->GetSpeed() < 0.8f ? AiRandom::gFloats.Scaled(0.25f) : 0.0f;
    walkTarget = GetOwnerTargetPosition();
    if (deadBall == nullptr) {
        return;
    }
    // A change of taker replaces the restart's targets altogether, so nobody walks to his restart
    // place during it.
    if (deadBall->swapMode != 0) {
        SwapTakers(deadBall);
        return;
    }
    ChooseTarget(deadBall->GetNextStateId());
}

// Each taker heads for where the other stands at the moment he enters the role; the target does
// not follow the other man afterwards.
void PrDeadBall::SwapTakers(GsDeadBall* deadBall)
{
    AiPlayer* player = Player();
    AiPlayer* newTaker = deadBall->newTaker;
    AiPlayer* oldTaker = deadBall->oldTaker;
    // Bystanders get their own position as target, which keeps them in place.
    if (player != newTaker && player != oldTaker) {
        walkTarget = player->position;
        startDelay = 0.0f;
        return;
    }
    if (player == newTaker) {
        walkTarget = oldTaker != nullptr ? oldTaker->position : player->position;
    } else {
        // Off the line to the new taker, turned by ten degrees.
        const Vec4 to = newTaker != nullptr ? newTaker->position : player->position;
        // This rotates the offset in the ground plane. With the new taker 10 m away along x, the
        // old one aims about 9.85 m along x and 1.74 m along z, so the two do not walk the same
        // line head-on.
        const float dx = to.x - player->position.x;
        const float dz = to.z - player->position.z;
        const float c = std::cos(kSwapTurn);
        const float s = std::sin(kSwapTurn);
        walkTarget = Vec4{player->position.x + dx * c - dz * s, 0.0f, player->position.z + dx * s + dz * c, 1.0f};
    }
    player->RetargetIfMoved(walkTarget, 0.66f);
    speedFactor = 0.8f;
    startDelay = 0.0f;
    // Marking him settled skips the easing-off phase, and with no delay the walk proper can begin
    // at once.
    settled = 1;
}

// A restart id not listed keeps the target, pace and delay that Enter chose.
void PrDeadBall::ChooseTarget(int restartId)
{
    switch (restartId) {
    case AiClassId::GSCORNER:
        CornerTarget();
        break;
    case AiClassId::GSFREEKICK:
        FreeKickTarget();
        break;
    case AiClassId::GSPENALTY:
        PenaltyTarget();
        break;
    case AiClassId::GSPENALTYSHOOTOUT:
        ShootoutTarget();
        break;
    case AiClassId::GSGOALKICK:
        GoalKickTarget();
        break;
    case AiClassId::GSTHROWIN:
        ThrowInTarget();
        break;
    default:
        break;
    }
}

namespace {

// The restart team of the current dead ball's set piece, null when none.
AiTeam* RestartTeam()
{
    // Looked up afresh on each call, so the answer is null as soon as no dead ball or no pending
    // set piece exists.
    const GsDeadBall* deadBall = GsDeadBall::Current();
    const GsSetPiece* setPiece = deadBall != nullptr ? deadBall->PendingSetPiece() : nullptr;
    return setPiece != nullptr ? setPiece->team : nullptr;
}

// Whether the ball seen lies on the corner side of the team's end.
bool CornerSide(const AiTeam* team, const Vec4& ball)
{
    // The two ends mirror each other: negative z counts for end 0 and positive z for end 1. A ball
    // at exactly z 0 is on this side for neither.
    const int end = team != nullptr ? team->end : 0;
    return (end == 0 && ball.z < 0.0f) || (end == 1 && ball.z > 0.0f);
}

}  // namespace

// Attackers outside third 0 and defenders outside third 2 crowd the same goal, while the rest keep
// their default target. The keeper also keeps his, but starts without delay with the ball as his
// towards point.
void PrDeadBall::CornerTarget()
{
    AiPlayer* player = Player();
    AiTeam* team = player->team;
    const bool keeper = player->IsKeeper() != 0;
    if (keeper) {
        towards = ballSeen;
        startDelay = 0.0f;
        return;
    }
    const bool attacking = team != nullptr && team == RestartTeam();
    if (attacking) {
        const int role = CornerSide(team, ballSeen) ? kNearCornerTaker : kFarCornerTaker;
        // With no taker named the comparison is against null, so nobody is sent to the ball and
        // every attacker follows the third rule below.
        if (player == Taker(team, role)) {
            walkTarget = ballSeen;
        } else if (SheetThird(player) != 0) {
            walkTarget = InFrontOfGoal(team->GetOpponents());
        }
    } else if (SheetThird(player) != 2) {
        walkTarget = InFrontOfGoal(team);
    }
}

void PrDeadBall::FreeKickTarget()
{
    AiPlayer* player = Player();
    AiTeam* team = player->team;
    if (team == nullptr) {
        return;
    }
    const bool attacking = team == RestartTeam();
    // End 0 attacks towards positive x, end 1 towards negative x.
    const bool inAttackedHalf = team->end == 0 ? ballSeen.x > 0.0f : ballSeen.x < 0.0f;
    if (attacking && inAttackedHalf && player != Taker(team, kFreeKickTaker)) {
        walkTarget = ballSeen;
        return;
    }
    if (player->IsKeeper() != 0) {
        return;
    }
    // Both sides aim at the same box, the one being attacked: the attackers use their opponents'
    // and the defenders their own. The target is the middle of its front line.
    const AiTeam* goalTeam = attacking ? team->GetOpponents() : team;
    const PitchPenaltyArea* box = goalTeam != nullptr ? goalTeam->GetOwnGoalPoint() : nullptr;
    if (box != nullptr) {
        walkTarget = Vec4{box->frontLineX, 0.0f, 0.0f, 1.0f};
    }
}

// Attackers of third 2 gather round the fouled player, or the ball when none is known, and
// defenders of third 0 round the official. Everyone else keeps the default target.
void PrDeadBall::PenaltyTarget()
{
    AiPlayer* player = Player();
    AiTeam* team = player->team;
    if (team == nullptr || player->IsKeeper() != 0) {
        return;
    }
    const bool attacking = team == RestartTeam();
    Vec4 around;
    if (attacking && SheetThird(player) == 2) {
        const AiPlayer* fouled = NewestFouledPlayer();
        around = fouled != nullptr ? fouled->position : BallPosition();
    } else if (!attacking && SheetThird(player) == 0 && EaOfficialAction::GetOfficial(0) != nullptr) {
        around = EaOfficialAction::GetOfficial(0)->position;
    } else {
        return;
    }
    // Separate draws of up to 1.5 m on each axis spread the group over a 3 m square instead of one
    // point.
    const float dx = Uniform(-1.5f, 1.5f);
    const float dz = Uniform(-1.5f, 1.5f);
    walkTarget = Vec4{around.x + dx, 0.0f, around.z + dz, 1.0f};
}

void PrDeadBall::ShootoutTarget()
{
    if (gAiGame != nullptr && gAiGame->previousStateId == AiClassId::GSPENALTYSHOOTOUT) {
        // Between two kicks the players stay where they are.
        walkTarget = Player()->position;
        // A delay that never runs out keeps the walk from starting.
        startDelay = kNever;
        return;
    }
    // For the first kick the players scatter over a 20 m square around the centre spot.
    const float x = Uniform(-10.0f, 10.0f);
    const float z = Uniform(-10.0f, 10.0f);
    walkTarget = Vec4{x, 0.0f, z, 1.0f};
}

// Only the keeper of the team taking the kick is moved; everyone else keeps the default target.
void PrDeadBall::GoalKickTarget()
{
    AiPlayer* player = Player();
    AiTeam* team = player->team;
    if (team == nullptr || team != RestartTeam() || player->IsKeeper() == 0) {
        return;
    }
    const float s = team->end != 0 ? 1.0f : -1.0f;
    // Multiplied by s below, this puts the keeper on the ball's side of his goal. For end 0 and a
    // ball at z -3, side is 1 and s is -1, giving z -5.49; on a 105 m pitch x is -49.875.
    const float side = CornerSide(team, ballSeen) ? 1.0f : -1.0f;
    walkTarget = Vec4{s * 0.95f * DeadBallHalfLength(), 0.0f, side * s * kGoalAreaHalfWidth, 1.0f};
    startDelay = 0.0f;
}

// The cases run in order of priority: off the pitch, too close to the ball, near enough to come
// closer, and finally the default target.
void PrDeadBall::ThrowInTarget()
{
    AiPlayer* player = Player();
    const Vec4 ball = BallPosition();
    const Pitch* pitch = Pitch::Instance();
    const Vec4 at = player->position;
    if (pitch != nullptr && !pitch->Contains(at, 0, 0.0f)) {
        walkTarget = at;
        // Only the coordinate that is out gets reset, so he comes straight back in: from x 12, z
        // 36 on a 68 m wide pitch he aims at x 12, z 0.
        if (std::fabs(at.x) > DeadBallHalfLength()) walkTarget.x = 0.0f;
        if (std::fabs(at.z) > DeadBallHalfWidth()) walkTarget.z = 0.0f;
        towards = ball;
        return;
    }
    TeamShape* shape = player->team != nullptr ? player->team->shape : nullptr;
    // Without a team shape the distance is huge, so both distance cases below are passed over.
    const float d = shape != nullptr ? shape->GetDistanceToBall(player) : kNever;
    if (player->IsKeeper() == 0 && d < 3.0f) {
        // He backs away along the line from the ball: 2 m from it, he aims 20 m further out.
        walkTarget = Vec4{at.x + 10.0f * (at.x - ballSeen.x), 0.0f, at.z + 10.0f * (at.z - ballSeen.z), 1.0f};
        towards = ball;
        return;
    }
    if (player->IsKeeper() == 0 && d < 25.0f) {
        // This shifts the stored ball spot itself, so he also faces the shifted point later on.
        ballSeen.x += Uniform(-5.0f, 5.0f);
        const float dx = ballSeen.x - at.x;
        const float dz = ballSeen.z - at.z;
        const float length = std::hypot(dx, dz);
        // He stops 8 m short: from 20 m away he covers 12/20, or 0.6, of the way. Closer than 8 m
        // he stays put, which also avoids dividing by zero.
        const float along = length > 8.0f ? (length - 8.0f) / length : 0.0f;
        walkTarget = Vec4{at.x + dx * along, 0.0f, at.z + dz * along, 1.0f};
        towards = ball;
        return;
    }
    const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    if (DeadBallGroundDistance(walkTarget, centre) > 20.0f) {
        speedFactor = 0.4f;
    }
}

void PrDeadBall::Update()
{
    const GsDeadBall* deadBall = GsDeadBall::Current();
    // Enter set no target in this case, so stepping the walk would use the default one at the
    // centre spot.
    if (deadBall != nullptr && deadBall->matchStart != 0) {
        return;
    }
    Step(*this, Player(), kDeadBallPace);
}

// Neither the new team role nor the time counts; only an action of the player's own holds the
// change back.
int PrDeadBall::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    (void)teamRoleClass;
    (void)time;
    return RunsNoOwnAction(Player());
}

int PrDeadBall::OnGroupAssigned(AiTeamRole* teamRole)
{
    return GetClassIdOf(teamRole) == AiClassId::TRDEADBALL ? 1 : 0;
}

int PrDeadBall::OnMotionPlanEnded(int flag)
{
    (void)flag;
    AiPlayer* player = Player();
    // The last component is 0 because this is a direction from the player to the ball spot, not a
    // point on the pitch.
    player->RequestStandFacingDirection(Vec4{ballSeen.x - player->position.x, 0.0f, ballSeen.z - player->position.z, 0.0f},
                                        0);
    return 1;
}
