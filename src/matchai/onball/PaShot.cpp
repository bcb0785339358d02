/*
 * Plans and carries out a shot at goal, either aimed with the stick or chosen by the computer.
 * Planning settles the target, accuracy, speed, height and sideways error in turn, since the later
 * steps read what the earlier ones stored, and ends by building a kick motion. At the strike
 * LaunchBall takes the ball's real position, caps the speed, builds the spin, adjusts the aim for
 * the keeper and solves the flight. Events and four quality figures follow. The steps share
 * launchTarget, speed, accuracy, elevation and powerFactor; an elevation of -1 means that the
 * flight is solved to pass through launchTarget.
 */
#include "matchai/onball/PaShot.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "foundation/EventManager.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/PlayerSelector.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/KickStyle.h"
#include "matchai/onball/ShotOptions.h"
#include "matchai/onball/ShotTarget.h"
#include "matchai/team/setpieces/KeeperReach.h"

#include <algorithm>
#include <cmath>

// Counts launches made by this class and by PaSetPieceShot, whose own LaunchBall raises the same
// counter.
int PaShot::ms_Launches = 0;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = 0.017453292f;
constexpr float kHalfGoal = 3.66f;
constexpr float kBar = 2.34f;
constexpr float kR = 0.108f;
// The lob's fixed elevation and the stick's lob threshold.
constexpr float kLobElevation = 30.0f * kDeg;
constexpr float kLobStick = 1.9198622f;  // 110 degrees

float Lerp(float a, float b, float t) { return a + t * (b - a); }
// The callers treat the result as a draw between 0 and s, and subtract half of s where they want
// an error to either side, as in Rand(0.2) - 0.1.
float Rand(float s) { return AiRandom::gFloats.Scaled(s); }
float HeadingOf(float x, float z)
{
    const float a = std::atan2(z, x);
    // atan2 gives -pi to pi; the negative half is moved up a full turn so that headings run from 0
    // to 2 pi.
    return a < 0.0f ? a + kAiTwoPi : a;
}
float HeadingOf(const Vec4& v) { return HeadingOf(v.x, v.z); }
float HeadingFromTo(const Vec4& a, const Vec4& b) { return HeadingOf(b.x - a.x, b.z - a.z); }
float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }
Vec4 Minus(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }

// v turned to the ground heading a, keeping its ground length and height.
Vec4 TurnedTo(const Vec4& v, float a)
{
    const float len = std::hypot(v.x, v.z);
    return Vec4{len * std::cos(a), v.y, len * std::sin(a), v.w};
}

Vec4 BallPosition()
{
    // With no game the ball is taken to rest on the centre spot, its centre one radius above the
    // ground.
    return gAiGame != nullptr ? gAiGame->GetBallPosition() : Vec4{0.0f, kR, 0.0f, 1.0f};
}

Vec4 BallVelocity()
{
    return gAiGame != nullptr && gAiGame->ball != nullptr ? gAiGame->ball->body.m_Velocity : Vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

float BallSpeed()
{
    const Vec4 v = BallVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float HalfPitchWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 36.1356f;
}

float HalfPitchLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 51.90185f;
}

// The lob's charge curve: (0, 0), (0.1, 0), (0.5, 0.4), (1, 1).
float LobChargeCurve(float charge)
{
    static constexpr float kX[] = {0.0f, 0.1f, 0.5f, 1.0f};
    static constexpr float kY[] = {0.0f, 0.0f, 0.4f, 1.0f};
    int i = 1;
    while (i < 3 && kX[i] < charge) {
        ++i;
    }
    // For a charge of 0.3 the loop stops at i = 2, t is (0.3 - 0.1) / 0.4 = 0.5 and the result is
    // 0.2. The max keeps a charge below 0 from giving a negative result.
    const float t = (charge - kX[i - 1]) / (kX[i] - kX[i - 1]);
    return std::max(0.0f, kY[i - 1] + t * (kY[i] - kY[i - 1]));
}

// The plan's answers the shot reads: the kick's reach window (lowest,
// middle, highest direction, then two extra reach values), its elevation
// class and its curl range.
bool PlanInfo(MotionUnit::CServerSidePlan* plan, int type, float* out)
{
    return plan != nullptr && plan->GetInfo(type, 0, out) > 0;
}

// Where the lines p + s u and q + t v cross on the ground (false when
// parallel).
bool CrossGround(const Vec4& p, const Vec4& u, const Vec4& q, const Vec4& v, Vec4& out)
{
    // The ground cross product of the two directions. It nears zero as the lines become parallel,
    // and the division for s would then blow up, so that case returns false and leaves out
    // untouched.
    const float den = u.x * v.z - u.z * v.x;
    if (std::fabs(den) < 1e-6f) {
        return false;
    }
    const float s = ((q.x - p.x) * v.z - (q.z - p.z) * v.x) / den;
    out = Vec4{p.x + s * u.x, 0.0f, p.z + s * u.z, 1.0f};
    return true;
}

}  // namespace

// ------------------------------------------------------------ who and where

PaShot::PaShot(AiCharacter* owner) : PaOneTime(owner)
{
    SetClass(AiClassId::PASHOT);
    // The preview flag is set at construction and decided again in Enter, which clears it when the
    // shooter does not have the ball.
    oneTimeFlags |= kPreview;
    contactPoint = BallUsePoint();
    AiPlayer* shooter = GetShooter();
    // The shot owns this helper. It is built with a null brain when the owner is not a player, and
    // Exit deletes it early, so the other methods test the pointer and fall back to fixed terms.
    shotTarget = new ShotTarget(shooter != nullptr ? shooter->ballUserBrain : nullptr, this);
}

PaShot::~PaShot()
{
    delete shotTarget;
    // Exit may already have deleted the helper and nulled the pointer, in which case the delete
    // above does nothing.
    shotTarget = nullptr;
}

AiPlayer* PaShot::GetShooter() const
{
    return IsA(owner, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(owner) : nullptr;
}

float PaShot::Base(int ability) const
{
    const AiPlayer* p = GetShooter();
    // A missing player or ability set reads as 0, the bottom of the ranges that the formulas blend
    // over.
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(ability) : 0.0f;
}

Vec4 PaShot::GoalCentre() const
{
    const AiPlayer* p = GetShooter();
    const AiTeam* opponents = p != nullptr && p->team != nullptr ? p->team->GetOpponents() : nullptr;
    if (const PitchGoal* goal = opponents != nullptr ? opponents->GetOwnGoal() : nullptr) {
        return Vec4{goal->goalLineX, 0.0f, 0.0f, 1.0f};
    }
    // Without a goal to ask, the centre is put half a pitch length out, at the end opposite to the
    // team's own. With no team either, the positive x end is used.
    const float sign = p != nullptr && p->team != nullptr ? -p->team->GetEndSign() : 1.0f;
    return Vec4{sign * HalfPitchLength(), 0.0f, 0.0f, 1.0f};
}

Vec4 PaShot::BallUsePoint() const
{
    const AiPlayer* p = GetShooter();
    Vec4 point = owner != nullptr ? owner->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // A focus x at or below -1e20 marks a focus that was not set. The owner's position then stands
    // in, and in both cases the point is put on the ground.
    if (p != nullptr && p->ballUserBrain != nullptr && p->ballUserBrain->mentalMap.focus.x > -1e20f) {
        point = p->ballUserBrain->mentalMap.focus;
    }
    point.y = 0.0f;
    point.w = 1.0f;
    return point;
}

AiPlayer* PaShot::OpposingKeeper() const
{
    const AiPlayer* p = GetShooter();
    const AiTeam* opponents = p != nullptr && p->team != nullptr ? p->team->GetOpponents() : nullptr;
    return opponents != nullptr ? opponents->GetKeeper() : nullptr;
}

// ------------------------------------------------------------ the behaviour

void PaShot::Enter()
{
    PaOneTime::Enter();
    // Only a shooter who already has the ball keeps the preview flag; with kNotPossessor set it is
    // removed.
    oneTimeFlags = (oneTimeFlags & kNotPossessor) == 0 ? (oneTimeFlags | kPreview) : (oneTimeFlags & ~kPreview);
}

void PaShot::Exit()
{
    delete shotTarget;
    // Nulling the pointer lets the destructor run later without a second delete, and sends later
    // calls of SpeedFactor, CrossBallFactor and ComputeAccuracy to their fallback terms.
    shotTarget = nullptr;
    PaOneTime::Exit();
}

void PaShot::SetKind(int kind)
{
    // Kinds 5 and 6 share the codes and ranges of 0 and 1. Kind 2 sets a range but leaves
    // motionCode as it was, and other kinds leave both alone; the base class is told of the kind
    // in every case.
    switch (kind) {
    case 0:
    case 5:
        motionCode = 24;
        kindRange[0] = 0.0f;
        kindRange[1] = 20.0f;
        break;
    case 1:
    case 6:
        motionCode = 25;
        kindRange[0] = 10.0f;
        kindRange[1] = 30.0f;
        break;
    case 2:
        kindRange[0] = 0.0f;
        kindRange[1] = 50.0f;
        break;
    default:
        break;
    }
    PaOneTime::SetKind(kind);
}

void PaShot::BuildPrediction()
{
    TakeFlightPrediction();
}

// ------------------------------------------------------------ planning

bool PaShot::PlanShot(const Vec4& stickDirection, int aimOnPitch, float charge)
{
    requestedDirection = stickDirection;
    fieldAim = aimOnPitch;
    launchTarget.y = 0.0f;
    // The order matters. Aiming fixes the target and whether this is a lob; the kick style depends
    // on the target; accuracy depends on the style through the weaker foot; the power and
    // direction errors then scale with accuracy.
    AimFromStick();
    kickStyle = ChooseKickStyle(GetShooter(), launchTarget, 1);
    ComputeAccuracy();
    SetAimedPower(charge);
    ApplyDirectionError();
    return PlanContact();
}

bool PaShot::PlanAutoShot(int noTarget)
{
    // The lob must be decided before anything else here, because the speed, the height and the
    // height class handed to the motion all branch on it.
    if (noTarget != 0 && BallChase::CanBallUserAct()) {
        lob = 1;
        if (shotTarget != nullptr) {
            shotTarget->kind = ShotTarget::kLob;
        }
    }
    // Accuracy comes before the speed because a lob's distance error uses it. The target must be
    // known before the kick style and the height band, which both read launchTarget.
    ComputeAccuracy();
    SetComputerSpeed();
    ChooseTarget();
    launchTarget.y = 0.0f;
    kickStyle = ChooseKickStyle(GetShooter(), launchTarget, 1);
    SetComputerHeight();
    ApplyDirectionError();
    return PlanContact();
}

bool PaShot::PlanContact()
{
    // A slow prediction switches to interception kind 4 and drops the strict flag, unless kBit31
    // is already set.
    if ((oneTimeFlags & kSlowPrediction) != 0 && (oneTimeFlags & kBit31) == 0) {
        interceptionKind = 4;
        oneTimeFlags &= ~kStrict;
    }
    interceptionTag |= 1u;
    // Three ways to the ball: a shot with kRoleRecord set gets the moving kick motion and reports
    // success whatever that returns; a shooter without the ball searches for a contact and needs a
    // resulting plan; a shooter with it kicks from where he stands.
    if ((oneTimeFlags & kRoleRecord) != 0) {
        BuildKickMotion();
        return true;
    }
    if ((oneTimeFlags & kNotPossessor) != 0) {
        if (PlanBallContact(0) != 0 && plan != nullptr) {
            CopyPlanVectors();
            return true;
        }
        return false;
    }
    if (owner != nullptr) {
        // The standing kick is measured from the shooter's own position; LaunchBall replaces this
        // with the ball's position at the strike.
        contactPoint = owner->position;
    }
    return BuildStandingKickMotion() != 0;
}

namespace {

bool StartPlanned(PaShot* shot, bool planned)
{
    if (planned) {
        shot->Start();
    }
    // Gives back the reference the caller took with AddRef, whether or not the shot was started,
    // so callers must not touch the shot afterwards.
    shot->Release();
    return planned;
}

}  // namespace

bool PaShot::StartAimedShot(AiPlayer* player, const Vec4& stickDirection, int aimOnPitch, float charge)
{
    if (player == nullptr) {
        return false;
    }
    PaShot* shot = new PaShot(player);
    if (shot == nullptr) {
        return false;
    }
    shot->AddRef();
    // The charge is limited to 0 to 1 here because the power formulas in SetAimedPower take it as
    // a fraction and do not clamp it themselves.
    return StartPlanned(shot, shot->PlanShot(stickDirection, aimOnPitch, std::clamp(charge, 0.0f, 1.0f)));
}

bool PaShot::StartComputerShot(AiPlayer* player, int noTarget)
{
    if (player == nullptr) {
        return false;
    }
    PaShot* shot = new PaShot(player);
    if (shot == nullptr) {
        return false;
    }
    shot->AddRef();
    return StartPlanned(shot, shot->PlanAutoShot(noTarget));
}

// ------------------------------------------------------------ speeds and factors

float PaShot::ShotSpeed(float distance, float skill)
{
    const float c = Lerp(28.0f, 35.0f, skill);
    const float d = std::clamp(distance, 5.0f, 25.0f);
    // The speed rises in a straight line from 24 at 5 m or less to c at 25 m or more. With skill
    // 0.5, c is 31.5, so a shot from 15 m gets 0.5 * 7.5 + 24 = 27.75.
    return (d - 5.0f) / 20.0f * (c - 24.0f) + 24.0f;
}

float PaShot::DefaultShotSpeed() const { return ShotSpeed(Ground(contactPoint, GoalCentre()), Base(6)); }

// A lob ignores the skill and takes the upper figure, so in FillLaunch its cap does not depend on
// Base(6).
float PaShot::SkillSpeed(float low, float high) const { return lob != 0 ? high : Lerp(low, high, Base(6)); }

float PaShot::PowerOf(float a, float plannedSpeed)
{
    // A planned speed lowers the figure only when it is positive and smaller; zero or less counts
    // as no plan yet.
    if (plannedSpeed > 0.0f && plannedSpeed < a) {
        a = plannedSpeed;
    }
    if (a < 14.112f) {
        return 0.0f;
    }
    // Maps 14.112 to 0 and 35 to 1, since 14.112 + 20.888 = 35. A speed of 24.556 gives 0.5. Lower
    // speeds give 0, and there is no upper clamp.
    return (a - 14.112f) / 20.888f;
}

float PaShot::Power() const
{
    float a = SkillSpeed(28.0f, 35.0f);
    if (lob == 0) {
        a *= AngleFactor() * SpeedFactor();
    }
    return PowerOf(a, speed);
}

float PaShot::FootFactor() const
{
    // The stronger foot gives 1. The weaker foot gives 0.8 at Base(19) = 0 and rises to 1 as that
    // ability reaches 1.
    return KicksWithWeakerFoot(GetShooter(), kickStyle) ? 0.8f + 0.2f * Base(19) : 1.0f;
}

float PaShot::AngleFactor() const
{
    const AiPlayer* p = GetShooter();
    // Facing the goal costs nothing, and an angle of pi takes off a tenth.
    return p != nullptr ? 1.0f - 0.1f * (p->GetAbsAngleToAttackedGoal() / kPi) : 1.0f;
}

float PaShot::SpeedFactor() const
{
    // Without the helper the middle term 0.5 is used, which gives 0.85.
    return 0.7f + 0.3f * (shotTarget != nullptr ? shotTarget->ApproachTerm() : 0.5f);
}

float PaShot::CrossBallFactor() const
{
    return 0.85f + 0.15f * (shotTarget != nullptr ? shotTarget->BallCrossTerm() : 0.0f);
}

float PaShot::QualityProduct(float out[4]) const
{
    float product = 1.0f;
    for (int i = 0; i < 4; ++i) {
        out[i] = quality[i];
        product *= quality[i];
    }
    return product;
}

// ------------------------------------------------------------ aiming

void PaShot::ApplyGoalMouthOverride()
{
    const Vec4 use = BallUsePoint();
    const Vec4 g = GoalCentre();
    // From closer to the goal centre than half the goal's width, the aim goes straight ahead at
    // the shooter's own z, with x a tenth beyond the goal line. The target then stays in front of
    // him even when he is almost on the line.
    if (Ground(use, g) < kHalfGoal) {
        launchTarget = Vec4{1.1f * g.x, launchTarget.y, use.z, 1.0f};
    }
}

void PaShot::AimFromStick()
{
    const AiPlayer* p = GetShooter();
    const Vec4 g = GoalCentre();
    const float attack = p != nullptr && p->team != nullptr ? -p->team->GetEndSign() : 1.0f;
    const Vec4 here = owner != nullptr ? owner->position : contactPoint;
    // The stick is measured either against the attacking direction of the pitch or against the
    // line from the shooter to the goal centre. Turned more than 110 degrees from it, the stick
    // asks for a lob, which is dropped when the ball user cannot act.
    const Vec4 reference = fieldAim != 0 ? Vec4{attack, 0.0f, 0.0f, 0.0f} : Minus(g, here);
    float a = AngleDifference(HeadingOf(requestedDirection), HeadingOf(reference));
    lob = std::fabs(a) > kLobStick ? 1 : 0;
    if (!BallChase::CanBallUserAct()) {
        lob = 0;
    }
    if (fieldAim != 0) {
        // Up to 22.5 degrees of wobble to either side. It is added after the lob is decided, so
        // the noise cannot turn a driven shot into a lob.
        a = AngleDifference(a, Rand(kPi / 4.0f) - kPi / 8.0f);
    }
    float u = 0.0f;
    if (lob != 0) {
        if (shotTarget != nullptr) {
            shotTarget->kind = ShotTarget::kLob;
        }
        // For a lob the stick points backwards, so the aim is measured from straight back over the
        // remaining 70 degrees. At 145 degrees u is 35 / 70 = 0.5, which puts the target 1.83 m
        // from the goal centre.
        u = ((a > 0.0f ? kPi : -kPi) - a) / 1.2217305f;
    } else {
        // 110 degrees reaches the post and 55 degrees lies halfway to it. If the lob was refused
        // above, the angle can be larger, and u then exceeds 1 and aims outside the goal.
        u = a / kLobStick;
    }
    if (p != nullptr && p->team != nullptr && p->team->end == 1) {
        // The team at end 1 attacks the other way, so its z is mirrored to keep the same stick
        // turn on the same side as the shooter sees it.
        u = -u;
    }
    launchTarget = Vec4{g.x, launchTarget.y, u * kHalfGoal, 1.0f};
    ApplyGoalMouthOverride();
}

void PaShot::ComputeAccuracy()
{
    const Vec4 g = GoalCentre();
    if (shotTarget != nullptr) {
        shotTarget->SetPoints(contactPoint, g);
    }
    // t is 1 within 5 m and 0 from 15 m, so Base(10) counts only near the goal.
    const float t = 1.0f - (std::clamp(Ground(contactPoint, g), 5.0f, 15.0f) - 5.0f) / 10.0f;
    const float sa = Base(9);
    const float fin = Base(10);
    // The two abilities combine like independent chances: each fills part of what the other lacks,
    // and the sum cannot pass 1. With 0.6 and 0.5 at 10 m, t is 0.5 and the result is 0.6 + 0.25 -
    // 0.15 = 0.7.
    const float acc = sa + fin * t - sa * fin * t;
    const AiPlayer* p = GetShooter();
    float f = KicksWithWeakerFoot(p, kickStyle) ? 0.3f + 0.7f * Base(19) : 1.0f;
    if (owner != nullptr) {
        const Vec4 here = owner->position;
        Vec4 motion = Minus(owner->GetMotionPosition(), here);
        // A shooter standing still has no direction of motion, so the way he faces is used
        // instead.
        if (std::hypot(motion.x, motion.z) < 1e-4f) {
            motion = owner->facing;
        }
        const float off = std::fabs(AngleDifference(HeadingFromTo(here, g), HeadingOf(motion)));
        // Moving straight at the goal keeps the factor at 1; moving straight away from it
        // multiplies it by 0.3.
        f *= 0.3f + 0.7f * (1.0f - off / kPi);
        if ((oneTimeFlags & kNotPossessor) != 0 && BallSpeed() > 9.0f) {
            const float b = std::fabs(AngleDifference(HeadingOf(BallVelocity()), HeadingFromTo(here, g)));
            // For a ball arriving faster than 9, its own direction counts as well. The term falls
            // from 1 when it travels towards the goal to 0.3 at about 120.6 degrees, where the max
            // stops it from falling further.
            f *= 0.3f + 0.7f * std::max(0.0f, (2.104867f - b) / 2.104867f);
        }
    }
    const float approach = shotTarget != nullptr ? shotTarget->ApproachTerm() : 0.5f;
    // An approach term of 0.5 costs nothing, and a term of 0 or 1 costs 30 percent.
    f *= 1.0f - 0.6f * std::fabs(approach - 0.5f);
    // The circumstances in f can take away at most half of the ability part. With acc 0.7 and f
    // 0.5 the accuracy is 0.525.
    accuracy = 0.5f * acc * (1.0f + f);
}

void PaShot::SetAimedPower(float charge)
{
    const float ball = BallSpeed();
    if (lob != 0) {
        elevation = kLobElevation;
        const float w = LobChargeCurve(charge);
        const float d = std::clamp(Ground(contactPoint, launchTarget) + 1.5f, 5.0f, 50.0f);
        const float u = (d - 5.0f) / 45.0f;
        // The charge blends between a short and a long carry for the distance. At d = 27.5 these
        // are 16.5 and 33; a charge of 0.5 gives w = 0.4 and so 23.1. The last factor adds up to
        // 10 percent error either way at accuracy 0.
        const float e = Lerp(Lerp(3.0f, 30.0f, u), Lerp(6.0f, 60.0f, u), w) *
                        (1.0f + (1.0f - accuracy) * (Rand(0.2f) - 0.1f));
        const float s = ShotTarget::SpeedForDistance(e);
        // The kick can take only 5 * Base(9) off the ball's present speed. With the ball at 12, a
        // wanted 8 and an ability of 0.6, the change is limited from -4 to -3 and the speed
        // becomes 9.
        speed = ball + std::max(s - ball, -5.0f * Base(9));
        return;
    }
    speed = DefaultShotSpeed();
    if (charge < 0.25f) {
        // A short press weakens the shot: 0.85 of the speed at no charge, rising to the full speed
        // exactly where the branch ends at 0.25.
        speed *= 0.85f + 0.6f * charge;
    }
    // Only collected here. FillLaunch multiplies in the remaining factors and the skill speed, and
    // uses the product as the upper limit for speed.
    powerFactor *= SpeedFactor() * AngleFactor();
    const float low = Lerp(6.0f, 4.0f, Base(6));
    const float high = 25.0f;
    // Above a quarter charge the angle runs from low to 25 degrees. With Base(6) = 0.5, low is 5,
    // and a charge of 0.625 is halfway up and gives 15 degrees.
    float degrees = charge < 0.25f ? (low - 2.5f) * charge + 2.5f : Lerp(low, high, (charge - 0.25f) / 0.75f);
    // The error only lifts the shot, by up to 3 degrees at accuracy 0, so a poor shooter misses
    // high and not low.
    degrees += Rand((1.0f - accuracy) * 3.0f);
    elevation = degrees * kDeg;
}

void PaShot::SetComputerSpeed()
{
    const float d = Ground(contactPoint, GoalCentre());
    if (lob != 0) {
        // The lob is meant to carry 1.5 m past the goal line, with up to 5 m of error either way
        // at accuracy 0, and is planned for no less than 5 m.
        const float e = std::max(d + 1.5f + (1.0f - accuracy) * (Rand(10.0f) - 5.0f), 5.0f);
        const float s = ShotTarget::SpeedForDistance(e);
        const float ball = BallSpeed();
        speed = ball + std::max(s - ball, -5.0f * Base(9));
        return;
    }
    speed = DefaultShotSpeed();
    if (d < 15.0f) {
        // Inside 15 m the computer takes between 80 and 100 percent of the default speed, so its
        // close shots vary in pace.
        speed *= 0.8f + Rand(0.2f);
    }
    powerFactor *= SpeedFactor() * AngleFactor();
}

void PaShot::ChooseTarget()
{
    AngleInterval hint(0.0f, 0.0f);
    // The large negative point marks that there is no hint. It is replaced only when the brain's
    // current option really is a ShotOption, which the dynamic_cast tests.
    Vec4 hintPoint{-9e20f, -9e20f, -9e20f, 1.0f};
    const AiPlayer* p = GetShooter();
    if (p != nullptr && p->ballUserBrain != nullptr) {
        if (const auto* option = dynamic_cast<const ShotOption*>(p->ballUserBrain->shotOption)) {
            hint = option->openInterval;
            hintPoint = option->target;
        }
    }
    if (shotTarget != nullptr) {
        // The aim's spread is 0 at every accuracy: the middle of the gap.
        shotTarget->spread = 0.0f;
        shotTarget->spreadFactor = Lerp(19.0f, 10.0f, Base(9));
        // The points must be set before the open angles are computed, and the angles before an aim
        // point is chosen from them.
        shotTarget->SetPoints(contactPoint, GoalCentre());
        shotTarget->ComputeOpenAngles();
        launchTarget = shotTarget->ChooseAimPoint(hint, hintPoint);
    } else {
        launchTarget = GoalCentre();
    }
    // Applied last so that it replaces the chosen gap when the shooter is almost in the goal
    // mouth.
    ApplyGoalMouthOverride();
}

int PaShot::HeightBandFor(float d, bool keeperOnGround, float keeperOffLine)
{
    // Near shots favour the low band and far ones the high band. At 23 m p is 0.5, so low and high
    // weigh 0.45 each and the middle 0.1; at 8 m the weights are 0.9 low, 0.1 middle and none
    // high.
    const float p = (std::clamp(d, 8.0f, 38.0f) - 8.0f) / 30.0f;
    float high = 0.9f * p;
    // A keeper on the ground already covers the low shot, so that band gets no weight. One more
    // than 3 m off the line removes the high band below, and with both the middle is all that
    // remains.
    float low = keeperOnGround ? 0.0f : 0.9f * (1.0f - p);
    if (keeperOffLine > 3.0f) {
        high = 0.0f;
    }
    // The draw covers the sum of the weights, so removing a band raises the share of those left
    // without any rescaling.
    const float q = Rand(low + 0.1f + high);
    if (q < low) {
        return 0;
    }
    return q > low + 0.1f ? 2 : 1;
}

int PaShot::ChooseHeightBand()
{
    const float d = Ground(contactPoint, launchTarget);
    AiPlayer* keeper = OpposingKeeper();
    bool lying = false;
    float offLine = 0.0f;
    if (keeper != nullptr) {
        lying = keeper->IsLyingOnGround() != 0;
        const float len = std::max(d, 1e-6f);
        const float ux = (launchTarget.x - contactPoint.x) / len;
        const float uz = (launchTarget.z - contactPoint.z) / len;
        const float kx = keeper->position.x - contactPoint.x;
        const float kz = keeper->position.z - contactPoint.z;
        // The cross product with the unit vector of the shot gives the keeper's sideways distance
        // from the line between ball and target. With no keeper the values stay at upright and 0
        // m.
        offLine = std::fabs(kx * uz - kz * ux);
    }
    return HeightBandFor(d, lying, offLine);
}

bool PaShot::RollOverBar()
{
    const float g = Ground(contactPoint, GoalCentre());
    // The chance peaks at 20 m and falls to nothing at 0 and at 40 m; beyond that it is negative
    // and the test fails. At accuracy 0.5 it is 0.45 from 20 m and 0.225 from 10 m.
    return Rand(1.0f) < (0.8f - 0.7f * accuracy) * (20.0f - std::fabs(20.0f - g)) / 20.0f;
}

void PaShot::SetComputerHeight()
{
    if (lob != 0) {
        // A lob gets its height from the fixed elevation, so the error goes into the speed
        // instead, up to 5 percent extra at accuracy 0.
        speed *= 1.0f + Rand((1.0f - accuracy) * 0.05f);
        launchTarget.y = 0.0f;
        return;
    }
    const int band = ChooseHeightBand();
    const float scale = (Ground(contactPoint, GoalCentre()) / 15.0f + 1.0f) * 0.5f;
    // The size of the height error, larger from afar and smaller with accuracy. From 15 m the
    // scale is 1, so accuracy 0.5 gives 0.9 m.
    const float e = Lerp(1.2f, 0.6f, accuracy) * scale;
    float base = kR;
    float offset = 0.0f;
    if (band == 0) {
        // Two draws less e centre on zero, so small offsets are the most likely. The absolute
        // value keeps the ball on or above its resting height.
        offset = std::fabs(Rand(e) + Rand(e) - e);
    } else if (band == 1) {
        base = kBar / 2.0f;
        offset = Rand(e) - e / 2.0f;
    } else {
        base = kBar - kR;
        // The base lies one ball radius under the bar. A failed roll adds height and may carry the
        // ball over; otherwise the offset points down by up to e.
        offset = RollOverBar() ? Rand(Lerp(1.4f, 0.6f, accuracy) * scale) : -2.0f * std::fabs(Rand(e) - e / 2.0f);
    }
    // The offset is limited so that the target height cannot fall below the ground.
    launchTarget.y = base + std::max(offset, -base);
}

float PaShot::GoalLineZ(const Vec4& from, float goalX, float heading, float halfWidth)
{
    const float nx = std::cos(heading);
    const float nz = std::sin(heading);
    // How far along the heading the goal line lies. A heading almost parallel to the line has no
    // usable crossing and is treated like one that leads away from it.
    const float t = std::fabs(nx) > 1e-6f ? (goalX - from.x) / nx : -1.0f;
    if (t <= 0.0f) {
        // Away from the line: wide of the posts, on the side it heads for.
        const float wide = kHalfGoal + 0.25f * (halfWidth - kHalfGoal) + Rand(0.5f * (halfWidth - kHalfGoal));
        return nz < 0.0f ? -wide : wide;
    }
    // Even a badly turned shot crosses within 40 to 60 percent of the half width, which is 14.4 to
    // 21.6 m for a half width of 36. The limit is drawn afresh so that wild shots do not all end
    // at one spot.
    const float limit = halfWidth * (0.4f + Rand(0.2f));
    return std::clamp(from.z + nz * t, -limit, limit);
}

void PaShot::ApplyDirectionError()
{
    const Vec4 g = GoalCentre();
    const float aT = HeadingFromTo(contactPoint, launchTarget);
    Vec4 motion = owner != nullptr ? Minus(owner->GetMotionPosition(), owner->position) : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    if (owner != nullptr && std::hypot(motion.x, motion.z) < 1e-4f) {
        motion = owner->facing;
    }
    const float aH = HeadingOf(motion);
    const float aG = HeadingFromTo(contactPoint, g);
    float e = 0.0f;
    if (kickStyle == 8 || kickStyle == 9) {
        e = MathUtil::NormalRand(0.0f, 10.0f);
    } else if (kickStyle == 10 || kickStyle == 11) {
        // Widths of the error in degrees, from 0.75 at full accuracy to 7.5 at none. wO belongs to
        // the turn in the direction of sign below and wI to the opposite one.
        const float b = Lerp(0.75f, 7.5f, 1.0f - accuracy);
        float wO = b;
        float wI = b;
        const float diff = AngleDifference(aT, aH) / kDeg;
        if ((kickStyle == 10 && diff > 60.0f) || (kickStyle == 11 && diff < -60.0f)) {
            // Kicking more than 60 degrees across the body's direction on one side widens that
            // error, and the full wider figure is reached at 180 degrees.
            wO = b + (Lerp(1.2f, 10.5f, 1.0f - accuracy) - b) * std::fabs(std::fabs(diff) - 60.0f) / 120.0f;
        }
        const float c = AngleDifference(aT, aG);
        const bool inner = kickStyle == 10 ? c > 0.0f : c < 0.0f;
        // The side that leads back towards the goal centre is cut to a tenth, so misses mostly go
        // away from the middle. At accuracy 0.6 the widths become 3.45 and 0.345, and about ten in
        // eleven errors go outwards.
        if (inner) {
            wI *= 0.1f;
        } else {
            wO *= 0.1f;
        }
        // With the keeper more than 12 m from his goal both widths shrink to a fifth.
        if (const AiPlayer* keeper = OpposingKeeper(); keeper != nullptr && Ground(keeper->position, g) > 12.0f) {
            wO *= 0.2f;
            wI *= 0.2f;
        }
        const float sign = kickStyle == 10 ? 1.0f : -1.0f;
        const float q = Rand(wO + wI);
        // One draw picks the side in proportion to its width, and a second gives the size on that
        // side.
        e = q < wO ? sign * std::fabs(MathUtil::NormalRand(0.0f, wO)) : -sign * std::fabs(MathUtil::NormalRand(0.0f, wI));
    }
    // Only z is changed. The turned line is followed to the goal line while the target's x and
    // height stay as planned. Styles outside 8 to 11 have no error and still pass through here,
    // which limits z.
    launchTarget.z = GoalLineZ(contactPoint, g.x, AngleAdd(aT, e * kDeg), HalfPitchWidth());
}

// ------------------------------------------------------------ the kick motions

int PaShot::HeightClass() const
{
    if (lob != 0) {
        return 0;
    }
    // 1.05 m splits low targets from high ones. The target's height must therefore be final before
    // a motion is built, or the wrong class goes into the plan.
    return launchTarget.y >= 1.05f ? 2 : 1;
}

int PaShot::BuildStandingKickMotion()
{
    Plan* kick = NewOwnerPlan(0, kickKind);
    if (kick == nullptr) {
        return 0;
    }
    kick->SetParam(2, kickStyle);
    kick->kickTarget = launchTarget;
    kick->SetPresent(Plan::kPresentKickTarget);
    kick->SetParam(19, HeightClass());
    kick->SetParam(10, 5);
    return StartContactPlan(kick);
}

int PaShot::BuildKickMotion()
{
    Plan* kick = NewOwnerPlan(2, kickKind);
    if (kick == nullptr) {
        return 0;
    }
    kick->SetParam(19, HeightClass());
    kick->destination = contactPoint;
    kick->SetPresent(Plan::kPresentDestination);
    kick->SetParam(46, 1);
    kick->SetParam(50, 1);
    kick->SetParam(45, 0);
    kick->SetParam(10, 5);
    kick->kickTarget = launchTarget;
    kick->SetPresent(Plan::kPresentKickTarget);
    if (StartContactPlan(kick) == 0) {
        return 0;
    }
    // The flags change only once the contact plan has started, so a failed attempt leaves the
    // shot's state as it was.
    oneTimeFlags &= ~kPrepare;
    oneTimeFlags |= kRoleRecord;
    return 1;
}

bool PaShot::CheckShotRange(const Vec4& point) const
{
    const float d = Ground(point, GoalCentre());
    // Only kinds 5 and 6 have a distance limit; for the others each point passes.
    if (kickKind == 5) {
        return d >= 3.0f && d <= 26.0f;
    }
    if (kickKind == 6) {
        return d >= 3.5f && d <= 26.0f;
    }
    return true;
}

int PaShot::EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                              Plan** trial)
{
    (void)search;
    (void)entry;
    // A contact within the next 0.15 s is refused. A negative time is outside this test and goes
    // on to the next checks.
    if (timeFromNow >= 0.0f && timeFromNow <= 0.15f) {
        return 0;
    }
    if (!CheckShotRange(point)) {
        return 0;
    }
    // Late in the search: the contact must not turn the ball back past the
    // point the plan plays from.
    if ((oneTimeFlags & kBit31) != 0 && kickKind != 1 && kickKind != 3 && plan != nullptr && owner != nullptr) {
        Vec4 from;
        if (plan->GetVector(4, &from)) {
            const float ax = point.x - from.x, az = point.z - from.z;
            const float bx = point.x - owner->position.x, bz = point.z - owner->position.z;
            const float la = std::hypot(ax, az), lb = std::hypot(bx, bz);
            // The normalised dot product is the cosine between the way to the point from the
            // plan's origin and from the shooter. At 0.1 or less the two differ by about 84
            // degrees or more. Vectors of nearly no length have no direction, so the test is
            // skipped for them.
            if (la > 1e-6f && lb > 1e-6f && (ax * bx + az * bz) / (la * lb) <= 0.1f) {
                return 0;
            }
        }
    }
    int inTime = 0;
    // Only kind 2 fixes the kick style for the trial; the others pass -1. A null trial rejects the
    // candidate before any of the shot's state is written.
    Plan* kick = StartKickTrial(point, timeFromNow, 2, kickKind == 2 ? kickStyle : -1, HeightClass(), &inTime);
    if (kick == nullptr) {
        return 0;
    }
    contactPoint = point;
    // The kick is timed; no contact height was compared.
    oneTimeFlags = inTime != 0 ? (oneTimeFlags | 0x8000u) : (oneTimeFlags & ~std::uint64_t(0x8000u));
    alignTime = 9e20f;
    *trial = kick;
    // 3 accepts the candidate and comes with *trial set; the rejecting paths return 0 and leave
    // *trial untouched.
    return 3;
}

void PaShot::FillCandidateMotion(Plan* chosen)
{
    if (chosen == nullptr) {
        return;
    }
    chosen->SetParam(0, 2);
    chosen->SetParam(1, kickKind);
    chosen->kickTarget = launchTarget;
    chosen->SetPresent(Plan::kPresentKickTarget);
    if (kickKind == 1) {
        if (const AiPlayer* p = GetShooter()) {
            chosen->SetParam(11, p->RollAbilityBand(10));
        }
    }
    chosen->SetParam(19, HeightClass());
    FillKickPlan(chosen);
}

// ------------------------------------------------------------ the launch

void PaShot::ApplySetPieceWindow()
{
    float info[7] = {};
    if (!PlanInfo(plan, 4, info)) {
        return;  // the full circle
    }
    const AngleInterval window(info[2], info[0]);
    const float a = HeadingFromTo(contactPoint, launchTarget);
    if (window.Contains(a)) {
        return;
    }
    const float toStart = std::fabs(AngleDifference(a, window.start));
    const float toEnd = std::fabs(AngleDifference(a, window.end));
    const float bound = toStart < toEnd ? window.start : window.end;
    const Vec4 turned = TurnedTo(Minus(launchTarget, contactPoint), bound);
    launchTarget = Vec4{contactPoint.x + turned.x, contactPoint.y + turned.y, contactPoint.z + turned.z, 1.0f};
}

void PaShot::DecideRising()
{
    // Only a shot without a set elevation, aimed above both the contact point and 0.5 m, can rise,
    // so neither stick-aimed shots nor lobs do.
    if (elevation != -1.0f || launchTarget.y < contactPoint.y || launchTarget.y <= 0.5f || lob != 0) {
        rising = 0;
        return;
    }
    const Vec4 d = Minus(launchTarget, contactPoint);
    // Up to 15 m p is 0 and the shot nearly always rises; from 20 m p is 1 and it does not. At 16
    // m p is 0.2, which gives a chance of 80 percent.
    const float p = (std::clamp(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 15.0f, 20.0f) - 15.0f) / 5.0f;
    rising = p < Rand(1.0f) ? 1 : 0;
}

Vec4 PaShot::LaunchVelocity() const
{
    const Vec4 from = owner != nullptr ? owner->position : contactPoint;
    Vec4 d = Minus(launchTarget, from);
    const float ground = std::hypot(d.x, d.z);
    if (elevation != -1.0f) {
        // Replaces the height difference so that the direction climbs at the set angle: over 10 m
        // of ground, 30 degrees gives 5.77 m.
        d.y = ground * std::tan(elevation);
    } else if (lob != 0) {
        d.y = ground * std::tan(kLobElevation);
    }
    // The speed is spread along a straight line with no allowance for gravity. A target at the
    // start point has no direction and returns no velocity, which avoids dividing by zero.
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len < 1e-6f) {
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const float s = std::max(speed, 0.0f) / len;
    return Vec4{d.x * s, d.y * s, d.z * s, 0.0f};
}

void PaShot::BuildSpin()
{
    const bool header = kickKind == 0 || kickKind == 5;
    int foot = 2;
    if (!header && plan != nullptr) {
        foot = kickStyle == 10 ? 0 : kickStyle == 11 ? 1 : 2;
    }
    // The strength of the spin depends on the speed: none at 10 or less and the full share at 25.
    // FillLaunch must therefore finish limiting the speed before it calls this method.
    float f = Base(9) * std::clamp((speed - 10.0f) / 15.0f, 0.0f, 1.0f);
    if (!header && KicksWithWeakerFoot(GetShooter(), kickStyle)) {
        f *= Base(19);
    }
    spin = Vec4{0.0f, 0.0f, lob != 0 ? -0.1f : 0.25f, 1.0f};
    if (!header && rising == 0) {
        float c = 0.0f;
        if (lob != 0) {
            c = (foot == 1 ? -0.25f : 0.25f) * f;
            spin.x = -0.1f * c;
        } else if (owner != nullptr) {
            const float turn = AngleDifference(HeadingFromTo(owner->position, launchTarget), HeadingOf(owner->facing));
            // The curl follows how far the target lies off the way the shooter faces and is
            // already full at 5 degrees. A turn to the other side gives the opposite curl.
            c = std::clamp(turn / 0.0872665f, -1.0f, 1.0f) * f * 0.8f;
            spin.x = 0.1f * c;
        }
        spin.y = c;
    }
    // The ball model's own spin for the launch is none in this game: the
    // shot's spin is all the foot's, limited and spoilt by the skill.
    const float m = header ? 0.1f * f : lob != 0 ? f : 1.2f * f;
    const float len = std::sqrt(spin.x * spin.x + spin.y * spin.y + spin.z * spin.z);
    // Shortens the whole spin vector to the length m and keeps its direction; a shorter spin is
    // left alone. With f = 0.4 a driven shot may have up to 0.48. With f = 0 the limit is 0 and no
    // spin remains.
    const float limit = len > m && len > 0.0f ? m / len : 1.0f;
    // Less strength means more scatter: f = 0.4 scales the spin by 0.82 to 1.18, while f = 1
    // leaves it exact.
    const float spoil = 1.0f + (1.0f - f) * (Rand(0.6f) - 0.3f);
    spin.x *= limit * spoil;
    spin.y *= limit * spoil;
    spin.z *= limit * spoil;
    if (!header && plan != nullptr) {
        float curl[2] = {};
        if (PlanInfo(plan, 10, curl)) {
            // The plan's two curl bounds may come in either order, so they are sorted for the
            // clamp. If no curl is left, the side spin is removed as well.
            spin.y = std::clamp(spin.y, std::min(curl[0], curl[1]), std::max(curl[0], curl[1]));
        }
        if (spin.y == 0.0f) {
            spin.x = 0.0f;
        }
    }
}

float PaShot::HeightAtPlane(const Vec4& from, const Vec4& target, const Vec4& normal, const Vec4& planePoint,
                            float elev, float launchSpeed)
{
    const float dx = target.x - from.x;
    const float dz = target.z - from.z;
    const float len = std::hypot(dx, dz);
    // A target straight above or below the start has no ground direction to follow, so the start
    // height is returned.
    if (len < 1e-6f) {
        return from.y;
    }
    float scale = 1.0f;
    if (launchSpeed < 15.0f) {
        scale = 2.0f;
    } else if (launchSpeed < 30.0f) {
        // Slower shots fall under a stronger pull than fast ones. At 22.5 the scale is 1.6, and
        // from 30 it is 1.
        scale = 1.0f + 1.2f * (1.0f - (launchSpeed - 15.0f) / 15.0f);
    }
    const float g = 10.0f * scale;
    const float dt = 0.02f;
    Vec4 p = from;
    Vec4 v{dx / len * std::cos(elev) * launchSpeed, std::sin(elev) * launchSpeed, dz / len * std::cos(elev) * launchSpeed,
           0.0f};
    auto distance = [&](const Vec4& q) {
        return std::fabs((q.x - planePoint.x) * normal.x + (q.y - planePoint.y) * normal.y +
                         (q.z - planePoint.z) * normal.z);
    };
    float d0 = distance(p);
    // Steps the flight by 0.02 s until the next point would be no nearer to the plane, then
    // returns the height reached. The limit of 1000 steps covers 20 s. Nothing stops the path at
    // the ground, so the result can be negative.
    for (int i = 0; i < 1000; ++i) {
        const Vec4 q{p.x + v.x * dt, p.y + v.y * dt, p.z + v.z * dt, 1.0f};
        const float d1 = distance(q);
        if (d1 >= d0) {
            break;
        }
        p = q;
        v.y -= g * dt;
        d0 = d1;
    }
    return p.y;
}

void PaShot::PlaceAgainstKeeper(const KeeperReach& reach, const AiCharacter* keeper)
{
    if (keeper == nullptr) {
        return;
    }
    const Vec4 ball = BallPosition();
    const Vec4 k = keeper->position;
    const Vec4 g = GoalCentre();
    // The height at which the shot reaches the keeper, taken on the plane through him across the
    // length of the pitch. With no set elevation the target's own height is used.
    const float y = elevation != -1.0f
                        ? HeightAtPlane(ball, launchTarget, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, k, elevation, speed)
                        : launchTarget.y;
    float height = reach.low;
    const float groundToKeeper = Ground(launchTarget, k);
    if (y > kBar) {
        // Over the bar: on along its line to the goal line.
        const float lineX = (g.x < 0.0f ? -1.0f : 1.0f) * HalfPitchLength();
        const float dx = launchTarget.x - ball.x;
        if (std::fabs(dx) > 1e-6f) {
            const float t = (lineX - ball.x) / dx;
            launchTarget.x = lineX;
            launchTarget.z = ball.z + (launchTarget.z - ball.z) * t;
        }
        // The comparisons split the keeper's reach at the midpoints between its heights. With
        // reaches of 0.3, 1.2 and 2.2 the cuts are 0.75 and 1.7. A target close to him then moves
        // onto him, while one further off keeps its place.
        height = y;
    } else if (y > reach.middle + (reach.high - reach.middle) / 2.0f) {
        height = reach.high;
        if (groundToKeeper < 1.0f) {
            launchTarget.x = k.x;
            launchTarget.z = k.z;
        }
    } else if (y > reach.low + (reach.middle - reach.low) / 2.0f) {
        height = reach.middle;
        if (groundToKeeper < 0.75f) {
            launchTarget.x = k.x;
            launchTarget.z = k.z;
        }
    } else {
        height = reach.low;
        if (groundToKeeper < 1.6f) {
            if (Ground(k, ball) < 10.0f || groundToKeeper > 0.8f) {
                // Past him on the ground: 1.6 m beside him, across the line
                // from the ball.
                const float bx = k.x - ball.x, bz = k.z - ball.z;
                const float bl = std::max(std::hypot(bx, bz), 1e-6f);
                const float ox = -bz / bl * 1.6f, oz = bx / bl * 1.6f;
                Vec4 t{k.x + ox, 0.0f, k.z + oz, 1.0f};
                // Of the two points 1.6 m to either side of him, the first is kept if it lies
                // within 1.6 m of the old target; otherwise the other one is used.
                if (Ground(t, launchTarget) > 1.6f) {
                    t = Vec4{k.x - ox, 0.0f, k.z - oz, 1.0f};
                }
                launchTarget.x = t.x;
                launchTarget.z = t.z;
            } else {
                launchTarget.x = k.x;
                launchTarget.z = k.z;
            }
            const float ax = std::fabs(g.x - ball.x), az = std::fabs(g.z - ball.z);
            // When the new point lies in front of the keeper and the ball is more than 63 degrees
            // round from the goal line, the aim is drawn on along its line to the goal line. A
            // ball 20 m out and 5 m to the side is at 76 degrees and qualifies.
            if (std::fabs(launchTarget.x) < std::fabs(k.x) && std::atan2(ax, az) > 0.35f * kPi) {
                const float dx = launchTarget.x - ball.x;
                if (std::fabs(dx) > 1e-6f) {
                    const float t = (g.x - ball.x) / dx;
                    launchTarget.z = ball.z + (launchTarget.z - ball.z) * t;
                    launchTarget.x = g.x;
                }
            }
        }
    }
    // Where he will be two frames on.
    const float ahead = 2.0f * 0.02f;
    launchTarget = Vec4{launchTarget.x + keeper->velocity.x * ahead, height, launchTarget.z + keeper->velocity.z * ahead,
                        1.0f};
    keeperTarget = launchTarget;
    keeperPlaced = 1;
}

void PaShot::FillLaunch()
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    const Vec4 ball = BallPosition();
    // Must come before BuildSpin, which gives a rising shot no curl.
    DecideRising();
    const bool header = kickKind == 0 || kickKind == 5;
    const float limits[3] = {header ? 11.781f : 14.112f, header ? 22.0f : 28.0f, header ? 28.0f : 35.0f};
    if (lob == 0) {
        powerFactor *= header ? CrossBallFactor() : FootFactor();
    }
    // Here the collected factors become a speed. The product is kept in powerFactor itself, so
    // this method must run only once for each shot.
    powerFactor *= SkillSpeed(limits[1], limits[2]);
    speed = std::min(speed, powerFactor);
    if (lob == 0 && Ground(contactPoint, launchTarget) < 10.0f) {
        float info[7] = {};
        if (PlanInfo(plan, 4, info)) {
            // Inside 10 m the plan's fourth reach value picks a speed between the limits for the
            // kick, and the shot is held between 70 and 100 percent of it.
            const float v = Lerp(limits[0], limits[2], info[3]);
            speed = std::clamp(speed, 0.7f * v, v);
        }
    }
    BuildSpin();
    // The keeper counts when he has time to react and stands between the
    // ball and a target inside the goal's width either side.
    AiPlayer* keeper = OpposingKeeper();
    KeeperReach reach;
    bool keeperCounts = false;
    if (keeper != nullptr) {
        reach = KeeperReach::At(keeper, ball, speed);
        const Vec4 onLine{launchTarget.x, 0.0f, 0.0f, 1.0f};
        // Nearness is measured to the goal's middle at the target's x, so a keeper whom the ball
        // has already passed does not count.
        if (reach.canReact && Ground(keeper->position, onLine) < Ground(ball, onLine) &&
            std::fabs(launchTarget.z) < 7.32f) {
            keeperCounts = true;
            // His line across the ball's approach, within 30 degrees of
            // straight out of his goal.
            const Vec4 k = keeper->position;
            const float out = HeadingOf(-k.x, 0.0f);
            float a = HeadingFromTo(k, ball);
            const float off = AngleDifference(a, out);
            if (std::fabs(off) > 30.0f * kDeg) {
                a = AngleAdd(out, off > 0.0f ? 30.0f * kDeg : -30.0f * kDeg);
            }
            const Vec4 across{-std::sin(a), 0.0f, std::cos(a), 0.0f};
            const Vec4 shotLine = Minus(launchTarget, ball);
            Vec4 x;
            // The crossing becomes the new target, on the keeper's line instead of the goal line.
            // If the lines are parallel or the crossing lies behind the ball, the keeper is left
            // out and the target stays.
            if (CrossGround(k, across, ball, shotLine, x) && Ground(x, launchTarget) <= Ground(ball, launchTarget)) {
                launchTarget.x = x.x;
                launchTarget.z = x.z;
            } else {
                keeperCounts = false;
            }
        }
    }
    if (elevation != -1.0f) {
        const float d = std::max(Ground(contactPoint, launchTarget), 1e-3f);
        if (kickKind == 0 || kickKind == 1 || kickKind == 5 || kickKind == 6) {
            // The planned angle assumed a ball on the ground, so it is corrected for the real
            // height to reach the same point. From 1.108 m and over 10 m, 15 degrees becomes about
            // 9.5.
            elevation = std::atan((kR + d * std::tan(elevation) - ball.y) / d);
        } else {
            float cls = 0.0f;
            // Other kinds follow the motion's elevation class: at most 5 degrees for 1, at most 13
            // for 2 and at least 16 for 3. This keeps the flight in line with the kick that is
            // being played.
            if (PlanInfo(plan, 6, &cls)) {
                if (cls == 1.0f) {
                    elevation = std::min(elevation, 5.0f * kDeg);
                } else if (cls == 2.0f) {
                    elevation = std::min(elevation, 13.0f * kDeg);
                } else if (cls == 3.0f) {
                    elevation = std::max(elevation, 16.0f * kDeg);
                }
            }
        }
        if (keeperCounts && lob == 0) {
            // Comes after the elevation is final, because the height at the keeper is simulated
            // from it.
            PlaceAgainstKeeper(reach, keeper);
        }
    } else if (lob != 0) {
        elevation = kLobElevation;
    } else if (keeperCounts) {
        PlaceAgainstKeeper(reach, keeper);
        if (launchTarget.y < ball.y) {
            rising = 0;
        }
    }
    // A low target within 10 m gets a fixed small lift in place of the solved angle.
    if (elevation == -1.0f && Ground(ball, launchTarget) < 10.0f && launchTarget.y < 0.3f) {
        elevation = 2.5f * kDeg;
    }
    FillFlight(ball);
}

void PaShot::FillFlight(const Vec4& ball)
{
    AiGame* game = gAiGame;
    // The flight: at the elevation, or the flatter of the two flights
    // through the target at the speed. (The steeper one would loop a
    // driven shot over the keeper's head: a rising shot is one that still
    // climbs at the target, which the flatter flight does.)
    const float dx = launchTarget.x - ball.x;
    const float dz = launchTarget.z - ball.z;
    // The floors on distance and speed keep the divisions below defined when the target lies on
    // the ball or the speed is zero.
    const float ground = std::max(std::hypot(dx, dz), 1e-3f);
    const float s = std::max(speed, 1.0f);
    float e = elevation;
    if (e == -1.0f) {
        const float dy = launchTarget.y - ball.y;
        const float g = BallPhysics::kGravity;
        const float disc = s * s * s * s - g * (g * ground * ground + 2.0f * dy * s * s);
        // A negative value means that the target is out of reach at this speed. The ball is then
        // sent straight along the line to it and will fall short.
        if (disc >= 0.0f) {
            const float root = std::sqrt(disc);
            e = std::atan((s * s - root) / (g * ground));
        } else {
            e = std::atan2(dy, ground);
        }
    }
    const Vec4 v{dx / ground * std::cos(e) * s, std::sin(e) * s, dz / ground * std::cos(e) * s, 0.0f};
    // MakeLaunch fills the record from the velocity first; the assignments after it replace
    // individual fields. The shot's spin goes in as m_Control, while the record's own spin and
    // angular momentum stay zero.
    game->ball->body.MakeLaunch(launchRecord, v);
    launchRecord.ClearRequest();
    launchRecord.m_Kind = BallLaunch::kSimulate;
    launchRecord.m_BodyState = BallPhysics::kAirborne;
    launchRecord.m_Spin = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    launchRecord.m_AngularMomentum = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    launchRecord.m_Control = spin;
    launchRecord.m_Speed = s;
    launchRecord.m_Elevation = e;
    launchRecord.m_Origin = ball;
    hasLaunchRecord = true;
}

void PaShot::LaunchBall()
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    oneTimeFlags |= kLaunched;
    PlayerSelector::OnBallPlayed();
    // The planned contact point was an estimate. The distances and angles in FillLaunch must start
    // from where the ball really is at the strike.
    contactPoint = game->GetBallPosition();
    if (IsA(this, AiClassId::PASETPIECESHOT) != 0) {
        ApplySetPieceWindow();
    }
    FillLaunch();
    game->ball->Launch(this, launchRecord);
    ++ms_Launches;
    // Runs after the ball has taken the launch, because the event reads the end point from the
    // ball's new flight.
    AfterLaunch();
    RecordQuality();
}

void PaShot::AfterLaunch() { SendShotEvent(); }

void PaShot::SendShotEvent()
{
    ShotEvent event;
    event.motionCode = motionCode;
    const AiPlayer* p = GetShooter();
    if (p != nullptr) {
        event.shooterId = static_cast<std::int16_t>(p->GetDatabaseId());
        event.team = p->team != nullptr ? p->team->index : -1;
    }
    // -1 stands for no known opponent. A penalty taker reports 0 without a search, and otherwise
    // the distance is cut to whole metres, so 3.9 becomes 3.
    event.nearestOpponent = -1;
    if (p != nullptr && IsA(p->role, AiClassId::PRPENALTYTAKER) != 0) {
        event.nearestOpponent = 0;
    } else if (p != nullptr && p->ballUserBrain != nullptr) {
        const Vec4 use = BallUsePoint();
        const Vec4 nearest = p->ballUserBrain->mentalMap.FindNearestOpponent(use);
        if (nearest.x > -1e19f && nearest.x < 1e19f) {
            event.nearestOpponent = static_cast<std::int32_t>(Ground(use, nearest));
        }
    }
    event.contactPoint = contactPoint;
    event.endPoint = launchTarget;
    if (const AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr) {
        // The best known end is used: where the ball leaves the pitch, else the last sample of its
        // flight, else the target set above.
        if ((ball->stateFlags & AiBall::kLeavesPitch) != 0) {
            event.endPoint = ball->exitPosition;
        } else if (ball->body.m_SampleCount > 0) {
            event.endPoint = ball->body.GetSamplePosition(ball->body.m_SampleCount - 1);
        }
    }
    event.speed = speed;
    gEventManager.m_ShotEvents.Send(&event);
    // The play list hears every strike too: no receiver, from the ball.
    const PlayEventRecord play(event.motionCode, std::max(event.nearestOpponent, 0), 0, event.endPoint, event.contactPoint,
                               event.shooterId, event.team, -1, event.speed);
    gEventManager.m_KickEvents.Send(&play);
    // The statistics hear the strike by its kick kind; kinds 5 and 6 are
    // the diving forms of 0 and 1.
    StatsKickEvent kick;
    kick.kind = kickKind >= 5 ? kickKind - 5 : kickKind;
    kick.playerId = event.shooterId;
    kick.team = event.team;
    // Kinds outside 0 to 4 after the folding are not sent to the statistics.
    if (kick.kind >= 0 && kick.kind <= 4) {
        gEventManager.m_StatsKickEvents.Send(&kick);
    }
}

void PaShot::RecordQuality()
{
    const Vec4 b = BallPosition();
    const Vec4 g = GoalCentre();
    const float gx = g.x - b.x, gz = g.z - b.z;
    const float gl = std::hypot(gx, gz);
    // The distance to the goal as a share of 52 m, so 26 m gives 0.5 and anything beyond 52 m
    // gives 1.
    quality[0] = std::min(gl, 52.0f) / 52.0f;
    // 0 from straight in front and 1 from on the goal line. With the goal 3 m off in x and 4 m in
    // z it is 1 - 0.6 = 0.4.
    quality[1] = gl > 0.0f ? 1.0f - std::fabs(gx / gl) : 1.0f;
    const AiPlayer* shooter = GetShooter();
    const float toTarget = Ground(b, launchTarget);
    const float lx = launchTarget.x - b.x, lz = launchTarget.z - b.z;
    const float ll = std::max(std::hypot(lx, lz), 1e-6f);
    int inWay = 0;
    int close = 0;
    if (gAiGame != nullptr && shooter != nullptr && shooter->team != nullptr) {
        const AiTeam* teams[2] = {shooter->team, shooter->team->GetOpponents()};
        for (int t = 0; t < 2; ++t) {
            if (teams[t] == nullptr) {
                continue;
            }
            for (const AiPlayer* other : teams[t]->players) {
                if (other == nullptr || other == shooter) {
                    continue;
                }
                const Vec4 q = other->position;
                const float offLine = std::fabs((q.x - b.x) * lz - (q.z - b.z) * lx) / ll;
                // Players of both teams count as in the way when they are no further from the
                // target than the ball is and within 4 m of its line. Only opponents within 2 m
                // count as close.
                if (Ground(q, launchTarget) <= toTarget && offLine < 4.0f) {
                    ++inWay;
                }
                if (t == 1 && Ground(q, b) < 2.0f) {
                    ++close;
                }
            }
        }
    }
    quality[2] = std::min(0.5f * static_cast<float>(inWay), 1.0f);
    // Two players are enough for the full value of 1 in each count. With no opponent close this
    // entry is 0, which also makes the result of QualityProduct 0.
    quality[3] = std::min(0.5f * static_cast<float>(close), 1.0f);
}

// ------------------------------------------------------------ the class table

namespace {

// The cast is not checked at run time, so the class table must pass an AiCharacter as the owner.
AiObject* MakeShot(AiObject* owner) { return new PaShot(static_cast<AiCharacter*>(owner)); }

}  // namespace

void RegisterShotClasses() { AiClassRegistry::InstallFactory(AiClassId::PASHOT, MakeShot); }
