/*
 * Runs the skill moves: plans a trick's touch on the ball, chooses the side it goes to and knocks
 * the ball on. StartFor settles the move class, builds the action through the class registry and
 * lets SetUp choose between a held kick, a planned contact and an immediate trick on the ball.
 * Aiming weighs the opponents' pressure and the pitch edges, and leaves its result in trickOffset
 * and side, which the motion plans then carry. At the touch LaunchBall turns the motion's range
 * and angle window into launchTarget, predicts the flight, launches the ball and records the move,
 * so that later knocks go farther.
 */
#include "matchai/onball/PaSpecialPass.h"

#include "anim/AnimManager.h"
#include "anim/MotionKinds.h"
#include "anim/PlanQueries.h"
#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/BallPhysics.h"
#include "foundation/EventManager.h"
#include "match/Pitch.h"
#include "match/PlaneGeometry.h"
#include "match/PlayerAbilities.h"
#include "match/TrajectoryCache.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/onball/PrReceiver.h"
#include "matchai/team/openplay/TeamShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kHalfPi = 1.57079633f;
// Ability ids as the players' ability table takes them; ball control is also rolled into a band
// for the motion plans.
constexpr int kSpeed = 2;
constexpr int kBallControl = 4;
constexpr int kDribbling = 5;

float Heading(float x, float z) { return PlaneDirection(x, z); }

// Turns a plane direction by a radians from +x towards +z, so (1, 0) turned by a quarter turn
// gives (0, 1). The height is dropped and w is 0, because the result is a direction and not a
// point.
Vec4 Rotate(const Vec4& v, float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Vec4{v.x * c - v.z * s, 0.0f, v.x * s + v.z * c, 0.0f};
}

Vec4 SpecialPassBallPosition()
{
    const AiGame* game = gAiGame;
    return game != nullptr ? game->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Without a player or his ability table the middle value 0.5 stands in, so the distance formulas
// still give a usable result.
float BaseAbility(const AiPlayer* p, int id)
{
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(id) : 0.5f;
}

// Adds or takes off whole turns until the angle lies in 0..2 pi: -0.5 becomes about 5.78. Exactly
// 2 pi is left as it is.
float BringIntoTurn(float a)
{
    while (a < 0.0f) {
        a += kTwoPi;
    }
    while (a > kTwoPi) {
        a -= kTwoPi;
    }
    return a;
}

}  // namespace

PaSpecialPass::PaSpecialPass(AiCharacter* owner) : PaOneTime(owner) { SetClass(AiClassId::PASPECIALPASS); }

void PaSpecialPass::Enter()
{
    PaOneTime::Enter();
    const AiGame* game = gAiGame;
    const AiPlayer* p = GetPlayer();
    // The flag is set only for a player who already has the ball when the action begins.
    if (game != nullptr && game->ball != nullptr && p != nullptr && game->ball->possessor == p) {
        oneTimeFlags |= kPreview;
    }
}

// A value of 1 is swallowed here, so the base class does not react to it in the middle of a trick;
// other values are passed on.
void PaSpecialPass::OnPossessionChange(int gained)
{
    if (gained == 1) {
        return;
    }
    PaOneTime::OnPossessionChange(gained);
}

// Kick kinds in the list keep the prediction they hold; the others acquire one from the trajectory
// cache. The time span is 0.2 to 5 unless kTimedFeasibility is set, in which case the action's own
// contact times bound it. Both ways mark the prediction as given.
void PaSpecialPass::BuildPrediction()
{
    switch (kickKind) {
    case 0:
    case 1:
    case 3:
    case 5:
    case 6:
    case 21:
        // The held prediction stays in use.
        oneTimeFlags |= kPredictionGiven;
        return;
    default:
        break;
    }
    const bool slow = (oneTimeFlags & kSlowPrediction) != 0;
    float start = contactStartTime;
    float latest = latestTouchTime;
    if ((oneTimeFlags & kTimedFeasibility) == 0) {
        start = 0.2f;
        latest = 5.0f;
    }
    if (TrajectoryCache* cache = TrajectoryCache::Instance()) {
        SetPrediction(cache->Acquire(slow ? 0.08f : 0.2f, slow ? 0.08f : 0.1f, start, latest, 0.0f, 0.2f));
    }
    oneTimeFlags |= kPredictionGiven;
}

// Picks the way the trick is played, in order of precedence: a role record gets the held kick, a
// player without the ball plans a contact on its flight, and a player with the ball starts the
// trick where the ball is now. Returns 0 when no contact could be planned or the trick did not
// start.
int PaSpecialPass::SetUp(const Vec4& offset)
{
    trickOffset = offset;
    // The request is kept apart because aiming overwrites trickOffset, while the knock-ahead aims
    // from the original request each time.
    requestedOffset = offset;
    // A computer player with the ball aims his trick as a pad's player
    // does: the version that turns away from the pressure, and its side.
    if (const AiPlayer* player = GetPlayer();
        player != nullptr && player->pad == nullptr && (oneTimeFlags & kNotPossessor) == 0) {
        AimTrick();
    }
    if ((oneTimeFlags & kRoleRecord) != 0) {
        BuildKickMotion();
        return 1;
    }
    if ((oneTimeFlags & kSlowPrediction) != 0) {
        // Kind 4 is not among the kinds that keep their prediction, so BuildPrediction goes on to
        // acquire one with the 0.08 steps.
        kickKind = 4;
        oneTimeFlags &= ~kStrict;
    }
    if ((oneTimeFlags & kNotPossessor) != 0) {
        return PlanBallContact(0) != 0 && plan != nullptr ? 1 : 0;
    }
    const AiGame* game = gAiGame;
    if (game != nullptr) {
        contactPoint = game->GetBallPosition();
    }
    return AlternativeMotion();
}

int PaSpecialPass::BuildKickMotion()
{
    Plan* kick = NewOwnerPlan(19, MotionCode());
    if (kick == nullptr) {
        return 0;
    }
    kick->SetParam(46, 1);
    kick->SetParam(50, 1);
    kick->SetParam(45, 0);
    kick->SetParam(10, 5);
    kick->SetParam(48, side);
    if (!StartHeldPlan(kick)) {
        return 0;
    }
    // Set only once the held plan has started, so a failed start does not leave the contact marked
    // as planned.
    oneTimeFlags |= kContactPlanned;
    return 1;
}

int PaSpecialPass::AlternativeMotion()
{
    AiPlayer* p = GetPlayer();
    // A pad player is aimed here, since SetUp aims only players without a pad. It has to come
    // before the plan is filled, because parameter 48 takes the side that aiming chooses.
    if (p != nullptr && p->pad != nullptr) {
        AimTrick();
    }
    Plan* trick = NewOwnerPlan(18, MotionCode());
    if (trick == nullptr) {
        return 0;
    }
    trick->SetParam(2, 12);
    trick->SetParam(11, p != nullptr ? p->RollAbilityBand(kBallControl) : 0);
    trick->SetParam(48, side);
    return StartContactPlan(trick);
}

// Builds a trial kick for one point on the ball's path and returns 3 when it can be started, 0
// when the point is refused. On success the plan goes out through trial with the reference added
// here still held, and touchPosition and the timed flag describe this candidate; a refused one
// leaves both as they were.
int PaSpecialPass::EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                                     Plan** trial)
{
    (void)search;
    (void)entry;
    // A touch due within 0.15 s is refused: 0.1 s fails, while 0.3 s goes on. A negative time
    // passes as well, but then the plan gets no contact time.
    if (timeFromNow >= 0.0f && timeFromNow <= 0.15f) {
        return 0;
    }
    Plan* kick = Plan::Create();
    if (kick == nullptr) {
        return 0;
    }
    kick->AddRef();
    kick->SetParam(0, 19);
    kick->SetParam(1, MotionCode());
    kick->SetParam(48, side);
    kick->owner = owner;
    kick->SetPresent(Plan::kPresentOwner);
    kick->destination = point;
    kick->SetPresent(Plan::kPresentDestination);
    if (timeFromNow > 0.0f) {
        kick->contactTime = AiNow() + timeFromNow;
        kick->SetPresent(Plan::kPresentContactTime);
        kick->SetParam(46, 1);
    }
    // A timed kick: allowed, aimed back towards the ball and within 8 m.
    bool timed = false;
    if ((oneTimeFlags & 0x2000) == 0 && (oneTimeFlags & 0x4000) != 0 && owner != nullptr) {
        const Vec4 p = owner->position;
        const Vec4 b = SpecialPassBallPosition();
        const float bx = b.x - p.x, bz = b.z - p.z;
        const float kx = kickTarget.x - p.x, kz = kickTarget.z - p.z;
        const float lb = std::sqrt(bx * bx + bz * bz);
        const float lk = std::sqrt(kx * kx + kz * kz);
        // The cosine of the angle at the player between the ball and the kick target. The limit of
        // 0.2 allows about 78 degrees; if either distance is zero the cosine counts as 0 and the
        // kick is not timed.
        const float dot = lb > 0.0f && lk > 0.0f ? (bx * kx + bz * kz) / (lb * lk) : 0.0f;
        const float near = std::hypot(point.x - p.x, point.z - p.z);
        timed = dot >= 0.2f && near <= 8.0f;
    }
    if (timed) {
        kick->SetParam(5, kickVariant);
        // Only variant 1 hands the target point to the plan; the other variants pass just their
        // number.
        if (kickVariant == 1) {
            kick->kickTarget = kickTarget;
            kick->SetPresent(Plan::kPresentKickTarget);
        }
    }
    if (!StartTrialPlan(kick, point, timeFromNow)) {
        return 0;
    }
    touchPosition = point;
    oneTimeFlags = timed ? (oneTimeFlags | kKickInTime) : (oneTimeFlags & ~kKickInTime);
    *trial = kick;
    return 3;
}

// Aims a pad player again at the moment the candidate is chosen and writes the motion code and
// side anew, because the side may differ from the one the trial was built with.
void PaSpecialPass::FillCandidateMotion(Plan* chosen)
{
    if (chosen == nullptr) {
        return;
    }
    AiPlayer* p = GetPlayer();
    if (p != nullptr && p->pad != nullptr) {
        AimTrick();
    }
    chosen->SetParam(0, 19);
    chosen->SetParam(1, MotionCode());
    chosen->SetParam(11, p != nullptr ? p->RollAbilityBand(kBallControl) : 0);
    chosen->SetParam(48, side);
    FillKickPlan(chosen);
}

// Lengthens the knock with the number of recent skill moves: none gives 1.0, three give 1.4, and
// four or more stay at 1.8. The clamp keeps the index inside the table.
float PaSpecialPass::KnockFactor(int recentMoves)
{
    static constexpr float kFactor[5] = {1.0f, 1.05f, 1.1f, 1.4f, 1.8f};
    return kFactor[std::clamp(recentMoves, 0, 4)];
}

// How far back earlier moves count, from 9 for a player with both abilities at 1 up to 20 for one
// with both at 0; two abilities of 0.5 give 14.5. A better player's tricks are thus forgotten
// sooner.
float PaSpecialPass::RecentWindow(float ballControl, float dribbling)
{
    return (1.0f - (ballControl + dribbling) / 2.0f) * 11.0f + 9.0f;
}

// The middle of the range, stretched by the recent moves: 4 to 7 with three moves in the window
// gives 5.5 * 1.4 = 7.7.
float PaSpecialPass::KnockDistance(const float range[2]) const
{
    const AiPlayer* p = GetPlayer();
    const float mean = 0.5f * (range[0] + range[1]);
    if (p == nullptr) {
        return mean;
    }
    const float window = RecentWindow(BaseAbility(p, kBallControl), BaseAbility(p, kDribbling));
    return mean * KnockFactor(p->CountSkillMovesSince(window));
}

// Asks the started motion for its distance range and its angle window, and puts launchTarget on
// the ground at the knock distance from contactPoint, along the middle of the window. If either
// query fails, knockDistance and launchTarget keep their former values, which LaunchBall relies
// on.
bool PaSpecialPass::LaunchDirection()
{
    if (plan == nullptr) {
        return false;
    }
    float range[4] = {0.0f, 12.0f, 0.0f, 0.0f};
    const float request[5] = {0.0f, 0.0f, 0.0f, 0.0f, 12.0f};
    if (plan->GetInfo(1, 0, range, request) == 0) {
        return false;
    }
    const float low = range[0];
    const float high = range[1];
    rangeValue = range[2];
    const float bounds[2] = {low, high};
    const float L = KnockDistance(bounds);
    float window[7] = {};
    if (plan->GetInfo(4, 0, window) == 0) {
        return false;
    }
    const float m = AngleInterval(window[0], window[2]).Middle();
    knockDistance = L;
    launchTarget = Vec4{contactPoint.x + std::cos(m) * L, 0.0f, contactPoint.z + std::sin(m) * L, 1.0f};
    return true;
}

void PaSpecialPass::PredictLaunch()
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    launch = BallLaunch{};
    BallPhysics::PredictPassFlight(launch, launchTarget, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 0, game->ball->body, LaunchTime());
}

// The order matters: contactPoint is refreshed first because the target is measured from it, and
// the flight can be predicted only when the target stands. LaunchDirection writes knockDistance
// and launchTarget together, so when it fails but a distance is already there, that earlier target
// is used.
void PaSpecialPass::LaunchBall()
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    oneTimeFlags |= kLaunched;
    contactPoint = game->GetBallPosition();
    if (!LaunchDirection() && knockDistance == 0.0f) {
        // No range from the motion: the trick's own default range along the
        // trick offset (or the facing).
        const float range[2] = {4.0f, 7.0f};
        knockDistance = KnockDistance(range);
        const AiPlayer* p = GetPlayer();
        Vec4 d = trickOffset;
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        d = len > 0.0f ? Vec4{d.x / len, 0.0f, d.z / len, 0.0f}
                       : (p != nullptr ? p->facing : Vec4{1.0f, 0.0f, 0.0f, 0.0f});
        launchTarget = Vec4{contactPoint.x + d.x * knockDistance, 0.0f, contactPoint.z + d.z * knockDistance, 1.0f};
    }
    PredictLaunch();
    game->ball->Launch(this, launch);
    AiPlayer* p = GetPlayer();
    if (p != nullptr) {
        SkillMoveEvent event{moveCode, static_cast<std::int16_t>(p->GetDatabaseId()),
                             p->team != nullptr ? p->team->index : -1};
        gEventManager.m_SkillMoveEvents.Send(&event);
        // Recorded after the knock distance has been worked out, so a move lengthens the following
        // knocks and not its own.
        p->PushSkillMoveTime();
    }
}

// Fills distance, window and offset from the motion database's means for this move. On false, out
// is untouched, so callers that ignore the result work with the values TrickInfo starts with.
bool PaSpecialPass::ReadTrickInfo(TrickInfo& out) const
{
    const MotionDatabase* db = AnimManager::GetMotionDatabase();
    const int action = MotionUnit::SkillMoveAction(MotionCode());
    if (db == nullptr || action < 0) {
        return false;
    }
    float means[6] = {};
    MotionUnit::PlanQueries::ActionMeans(*db, action, means);
    out.distance = means[1];
    out.window[0] = means[2];
    out.window[1] = means[3];
    out.offset = Vec4{means[4], 0.0f, means[5], 0.0f};
    return true;
}

// ------------------------------------------------------------ the rules

int PaSpecialPass::ChooseMoveClass(float attribute8, float attribute9, int requestedClass)
{
    if (requestedClass == AiClassId::PASPINFEINT && 0.5f * (attribute8 + attribute9) * 0.01f < 0.7f) {
        return AiClassId::PASTEPOVER;
    }
    if (requestedClass == AiClassId::PAFELVARRO) {
        return AiClassId::PASHIMMY;
    }
    return requestedClass;
}

// Missing attributes count as 0, which turns a requested spin feint into a step-over.
int PaSpecialPass::ChooseMoveClass(const AiPlayer* player, int requestedClass)
{
    const std::uint8_t* a = player != nullptr ? player->GetAttributes() : nullptr;
    return ChooseMoveClass(a != nullptr ? a[8] : 0.0f, a != nullptr ? a[9] : 0.0f, requestedClass);
}

// Rates from how close ahead an opponent at q can meet a player who leaves p along the unit
// direction v. The result falls as the meeting point moves away, and rises the more the opponent
// comes head-on.
float PaSpecialPass::PressureValue(const Vec4& p, const Vec4& v, const Vec4& q)
{
    const float dx = q.x - p.x;
    const float dz = q.z - p.z;
    const float delta = AngleDifference(Heading(dx, dz), Heading(v.x, v.z));
    float t = 9e20f;
    if (std::fabs(delta) < kHalfPi) {
        // The distance along v to the point equally far from p and q. An opponent 8 m straight
        // ahead gives 4 m; at 60 degrees to the side he gives 8 m. One at a right angle or behind
        // keeps the huge start value and so counts as no pressure.
        t = std::sqrt(dx * dx + dz * dz) / (2.0f * std::cos(delta));
    }
    if (t > 1000.0f) {
        return 0.0f;
    }
    const Vec4 m{p.x + t * v.x, 0.0f, p.z + t * v.z, 1.0f};
    const float ux = m.x - q.x;
    const float uz = m.z - q.z;
    const float len = std::sqrt(ux * ux + uz * uz);
    const float dot = len > 0.0f ? (ux * v.x + uz * v.z) / len : 0.0f;
    // 1 when the opponent comes straight against v, 0 when he runs along with it. For the 8 m
    // opponent at 60 degrees the dot is 0.5 and this is 0.25.
    const float g = (1.0f - dot) / 2.0f;
    const float s = t - 4.0f;
    const float lo = DribbleOption::ms_InterceptMin;
    const float hi = DribbleOption::ms_InterceptMax;
    float r;
    // Equal limits would divide by zero, so they act as a plain step instead.
    if (lo == hi) {
        r = s < lo ? 0.0f : 1.0f;
    } else {
        r = (std::clamp(s, lo, hi) - lo) / (hi - lo);
    }
    const float k = DribbleOption::ms_InterceptAngleImportance;
    return (1.0f - r) * (1.0f - k + k * g);
}

// Returns the vector to the opponent with the highest pressure, not normalised, or the facing when
// there are no opponents. The first one is taken even at value 0, and equal values keep the
// earlier one.
Vec4 PaSpecialPass::PressureAmong(const Vec4& p, const Vec4& v, const Vec4& facing, const Vec4* opponents, int count)
{
    int best = -1;
    float bestValue = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float value = PressureValue(p, v, opponents[i]);
        if (best < 0 || value > bestValue) {
            best = i;
            bestValue = value;
        }
    }
    if (best < 0) {
        return facing;
    }
    return Vec4{opponents[best].x - p.x, 0.0f, opponents[best].z - p.z, 0.0f};
}

Vec4 PaSpecialPass::PressureDirection() const
{
    const AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    }
    const Vec4 w = p->velocity;
    const float speed2 = w.x * w.x + w.z * w.z;
    Vec4 v = p->facing;
    // Below about 0.32 m/s the velocity says little about where the player is going, so the facing
    // is used.
    if (speed2 > 0.1f) {
        const float len = std::sqrt(speed2);
        v = Vec4{w.x / len, 0.0f, w.z / len, 0.0f};
    }
    Vec4 positions[kMaxOpponents] = {};
    int count = 0;
    const AiTeam* them = p->team != nullptr ? p->team->GetOpponents() : nullptr;
    if (them != nullptr && them->shape != nullptr) {
        AiPlayer* near[kMaxOpponents];
        count = them->shape->FindPlayersWithin(p->position, kPressureRadius, near, kMaxOpponents);
        for (int i = 0; i < count; ++i) {
            positions[i] = near[i]->position;
        }
    }
    return PressureAmong(p->position, v, p->facing, positions, count);
}

// Compares the trick with its mirror image and returns the chosen offset in pitch directions. The
// version whose end stays inside the pitch wins; if both do, it is the one that goes less towards
// the pressure p, and if neither does, the unmirrored one. h is the player's heading.
Vec4 PaSpecialPass::PickTrickSide(const TrickInfo& info, float h, const Vec4& from, const Vec4& p, int* side)
{
    const float a = BringIntoTurn(info.window[0]);
    const float b = BringIntoTurn(info.window[1]);
    const float m = 0.5f * (a + b);
    // The offset has its z axis along the facing, so turning by h less a quarter turn lays it on
    // the pitch. Negating x beforehand gives the mirror image.
    const Vec4 oR = Rotate(info.offset, h - kHalfPi);
    const Vec4 oL = Rotate(Vec4{-info.offset.x, 0.0f, info.offset.z, 0.0f}, h - kHalfPi);
    const float d = info.distance;
    const Vec4 dR{std::cos(h + m), 0.0f, std::sin(h + m), 0.0f};
    const Vec4 dL{std::cos(h - m), 0.0f, std::sin(h - m), 0.0f};
    const Vec4 t1{from.x + d * dR.x + oR.x, 0.0f, from.z + d * dR.z + oR.z, 1.0f};
    const Vec4 t2{from.x + d * dL.x + oL.x, 0.0f, from.z + d * dL.z + oL.z, 1.0f};
    const Pitch* pitch = Pitch::Instance();
    const bool in1 = pitch == nullptr || pitch->Contains(t1, 0, 5.0f);
    const bool in2 = pitch == nullptr || pitch->Contains(t2, 0, 5.0f);
    // A trick with no offset has no sideways direction to compare, so its two travel directions
    // are compared instead.
    const bool offsetless = std::fabs(info.offset.x) < 1e-5f && std::fabs(info.offset.z) < 1e-5f;
    bool mirrored = false;
    if (in1 && in2) {
        mirrored = offsetless ? p.x * dL.x + p.z * dL.z < p.x * dR.x + p.z * dR.z
                              : p.x * oL.x + p.z * oL.z < p.x * oR.x + p.z * oR.z;
    } else {
        mirrored = !in1 && in2;
    }
    const Vec4 chosen = mirrored ? oL : oR;
    if (side != nullptr) {
        // Turned back into the player's frame, the sign of z tells the side, whichever version was
        // picked. An offset of (1, 2) unmirrored comes back as (2, -1) and gives side 1; its
        // mirror gives (2, 1) and side 0.
        const Vec4 back = Rotate(chosen, -h);
        *side = offsetless ? (mirrored ? 1 : 0) : (back.z < 0.0f ? 1 : 0);
    }
    return chosen;
}

Vec4 PaSpecialPass::PickTrickSide(const Vec4& p, int* side) const
{
    TrickInfo info;
    ReadTrickInfo(info);
    const AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return info.offset;
    }
    // The start for the pitch test: 2 m in front of the player, unless the ball chase has an
    // active meeting point, which is nearer to where the trick will happen.
    Vec4 from{player->position.x + 2.0f * player->facing.x, 0.0f, player->position.z + 2.0f * player->facing.z, 1.0f};
    Vec4 meeting;
    float when = 0.0f;
    if (BallChase::Instance() != nullptr && BallChase::GetActiveMeetingPoint(&meeting, &when)) {
        from = meeting;
    }
    return PickTrickSide(info, Heading(player->facing.x, player->facing.z), from, p, side);
}

void PaSpecialPass::AimTrick()
{
    const Vec4 p = PressureDirection();
    trickOffset = PickTrickSide(p, &side);
    const AiPlayer* player = GetPlayer();
    if (player != nullptr) {
        trickTarget = Vec4{player->position.x + trickOffset.x, 0.0f, player->position.z + trickOffset.z, 1.0f};
    }
    targetSet = 1;
}

// Counts feints that follow one another within kSpinFeintWindow and returns true when the chain is
// long enough for a stumble. Each gap is measured from the previous feint, so a chain may last
// longer than the window. -9e20 marks that there was no feint yet, and after a stumble the count
// starts again from 0.
bool PaSpecialPass::CountSpinFeint(int& count, float& lastTime, float now)
{
    const bool recent = lastTime != -9e20f && now - lastTime < kSpinFeintWindow;
    // An old count does not carry over: this feint starts a new one.
    count = recent ? count + 1 : 1;
    lastTime = now;
    if (recent && count >= kSpinFeintsToStumble) {
        count = 0;
        return true;
    }
    return false;
}

PaSpecialPass* PaSpecialPass::StartFor(AiPlayer* player, int requestedClass, const Vec4& offset)
{
    if (player == nullptr) {
        return nullptr;
    }
    const int cls = ChooseMoveClass(player, requestedClass);
    AiObject* made = AiClassRegistry::Create(cls, player);
    auto* move = IsA(made, AiClassId::PASPECIALPASS) != 0 ? static_cast<PaSpecialPass*>(made) : nullptr;
    if (move == nullptr) {
        return nullptr;
    }
    const AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr || game->ball->possessor != player) {
        // Has to be set before SetUp, which uses it to choose between planning a contact and
        // starting on the ball.
        move->oneTimeFlags |= kNotPossessor;
    }
    // The reference keeps the move alive through SetUp and Start; when SetUp fails it is given
    // back and nothing is started.
    move->AddRef();
    if (move->SetUp(offset) == 0) {
        move->Release();
        return nullptr;
    }
    move->Start();
    move->Release();
    return move;
}

// ------------------------------------------------------------ the members

PaKnockAhead::PaKnockAhead(AiCharacter* owner) : PaSpecialPass(owner)
{
    SetClass(AiClassId::PAKNOCKAHEAD);
    // LaunchBall sends this code in the skill-move event, so each move class sets its own.
    moveCode = 4;
}

// Keeps the requested direction when it lies in the window around heading h, and otherwise turns
// it to the nearest edge. With h = 1.0 and a window of -0.5 to 0.5 the sector is 0.5 to 1.5: a
// request at 1.2 stays, one at 2.0 is turned. The apex is at the origin, so the direction can be
// tested as a point.
Vec4 PaKnockAhead::AimInWindow(const Vec4& requested, float h, const float window[2])
{
    AngularSector sector;
    sector.apex = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    sector.interval = AngleInterval(std::clamp(h + window[0], 0.0f, kTwoPi), std::clamp(h + window[1], 0.0f, kTwoPi));
    if (sector.ContainsPoint(requested)) {
        return requested;
    }
    return sector.TurnToNearestEdge(requested);
}

// Follows the request and not the opponents' pressure, and leaves side alone. It starts from
// requestedOffset, so aiming again does not build on an earlier result.
void PaKnockAhead::AimTrick()
{
    TrickInfo info;
    ReadTrickInfo(info);
    const AiPlayer* p = GetPlayer();
    const float h = p != nullptr ? Heading(p->facing.x, p->facing.z) : 0.0f;
    trickOffset = AimInWindow(requestedOffset, h, info.window);
}

// Grows with the speed ability instead of with recent moves: a range of 4 to 7 at speed 0.8 gives
// 6.4. A receiver who does not have the ball knocks it a tenth shorter, here 5.76.
float PaKnockAhead::KnockDistance(const float range[2]) const
{
    const AiPlayer* p = GetPlayer();
    const float speed = BaseAbility(p, kSpeed);
    float d = range[0] + (range[1] - range[0]) * speed;
    if (p != nullptr && IsA(p->role, AiClassId::PRRECEIVER) != 0) {
        const AiGame* game = gAiGame;
        if (game == nullptr || game->ball == nullptr || game->ball->possessor != p) {
            d *= 0.9f;
        }
    }
    return d;
}

PaSpinFeint::PaSpinFeint(AiCharacter* owner) : PaSpecialPass(owner)
{
    SetClass(AiClassId::PASPINFEINT);
    moveCode = 1;
}

// Every entry counts as a feint, and the one that completes the chain prepares a stumble as the
// follow-up, which Step then gives way to.
void PaSpinFeint::Enter()
{
    PaSpecialPass::Enter();
    AiPlayer* p = GetPlayer();
    if (p != nullptr && CountSpinFeint(p->spinFeintCount, p->lastSpinFeintTime, AiNow())) {
        followUp = PaStumble::Create(p);
    }
}

int PaSpinFeint::Step()
{
    // The stumble takes over at once from the feint.
    if (IsA(followUp, AiClassId::PASTUMBLE) != 0) {
        EndContact();
        return 0;
    }
    return PaSpecialPass::Step();
}

PaStepOver::PaStepOver(AiCharacter* owner) : PaSpecialPass(owner)
{
    SetClass(AiClassId::PASTEPOVER);
    moveCode = 3;
}

PaShimmy::PaShimmy(AiCharacter* owner) : PaSpecialPass(owner)
{
    SetClass(AiClassId::PASHIMMY);
    moveCode = 0;
}

PaFelvarro::PaFelvarro(AiCharacter* owner) : PaSpecialPass(owner)
{
    SetClass(AiClassId::PAFELVARRO);
    moveCode = 2;
}

namespace {

// One factory per class in the form the registry calls. The cast is unchecked, so the owner passed
// to the registry must be an AiCharacter.
template <class T>
AiObject* Make(AiObject* owner)
{
    return new T(static_cast<AiCharacter*>(owner));
}

}  // namespace

// StartFor gets its moves only through the registry, so this has to run before the first trick is
// started.
void RegisterSkillMoveClasses()
{
    AiClassRegistry::InstallFactory(AiClassId::PAKNOCKAHEAD, Make<PaKnockAhead>);
    AiClassRegistry::InstallFactory(AiClassId::PASPINFEINT, Make<PaSpinFeint>);
    AiClassRegistry::InstallFactory(AiClassId::PASTEPOVER, Make<PaStepOver>);
    AiClassRegistry::InstallFactory(AiClassId::PASHIMMY, Make<PaShimmy>);
    AiClassRegistry::InstallFactory(AiClassId::PAFELVARRO, Make<PaFelvarro>);
}
