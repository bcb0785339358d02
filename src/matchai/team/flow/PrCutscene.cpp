/*
 * Moves the players through cut-scenes: they ease off from open play, pause, and then walk calmly
 * to a target. PrCutscene::Enter fills in the defaults and then calls ChooseCutsceneTarget, where
 * the derived roles set their own target and pace; Update passes control to CalmWalk::Step. The
 * phases share settled, walkStarted and startDelay, and a startDelay of kNever keeps a player from
 * setting off. The period and match roles at the end choose by the match administration's period
 * where the players line up or leave.
 */
#include "matchai/team/flow/PrCutscene.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchPresentationLink.h"
#include "match/Pitch.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "render/frame/View.h"

#include <cmath>

namespace {

using Plan = MotionUnit::CServerSidePlan;

constexpr int kDecisionMaking = 18;
const Vec4 kCentre{0.0f, 0.0f, 0.0f, 1.0f};

// Without a pitch the fallback is half of 105 m, and HalfWidth likewise uses half of 68 m.
float HalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 52.5f;
}

float HalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 34.0f;
}

int CurrentStateId() { return gAiGame != nullptr ? gAiGame->GetGameStateId() : 0; }

// Gives -1 when there is no motion plan, which is how EaseOff and Walk tell such a player from a
// standing one.
int MotionKind(const AiCharacter* c) { return c->motionPlan != nullptr ? c->motionPlan->GetParam(0) : -1; }

// Gives 0 without a plan, so EaseOff counts such a player as slow enough to be told to stand.
float PlanSpeedFactor(const AiCharacter* c) { return c->motionPlan != nullptr ? c->motionPlan->speedFactor : 0.0f; }

float GroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

Vec4 GroundDirection(const Vec4& from, const Vec4& to) { return Vec4{to.x - from.x, 0.0f, to.z - from.z, 0.0f}; }

// The player's formation line (-1 when he has none).
int CutsceneFormationLine(const AiPlayer* player)
{
    return player != nullptr && player->formation != nullptr ? player->formation->GetCurrentThird() : -1;
}

}  // namespace

// Missing attributes give 0, which leaves nothing to draw from in the callers and so leads to the
// slow pace.
float DecisionMaking(const AiPlayer* player)
{
    const std::uint8_t* attributes = player != nullptr ? player->GetAttributes() : nullptr;
    return attributes != nullptr ? float(attributes[kDecisionMaking]) : 0.0f;
}

float CalmWalkSpeed(const AiPlayer* player)
{
    // The draw runs up to the player's own value, so one with 40 or less walks at 0.15, while one
    // with 80 exceeds 40 in about half of the draws. A keeper is ruled out first and uses up no
    // random number.
    return player->defaultRoleId != AiClassId::PRKEEPER && AiRandom::gFloats.Scaled(DecisionMaking(player)) > 40.0f
               ? 0.4f
               : 0.15f;
}

PrCutscene::PrCutscene(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(AiClassId::PRCUTSCENE); }

AiPlayer* PrCutscene::Player() const { return static_cast<AiPlayer*>(owner); }

float PrCutscene::JogOrWalk(float threshold) const
{
    // Works like CalmWalkSpeed but with the caller's threshold and without the exception for
    // keepers.
    return AiRandom::gFloats.Scaled(DecisionMaking(Player())) > threshold ? 0.4f : 0.15f;
}

long ActiveFrames(const AiBehaviour& role)
{
    // Falls back to 0.02 s when no frame time is set, which also avoids a division by zero: 1 s
    // active then counts as 50 frames.
    const float frame = SecondsPerFrame > 0.0f ? SecondsPerFrame : 0.02f;
    return long(role.GetTimeActive() / frame);
}

void CalmWalk::ChooseFirstPoint(AiPlayer* player)
{
    // Extends the player's present movement, so that he runs out in the direction he was already
    // going.
    const float ahead = player->GetSpeed() * 40.0f;
    firstPoint = Vec4{player->position.x + player->motionVector.x * ahead, 0.0f,
                      player->position.z + player->motionVector.z * ahead, 1.0f};
    const float hl = HalfLength();
    const float hw = HalfWidth();
    // A point beyond a line is pulled back to 2 m inside it: with a half length of 52.5, x = 60
    // becomes 50.5. A point at 51.5 has not crossed the line and stays.
    if (firstPoint.x > hl) firstPoint.x = hl - 2.0f;
    if (firstPoint.x < -hl) firstPoint.x = -(hl - 2.0f);
    if (firstPoint.z > hw) firstPoint.z = hw - 2.0f;
    if (firstPoint.z < -hw) firstPoint.z = -(hw - 2.0f);
}

void CalmWalk::Step(AiPlayerRole& role, AiPlayer* player, const WalkPace& pace)
{
    // The phases follow one another: easing off until settled, a wait until startDelay has passed,
    // then walking. The first walk step is forced so that it does not fall on a frame that Walk
    // skips.
    if (settled == 0) {
        EaseOff(role, player, pace);
    } else if (walkStarted != 0) {
        Walk(role, player, pace, false);
    } else if (role.GetTimeActive() > startDelay) {
        walkStarted = 1;
        Walk(role, player, pace, true);
    }
}

void PrCutscene::Enter()
{
    AiPlayerRole::Enter();
    flags &= ~kStickMovement;
    AiPlayer* player = Player();
    if (CurrentStateId() == AiClassId::GSSTARTOFMATCH) {
        // The start of the match is a cut-scene: the player stands where he
        // was put and never walks.
        player->RequestMotionFacing(Vec4{10.0f, 0.0f, 0.0f, 1.0f}, kCentre, 0, 0);
        startDelay = kNever;
        return;
    }
    ballSeen = gAiGame != nullptr ? gAiGame->GetBallPosition() : player->position;
    speedFactor = CalmWalkSpeed(player);
    ChooseFirstPoint(player);
    startDelay = AiRandom::gFloats.Scaled(0.15f);
    // Comes last because the overrides replace the speed, delay and settled flag set up to here;
    // PrGoalScored does so for the scorer.
    ChooseCutsceneTarget();
}

void PrCutscene::Update()
{
    AiPlayer* player = Player();
    // The start-of-period role is exempt, since it belongs to this state and would otherwise ask
    // for its own replacement on each update.
    if (GetClassId() != AiClassId::PRSTARTOFPERIOD && CurrentStateId() == AiClassId::GSSTARTOFPERIOD) {
        // The start of a period takes over the players the end of the
        // period walked off.
        if (player->teamRole != nullptr) {
            player->StartRoleOfClass(player->teamRole->SelectPlayerRole(player));
        }
        return;
    }
    CalmWalk::Step(*this, player, kCutscenePace);
}

void CalmWalk::EaseOff(AiPlayerRole& role, AiPlayer* player, const WalkPace& pace)
{
    const float active = role.GetTimeActive();
    // Looks again on every seventh active frame once the delay has passed, which gives the last
    // motion request time to take effect.
    if (active < startDelay || ActiveFrames(role) % 7 != 0) {
        return;
    }
    const float factor = PlanSpeedFactor(player);
    if (MotionKind(player) == Plan::kKindStand) {
        // startDelay is measured from the role's start, so the pause is added to the time already
        // active. Step compares it with the same clock.
        startDelay = active + 0.1f + AiRandom::gFloats.Scaled(pace.standRange) * pace.standScale;
        player->RetargetIfMoved(walkTarget, 0.66f);
        // Far from the ball, a player already moving at his walking pace need not stop first and
        // goes straight over to his target.
        settled = 1;
    } else if (GroundDistance(player->position, ballSeen) > 20.0f && factor == speedFactor) {
        startDelay = active + 0.1f + AiRandom::gFloats.Scaled(pace.farRange) * pace.farScale;
        player->RetargetIfMoved(walkTarget, 0.66f);
        // Slow enough to stop. Once he stands, a later check takes the first branch and settles
        // him.
        settled = 1;
    } else if (factor <= 0.15f) {
        player->RequestStandFacingDirection(GroundDirection(player->position, firstPoint), 0);
    } else {
        player->RetargetIfMoved(firstPoint, 0.66f);
        // Slows down in steps: above easeCap he drops to easeCap, otherwise to 0.15, and from
        // there the branch above makes him stand.
        player->RequestMove(0, 0, 0, 0, factor > pace.easeCap ? pace.easeCap : 0.15f);
    }
}

void CalmWalk::Walk(AiPlayerRole& role, AiPlayer* player, const WalkPace& pace, bool forced)
{
    // Requests are renewed on every second frame; the forced call that starts the walk ignores
    // this.
    if (!forced && ActiveFrames(role) % 2 != 0) {
        return;
    }
    // He has arrived only when he is both near his target and standing; then he turns to where the
    // ball was seen on Enter.
    if (GroundDistance(player->target, player->position) < pace.arrival && MotionKind(player) == Plan::kKindStand) {
        player->RequestStandFacingDirection(GroundDirection(player->position, ballSeen), 0);
        return;
    }
    // kNever in x means that no direction was given; with one, the walk target is ignored.
    if (towards.x != kNever) {
        player->RequestMoveTowards(0, 0, 0, 0, speedFactor, 1, nullptr, towards);
        return;
    }
    const Vec4 d = GroundDirection(player->position, walkTarget);
    const float heading = std::atan2(player->facing.z, player->facing.x);
    const float wanted = std::atan2(d.z, d.x);
    // The difference is wrapped to at most half a turn so that he takes the shorter way round:
    // heading 3.0 and wanted -3.0 give -6.0, which becomes about 0.28.
    float diff = wanted - heading;
    while (diff > 3.14159265f) diff -= 6.28318531f;
    while (diff < -3.14159265f) diff += 6.28318531f;
    Vec4 destination = walkTarget;
    // A large turn is made in parts. He aims 10 m ahead along a heading turned by kTurnStep, and
    // repeated calls bend his path until the target is nearly in front.
    if (std::fabs(diff) >= kTurnStep) {
        const float turned = heading + (diff > 0.0f ? kTurnStep : -kTurnStep);
        destination = Vec4{player->position.x + 10.0f * std::cos(turned), 0.0f,
                           player->position.z + 10.0f * std::sin(turned), 1.0f};
    }
    player->RetargetIfMoved(destination, 0.66f);
    player->RequestMove(0, 0, 0, 0, speedFactor);
}

int PrCutscene::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    (void)teamRoleClass;
    (void)time;
    return RunsNoOwnAction(Player());
}

int CalmWalk::RunsNoOwnAction(const AiPlayer* player)
{
    // While another behaviour, such as an action, is active, the two ids differ and the team role
    // change is refused.
    return player->GetActiveBehaviourId() == player->GetRoleId() ? 1 : 0;
}

int PrCutscene::OnGroupAssigned(AiTeamRole* teamRole)
{
    return GetClassIdOf(teamRole) == AiClassId::TRCUTSCENE ? 1 : 0;
}

// ---- start of a period --------------------------------------------------------

PrStartOfPeriod::PrStartOfPeriod(AiCharacter* owner) : PrCutscene(owner) { SetClass(kClassId); }

float PrStartOfPeriod::LineDistance(int line, bool keeper)
{
    // The keeper's distance wins over any line. A player without a line (-1) ends up at 0, on the
    // halfway line.
    if (keeper) {
        return 45.0f;
    }
    switch (line) {
    case 0:
        return 30.0f;
    case 1:
        return 20.0f;
    case 2:
        return 10.0f;
    default:
        return 0.0f;
    }
}

void PrStartOfPeriod::Enter()
{
    AiPlayerRole::Enter();
    flags &= ~kStickMovement;
    AiPlayer* player = Player();
    // After period 1 the draw takes 0.2 to 0.4 of the fatigue away, otherwise about a third of
    // that. With r = 0.3, a fatigue of 0.5 drops to 0.35.
    const float r = (0.2f + AiRandom::gFloats.Scaled(0.2f)) * (gMatchAdmin.m_PreviousPeriod == 1 ? 1.0f : 0.33f);
    player->fatigue *= 1.0f - r;
    const float sign = player->team != nullptr && player->team->end != 0 ? 1.0f : -1.0f;
    const bool keeper = player->defaultRoleId == AiClassId::PRKEEPER;
    const Vec4 place{sign * LineDistance(CutsceneFormationLine(player), keeper), 0.0f, GetOwnerTargetPosition().z, 1.0f};
    player->RetargetIfMoved(place, 0.66f);
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : kCentre;
    player->RequestMotionFacing(place, ball, 17, 0);
    // Keeps the inherited walk from leading him away from his place.
    startDelay = kNever;
}

// ---- end of a period ------------------------------------------------------------

PrEndOfPeriod::PrEndOfPeriod(AiCharacter* owner) : PrCutscene(owner) { SetClass(kClassId); }

void PrEndOfPeriod::ChooseCutsceneTarget()
{
    speedFactor = 0.15f;
    AiPlayer* player = Player();
    if (gMatchAdmin.m_PreviousPeriod == 1 || gMatchAdmin.m_Period == 8) {
        walkTarget = GetTunnelPosition();
        speedFactor = JogOrWalk(50.0f);
    } else if (gMatchAdmin.m_Period == 9) {
        // Both draws are shifted to lie between -10 and 10, which scatters the players around the
        // centre spot.
        const float x = AiRandom::gFloats.Scaled(20.0f) - 10.0f;
        const float z = AiRandom::gFloats.Scaled(20.0f) - 10.0f;
        walkTarget = Vec4{x, 0.0f, z, 1.0f};
    } else {
        speedFactor = JogOrWalk(50.0f);
        // The sign is the reverse of the one in PrStartOfPeriod, so the same end value leads to
        // the other half.
        const float sign = player->team != nullptr && player->team->end != 0 ? -1.0f : 1.0f;
        const int line = CutsceneFormationLine(player);
        walkTarget = Vec4{sign * HalfLength() / float(3 - line), 0.0f, GetOwnerTargetPosition().z, 1.0f};
    }
}

// ---- end of the match -----------------------------------------------------------

PrEndOfMatch::PrEndOfMatch(AiCharacter* owner) : PrCutscene(owner) { SetClass(kClassId); }

void PrEndOfMatch::ChooseCutsceneTarget()
{
    walkTarget = GetTunnelPosition();
    speedFactor = JogOrWalk(40.0f);
}

void PrEndOfMatch::Update()
{
    const MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes();
    const int cutsceneState = cutscenes != nullptr ? cutscenes->GetState() : 0;
    const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
    // The ordinary walk to the tunnel goes on outside the end-of-match state, and also while the
    // cut-scene manager is in a state other than 0 or 5. A missing manager counts as 0.
    if (IsA(state, AiClassId::GSENDOFMATCH) == 0 || (cutsceneState != 0 && cutsceneState != 5)) {
        PrCutscene::Update();
        return;
    }
    AiPlayer* player = Player();
    // He has already been moved away, so the request is not repeated.
    if (player->position.x >= 80.0f) {
        return;
    }
    flags &= ~kStickMovement;
    const int teamIndex = player->team != nullptr ? player->team->index : 0;
    // Index and team make the spots differ, so that players do not share one: index 3 of team 1
    // goes to (103, 101).
    const Vec4 away{100.0f + float(player->index), 0.0f, 100.0f + float(teamIndex), 1.0f};
    player->RequestMotionFacing(away, kCentre, 0, 0);
    ballSeen = gAiGame->GetBallPosition();
    speedFactor = 0.15f;
    // Holds back a walk that has not started yet, should the ordinary update take over again.
    startDelay = kNever;
    firstPoint = away;
}
