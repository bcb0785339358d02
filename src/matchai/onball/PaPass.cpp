/*
 * Carries a pass from its construction through the kick to the ball's launch, while steering the
 * player meant to receive it. Enter and each Step register an announced pass with the team's
 * tracker and, until the kick, refresh the receiver: check him, give him a receiver role, send him
 * running towards launchTarget. The fields contactPoint, launchTarget and travelTime link the
 * parts: the kick motion and the run read the first two, and the flight prediction needs the last
 * two set beforehand. LaunchBall settles them one final time, computes the launch record and hands
 * it to the ball. The receiver's role points back to the pass, so the ways out of a pass clear
 * that link before the pass goes away.
 */
#include "matchai/onball/PaPass.h"

#include "anim/ServerSidePlan.h"
#include "foundation/Clock.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallPhysics.h"
#include "match/BallTrajectory.h"
#include "foundation/EventManager.h"
#include "match/MatchClock.h"
#include "match/MatchEventRecords.h"
#include "match/PlayerAbilities.h"
#include "match/PlayerSelector.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/PassPlayPlan.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/onball/TeamPassTracker.h"
#include "matchai/team/openplay/TeamShape.h"

#include <cmath>

namespace {

// Height is left out, so a ball in the air above a player counts as distance 0 from him.
float GroundDistance(const Vec4& a, const Vec4& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The match clock's whole frames.
int ClockFrameCount()
{
    const MatchClock* clock = MatchClock::Instance();
    return clock != nullptr ? clock->frames : 0;
}

}  // namespace

int PaPass::ms_Launches = 0;

// A player without abilities gets the reaction time of the lowest skill, so callers need no null
// check of their own.
float ReceiverReactionFor(const AiPlayer* player)
{
    if (player == nullptr || player->abilities == nullptr) {
        return PassPlayPlan::ms_ReactionTime.VarForMinSkill;
    }
    return PassPlayPlan::ms_ReactionTime.Evaluate(*player->abilities);
}

PaPass::PaPass(AiCharacter* owner) : PaOneTime(owner)
{
    SetClass(AiClassId::PAPASS);
    oneTimeFlags |= kPreview;
    passFlags &= ~kMotionReplaced;
    // A virtual call inside a constructor runs this class's own ReadSkill, even when a derived
    // pass is being built; a derived override has to be called again once that object exists.
    ReadSkill();
}

PaPass::~PaPass() { SetPlayPlan(nullptr, false); }

AiPlayer* PaPass::GetPasser() const
{
    return IsA(owner, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(owner) : nullptr;
}

// The attack runs opposite to the team's end sign. Without a passer or team the answer is +1, so
// callers can multiply by it in any case.
float PaPass::AttackSign() const
{
    const AiPlayer* p = GetPasser();
    return p != nullptr && p->team != nullptr ? -p->team->GetEndSign() : 1.0f;
}

// Having no game at all counts as open play; only a set-piece game state answers false.
bool PaPass::IsOpenPlay()
{
    const AiGame* game = gAiGame;
    return game == nullptr || IsA(game->gameState, AiClassId::GSSETPIECE) == 0;
}

bool PaPass::IsThroughPass() const { return IsA(this, AiClassId::PATHROUGHGROUNDPASS) != 0; }
bool PaPass::IsAirPass() const { return IsA(this, AiClassId::PAAIRPASS) != 0; }
bool PaPass::IsCross() const { return IsA(this, AiClassId::PACROSS) != 0; }

void PaPass::ReadSkill()
{
    const AiPlayer* p = GetPasser();
    const std::uint8_t* a = p != nullptr ? p->GetAttributes() : nullptr;
    // This is the mean of the two attribute bytes divided by 100: values 80 and 60 give 140 *
    // 0.005 = 0.7. A passer without attributes counts as 0.5.
    skillFactor = a != nullptr ? (static_cast<float>(a[10]) + static_cast<float>(a[11])) * 0.005f : 0.5f;
}

void PaPass::SetPlayPlan(PlayPlan* next, bool owned)
{
    // Handing over the plan already held must not delete it. Ownership can only be gained here:
    // passing false for an owned plan leaves it owned, so it is still deleted later.
    if (next == playPlan) {
        ownsPlayPlan = ownsPlayPlan || owned;
        return;
    }
    if (ownsPlayPlan) {
        delete playPlan;
    }
    playPlan = next;
    ownsPlayPlan = owned && next != nullptr;
}

// ------------------------------------------------------------ the member's answers

float PaPass::DistanceForRange(const float range[2]) const
{
    // -9e20 marks a range that was never set, and only its low end is tested. A set range answers
    // its middle, so 10 to 30 gives 20.
    if (range[0] == -9e20f) {
        return 15.0f;
    }
    return 0.5f * (range[0] + range[1]);
}

void PaPass::RangeForDirection(const Vec4& direction, float out[2]) const
{
    (void)direction;
    // Each end falls back on its own: a low end of 12 with an unset high end gives 12 to 35.
    out[0] = targetRange[0] != -9e20f ? targetRange[0] : 5.0f;
    out[1] = targetRange[1] != -9e20f ? targetRange[1] : 35.0f;
}

// A flat average speed of 20 per second: a distance of 30 takes 1.5 s. FlightTimeFor and the base
// GetTravelTime both end up here, so an override changes all three.
float PaPass::TravelTime(float distance) { return distance / 20.0f; }

float PaPass::FlightTimeFor(float distance) { return TravelTime(distance); }

void PaPass::SetSpin() { spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f}; }

bool PaPass::PredictFlight(BallLaunch& record, BallTrajectory& body)
{
    // A pass through the air rises and comes down on its target at the
    // travel time; one the air models do not cover is solved as any pass.
    if (IsAirPass() && BallPhysics::PredictAirPassFlight(record, launchTarget, spin, 0, body, travelTime)) {
        return true;
    }
    return BallPhysics::PredictPassFlight(record, launchTarget, spin, 0, body, travelTime);
}

bool PaPass::PlanFlight(BallLaunch& record, BallTrajectory& body)
{
    // PredictFlight reads travelTime and spin from the fields, so both must be stored before it is
    // called.
    travelTime = GetTravelTime(GroundDistance(contactPoint, launchTarget));
    SetSpin();
    return PredictFlight(record, body);
}

// Unlike PlanFlight, this does not choose a travel time; it uses the one already stored, which
// LaunchBall sets just before. The prediction is made in the ball's own trajectory body.
void PaPass::ComputeLaunch(BallLaunch& record)
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    SetSpin();
    if (!PredictFlight(record, game->ball->body)) {
        // No flight model answer: a straight kick along the aim.
        const Vec4 v = LaunchVelocity();
        game->ball->body.MakeLaunch(record, v);
    }
}

void PaPass::SetAimSpread(float power)
{
    (void)power;
    const AiPlayer* p = GetPasser();
    const bool taker = p != nullptr && IsA(p->role, AiClassId::PRSETPIECETAKER) != 0;
    const float lo = taker ? 2.0f : 10.0f;
    const float hi = taker ? 5.0f : 20.0f;
    const float e = PassErrorFactor();
    // The error factor slides the spread between lo and hi degrees, then converts it to radians. A
    // factor of 0.5 gives 15 degrees (about 0.26) in general, but 3.5 degrees (about 0.06) for a
    // set-piece taker.
    aimSpread = (e * (hi - lo) + lo) * 0.017453292f;
}

// ------------------------------------------------------------ the kick motion

int PaPass::BuildKickMotion(float time)
{
    Plan* kick = NewOwnerPlan(1, kickKind);
    if (kick == nullptr) {
        return 0;
    }
    kick->SetParam(2, 0);
    kick->kickTarget = launchTarget;
    kick->SetPresent(Plan::kPresentKickTarget);
    kick->SetParam(19, HeightClass());
    kick->SetParam(10, (oneTimeFlags & kNotPossessor) != 0 ? 6 : 5);
    kick->destination = contactPoint;
    kick->SetPresent(Plan::kPresentDestination);
    // The plan stores contact as a clock time, while the argument counts seconds from now. Zero,
    // negative and look-ahead values carry no usable moment, so the contact time is then left
    // unset.
    if (time > 0.0f && time < kLookAheadTime) {
        kick->contactTime = AiNow() + time;
        kick->SetPresent(Plan::kPresentContactTime);
    }
    return StartContactPlan(kick);
}

int PaPass::EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                              Plan** trial)
{
    (void)search;
    (void)entry;
    // Only times from 0 to 0.15 are refused; a negative time passes this test and goes on to the
    // trial.
    if (timeFromNow >= 0.0f && timeFromNow <= 0.15f) {
        return 0;
    }
    int inTime = 0;
    Plan* kick = StartKickTrial(point, timeFromNow, 1, -1, HeightClass(), &inTime);
    if (kick == nullptr) {
        return 0;
    }
    // Every candidate that yields a trial overwrites contactPoint, so the field holds the latest
    // one tried. A kick that is not in time still answers 3; only the kKickInTime flag tells the
    // two cases apart.
    contactPoint = point;
    oneTimeFlags = inTime != 0 ? (oneTimeFlags | kKickInTime) : (oneTimeFlags & ~kKickInTime);
    *trial = kick;
    return 3;
}

void PaPass::FillCandidateMotion(Plan* chosen)
{
    if (chosen == nullptr) {
        return;
    }
    // These parameters match the ones BuildKickMotion sets, so a motion chosen from the candidates
    // carries the same height class as one built directly.
    chosen->SetParam(2, 0);
    chosen->SetParam(19, HeightClass());
    FillKickPlan(chosen);
}

float PaPass::TimeToKick() const
{
    if (plan == nullptr) {
        return kLookAheadTime;
    }
    // A possessor, or a pass with a role record, asks the motion plan for the time left. If the
    // plan gives no answer, its stored contact time is used, where a negative value means unset:
    // contact at 12.4 with the clock at 12.0 leaves 0.4 s. Other passers count down to touchTime.
    // Moments already past answer 0, never a negative time.
    if ((oneTimeFlags & kNotPossessor) == 0 || (oneTimeFlags & kRoleRecord) != 0) {
        float t = 0.0f;
        if (!GetPlanAnswers().getFloat(plan, 6, &t)) {
            if (plan->contactTime >= 0.0f) {
                const float left = plan->contactTime - AiNow();
                return left > 0.0f ? left : 0.0f;
            }
            return kLookAheadTime;
        }
        return t > 0.0f ? t : 0.0f;
    }
    const float left = touchTime - AiNow();
    return left > 0.0f ? left : 0.0f;
}

// ------------------------------------------------------------ entering and stepping

void PaPass::Announce(int index, int wait)
{
    // A negative startTime means the action has not started. Then only a plain ground pass with a
    // receiver may be announced; the announcement is kept in the flags and registered later by
    // Enter or StepPass.
    if (startTime < 0.0f && !(receiver != nullptr && GetClassId() == AiClassId::PAGROUNDPASS)) {
        return;
    }
    passIndex = index;
    passFlags |= kAnnounced;
    passFlags &= ~kRegistered;
    passFlags = wait != 0 ? (passFlags | kWaits) : (passFlags & ~kWaits);
    // A pass that waits keeps its contact open, and one that does not wait has it marked over, so
    // kWaits and kContactOver are set as opposites here.
    oneTimeFlags = wait != 0 ? (oneTimeFlags & ~kContactOver) : (oneTimeFlags | kContactOver);
    if (startTime >= 0.0f) {
        Register();
    }
}

void PaPass::Register()
{
    AiPlayer* passer = GetPasser();
    // Leaving early keeps kAnnounced set, so StepPass tries the registration again on later steps
    // until a tracker is there.
    if (passer == nullptr || passer->team == nullptr || passer->team->passTracker == nullptr) {
        return;
    }
    passer->team->passTracker->StartPass(passIndex, passer, receiver);
    passFlags |= kRegistered;
    passFlags &= ~kAnnounced;
    if (passer->pad != nullptr && (passFlags & kWaits) != 0) {
        announceTime = AiNow();
    }
}

void PaPass::Enter()
{
    PaOneTime::Enter();
    oneTimeFlags = (oneTimeFlags & kNotPossessor) == 0 ? (oneTimeFlags | kPreview) : (oneTimeFlags & ~kPreview);
    AiPlayer* passer = GetPasser();
    if ((passFlags & kReturnPass) != 0) {
        if (receiver == nullptr) {
            if (passer != nullptr && passer->team != nullptr && passer->team->passTracker != nullptr) {
                passer->team->passTracker->Clear(0);
            }
            oneTimeFlags |= kContactOver;
            // Dropping kAnnounced as well keeps the Register call at the end of Enter from
            // starting a pass that has no receiver.
            passFlags &= ~(kRegistered | kAnnounced);
        } else {
            // In a return pass the receiver may still be in his own ground pass. Marking that
            // contact as over comes before UpdateReceiver, which then starts guiding him for this
            // one.
            if (IsA(receiver->action, AiClassId::PAGROUNDPASS) != 0) {
                static_cast<PaOneTime*>(receiver->action)->oneTimeFlags |= kContactOver;
            }
            UpdateReceiver();
        }
    }
    if (IsAnnounced()) {
        Register();
    }
}

int PaPass::Step()
{
    // The pass's own bookkeeping comes first, so the base step already sees flags set here, such
    // as kContactOver.
    StepPass();
    return PaOneTime::Step();
}

void PaPass::StepPass()
{
    if ((oneTimeFlags & kTimed) != 0) {
        return;
    }
    if (IsAnnounced()) {
        Register();
    }
    if ((passFlags & kRegistered) != 0 && (passFlags & kEndedWithoutKick) == 0) {
        // Once the role record is decided, its wait value replaces the one given to Announce, and
        // it is read again on each step until the pass stops waiting.
        if ((oneTimeFlags & kRoleRecord) != 0 && roleRecord != nullptr && roleRecord->decided != 0) {
            passFlags = roleRecord->wait != 0 ? (passFlags | kWaits) : (passFlags & ~kWaits);
        }
        // A registered pass that does not wait counts as played for the team without a kick.
        // kEndedWithoutKick closes the enclosing test, so this happens once per pass.
        if ((passFlags & kWaits) == 0) {
            AiPlayer* passer = GetPasser();
            if (passer != nullptr && passer->team != nullptr) {
                passer->team->passPlayed = 1;
            }
            passFlags |= kEndedWithoutKick;
            oneTimeFlags |= kContactOver;
        }
    }
    if (!HasKicked()) {
        UpdateReceiver();
    }
}

void PaPass::Exit()
{
    AiPlayer* passer = GetPasser();
    if ((passFlags & kEndedWithoutKick) != 0 && passer != nullptr && IsA(passer->pendingRole, AiClassId::PRDEFAULT) != 0) {
        passer->ClearPendingRole();
    }
    if (!HasKicked()) {
        ReleaseReceiver();
    }
    // After a kick the receiver is not released and keeps his role, but the role's pointer to this
    // pass still has to be cleared because the pass is ending. Before a kick, ReleaseReceiver has
    // already done so and this call finds no receiver.
    DetachReceiverRole();
    SetPlayPlan(nullptr, false);
    PaOneTime::Exit();
}

void PaPass::FinishWithoutKick()
{
    ReleaseReceiver();
    PaOneTime::FinishWithoutKick();
}

void PaPass::SetNoContact(int on)
{
    if (on != 0) {
        ReleaseReceiver();
    }
    if ((passFlags & kRegistered) != 0) {
        oneTimeFlags |= kContactOver;
    }
    PaOneTime::SetNoContact(on);
}

void PaPass::OnFollowUp()
{
    const PaPass* next = IsA(followUp, AiClassId::PAPASS) != 0 ? static_cast<const PaPass*>(followUp) : nullptr;
    // The receiver is kept only when the follow-up is a pass to the same player that has already
    // given him his role; otherwise he would be left running for a pass that no longer exists.
    if (!(next != nullptr && next->receiver == receiver && (next->passFlags & kRoleGiven) != 0)) {
        ReleaseReceiver();
    }
    // This replaces all mode bits, including the look-again bit ReleaseReceiver may just have set.
    // With neither look-again nor follow-plan left, ThrottleReceiverCheck lets no more periodic
    // checks through.
    receiverMode = kModeReaim;
}

void PaPass::OnPositionNotice(const Vec4& position, float value)
{
    const AiGame* game = gAiGame;
    if (game != nullptr && (IsA(game->gameState, AiClassId::GSDEADBALL) != 0 ||
                            IsA(game->gameState, AiClassId::GSCUTSCENE) != 0)) {
        ReleaseReceiver();
    }
    PaOneTime::OnPositionNotice(position, value);
}

void PaPass::Abort()
{
    ReleaseReceiver();
    SetNoContact(1);
    oneTimeFlags |= kContactOver;
}

// ------------------------------------------------------------ the receiver

void PaPass::DetachReceiverRole()
{
    if (receiver == nullptr) {
        return;
    }
    // The receiver role may be active or still pending, so both are looked at. A role that serves
    // a different pass keeps its link.
    for (AiPlayerRole* held : {receiver->role, receiver->pendingRole}) {
        if (IsA(held, AiClassId::PRRECEIVER) != 0 && static_cast<PrReceiver*>(held)->pass == this) {
            static_cast<PrReceiver*>(held)->pass = nullptr;
        }
    }
}

void PaPass::TakeReceiver(AiPlayer* mate)
{
    receiver = mate;
    if (mate != nullptr) {
        receiverReaction = ReceiverReactionFor(mate);
    }
}

void PaPass::ReleaseReceiver()
{
    // The receiver's role forgets this pass whatever happens to the role.
    DetachReceiverRole();
    // His role is refreshed only if this pass gave it, the ball is not yet kicked, he is not in
    // the ball chase and he still holds or awaits a receiver role. In other cases the role is left
    // as it is.
    if (receiver != nullptr && (passFlags & kRoleGiven) != 0 && !HasKicked() && BallChase::IsParticipant(receiver) == 0 &&
        (IsA(receiver->role, AiClassId::PRRECEIVER) != 0 || IsA(receiver->pendingRole, AiClassId::PRRECEIVER) != 0)) {
        receiver->RefreshRole();
    }
    receiver = nullptr;
    // The look-again bit makes the next due check run without a receiver. A mode of -1 has all
    // bits set and stays -1, which ThrottleReceiverCheck treats as no checks.
    receiverMode |= kModeLookAgain;
    passFlags &= ~kRoleGiven;
    passFlags |= kReceiverReleased;
}

// More than a test: a receiver who has the ball or is busy with another player action is released
// here, so the receiver field may be null afterwards. An injured one answers false but stays in
// the field.
bool PaPass::IsReceiverValid()
{
    if (receiver == nullptr || receiver->IsInjured() != 0) {
        return false;
    }
    // A team-mate who took the ball off the passer before the kick is its
    // possessor now: the receiver's role would take his possessor's role
    // from him and leave him standing on the ball for nobody to play.
    if (gAiGame != nullptr && gAiGame->GetBallPossessor() == receiver) {
        ReleaseReceiver();
        return false;
    }
    AiPlayerAction* busy = receiver->action;
    // A return pass tolerates a receiver in a plain ground pass, since that is the action he may
    // still be finishing when this pass begins.
    if (IsA(busy, AiClassId::PLAYERACTION) != 0 &&
        !((passFlags & kReturnPass) != 0 && busy->GetClassId() == AiClassId::PAGROUNDPASS)) {
        ReleaseReceiver();
        return false;
    }
    return true;
}

bool PaPass::CanGiveReceiverRole() const
{
    if ((passFlags & kRoleGiven) != 0 || (oneTimeFlags & 0x10000) != 0 || receiver == nullptr ||
        (gAiGame != nullptr && gAiGame->GetBallPossessor() == receiver)) {
        return false;
    }
    // A player who already has a receiver role gets a new one only while he takes part in the ball
    // chase, which GiveReceiverRole then removes him from.
    if (IsA(receiver->role, AiClassId::PRRECEIVER) != 0) {
        return BallChase::IsParticipant(receiver) != 0;
    }
    return true;
}

void PaPass::GiveReceiverRole()
{
    PrReceiver* role = new PrReceiver(receiver);
    if (role == nullptr) {
        return;
    }
    if (BallChase::IsParticipant(receiver) != 0) {
        if (BallChase* chase = BallChase::Instance()) {
            chase->Remove(receiver, 0);
        }
    }
    // The role must know its pass before it starts.
    role->SetPass(this);
    role->Start();
    passFlags |= kRoleGiven;
}

bool PaPass::ThrottleReceiverCheck() const
{
    // Periodic checks need the look-again or follow-plan bit. The initial mode of -1 contains both
    // bits, hence the separate test for negative values.
    if ((receiverMode & (kModeLookAgain | kModeFollowPlan)) == 0 || receiverMode < 0 || (passFlags & kReturnPass) != 0) {
        return false;
    }
    if (kickKind != 2 && (passFlags & kMotionReplaced) != 0) {
        return false;
    }
    const float interval = kickKind == 2 ? kCheckIntervalKind2 : kCheckInterval;
    // 9e20 means no check has been made yet, so the first is due at once. The small allowance
    // keeps rounding from pushing a check to a later frame: with an interval of 0.3, an elapsed
    // 0.299995 counts as due.
    return receiverCheckTime == 9e20f || AiNow() - receiverCheckTime >= interval - 1e-5f;
}

void PaPass::UpdateReceiver()
{
    if ((oneTimeFlags & (kNoContact | kTimed)) != 0) {
        return;
    }
    // The receiver is handled on even clock frames only, which halves the work; without a match
    // clock the count is 0 and every call goes through.
    if ((ClockFrameCount() & 1u) != 0) {
        return;
    }
    const float t = TimeToKick();
    if (ThrottleReceiverCheck()) {
        receiverCheckTime = AiNow();
        CheckReceiver(t);
    }
    // Validity is tested after the check, so it judges the receiver the check has left in place,
    // and the code below can rely on a non-null one.
    if (!IsReceiverValid()) {
        return;
    }
    // During a set piece no new role is given, but a player who already has a receiver role still
    // gets his run updated.
    if (CanGiveReceiverRole() && IsOpenPlay()) {
        GiveReceiverRole();
    }
    if (IsA(receiver->role, AiClassId::PRRECEIVER) != 0) {
        UpdateReceiverRun(t);
    }
}

void PaPass::UpdateReceiverRun(float time)
{
    if (receiver == nullptr) {
        return;
    }
    Vec4 destination = launchTarget;
    destination.y = 0.0f;
    // The onside correction stops when two frames or less remain before the kick, and is skipped
    // for a pass with a role record. From then on he may run to the true target beyond the line.
    if ((oneTimeFlags & kRoleRecord) == 0 && time > 2.0f * AiFrameTime()) {
        KeepOnside(destination, receiver->position, receiver);
    }
    receiver->RetargetIfMoved(destination, 0.66f);
    SendReceiverRun(time, destination);
}

void PaPass::SendReceiverRun(float time, const Vec4& destination)
{
    float factor = 0.8f;
    int sprint = 0;
    bool direct = false;
    const bool leading = IsThroughPass() || leadPass != 0 || returnPlan != 0;
    // With less time left than his reaction needs, he goes at full speed. Otherwise a pass that
    // leads him, or a cross, uses the speed he already has towards the destination as a share of
    // his top speed, held between 0.3 and 1: 4 out of 8 gives 0.5. Remaining passes use 0.8.
    if (time < receiverReaction) {
        factor = 1.0f;
        direct = leading;
        if (IsCross()) {
            sprint = 1;
        }
    } else if (leading || IsCross()) {
        const Vec4 v = receiver->velocity;
        const float dx = destination.x - receiver->position.x;
        const float dz = destination.z - receiver->position.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        const float along = len > 0.0f ? (v.x * dx + v.z * dz) / len : 0.0f;
        const float top = receiver->runSpeed + receiver->sprintBonus;
        factor = top > 0.0f ? along / top : 0.3f;
        factor = factor > 1.0f ? 1.0f : (factor < 0.3f ? 0.3f : factor);
    }
    // Once within 0.66 of his target he stops running and turns to face the point where the ball
    // will be kicked.
    if (GroundDistance(receiver->target, receiver->position) <= 0.66f) {
        const Vec4 face{contactPoint.x - receiver->position.x, 0.0f, contactPoint.z - receiver->position.z, 0.0f};
        receiver->RequestStandFacingDirection(face, 0);
        return;
    }
    if (!direct) {
        // The run goes to his destination; the motion engine takes a
        // position target as the place to run to, so none is given.
        receiver->RequestMoveTowards(0, sprint, 6, 0, factor, -1, nullptr, contactPoint);
        return;
    }
    // For a late run onto a leading pass, a locomotion plan is built directly with his target as
    // destination, and it is submitted only if it starts.
    if (Plan* run = Plan::Create()) {
        run->SetParam(0, Plan::kKindLocomotion);
        run->owner = receiver;
        run->SetPresent(Plan::kPresentOwner);
        run->destination = receiver->target;
        run->SetPresent(Plan::kPresentDestination);
        run->speedFactor = factor;
        run->SetPresent(Plan::kPresentSpeedFactor);
        run->SetParam(45, 0);
        run->SetParam(10, 6);
        if (run->Start()) {
            run->Submit();
        }
    }
}

int PaPass::KeepOnside(Vec4& p, Vec4 f, const AiPlayer* player)
{
    if (player == nullptr || player->team == nullptr) {
        return 0;
    }
    const AiTeam* opponents = player->team->GetOpponents();
    if (opponents == nullptr || opponents->shape == nullptr) {
        return 0;
    }
    const float sign = -player->team->GetEndSign();
    const float line = opponents->shape->GetPlayerValue() - sign;
    // Multiplying by the attack sign lets one comparison serve both directions of play. A point on
    // the line itself counts as onside and is not moved.
    if (!((p.x - line) * sign > 0.0f)) {
        return 0;
    }
    // The start must lie on the near side for the crossing to fall between f and p. With the line
    // at 29, a start at 31 is mirrored to 27.
    if ((f.x - line) * sign > 0.0f) {
        f.x = 2.0f * line - f.x;
    }
    const float dx = p.x - f.x;
    if (dx == 0.0f) {
        return 0;
    }
    // The share of the way from f to p at which the line is met. With the line at 29, f at x 25, z
    // 0 and p at x 35, z 10, t is 0.4 and the point becomes x 29, z 4.
    const float t = (line - f.x) / dx;
    p.x = line;
    p.y = f.y + (p.y - f.y) * t;
    p.z = f.z + (p.z - f.z) * t;
    return 1;
}

// ------------------------------------------------------------ the prediction

void PaPass::BuildPrediction()
{
    // The pass's own flight is predicted at the launch; before it, the
    // contact is planned on the ball's current flight prediction.
    TakeFlightPrediction();
}

// ------------------------------------------------------------ the launch

void PaPass::LaunchBall()
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    oneTimeFlags |= kLaunched;
    PlayerSelector::OnBallPlayed();
    // The planned contact point gives way to where the ball really is, so the distances and the
    // flight below start from there.
    contactPoint = game->GetBallPosition();
    if (AiPlayer* passer = GetPasser(); passer != nullptr && passer->ballUserBrain != nullptr) {
        passer->ballUserBrain->pendingPass = 0;
    }
    // These steps must precede ComputeLaunch, which reads the target and travel time they settle.
    // Crosses skip SteerClear and keep their target even with players in the way.
    AfterKick();
    SetTravelTime();
    if (!IsCross()) {
        SteerClear();
    }
    if ((passFlags & kRegistered) != 0 && (oneTimeFlags & kContactOver) == 0) {
        flags |= kStickMovement;
    }
    ComputeLaunch(launch);
    game->ball->Launch(this, launch);
    ++ms_Launches;
    // This runs before travelTime is replaced below, so the speed reported in the kick event comes
    // from the planned time, not the sampled one.
    AfterLaunch();
    const BallTrajectory& body = game->ball->body;
    // With samples available, the planned time is replaced by the time at which the predicted
    // flight comes closest to the target, so later readers of travelTime get the real flight's
    // value.
    if (body.m_SampleCount > 0) {
        int index = 0;
        float distance = 0.0f;
        body.FindClosestSample(launchTarget, index, distance);
        travelTime = body.TimeAtSample(static_cast<unsigned>(index));
    }
}

void PaPass::AfterLaunch()
{
    // A pass without a play code tells nobody.
    if (motionCode == -1) {
        return;
    }
    const AiPlayer* passer = GetPasser();
    const float d = GroundDistance(contactPoint, launchTarget);
    // The event carries the distance cut to whole units, -1 for a missing passer, team or
    // receiver, and the average speed over the ground: 30 in 1.5 s gives 20, while a travel time
    // of 0 or less gives 0 instead of a division by zero.
    const PlayEventRecord event(motionCode, static_cast<int>(d), receiver == nullptr ? 1 : 0, launchTarget, contactPoint,
                                static_cast<std::int16_t>(passer != nullptr ? passer->GetDatabaseId() : -1),
                                passer != nullptr && passer->team != nullptr ? passer->team->index : -1,
                                static_cast<std::int16_t>(receiver != nullptr ? receiver->GetDatabaseId() : -1),
                                travelTime > 0.0f ? d / travelTime : 0.0f);
    gEventManager.m_KickEvents.Send(&event);
}
