/*
 * Runs a tackle from its planning to its verdict. Prepare, AimAt and the pad's route each choose a
 * contact point inside an angle window and start a motion plan for it, and Update then watches
 * that plan tick by tick. Ball touches and body contacts only leave flags and times behind.
 * DecideOutcome reads these once, lets JudgeOutcome pick clean, foul or miss, and passes the
 * result to the handlers for events, statistics, foul incidents and injuries. The angle window has
 * to be set before a contact is planned, and the tunables are static, shared by all tackles.
 */
#include "matchai/onball/PaTackle.h"

#include "anim/ServerSidePlan.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiFoulIncident.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "match/BallPrediction.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "match/MatchStatsRecorder.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "match/TrajectoryCache.h"
#include "match/PlayerAbilities.h"
#include "match/VibrationEventRecords.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/TackleBodyContact.h"
#include "matchai/onball/TackleHooks.h"
#include "matchai/onball/TeamMarking.h"

#include <cmath>
#include <cstdio>

// Static storage: LoadShared and LoadKind overwrite these in place, so a reload changes running
// tackles too.
TackleTunables PaTackle::ms_Shared;
TackleKindTunables PaTackle::ms_Kinds[PaTackle::kKindCount];
// The three hooks start out null and each call tests for that first, so the tackles run without
// them.
PaTackle::SlideEndedHook PaTackle::ms_SlideEnded = nullptr;
PaTackle::SlideEndedHook PaTackle::ms_SlideStarted = nullptr;
bool (*PaBlockTackle::ms_ClosingDown)(const AiPlayer*) = nullptr;
float PaTackle::ms_TimingA = -1.0f;
float PaTackle::ms_TimingB = -1.0f;

namespace {

constexpr float kDegToRad = 0.017453292f;
// Half the width: the window reaches 135 degrees to each side of the ball's direction, which
// leaves out just the 90 degrees facing away from it.
constexpr float kBallTackleHalfWindow = 2.3561945f;  // 3 pi / 4
constexpr float kNearBall = 4.0f;
// The limit for IsFromBehind: the run at the ball and the victim's facing must agree to within 15
// degrees.
constexpr float kBehindCos = 0.96592583f;  // cos 15 degrees
constexpr int kTacklingAbility = 11;

// Squared ground distance, height ignored. Limits compared with it must be squared as well, as
// kNearBall is in Update (4 m becomes 16).
float Ground2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// The angle runs from +x towards +z, in [0, 2 pi): the direction (0, -1) gives -90 degrees from
// atan2 and 270 here. The second test catches a tiny negative angle that rounds to a full turn
// when 2 pi is added.
float GroundAngle(float x, float z)
{
    float a = std::atan2(z, x);
    if (a < 0.0f) a += kAiTwoPi;
    if (a >= kAiTwoPi) a -= kAiTwoPi;
    return a;
}

// Brings an angle into [0, 2 pi) by whole turns. Each pass removes one turn, so the input must be
// finite and should be only a few turns off.
float Wrap(float a)
{
    while (a < 0.0f) a += kAiTwoPi;
    while (a >= kAiTwoPi) a -= kAiTwoPi;
    return a;
}

// The absolute difference of two angles, in [0, pi].
float AngleGap(float a, float b)
{
    // Both angles are wrapped first, so the raw gap stays below a full turn and one fold is
    // enough: 350 and 10 degrees differ by 340, which folds to 20.
    float d = std::fabs(Wrap(a) - Wrap(b));
    return d > kAiPi ? kAiTwoPi - d : d;
}

// A player without abilities counts as 0.5, so the aim tolerance can still be worked out for him.
float Tackling(const AiPlayer* p)
{
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(kTacklingAbility) : 0.5f;
}

// Judged by the behaviour he is running, not by ball possession, so a keeper playing the ball out
// or catching a cross counts too. A contact with such a player is a foul whatever the timing.
bool InKeeperHands(const AiPlayer* player)
{
    if (player == nullptr) return false;
    const AiCharacterBehaviour* b = player->GetActiveBehaviour();
    return IsA(b, AiClassId::PRKEEPERPOSSESSOR) != 0 || IsA(b, AiClassId::PAKEEPERAIRPASS) != 0 ||
           IsA(b, AiClassId::PAKEEPERGROUNDPASS) != 0 || IsA(b, AiClassId::PAKEEPERCROSSCATCH) != 0;
}

AiPlayer* Carrier()
{
    return gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
}

// The world's possession mode (1 the ball is free).
int PossessionMode()
{
    // Team 0's value is read for both sides; without a game or a team the ball counts as free.
    const AiTeam* t = gAiGame != nullptr ? gAiGame->teams[0] : nullptr;
    return t != nullptr ? t->possessionMode : 1;
}

// A required "PaTackle" key: one debug line naming a missing one, value 0.
float Required(const XmlNode* group, const char* key)
{
    // A null group is handled like a missing key, so a file without the group prints a line for
    // each required key and sets them to 0.
    const XmlNode* node = group != nullptr ? group->SelectSingleNode(key) : nullptr;
    if (node == nullptr) {
        std::fprintf(stderr, "PaTackle: missing key \"%s\", using 0\n", key);
        return 0.0f;
    }
    return node->NodeFloatValue();
}

// Passes the present value along as the fallback, in contrast to Required, which drops to 0.
float Optional(const XmlNode* group, const char* key, float previous) { return ReadTextChild(group, key, previous); }

// The position in this list is the kind index. KindName and ClassIdOfKind list the kinds in the
// same order, so a new kind has to go to the same place in all three.
const char* const kKindGroups[PaTackle::kKindCount] = {"PaDeliberateFoul", "PaBlockTackle", "PaHookTackle",
                                                         "PaSlideTackle",    "PaKeeperGrab",  "PaKeeperKnockAway"};

// The registry's callback receives only the node, so the kind index is baked into a separate
// function for each kind.
template <int K>
void LoadKindGroup(const XmlNode* node)
{
    PaTackle::LoadKind(K, node);
}

// The event's tackle type of a motion code; 0 sends no event.
int EventTackleType(int motionCode)
{
    switch (motionCode) {
    case 27: return 1;
    case 26: return 2;
    // A block tackle answers 25 or 28 as its motion code, so both its forms are reported as the
    // same type.
    case 24:
    case 25:
    case 28: return 3;
    case 29: return 4;
    case 30:
    case 31: return 5;
    default: return 0;
    }
}

}  // namespace

// ============================================================ tunables

void PaTackle::LoadShared(const XmlNode* g)
{
    TackleTunables& t = ms_Shared;
    t.tacklerTimeBeforePwbThreshold = Optional(g, "TacklerTimeBeforePwbThreshold", t.tacklerTimeBeforePwbThreshold);
    t.maxTimeToTackle = Optional(g, "MaxTimeToTackle", t.maxTimeToTackle);
    t.defaultBlockDist = Optional(g, "m_sfDefaultBlockDist", t.defaultBlockDist);
    // The file gives degrees and the code keeps radians. The present value is turned into degrees
    // for the fallback and the result back again: 30 in the file is stored as about 0.52.
    t.easiestStickAngle = Optional(g, "EasiestStickAngle", t.easiestStickAngle / kDegToRad) * kDegToRad;
    t.hardestStickAngle = Optional(g, "HardestStickAngle", t.hardestStickAngle / kDegToRad) * kDegToRad;
    t.minTacklingStat = Optional(g, "MinTacklingStat", t.minTacklingStat);
    t.maxTacklingStat = Optional(g, "MaxTacklingStat", t.maxTacklingStat);
    const float statRange = t.maxTacklingStat - t.minTacklingStat;
    // Equal limits leave the former reciprocal in place instead of dividing by zero.
    if (statRange != 0.0f) {
        t.invTacklingStatRange = 1.0f / statRange;
    }
    // From here on the keys are required: an absent one overwrites the value with 0 and does not
    // keep the earlier one.
    t.lastDitchBlockRadius = Required(g, "m_sfLastDitchBlockRadius");
    t.lastDitchKnockAwayRadius = Required(g, "m_sfLastDitchKnockAwayRadius");
    t.lastDitchBlockDistance = Required(g, "m_sfLastDitchBlockDistance");
    t.lastDitchKnockAwayDistance = Required(g, "m_sfLastDitchKnockAwayDistance");
    // The cast cuts off the fraction, so 7.9 frames become 7.
    t.framesWhenFacingForDefaultBlock = static_cast<int>(Required(g, "m_siFramesWhenFacingForDefaultBlock"));
    t.framesWhenFacingForDefaultSlide = static_cast<int>(Required(g, "m_siFramesWhenFacingForDefaultSlide"));
    t.cpuMaxRangeScaler = Required(g, "m_sfCpuMaxRangeScaler");
    t.minSpeedForScaling = Required(g, "m_sfMinSpeedForScaling");
    t.maxSpeedForScaling = Required(g, "m_sfMaxSpeedForScaling");
    t.lowerBoundForMinScaling = Required(g, "m_sfLowerBoundForMinScaling");
    t.lowerBoundForMaxScaling = Required(g, "m_sfLowerBoundForMaxScaling");
    // Equal or missing speeds would make the reciprocal inf or NaN: 0 then,
    // and no range scaling.
    const float speedRange = t.maxSpeedForScaling - t.minSpeedForScaling;
    t.invSpeedScalingRange = speedRange != 0.0f && std::isfinite(speedRange) ? 1.0f / speedRange : 0.0f;
}

// Loads one kind's group. An index outside the table is ignored, and a section the group lacks
// leaves its values as they were.
void PaTackle::LoadKind(int k, const XmlNode* g)
{
    if (k < 0 || k >= kKindCount) {
        return;
    }
    TackleKindTunables& t = ms_Kinds[k];
    // Only the four outfield kinds read this curve; the two keeper kinds come after them in the
    // index order and keep the default one.
    if (k < kKeeperGrab && g != nullptr) {
        t.maxTimeAfterReceiver.Load(g->SelectSingleNode("MaxTimeAfterReceiver"));
    }
    // A cone angle is the half width to one side of the facing, in degrees. SetAngleWindow mirrors
    // it, so 30 in the file opens a window of 60 degrees.
    if (const XmlNode* cones = g != nullptr ? g->SelectSingleNode("TackleCones") : nullptr) {
        t.cones.slowMirroredAngle =
            Optional(cones, "SlowMirroredAngle", t.cones.slowMirroredAngle / kDegToRad) * kDegToRad;
        t.cones.fastMirroredAngle =
            Optional(cones, "FastMirroredAngle", t.cones.fastMirroredAngle / kDegToRad) * kDegToRad;
    }
    if (const XmlNode* d = g != nullptr ? g->SelectSingleNode("TackleDistances") : nullptr) {
        t.distances.slowMin = Optional(d, "SlowMin", t.distances.slowMin);
        t.distances.slowMax = Optional(d, "SlowMax", t.distances.slowMax);
        t.distances.fastMin = Optional(d, "FastMin", t.distances.fastMin);
        t.distances.fastMax = Optional(d, "FastMax", t.distances.fastMax);
    }
}

const TackleKindTunables& PaTackle::KindTunables(int k)
{
    // Static because a reference to it is returned: an index outside the table gets default values
    // that outlive the call.
    static const TackleKindTunables kNone;
    return k >= 0 && k < kKindCount ? ms_Kinds[k] : kNone;
}

// Puts the struct defaults back. Loaded values are gone until the loaders run again.
void PaTackle::ResetTunables()
{
    ms_Shared = TackleTunables{};
    for (TackleKindTunables& k : ms_Kinds) {
        k = TackleKindTunables{};
    }
}

void RegisterTackleTunables()
{
    RegisterTunables("PaTackle", PaTackle::LoadShared);
    // The number in brackets must match the index of the group name, or one kind's values would be
    // loaded into another.
    RegisterTunables(kKindGroups[0], LoadKindGroup<0>);
    RegisterTunables(kKindGroups[1], LoadKindGroup<1>);
    RegisterTunables(kKindGroups[2], LoadKindGroup<2>);
    RegisterTunables(kKindGroups[3], LoadKindGroup<3>);
    RegisterTunables(kKindGroups[4], LoadKindGroup<4>);
    RegisterTunables(kKindGroups[5], LoadKindGroup<5>);
}

// ============================================================ the pure rules

PaTackle::Outcome PaTackle::JudgeOutcome(const TackleOutcomeInputs& in)
{
    // The foul flag outranks everything else: even a tackle that won the ball first is a foul once
    // it is set.
    if (in.foulFlag) {
        return kFoul;
    }
    // A touch of the ball that is enough by itself skips the whole block and is clean, whether or
    // not the man was struck.
    if (!in.ballTouched || !in.ballTouchEnough) {
        if (in.struck && !in.tacklerFirst) {
            // The difference is positive when the ball was touched before the man, which always
            // passes the negative margins in use. A touch after the man passes only while the
            // delay stays inside the margin.
            if (in.ballTouched && in.contactTime - in.ballTouchTime > in.cleanMargin) {
                return kClean;
            }
            return kFoul;
        }
        if (!in.struck && !in.ballTouched) {
            return kMiss;
        }
    }
    // Apart from a sufficient touch, two cases arrive here: the tackler got to the contact first,
    // or he touched the ball without striking anybody.
    return kClean;
}

// The result is a percentage, compared by RollInjury with a roll out of 100. Fatigue 0.5 and
// resistance 60 give 0.025 + 2.0 = 2.025 for a block, 4.05 for a slide and 12.15 for a deliberate
// foul.
float PaTackle::InjuryChance(int kindIndex, float fatigue, int injuryResistance)
{
    // As the game has always rated it: fatigue (0..1) and the 0..100
    // attribute are added at the same weight.
    const float base = 0.05f * fatigue + 0.05f * static_cast<float>(100 - injuryResistance);
    switch (kindIndex) {
    case kBlock: return base;
    case kDeliberateFoul: return base * 6.0f;
    default: return base * 2.0f;
    }
}

bool PaTackle::MayInjure(const AiPlayer* victim, bool canSubstitute)
{
    // A side that already has two injured players, or can make no substitution, is spared a
    // further injury.
    if (victim == nullptr || victim->team == nullptr || !canSubstitute || victim->team->injuredCount >= 2) {
        return false;
    }
    return victim->IsInjured() == 0 && victim->IsKeeper() == 0 && gMatchData.m_Settings.m_Injuries != 0;
}

// Only the angle is wrapped here, so the bounds must already lie within one turn. Both bounds
// belong to the window.
bool PaTackle::InAngleWindow(float angle, float low, float high)
{
    angle = Wrap(angle);
    if (low <= high) {
        return angle >= low && angle <= high;
    }
    // With low above high the window runs through zero: from 350 to 10 degrees it holds 355 and 5
    // but not 180.
    return angle >= low || angle <= high;
}

// Two things must hold: the line from where the tackler started to the ball runs along the
// victim's facing, and the tackler is now farther from the ball than the victim. A keeper, or
// anyone who has touched the ball, is never judged to come from behind.
bool PaTackle::IsFromBehind(const Vec4& tacklerStart, const Vec4& tacklerNow, const Vec4& victimFacing,
                            const Vec4& victimPosition, const Vec4& ball, bool tacklerIsKeeper, bool touchedBall)
{
    if (tacklerIsKeeper || touchedBall) {
        return false;
    }
    const float dx = ball.x - tacklerStart.x;
    const float dz = ball.z - tacklerStart.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    const float flen = std::sqrt(victimFacing.x * victimFacing.x + victimFacing.z * victimFacing.z);
    // Without a direction there is no angle to judge; this also keeps the division below from
    // dividing by zero.
    if (len <= 0.0f || flen <= 0.0f) {
        return false;
    }
    const float cosine = (dx * victimFacing.x + dz * victimFacing.z) / (len * flen);
    // Written as a negation so that a NaN cosine is refused as well.
    if (!(cosine > kBehindCos)) {
        return false;
    }
    // These are squared distances: with the victim 1 m from the ball the tackler must be more than
    // about 1.05 m away from it.
    return Ground2(tacklerNow, ball) - Ground2(victimPosition, ball) > 0.1f;
}

const char* PaTackle::KindName(int kindIndex)
{
    static const char* const kNames[kKindCount] = {"foul", "block", "hook", "slide", "grab", "knockaway"};
    return kindIndex >= 0 && kindIndex < kKindCount ? kNames[kindIndex] : "none";
}

const char* PaTackle::OutcomeName(Outcome o)
{
    switch (o) {
    case kClean: return "clean";
    case kFoul: return "foul";
    case kMiss: return "miss";
    case kAbandoned: return "abandoned";
    default: return "undecided";
    }
}

// ============================================================ life

PaTackle::PaTackle(AiCharacter* owner, AiPlayer* tackleTarget) : PaOneTime(owner), target(tackleTarget)
{
    // The constructors of the concrete kinds run after this one and replace the class id with
    // their own.
    SetClass(kClassId);
    interceptionKind = 3;
}

PaTackle::~PaTackle() = default;

int PaTackle::ClassIdOfKind(int kindIndex)
{
    static const int kIds[kKindCount] = {PaDeliberateFoul::kClassId, PaBlockTackle::kClassId,
                                         PaHookTackle::kClassId,     PaSlideTackle::kClassId,
                                         PaKeeperGrab::kClassId,     PaKeeperKnockAway::kClassId};
    return kindIndex >= 0 && kindIndex < kKindCount ? kIds[kindIndex] : -1;
}

// Makes a tackle through the class registry and hands it to the caller, who then owns it. Null
// comes back for an unknown kind, a missing player, or a class that turns out not to be a tackle.
PaTackle* PaTackle::CreateKind(int kindIndex, AiPlayer* player, AiPlayer* target)
{
    const int id = ClassIdOfKind(kindIndex);
    if (id < 0 || player == nullptr) {
        return nullptr;
    }
    AiObject* made = AiClassRegistry::Create(id, player);
    if (made == nullptr || IsA(made, AiClassId::PATACKLE) == 0) {
        // The object is deleted through its behaviour base because it has just failed the test for
        // being a tackle.
        delete static_cast<AiBehaviour*>(made);
        return nullptr;
    }
    PaTackle* tackle = static_cast<PaTackle*>(made);
    // The registered factories take only the owner, so each kind starts without a target and gets
    // it here.
    tackle->target = target;
    return tackle;
}

int PaTackle::CountTacklers(const AiTeam* team)
{
    // Read from the players' running tackles, so that no count outlives a
    // tackle that was never exited.
    int n = 0;
    if (team != nullptr) {
        for (const AiPlayer* p : team->players) {
            // The class test has to come first, since the cast is valid only for a tackle. Enter
            // sets counted just for players without a pad, so human tacklers are left out.
            if (IsA(p->action, AiClassId::PATACKLE) != 0 && static_cast<const PaTackle*>(p->action)->counted) {
                ++n;
            }
        }
    }
    return n;
}

float PaTackle::GetMaxTimeAfterReceiver() const
{
    const AiPlayer* p = GetPlayer();
    if (p == nullptr || p->abilities == nullptr) {
        return 0.0f;
    }
    // The kind index goes straight into the table, so a class that calls this must answer a valid
    // one.
    return ms_Kinds[GetKindIndex()].maxTimeAfterReceiver.Evaluate(*p->abilities);
}

// When the foul flag is set the random draw is skipped, so such a contact takes no number from the
// shared generator.
bool PaTackle::IsFoulReaction() const
{
    // The struck player reacts as fouled on a foul-regardless contact, else
    // on a coin's fall of the kind's value.
    return foulFlag || AiRandom::gFloats.Scaled(1.0f) < GetKindValue();
}

bool PaTackle::IsContactEvent(int eventKind) const
{
    return eventKind == 7 || eventKind == 8 || eventKind == 12 || eventKind == 13;
}

// The keeper kinds answer to event kinds that share none with the outfield ones. The same event
// therefore counts as a played ball for one group and as a loose bounce for the other in
// OnBallContact.
bool PaKeeperTackle::IsContactEvent(int eventKind) const
{
    return eventKind == 4 || eventKind == 5 || eventKind == 9 || eventKind == 10;
}

// Has three kinds of answer: kUnsetTime before the action has started, a huge value while no
// contact is planned, and otherwise the time from the start of the action, not from now, to the
// touch.
float PaTackle::GetTimeToContact() const
{
    if (startTime < 0.0f) {
        return kUnsetTime;
    }
    if ((oneTimeFlags & kContactPlanned) == 0 || touchTime < 0.0f) {
        return 9e20f;
    }
    return touchTime - startTime;
}

bool PaTackle::IsWithinContactTime(float seconds) const
{
    // Both limits are exclusive.
    return seconds > acceptMin && seconds < acceptMax;
}

void PaTackle::CountAttempt() const
{
    const AiPlayer* p = GetPlayer();
    if (MatchStatsRecorder* r = MatchStatsRecorder::Instance(); r != nullptr && p != nullptr && p->team != nullptr) {
        r->CountTackleAttempt(p->team->index, GetKindIndex());
    }
}

// A ball tackle has no man to go for: the player holds the marker role and no target is set.
// Giving the tackle a target therefore changes how Prepare centres the angle window.
bool PaTackle::IsBallTackle() const
{
    const AiPlayer* p = GetPlayer();
    return p != nullptr && IsA(p->role, AiClassId::PRPWBMARKER) != 0 && target == nullptr;
}

void PaTackle::SetAngleWindow(bool ballTackle)
{
    const AiPlayer* p = GetPlayer();
    // The first window stays for the whole tackle; later calls change nothing, even with another
    // argument.
    if (windowSet || p == nullptr) {
        return;
    }
    windowSet = true;
    float middle;
    float half;
    if (ballTackle && gAiGame != nullptr) {
        const Vec4 ball = gAiGame->GetBallPosition();
        middle = GroundAngle(ball.x - p->position.x, ball.z - p->position.z);
        half = kBallTackleHalfWindow;
    } else {
        // A tackle on a man is centred on the tackler's facing, and its width follows his speed.
        middle = GroundAngle(p->facing.x, p->facing.z);
        const float top = TopSpeed();
        const float v = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z);
        // The ratio is capped at 1 and falls to 0 without a top speed, so the width stays between
        // the slow and the fast angle.
        const float ratio = top > 0.0f ? std::fmin(1.0f, v / top) : 0.0f;
        const TackleCones& c = ms_Kinds[GetKindIndex()].cones;
        // With a slow angle of 60 and a fast one of 20 degrees, a player at half his top speed
        // gets 60 - 40 * 0.5 = 40 degrees to each side.
        half = c.slowMirroredAngle + (c.fastMirroredAngle - c.slowMirroredAngle) * ratio;
    }
    // After wrapping, low may be above high; InAngleWindow reads that as a window through zero.
    windowLow = Wrap(middle - half);
    windowHigh = Wrap(middle + half);
    // Once each half reaches 180 degrees the wrapped bounds pass each other. A half of 190 around
    // 0 would give 170 to 190, a sliver of 20 degrees, so the full circle is set outright.
    if (half >= kAiPi) {
        windowLow = 0.0f;
        windowHigh = kAiTwoPi;
    }
}

// ============================================================ starting

bool PaTackle::Prepare(bool noContact)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || gAiGame == nullptr) {
        return false;
    }
    // Must come before PlanContact, because contact candidates are tested against this window.
    SetAngleWindow(IsBallTackle());
    const bool padTeam = p->team != nullptr && p->team->HasPads();
    // The value is above 0 only on difficulty 0 and for a team without pads.
    maxTimeAfterReceiver = gMatchData.m_Difficulty != 0 || padTeam ? 0.0f : GetMaxTimeAfterReceiver();
    const bool someone = Carrier() != nullptr || gAiGame->GetBallState() == 2;
    // The caller's wish to go without ball contact is granted only while somebody has the ball. A
    // free ball and a keeper's grab always allow contact.
    if (PossessionMode() != 1 && someone && GetKindIndex() != kKeeperGrab) {
        PaOneTime::SetNoContact(noContact ? 1 : 0);
    } else {
        PaOneTime::SetNoContact(0);
    }
    return PlanContact();
}

// Finds the deadline, then the contact point, then the motion. A false return means no tackle
// should start.
bool PaTackle::PlanContact()
{
    AiGame* game = gAiGame;
    if (game == nullptr) {
        return false;
    }
    const float now = AiNow();
    const bool someone = Carrier() != nullptr || game->GetBallState() == 2;
    if (game->GetBallState() == 2) {
        return false;
    }
    // An active chaser's arrival comes before the other rules: the tackle is timed against the
    // moment he gets to the ball.
    if (BallChase::GetActiveChaser() != nullptr && BallChase::GetActiveArrivalTime() < BallChase::kNever) {
        plannedDeadline = BallChase::GetActiveArrivalTime();
    } else if (PossessionMode() == 1) {
        // With a free ball and no carrier there is nothing to beat, and -1 stands for no deadline.
        plannedDeadline = someone ? now + 0.5f : -1.0f;
    } else {
        if (!someone) {
            return false;
        }
        plannedDeadline = now + 0.5f;
    }
    if (PossessionMode() == 1) {
        // Less than a hundredth of a second leaves no time for a motion.
        tacklePoint = game->GetBallPosition();
    } else if (plannedDeadline - now < 0.01f) {
        return false;
    }
    // The first attempt looks for a contact along the ball's predicted path; the candidates it
    // finds are judged by EvaluateCandidate.
    if (PlanBallContact(0) == 0 || plan == nullptr) {
        // A ball at the carrier's feet has no flight to meet: the tackle
        // goes in where the carrier will be at the deadline.
        AiPlayer* carrier = Carrier();
        const AiPlayer* p = GetPlayer();
        // The fallback needs an opponent on the ball and a real deadline, as the deadline gives
        // the time to look ahead.
        if (carrier == nullptr || p == nullptr || carrier->team == p->team || plannedDeadline < 0.0f) {
            return false;
        }
        const float lead = plannedDeadline - now;
        // The carrier is taken to keep his velocity: at x = 10, moving at 6 m/s, with 0.5 s left,
        // the tackle goes in at x = 13.
        const Vec4 at{carrier->position.x + carrier->velocity.x * lead, 0.0f,
                      carrier->position.z + carrier->velocity.z * lead, 1.0f};
        // The window is tested first, so no motion starts for a point outside it.
        if (!InAngleWindow(GroundAngle(at.x - p->position.x, at.z - p->position.z), windowLow, windowHigh) ||
            !RequestTackleMotion(at, lead)) {
            return false;
        }
    }
    motionRequested = true;
    // If the deadline falls before the planned touch the tackler comes too late for the ball, and
    // the tackle goes on without ball contact.
    if (plannedDeadline >= 0.0f && PossessionMode() != 1 && (oneTimeFlags & kNoContact) == 0 &&
        plannedDeadline < touchTime) {
        PaOneTime::SetNoContact(1);
    }
    return true;
}

PaOneTime::Plan* PaTackle::MakeTacklePlan(const Vec4& point, float timeToContact) const
{
    const AiPlayer* p = GetPlayer();
    Plan* tackle = Plan::Create();
    if (tackle == nullptr || p == nullptr) {
        return tackle;
    }
    // This reference belongs to the caller, who has to release the plan or pass it on.
    tackle->AddRef();
    tackle->SetParam(0, 11);
    tackle->SetParam(1, motionCodeOverride != 0 ? motionCodeOverride : GetMotionCode());
    tackle->owner = owner;
    tackle->SetPresent(Plan::kPresentOwner);
    // The plan always gets a character to go for: the target, else the carrier, else the chaser of
    // the ball, and at last the tackler himself.
    AiCharacter* victim = target;
    if (victim == nullptr) victim = Carrier();
    if (victim == nullptr) victim = BallChase::GetActiveChaser();
    if (victim == nullptr) victim = owner;
    tackle->targetCharacter = victim;
    tackle->SetParam(11, p->RollAbilityBand(kTacklingAbility));
    tackle->SetParam(10, 0);
    if (p->pad == nullptr) {
        tackle->SetParam(51, 1);
    }
    if (p->IsInjured() != 0) {
        tackle->speedFactor = p->GetInjurySpeedFactor();
    }
    tackle->destination = point;
    tackle->SetPresent(Plan::kPresentDestination);
    // A time of zero or less is left out of the plan, and its presence bit stays unset.
    // RequestTackleMotion then books the touch after kDuration.
    if (timeToContact > 0.0f) {
        tackle->contactTime = timeToContact;
        tackle->SetPresent(Plan::kPresentContactTime);
    }
    const float dx = point.x - p->position.x;
    const float dz = point.z - p->position.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // At zero distance there is no direction to normalise, so the facing is used.
    tackle->direction = len > 0.0f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : p->facing;
    return tackle;
}

// Tests one point of the ball's path, the cheap refusals first and the trial motion last. The
// answer is 0 for a refusal, or 3 with a started plan in trial.
int PaTackle::EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                                Plan** trial)
{
    (void)search;
    (void)entry;
    const AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return 0;
    }
    // The shortest time a tackle motion needs to reach the contact.
    const int k = GetKindIndex();
    // Slides and hooks need 0.2 s, the other kinds 0.1 s. The limit also keeps the time above zero
    // for the speed division further down.
    const float shortest = k == kSlide || k == kHook ? 0.2f : 0.1f;
    if (!(timeFromNow > shortest)) {
        return 0;
    }
    // The accepted times bind only tackles the computer aims; an upper limit of 9e20 means that
    // none was set.
    if (!humanAimed && !IsWithinContactTime(timeFromNow) && acceptMax < 9e20f) {
        return 0;
    }
    // The direction must lie in the angle window.
    if (windowSet && !InAngleWindow(GroundAngle(point.x - p->position.x, point.z - p->position.z), windowLow,
                                    windowHigh)) {
        return 0;
    }
    // A keeper tackles inside his own area exactly with his own kinds.
    if (IsA(p->role, AiClassId::PRKEEPER) != 0 || IsA(p->role, AiClassId::PRKEEPERRCV) != 0) {
        const Pitch* pitch = Pitch::Instance();
        const int end = p->team != nullptr ? (p->team->end & 1) : 0;
        const bool inArea = pitch != nullptr && pitch->penaltyAreas[end].Contains(point, 1, 0.0f);
        // The kind's answer on ball touches separates the kinds: those answering true are allowed
        // only inside the keeper's own area, the others only outside it.
        if (inArea != BallTouchIsEnough()) {
            return 0;
        }
    }
    // The run there at the player's top speed.
    const float d = std::sqrt(Ground2(point, p->position));
    // A point 3 m away in 0.5 s asks for 6 m/s; a player who cannot run that fast is refused.
    if (!CanReachAtSpeed(d / timeFromNow)) {
        return 0;
    }
    Plan* tackle = MakeTacklePlan(point, timeFromNow);
    if (tackle == nullptr) {
        return 0;
    }
    // A plan that does not start is released here; one that does goes to the caller with its
    // reference.
    if (!tackle->Start()) {
        tackle->Release();
        return 0;
    }
    *trial = tackle;
    return 3;
}

void PaTackle::FillCandidateMotion(Plan* chosen)
{
    // Plans from MakeTacklePlan already carry this type, so only a plan made elsewhere is turned
    // into a tackle.
    if (chosen != nullptr && chosen->GetParam(0) != 11) {
        chosen->SetParam(0, 11);
        chosen->SetParam(1, motionCodeOverride != 0 ? motionCodeOverride : GetMotionCode());
    }
}

BallInterception* PaTackle::CreateInterception()
{
    interceptionKind = 3;
    return PaOneTime::CreateInterception();
}

void PaTackle::BuildPrediction()
{
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    if (game->GetBallState() != 1) {
        // The motion's contact times, less the time since the carrier's
        // last touch.
        const float since = game->GetBallTimeSinceTouched();
        // The accepted times shrink as the carrier's touch ages: 0.4 s after it, contacts up to
        // 1.1 s from now are accepted. The lower limit goes below zero then, and the shortest time
        // in EvaluateCandidate takes over.
        acceptMin = 0.1f - since;
        acceptMax = 1.5f - since;
        if (acceptMax < acceptMin) acceptMax = acceptMin;
    }
    // The cached prediction of the ball's run: coarse steps for a pad's
    // tackler, finer ones for the computer's.
    const AiPlayer* p = GetPlayer();
    const bool pad = p != nullptr && p->pad != nullptr;
    BallPrediction* made = nullptr;
    if (TrajectoryCache* cache = TrajectoryCache::Instance()) {
        made = cache->Acquire(0.0f, 0.2f, pad ? -1.0f : 0.1f, pad ? -1.0f : 0.05f, -9e20f, 9e20f);
    }
    // Without a cached prediction, or with an empty one, the ball's own flight prediction is used.
    if (made == nullptr || made->GetEntryCount() <= 0) {
        made = game->ball->GetFlightPrediction();
    }
    if (made != nullptr) {
        SetPrediction(made);
        oneTimeFlags |= kPredictionGiven;
    }
}

void PaDeliberateFoul::BuildPrediction()
{
    // The foul goes for the man: the prediction is kept as it is and only
    // re-timed.
    if (prediction == nullptr) {
        PaTackle::BuildPrediction();
        return;
    }
    // Fixed limits, not shifted by the time since the last touch as in the common version.
    acceptMin = 0.05f;
    acceptMax = 1.0f;
}

bool PaTackle::RequestTackleMotion(const Vec4& point, float time)
{
    const AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return false;
    }
    // The aim is stored before anything can fail, so a refused motion still leaves the point that
    // the lunge in Update runs to.
    tacklePoint = point;
    const float dx = point.x - p->position.x;
    const float dz = point.z - p->position.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    tackleDirection = len > 0.0f ? Vec4{dx / len, 0.0f, dz / len, 0.0f} : Vec4{p->facing.x, 0.0f, p->facing.z, 0.0f};
    Plan* tackle = MakeTacklePlan(point, time);
    if (tackle == nullptr) {
        return false;
    }
    // Both ways out give back the reference taken in MakeTacklePlan; here, with the start refused,
    // the former plan and touch time stay in force.
    if (!tackle->Start()) {
        tackle->Release();
        return false;
    }
    SetPlan(tackle);
    tackle->Release();
    touchPosition = point;
    // The touch is kept as an absolute match time, and kDuration fills in when no positive time
    // was given.
    touchTime = AiNow() + (time > 0.0f ? time : kDuration);
    oneTimeFlags |= kContactPlanned;
    // A new motion opens the contact again, even when an earlier one had already finished.
    oneTimeFlags &= ~kContactOver;
    motionRequested = true;
    return true;
}

bool PaTackle::AimAt(const Vec4& point, float time)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        return false;
    }
    ms_TimingA = -1.0f;
    ms_TimingB = -1.0f;
    // Asks for the wide window around the ball, but a window that was set earlier stays.
    SetAngleWindow(true);
    if (!InAngleWindow(GroundAngle(point.x - p->position.x, point.z - p->position.z), windowLow, windowHigh) ||
        !RequestTackleMotion(point, time)) {
        return false;
    }
    // Comes after the motion has started. From here the foot test in Update is off, so the tackle
    // does not play the ball through it.
    PaOneTime::SetNoContact(1);
    return true;
}

// Aims a tackle for a human player. It returns true even when no motion could be started, because
// the deadline set here then drives the lunge in Update.
bool PaTackle::AimFromStick(const Vec4& stickDirection, float stickStrength, float duration, bool lastDitchBlock)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || gAiGame == nullptr) {
        return false;
    }
    humanAimed = true;
    lastDitch = lastDitchBlock;
    if (lastDitchBlock && GetKindIndex() == kBlock) {
        // A last-ditch block uses the same motion code as the block of a closing-down defender.
        motionCodeOverride = 25;
    }
    // The target is the opponent named by the team's marking, and failing that the carrier, if he
    // belongs to the other side.
    if (target == nullptr && p->team != nullptr && p->team->marking != nullptr) {
        target = p->team->marking->ballOpponent;
    }
    if (target == nullptr) {
        AiPlayer* holder = Carrier();
        target = holder != nullptr && holder->team != p->team ? holder : nullptr;
    }
    // The aim tolerance narrows from the easiest to the hardest angle as
    // the tackling ability rises over the stat range.
    const TackleTunables& t = ms_Shared;
    // With limits of 0.4 and 0.9 the reciprocal is 2, so an ability of 0.65 gives 0.5. Values
    // outside the limits are clamped on the next line.
    float u = (Tackling(p) - t.minTacklingStat) * t.invTacklingStatRange;
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    // Halfway between an easiest angle of 60 and a hardest one of 20 degrees the tolerance is 40.
    const float tolerance = t.easiestStickAngle + (t.hardestStickAngle - t.easiestStickAngle) * u;
    const Vec4 goal = target != nullptr ? target->GetPosition() : gAiGame->GetBallPosition();
    Vec4 point = goal;
    const float stickLen = std::sqrt(stickDirection.x * stickDirection.x + stickDirection.z * stickDirection.z);
    if (stickLen > 0.0f && stickStrength > 0.0f) {
        // A stick pointing away from the target by more than the tolerance
        // aims the tackle where the stick points.
        const float toGoal = GroundAngle(goal.x - p->position.x, goal.z - p->position.z);
        const float toStick = GroundAngle(stickDirection.x, stickDirection.z);
        // Within the tolerance the stick is ignored and the tackle goes exactly at the target, so
        // a better tackler has to aim more precisely.
        if (AngleGap(toGoal, toStick) > tolerance) {
            // The distance to the target is kept and only the direction changes: a target 3 m
            // ahead with the stick held to the right gives a point 3 m to the right.
            const float reach = std::sqrt(Ground2(goal, p->position));
            point = Vec4{p->position.x + stickDirection.x / stickLen * reach, 0.0f,
                         p->position.z + stickDirection.z / stickLen * reach, 1.0f};
        }
    }
    tacklePoint = point;
    SetAngleWindow(true);
    const float left = duration > 0.0f ? duration : 0.0f;
    deadline = AiNow() + left;
    // The tackle motion when the animation engine has one; otherwise the
    // lunge at the tackle point until the deadline.
    RequestTackleMotion(point, left);
    return true;
}

bool PaTackle::SetUpFromPad(int inputWord, int classId, const TackleStance& roleStance, float offset)
{
    // A player who is locked in a motion, injured or on the ground cannot start a tackle.
    AiPlayer* p = GetPlayer();
    if (p == nullptr || gAiGame == nullptr || p->IsMotionLocked() != 0 || p->IsInjured() != 0 ||
        p->IsLyingOnGround() != 0) {
        return false;
    }
    inputState = inputWord;
    kind = classId;
    stance = roleStance;
    timeOffset = offset > 0.0f ? offset : 0.0f;
    // The left stick aims the tackle; a remote pad's press was made its
    // latency ago.
    Vec4 stick{0.0f, 0.0f, 0.0f, 0.0f};
    // Without a pad the stick stays zero, and AimFromStick then aims straight at the target.
    if (const PadInputState* pad = p->pad) {
        stick = Vec4{pad->leftStickX, 0.0f, pad->leftStickZ, 0.0f};
    }
    // Capped because the length of the two axes together can exceed 1.
    const float strength = std::fmin(1.0f, std::sqrt(stick.x * stick.x + stick.z * stick.z));
    // The latency is taken off the tackle's duration, so that it ends when it would have ended for
    // a local press. AimFromStick treats a negative rest as 0.
    return AimFromStick(stick, strength, kDuration - timeOffset, false);
}

// ============================================================ running

void PaTackle::Enter()
{
    ms_TimingA = -1.0f;
    ms_TimingB = -1.0f;
    AiPlayer* p = GetPlayer();
    // Only players without a pad take part in CountTacklers.
    counted = p != nullptr && p->pad == nullptr;
    // A tackle that goes without ball contact is not registered as going for the target.
    if (target != nullptr && (oneTimeFlags & kNoContact) == 0) {
        TackleHooks::Get().registerTackler(p);
    }
    PaOneTime::Enter();
    if (ms_SlideStarted != nullptr && p != nullptr && GetKindIndex() == kSlide) {
        ms_SlideStarted(p);
    }
}

void PaTackle::Exit()
{
    AiPlayer* p = GetPlayer();
    counted = false;
    // A tackle broken off before its verdict is judged now, while the tackler is still registered
    // with the hooks.
    if (!outcomeDecided) {
        DecideOutcome();
    }
    TackleHooks::Get().clearTackler(p);
    if (ms_SlideEnded != nullptr && p != nullptr) {
        ms_SlideEnded(p);
    }
    PaOneTime::Exit();
}

void PaTackle::Update()
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr) {
        End();
        return;
    }
    // These marks last for one tick: they let each sort of touch be handled once between two
    // updates.
    handledOwnTouch = false;
    handledOtherTouch = false;
    handledBodyContact = false;
    // The starting position and the target's facing are taken on the first tick, because the
    // victim may turn before contact and IsFromBehind has to judge how the tackle began.
    if (!startRecorded) {
        startRecorded = true;
        startPosition = p->position;
        startHadTarget = target != nullptr;
        if (target != nullptr) {
            startTargetFacing = target->facing;
        }
    }
    if (gAiGame != nullptr && Ground2(p->position, gAiGame->GetBallPosition()) < kNearBall * kNearBall) {
        // Stays set once reached. OnMiss counts nothing for a tackler who never came within 4 m of
        // the ball.
        nearBall = true;
    }
    if (TackleHooks::Get().phase() == 1 && !motionRequested && !outcomeDecided) {
        // The outcome is set directly and not through DecideOutcome, so no handler or outcome hook
        // runs for it.
        outcomeDecided = true;
        outcome = kAbandoned;
    }
    if (motionRequested && plan != nullptr) {
        const bool inWindow = InContactWindow();
        // The motion's ball event: the tackling foot reaches the ball while
        // the contact window holds.
        if (inWindow && !AlwaysFouls() && (oneTimeFlags & (kKicked | kNoContact)) == 0 && gAiGame != nullptr) {
            // Parameter 11 of the plan decides which of the two bones is measured against the
            // ball.
            const int foot = plan->GetParam(11) == 11 ? 22 : 26;
            const Vec4 f = p->GetBonePosition(foot);
            const Vec4 b = gAiGame->GetBallPosition();
            // The ball must be within 1 m of the foot on the ground and lower than 1 m. A ball
            // already kicked is ruled out by the flags tested above.
            if (Ground2(f, b) < 1.0f && b.y < 1.0f) {
                Kick();
            }
        }
        // The opponent the motion goes for is not among the contacts the
        // animation engine reports: his body is tested while he is near.
        if (target != nullptr && !contact && Ground2(p->position, target->position) < kTargetReach * kTargetReach) {
            OnCharacterCollision(target);
        }
        // The window passed: the outcome is decided now.
        if (sawWindow && !inWindow && !outcomeDecided) {
            DecideOutcome();
            oneTimeFlags |= kContactOver;
        }
        // In open play, a motion that ended without the window it was to
        // bring (the motion was cut short) ends the tackle: waiting on, the
        // tackler stood beside the ball, tackling again and again, for the
        // rest of the match. A keeper's grab keeps its own ending.
        // A motion the animation engine never began (refused while another
        // held the tackler) ends it as well once the contact should have
        // come: the tackler's chase slot stayed busy with it, nobody else
        // was sent after the ball, and it lay where it stopped.
        if (GetPlanAnswers().isRunning(plan)) {
            planRan = true;
        } else if (!planRan && motionWaitStart < 0.0f) {
            // The wait is stamped once, on the first tick the plan is found not running, so later
            // ticks measure from there.
            motionWaitStart = AiNow();
        }
        const bool neverBegan = !planRan && motionWaitStart >= 0.0f && AiNow() - motionWaitStart > kMotionStartLimit;
        if (!GetPlanAnswers().isRunning(plan) && (planRan || neverBegan) && !sawWindow && gAiGame != nullptr &&
            gAiGame->GetGameStateId() == AiClassId::GSNORMALPLAY && IsA(this, AiClassId::PAKEEPERGRAB) == 0) {
            // The verdict has to come before the contact is ended, as it reads the flags gathered
            // up to now.
            DecideOutcome();
            EndContact();
            return;
        }
    } else if (deadline >= 0.0f) {
        // No tackle motion: the lunge at the tackle point until the deadline.
        if (AiNow() >= deadline) {
            End();
            return;
        }
        // The lunge follows a moving target, and without one it keeps to the point aimed at.
        if (target != nullptr) {
            tacklePoint = target->GetPosition();
        }
        owner->target = Vec4{tacklePoint.x, 0.0f, tacklePoint.z, 1.0f};
        owner->RequestMoveTowards(0, 1, 0, 0, 1.0f, 1, nullptr, owner->target);
        return;
    }
    if (Step() == 0) {
        return;
    }
    // With neither a motion nor a deadline nothing is left that could end the tackle, so it ends
    // here.
    if (!motionRequested && deadline < 0.0f) {
        End();
    }
}

bool PaTackle::InContactWindow()
{
    if (plan == nullptr) {
        return deadline >= 0.0f;
    }
    // The plan reports through this flag that its window is still ahead. That keeps the rule for
    // clips without a window from opening the contact too early.
    bool before = false;
    if (plan->InTackleWindow(&before)) {
        // Remembered so that Update can tell a window that has closed from one that never came.
        sawWindow = true;
        return true;
    }
    if (before) {
        return false;
    }
    // A clip without a tackle window: the contact is around its planned time.
    return !sawWindow && touchTime >= 0.0f && std::fabs(AiNow() - touchTime) <= kLooseWindow;
}

void PaTackle::RebindInput()
{
    const AiPlayer* p = GetPlayer();
    // A human's undecided tackle counts as abandoned, and because it is then marked as decided no
    // event or foul follows from it.
    if (p != nullptr && p->pad != nullptr && !outcomeDecided) {
        outcomeDecided = true;
        outcome = kAbandoned;
    }
}

void PaKeeperGrab::OnPossessionChange(int gained)
{
    if (gained != 1) {
        PaTackle::OnPossessionChange(gained);
        return;
    }
    // The kicked flag makes later SetNoContact calls do nothing, so the ball he has gained is not
    // given up again.
    oneTimeFlags |= kKicked;
    if (AiPlayer* p = GetPlayer()) {
        p->StartRoleOfClass(AiClassId::PRKEEPERPOSSESSOR);
    }
}

int PaTackle::OnMotionPlanEnded(int flag)
{
    (void)flag;
    // Covers clips whose window Update never saw; a verdict already given stands.
    if (!outcomeDecided) {
        DecideOutcome();
    }
    oneTimeFlags |= kContactOver;
    return 0;
}

void PaTackle::OnBallTouchedByOther(AiCharacter* character)
{
    AiPlayer* p = GetPlayer();
    if (!motionRequested && !outcomeDecided) {
        outcomeDecided = true;
        outcome = kAbandoned;
    }
    // The tackler's own touches arrive here as well. Only the first is recorded, because its time
    // is compared with the body contact later.
    if (character == owner) {
        if (handledOwnTouch || touchKind != kNoTouch || gAiGame == nullptr) {
            return;
        }
        handledOwnTouch = true;
        // The newest touch tells a ball that merely bounced off the tackler from one he played.
        const AiPlayerAction* latest = gAiGame->GetBallNewestTouch();
        if (IsA(latest, AiClassId::PABALLCOLLISION) != 0) {
            touchKind = kTouchByCollision;
        } else {
            touchKind = kTouchByTackle;
            touchedByTackleMotion = true;
        }
        ballTouchTime = AiNow();
        return;
    }
    if (handledOtherTouch) {
        return;
    }
    handledOtherTouch = true;
    // Once somebody else has touched the ball the planned contact no longer fits, so the tackle
    // goes on without it.
    if ((oneTimeFlags & kNoContact) == 0) {
        PaOneTime::SetNoContact(1);
    }
    TackleHooks::Get().clearTackler(p);
}

void PaTackle::SetNoContact(int on)
{
    // After the ball has been played the choice can no longer be changed.
    if ((oneTimeFlags & kKicked) != 0) {
        return;
    }
    if (owner != nullptr && owner->IsMotionLocked() == 0) {
        owner->SetHoldOffTime(-1.0f);
    }
    PaOneTime::SetNoContact(on);
}

void PaTackle::FinishWithoutKick()
{
    AiPlayer* p = GetPlayer();
    // A second chance for human tackles: a foot within 1 m of the ball at the end, height
    // included, still plays it. The computer's tackles take the common ending.
    if (humanAimed && p != nullptr && gAiGame != nullptr && plan != nullptr) {
        const int foot = plan->GetParam(11) == 11 ? 22 : 26;
        const Vec4 f = p->GetBonePosition(foot);
        const Vec4 b = gAiGame->GetBallPosition();
        if (Ground2(f, b) + (f.y - b.y) * (f.y - b.y) <= 1.0f) {
            PlayBall();
            oneTimeFlags |= kContactOver;
            return;
        }
    }
    PaOneTime::FinishWithoutKick();
}

// ============================================================ contact

bool PaTackle::IsStruck(const AiPlayer* player) const
{
    // The team and squad indices are checked before they are used to address the slots.
    if (player == nullptr || player->team == nullptr || player->team->index < 0 || player->team->index > 1 ||
        player->squadIndex < 0) {
        return false;
    }
    // The remainder keeps the squad index within the eleven slots of a side.
    return struckSlots[player->team->index][player->squadIndex % 11];
}

void PaTackle::MarkStruck(const AiPlayer* player)
{
    if (player != nullptr && player->team != nullptr && player->team->index >= 0 && player->team->index < 2 &&
        player->squadIndex >= 0) {
        // From now on OnCharacterCollision answers for this player at once, so he is neither
        // judged nor made to react a second time.
        struckSlots[player->team->index][player->squadIndex % 11] = true;
    }
}

bool PaTackle::TestBodyContact(AiCharacter* opponent)
{
    const AiPlayer* p = GetPlayer();
    if (p == nullptr || opponent == nullptr) {
        return false;
    }
    Vec4 mine[TackleBody::kJointSlots];
    Vec4 theirs[TackleBody::kJointSlots];
    TackleBody::ReadJoints(p, mine);
    TackleBody::ReadJoints(opponent, theirs);
    // The test uses the limbs belonging to the kind, both velocities and whether the ball has been
    // touched.
    const TackleBody::Result r =
        TackleBody::Test(mine, p->velocity, TackleBody::LimbsOfKind(GetKindIndex()), theirs, opponent->velocity,
                         touchKind != kNoTouch, ms_Shared.tacklerTimeBeforePwbThreshold);
    if (r.contact) {
        separation = r.separation;
        // Stays set: one contact in which the tackler was first is enough for JudgeOutcome.
        if (r.tacklerFirst) {
            tacklerFirst = true;
        }
    }
    return r.contact;
}

// Filters a collision step by step, from cheap checks to the joint test, and only then records it
// as a contact. The reaction starts last, since it depends on the foul flag.
int PaTackle::OnCharacterCollision(AiCharacter* other)
{
    AiPlayer* p = GetPlayer();
    if (p == nullptr || other == nullptr || IsA(other, AiClassId::PLAYER) == 0) {
        return 0;
    }
    AiPlayer* victim = static_cast<AiPlayer*>(other);
    if (IsStruck(victim)) {
        return 1;
    }
    if (victim->team == p->team) {
        return 0;
    }
    if (!motionRequested) {
        return 1;
    }
    bool before = false;
    if (plan != nullptr) {
        plan->InTackleWindow(&before);
    }
    // The bodies meet well before the tackle window opens, so this is not yet the tackle's contact
    // and nothing is recorded.
    if (before && touchTime >= 0.0f && AiNow() < touchTime - kLooseWindow) {
        if ((oneTimeFlags & kNoContact) != 0) {
            return 2;
        }
        if (owner != nullptr && owner->IsMotionTargeting(victim) != 0 && plan != nullptr) {
            // The motion lets go of the victim so that it no longer steers towards him.
            plan->targetCharacter = nullptr;
        }
        return 0;
    }
    if (!TestBodyContact(victim)) {
        return 1;
    }
    handledBodyContact = true;
    contactPosition = victim->position;
    victimKeeperTime = IsA(victim->GetActiveBehaviour(), AiClassId::PRKEEPERPOSSESSOR) != 0
                           ? victim->GetActiveBehaviour()->GetTimeActive()
                           : 0.0f;
    contact = true;
    contactTime = AiNow();
    MarkStruck(victim);
    // Whoever was really struck becomes the target, so the event, the incident and the injury go
    // to him and not to the man aimed at.
    target = victim;
    // A contact that is a foul whatever the timing.
    const Vec4 facing = startHadTarget ? startTargetFacing : victim->facing;
    // Striking a keeper with the ball in his hands or coming from behind is a foul like a
    // deliberate one. A touch of the ball beforehand rules out only the last of these.
    if (AlwaysFouls() || InKeeperHands(victim) ||
        (gAiGame != nullptr && IsFromBehind(startPosition, p->position, facing, victim->position,
                                            gAiGame->GetBallPosition(), p->IsKeeper() != 0, touchKind != kNoTouch))) {
        foulFlag = true;
    }
    const AiPlayerAction* running = victim->action;
    // A victim already reacting to a tackle, or making one himself, is not given a new reaction;
    // one who is riding a tackle can still be brought down.
    const bool reacting = IsA(running, AiClassId::PATACKLED) != 0 && IsA(running, AiClassId::PARIDETACKLED) == 0;
    if (!reacting && IsA(running, AiClassId::PATACKLE) == 0) {
        const int reaction = IsFoulReaction() ? AiClassId::PAFOULED : AiClassId::PAREACTTACKLED;
        reactionClass = reaction;
        TackleHooks::Get().startReaction(reaction, this, p, victim);
    }
    TackleHooks::Get().noteContact(p);
    return 1;
}

Vec4 PaTackle::DeflectedVelocity(const Vec4& incoming) const
{
    (void)incoming;
    const AiPlayer* p = GetPlayer();
    AiGame* game = gAiGame;
    if (p == nullptr || game == nullptr) {
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const Vec4 ball = game->GetBallPosition();
    // The reference: the way to the target in free play, else the ball's
    // travel; the ball goes along the bound of the window farther from it.
    float reference;
    if (PossessionMode() == 1 && target != nullptr) {
        reference = GroundAngle(target->position.x - ball.x, target->position.z - ball.z);
    } else {
        const Vec4 v = game->GetBallVelocity();
        reference = v.x * v.x + v.z * v.z > 0.0f ? GroundAngle(v.x, v.z) : GroundAngle(p->facing.x, p->facing.z);
    }
    float low = windowLow;
    float high = windowHigh;
    float width = Wrap(high - low);
    // A narrow window is widened to 45 degrees about its middle, so that its two bounds differ
    // clearly: 80 to 100 degrees becomes 67.5 to 112.5.
    if (width < kAiPi / 4.0f) {
        const float middle = Wrap(low + width * 0.5f);
        low = Wrap(middle - kAiPi / 8.0f);
        high = Wrap(middle + kAiPi / 8.0f);
    }
    // With bounds at 40 and 100 degrees and a reference of 30, the gaps are 10 and 70, so the ball
    // goes along 100.
    float angle = AngleGap(low, reference) > AngleGap(high, reference) ? low : high;
    float speed = 10.0f;
    const Pitch* pitch = Pitch::Instance();
    if (pitch != nullptr && p->team != nullptr) {
        const PitchGoal& goal = pitch->goals[p->team->end & 1];
        const float fromGoal = std::fabs(ball.x - goal.goalLineX);
        const float far = pitch->length * 0.75f;
        if (fromGoal > 15.0f) {
            // The speed falls from 10 at 15 m from the goal line to 5 at three quarters of the
            // pitch. On a 105 m pitch that end is at 78.75 m, so 46.875 m gives u = 0.5 and a
            // speed of 7.5.
            const float u = far > 15.0f ? std::fmin(1.0f, (fromGoal - 15.0f) / (far - 15.0f)) : 1.0f;
            speed = 10.0f + (5.0f - 10.0f) * u;
        }
        if (p->IsKeeper() != 0) {
            // A keeper never knocks the ball towards his own goal mouth.
            const float dx = std::cos(angle);
            const float dz = std::sin(angle);
            // Only a ball moving towards the goal line can cross it, and the lower limit on dx
            // protects the division.
            if (std::fabs(dx) > 1e-4f && (goal.goalLineX - ball.x) * dx > 0.0f) {
                const float t = (goal.goalLineX - ball.x) / dx;
                const float z = ball.z + dz * t;
                // The crossing point counts as dangerous up to 1 m outside either post.
                if (std::fabs(z) <= goal.goalWidth * 0.5f + 1.0f) {
                    angle = angle == low ? high : low;
                    // If the other bound leads towards the goal line as well, the ball goes
                    // straight away from it.
                    if (std::cos(angle) * (goal.goalLineX - ball.x) > 0.0f) {
                        angle = GroundAngle(-(goal.goalLineX - ball.x), 0.0f);
                    }
                }
            }
        }
    }
    return Vec4{std::cos(angle) * speed, 0.0f, std::sin(angle) * speed, 0.0f};
}

void PaTackle::PlayBall()
{
    AiPlayer* p = GetPlayer();
    AiGame* game = gAiGame;
    if (p == nullptr || game == nullptr || game->ball == nullptr) {
        return;
    }
    const float now = AiNow();
    // Both times are set to the same moment, so JudgeOutcome finds no delay between man and ball.
    contactTime = now;
    ballTouchTime = now;
    touchKind = kTouchByTackle;
    touchedByTackleMotion = true;
    // Read before the launch, which may change who has the ball.
    AiPlayer* before = Carrier();
    const bool keeperHeld = before != nullptr && before->team != p->team && InKeeperHands(before);
    Vec4 v = DeflectedVelocity(game->GetBallVelocity());
    // Without a window there are no bounds to choose from, so the ball goes where the tackler
    // faces, at 5.
    if (!windowSet) {
        v = Vec4{p->facing.x * 5.0f, 0.0f, p->facing.z * 5.0f, 0.0f};
    }
    BallLaunch launch;
    game->ball->body.MakeLaunch(launch, v);
    game->ball->Launch(this, launch);
    if (GetKindIndex() == kBlock && owner != nullptr) {
        owner->SetHoldOffTime(6.0f * AiFrameTime());
    }
    // Playing the ball out of the opposing keeper's hands is a foul even though the ball was
    // reached.
    if (keeperHeld) {
        foulFlag = true;
    }
}

// Answers the ball's new velocity after it meets the tackler's body; PlayBall is the separate way
// for a ball he plays with the tackle.
Vec4 PaTackle::OnBallContact(const Vec4& velocity, int eventKind)
{
    Vec4 out;
    if (IsContactEvent(eventKind)) {
        out = DeflectedVelocity(velocity);
        // Only the keeper's knock-away uses the deflection; the other kinds let the ball run on in
        // its direction at one and a half times its speed.
        if (GetKindIndex() != kKeeperKnockAway) {
            out = Vec4{velocity.x * 1.5f, velocity.y * 1.5f, velocity.z * 1.5f, 0.0f};
        }
    } else {
        const float len = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
        const float speed = AiRandom::gFloats.Scaled(4.0f) * 4.0f;
        // The direction is kept and the speed replaced by a random one; a ball at rest has no
        // direction and keeps its velocity.
        out = len > 0.0f ? Vec4{velocity.x / len * speed, velocity.y / len * speed, velocity.z / len * speed, 0.0f}
                         : velocity;
    }
    return out;
}

// ============================================================ the outcome

void PaTackle::DecideOutcome()
{
    if (outcomeDecided) {
        return;
    }
    // Set before the handlers run, so a call that comes back here from one of them returns at
    // once.
    outcomeDecided = true;
    // Without a motion there was no tackle to judge, so neither the handlers nor the outcome hook
    // are called.
    if (!motionRequested) {
        outcome = kAbandoned;
        return;
    }
    TackleOutcomeInputs in;
    in.foulFlag = foulFlag;
    in.ballTouched = touchKind != kNoTouch;
    in.ballTouchEnough = BallTouchIsEnough();
    in.struck = contact;
    in.tacklerFirst = tacklerFirst;
    in.contactTime = contactTime;
    in.ballTouchTime = ballTouchTime;
    // The margin is how late the ball may be touched after the man. Man at 5.00 s and ball at 5.15
    // s give -0.15, which passes -0.2 for a hook but fails -0.1 for the other kinds.
    in.cleanMargin = GetKindIndex() == kHook ? -0.2f : -0.1f;
    outcome = JudgeOutcome(in);
    switch (outcome) {
    case kClean: OnClean(); break;
    case kFoul: OnFoul(); break;
    case kMiss: OnMiss(); break;
    default: break;
    }
    // Called after the handlers, so the hook also sees an injury that was rolled.
    TackleHooks::Get().outcome(this);
}

// The result codes are 0 for a foul, 1 for a foul after the ball was kicked, 2 for clean, 3 for a
// miss and 4 for a clean tackle by a keeper who does not have the ball.
void PaTackle::SendEvent(int resultCode) const
{
    const AiPlayer* p = GetPlayer();
    const int type = EventTackleType(motionCodeOverride != 0 ? motionCodeOverride : GetMotionCode());
    // An event names both players, so a tackle without a target sends none.
    if (p == nullptr || target == nullptr || type == 0 || p->team == nullptr) {
        return;
    }
    TackleEvent e{};
    e.m_Kind = resultCode;
    e.m_PlayerId = static_cast<std::int16_t>(p->GetDatabaseId());
    e.m_Team = p->team->index;
    e.m_Grade = type;
    e.m_OtherPlayerId = static_cast<std::int16_t>(target->GetDatabaseId());
    gEventManager.m_TackleEvents.Send(&e);
}

void PaTackle::OnClean()
{
    // A clean tackle on the player who is chasing the ball is not reported.
    if (target != nullptr && target == BallChase::GetActiveChaser()) {
        return;
    }
    const AiPlayer* p = GetPlayer();
    const bool keeperWithoutBall = p != nullptr && p->IsKeeper() != 0 && Carrier() != p;
    SendEvent(keeperWithoutBall ? 4 : 2);
}

void PaTackle::OnMiss()
{
    if (!nearBall) {
        return;
    }
    const AiPlayer* p = GetPlayer();
    if (MatchStatsRecorder* r = MatchStatsRecorder::Instance(); r != nullptr && p != nullptr && p->team != nullptr) {
        r->CountTackleMiss(p->team->index);
    }
    SendEvent(3);
}

void PaTackle::OnFoul()
{
    AiPlayer* p = GetPlayer();
    if (MatchStatsRecorder* r = MatchStatsRecorder::Instance(); r != nullptr && p != nullptr && p->team != nullptr) {
        r->CountTackleFoul(p->team->index);
    }
    SendEvent((oneTimeFlags & kKicked) != 0 ? 1 : 0);
    if (target == nullptr || p == nullptr) {
        return;
    }
    auto* incident = new AiFoulIncident(target, p, 0, GetKindValue());
    // The place is filled in before the incident is handed over, since it may be deleted there.
    // Nothing may use it afterwards.
    incident->position = contactPosition;
    IncidentList::DeleteIfRefused(incident);
    // Only a foul with a known victim can lead to an injury; clean tackles never roll for one.
    RollInjury(target);
}

void PaTackle::RollInjury(AiPlayer* victim)
{
    if (victim == nullptr || victim->team == nullptr) {
        return;
    }
    // Asked of the team manager first, because a side without a substitution left is spared.
    const bool canSub = gMatchManager.GetTeamManager(victim->team->GetTeamData()).CanMakeSubstitution();
    if (!MayInjure(victim, canSub)) {
        return;
    }
    const std::uint8_t* attributes = victim->GetAttributes();
    // A player without attributes counts as middling, with a resistance of 50.
    const int resistance = attributes != nullptr ? attributes[25] : 50;
    injuryChance = InjuryChance(GetKindIndex(), victim->fatigue, resistance);
    // Chance and roll are both kept in the tackle, and the injury happens when the roll is below
    // the chance: a chance of 4.05 needs a roll under 4.05.
    injuryRoll = AiRandom::gFloats.Scaled(100.0f);
    injuryRolled = true;
    if (injuryRoll < injuryChance) {
        victim->team->InjurePlayer(victim);
        injured = true;
        if (MatchStatsRecorder* r = MatchStatsRecorder::Instance()) {
            r->RecordTackleInjury(victim, GetClassId());
        }
    }
}

// ============================================================ the kinds

int PaBlockTackle::GetMotionCode() const
{
    // The defender roles' closing-down states ask for the short block.
    const AiPlayer* p = GetPlayer();
    // Keepers, and every player while no hook is installed, get the ordinary block.
    if (p != nullptr && p->IsKeeper() == 0 && ms_ClosingDown != nullptr && ms_ClosingDown(p)) {
        return 25;
    }
    return 28;
}

PaDeliberateFoul::PaDeliberateFoul(AiCharacter* owner) : PaTackle(owner, nullptr)
{
    SetClass(kClassId);
    // A deliberate foul goes without ball contact from the start, so the foot test in Update never
    // plays the ball for it.
    if ((oneTimeFlags & kKicked) == 0) {
        PaTackle::SetNoContact(1);
    }
}
PaBlockTackle::PaBlockTackle(AiCharacter* owner) : PaTackle(owner, nullptr) { SetClass(kClassId); }
PaHookTackle::PaHookTackle(AiCharacter* owner) : PaTackle(owner, nullptr) { SetClass(kClassId); }
PaSlideTackle::PaSlideTackle(AiCharacter* owner) : PaTackle(owner, nullptr) { SetClass(kClassId); }
// Sets no class id of its own; the two keeper kinds derived from it do that.
PaKeeperTackle::PaKeeperTackle(AiCharacter* owner) : PaTackle(owner, nullptr) {}
PaKeeperGrab::PaKeeperGrab(AiCharacter* owner) : PaKeeperTackle(owner) { SetClass(kClassId); }
PaKeeperKnockAway::PaKeeperKnockAway(AiCharacter* owner) : PaKeeperTackle(owner) { SetClass(kClassId); }

namespace {

template <class T>
AiObject* MakeTackle(AiObject* owner)
{
    // The registry passes a plain object, so whoever asks for a tackle must give a character as
    // its owner.
    return new T(static_cast<AiCharacter*>(owner));
}

}  // namespace

// Has to run before CreateKind is used, since that makes its tackles through these factories. Only
// the six concrete kinds are installed, not their common bases.
void RegisterTackleClasses()
{
    AiClassRegistry::InstallFactory(PaDeliberateFoul::kClassId, MakeTackle<PaDeliberateFoul>);
    AiClassRegistry::InstallFactory(PaBlockTackle::kClassId, MakeTackle<PaBlockTackle>);
    AiClassRegistry::InstallFactory(PaHookTackle::kClassId, MakeTackle<PaHookTackle>);
    AiClassRegistry::InstallFactory(PaSlideTackle::kClassId, MakeTackle<PaSlideTackle>);
    AiClassRegistry::InstallFactory(PaKeeperGrab::kClassId, MakeTackle<PaKeeperGrab>);
    AiClassRegistry::InstallFactory(PaKeeperKnockAway::kClassId, MakeTackle<PaKeeperKnockAway>);
}
