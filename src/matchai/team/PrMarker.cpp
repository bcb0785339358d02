/*
 * Drives a marking player to the point his MarkingAssignment computes. Each Update lets the
 * assignment decide first, then tries a tackle, and only then moves. Move either stands the player
 * facing his mark, side-steps him onto the point or runs him there, and moveState remembers which,
 * with separate limits for changing each way. PrPwbMarker reuses this flow with its own stand
 * variant, arrival distance and tackle call.
 */
#include "matchai/team/PrMarker.h"

#include "anim/ServerSidePlan.h"
#include "foundation/XmlNode.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/PrDefault.h"

#include <cmath>
#include <cstdio>

PrMarker::Tunables PrMarker::ms_Tunables;

void PrMarker::Load(const XmlNode* group)
{
    const XmlNode* node = group != nullptr ? group->SelectSingleNode("MarkerMovementRadiusFactors") : nullptr;
    if (node == nullptr) {
        return;
    }
    Tunables& t = ms_Tunables;
    const float to = ReadTextChild(node, "ChangeToCrabFactor", 0.5f);
    const float from = ReadTextChild(node, "ChangeFromCrabFactor", 0.75f);
    // The factors are squared because they are compared with squared distances. With 0.5 and 0.75
    // the limits are 0.25 and 0.5625, and the first choice uses the squared mean, 0.390625.
    t.toCrab2 = to * to;
    t.fromCrab2 = from * from;
    t.first2 = (to + from) * 0.5f * ((to + from) * 0.5f);
    t.markSpeed = ReadTextChild(node, "MarkSpeed", 0.0f);
    t.pwbMarkerFactor = ReadTextChild(node, "PwbMarkerFactor", 0.0f);
    // Neither has a built-in value: 0 leaves a side-stepping marker standing
    // or never side-stepping.
    if (!(t.markSpeed > 0.0f)) {
        std::fprintf(stderr, "warning: PrMarker MarkSpeed is missing or not above 0\n");
    }
    if (!(t.pwbMarkerFactor > 0.0f)) {
        std::fprintf(stderr, "warning: PrMarker PwbMarkerFactor is missing or not above 0\n");
    }
}

PrMarker::PrMarker(AiCharacter* owner) : AiPlayerRole(owner), avoid(static_cast<AiPlayer*>(owner))
{
    SetClass(kClassId);
    kindCode = 1;
    standVariant = 8;
}

void PrMarker::Enter()
{
    AiPlayerRole::Enter();
    if (AiPlayer* p = GetPlayer()) {
        p->EnsureTackleBrain();
    }
    moveState = -1;
}

void PrMarker::Exit()
{
    AiPlayerRole::Exit();
    if (AiPlayer* p = GetPlayer()) {
        p->ReleaseTackleBrain();
    }
}

int PrMarker::UpdateControlled()
{
    // A human-controlled player never keeps a marking role.
    if (AiPlayer* p = GetPlayer()) {
        p->RefreshRole();
    }
    return 1;
}

bool PrMarker::Tackle()
{
    AiPlayer* p = GetPlayer();
    return p != nullptr && p->ConsiderTackle() != 0;
}

void PrMarker::Update()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || p->marking == nullptr) {
        return;
    }
    // True means that the player's role has changed, so this role must do nothing more in the
    // frame.
    if (p->marking->Update()) {
        return;
    }
    if (Tackle()) {
        return;
    }
    Move();
}

void PrMarker::UpdateMoveState(float x)
{
    const Tunables& t = ms_Tunables;
    const AiPlayer* p = GetPlayer();
    // x is a squared distance. With a mark distance of 4 and a factor of 1, r2 is 16: the example
    // factors 0.5 and 0.75 start side-stepping below 2 m and return to running above 3 m.
    const float r = p->marking->GetMarkDistance() * t.pwbMarkerFactor;
    const float r2 = r * r;
    const float now = AiNow();
    if (moveState == -1) {
        moveState = x <= r2 * t.first2 ? standVariant : 0;
        moveStateTime = now;
        return;
    }
    // A chosen state is held for at least half a second.
    if (!(now - moveStateTime > 0.5f)) {
        return;
    }
    if (moveState == standVariant) {
        if (x > r2 * t.fromCrab2) {
            moveState = 0;
            moveStateTime = now;
        }
    } else if (moveState == 0) {
        // Side-stepping is not started when the radius for leaving it would be 1 m or less.
        if (r2 * t.fromCrab2 > 1.0f && x < r2 * t.toCrab2) {
            moveState = standVariant;
            moveStateTime = now;
        }
    }
}

void PrMarker::UpdateBallSide()
{
    const AiPlayer* p = GetPlayer();
    if (!p->marking->IsMarkingBallHolder() || gAiGame == nullptr) {
        ballSide = 0;
        return;
    }
    const Vec4 ball = gAiGame->GetBallPosition();
    const float dot = (ball.x - p->position.x) * p->facing.x + (ball.z - p->position.z) * p->facing.z;
    // The limit depends on the current value: the flag turns on above 0.342 and drops only at
    // -0.342 or below, so a ball level with the player does not toggle it.
    ballSide = dot > (ballSide == 1 ? -0.342f : 0.342f) ? 1 : 0;
}

void PrMarker::Move()
{
    AiPlayer* p = GetPlayer();
    const float now = AiNow();
    // Leaves more than two frames between requests.
    if (now - lastRequestTime <= 2.0f * AiFrameTime() + 0.00001f) {
        return;
    }
    MarkingAssignment* m = p->marking;
    Vec4 t = m->GetMarkingTarget();
    avoid.Update(t);
    p->RetargetIfMoved(t, 0.66f);
    const float dx = t.x - p->position.x;
    const float dz = t.z - p->position.z;
    const float x = dx * dx + dz * dz;
    AiPlayer* mark = m->GetMark();
    // arrival2 is a squared distance, so 0.7 means about 0.84 m.
    if (x < arrival2) {
        ballSide = m->IsMarkingBallHolder() ? 1 : 0;
        moveState = standVariant;
        const MotionUnit::CServerSidePlan* plan = p->motionPlan;
        // A player already standing in this variant is not asked again, provided this role has
        // made a request before.
        const bool standing = plan != nullptr && plan->GetParam(0) == 8 && plan->GetParam(10) == standVariant &&
                              lastRequestTime > -1e20f;
        if (!standing) {
            if (mark != nullptr) {
                p->RequestStandFacingDirection(Vec4{mark->position.x - p->position.x, 0.0f,
                                                    mark->position.z - p->position.z, 0.0f},
                                               standVariant);
            } else {
                p->RequestStand(standVariant, 0, 0);
            }
            lastRequestTime = now;
        }
        return;
    }
    UpdateMoveState(x);
    UpdateBallSide();
    if (moveState == standVariant && mark != nullptr) {
        // He side-steps onto his marking point: a move that took the mark
        // himself as its target would walk him off that point towards the
        // man, never to arrive, and send him sprinting back each half second.
        p->RequestMoveTowards(0, 0, 0, ballSide, ms_Tunables.markSpeed, 1, nullptr, t);
    } else if (moveState == 0) {
        p->RequestMove(0, 1, 0, ballSide, 1.0f);
    }
    lastRequestTime = now;
}

int PrMarker::AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
{
    (void)teamRoleClass;
    (void)time;
    AiPlayer* p = GetPlayer();
    if (PrDefault::IsDeadBallOrCutscene()) {
        return 1;
    }
    if (p != nullptr && p->team != nullptr && p->team->possessionMode == 1) {
        return 1;
    }
    // In open play a player whose mark is near the own goal refuses to leave; without an
    // assignment he may go.
    return p != nullptr && p->marking != nullptr && p->marking->IsMarkNearOwnGoal() ? 0 : 1;
}

int PrMarker::OnGroupAssigned(AiTeamRole* teamRole) { return IsA(teamRole, AiClassId::TRNORMALPLAYDEF); }

PrPwbMarker::PrPwbMarker(AiCharacter* owner) : PrMarker(owner)
{
    SetClass(kClassId);
    kindCode = 2;
    standVariant = 7;
    arrival2 = 0.7f;
}

void PrPwbMarker::Enter()
{
    // Calls the base Enter directly, so the tackle brain and moveState steps of PrMarker::Enter
    // are repeated here. The inherited Exit releases the brain.
    AiPlayerRole::Enter();
    owner->status |= AiCharacter::Sprinting | AiCharacter::SprintRequested;
    if (AiPlayer* p = GetPlayer()) {
        p->EnsureTackleBrain();
    }
    moveState = -1;
    // The side state is shared by all markers, so a new pressing marker must not inherit the side
    // chosen for an earlier opponent.
    MarkSideOffset::Forget();
}

bool PrPwbMarker::Tackle()
{
    AiPlayer* p = GetPlayer();
    return p != nullptr && p->TryTackle() != 0;
}

// Base constructors run first, so this class id replaces theirs while the stand variant 7 and the
// arrival limit 0.7 remain.
PrDefensiveAssister::PrDefensiveAssister(AiCharacter* owner) : PrPwbMarker(owner) { SetClass(kClassId); }
