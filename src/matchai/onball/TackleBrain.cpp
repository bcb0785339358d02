/*
 * Decides when an AI player goes in for a tackle, and with which kind. ChooseTackle is the regular
 * entry: it finds the target, sets the allowed kinds, asks MayTackle, then tries the fooled lunge,
 * the decision machine and the last-ditch block in that order, returning the first tackle made.
 * Decide rolls against eagerness and opens kinds; RunStep then delays, rates and chooses over
 * several calls. OnPossessionChange wakes the machine and ArmFooledTackles primes an opponent's
 * brain from a ball control. The brains share the tunables, the possession times in TackleSystem
 * and each player's tackleCoolDown.
 */
#include "matchai/onball/TackleBrain.h"

#include "anim/ServerSidePlan.h"
#include "foundation/XmlNode.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "match/MatchClock.h"
#include "match/MatchEnvironment.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/TackleSystem.h"

#include <algorithm>
#include <cmath>

BaseTackleBrain::Tunables BaseTackleBrain::ms_Tunables;
// The last value is maxTackleDistance, the ground distance to the ball beyond which MayTackle
// refuses. ResetTunables repeats these three defaults, so change both places together.
TacklerVars TackleBrain::ms_Vars{{}, {}, 5.0f};
TacklerVars GKTackleBrain::ms_Vars{{}, {}, 4.0f};
TacklerVars PassiveTackleBrain::ms_Vars{{}, {}, 3.0f};

namespace {

constexpr int kTacklingAbility = 11;
// Turns frame counts into seconds for the last-ditch look-ahead and the fooled window; frame 4 is
// 0.08 s ahead.
constexpr float kFramesPerSecond = 50.0f;

// The tackle kinds each brain kind allows (bit per kind index 0..5).
constexpr std::uint8_t kAllowedKinds[8] = {
    0x00,  // 0 none
    0x10,  // 1 keeper grab
    0x30,  // 2 keeper grab, keeper knock-away
    0x0f,  // 3 deliberate foul, block, hook, slide
    0x0e,  // 4 block, hook, slide
    0x06,  // 5 block, hook
    0x3f,  // 6 all six
    0x3e,  // 7 block, hook, slide, keeper grab, keeper knock-away
};

// Per-kind {min, max} availability chances, moved by Tackling.
constexpr float kKindChance[6][2] = {{0.01f, 0.01f}, {1.0f, 1.0f}, {0.2f, 1.0f},
                                     {0.4f, 1.0f},   {0.5f, 1.0f}, {0.5f, 1.0f}};

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Squared distance on the ground, ignoring height. Callers compare it with a squared limit or take
// the root themselves.
float Ground2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

float Tackling(const AiPlayer* p)
{
    // A player without abilities counts as average, so the formulas below need no separate case
    // for him.
    return p != nullptr && p->abilities != nullptr ? p->abilities->GetBase(kTacklingAbility) : 0.5f;
}

int MatchLevel()
{
    const MatchEnvironment* env = MatchEnvironment::Instance();
    // Without an environment the level reads 2, which avoids the special cases for levels 0 and 3.
    return env != nullptr ? env->GetDifficulty() : 2;
}

// The ball is free: neither team possesses it (both teams' mode 2).
bool BallIsFree()
{
    const AiTeam* team = gAiGame != nullptr ? gAiGame->teams[0] : nullptr;
    return team != nullptr && team->possessionMode == 2;
}

// A pad's carrier has stood with the ball at least two seconds since he took
// it or last turned with it. (The computer's carrier passes or runs on within
// seconds, and the next carrier wakes the brains.)
bool CarrierStandsWithBall(AiPlayer* target)
{
    const TackleSystem* system = TackleSystem::Instance();
    // Both the two-second age and the low speed are needed: a slow first touch alone does not
    // count as standing.
    return target != nullptr && target->pad != nullptr && system != nullptr && TackleSystem::BallCarrier() == target &&
           AiNow() - system->possessionStartTime > 2.0f && target->GetSpeed() < 0.5f;
}

bool TeamHasPads(const AiPlayer* p) { return p != nullptr && p->team != nullptr && p->team->HasPads(); }

bool Is(const AiCharacterBehaviour* behaviour, int id) { return IsA(behaviour, id) != 0; }

// The ball carrier runs the keeper-possession role or a keeper's kick or
// catch.
bool KeeperOnBall(const AiPlayer* target)
{
    const AiCharacterBehaviour* b = target->GetActiveBehaviour();
    return Is(b, AiClassId::PRKEEPERPOSSESSOR) || Is(b, AiClassId::PAKEEPERAIRPASS) ||
           Is(b, AiClassId::PAKEEPERGROUNDPASS) || Is(b, AiClassId::PAKEEPERCROSSCATCH);
}

// Whether ground segments p1-p2 and q1-q2 cross.
bool SegmentsCross(const Vec4& p1, const Vec4& p2, const Vec4& q1, const Vec4& q2)
{
    auto cross = [](const Vec4& o, const Vec4& a, const Vec4& b) {
        return (a.x - o.x) * (b.z - o.z) - (a.z - o.z) * (b.x - o.x);
    };
    // Each pair of signs tells whether one segment's ends lie on opposite sides of the other's
    // line; both pairs must differ. Parallel segments lie wholly on one side, so they never count
    // as crossing.
    const float d1 = cross(q1, q2, p1);
    const float d2 = cross(q1, q2, p2);
    const float d3 = cross(p1, p2, q1);
    const float d4 = cross(p1, p2, q2);
    return ((d1 > 0.0f) != (d2 > 0.0f)) && ((d3 > 0.0f) != (d4 > 0.0f));
}

void LoadVars(TacklerVars& vars, const XmlNode* group)
{
    // A missing group or record leaves the current values alone, and a missing distance falls back
    // to the one already held.
    const XmlNode* record = group != nullptr ? group->SelectSingleNode("TacklerVars") : nullptr;
    if (record == nullptr) {
        return;
    }
    vars.calmMissLikelihood.Load(record->SelectSingleNode("CalmMissLikelihood"));
    vars.angryMissLikelihood.Load(record->SelectSingleNode("AngryMissLikelihood"));
    vars.maxTackleDistance = ReadTextChild(record, "m_fMaxTackleDistance", vars.maxTackleDistance);
}

}  // namespace

// ---- the decision machine ---------------------------------------------------

void TackleDecision::SetState(int next)
{
    auto counting = [](int s) { return s == kIdle || s == kDelaying || s == kRating || s == kChoosing; };
    if (counting(state) && counting(next) && next != state) {
        delayFrames = 0;
        nextKind = 0;
        rated = 0;
    }
    if (next == kIdle) {
        // Going idle also gives up any attempts still left.
        attemptsLeft = 0;
    }
    state = next;
}

// ---- making and keeping ---------------------------------------------------

void* BaseTackleBrain::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void BaseTackleBrain::operator delete(void* block) noexcept { AiFree(block); }

BaseTackleBrain::BaseTackleBrain(AiPlayer* owner, int kind) : player(owner), brainKind(kind)
{
    decision.SetState(TackleDecision::kIdle);
    for (int k = 0; k < kKinds; ++k) {
        // Each assessment has to know its own kind, since RateKind picks it by index and passes
        // only the two players.
        kindAssessments[k].kindIndex = k;
    }
    if (owner != nullptr) {
        // Anger is rated once, when the brain is made, and stored on the player; ComputeEagerness
        // reads it from there.
        TacklingAngerAssessment anger;
        owner->tacklingAnger = anger.Rate(owner);
    }
}

// Picks the brain from the player's present role, and the caller owns the result. Null means that
// this role does not tackle through a brain, or that the player is null. Because the class's
// operator new is noexcept, a failed allocation also gives null instead of running the
// constructor.
BaseTackleBrain* BaseTackleBrain::CreateFor(AiPlayer* p)
{
    if (p == nullptr) {
        return nullptr;
    }
    switch (p->GetRoleId()) {
    case AiClassId::PRKEEPER:
    case AiClassId::PRKEEPERRCV:
        return new GKTackleBrain(p);
    case AiClassId::PRPWBMARKER:
    case AiClassId::PRDEFENSIVEASSISTER:
        return new TackleBrain(p);
    case AiClassId::PRDEFAULTDEF:
    case AiClassId::PRMARKER:
        // Default defenders and markers get a passive brain only in a team without pads.
        return TeamHasPads(p) ? nullptr : new PassiveTackleBrain(p);
    default:
        return nullptr;
    }
}

void BaseTackleBrain::OnActionEnded(BaseTackleBrain* brain)
{
    // A tackle that ended leaves the machine where it was: the next
    // decision waits for the next carrier change or the re-decide time.
    (void)brain;
}

bool BaseTackleBrain::IsKeeperBrain() const { return player != nullptr && player->IsKeeper() != 0; }

bool BaseTackleBrain::IsDefensiveAssister() const
{
    return player != nullptr && player->GetRoleId() == AiClassId::PRDEFENSIVEASSISTER;
}

// False only for a team without pads at level 0. Such a team gets the eagerness formula that
// hinges on possession time, no timed re-decision and the extra wait in RunConditionHolds.
bool BaseTackleBrain::LevelOrPads() const { return MatchLevel() != 0 || TeamHasPads(player); }

// ---- brain kinds ------------------------------------------------------------

void TackleBrain::UpdateBrainKind()
{
    // An assister never gets the deliberate foul, whatever the latest touch was.
    if (IsDefensiveAssister()) {
        brainKind = 4;
        return;
    }
    const AiPlayerAction* latest = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
    // While the newest touch is a knock-ahead, the slide and the deliberate foul are both closed.
    brainKind = Is(latest, AiClassId::PAKNOCKAHEAD) ? 5 : 3;
}

// Reads target, so ChooseTackle must call FindTarget first. The cases run from the widest to the
// narrowest: outside his own box the keeper may also use the outfield tackles, inside it only his
// hands.
void GKTackleBrain::UpdateBrainKind()
{
    const PitchPenaltyArea* box = player->team != nullptr ? player->team->GetOwnGoalPoint() : nullptr;
    if (box == nullptr || !box->Contains(player->position, 0, 0.0f)) {
        brainKind = 7;
        return;
    }
    if (target == nullptr) {
        brainKind = 1;
        return;
    }
    if (MatchLevel() == 0 && !TeamHasPads(player)) {
        // Kind 0 allows nothing, and ChooseTackle also skips the last-ditch check for it.
        brainKind = 0;
        return;
    }
    const TackleSystem* system = TackleSystem::Instance();
    const float held = system != nullptr ? AiNow() - system->possessionStartTime : 0.0f;
    // A carrier who has had the ball longer than 0.75 s can only be grabbed; before that the
    // knock-away is open too.
    brainKind = held > 0.75f ? 1 : 2;
}

bool BaseTackleBrain::KindAllowed(int kind, int tackleKind)
{
    if (kind < 0 || kind > 7 || tackleKind < 0 || tackleKind >= kKinds) {
        return false;
    }
    // Brain kind 5 has mask 0x06: the hook, kind 2, tests bit 0x04 and is allowed, while the
    // slide, kind 3, tests 0x08 and is not.
    return (kAllowedKinds[kind] & (1u << tackleKind)) != 0;
}

float BaseTackleBrain::KindChance(int kind, float tackling)
{
    if (kind < 0 || kind >= kKinds) {
        return 0.0f;
    }
    // A straight line from min to max: the hook at Tackling 0.5 gives 0.2 + 0.8 * 0.5 = 0.6. The
    // deliberate foul stays at 0.01 for every player.
    return kKindChance[kind][0] + (kKindChance[kind][1] - kKindChance[kind][0]) * tackling;
}

// ---- eagerness ----------------------------------------------------------------

float BaseTackleBrain::PossessionTimeFactor(float held, float limit)
{
    // A Tackling of 1 makes the limit 0; this branch avoids the division and treats any time from
    // 0 up as full.
    if (limit <= 0.0f) {
        return held < 0.0f ? 0.0f : 1.0f;
    }
    return std::clamp(held, 0.0f, limit) / limit;
}

float BaseTackleBrain::TimeSinceTouchFactor(float sinceTouch, float limit)
{
    // A limit of 0 (a Tackling of 1) reads as fully elapsed, as the
    // possession-time factor does.
    return PossessionTimeFactor(sinceTouch, limit);
}

float BaseTackleBrain::PressingFactor(float sincePressing)
{
    // The tunable holds the inverse of the time, so 0 stands for no ramp at all. A negative time,
    // which ComputeEagerness passes when the role has no start time, gives 0 either way.
    const float inv = ms_Tunables.invMaxTimeTilDefAssTackles;
    if (inv <= 0.0f) {
        return sincePressing < 0.0f ? 0.0f : 1.0f;
    }
    return Clamp01(sincePressing * inv);
}

// How long a carrier is left alone before Decide may run: eagerness 0 gives the maximum, eagerness
// 1 the minimum, and values between lie on a straight line.
float BaseTackleBrain::MinPossessionTime(float e, int possessionChanges)
{
    const Tunables& t = ms_Tunables;
    float m = t.minPossessionTimeMax - e * (t.minPossessionTimeMax - t.minPossessionTimeMin);
    // The first possessions of a new game state have a floor under the wait, however eager the
    // player is.
    if (possessionChanges < 2 && m < t.minPossessionTimeForNewGameState) {
        m = t.minPossessionTimeForNewGameState;
    }
    return m;
}

// Gives the chance that Decide goes ahead. Keepers are always fully eager and assisters depend
// only on time; everyone else mixes skill, anger, nearness to his own goal and two elapsed times.
// The form x + (1 - x) * y lets either term raise the result without passing 1 while both lie in 0
// to 1.
float BaseTackleBrain::ComputeEagerness() const
{
    if (IsKeeperBrain()) {
        return 1.0f;
    }
    const TackleSystem* system = TackleSystem::Instance();
    const float now = AiNow();
    float held = 0.0f;
    if (system != nullptr) {
        // The shorter of the two times counts, so a fresh control or a fresh possession starts the
        // wait again.
        held = std::min(now - system->controlStartTime, now - system->possessionStartTime);
    }
    const float sinceTouch = gAiGame != nullptr ? gAiGame->GetBallTimeSinceTouched() : 0.0f;
    const float tackling = Tackling(player);
    if (IsDefensiveAssister()) {
        // Doubling the time against a limit of 0.5 makes this term full after 0.25 s.
        const float p = PossessionTimeFactor(held * 2.0f, 0.5f);
        const AiCharacterBehaviour* role = player->role;
        const float since = role != nullptr && role->startTime >= 0.0f ? now - role->startTime : -1.0f;
        const float q = PressingFactor(since);
        return p + (1.0f - p) * q;
    }
    // Steepens Tackling around 0.5: 0.5 stays 0.5, 0.2 becomes 0.05, and anything from about 0.84
    // up counts as 1.
    const float a = Clamp01((tackling - 0.5f) * 1.5f + 0.5f);
    float g = 1.0f;
    const Pitch* pitch = Pitch::Instance();
    const PitchGoal* goal = player->team != nullptr ? player->team->GetOwnGoal() : nullptr;
    if (pitch != nullptr && goal != nullptr && gAiGame != nullptr) {
        const Vec4 ball = gAiGame->GetBallPosition();
        const Vec4 centre{goal->goalLineX, 0.0f, 0.0f, 1.0f};
        // Highest with the ball at the centre of his own goal and falling with distance towards 0,
        // so defenders press harder near home.
        g = 1.0f - std::min(1.0f, std::sqrt(Ground2(ball, centre)) * pitch->invLength);
    }
    const float b = (a * 0.7f + player->tacklingAnger * 0.15f) * g;
    const float p = PossessionTimeFactor(held, 1.0f - tackling);
    // A good tackler loses patience sooner: the limit is 15 s at Tackling 0.5 and 3 s at 0.9.
    float q = TimeSinceTouchFactor(sinceTouch, 30.0f * (1.0f - tackling));
    if (MatchLevel() == 3 && !TeamHasPads(player)) {
        q = 1.0f;
    }
    // Take b = 0.175, p = 0.5 and q = 0.2. The first form gives 0.0875 + 0.9125 * 0.2 = 0.27. The
    // second gives (0.175 + 0.825 * 0.2) * 0.5 = 0.17, and as p scales all of it, a carrier who
    // has only just got the ball is left alone.
    const float h = LevelOrPads() ? b * p + (1.0f - b * p) * q : (b + (1.0f - b) * q) * p;
    // In the first second after a touch the eagerness is scaled down, to 0 at the touch itself.
    return h * Clamp01(sinceTouch);
}

// ---- the frame's decision -------------------------------------------------

AiPlayer* BaseTackleBrain::FindTarget() const
{
    AiPlayer* carrier = TackleSystem::BallCarrier();
    if (carrier != nullptr) {
        // A carrier from his own team ends the search; the chaser is looked at only when nobody
        // carries the ball.
        return carrier->team != player->team ? carrier : nullptr;
    }
    AiPlayer* chaser = BallChase::GetActiveChaser();
    return chaser != nullptr && chaser->team != player->team ? chaser : nullptr;
}

// Runs the refusals in a fixed order and returns the first that applies, which ChooseTackle keeps
// in lastReason. The target and game checks come first because the later ones use both pointers.
int BaseTackleBrain::MayTackle()
{
    AiGame* game = gAiGame;
    if (target == nullptr || game == nullptr) {
        return kNoTarget;
    }
    // A new target always costs one refused call. ChooseTackle stores him in previousTarget on the
    // way out, so the next call can pass.
    if (target != previousTarget) {
        return kTargetChanged;
    }
    const Vec4 ball = game->GetBallPosition();
    if (ball.y > 0.5f) {
        return kBallHigh;
    }
    const float reach = GetTacklerVars().maxTackleDistance;
    if (Ground2(ball, player->position) > reach * reach) {
        return kTooFar;
    }
    if (player->team != nullptr && player->team->tacklesAllowed == 0) {
        return kTeamForbids;
    }
    // Keepers skip the team-mate and cool-down checks, so one may come out while a defender is
    // already tackling.
    if (!IsKeeperBrain()) {
        const TackleSystem* system = TackleSystem::Instance();
        const AiPlayer* current = system != nullptr ? system->currentTackler : nullptr;
        // A keeper who is the current tackler does not hold his team-mates back through this
        // check.
        if (current != nullptr && current != player && current->team == player->team && current->IsKeeper() == 0) {
            return kMateTackling;
        }
        if (PaTackle::CountTacklers(player->team) > 0) {
            return kTeamTackling;
        }
        if (AiNow() < player->tackleCoolDown) {
            return kCoolingDown;
        }
    }
    if (player->action != nullptr) {
        return kBusy;
    }
    if (player->motionPlan != nullptr) {
        const int kind = player->motionPlan->GetParam(0);
        if (kind == 11 || kind == 16) {
            return kBusy;
        }
    }
    // Looks at no more than four touches and stops at the first tackle it meets: only if that one
    // was aimed at this player is he refused.
    for (int i = 0; i < 4; ++i) {
        const AiPlayerAction* touch = game->GetBallTouchAt(i);
        if (touch == nullptr) {
            break;
        }
        if (Is(touch, AiClassId::PATACKLE)) {
            if (static_cast<const PaTackle*>(touch)->target == player) {
                return kJustTackled;
            }
            break;
        }
    }
    if (KeeperOnBall(target)) {
        return kKeeperHasBall;
    }
    const AiPlayerAction* latest = game->GetBallNewestTouch();
    if (Is(latest, AiClassId::PAPASS)) {
        if (IsDefensiveAssister()) {
            return kAssisterOnPass;
        }
        const PaOneTime* pass = static_cast<const PaOneTime*>(latest);
        const Vec4 a = pass->contactPoint;
        const Vec4 b = pass->launchTarget;
        const float length = std::sqrt(Ground2(a, b));
        // A pass of no length has no direction to measure along and would divide by zero.
        if (length > 0.0f) {
            // Distance along the line of the pass, with no regard to how far he stands to the
            // side. On a 20 m pass, a player 18 m along is within 3 m of its end and is refused
            // with kNearPassEnd.
            const float along = ((player->position.x - a.x) * (b.x - a.x) + (player->position.z - a.z) * (b.z - a.z)) /
                                length;
            if (std::fabs(along) <= 3.0f) {
                return kNearPassStart;
            }
            if (std::fabs(along - length) <= 3.0f) {
                return kNearPassEnd;
            }
        }
    }
    return kAllowed;
}

// Expects to be called regularly, since the counters and the machine advance by one step per call.
// Returns a tackle that the caller takes over, or null.
AiPlayerAction* BaseTackleBrain::ChooseTackle()
{
    if (player == nullptr || !IsEnabled()) {
        return nullptr;
    }
    target = FindTarget();
    // Needs the target found just above.
    UpdateBrainKind();
    lastReason = MayTackle();
    AiPlayerAction* result = nullptr;
    if (lastReason != kAllowed) {
        // A refusal drops any decision under way and refills the last-ditch counter, so five
        // allowed calls must pass before that check runs again.
        decision.SetState(TackleDecision::kDeclined);
        lastDitchCounter = 5;
        // An armed or started lunge is forgotten on a refusal; the failed states 3 to 5 stay as
        // they are.
        if (fooledState == 1 || fooledState == 2) {
            fooledState = 0;
        }
        // Needed on this path as well, or a new target would be refused as changed on every call.
        previousTarget = target;
        return nullptr;
    }
    // Comes before the machine because its window is only 0.04 s long.
    result = CheckFooledTackle();
    if (result == nullptr) {
        const float now = AiNow();
        // After a change of carrier the brain waits until he has had the ball
        // long enough; the carrier's role restarts at each of his touches,
        // so the wait is checked every frame, not only at the touch.
        if (decision.state == TackleDecision::kCarrierChanged || decision.state == TackleDecision::kWaiting) {
            const AiCharacterBehaviour* behaviour = target->GetActiveBehaviour();
            // A behaviour without a start time counts as just begun, so the player goes on
            // waiting.
            const float active = behaviour != nullptr && behaviour->startTime >= 0.0f ? now - behaviour->startTime : 0.0f;
            const TackleSystem* system = TackleSystem::Instance();
            const int changes = system != nullptr ? system->possessionChanges : 0;
            if (active > MinPossessionTime(eagerness, changes)) {
                Decide();
            } else {
                decision.SetState(TackleDecision::kWaiting);
            }
        }
        // Read again here, because Decide may just have moved the machine on; a decision under way
        // must not be started over by the timers below.
        const int s = decision.state;
        if (s < TackleDecision::kDelaying || s > TackleDecision::kChoosing) {
            // Only a change of carrier wakes the brain against a carrier;
            // one made after it (a marker sent to press him late) would wait
            // for ever on a carrier who stands with the ball, so it looks
            // again every two seconds, as at a free ball.
            if ((BallIsFree() || CarrierStandsWithBall(target)) && now - decision.decisionTime > 2.0f) {
                Decide();
            } else if (LevelOrPads() && now - decision.decisionTime > (1.0f - Tackling(player)) * 1.5f + 0.5f) {
                // The interval shrinks with skill: 2 s at Tackling 0, 1.25 s at 0.5 and 0.5 s at
                // 1.
                Decide();
            }
            // Outside a decision the eagerness is refreshed about ten times a second, which keeps
            // the wait from MinPossessionTime up to date.
            if (now - eagernessTime > 0.1f) {
                eagerness = ComputeEagerness();
                eagernessTime = now;
            }
        }
        // Tests the state afresh, so a decision made in this call takes its first step at once.
        if (decision.state >= TackleDecision::kDelaying && decision.state <= TackleDecision::kChoosing) {
            result = RunStep();
        }
    }
    // A brain kind that allows no tackle (a keeper at level 0 without a
    // pad) makes no last-ditch one either.
    if (result == nullptr && brainKind != 0) {
        result = CheckLastDitch();
    }
    previousTarget = target;
    return result;
}

void BaseTackleBrain::OnPossessionChange(AiPlayer* gainer)
{
    const float now = AiNow();
    // Several calls at the same AI time count as one. The time is stored before the gainer is
    // checked, so the first call uses up that moment even if it names another player.
    if (lastPossessionChangeTime == now) {
        return;
    }
    lastPossessionChangeTime = now;
    if (gainer == nullptr || gainer != target) {
        return;
    }
    eagerness = ComputeEagerness();
    eagernessTime = now;
    decision.SetState(TackleDecision::kCarrierChanged);
    // Lets the last-ditch check run on the next allowed call instead of after the usual count.
    lastDitchCounter = 0;
    lastDitchSkipped = false;
}

// Reaction time in frames, given only against a hurried target: one who is sprinting, or a carrier
// while the system's controlled flag is set.
int BaseTackleBrain::DelayFrames() const
{
    if (IsKeeperBrain() || IsDefensiveAssister() || target == nullptr) {
        return 0;
    }
    bool hurried = target->IsSprinting() != 0;
    if (!hurried && TackleSystem::BallCarrier() == target) {
        const TackleSystem* system = TackleSystem::Instance();
        hurried = system != nullptr && system->controlled;
    }
    if (!hurried) {
        return 0;
    }
    // Eagerness 0.5 gives n = 15. An eagerness close to 1 rounds n down to 0, and the random call
    // is then skipped.
    const int n = static_cast<int>((1.0f - eagerness) * 30.0f);
    return n > 0 ? AiRandom::gIntegers.Range(n) : 0;
}

// Starts a decision in three steps: a roll against fresh eagerness, a roll for each allowed kind,
// then the setup that RunStep works from. Ratings from an earlier decision are wiped at the end,
// so PickKind cannot choose on old values.
void BaseTackleBrain::Decide()
{
    eagerness = ComputeEagerness();
    eagernessTime = AiNow();
    // The lower the eagerness, the more draws end here; at 0 none gets past.
    if (AiRandom::gFloats.Scaled(1.0f) >= eagerness) {
        decision.SetState(TackleDecision::kDeclined);
        return;
    }
    availableCount = 0;
    const bool everyAllowed = IsKeeperBrain() || IsDefensiveAssister();
    const float tackling = Tackling(player);
    for (int k = 0; k < kKinds; ++k) {
        available[k] = false;
        if (!KindAllowed(brainKind, k)) {
            continue;
        }
        // Keepers and assisters get every kind their mask allows. For the rest the draw is scaled
        // to 0.99, so that the block's chance of 1.0 beats it.
        if (everyAllowed || KindChance(k, tackling) > AiRandom::gFloats.Scaled(0.99f)) {
            available[k] = true;
            ++availableCount;
        }
    }
    // With no kind open the state stays as it was, so a waiting brain can roll again on the next
    // call.
    if (availableCount == 0) {
        return;
    }
    const bool keeper = IsKeeperBrain();
    const int delay = DelayFrames();
    // Must come before delayFrames is set, because a move out of kIdle clears that counter.
    decision.SetState(delay > 0 ? TackleDecision::kDelaying : TackleDecision::kRating);
    decision.delayFrames = delay;
    decision.threshold = ThresholdFor(eagerness, keeper);
    decision.attemptsLeft = AttemptsFor(eagerness, keeper);
    // One rating per call spreads the cost of rating the kinds over several frames.
    decision.perFrame = 1;
    // Stamped only when a decision really starts; a declined roll leaves the old time standing for
    // the timers in ChooseTackle.
    decision.decisionTime = AiNow();
    for (float& r : decision.ratings) {
        r = 0.0f;
    }
}

// Holds back a team without pads at level 0 until the ball has lain untouched for over 30 s or
// someone has had it for over 3 s. While this is false RunStep does nothing, so a delay does not
// count down either.
bool BaseTackleBrain::RunConditionHolds() const
{
    if (LevelOrPads()) {
        return true;
    }
    const float sinceTouch = gAiGame != nullptr ? gAiGame->GetBallTimeSinceTouched() : 0.0f;
    if (sinceTouch > 30.0f) {
        return true;
    }
    const TackleSystem* system = TackleSystem::Instance();
    return system != nullptr && TackleSystem::BallCarrier() != nullptr && AiNow() - system->possessionStartTime > 3.0f;
}

int BaseTackleBrain::PickKind(const float ratings[kKinds], const bool open[kKinds], float threshold)
{
    int best = -1;
    for (int k = 0; k < kKinds; ++k) {
        // The rating must be strictly above the threshold, and a tie goes to the lower index: 0.6,
        // 0.8 and 0.8 for kinds 1 to 3 with a threshold of 0.5 give kind 2.
        if (open[k] && ratings[k] > threshold && (best < 0 || ratings[k] > ratings[best])) {
            best = k;
        }
    }
    return best;
}

// Takes one stage per call. With three kinds open and no delay, the first three calls rate one
// kind each and the fourth tries the best. Only that last stage can return a tackle.
AiPlayerAction* BaseTackleBrain::RunStep()
{
    if (!RunConditionHolds()) {
        return nullptr;
    }
    switch (decision.state) {
    case TackleDecision::kDelaying:
        // A delay of 3 uses up three calls, and rating begins on the fourth.
        if (--decision.delayFrames <= 0) {
            decision.SetState(TackleDecision::kRating);
        }
        return nullptr;
    case TackleDecision::kRating: {
        int done = 0;
        // Closed kinds are passed over without using up the call's quota, so no call is lost on
        // them.
        while (decision.nextKind < kKinds && done < decision.perFrame) {
            const int k = decision.nextKind++;
            if (available[k]) {
                decision.ratings[k] = RateKind(k);
                kindRatings[k] = decision.ratings[k];
                ++decision.rated;
                ++done;
            }
        }
        // Ends as soon as every open kind is rated, without walking through the closed ones behind
        // them.
        if (decision.rated >= availableCount || decision.nextKind >= kKinds) {
            decision.SetState(TackleDecision::kChoosing);
        }
        return nullptr;
    }
    case TackleDecision::kChoosing: {
        // One attempt per call; a tackle that cannot start leaves the
        // next attempt to the next frame.
        const int k = decision.attemptsLeft > 0 ? PickKind(decision.ratings, available, decision.threshold) : -1;
        if (k < 0) {
            decision.SetState(TackleDecision::kDeclined);
            return nullptr;
        }
        --decision.attemptsLeft;
        // Cleared before the attempt, so a kind that cannot start is not picked again and the next
        // call turns to the second best.
        decision.ratings[k] = 0.0f;
        AiPlayerAction* tackle = CreateTackle(k);
        if (tackle != nullptr) {
            // Taking the larger value means a longer cool-down already running is never cut short.
            player->tackleCoolDown = std::max(player->tackleCoolDown, AiNow() + 3.0f);
            decision.SetState(TackleDecision::kStarted);
        }
        return tackle;
    }
    default:
        return nullptr;
    }
}

float BaseTackleBrain::RateKind(int kind) { return kindAssessments[kind].Rate(player, target); }

// Builds a tackle that finds its own way to the target. One that fails to prepare is deleted here
// and not counted as an attempt; otherwise the caller owns it.
AiPlayerAction* BaseTackleBrain::CreateTackle(int kind)
{
    PaTackle* tackle = PaTackle::CreateKind(kind, player, target);
    if (tackle == nullptr) {
        return nullptr;
    }
    if (!tackle->Prepare(false)) {
        delete tackle;
        return nullptr;
    }
    tackle->CountAttempt();
    return tackle;
}

// Like CreateTackle, but aimed at a given point and without counting an attempt. The fooled lunge
// and the last-ditch block use it, as both work out their own aim.
AiPlayerAction* BaseTackleBrain::CreateAimedTackle(int kind, const Vec4& point, float time)
{
    PaTackle* tackle = PaTackle::CreateKind(kind, player, target);
    if (tackle == nullptr) {
        return nullptr;
    }
    if (!tackle->AimAt(point, time)) {
        delete tackle;
        return nullptr;
    }
    return tackle;
}

// ---- last-ditch block --------------------------------------------------------

AiPlayerAction* BaseTackleBrain::CheckLastDitch()
{
    // From 5 the count takes five calls to reach 0, so the work below runs on every sixth.
    if (lastDitchCounter > 0) {
        --lastDitchCounter;
        return nullptr;
    }
    lastDitchCounter = 5;
    AiGame* game = gAiGame;
    if (game == nullptr) {
        return nullptr;
    }
    const Vec4 ball = game->GetBallPosition();
    // Beyond 10 m from the ball there is nothing to block.
    if (Ground2(ball, player->position) > 100.0f) {
        return nullptr;
    }
    if (AiPlayer* carrier = TackleSystem::BallCarrier()) {
        const AiCharacterBehaviour* b = carrier->GetActiveBehaviour();
        // A carrier already running a pass or shot behaviour does not set off this block.
        if (Is(b, AiClassId::PAPASS) || Is(b, AiClassId::PASHOT)) {
            return nullptr;
        }
    }
    const PitchPenaltyArea* box = player->team != nullptr ? player->team->GetOwnGoalPoint() : nullptr;
    // Only a keeper inside his own box uses his hands; outside it he blocks like anyone else.
    const bool knockAway = IsKeeperBrain() && box != nullptr && box->Contains(player->position, 0, 0.0f);
    const int kind = knockAway ? PaTackle::kKeeperKnockAway : PaTackle::kBlock;
    const TackleTunables& tun = PaTackle::Shared();
    const float radius = knockAway ? tun.lastDitchKnockAwayRadius : tun.lastDitchBlockRadius;
    // The block looks 0.08 to 0.24 s ahead, the knock-away 0.12 to 0.40 s.
    const int first = knockAway ? 6 : 4;
    const int last = knockAway ? 20 : 12;
    const float share = knockAway ? 0.0625f : 0.125f;
    // The ball's path ahead, frame by frame, from its present velocity.
    const Vec4 v = game->GetBallVelocity();
    // His run is taken as straight along his facing at his present speed, capped at 7 m/s.
    const float speed = std::min(player->GetSpeed(), 7.0f);
    bool reached = false;
    bool aimed = false;
    Vec4 aim{};
    for (int k = first; k <= last; ++k) {
        const float t = static_cast<float>(k) / kFramesPerSecond;
        const Vec4 at{ball.x + v.x * t, 0.0f, ball.z + v.z * t, 1.0f};
        const Vec4 me{player->position.x + player->facing.x * speed * t, 0.0f,
                      player->position.z + player->facing.z * speed * t, 1.0f};
        if (!reached && Ground2(me, at) < radius * radius) {
            reached = true;
        }
        // The allowed distance grows with each frame, as he needs time to stretch. It is 0 at the
        // first frame; for a block it is half the radius at frame 8 and the whole radius at frame
        // 12, while the knock-away ends at 0.875 of its radius. The two kFramesPerSecond factors
        // cancel out.
        const float allowed = radius * share * kFramesPerSecond * static_cast<float>(k - first) / kFramesPerSecond;
        if (!aimed && Ground2(at, player->position) < allowed * allowed) {
            aimed = true;
            // Keeps the earliest point that qualifies; later frames do not move it.
            aim = at;
        }
    }
    if (!reached || !aimed) {
        return nullptr;
    }
    // The kind's last-ditch distance is as far from him as the aim may lie.
    const float reachOut = knockAway ? tun.lastDitchKnockAwayDistance : tun.lastDitchBlockDistance;
    const float away = std::sqrt(Ground2(aim, player->position));
    // Pulls the aim in along the same line: a point 3 m off with a limit of 2 m has its offsets
    // scaled by 2/3. A limit of 0 turns this off.
    if (reachOut > 0.0f && away > reachOut) {
        aim.x = player->position.x + (aim.x - player->position.x) * reachOut / away;
        aim.z = player->position.z + (aim.z - player->position.z) * reachOut / away;
    }
    return CreateAimedTackle(kind, aim, -1.0f);
}

// ---- the fooled lunge -----------------------------------------------------------

void BaseTackleBrain::SetFooledState(int state)
{
    if (fooledState != state) {
        fooledState = state;
        fooledStateTime = AiNow();
    }
}

// Called for a ball control with a planned contact. If the touch will turn the ball sharply, it
// arms the nearest opponent within reach, whose next ChooseTackle may then lunge along the old
// path.
void BaseTackleBrain::ArmFooledTackles(PaOneTime* control)
{
    AiGame* game = gAiGame;
    TackleSystem* system = TackleSystem::Instance();
    AiPlayer* controller = OwnerPlayer(control);
    if (control == nullptr || game == nullptr || system == nullptr || controller == nullptr ||
        (control->oneTimeFlags & PaOneTime::kContactPlanned) == 0 || control->plan == nullptr) {
        return;
    }
    const Vec4 v = game->GetBallVelocity();
    const float vl = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const Vec4 d = control->touchDirection;
    const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Without a ball speed or a touch direction there is no angle to measure, and the division
    // below would fail.
    if (vl <= 0.0f || dl <= 0.0f) {
        return;
    }
    // The cosine of the turn: 1 is straight on, 0 a right angle. At or above the tunable the turn
    // is too slight to fool anyone.
    if ((v.x * d.x + v.y * d.y + v.z * d.z) / (vl * dl) >= TackleDecisionAids::Get().changeDirectionCos) {
        return;
    }
    const Vec4 where{control->touchPosition.x, 0.0f, control->touchPosition.z, 1.0f};
    // Noted before an opponent is sought, so the turn is recorded even if nobody gets armed.
    system->NoteDirectionChange(where, Vec4{d.x / dl, d.y / dl, d.z / dl, 0.0f});
    AiTeam* opponents = controller->team != nullptr ? controller->team->GetOpponents() : nullptr;
    if (opponents == nullptr) {
        return;
    }
    AiPlayer* nearest = nullptr;
    // Squared metres: only opponents within 4 m of the touch qualify, and only those whose brain
    // already has a target.
    float best = 16.0f;
    for (AiPlayer* p : opponents->players) {
        if (p == nullptr || p->tackleBrain == nullptr || p->tackleBrain->target == nullptr) {
            continue;
        }
        const float d2 = Ground2(p->position, where);
        if (d2 < best) {
            best = d2;
            nearest = p;
        }
    }
    if (nearest == nullptr) {
        return;
    }
    BaseTackleBrain* brain = nearest->tackleBrain;
    // If the nearest one is cooling down, in the keeper role or already armed, nobody is armed;
    // the next nearest is not tried.
    if (AiNow() < nearest->tackleCoolDown || nearest->GetRoleId() == AiClassId::PRKEEPER || brain->fooledState == 1) {
        return;
    }
    brain->fooledState = 1;
    brain->fooledStateTime = AiNow();
}

// Plays out an armed lunge at where the ball would have gone. Each way out sets a new state, so
// one arming gives at most one lunge.
AiPlayerAction* BaseTackleBrain::CheckFooledTackle()
{
    if (fooledState != 1 || gAiGame == nullptr) {
        return nullptr;
    }
    const TackleSystem* system = TackleSystem::Instance();
    const float now = AiNow();
    // The arming lasts two frames, 0.04 s; after that the turn is no longer a surprise.
    if (system == nullptr || now - fooledStateTime > 2.0f / kFramesPerSecond) {
        SetFooledState(3);
        return nullptr;
    }
    const float tackling = Tackling(player);
    const float base = target != nullptr && target->IsSprinting() != 0 ? 1.0f : 0.8f;
    // Poor tacklers fall for it more often. At Tackling 0.5 against a sprinter this is 0.725 +
    // 0.5, which always passes; at Tackling 1 against a slower target it drops to the floor of
    // 0.5.
    const float chance = Clamp01((base - tackling * 0.7f - 0.5f) * 1.5f + 0.5f) + 0.5f;
    if (AiRandom::gFloats.Scaled(1.0f) > chance) {
        SetFooledState(3);
        return nullptr;
    }
    // A block comes up more often with skill: 0.4 at Tackling 0, 0.6 at 0.5 and 0.8 at 1.
    const bool block = AiRandom::gFloats.Scaled(1.0f) < tackling * 0.4f + 0.4f;
    const int kind = block ? PaTackle::kBlock : PaTackle::kSlide;
    const Vec4 ball = gAiGame->GetBallPosition();
    const Vec4 change = system->changePoint;
    // Direction from the ball to the turning point, that is, its old course. If the ball is
    // already there the vector stays zero and the aim is the turning point itself.
    float ux = change.x - ball.x;
    float uz = change.z - ball.z;
    const float ul = std::sqrt(ux * ux + uz * uz);
    if (ul > 0.0f) {
        ux /= ul;
        uz /= ul;
    }
    const float reach = block ? 0.75f : 1.5f;
    const Vec4 me = player->position;
    // Goes three quarters of the way to a spot beyond the turning point: if that spot is 4 m from
    // him, he lunges 3 m.
    const Vec4 aim{me.x + 0.75f * (change.x + ux * reach - me.x), 0.0f, me.z + 0.75f * (change.z + uz * reach - me.z),
                   1.0f};
    // Two rails 0.3 m either side of the run to the aim point: crossing
    // the ball's new path there means the lunge would miss it.
    float ax = aim.x - me.x;
    float az = aim.z - me.z;
    const float al = std::sqrt(ax * ax + az * az);
    if (al > 0.0f) {
        ax /= al;
        az /= al;
    }
    // The run's unit direction turned by a right angle and scaled to 0.3 m; side flips it for the
    // second rail.
    const float px = -az * 0.3f;
    const float pz = ax * 0.3f;
    // The ball's new path is tested over its first 3 m only.
    const Vec4 pathEnd{change.x + system->changeDirection.x * 3.0f, 0.0f, change.z + system->changeDirection.z * 3.0f,
                       1.0f};
    for (float side : {1.0f, -1.0f}) {
        const Vec4 s{me.x + px * side, 0.0f, me.z + pz * side, 1.0f};
        const Vec4 e{s.x + ax * al, 0.0f, s.z + az * al, 1.0f};
        if (SegmentsCross(s, e, change, pathEnd)) {
            SetFooledState(5);
            return nullptr;
        }
    }
    AiPlayerAction* lunge = CreateAimedTackle(kind, aim, block ? 0.3f : 0.5f);
    if (lunge == nullptr) {
        SetFooledState(4);
        return nullptr;
    }
    SetFooledState(2);
    // Shorter than the 3 s after a chosen tackle, and again never shortening a longer one.
    player->tackleCoolDown = std::max(player->tackleCoolDown, now + 2.5f);
    return lunge;
}

// ---- tunables ---------------------------------------------------------------

void BaseTackleBrain::Load(const XmlNode* group)
{
    Tunables& t = ms_Tunables;
    // Each read passes the present value as its fallback, so a group may give only some of the
    // entries.
    t.minPossessionTimeMin = ReadTextChild(group, "MinPossessionTimeMin", t.minPossessionTimeMin);
    t.minPossessionTimeMax = ReadTextChild(group, "MinPossessionTimeMax", t.minPossessionTimeMax);
    t.minPossessionTimeForNewGameState =
        ReadTextChild(group, "MinPossessionTimeForNewGameState", t.minPossessionTimeForNewGameState);
}

void BaseTackleBrain::LoadEagerness(const XmlNode* group)
{
    // Stored as an inverse so that PressingFactor only multiplies: 4 s becomes 0.25, and 2 s of
    // pressing then gives 0.5.
    const float seconds = ReadTextChild(group, "m_sfMaxTimeTilDefAssTackles", 0.0f);
    // A missing or zero time keeps 0: the pressing term is then 0 before the
    // pressing began and 1 after.
    ms_Tunables.invMaxTimeTilDefAssTackles = seconds > 0.0f ? 1.0f / seconds : 0.0f;
}

void BaseTackleBrain::ResetTunables()
{
    // Also clears the pressing inverse set by LoadEagerness, so the groups have to be loaded again
    // after a reset.
    ms_Tunables = Tunables{};
    TackleBrain::ms_Vars = TacklerVars{{}, {}, 5.0f};
    GKTackleBrain::ms_Vars = TacklerVars{{}, {}, 4.0f};
    PassiveTackleBrain::ms_Vars = TacklerVars{{}, {}, 3.0f};
}

void TackleBrain::Load(const XmlNode* group) { LoadVars(ms_Vars, group); }
void GKTackleBrain::Load(const XmlNode* group) { LoadVars(ms_Vars, group); }
void PassiveTackleBrain::Load(const XmlNode* group) { LoadVars(ms_Vars, group); }

void RegisterTackleBrainTunables()
{
    RegisterTunables("BaseTackleBrain", BaseTackleBrain::Load);
    RegisterTunables("TackleBrain", TackleBrain::Load);
    RegisterTunables("GKTackleBrain", GKTackleBrain::Load);
    RegisterTunables("PassiveTackleBrain", PassiveTackleBrain::Load);
    // Writes to the same ms_Tunables as BaseTackleBrain::Load but to a different field, so the two
    // groups may load in either order.
    RegisterTunables("TackleEagerness", BaseTackleBrain::LoadEagerness);
}
