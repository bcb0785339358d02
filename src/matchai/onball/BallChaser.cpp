/*
 * Steers one player toward the ball and, once he has a one-touch action, carries it from approach
 * to start. The base runner turns a ball prediction into a meeting point and an arrival time, and
 * the chaser adds the action, state flags and a touch window. Each update advances the replan
 * timer, stops while the player is busy, then steps the action or, without one, decides whether
 * the run must be planned again. The run target, meeting point and arrival time belong together,
 * since later updates compare them with each other and with the clock. The touch window must be
 * set before an action is, because that is when the approach receives it.
 */
#include "matchai/onball/BallChaser.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/BallInterception.h"
#include "match/BallPrediction.h"
#include "match/MatchEnvironment.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PrReceiver.h"

#include <algorithm>
#include <cmath>

namespace {

// Height is ignored, so a ball in the air counts as lying on the ground below it. Limits compared
// with the result must be squared too: 0.1 here means about 0.32 units.
float GroundDistanceSquared(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Seconds the player needs to run to the point at the speed factor.
float RunTime(const AiPlayer* who, const Vec4& point, float speed)
{
    if (who == nullptr) {
        return InterceptRunner::kNever;
    }
    // The sprint bonus comes in at 0.8, so the speed jumps there: with runSpeed 6 and sprintBonus
    // 1.2, a factor of 0.7 gives 4.2 and 0.8 gives 5.76. The lower clamp keeps a tiny factor from
    // giving an endless run time.
    float top = who->runSpeed * (speed >= 0.8f ? who->sprintBonus : 1.0f) * std::clamp(speed, 0.15f, 1.0f);
    // Written as a negated comparison so that NaN also ends here, as do zero and negative speeds,
    // before the division.
    if (!(top > 0.0f)) {
        return InterceptRunner::kNever;
    }
    return std::sqrt(GroundDistanceSquared(point, who->position)) / top;
}

// Whether the player must be sent to the point: it moved from his target,
// or it is his target but he is not running (a target set while another
// motion played, such as a control's touch that ended short of the ball).
bool NeedsRunTo(AiPlayer* who, const Vec4& point)
{
    if (who->RetargetIfMoved(point, 0.66f) != 0) {
        return true;
    }
    // A player with an action of his own is left to it. Otherwise a missing plan counts the same
    // as one that is not locomotion.
    return who->action == nullptr &&
           (who->motionPlan == nullptr || who->motionPlan->GetParam(0) != MotionUnit::CServerSidePlan::kKindLocomotion);
}

}  // namespace

// ------------------------------------------------------------------ runner

InterceptRunner::InterceptRunner(AiPlayer* who) : player(who)
{
    if (who != nullptr) {
        startPosition = who->position;
    }
}

// The runner owns the interception; it may be null, which delete accepts.
InterceptRunner::~InterceptRunner() { delete interception; }

void InterceptRunner::Update() { replanTimer += AiFrameTime(); }

// Works out where and when the player meets the ball. With requestRun 0 the target and arrival
// time are still brought up to date but no run is asked for, which is how the chaser uses it under
// kKeeperHandles.
void InterceptRunner::Resolve(int requestRun)
{
    // Set before the outcome is known: it says that a solve was tried, not that a meeting point
    // was found.
    solved = 1;
    const float now = AiNow();
    BallPrediction* prediction = interception != nullptr ? interception->GetPrediction() : nullptr;
    // A prediction the ball has run past (it covers the first seconds after
    // a touch) has no meeting point left: the ball itself is the target.
    if (prediction != nullptr && prediction->FindFirstFutureEntry() < 0) {
        prediction = nullptr;
    }
    if (prediction == nullptr || player == nullptr) {
        // The ball itself is the target.
        arrivalTime = -1.0f;
        meetingPoint = gAiGame != nullptr ? gAiGame->GetBallPosition() : meetingPoint;
        if (player != nullptr && NeedsRunTo(player, meetingPoint)) {
            if (requestRun != 0) {
                player->RequestMoveTowards(0, 1, 6, 0, 1.0f, 1, nullptr, meetingPoint);
            }
        }
        if (player != nullptr) {
            // The estimate uses 0.8, the lowest factor that still earns the sprint bonus, although
            // the run is requested at 1.0. Without a player the time stays at -1, which
            // LetMissedPassGo reads as no time at all.
            arrivalTime = now + RunTime(player, meetingPoint, 0.8f);
        }
        replanTimer = 0.0f;
        return;
    }
    motionSubKind = 52;
    motionKind = 5;
    interception->Clear();
    // If the solver finds nothing, the former meeting point and arrival time stay as they were;
    // Replan notices this case through GetBest.
    if (interception->Solve() != 0 && interception->chosen >= 0) {
        const int entry = interception->chosen;
        meetingPoint = prediction->GetEntryPosition(entry);
        meetingPoint.w = 1.0f;
        // An entry already in the past counts as now, so the arrival time never lies before the
        // moment of solving.
        arrivalTime = now + std::max(0.0f, prediction->GetEntryTimeFromNow(entry));
        player->RetargetIfMoved(meetingPoint, 0.66f);
        if (requestRun != 0) {
            player->RequestMoveTowards(0, 1, 6, 0, 1.0f, 1, nullptr, meetingPoint);
        }
    }
    replanTimer = 0.0f;
}

// ------------------------------------------------------------------ chaser

BallChaser::BallChaser(AiPlayer* who) : InterceptRunner(who) {}

// Gives back the two counted references, the action and the held plan, before the base destructor
// deletes the interception.
BallChaser::~BallChaser()
{
    SetAction(nullptr);
    if (heldPlan != nullptr) {
        heldPlan->Release();
        heldPlan = nullptr;
    }
    // The role that ran this chase no longer points at it.
    if (receiverRole != nullptr && receiverRole->chaser == this) {
        // Cleared only while it still names this chaser, so a role that has moved on to another
        // one keeps it.
        receiverRole->chaser = nullptr;
    }
    receiverRole = nullptr;
}

float BallChaser::Draw()
{
    BallChase* chase = BallChase::Instance();
    return chase != nullptr ? chase->randomB.NextUnit() : AiRandom::gFloats.NextUnit();
}

// Swaps the action, holding one reference on the current one; null just lets go. A new action also
// takes over the run: its touch position and time replace the solved meeting point and arrival
// time.
void BallChaser::SetAction(PaOneTime* next)
{
    // Setting the same action again must do nothing, or its reference would be released before
    // being taken again and its follow clock would restart.
    if (next == action) {
        return;
    }
    if (action != nullptr) {
        PaOneTime* old = action;
        // The member is emptied before Release, so it never points at an object whose last
        // reference may just have gone.
        action = nullptr;
        // An action that is the player's own now ends its own way; one that
        // never started is only let go.
        if (player != nullptr && player->action != old) {
            old->chaseBound = 0;
            old->chaseFollowing = 0;
        }
        old->Release();
    }
    // 2 means that nothing is followed, 1 that the approach is being followed, and 0 that
    // StepAction may aim it again.
    approachState = 2;
    if (next == nullptr) {
        return;
    }
    next->AddRef();
    action = next;
    meetingPoint = next->touchPosition;
    meetingPoint.w = 1.0f;
    arrivalTime = next->touchTime;
    if (player != nullptr) {
        player->RetargetIfMoved(meetingPoint, 0.66f);
        if (BallChaseTimingTable* table = BallChaseTimingTable::Instance()) {
            // Books a slot of 0.03 s either side of the touch: a touch at 12.50 takes 12.47 to
            // 12.53.
            table->Register(player, arrivalTime - 0.03f, arrivalTime + 0.03f);
        }
    }
    ChaseApproach* approach = next->GetApproach();
    // chaseBound makes this happen once per binding. The window has to be handed over before
    // Start.
    if (next->chaseBound == 0 && approach != nullptr) {
        if (approach->WantsWindow()) {
            approach->SetWindow(earliestTouch, latestTouch);
        }
        approach->Start();
        next->chaseBound = 1;
    }
    approachState = 1;
    followSince = AiNow();
}

// Sends him to a given point, bypassing the solver. The 0.8 switch in the request matches the one
// in RunTime, so the arrival time counts the sprint bonus in the same cases.
void BallChaser::RunTo(const Vec4& point, float speed)
{
    if (player == nullptr) {
        return;
    }
    player->RetargetIfMoved(point, 0.2f);
    player->RequestMoveTowards(0, speed >= 0.8f ? 1 : 0, 6, 0, speed, 1, nullptr, point);
    arrivalTime = AiNow() + RunTime(player, point, speed);
    meetingPoint = point;
}

void BallChaser::Replan(int force)
{
    // Update calls this with 0 on many frames, but a fresh solve happens only once the last is
    // over 0.75 s old; in between, only the flags below are refreshed.
    if (replanTimer > 0.75f || force == 1) {
        Resolve(Has(kKeeperHandles) ? 0 : 1);
    }
    flags &= ~kMeetingOffPitch;
    if (Has(kPassReceiver) || solved == 0) {
        return;
    }
    // Without a prediction the ball itself is the target, which always counts as a run. Only a
    // prediction with no best point does not.
    const bool offersRun = interception == nullptr || interception->GetPrediction() == nullptr ||
                           interception->GetBest() != nullptr;
    if (!offersRun) {
        // No point he can reach: he follows the ball.
        flags |= kNoMeetingPoint;
        if (player != nullptr && gAiGame != nullptr && !Has(kKeeperHandles)) {
            const Vec4 ball = gAiGame->GetBallPosition();
            if (NeedsRunTo(player, ball)) {
                player->RequestMoveTowards(0, 0, 6, 0, 0.7f, 1, nullptr, ball);
            }
        }
        return;
    }
    flags &= ~kNoMeetingPoint;
    if (const Pitch* pitch = Pitch::Instance()) {
        if (!pitch->Contains(meetingPoint, 0, 1.0f)) {
            flags |= kMeetingOffPitch;
        }
    }
}

void BallChaser::DropAction()
{
    if (action == nullptr) {
        return;
    }
    if (!Has(kActionStarted)) {
        SetAction(nullptr);
        // The stand request ends the run toward the abandoned touch; a busy player is not sent
        // one.
        if (!Has(kBusy) && player != nullptr) {
            player->RequestStand(0, 0, 0);
        }
    } else {
        // Started: the action is the player's; the chaser lets it go.
        SetAction(nullptr);
    }
}

// Asking also tidies up: once the player has no action, or his one-time action is past contact,
// the busy flag is cleared and the held plan released. He can thus chase again while the end of
// that action still plays.
bool BallChaser::IsBusy()
{
    if (!Has(kBusy)) {
        return false;
    }
    const AiPlayerAction* own = player != nullptr ? player->action : nullptr;
    bool still = own != nullptr;
    if (still && IsA(own, AiClassId::PAONETIME) != 0 &&
        (static_cast<const PaOneTime*>(own)->oneTimeFlags & PaOneTime::kContactOver) != 0) {
        still = false;
    }
    if (!still) {
        flags &= ~kBusy;
        if (heldPlan != nullptr) {
            heldPlan->Release();
            heldPlan = nullptr;
        }
    }
    return still;
}

// Tolerates one mismatch between the player's plan and the held one. The first such call still
// returns true, a second in a row returns false, and a match in between resets the count.
bool BallChaser::StillHolds()
{
    if (!Has(kBusy)) {
        return true;
    }
    if (player != nullptr && heldPlan != nullptr && player->motionPlan == heldPlan) {
        turnedAway = 0;
        return true;
    }
    if (turnedAway == 0) {
        turnedAway = 1;
        return true;
    }
    return false;
}

void BallChaser::HoldPlan()
{
    MotionUnit::CServerSidePlan* plan = player != nullptr ? player->motionPlan : nullptr;
    if (plan != nullptr) {
        // The new reference is taken before the old is released, so holding the same plan again
        // cannot drop its count to zero in between.
        plan->AddRef();
    }
    if (heldPlan != nullptr) {
        heldPlan->Release();
    }
    heldPlan = plan;
}

// Shifts his run target half a unit directly away from the other chaser's player. With him at (3,
// 4) and the other at (0, 0), the distance is 5 and the target moves by (0.3, 0.4).
void BallChaser::SideStep(const BallChaser* other)
{
    if (other == nullptr || other->player == nullptr || player == nullptr || other == this) {
        return;
    }
    const float now = AiNow();
    if (now - lastSideStep < 0.1f) {
        return;
    }
    // A started action, or one that does not wait for the ball, keeps its point.
    if (action != nullptr && (Has(kActionStarted) || action->WaitsForBall() == 0)) {
        return;
    }
    const float dx = player->position.x - other->player->position.x;
    const float dz = player->position.z - other->player->position.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // Two players on the same spot give no direction to step in, and the division below would
    // fail.
    if (!(len > 1e-5f)) {
        return;
    }
    lastSideStep = now;
    const Vec4 point{player->target.x + 0.5f * dx / len, player->target.y, player->target.z + 0.5f * dz / len,
                     1.0f};
    player->RetargetIfMoved(point, 0.0f);
    player->RequestMoveTowards(0, 0, 6, 0, 1.0f, 1, nullptr, point);
    if (action != nullptr) {
        action->meetingPoint = point;
    }
}

bool BallChaser::IsHumanSide() const
{
    if (player == nullptr) {
        return false;
    }
    if (player->IsHumanControlled() != 0) {
        return true;
    }
    bool teamHasPad = false;
    if (player->team != nullptr) {
        for (const AiPlayer* mate : player->team->players) {
            teamHasPad = teamHasPad || (mate != nullptr && mate->IsHumanControlled() != 0);
        }
    }
    // With a human on the team, his computer-run mates count as the human side too, except under
    // the receiver and keeper flags.
    return teamHasPad && !Has(kPassReceiver | kKeeperHandles);
}

bool BallChaser::IsActionDue() const
{
    if (Has(kActionStarted)) {
        return true;
    }
    if (action == nullptr || action->WaitsForBall() != 0) {
        return false;
    }
    const float t = action->TimeToTouch();
    const float n = notActive != 0 ? 2.0f : 1.0f;
    // Due when the touch falls within the coming frame, or within two when notActive is set: at
    // 0.02 s a frame, up to 0.02 or 0.04. The small tolerance absorbs rounding; a touch further in
    // the past is not due.
    return t >= -0.00001f && t <= AiFrameTime() * n + 0.00001f;
}

void BallChaser::GiveUp(float delay)
{
    if (player != nullptr && player->action != nullptr) {
        return;
    }
    // Dropping may request a stand, so the slow move below has to be requested after it. A draw of
    // 0.5 gives that move a speed factor of 0.27.
    DropAction();
    giveUpTime = AiNow() + delay;
    if (player != nullptr) {
        player->RequestMove(0, 0, 6, 0, 0.15f + Draw() * 0.24f);
    }
}

// Needs a non-null action, which Update checks before calling.
void BallChaser::StepAction(float now)
{
    if (Has(kActionStarted) || player == nullptr) {
        return;
    }
    if (action->IsReady() == 0) {
        action->Prepare();
    }
    // Asked again after Prepare, so an action that becomes ready starts in the same update. The
    // flag goes up before Start, so anything run from there already sees the action as started.
    if (action->IsReady() != 0) {
        flags |= kActionStarted;
        action->Start();
        return;
    }
    // The approach of an action that waits.
    ChaseApproach* approach = action->GetApproach();
    if (approach == nullptr) {
        return;
    }
    if (approach->HasGivenUp()) {
        // The approach was obtained from the action, so it must not be used once the action is
        // dropped.
        DropAction();
        Resolve(Has(kKeeperHandles) ? 0 : 1);
        return;
    }
    if (approachState == 1) {
        // Both limits must pass. Followed since 10.0 with arrival at 14.0, the state turns to 0
        // just after 15.0; with arrival at 16.0, only after 16.3. Aiming again waits for a later
        // update.
        if (now - followSince > 5.0f && arrivalTime < now - 0.3f) {
            approachState = 0;
        }
        return;
    }
    if (approachState != 0 || !approach->IsReady()) {
        return;
    }
    const int mode = player->team != nullptr ? player->team->possessionMode : -1;
    // replanTimer keeps growing while an action is stepped, so this spaces attempts more than two
    // frames apart.
    if (replanTimer > 2.0f * AiFrameTime() &&
        (mode == 1 || GroundDistanceSquared(player->position, meetingPoint) <= 0.1f || action->AcceptsReaim() != 0)) {
        replanTimer = 0.0f;
        meetingPoint = action->touchPosition;
        meetingPoint.w = 1.0f;
        arrivalTime = action->touchTime;
        player->RetargetIfMoved(meetingPoint, 0.66f);
        approachState = 1;
        followSince = now;
    }
    if (action->chaseFollowing == 0) {
        approach->Start();
        action->chaseFollowing = 1;
    }
}

bool BallChaser::ResumeAfterEndedAction()
{
    // Applies only when the action was started, has exited and is no longer the player's own.
    if (action == nullptr || !Has(kActionStarted) || (action->flags & AiCharacterBehaviour::kExited) == 0 ||
        (player != nullptr && player->action == action)) {
        return false;
    }
    // His action ended without the ball (its motion ran out short of the
    // touch, the ball went past him): he chases on. Held to its old point
    // he stood where the ball had gone by, while it rolled on and lay for
    // nobody.
    flags &= ~kActionStarted;
    // The order matters: LetMissedPassGo refuses while an action is set and needs the old arrival
    // time, which Replan overwrites. Replan in turn stops early for a pass receiver, so that flag
    // has to be settled first.
    SetAction(nullptr);
    LetMissedPassGo(AiNow());
    Replan(1);
    return true;
}

// Returns true only in the call that removes the receiver flag, so the caller replans once for it.
// An arrival time of kNever or below zero cannot be missed.
bool BallChaser::LetMissedPassGo(float now)
{
    if (!Has(kPassReceiver) || action != nullptr || arrivalTime == kNever || arrivalTime < 0.0f ||
        arrivalTime + kMissedPassGrace >= now) {
        return false;
    }
    // The pass went by him at his meeting time: he chases it on as a loose
    // ball. Kept as its receiver he stayed where the pass was to meet him
    // until the ball had stopped, far off.
    flags &= ~kPassReceiver;
    return true;
}

void BallChaser::Update()
{
    InterceptRunner::Update();
    if (IsBusy()) {
        return;
    }
    const float now = AiNow();
    if (action != nullptr) {
        StepAction(now);
        return;
    }
    if (LetMissedPassGo(now)) {
        Replan(1);
        return;
    }
    if (Has(kIntoSpace) && arrivalTime != kNever && arrivalTime < now) {
        // kNever marks the time as spent, so later updates pass both this test and the own-touch
        // wait below and can reach Replan.
        arrivalTime = kNever;
        return;
    }
    // A follow-up of his own side's touch keeps its point until his
    // arrival time; past it the ball has not come and he plans again, as
    // he does without one (a run into space whose time has passed).
    if (Has(kOwnTouch) && arrivalTime >= now && arrivalTime != kNever) {
        return;
    }
    // On his way there: running (a locomotion still under way) with the
    // meeting point as his target. One who came to rest there after his
    // arrival time has been passed by the ball and plans again.
    const bool movingThere = player != nullptr && player->motionPlan != nullptr &&
                             player->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindLocomotion &&
                             GroundDistanceSquared(player->velocity, Vec4{0.0f, 0.0f, 0.0f, 0.0f}) > 0.01f &&
                             GroundDistanceSquared(player->target, meetingPoint) < 1e-6f;
    if (movingThere && arrivalTime < now) {
        return;
    }
    Replan(0);
}

// ------------------------------------------------------------------ windows

void BallChaser::SetTouchWindow(int kind, float reference, float earliest, float latest, float spread,
                                float reachTime)
{
    // The spread widens the late side slightly more than the early one: 2.0 for both ends with a
    // spread of 0.05 becomes 1.91 to 2.11.
    if (spread != 0.0f) {
        latestTouch = latest + latest * spread * 1.1f;
        earliestTouch = earliest - earliest * spread * 0.9f;
    } else {
        latestTouch = latest;
        earliestTouch = earliest;
    }
    // An open window arrives with -9e20 as its start, and this turns it into 0.2.
    if (earliestTouch <= -9e20f || earliestTouch < 0.2f) {
        earliestTouch = 0.2f;
    }
    // Nothing may start before the reference. For 1.5 and a latest touch of 1.55, the window
    // becomes 1.5 to 1.7.
    if (reference > earliestTouch) {
        earliestTouch = reference;
        if (latestTouch < reference + 0.1f) {
            latestTouch = reference + 0.2f;
        }
    }
    if (latestTouch < 0.31f) {
        latestTouch = 0.31f;
    }
    windowKind = kind;
    // -1 stands for no reach time. Otherwise the start moves up to it, and the end follows only if
    // overtaken: 1.5 to 1.7 with a reach time of 1.8 becomes 1.8 to 1.9.
    if (reachTime != -1.0f && reachTime > earliestTouch) {
        earliestTouch = reachTime;
        if (reachTime > latestTouch) {
            latestTouch = reachTime + 0.1f;
        }
    }
}

void BallChaser::ChooseTouchWindow(const BallChaser* partnerChaser, float reference, float reachTime)
{
    // The first choice stands; later calls change nothing while a window kind is set.
    if (windowKind != kWindowNone) {
        return;
    }
    const AiGame* game = gAiGame;
    const AiPlayerAction* last = game != nullptr ? game->GetBallNewestTouch() : nullptr;
    const PaPass* pass = IsA(last, AiClassId::PAPASS) != 0 ? static_cast<const PaPass*>(last) : nullptr;
    if (Has(kIntoSpace) && pass != nullptr) {
        const float planned = pass->travelTime;
        SetTouchWindow(kWindowPassTime, reference, planned, planned, 0.05f, reachTime);
        return;
    }
    // The null test on pass must come before the use of game: a pass can only have been found
    // through a valid game.
    if (Has(kSpecialPass | kOwnFollowUp | kPassReceiver) || pass == nullptr || partnerChaser != nullptr ||
        game->GetBallTouchKind() != 0) {
        SetTouchWindow(kWindowOpen, reference, -9e20f, 9e20f, 0.0f, reachTime);
        return;
    }
    const MatchEnvironment* env = MatchEnvironment::Instance();
    if (env != nullptr && env->GetGameStateId() == AiClassId::GSKICKOFF && env->GetGameStateTimeActive() < 1.0f) {
        SetTouchWindow(kWindowOpen, reference, -9e20f, 9e20f, 0.0f, reachTime);
        return;
    }
    // A squared distance; with no opponents it stays huge, which selects the flight-time window
    // for any positive flight.
    float nearest = 3e10f;
    if (player != nullptr && player->team != nullptr) {
        if (const AiTeam* opponents = player->team->GetOpponents()) {
            for (const AiPlayer* o : opponents->players) {
                if (o != nullptr) {
                    nearest = std::min(nearest, GroundDistanceSquared(o->position, player->position));
                }
            }
        }
    }
    const float flight = pass->travelTime;
    // Squared distance per second of flight. For a 2 s flight, an opponent 4 units away gives 8
    // and a window of 1.55 to 2.55, while one 3 units away gives 4.5 and leaves it open. Testing
    // flight first avoids dividing by zero.
    if (flight > 0.0f && nearest / flight > 6.0f) {
        SetTouchWindow(kWindowFlightTime, reference, flight, flight, 0.25f, reachTime);
    } else {
        SetTouchWindow(kWindowOpen, reference, -9e20f, 9e20f, 0.0f, reachTime);
    }
}

// ------------------------------------------------------------------ skill

float BallChaser::SkillFactorFor(int matchKind, int stage, int goalDifference)
{
    static constexpr float kStage[11] = {0.0f, 0.1f, 0.1f, 0.1f, 0.15f, 0.17f, 0.2f, 0.2f, 0.24f, 0.3f, 0.4f};
    // The kind and the stage come from the match's record: an exhibition
    // match may carry anything, so neither indexes a table unchecked.
    float f = 0.1f;
    switch (matchKind) {
    case 2: f = 0.3f; break;
    case 3: f = 0.2f; break;
    case 4: f = 0.4f; break;
    default: break;
    }
    // Other kinds stay at 0.1 and ignore the stage. Kind 3 at stage 5 gives 0.2 + 0.17 = 0.37, and
    // a one-goal difference raises that to about 0.39.
    if (matchKind >= 2 && matchKind <= 4) {
        f += kStage[std::clamp(stage, 0, 10)];
    }
    // Negative means his team is behind. Close scores raise the factor and wide ones lower it,
    // faster when behind: five down multiplies by 0.91, four up by 0.96.
    const int d = goalDifference;
    if (d == -1 || d == 1) {
        f *= 1.05f;
    } else if (d == -2) {
        f *= 1.1f;
    } else if (d < -2) {
        f *= 1.0f - static_cast<float>(-d - 2) * 0.03f;
    } else if (d > 1) {
        f *= 1.0f - static_cast<float>(d - 2) * 0.02f;
    }
    // A deficit of 36 or more would make the factor negative, hence the lower bound.
    return std::clamp(f, 0.0f, 1.0f);
}

float BallChaser::GetSkillFactor()
{
    // Worked out on first use and then kept, so goals scored later do not change it for this
    // chaser.
    if (skillFactor != -9e20f) {
        return skillFactor;
    }
    int difference = 0;
    if (player != nullptr && player->team != nullptr) {
        const int home = gMatchAdmin.m_HomeGoals;
        const int away = gMatchAdmin.m_AwayGoals;
        difference = player->team->index == 0 ? home - away : away - home;
    }
    skillFactor = SkillFactorFor(gMatchAdmin.m_RoundType, gMatchAdmin.m_SeasonStage, difference);
    return skillFactor;
}

float BallChaser::OutOfPlayChanceFor(int zone, float random)
{
    switch (zone) {
    case 4: return 1.0f;
    case 5: return 0.6f + random * 0.2f;
    case 6: return 0.1f;
    case 7: return 0.1f + random * 0.1f;
    // -1 means that the zone has no chance attached, which the caller tells apart from a real one
    // by its sign.
    default: return -1.0f;
    }
}

float BallChaser::GetOutOfPlayChance()
{
    // Kept after the first call, so the random part is drawn once and the answer stays steady. A
    // result of -1 is kept as well, since it differs from the unset value.
    if (outOfPlayChance != -9e20f) {
        return outOfPlayChance;
    }
    const AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
    int zone = ball != nullptr ? ball->exitKind : -1;
    if (zone >= 0 && player != nullptr && player->team != nullptr && player->team->index == 1) {
        // Turns the eight zones half way round for team 1, so that both teams share one table: its
        // zone 1 is read as 5, and 5 as 1.
        zone = (zone + 4) % 8;
    }
    float chance = OutOfPlayChanceFor(zone, Draw());
    if (chance >= 0.0f && !IsHumanSide()) {
        // Only the computer side is scaled by skill: a factor of 0.37 gives a multiplier of about
        // 0.57, so a chance of 0.6 drops to about 0.34.
        chance = std::clamp(chance * (GetSkillFactor() * 0.66f + 0.33f), 0.0f, 1.0f);
    }
    outOfPlayChance = chance;
    return chance;
}
