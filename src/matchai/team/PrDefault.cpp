/*
 * Moves outfield players in a default role: they walk to the formation target unless a subclass
 * finds something better first. A defender considers a tackle, then his marking assignment, then
 * the walk; an attacker passes a refresh gate, may start a run, and otherwise walks. The walk ends
 * in MoveTo, which bends the target around team-mates and drops requests that hardly differ from
 * the last one. The moveNow flag links the parts: the attacker's gate sets or clears it, and the
 * base Update moves only while it is set. Tackle buttons arrive separately, through registered
 * input events.
 */
#include "matchai/team/PrDefault.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputEvents.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/openplay/PlayerFormation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSame = 0.00001f;

// The small tolerance keeps a gap of exactly two frame times inside the window despite float
// rounding.
float TwoFrames() { return 2.0f * (AiFrameTime() + kSame); }

int TackleEvent(InputEventHandler* listener, const InputTrigger&, int classId)
{
    // The cast holds because RegisterInputEvents passes a PrDefaultDef as the listener; these
    // handlers must not be registered for another type.
    return static_cast<PrDefaultDef*>(listener)->OnTackleButton(classId);
}

int BlockTackleEvent(InputEventHandler* l, const InputTrigger& t) { return TackleEvent(l, t, AiClassId::PABLOCKTACKLE); }
int HookTackleEvent(InputEventHandler* l, const InputTrigger& t) { return TackleEvent(l, t, AiClassId::PAHOOKTACKLE); }
int SlideTackleEvent(InputEventHandler* l, const InputTrigger& t) { return TackleEvent(l, t, AiClassId::PASLIDETACKLE); }
int DeliberateFoulEvent(InputEventHandler* l, const InputTrigger& t)
{
    return TackleEvent(l, t, AiClassId::PADELIBERATEFOUL);
}

}  // namespace

PrDefault::PrDefault(AiCharacter* owner) : AiPlayerRole(owner), avoid(static_cast<AiPlayer*>(owner))
{
    SetClass(AiClassId::PRDEFAULT);
}

void PrDefault::Enter()
{
    AiPlayerRole::Enter();
    // An attacker's closed gate can leave this at 0, so entering the role allows movement again.
    moveNow = 1;
    lastRefreshTime = -1.0f;
}

Vec4 PrDefault::FormationTarget(const AiPlayer* player)
{
    const PlayerFormation* f = player->formation;
    // An x below -1e20 means that no target is set; the player's own position then keeps him where
    // he is.
    if (f == nullptr || f->GetTarget().x < -1e20f) {
        return player->position;
    }
    return f->GetTarget();
}

Vec4 PrDefault::GetOwnerTargetPosition()
{
    const AiPlayer* player = GetPlayer();
    return player != nullptr ? FormationTarget(player) : owner->target;
}

float PrDefault::MoveSpeedFactor(int avoidState, float d)
{
    if (avoidState == TeamMateAvoid::kStand) {
        // Rises linearly from 0.5 at 3 m or less to 1.0 at 7 m or more; 5 m gives 0.5 + 0.5 * 2 /
        // 4 = 0.75.
        return 0.5f + 0.5f * (std::min(std::max(d, 3.0f), 7.0f) - 3.0f) / 4.0f;
    }
    return 1.0f;
}

void PrDefault::MoveTo(const Vec4& wanted)
{
    Vec4 target = wanted;
    // Runs first, so that the distance test and the state read below belong to this frame's
    // target.
    avoid.Update(target);
    const float lx = target.x - lastRequested.x;
    const float lz = target.z - lastRequested.z;
    // Measured from the last request, not the last wanted target, so small drifts add up until
    // they pass 1 m. The initial -9e20 lets the first request through.
    if (lx * lx + lz * lz < 1.0f) {
        return;
    }
    lastRequested = target;
    owner->target = Vec4{target.x, 0.0f, target.z, 1.0f};
    const float dx = target.x - owner->position.x;
    const float dz = target.z - owner->position.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    const Vec4 point{target.x, 0.0f, target.z, 1.0f};
    if (avoid.state == TeamMateAvoid::kBackOff || avoid.state == TeamMateAvoid::kHold) {
        owner->RequestMoveTowards(0, 1, 0, 0, 1.0f, 1, nullptr, point);
        return;
    }
    const float speed = MoveSpeedFactor(avoid.state, d);
    // In the stand state the factor passes 0.8 only beyond 5.4 m, so a short move there is not at
    // full speed.
    const int fullSpeed = speed > 0.8f ? 1 : 0;
    if (d <= 5.0f) {
        owner->RequestMoveTowards(0, fullSpeed, 0, 0, speed, 1, nullptr, point);
    } else {
        owner->RequestMove(0, fullSpeed, 0, 0, speed);
    }
}

void PrDefault::Update()
{
    if (moveNow != 0) {
        MoveTo(GetOwnerTargetPosition());
    }
}

int PrDefault::MayLeaveWhileLoose() const
{
    const AiPlayer* p = GetPlayer();
    // Only possession mode 2 holds the player back, and a dead ball or cutscene lifts even that.
    if (p == nullptr || p->team == nullptr || p->team->possessionMode != 2) {
        return 1;
    }
    return IsDeadBallOrCutscene() ? 1 : 0;
}

bool PrDefault::IsDeadBallOrCutscene()
{
    return gAiGame != nullptr && (IsA(gAiGame->gameState, AiClassId::GSCUTSCENE) != 0 ||
                                  IsA(gAiGame->gameState, AiClassId::GSDEADBALL) != 0);
}

bool PrDefault::FilterOffset(Vec4& offset) const
{
    const AiPlayer* p = GetPlayer();
    const Pitch* pitch = Pitch::Instance();
    // The rule lasts from the keeper's goal kick until an outfield player touches the ball or the
    // previous game state is no longer the goal kick.
    if (p == nullptr || pitch == nullptr || gAiGame == nullptr || gAiGame->previousStateId != AiClassId::GSGOALKICK) {
        return false;
    }
    const AiPlayer* toucher = gAiGame->GetBallLastToucher();
    if (toucher == nullptr || toucher->IsKeeper() == 0) {
        return false;
    }
    const int kick = toucher->lastActionId;
    // The restart kicks a keeper takes a goal kick with, the goal kick's own
    // kick among them.
    const bool goalKickKick = kick == AiClassId::PASETPIECECROSS || kick == AiClassId::PASETPIECEAIRPASS ||
                              kick == AiClassId::PASETPIECEGROUNDPASS || kick == AiClassId::PAGOALKICK;
    if (!goalKickKick) {
        return false;
    }
    const Vec4 ball = gAiGame->GetBallPosition();
    // Players in the other half are left alone; x = 0 counts as the positive half.
    if ((ball.x >= 0.0f) != (p->position.x >= 0.0f)) {
        return false;
    }
    // The area of the ball's half.
    const int end = (pitch->penaltyAreas[1].frontLineX >= 0.0f) == (ball.x >= 0.0f) ? 1 : 0;
    const PitchPenaltyArea& area = pitch->penaltyAreas[end];
    const float f = std::fabs(area.frontLineX);
    const float h = std::fabs(area.halfWidth);
    // The test is on where the offset would lead, not on where the player stands.
    Vec4 t{p->position.x + offset.x, 0.0f, p->position.z + offset.z, 1.0f};
    if (!(std::fabs(t.x) >= f - 0.5f && std::fabs(t.z) <= h + 0.5f)) {
        return false;
    }
    bool changed = false;
    // Pulls the point back to 0.5 m in front of the area. With f = 36 and h = 20, (38, 10) becomes
    // (35.5, 10).
    if (std::fabs(t.z) <= h) {
        const float x = std::copysign(f - 0.5f, t.x);
        changed = x != t.x;
        t.x = x;
    }
    // Covers the half-metre strip beside the area by pushing sideways: (38, 20.2) becomes (38,
    // 20.5). A point moved by the step above lies exactly on f - 0.5, so the strict comparison
    // skips it.
    if (std::fabs(t.x) > f - 0.5f && std::fabs(t.z) > 0.0f && std::fabs(t.z) <= h + 0.5f) {
        const float z = std::copysign(h + 0.5f, t.z);
        changed = changed || z != t.z;
        t.z = z;
    }
    if (!changed) {
        return false;
    }
    offset = Vec4{t.x - p->position.x, 0.0f, t.z - p->position.z, 0.0f};
    return true;
}

int PrDefault::GetStickDistance(const Vec4& direction, float* distance)
{
    Vec4 offset = direction;
    // The return value separates the cases: 1 for an untouched movement, 0 for one shortened or
    // turned by the area rule.
    if (!FilterOffset(offset)) {
        *distance = 1.0f;
        return 1;
    }
    const float l = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    *distance = l;
    return 0;
}

// ---- the defender -----------------------------------------------------------------

PrDefaultDef::PrDefaultDef(AiCharacter* owner) : PrDefault(owner) { SetClass(kClassId); }

void PrDefaultDef::Enter()
{
    PrDefault::Enter();
    // Exit releases what is ensured here, so the two calls must stay paired.
    if (AiPlayer* p = GetPlayer()) {
        p->EnsureTackleBrain();
    }
}

void PrDefaultDef::Exit()
{
    PrDefault::Exit();
    if (AiPlayer* p = GetPlayer()) {
        p->ReleaseTackleBrain();
    }
}

int PrDefaultDef::OnGroupAssigned(AiTeamRole* teamRole)
{
    // Compares the exact class, so a team role derived from it is not accepted.
    return GetClassIdOf(teamRole) == AiClassId::TRNORMALPLAYDEF ? 1 : 0;
}

void PrDefaultDef::Update()
{
    AiPlayer* p = GetPlayer();
    // An injured player only walks. A tackle or a marking change ends the frame, since a move
    // requested afterwards would compete with the new action or role.
    if (p != nullptr && p->IsInjured() == 0) {
        if (p->ConsiderTackle() != 0) {
            return;
        }
        if (p->marking != nullptr && p->marking->Update()) {
            return;
        }
    }
    PrDefault::Update();
}

void PrDefaultDef::RegisterInputEvents(InputBinding* binding)
{
    PrDefault::RegisterInputEvents(binding);
    Register(binding, "BLOCKTACKLE", this, BlockTackleEvent);
    Register(binding, "SLIDETACKLE", this, SlideTackleEvent);
    Register(binding, "HOOKTACKLE", this, HookTackleEvent);
    Register(binding, "DELIBERATEFOUL", this, DeliberateFoulEvent);
    const AiPlayer* p = GetPlayer();
    if (p != nullptr && p->IsInjured() != 0 && binding != nullptr) {
        InputEventSet::SetStateChain(InputEventSet::FindByName(binding, "DEFENSE"), 0);
    }
}

bool PrDefaultDef::BallAllowsTackle()
{
    if (gAiGame == nullptr) {
        return false;
    }
    if (gAiGame->IsBallOutOfPlay() == 0 && BallChase::CanBallUserAct()) {
        return true;
    }
    // A control's first touch may still be tackled.
    const AiPlayerAction* touch = gAiGame->GetBallNewestTouch();
    return touch != nullptr && touch->GetClassId() == PaControl::kClassId &&
           static_cast<const PaControl*>(touch)->contactKind == 4;
}

float PrDefaultDef::PadTimeOffset(const AiPlayer* player)
{
    if (player == nullptr || player->pad == nullptr || gMatchData.m_NetworkGame == 0) {
        return 0.0f;
    }
    // Converts milliseconds to seconds: 80 becomes 0.08.
    return static_cast<float>(NetworkMatchLink::GetRemoteControllerLatency(player->pad->padIndex)) / 1000.0f;
}

int PrDefaultDef::OnTackleButton(int classId)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || !BallAllowsTackle()) {
        return 0;
    }
    if (inputState == 1) {
        AiCharacterBehaviour* active = p->GetActiveBehaviour();
        // In this input state only a collision response may be interrupted; its lock is cleared so
        // that the tackle can take over.
        if (IsA(active, AiClassId::PACOLLISIONRESPONSE) == 0) {
            return 0;
        }
        active->flags &= ~AiCharacterBehaviour::kLocked;
    }
    AiObject* made = AiClassRegistry::Create(classId, p);
    if (made == nullptr) {
        return 0;
    }
    // The class is checked before the cast to PaTackle. Until Start the object belongs to this
    // method, so both failure paths delete it.
    if (IsA(made, AiClassId::PATACKLE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return 0;
    }
    PaTackle* tackle = static_cast<PaTackle*>(made);
    if (!tackle->SetUpFromPad(inputState, classId, TackleStance{stance, stanceTime}, PadTimeOffset(p))) {
        delete tackle;
        return 0;
    }
    tackle->Start();
    return 1;
}

bool PrDefaultDef::WantsStance(const Vec4& target)
{
    const float now = AiNow();
    // Later calls in the same frame get the stored answer, even for a different target, so the
    // plan methods below agree with each other.
    if (std::fabs(stanceTime - now) <= kSame) {
        return stance != 0;
    }
    const int previous = stance;
    stanceTime = now;
    // Cleared before the tests, so every early refusal leaves no stance; previous keeps the old
    // value for the wider limits.
    stance = 0;
    const AiPlayer* p = GetPlayer();
    if (p == nullptr || p->IsSprinting() != 0 || gAiGame == nullptr) {
        return false;
    }
    if (gAiGame->GetBallPossessor() == nullptr && gAiGame->GetBallFlightOwner() == nullptr) {
        const AiPlayerAction* touch = gAiGame->GetBallNewestTouch();
        if (!(gAiGame->ball != nullptr && gAiGame->ball->state == 0 && IsA(touch, AiClassId::PASPECIALPASS) != 0)) {
            return false;
        }
    }
    const float dx = target.x - p->position.x;
    const float dz = target.z - p->position.z;
    // Staying in the stance is allowed up to 10 m but entering it only up to 7.5 m, which prevents
    // flicker at the edge.
    const float reach = previous != 0 ? 10.0f : 7.5f;
    if (dx * dx + dz * dz > reach * reach) {
        return false;
    }
    // Shepherding a man towards the corner by the own goal line.
    const Pitch* pitch = Pitch::Instance();
    if (pitch != nullptr && p->team != nullptr && pitch->IsInOwnCornerZone(target, p->team->end & 1)) {
        stance = 1;
        return true;
    }
    // Moving up the pitch: no stance.
    const float s = p->team != nullptr ? p->team->GetEndSign() : 1.0f;
    if (s * target.x < s * p->position.x) {
        return false;
    }
    // With dx = 1 and dz = 7 the band is 6.5 for entering, so no stance, but 7.5 for a player
    // already in it, so he keeps it.
    const float band = (previous != 0 ? 6.0f : 5.0f) + 1.5f * std::fabs(dx);
    stance = std::fabs(p->position.z - target.z) <= band ? 1 : 0;
    return stance != 0;
}

void PrDefaultDef::AdjustStickPlan(MotionUnit::CServerSidePlan* plan)
{
    if (plan != nullptr && WantsStance(owner->target)) {
        // AcceptsRunningPlan recognises a stance plan by this parameter and value, so the two must
        // change together.
        plan->SetParam(5, 2);
        plan->SetParam(20, 2);
        plan->SetParam(10, 7);
    }
}

int PrDefaultDef::AcceptsRunningPlan(MotionUnit::CServerSidePlan* plan)
{
    const bool inStance = plan != nullptr && plan->GetParam(5) == 2;
    // A mismatch either way rejects the plan; a null plan counts as one without the stance.
    return inStance == WantsStance(owner->target) ? 1 : 0;
}

// ---- the attacker -----------------------------------------------------------------

PrDefaultAtt::PrDefaultAtt(AiCharacter* owner) : PrDefault(owner) { SetClass(kClassId); }

int PrDefaultAtt::OnGroupAssigned(AiTeamRole* teamRole)
{
    return GetClassIdOf(teamRole) == AiClassId::TRNORMALPLAYATT ? 1 : 0;
}

bool PrDefaultAtt::RefreshGate()
{
    const float now = AiNow();
    float t0 = -9e20f;
    if (gAiGame != nullptr && gAiGame->ball != nullptr) {
        const AiBall* ball = gAiGame->ball;
        t0 = ball->state == AiBall::kAlternativePrediction ? ball->alternativePredictionStartTime : ball->touchTime;
    }
    moveNow = 0;
    const float two = TwoFrames();
    // Closed for two frames after the ball's touch or prediction start, and after the last
    // refresh. Following a refresh in frame 10, frames 11 and 12 are skipped and 13 may open.
    if (now - t0 <= two || now - lastRefreshTime <= two) {
        return false;
    }
    lastRefreshTime = now;
    moveNow = 1;
    return true;
}

void PrDefaultAtt::Update()
{
    AiPlayer* p = GetPlayer();
    // The gate comes first because it must set moveNow even when no run is possible. If the runner
    // role does not start, the player walks.
    if (RefreshGate() && p != nullptr && p->attackingMovement != nullptr && p->attackingMovement->ConsiderRun()) {
        if (p->StartRoleOfClass(AiClassId::PRRUNNER)) {
            return;
        }
    }
    PrDefault::Update();
}
