// The arrival decision of the ball chase: when a chaser comes to the ball,
// what his first touch will be. His receiving role's requests (a move, a
// kick, a shot, a skill move, a pre-planned pass) pick the action; the
// action is made, set up for the chaser's meeting with the ball and
// installed in him; the chaser starts it once it is ready.
#include "matchai/onball/BallChase.h"

#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/BallTrajectory.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PrBallUser.h"
#include "matchai/onball/PrReceiver.h"

#include <algorithm>
#include <cmath>

namespace {

// Sentinel for "no such time", far beyond any match time, so plain comparisons work on it. Only
// the free helpers below use this one; inside the member functions the class constant of the same
// name and value is found first.
constexpr float kNever = 9e20f;

AiBall* ArrivalBall() { return gAiGame != nullptr ? gAiGame->ball : nullptr; }

// Both conditions are needed: a loose ball on the ground does not count. Without a game or a ball
// the answer is false, so RefreshContact then decides at once instead of waiting.
bool BallInFlight()
{
    const AiBall* ball = ArrivalBall();
    return ball != nullptr && ball->state == AiBall::kLoose && ball->body.m_State == BallPhysics::kAirborne;
}

// Whether the ball leaves the pitch within the time (it is going out of
// play).
bool ArrivalBallLeavesWithin(float seconds)
{
    // DecideArrival asks this in two ways: with 0.1 for a ball about to go out, and with kNever
    // for a ball that leaves at any time at all. A negative leaving time counts as no.
    const AiBall* ball = ArrivalBall();
    const Pitch* pitch = Pitch::Instance();
    if (ball == nullptr || pitch == nullptr) {
        return false;
    }
    // A ball that never leaves (one at rest) answers "never", which is no
    // time within any window, however long.
    const float t = pitch->TimeToLeaveFrom(ball->GetPosition(), ball->GetVelocity(), 0.0f);
    return t >= 0.0f && t < kNever && t <= seconds;
}

// The height is ignored. From (0, 0) to (3, 4) the result is (0.6, 0.8); points that practically
// coincide give the zero vector, so nothing is divided by zero and a dot product with it is 0.
Vec4 GroundUnit(const Vec4& from, const Vec4& to)
{
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    return len > 1e-6f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

bool PossessionModeIsOne()
{
    const AiTeam* team = gAiGame != nullptr ? gAiGame->teams[0] : nullptr;
    return team != nullptr && team->possessionMode == 1;
}

int FlightSamples()
{
    const AiBall* ball = ArrivalBall();
    return ball != nullptr ? static_cast<int>(ball->body.m_SampleCount) : 0;
}

}  // namespace

// ------------------------------------------------------------------ validity

bool BallChase::RequestStillValid(const BallChaser* chaser, BallUserRequest* request, const BallUserRequest* queued)
{
    // A dive is refused here before anything else. DecideArrival then drops the chaser's action
    // and marks the dive as handled, but only when it was not called as a retry.
    if (request->isDive != 0 || chaser->Has(BallChaser::kRefuseRequests)) {
        return false;
    }
    // This check also changes the request: in flight state 0 a timed request becomes immediate and
    // is accepted, before the queued one gets a chance to replace it.
    if (request->immediate == 0 && flightState == 0) {
        request->immediate = 1;
        return true;
    }
    // A newer, later-timed kick of a human player replaces the request.
    const bool replaced = chaser->IsHumanSide() && flightState == 1 && queued != nullptr && request->isMove == 0 &&
                          queued->immediate == 0 && (queued->isKick != 0 || queued->isShot != 0) &&
                          !(queued->touchProgress < request->touchProgress);
    // Only a strictly earlier queued kick or shot loses. With the request at 0.4, one queued at
    // 0.6 replaces it, one at 0.4 does too, and one at 0.3 does not.
    return !replaced;
}

float BallChase::TouchProgress(BallUserRequest& request) const
{
    // The stored value lies below the whole 0 to 1 range, so an immediate request ranks as earlier
    // than any timed one when RequestStillValid compares the two.
    if (request.immediate != 0) {
        request.touchProgress = -9e20f;
        return request.touchProgress;
    }
    const AiBall* ball = ArrivalBall();
    // The flight window is in seconds since the ball's last touch, so match time has to be
    // converted before it is compared with the window. Without a ball the flight counts as just
    // begun.
    const float now = ball != nullptr ? AiNow() - ball->touchTime : 0.0f;
    const float start = flightWindow[0];
    const float end = flightWindow[1];
    const float mid = flightWindow[2];
    float progress = 0.0f;
    if (now < mid) {
        progress = mid > start ? (std::clamp(now, start, mid) - start) / (mid - start) : 0.0f;
    } else {
        progress = end > mid ? (std::clamp(now, mid, end) - mid) / (end - mid) : 1.0f;
    }
    request.touchProgress = std::clamp(progress, 0.0f, 1.0f);
    return request.touchProgress;
}

bool BallChase::MayFirstTime(const BallChaser* chaser) const
{
    // A timed first touch is possible only while CanBallUserAct says no. In every other situation
    // DecideArrival turns the request into an immediate one.
    if (CanBallUserAct()) {
        return false;
    }
    if (chaser->action == nullptr || chaser->receiverRole == nullptr) {
        return true;
    }
    if (chaser->Has(BallChaser::kNoFirstTime)) {
        return false;
    }
    // The queued request speaks for the player when there is one, since it is the newer wish; the
    // current one is asked only without it.
    const PrReceiver* role = chaser->receiverRole;
    const BallUserRequest* r = role->queuedRequest != nullptr ? role->queuedRequest : role->currentRequest;
    if (r == nullptr || r->immediate == 0) {
        return true;
    }
    // An immediate request normally rules the timed touch out. The exception is a move by a chaser
    // whose touch follows a control.
    return r->isMove != 0 && chaser->Has(BallChaser::kControlFollowUp);
}

// ------------------------------------------------------------------ touch kinds

bool BallChase::TouchKindAllowed(const BallChaser* chaser, int kind, int mode)
{
    if (kind != 5 && kind != 6) {
        return true;
    }
    // Mode 3 means a kick request, which never uses kinds 5 and 6. Returning here also avoids
    // spending a random draw.
    if (mode == 3) {
        return false;
    }
    const AiPlayer* p = chaser != nullptr ? chaser->player : nullptr;
    const float ability = p != nullptr && p->abilities != nullptr ? p->abilities->Get(10) : 0.0f;
    // The threshold rises with the ability: 0 gives 0.1, 0.5 gives 0.25 and 1 gives 0.4. Without a
    // player or abilities it stays at 0.1. Each call that gets here takes a draw from the shared
    // generator, so extra calls shift all later draws.
    return AiRandom::gFloats.Scaled(1.0f) <= 0.3f * ability + 0.1f;
}

// The order written to out is the order of preference, because PrepareAction stops at the first
// kind that yields an action. The list may be empty, and the attempt then simply fails.
int BallChase::ListTouchKinds(const BallChaser* chaser, int* out, const BallUserRequest* request)
{
    int n = 0;
    const bool c = chaser->Has(BallChaser::kControlFollowUp);
    const BallChaser* partnerChaser = chaser->partner;
    // Here near is about time, not distance: the partner arrives at most 0.5 s after this chaser.
    // With the chaser at 2.0, a partner at 2.5 counts and one at 2.6 does not. A partner without a
    // meeting point never counts.
    const bool near = partnerChaser != nullptr && !partnerChaser->Has(BallChaser::kNoMeetingPoint) &&
                      !(partnerChaser->arrivalTime > chaser->arrivalTime + 0.5f);
    if (request->isKick != 0) {
        const bool shotButton = request->fromShotButton != 0;
        // With the shot button and no partner close behind, kind 3 goes first and kind 0 is the
        // fallback. With a partner close, the order below is turned round: 0 first, then 3.
        if (shotButton && !near) {
            out[n++] = 3;
            if (!c) {
                out[n++] = 0;
            }
            return n;
        }
        if (!c) {
            out[n++] = 0;
        }
        if (shotButton) {
            out[n++] = 3;
        }
        // Kind 1 is offered only when no partner is close behind, here as in the other branches
        // below. A control follow-up without the shot button therefore leaves a kick request with
        // no kinds at all.
        if (!c && !near && !shotButton) {
            out[n++] = 1;
        }
        return n;
    }
    if (c) {
        if (!near) {
            out[n++] = 1;
        }
        return n;
    }
    const AiPlayer* p = chaser->player;
    const AiTeam* opponents = p != nullptr && p->team != nullptr ? p->team->GetOpponents() : nullptr;
    const Pitch* pitch = Pitch::Instance();
    float q = 0.0f;
    if (p != nullptr && opponents != nullptr) {
        const float goalX = opponents->GetEndSign() * 0.5f * (pitch != nullptr ? pitch->length : 105.0f);
        const Vec4 u = GroundUnit(p->position, chaser->meetingPoint);
        const Vec4 g = GroundUnit(p->position, Vec4{goalX, 0.0f, 0.0f, 1.0f});
        // The cosine between the run to the meeting point and the line to the middle of the goal
        // line at the opponents' end: 1 is straight at it, -1 straight away. It stays 0 without a
        // player or opponents, and then both tests below can pass.
        q = u.x * g.x + u.z * g.z;
    }
    const int team = p != nullptr && p->team != nullptr ? p->team->index : 0;
    const float rating = static_cast<float>(gMatchManager.GetTeamManager(team).GetTeamRating()) / 100.0f;
    // The rating gives a chance from 0.05 to 0.5: a team rated 80 gets 0.8 * 0.45 + 0.05 = 0.41.
    // This only puts a kind on the list; TouchKindAllowed draws again on the player's own ability
    // before it is tried.
    const float chance = std::clamp(rating, 0.0f, 1.0f) * 0.45f + 0.05f;
    if (q <= 0.3f && AiRandom::gFloats.Scaled(1.0f) <= chance) {
        out[n++] = 6;
    }
    // The two ranges overlap between 0.1 and 0.3. At 0.2 both kinds can be listed, and with 0 and
    // 1 added that makes four, the full size of the caller's array.
    if (q >= 0.1f && AiRandom::gFloats.Scaled(1.0f) <= chance) {
        out[n++] = 5;
    }
    out[n++] = 0;
    if (!near) {
        out[n++] = 1;
    }
    return n;
}

// ------------------------------------------------------------------ contact

void BallChase::ContactSpeed(const BallChaser* chaser, const BallUserRequest* request, float* factor, int* sprint) const
{
    // The cases are tested from the most special to the most general, and the first match decides.
    // A caller gets factor 1 with sprint when none applies.
    if (chaser->Has(BallChaser::kSpecialPass) && chaser->Has(BallChaser::kKnockAhead)) {
        *sprint = 1;
        const PrReceiver* role = chaser->receiverRole;
        *factor = role == nullptr || role->HasNoRecentKnockAhead() ? 1.03f : 1.0f;
        return;
    }
    // The follow-up carries on at the speed of the ball's newest touch. If that was no one-time
    // action or had no positive factor, 1 is used. Sprint is taken over only from kick kind 4, the
    // kind ConfigureControl gives to timed controls.
    if (chaser->Has(BallChaser::kOwnFollowUp) && !chaser->Has(BallChaser::kControlFollowUp | BallChaser::kSpecialPass)) {
        const AiPlayerAction* last = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
        const PaOneTime* previous = IsA(last, AiClassId::PAONETIME) != 0 ? static_cast<const PaOneTime*>(last) : nullptr;
        *factor = previous != nullptr && previous->speedFactor > 0.0f ? previous->speedFactor : 1.0f;
        *sprint = previous != nullptr && previous->kickKind == 4 ? 1 : 0;
        return;
    }
    if (request->isKick != 0 && !chaser->Has(BallChaser::kIntoSpace) && request->immediate != 0) {
        *factor = request->isMove != 0 ? request->power : 1.0f;
        *sprint = request->sprint != 0 ? 1 : 0;
        return;
    }
    *factor = 1.0f;
    *sprint = 1;
}

void BallChase::FillContact(BallChaser* chaser, PaOneTime* action, const BallUserRequest* request)
{
    const bool control = IsA(action, PaControl::kClassId) != 0;
    // A control that is both an own follow-up and a special pass keeps the speed settings it
    // already has; every other action gets them from ContactSpeed.
    if (!(control && chaser->Has(BallChaser::kOwnFollowUp) && chaser->Has(BallChaser::kSpecialPass))) {
        float factor = 1.0f;
        int sprint = 1;
        ContactSpeed(chaser, request, &factor, &sprint);
        action->SetSpeedFactor(sprint, factor);
    }
    action->meetingPoint = chaser->meetingPoint;
    const AiBall* ball = ArrivalBall();
    // The sample after the current flight segment must exist, and a segment of -1 means there is
    // none. A ball moving straight up or down has no ground direction, so the action then keeps
    // the one it had.
    if (ball != nullptr && flightSegment >= 0 && static_cast<unsigned>(flightSegment + 1) < ball->body.m_SampleCount) {
        const Vec4 v = ball->body.GetVelocityAtSample(static_cast<unsigned>(flightSegment + 1));
        const float len = std::sqrt(v.x * v.x + v.z * v.z);
        action->touchDirection = len > 1e-6f ? Vec4{v.x / len, 0.0f, v.z / len, 1.0f} : action->touchDirection;
    }
    // The contact window, in seconds from now.
    const float now = AiNow();
    float start = -1.0f;
    float end = -1.0f;
    // Only a timed request outside a control follow-up gets a window. For the rest both values
    // stay at -1, which the lines below turn into an open window.
    if (request->immediate == 0 && !chaser->Has(BallChaser::kControlFollowUp)) {
        if (chaser->earliestTouch > -9e20f && chaser->latestTouch < 9e20f && ball != nullptr) {
            const float since = now - ball->touchTime;
            // Flight seconds become seconds from now. With the ball touched 0.6 s ago, a reach
            // time of 1.1, earliest touch 1.0 and latest 1.5, the window is 0.5 to 0.9 from now;
            // at time 30 the action gets 30.5 to 30.9.
            start = std::max(reachTime, chaser->earliestTouch) - since;
            end = chaser->latestTouch - since;
        }
    }
    // A start or end that has already passed is negative and is replaced by an open limit on its
    // own side, rather than by a time in the past.
    action->contactStartTime = start >= 0.0f ? now + start : -9e20f;
    action->latestTouchTime = end >= 0.0f ? now + end : 9e20f;
    // The contact flags the action reads.
    if (chaser->Has(BallChaser::kOwnFollowUp)) {
        action->oneTimeFlags |= PaControl::kOwnFollowUpContact;
    }
    if (!(chaser->windowKind != BallChaser::kWindowFlightTime && chaser->Has(BallChaser::kIntoSpace))) {
        action->oneTimeFlags |= PaOneTime::kInTimeCheck;
    }
    if (chaser->Has(BallChaser::kControlFollowUp)) {
        action->oneTimeFlags |= PaOneTime::kBit31;
    }
    const AiPlayer* p = chaser->player;
    action->motionStyle = ball != nullptr && ball->lastToucher == p ? 5 : 6;
}

bool BallChase::FollowInstead(BallChaser* chaser, PaOneTime* action, const BallUserRequest* request, float ratio)
{
    // The active chaser himself must plan his own touch, so he is excluded, as is an empty or
    // invalid active slot. False tells the maker to go on with its normal set-up.
    if (activeLocked != 1 || activeSlot < 0 || activeSlot >= kSlots || slots[activeSlot] == nullptr ||
        slots[activeSlot] == chaser) {
        return false;
    }
    const BallChaser* active = slots[activeSlot];
    action->target = chaser->partner != nullptr ? chaser->partner->player : nullptr;
    action->SetSpeedFactor(request->sprint != 0 ? 1 : 0, ratio);
    // The time and place are the active chaser's, not those of the chaser being prepared. The
    // makers return straight after this, so no contact window or other planning overwrites the
    // timed touch.
    action->PlanTimedTouch(active->arrivalTime, active->meetingPoint, 0);
    return true;
}

// ------------------------------------------------------------------ making the actions

int BallChase::ConfigureControl(BallChaser* chaser, BallUserRequest* request, PaControl* control)
{
    // Power and target are worked on as copies, so a later attempt starts again from what was
    // asked for. The immediate flag, however, is changed in the request itself.
    float power = request->power;
    Vec4 target = request->target;
    const int sprint = request->sprint != 0 ? 1 : 0;
    int hasBall = 0;
    // This has to come before FillContact, which reads the flag to choose both the speed and the
    // contact window.
    if (chaser->Has(BallChaser::kControlFollowUp)) {
        request->immediate = 1;
    }
    FillContact(chaser, control, request);
    if (chaser->Has(BallChaser::kIntoSpace)) {
        // A timed touch into space is played at full power along the chaser's own direction,
        // unless that is shorter than about 0.1. An immediate one keeps its target and, without
        // power, counts as having the ball.
        if (request->immediate == 0) {
            power = 1.0f;
            const Vec4& d = chaser->intoSpaceDirection;
            if (d.x * d.x + d.z * d.z > 0.01f) {
                target = d;
            }
        } else if (power <= 0.00001f) {
            hasBall = 1;
        }
    }
    if (request->immediate != 0) {
        if (chaser->Has(BallChaser::kOwnFollowUp) || modeOneSeen == 1 || chaser->Has(BallChaser::kSpecialPass)) {
            hasBall = 1;
        } else {
            const int bit = chaser->windowKind == BallChaser::kWindowFlightTime ? 1 : 0;
            // No power and no run into space means he stops the ball and has it (variant 0).
            // Anything else is a touch he moves on with (variant 1), and hasBall stays 0 unless it
            // was set above.
            if (power <= 0.00001f && !chaser->Has(BallChaser::kIntoSpace)) {
                control->SetDribbleVariant(0, bit);
                hasBall = 1;
            } else {
                control->SetDribbleVariant(1, bit);
            }
        }
    } else {
        control->SetDribbleVariant(0, chaser->Has(BallChaser::kIntoSpace) ? 0 : 1);
        control->SetKind(4);
        // A timed control without sprint and with next to no power would hardly move the player,
        // so it is raised to full power.
        if (sprint == 0 && power <= 0.01f) {
            power = 1.0f;
        }
    }
    control->SetTouchFromRequest(target, sprint, power);
    return hasBall;
}

PaOneTime* BallChase::MakeControl(BallChaser* chaser, BallUserRequest* request)
{
    AiPlayer* p = chaser->player;
    PaControl* control = p != nullptr ? new PaControl(p) : nullptr;
    if (control == nullptr) {
        return nullptr;
    }
    // The maker's reference, handed to the caller.
    control->AddRef();
    // A follower's control is a planned (timed) one, not an immediate one.
    control->controlMode = 1;
    if (FollowInstead(chaser, control, request, request->power)) {
        return control;
    }
    const int hasBall = ConfigureControl(chaser, request, control);
    const int bit = chaser->Has(BallChaser::kOwnFollowUp | BallChaser::kSpecialPass) ? 1 : 0;
    // When the set-up fails, the reference taken above is the one this function must give back;
    // the caller then sees null and counts the attempt as failed.
    if (!control->Setup(hasBall, bit, 1, 1)) {
        control->Release();
        return nullptr;
    }
    return control;
}

PaOneTime* BallChase::MakeKick(BallChaser* chaser, BallUserRequest* request, int kind)
{
    AiPlayer* p = chaser->player;
    AiObject* made = p != nullptr && request->classId != 0 ? AiClassRegistry::Create(request->classId, p) : nullptr;
    if (made == nullptr) {
        return nullptr;
    }
    // The class id comes from the request, so the object made may be of another kind. It is
    // deleted directly because no reference has been taken yet; after AddRef a failure has to go
    // through Release.
    if (IsA(made, AiClassId::PAONETIME) == 0) {
        delete made;
        return nullptr;
    }
    auto* kick = static_cast<PaOneTime*>(made);
    // The maker's reference, handed to the caller.
    kick->AddRef();
    kick->SetKind(kind);
    if (FollowInstead(chaser, kick, request, 1.0f)) {
        return kick;
    }
    FillContact(chaser, kick, request);
    int planned = 0;
    // A pass is planned to the requested receiver with the requested power, or along the target
    // direction without one. Other kicks plan the contact alone. A plan of 0 means the touch
    // cannot be made.
    if (IsA(kick, AiClassId::PAPASS) != 0) {
        auto* pass = static_cast<PaPass*>(kick);
        planned = request->receiver != nullptr ? pass->PlanToTeamMate(request->receiver, request->power)
                                               : pass->PlanInDirection(request->target);
    } else {
        planned = kick->PlanBallContact(0);
    }
    if (planned == 0) {
        kick->Release();
        return nullptr;
    }
    return kick;
}

PaOneTime* BallChase::MakeShot(BallChaser* chaser, BallUserRequest* request, int kind)
{
    // A shot is set up by the shot action itself: its class from the
    // request, planned like any one-touch kick.
    return MakeKick(chaser, request, kind);
}

PaOneTime* BallChase::MakeSkillTouch(BallChaser* chaser, BallUserRequest* request)
{
    return MakeKick(chaser, request, 2);
}

PaOneTime* BallChase::MakePlannedPass(BallChaser* chaser, BallUserRequest* request)
{
    PaOneTime* pass = MakeKick(chaser, request, 2);
    if (pass == nullptr && request->classId == AiClassId::PAGROUNDPASS) {
        pass = MakeKick(chaser, request, 2);
    }
    if (pass != nullptr) {
        return pass;
    }
    // As a last try the pass is made without its armed and chained marks. They stay cleared even
    // if this fails, so PrepareAction treats the request as an ordinary one next time.
    request->armed = 0;
    request->chained = 0;
    return MakeKick(chaser, request, 2);
}

// ------------------------------------------------------------------ preparing

bool BallChase::PrepareAction(BallChaser* chaser, BallUserRequest* request)
{
    // Each maker hands over one reference to the action it made.
    PaOneTime* made = nullptr;
    // The order matters, because a request can carry several marks: a move wins over an armed
    // pass, and both win over the question whether the touch is immediate.
    if (request->isMove != 0) {
        made = MakeControl(chaser, request);
    } else if (request->armed != 0) {
        made = MakePlannedPass(chaser, request);
    } else if (request->immediate != 0) {
        if (request->isKick != 0) {
            made = MakeKick(chaser, request, 2);
        } else if (request->isShot != 0) {
            made = MakeShot(chaser, request, 2);
        } else {
            made = MakeSkillTouch(chaser, request);
        }
    } else {
        int kinds[4] = {0, 0, 0, 0};
        const int n = ListTouchKinds(chaser, kinds, request);
        const int mode = request->isKick != 0 ? 3 : 2;
        // Each kind is tried until one yields an action. A kind that loses its skill draw is
        // skipped, and the next one still gets its turn.
        for (int i = 0; i < n && made == nullptr; ++i) {
            if (TouchKindAllowed(chaser, kinds[i], mode)) {
                made = request->isKick != 0 ? MakeKick(chaser, request, kinds[i]) : MakeShot(chaser, request, kinds[i]);
            }
        }
    }
    if (made == nullptr) {
        return false;
    }
    const float contact = made->touchTime;
    // A first action whose touch comes more than 1.2 s after the chaser's second time asks for a
    // new search for his team: with 10.0, a touch at 11.3 does and one at 11.1 does not. It must
    // run before SetAction, since it tests that he had no action.
    if (chaser->action == nullptr && !chaser->Has(BallChaser::kOwnFollowUp) && contact > chaser->secondTime + 1.2f &&
        chaser->player != nullptr && chaser->player->team != nullptr) {
        researchRequest[chaser->player->team->index & 1] = 1;
    }
    // The action is handed to the chaser before the maker's reference is dropped; the other way
    // round it could be destroyed before he gets it.
    chaser->SetAction(made);
    made->Release();
    changedThisFrame = 1;
    return true;
}

// ------------------------------------------------------------------ the decision

int BallChase::DecideArrival(BallChaser* chaser, int retry)
{
    if (chaser == nullptr) {
        return 0;
    }
    if (chaser->HasGivenUp()) {
        return 1;
    }
    AiBall* ball = ArrivalBall();
    if (ball != nullptr) {
        ball->UpdateIfStale();
        if (gAiGame->IsBallOutOfPlay() != 0 && ArrivalBallLeavesWithin(0.1f)) {
            return 1;
        }
    }
    PrReceiver* role = chaser->receiverRole;
    BallUserRequest* request = role != nullptr ? role->currentRequest : nullptr;
    if (request == nullptr) {
        return 0;
    }
    // A request on hold has used up its attempts and is not tried again. It counts as handled only
    // if it carries power.
    if (request->hold != 0) {
        return request->power > 0.0f ? 1 : 0;
    }
    BallUserRequest* queued = role->queuedRequest;
    // The check runs on a retry as well, because it may make the request immediate, but its
    // refusal is then ignored.
    if (!RequestStillValid(chaser, request, queued) && retry == 0) {
        if (request->isDive != 0) {
            chaser->DropAction();
            request->diveHandled = 1;
        }
        return 0;
    }
    if (request->immediate == 0 && !MayFirstTime(chaser)) {
        chaser->flags |= BallChaser::kNoFirstTime;
        request->immediate = 1;
    }
    bool prepared = false;
    // A retry gives up after five attempts; the frame-by-frame decision
    // counts on (the counter saturates).
    const int limit = retry != 0 ? 5 : 255;
    // The count lives in the request, so attempts from earlier frames add up and the fallbacks
    // below can depend on it. Within one call the loop goes on only for a timed request with
    // bounces left or a human's kick that just became immediate.
    while (request->attempts < limit) {
        ++request->attempts;
        if (PrepareAction(chaser, request)) {
            prepared = true;
            request->busy = 0;
            break;
        }
        // A kick that follows the player's own accepting control.
        const AiPlayer* p = chaser->player;
        const AiPlayerAction* own = p != nullptr ? p->action : nullptr;
        // His running control will accept the kick as its follow-up, so no new action is needed.
        // The request is reported as handled and left in place.
        if (request->immediate != 0 && chaser->Has(BallChaser::kPassChase) && chaser->Has(BallChaser::kOwnFollowUp) &&
            request->isKick != 0 && request->power > 0.15f && queued != nullptr && queued->isKick != 0 &&
            queued->power > 0.15f && IsA(own, PaControl::kClassId) != 0 &&
            static_cast<const PaControl*>(own)->AcceptsFollowUp()) {
            return 1;
        }
        if (chaser->Has(BallChaser::kIntoSpace) && chaser->windowKind == BallChaser::kWindowPassTime) {
            if (request->attempts > 1) {
                chaser->SetTouchWindow(BallChaser::kWindowOpen, 0.0f, reachTime, chaser->earliestTouch, 0.0f, -1.0f);
            } else {
                // After a first failed attempt the pass window is widened by 0.2 s on both sides:
                // 1.4 to 1.8 becomes 1.2 to 2.0.
                chaser->SetTouchWindow(BallChaser::kWindowOpen, 0.0f, chaser->earliestTouch - 0.2f,
                                       chaser->latestTouch + 0.2f, 0.0f, -1.0f);
            }
        }
        if (chaser->Has(BallChaser::kPassChase) && chaser->windowKind != BallChaser::kWindowOpen) {
            chaser->SetTouchWindow(BallChaser::kWindowOpen, 0.0f, reachTime, 9e20f, 0.0f, -1.0f);
        }
        if (request->immediate != 0) {
            break;
        }
        // Not yet immediate: the next bounce of the ball's flight.
        request->bounceSample = static_cast<std::int8_t>(request->bounceSample < 0 ? std::max(flightSegment, 0)
                                                                                  : request->bounceSample + 1);
        // With flight segment 2 and 5 samples, a fresh request moves to samples 2, 3 and 4 after
        // its first three failures. The fourth failure gives 5, which is past the end, and the
        // request turns immediate.
        if (request->bounceSample < FlightSamples() && !chaser->Has(BallChaser::kControlFollowUp)) {
            continue;
        }
        request->immediate = 1;
        // A human's kick is tried again at once as a first-time touch.
        if (!(chaser->IsHumanSide() && request->isKick != 0)) {
            break;
        }
    }
    if (!prepared) {
        // After more than three failed attempts in flight state 1 the kick is put on hold, and
        // later calls return early at the hold test.
        if (flightState == 1 && request->isKick != 0 && request->attempts > 3) {
            request->hold = 1;
            if (queued == nullptr) {
                request->fromShotButton = 1;
            }
        } else if (flightState != 1 && request->isMove == 0 && request->attempts > 2 && queued == nullptr) {
            // The failed kick or shot gives way to a plain move with no direction, made immediate.
            // The sprint is read before posting, and the new request is fetched from the role
            // again, as posting may change what the old pointer refers to.
            const int sprint = request->sprint;
            role->PostMoveRequest(Vec4{0.0f, 0.0f, 0.0f, 0.0f}, sprint, 1.0f);
            if (role->currentRequest != nullptr) {
                role->currentRequest->immediate = 1;
            }
        }
    }
    if (queued != nullptr) {
        chaser->flags |= BallChaser::kRoleGiven;
        if (queued->isMove != 0) {
            chaser->flags |= BallChaser::kOwnTouch;
        }
    } else {
        chaser->flags |= BallChaser::kOwnTouch;
    }
    // He cannot meet the ball and it is going out, so he just runs to the flight point. This
    // counts as handled even though no action was prepared.
    if (chaser->Has(BallChaser::kNoMeetingPoint) && ArrivalBallLeavesWithin(kNever)) {
        chaser->RunTo(flightPoint, 1.0f);
        return 1;
    }
    return prepared ? 1 : 0;
}

void BallChase::RefreshContact(int slot)
{
    BallChaser* chaser = slot >= 0 && slot < kSlots ? slots[slot] : nullptr;
    if (chaser == nullptr || chaser->receiverRole == nullptr) {
        return;
    }
    // An action already installed is left alone; only a chaser without one is decided on again.
    if (chaser->action != nullptr) {
        return;
    }
    PrReceiver* role = chaser->receiverRole;
    BallUserRequest* current = role->currentRequest;
    if (current == nullptr && role->queuedRequest != nullptr) {
        // The queued request is promoted and decided on from its start.
        current = role->queuedRequest;
        role->currentRequest = current;
        role->queuedRequest = nullptr;
        // The counters from its time in the queue must not carry over, or the promoted request
        // could start with its attempts already used up.
        current->lastSample = current->bounceSample = -1;
        current->attempts = 0;
        current->retry = 1;
        current->hold = 0;
        if (AiBall* ball = ArrivalBall()) {
            ball->UpdateIfStale();
        }
        // While the ball is in the air the promoted request waits. A later call finds it as the
        // current request and, if it is not busy, decides on it as a normal step instead of a
        // retry.
        if (!BallInFlight()) {
            DecideArrival(chaser, 1);
        }
    } else if (current != nullptr && current->busy == 0) {
        DecideArrival(chaser, 0);
    }
    chaser->notActive = 0;
}

// ------------------------------------------------------------------ aim

Vec4 BallChase::ChaserAimDirection(const BallChaser* chaser) const
{
    const PrReceiver* role = chaser != nullptr ? chaser->receiverRole : nullptr;
    if (role != nullptr && role->aimSet != 0) {
        return role->aimDirection;
    }
    const Vec4& d = flightDirection;
    const AiBall* ball = ArrivalBall();
    // Without a usable flight direction, or in possession mode 1, he aims from his start position
    // towards the ball; with no chaser or ball the result is a fixed direction along x.
    if (d.x * d.x + d.y * d.y + d.z * d.z <= 0.00001f || PossessionModeIsOne()) {
        return chaser != nullptr && ball != nullptr ? GroundUnit(chaser->startPosition, ball->GetPosition())
                                                    : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    }
    // A player who touched the ball last faces against its flight, every other chaser along it.
    return chaser != nullptr && chaser->Has(BallChaser::kLastToucher) ? Vec4{-d.x, -d.y, -d.z, 0.0f} : d;
}
