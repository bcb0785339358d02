/*
 * Positions the players around a restart, with the team's set-piece role supplying the phase, the
 * slots and the limits on where they may stand. Enter sends a player to his place early in the
 * restart; after that the computer's Update first runs PositionFirstSteps and goes on to
 * mode-specific or idle movement only if that answers 0. Subclasses mostly change the virtual
 * GetOwnerTargetPosition, which the shared Enter, ordered move, jitter and pad release all read.
 * Movement requests here set the moving flag, which delays the next stand check. The marker adds a
 * marking target on top of this, while the keeper is placed once and then left alone.
 */
#include "matchai/team/setpieces/PrRestartRoles.h"

#include "anim/ServerSidePlan.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/PlayerAbilities.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <cmath>

namespace {

// Ability ids handed to GetBase when a running player's target is varied.
constexpr int kOffensivePositioning = 16;
constexpr int kDefensivePositioning = 17;
constexpr int kStandKind = 8;
constexpr int kStandVariant = 17;

Vec4 BallPosition() { return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// Squared and blind to height, so limits compared with it are squared metres: kTolerance, 0.66, is
// about 0.81 m.
float GroundDistance2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float Distance2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool IsStanding(const AiPlayer* p)
{
    return p->motionPlan != nullptr && p->motionPlan->GetParam(0) == kStandKind;
}

}  // namespace

// ---- PrSetPiece -----------------------------------------------------------------

PrSetPiece::PrSetPiece(AiCharacter* owner) : AiPlayerRole(owner)
{
    SetClass(kClassId);
    kindCode = 3;
}

TrSetPiece* PrSetPiece::SetPieceRole() const
{
    const AiPlayer* p = GetPlayer();
    return p != nullptr ? TrSetPiece::Of(p->team) : nullptr;
}

// Callers read an answer of 0 as "the position lay outside the limits". They pass adjust 1 when
// they want the position corrected and 0 when they only ask.
int PrSetPiece::ClampTarget(Vec4& position, int adjust) const
{
    TrSetPiece* role = SetPieceRole();
    return role != nullptr ? role->ClampPosition(position, adjust) : TrSetPiece::ClampToPitch(position, adjust);
}

int PrSetPiece::Phase() const
{
    const TrSetPiece* role = SetPieceRole();
    return role != nullptr ? role->phase : -1;
}

// Without a team role the time reads 0, which PositionFirstSteps takes as "not yet run", so such a
// player is never re-positioned by Update.
float PrSetPiece::TeamRoleTime() const
{
    const TrSetPiece* role = SetPieceRole();
    return role != nullptr ? role->GetTimeActive() : 0.0f;
}

Vec4 PrSetPiece::GetOwnerTargetPosition()
{
    const AiPlayer* p = GetPlayer();
    if (p != nullptr && p->formation != nullptr) {
        return p->formation->GetTarget();
    }
    return AiPlayerRole::GetOwnerTargetPosition();
}

// The target comes from the virtual GetOwnerTargetPosition, so subclasses calling this must have
// set whatever their own version reads beforehand.
void PrSetPiece::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    TrSetPiece* role = SetPieceRole();
    // Five frames: the players who take part in the set-up.
    if (role == nullptr || role->GetTimeActive() >= 0.1f) {
        return;
    }
    ClearHoldFlag();
    Vec4 t = GetOwnerTargetPosition();
    // Player 0 goes to his target as it is; the others are clamped first and then moved clear of
    // clashes.
    if (p->index != 0) {
        ClampTarget(t, 1);
        role->ResolvePositionClash(p, t, 1);
    }
    p->RetargetIfMoved(t, kTolerance);
    p->RequestMotionFacing(t, BallPosition(), kStandVariant, 0);
}

int PrSetPiece::UpdateControlled()
{
    if (GetTimeActive() > AiFrameTime()) {
        SetHoldFlag();
    }
    return 1;
}

// An answer of 1 means the caller must request nothing more this frame, or it would override the
// request just made.
int PrSetPiece::PositionFirstSteps(float mustMoveSpeed)
{
    AiPlayer* p = GetPlayer();
    if (TeamRoleTime() == 0.0f) {
        return 1;
    }
    // The order is one-shot: it is cleared here once the move has been requested.
    if (mustMove != 0) {
        Vec4 t = GetOwnerTargetPosition();
        ClampTarget(t, 1);
        p->RetargetIfMoved(t, kTolerance);
        p->RequestMoveTowards(0, 0, 0, 0, mustMoveSpeed, 1, nullptr, t);
        mustMove = 0;
        moving = 1;
        return 1;
    }
    const float step = AiFrameTime();
    // The frame number is derived from the clock, so the check falls on the same frames for all
    // players. With a step of 0.02 s it comes about every 0.4 s; a step of 0 gives frame 0, which
    // passes the check every time.
    const long frame = step > 0.0f ? static_cast<long>(AiNow() / step) : 0;
    if (frame % kStandCheckFrames == 0) {
        // The first check after a move only clears the flag; a stand can be requested from the
        // following check on, so a player who has just been sent off is not stopped at once.
        if (moving != 0) {
            moving = 0;
        } else if (p->IsAtRestAtTarget() != 0 && !IsStanding(p)) {
            p->RequestStand(kStandVariant, 0, 0);
            return 1;
        }
    }
    return 0;
}

// The offside test comes first and outranks the phase. Phase -1, meaning no team role, falls to
// weight 0.
int PrSetPiece::RepositionWeight()
{
    AiPlayer* p = GetPlayer();
    if (p->IsInOffsidePosition(nullptr) != 0) {
        return 100;
    }
    switch (Phase()) {
        case 0:
            return 1;
        case 2:
            return 2;
        default:
            return 0;
    }
}

void PrSetPiece::IdleReposition(int weight)
{
    AiPlayer* p = GetPlayer();
    // Tested on a copy, so asking about the limits does not alter the player's real target.
    Vec4 present = p->target;
    const bool offPitch = ClampTarget(present, 0) == 0;
    bool fresh = offPitch;
    // The weight is compared with a draw out of 100: weight 2 succeeds in about one frame in
    // fifty, weight 0 never. No random number is drawn until the 2 s have passed.
    if (p->GetTimeSinceMotionStamp() > 2.0f && AiRandom::gFloats.Scaled(100.0f) < static_cast<float>(weight)) {
        fresh = true;
    }
    if (!fresh) {
        return;
    }
    const Vec4 t = JitterPosition();
    // A draw too close to the present target is dropped without a move, and the next frame may try
    // again.
    if (GroundDistance2(t, p->target) > kTolerance) {
        MoveTo(t, 0.6f);
    }
}

void PrSetPiece::MoveTo(const Vec4& point, float speed)
{
    AiPlayer* p = GetPlayer();
    p->RetargetIfMoved(point, kTolerance);
    p->RequestMoveTowards(0, 0, 0, 0, speed, 1, nullptr, point);
    moving = 1;
}

void PrSetPiece::Update()
{
    if (PositionFirstSteps(0.6f) != 0) {
        return;
    }
    IdleReposition(RepositionWeight());
}

// Starts from his own position, so the distance is normally 0 and the first draw is made. If
// clamping alone already shifts that position by sqrt(3) m or more, it is returned without a draw.
// When all three draws land too near, the last one is used anyway.
Vec4 PrSetPiece::JitterPosition()
{
    const AiPlayer* p = GetPlayer();
    const Vec4 base = GetOwnerTargetPosition();
    const float r = Phase() == 2 ? 8.0f : 2.0f;
    Vec4 candidate = p->position;
    ClampTarget(candidate, 1);
    for (int tries = 0; tries < 3 && Distance2(candidate, p->position) < 3.0f; ++tries) {
        // With base.x = 10 the draw spans 8 to 12 before the ball is played and 2 to 18 in phase
        // 2.
        candidate.x = base.x + AiRandom::gFloats.Scaled(2.0f * r) - r;
        candidate.z = base.z + AiRandom::gFloats.Scaled(2.0f * r) - r;
        ClampTarget(candidate, 1);
    }
    ClampTarget(candidate, 1);
    return candidate;
}

void PrSetPiece::ReleaseInput()
{
    AiPlayerRole::ReleaseInput();
    AiPlayer* p = GetPlayer();
    // Keepers and takers keep their place when the pad leaves; only the other roles walk back.
    if (IsA(this, AiClassId::PRSETPEICEKEEPER) != 0 || IsA(this, AiClassId::PRSETPIECETAKER) != 0) {
        return;
    }
    Vec4 t = GetOwnerTargetPosition();
    ClampTarget(t, 1);
    // While another behaviour is active the player is not moved, so this role does not disturb
    // what that one requested.
    if (p->GetActiveBehaviour() == this) {
        p->RetargetIfMoved(t, kTolerance);
        p->RequestMoveTowards(0, 0, 0, 0, 0.8f, 1, nullptr, t);
        moving = 1;
    }
}

int PrSetPiece::OnMotionPlanEnded(int flag)
{
    (void)flag;
    GetPlayer()->RequestStand(kStandVariant, 0, 0);
    return 1;
}

int PrSetPiece::GetStickDistance(const Vec4& direction, float* distance)
{
    TrSetPiece* role = SetPieceRole();
    if (role == nullptr) {
        *distance = 1.0f;
        return 1;
    }
    // The filter works on a copy, leaving the caller's direction unchanged; its length counts only
    // when the answer is 0, as free movement always reports 1.
    Vec4 d = direction;
    float length = 1.0f;
    const int free = role->FilterStickMovement(GetPlayer(), d, &length);
    *distance = free != 0 ? 1.0f : length;
    return free;
}

int PrSetPiece::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRSETPIECE); }

// ---- PrSetPeiceInvolved ----------------------------------------------------------

PrSetPeiceInvolved::PrSetPeiceInvolved(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }

// Gives only the standing modes; kRun and kRunOn come in through SetRunMode. A player without a
// slot passes -1 and gets kNoMode, for which Update does nothing beyond the first steps.
int PrSetPeiceInvolved::ModeOfPlacing(int placeCode)
{
    switch (placeCode) {
        case 0:
            return kAttack;
        case 1:
        case 2:
        case 3:
            return kPost;
        case 4:
        case 5:
            return kStand;
        default:
            return kNoMode;
    }
}

void PrSetPeiceInvolved::Enter()
{
    const AiPlayer* p = GetPlayer();
    TrSetPiece* role = SetPieceRole();
    const int slot = role != nullptr ? role->SlotOf(p) : -1;
    // The mode must be set before the target is read: GetOwnerTargetPosition varies the position
    // in kRun, and a mode left from earlier would shift the starting place.
    mode = ModeOfPlacing(slot >= 0 ? role->slots[slot].placeCode : -1);
    newTarget = 0;
    target = GetOwnerTargetPosition();
    ClampTarget(target, 1);
    PrSetPiece::Enter();
}

// In kRun each call draws anew, so two calls in one frame give different points.
Vec4 PrSetPeiceInvolved::GetOwnerTargetPosition()
{
    AiPlayer* p = GetPlayer();
    TrSetPiece* role = SetPieceRole();
    Vec4 at;
    if (role == nullptr || role->GetSlotPosition(p, at) == 0) {
        return PrSetPiece::GetOwnerTargetPosition();
    }
    if (mode == kRun) {
        const int mine = p->team != nullptr ? p->team->possessionMode : 0;
        const int id = mine == 0 || mine == 2 ? kOffensivePositioning : kDefensivePositioning;
        const float a = p->abilities != nullptr ? p->abilities->GetBase(id) : 0.5f;
        // The rating a sets the spread along x: a = 1 gives -1 to 1 m, a = 0.5 gives -0.5 to 0 m
        // and a = 0 no shift. Along z it is up to 1 m either way whatever the rating.
        at.x += a * (a * AiRandom::gFloats.Scaled(2.0f) - 1.0f);
        at.z += AiRandom::gFloats.Scaled(2.0f) - 1.0f;
    }
    return at;
}

void PrSetPeiceInvolved::Update()
{
    if (PositionFirstSteps(0.6f) != 0) {
        return;
    }
    AiPlayer* p = GetPlayer();
    target = GetOwnerTargetPosition();
    switch (mode) {
        case kRun:
        case kRunOn: {
            const bool off = ClampTarget(target, 1) == 0;
            // The target is recomputed every frame, with fresh noise in kRun, so a move is
            // requested only for a new order or a point outside the limits. Otherwise the runner
            // would change course constantly.
            if (newTarget != 0 || off) {
                if (p->RetargetIfMoved(target, kTolerance) != 0) {
                    p->RequestMoveTowards(0, 0, 0, 0, 1.0f, 1, nullptr, target);
                    moving = 1;
                }
            }
            newTarget = 0;
            break;
        }
        case kAttack:
            if (newTarget != 0) {
                MoveTo(target, 0.6f);
                newTarget = 0;
            } else {
                IdleReposition(RepositionWeight());
            }
            break;
        case kStand:
            if (newTarget != 0) {
                if (p->RetargetIfMoved(target, kTolerance) != 0) {
                    p->RequestMoveTowards(0, 0, 0, 0, 1.0f, 1, nullptr, target);
                    moving = 1;
                }
                newTarget = 0;
            }
            break;
        case kPost:
            // The limit applies to each axis separately, a box of 3 m either way, so small changes
            // of the slot's position do not pull him off his post.
            if (std::fabs(p->target.x - target.x) > 3.0f || std::fabs(p->target.z - target.z) > 3.0f) {
                MoveTo(target, 0.6f);
            }
            break;
        default:
            break;
    }
}

int PrSetPeiceInvolved::OnMotionPlanEnded(int flag)
{
    (void)flag;
    GetPlayer()->RequestStand(kStandVariant, 0, 0);
    return 1;
}

// ---- PrSetPeiceMarker ------------------------------------------------------------

PrSetPeiceMarker::PrSetPeiceMarker(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }

// The base placement comes first and stays in force when there is no slot, mark or marking record.
// Otherwise the marking point replaces it, even if the restart is already too old for the base to
// place him.
void PrSetPeiceMarker::Enter()
{
    PrSetPiece::Enter();
    AiPlayer* p = GetPlayer();
    TrSetPiece* role = SetPieceRole();
    const int slot = role != nullptr ? role->SlotOf(p) : -1;
    AiPlayer* mark = slot >= 0 ? role->slots[slot].mark : nullptr;
    MarkingAssignment* m = p->marking;
    if (m == nullptr || mark == nullptr) {
        return;
    }
    // The cost for this opponent is refreshed before he is set as the mark, unless it is already
    // current.
    if (!m->IsCurrent(mark->index)) {
        m->ComputeMarkCost(mark->index, mark);
    }
    m->SetMark(mark, MarkingAssignment::kSetPiece);
    Vec4 t = m->GetMarkingTarget();
    ClampTarget(t, 1);
    p->RequestMotionFacing(t, BallPosition(), 0, 0);
}

// The marking request comes after the base positioning and so wins: if idle re-positioning has
// just chosen a point over about 0.81 m from the marking target, he is sent back in the same
// frame.
void PrSetPeiceMarker::Update()
{
    PrSetPiece::Update();
    AiPlayer* p = GetPlayer();
    MarkingAssignment* m = p->marking;
    if (m == nullptr) {
        return;
    }
    m->Update();
    Vec4 t = m->GetMarkingTarget();
    ClampTarget(t, 1);
    if (GroundDistance2(t, p->target) > kTolerance) {
        p->RetargetIfMoved(t, kTolerance);
        p->RequestMoveTowards(0, 0, 0, 0, 1.0f, 1, nullptr, t);
        moving = 1;
    }
}

int PrSetPeiceMarker::OnMotionPlanEnded(int flag)
{
    (void)flag;
    AiPlayer* p = GetPlayer();
    const MarkingAssignment* m = p->marking;
    const AiPlayer* mark = m != nullptr ? m->GetMark() : nullptr;
    // Falls back from the mark to the marking point, and to the ball when he has no marking record
    // at all.
    const Vec4 at = mark != nullptr ? mark->position : (m != nullptr ? m->GetMarkingTarget() : BallPosition());
    p->RequestStandFacingDirection(Vec4{at.x - p->position.x, 0.0f, at.z - p->position.z, 0.0f}, 0);
    return 1;
}

int PrSetPeiceMarker::OnGroupAssigned(AiTeamRole* teamRole)
{
    return IsA(teamRole, AiClassId::TRSETPIECE) != 0 && static_cast<TrSetPiece*>(teamRole)->defending == 1 ? 1 : 0;
}

// ---- PrSetPeiceKeeper ------------------------------------------------------------

PrSetPeiceKeeper::PrSetPeiceKeeper(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }

// Skips PrSetPiece::Enter on purpose of its own placement: the target is neither clamped nor
// cleared of clashes, and the hold flag is left as it is. With no team role the time reads 0, so
// unlike the other roles he is still placed.
void PrSetPeiceKeeper::Enter()
{
    AiPlayerRole::Enter();
    AiPlayer* p = GetPlayer();
    // Three frames: the keeper of the set-up.
    if (TeamRoleTime() < 0.06f) {
        const Vec4 t = GetOwnerTargetPosition();
        p->RequestMotionFacing(t, BallPosition(), 0, 0);
    }
}

int PrSetPeiceKeeper::OnMotionPlanEnded(int flag)
{
    (void)flag;
    GetPlayer()->RequestStand(1, 0, 0);
    return 1;
}
