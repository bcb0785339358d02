/*
 * Carries the keeper from taking the ball in his hands to letting it go. Enter picks a hold state
 * and starts a short walk; after that Update moves him through settling to a kick for the
 * computer, while UpdateControlled and OnHumanInput serve a human. Their releases all go through
 * Release, which sets releaseStarted once a pass is set up. From then on the ball is no longer put
 * back in his hands and no further release begins. The time limits count from startTime, which is
 * negative while there is no start to count from.
 */
#include "matchai/team/setpieces/PrKeeperPossessor.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/InputEventHandler.h"
#include "match/InputTrigger.h"
#include "match/Pitch.h"
#include "matchai/team/setpieces/KeeperGeometry.h"
#include "matchai/team/setpieces/PaKeeperPasses.h"

#include <algorithm>
#include <cmath>

namespace {

using keeper::GroundDistSq;

int ThrowOutEvent(InputEventHandler* l, const InputTrigger& t)
{
    // The cast relies on RegisterInputEvents passing this role itself as the listener. The
    // trigger's stage is handed on as the kind.
    static_cast<PrKeeperPossessor*>(l)->OnHumanInput(PrKeeperPossessor::kThrowOut, static_cast<int>(t.stage));
    return 1;
}
int DropToFeetEvent(InputEventHandler* l, const InputTrigger& t)
{
    static_cast<PrKeeperPossessor*>(l)->OnHumanInput(PrKeeperPossessor::kDropToFeet, static_cast<int>(t.stage));
    return 1;
}
int PuntEvent(InputEventHandler* l, const InputTrigger& t)
{
    static_cast<PrKeeperPossessor*>(l)->OnHumanInput(PrKeeperPossessor::kPunt, static_cast<int>(t.stage));
    return 1;
}

bool InShootout()
{
    // In a shoot-out this stops both Update and the human releases, so the keeper does not clear
    // the ball.
    return gAiGame != nullptr && gAiGame->GetGameStateId() == AiClassId::GSPENALTYSHOOTOUT;
}

}  // namespace

PrKeeperPossessor::PrKeeperPossessor(AiCharacter* owner) : PrPossessor(owner)
{
    SetClass(kClassId);
    kindCode = 6;
}

int PrKeeperPossessor::HoldStateFor(bool farOut, bool fromCross, bool nearSpot, int roll)
{
    // The order of the tests decides when several hold: a cross caught near the penalty spot gives
    // kFromCross, and far out beats both.
    if (farOut) {
        return kFarOut;
    }
    if (fromCross) {
        return kFromCross;
    }
    if (nearSpot) {
        return kNearSpot;
    }
    return roll == 0 ? kWalkFar : kFromCross;
}

float PrKeeperPossessor::AttackSign() const
{
    const AiPlayer* p = GetPlayer();
    const PitchGoal* goal = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
    // An own goal on the +x side gives -1, so adding the sign to x always leads away from his own
    // goal. Without a goal the answer is +1.
    return goal != nullptr && goal->goalLineX > 0.0f ? -1.0f : 1.0f;
}

void PrKeeperPossessor::Enter()
{
    AiPlayer* p = GetPlayer();
    const PitchPenaltyArea* area = p != nullptr && p->team != nullptr ? p->team->GetOwnGoalPoint() : nullptr;
    if (p != nullptr && area != nullptr) {
        // The newest player action of the ball's touch history.
        const AiPlayerAction* newest = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
        // Absolute values make the test the same at both ends. With the area's front line at x =
        // -36, he is far out once he is nearer the halfway line than 33 m.
        const bool farOut = std::fabs(p->position.x) < std::fabs(area->frontLineX) - 3.0f;
        const bool fromCross = IsA(newest, AiClassId::PACROSS) != 0 || IsA(newest, AiClassId::PASETPIECEAIRPASS) != 0;
        const Vec4 spot{area->penaltyMarkX, 0.0f, 0.0f, 1.0f};
        // The distance is squared, so 9 means within 3 m of the penalty mark.
        const bool nearSpot = GroundDistSq(p->position, spot) < 9.0f;
        // The roll is drawn only when it decides.
        const int roll = !farOut && !fromCross && !nearSpot ? AiRandom::gIntegers.Range(2) : 0;
        holdState = HoldStateFor(farOut, fromCross, nearSpot, roll);
        // The hold motion: a walk facing away from his goal, a few strides
        // out and never ending short of a couple of metres inside his line,
        // so a ball caught on the run is not carried over it.
        const PitchGoal* goal = p->team->GetOwnGoal();
        const float sign = AttackSign();
        Vec4 ahead{p->position.x + sign * kHoldWalk, 0.0f, p->position.z, 1.0f};
        if (goal != nullptr) {
            // How far he stands inside his goal line, negative when he is behind it. With the line
            // at x = -52, a catch at -51.5 gives 0.5 + 2.5 = 3 m and a walk to -49; a catch at -53
            // gives only 1.5 m, so kHoldInside raises it to 2 and he walks to -50.
            const float inside = (p->position.x - goal->goalLineX) * sign;
            ahead.x = goal->goalLineX + sign * std::max(inside + kHoldWalk, kHoldInside);
        }
        owner->RetargetIfMoved(ahead, 0.0f);
        owner->RequestMove(0, 0, 0, 0, 0.15f);
    }
    PrPossessor::Enter();
    KeepBallInHands();
    if (gAiGame != nullptr) {
        gAiGame->UpdatePossessionModes(owner);
    }
}

void PrKeeperPossessor::Exit() { PrPossessor::Exit(); }

void PrKeeperPossessor::OnPossessionChange(int gained)
{
    if (gained == 1) {
        return;
    }
    PrPossessor::OnPossessionChange(gained);
}

int PrKeeperPossessor::OnGroupAssigned(AiTeamRole* teamRole)
{
    const int state = gAiGame != nullptr ? gAiGame->GetGameStateId() : -1;
    if (IsA(AiClassRegistry::Get(state), AiClassId::GSDEADBALL) != 0 ||
        IsA(AiClassRegistry::Get(state), AiClassId::GSCUTSCENE) != 0) {
        const AiPlayer* p = GetPlayer();
        // Whether or not the ball is let go here, the answer in a dead ball or cut-scene is 0. The
        // wait of one second and the check for a running save only delay the moment the ball
        // leaves his hands.
        if (startTime >= 0.0f && AiNow() - startTime >= 1.0f && gAiGame->ball != nullptr &&
            (p == nullptr || IsA(p->action, AiClassId::PAKEEPERSAVE) == 0)) {
            holdFlag = 0;
            gAiGame->ball->ReleaseHeld(0);
        }
        return 0;
    }
    return IsA(teamRole, AiClassId::TRNORMALPLAY);
}

void PrKeeperPossessor::RegisterInputEvents(InputBinding* binding)
{
    PrPossessor::RegisterInputEvents(binding);
    Register(binding, "THROWOUT", this, ThrowOutEvent);
    Register(binding, "DROPTOFEET", this, DropToFeetEvent);
    Register(binding, "PUNT", this, PuntEvent);
}

void PrKeeperPossessor::KeepBallInHands()
{
    AiPlayer* p = GetPlayer();
    // Without the releaseStarted test, a ball just being thrown or kicked would be taken back into
    // his hands on the next frame.
    if (p != nullptr && gAiGame != nullptr && gAiGame->GetBallPossessor() == p && releaseStarted == 0) {
        owner->HoldBall();
    }
}

int PrKeeperPossessor::UpdateControlled()
{
    // A keeper who has been under human control counts as settled, so if the computer takes over
    // again it kicks as soon as he stands, without walking out first.
    holdState = kSettled;
    KeepBallInHands();
    // The ten-second limit binds a human as well. If the kick cannot be set up, releaseStarted
    // stays 0 and it is tried again on the next update.
    if (releaseStarted == 0 && startTime >= 0.0f && AiNow() - startTime > kKickOutSeconds) {
        ReleaseByKick();
    }
    return 1;
}

void PrKeeperPossessor::WalkOut()
{
    AiPlayer* p = GetPlayer();
    const PitchPenaltyArea* area = p != nullptr && p->team != nullptr ? p->team->GetOwnGoalPoint() : nullptr;
    if (area == nullptr) {
        return;
    }
    // A random point within 3 m of the penalty mark along the pitch and within 8 m of the long
    // axis across it.
    Vec4 point{area->penaltyMarkX + (AiRandom::gFloats.Scaled(6.0f) - 3.0f), 0.0f,
               AiRandom::gFloats.Scaled(16.0f) - 8.0f, 1.0f};
    const float limit = holdState == kWalkFar ? 4.5f : 3.0f;
    const float d2 = GroundDistSq(point, p->position);
    // A point further off than the limit is pulled in along the same line: 10 m away with a limit
    // of 3 gives f = 0.3. The division is never by zero, because d2 is above the squared limit
    // here.
    if (d2 > limit * limit) {
        const float f = limit / std::sqrt(d2);
        point.x = p->position.x + (point.x - p->position.x) * f;
        point.z = p->position.z + (point.z - p->position.z) * f;
    }
    if (owner->RetargetIfMoved(point, 0.66f) != 0) {
        owner->RequestMove(0, 0, 0, 0, 0.15f);
    }
}

void PrKeeperPossessor::Update()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || InShootout()) {
        return;
    }
    // The ball has gone (released, or play moved on): back to his keeper role.
    if (p->action == nullptr && gAiGame != nullptr && gAiGame->GetBallPossessor() != p) {
        // While an action of his still runs the role is kept, even if the ball has already left
        // him.
        p->RefreshRole();
        return;
    }
    KeepBallInHands();
    if (releaseStarted != 0 || humanPending != 0) {
        return;
    }
    const float active = startTime >= 0.0f ? AiNow() - startTime : 0.0f;
    const bool standing = owner->motionPlan == nullptr ||
                          owner->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindStand;
    // Settling takes two passes. The first time he stands, he may walk out and becomes kSettled;
    // the next time he stands, he kicks. For example, kWalkFar gives a walk of up to 4.5 m and
    // then the kick, whereas kFromCross skips the walk. After ten seconds he kicks even while
    // moving.
    if (standing || active > kKickOutSeconds) {
        if (active > kKickOutSeconds || holdState == kSettled) {
            ReleaseByKick();
            return;
        }
        if (holdState == kFarOut || holdState == kWalkFar) {
            WalkOut();
        }
        holdState = kSettled;
        // A pad is sought only on the pass that settles him. If none is found, the next update
        // that sees him standing kicks the ball out.
        if (p->team != nullptr && p->team->HasPads() != 0 && p->pad == nullptr) {
            humanPending = 0;
            if (PadInputState* pad = p->team->SelectPadForPlayer(p, 1, nullptr, 1)) {
                p->AttachPadController(pad);
            }
        }
    }
}

bool PrKeeperPossessor::Release(bool air, float minRange, float maxRange, float power, int style, const Vec4& target,
                                bool toPoint)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return false;
    }
    PaPass* pass = nullptr;
    bool ok = false;
    if (air) {
        auto* kick = new PaKeeperAirPass(p);
        // This reference keeps the pass alive through SetUp and Start, and the Release at the end
        // of the method gives it up on success and failure alike.
        kick->AddRef();
        ok = kick->SetUp(minRange, maxRange, power, style, target, toPoint);
        pass = kick;
    } else {
        auto* throwOut = new PaKeeperGroundPass(p);
        throwOut->AddRef();
        ok = throwOut->SetUp(minRange, maxRange, power, style, target, toPoint);
        pass = throwOut;
    }
    if (ok) {
        // Set before Start, so that anything Start sets off already sees the release as under way.
        releaseStarted = 1;
        pass->Start();
    }
    pass->Release();
    return ok;
}

bool PrKeeperPossessor::ReleaseByKick()
{
    const AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return false;
    }
    releaseStarted = 1;
    // Power lies between 0.8 and 1, and the turn is at most about 1.5 degrees to either side,
    // which is some 1.6 m sideways over a 60 m kick.
    const float power = 0.8f + AiRandom::gFloats.Scaled(0.2f);
    const float turn = AiRandom::gFloats.Scaled(0.0530517f) - 0.0265258f;
    // The direction comes from the half he stands in: at x = 45 the kick goes towards -x.
    const float sign = p->position.x > 0.0f ? -1.0f : 1.0f;
    const Vec4 direction{sign * std::cos(turn), 0.0f, std::sin(turn), 0.0f};
    // The target is just one metre along the kick; the length is asked for separately, by the
    // range of 40 to 60 m.
    const Vec4 target{p->position.x + direction.x, 0.0f, p->position.z + direction.z, 1.0f};
    releaseStarted = 0;
    return Release(true, 40.0f, 60.0f, power, PaKeeperPass::kKick, target, false);
}

Vec4 PrKeeperPossessor::ThrowTarget() const
{
    const AiPlayer* p = GetPlayer();
    const Vec4 at = p != nullptr ? p->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 best{at.x + AttackSign() * 20.0f, 0.0f, at.z, 1.0f};
    if (p == nullptr || p->team == nullptr || gAiGame == nullptr) {
        return best;
    }
    // The team-mate within throwing range with the most room around him.
    const AiTeam* opponents = gAiGame->teams[p->team->index ^ 1];
    // Starting below zero lets the first team-mate in range win even with an opponent on top of
    // him. Later ones must have strictly more room, so the first of equals stays.
    float room = -1.0f;
    for (const AiPlayer* mate : p->team->players) {
        if (mate == p || mate == nullptr) {
            continue;
        }
        const float d2 = GroundDistSq(mate->position, at);
        // Squared limits again: nearer than 5 m or further than 30 m is passed over.
        if (d2 < 25.0f || d2 > 900.0f) {
            continue;
        }
        float nearest = 9e20f;
        if (opponents != nullptr) {
            for (const AiPlayer* o : opponents->players) {
                nearest = std::min(nearest, GroundDistSq(o->position, mate->position));
            }
        }
        // The room is the squared distance to the nearest opponent: a team-mate with 7 m (49)
        // beats one with 4 m (16). Without an opposing team every candidate scores 9e20, and the
        // first in range is taken.
        if (nearest > room) {
            room = nearest;
            best = mate->position;
        }
    }
    return best;
}

bool PrKeeperPossessor::MayReleaseForHuman() const
{
    return !InShootout() && releaseStarted == 0 && startTime >= 0.0f && AiNow() - startTime >= kHumanWait;
}

bool PrKeeperPossessor::OnHumanInput(int input, int kind)
{
    // The wait applies to every stage, so a punt press in the first half second does not start the
    // meter either.
    if (!MayReleaseForHuman()) {
        return false;
    }
    AiPlayer* p = GetPlayer();
    // The meter belongs to the team, not to this role. It is null without a player or team, and
    // only the punt needs it.
    AiTimer* meter = p != nullptr && p->team != nullptr ? &p->team->passHoldTimer : nullptr;
    switch (input) {
    case kThrowOut:
        if (kind == INPUT_ONTAP) {
            return Release(false, 5.0f, 20.0f, 1.0f, PaKeeperPass::kShortThrow, ThrowTarget(), true);
        }
        if (kind == INPUT_ONHOLD) {
            return Release(true, 20.0f, 30.0f, 1.0f, PaKeeperPass::kLongThrow, ThrowTarget(), true);
        }
        return false;
    case kDropToFeet:
        if (kind == INPUT_ONTAP || kind == INPUT_ONHOLD) {
            // The opponents' goal centre: the far end of the pitch.
            const PitchGoal* own = p != nullptr && p->team != nullptr ? p->team->GetOwnGoal() : nullptr;
            // The pitch is centred on x = 0, so the opposite goal line is his own with the sign
            // turned. The range of 0 to 1 m keeps the ball at his feet, however far away that goal
            // is.
            const Vec4 centre{own != nullptr ? -own->goalLineX : AttackSign() * 52.0f, 0.0f, 0.0f, 1.0f};
            return Release(true, 0.0f, 1.0f, 1.0f, PaKeeperPass::kDrop, centre, false);
        }
        return false;
    case kPunt: {
        // A meter also proves that there is a player, which the lines below rely on when they read
        // his position.
        if (meter == nullptr) {
            return false;
        }
        const Vec4 ahead{p->position.x + AttackSign(), 0.0f, p->position.z, 1.0f};
        if (kind == INPUT_ONSTART) {
            meter->Start(owner);
            return false;
        }
        if (kind == INPUT_ONREPEAT) {
            // A button held until the meter is full kicks at once at full power, without waiting
            // to be let go.
            if (meter->IsRunning() && meter->GetElapsed() >= kMeterFull) {
                autoRelease = 1;
                meter->Stop();
                return Release(true, 40.0f, 60.0f, 1.0f, PaKeeperPass::kKick, ahead, false);
            }
            return false;
        }
        if (kind == INPUT_ONSTOP) {
            // After a full-meter kick that started, MayReleaseForHuman already turns this event
            // away. The flag covers a kick that could not be set up, so that letting go does not
            // try again.
            if (autoRelease != 0) {
                autoRelease = 0;
                return false;
            }
            // Read before the meter is stopped. Holding for 0.6 s gives a power of 0.6, and a
            // meter that is not running gives 0.
            const float power = meter->IsRunning() ? std::min(meter->GetElapsed() / kMeterFull, 1.0f) : 0.0f;
            meter->Stop();
            return Release(true, 40.0f, 60.0f, power, PaKeeperPass::kKick, ahead, false);
        }
        return false;
    }
    default:
        return false;
    }
}
