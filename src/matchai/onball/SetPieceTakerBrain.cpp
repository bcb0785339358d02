/*
 * Decides for a restart taker which option to play and which team-mate to aim at, one evaluation
 * per turn. Update claims the turn, refreshes skills and clearance, then lets RunTurn create
 * missing pass options, advance a running plan or run the evaluation that is due. Afterwards the
 * team-mates are pruned, the best option chosen and a target named, in that order, since each step
 * reads what the one before left in available and bestPassMate. The turnsSince counters drive the
 * schedule and also tell IsReady whether enough has been looked at.
 */
#include "matchai/onball/SetPieceTakerBrain.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/SkillParam.h"
#include "matchai/onball/BallUserOption.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr float kFrameTime = 1.0f / 50.0f;
// A counter still at this value: the evaluation never ran.
constexpr int kNeverRan = 1073741823;

// Built on the first call and kept, so the ability name is looked up once.
const SkillParam& DecisionSkill()
{
    static const SkillParam p = [] {
        SkillParam s;
        s.Set(AiAbilityStats::AbilityIdByName("DecisionMaking"), 0.1f, 0.15f, 0.0f, 1.0f);
        return s;
    }();
    return p;
}

const SkillParam& SpeedSkill()
{
    static const SkillParam p = [] {
        SkillParam s;
        s.Set(AiAbilityStats::AbilityIdByName("BrainSpeed"), 0.0f, 0.0f, 0.0f, 1.0f);
        return s;
    }();
    return p;
}

// A missing option and a rating of zero or below both count as 0, so an unrated option cannot turn
// a weight in ChooseEvaluation negative.
float RatingOrZero(const BallUserOption* option)
{
    const float r = option != nullptr ? option->GetRating() : BallUserBrain::kUnset;
    return r > 0.0f ? r : 0.0f;
}

// Due when rate x turns since it last ran exceeds 1 (rate > 1 / turns).
bool Due(float rate, int turns) { return rate > 0.0f && rate * static_cast<float>(turns) > 1.0f; }

}  // namespace

SetPieceTakerBrain::SetPieceTakerBrain(AiPlayer* owner) : BallUserBrain(owner)
{
    // Everyone starts available; with zeros the first RunTurn would see no missing pass options
    // and create none before the first pruning.
    for (int& a : available) {
        a = 1;
    }
}

void SetPieceTakerBrain::PerTurnRefresh()
{
    BallUserBrain::PerTurnRefresh();
    // Without abilities the skills keep their last values.
    if (player != nullptr && player->abilities != nullptr) {
        decisionSkill = DecisionSkill().Evaluate(*player->abilities);
        speedSkill = SpeedSkill().Evaluate(*player->abilities);
    }
    EvaluateClearance();
}

void SetPieceTakerBrain::Update()
{
    ++turnCount;
    // The first update marks the opening turn; the mark stays until a kContinue evaluation clears
    // it, even if the turn itself is claimed later.
    if (++framesSeen == 1) {
        firstTurn = 1;
    }
    const int claim = ClaimTurn();
    // A tick refused to this brain counts as its idle turn, so the idle counter starts over.
    if (claim == kNotThisTick) {
        turnsSince[kIdle] = 0;
    }
    if (claim != kTurn) {
        return;
    }
    PerTurnRefresh();
    RunTurnSetup();
    RunTurn();
}

void SetPieceTakerBrain::RunTurn()
{
    // Missing pass options come before everything else, then a plan already running. Only when
    // neither applies does the schedule run, so the counters do not age during the other two kinds
    // of turn.
    bool missing = roughPassesPending != 0;
    for (int i = 0; i < kMates && !missing; ++i) {
        missing = roughPassOptions[i] == nullptr && IsKnownMate(i) && available[i] != 0;
    }
    if (missing) {
        CreateRoughPassOptions();
    } else if (runningPlan != nullptr) {
        Think();
    } else {
        const int kind = ChooseEvaluation();
        for (int& turns : turnsSince) {
            // Stops at INT_MAX, since one more step would overflow.
            turns = turns < INT_MAX ? turns + 1 : turns;
        }
        // Reset after the ageing, so the kind that runs now starts from 0 and not from 1.
        turnsSince[kind] = 0;
        RunEvaluation(kind);
    }
    PruneTeamMates();
    ChooseBestOption();
    ChooseTarget();
}

bool SetPieceTakerBrain::InAttackingZone() const { return player != nullptr && player->GetCachedZoneFlag() != 0; }

// Tests the kinds in a fixed order and takes the first one due, with kThink as the fallback.
// Outside the zone at speed 0, f is 0.9 / 1.33 = 0.677: the clearance has a rate of 0.223 and is
// due at 5 turns, kContinue at 11, kThink at 2. At speed 1 those rates are all 0 and only kIdle
// can fall due, once its counter reaches 2.
int SetPieceTakerBrain::ChooseEvaluation() const
{
    if (firstTurn != 0) {
        return kContinue;
    }
    const float s = std::clamp(speedSkill, 0.0f, 1.0f);
    const bool inZone = InAttackingZone();
    float wA = 1.0f;
    float wB = 0.33f;
    if (inZone) {
        const float a = RatingOrZero(BestPass());
        const float b = RatingOrZero(crossOption);
        // Without a rated pass, cross and thinking weigh the same. Otherwise the cross weighs
        // between a third of the pass and all of it: pass 0.6 and cross 0.3 at speed 0 give f = 1,
        // so the cross is due at 4 turns and kThink at 2.
        if (a == 0.0f) {
            wB = 1.0f;
        } else {
            wA = a;
            wB = std::clamp(b, 0.33f * a, a);
        }
    }
    const float f = (1.0f - s) * 0.9f / (wA + wB);
    if (Due(wB * f, turnsSince[inZone ? kInZone : kClearance])) {
        return inZone ? kInZone : kClearance;
    }
    if (Due(0.1f * (1.0f - s), turnsSince[kContinue])) {
        return kContinue;
    }
    if (Due(0.0f, turnsSince[kRefresh])) {
        return kRefresh;
    }
    if (Due(wA * f, turnsSince[kThink])) {
        return kThink;
    }
    if (Due(s, turnsSince[kIdle])) {
        return kIdle;
    }
    return kThink;
}

void SetPieceTakerBrain::RunEvaluation(int kind)
{
    lastEvaluation = kind;
    switch (kind) {
    case kRefresh:
        for (BallUserOption* option : roughPassOptions) {
            if (option != nullptr) {
                option->Evaluate();
            }
        }
        break;
    case kContinue:
        firstTurn = 0;
        // A step of -1 means none is selected, so one is picked before thinking.
        if (planStep == -1) {
            SelectNextStep();
        }
        Think();
        break;
    case kThink:
        Think();
        break;
    case kInZone:
        // The zone flag looks at the player, this test at the ball; when the ball is not in the
        // crossing zone the turn goes to thinking instead.
        if (gAiGame != nullptr && gAiGame->ball != nullptr && team != nullptr &&
            InCrossingZone(gAiGame->ball->GetPosition(), team->end)) {
            MakeCrossOption();
        } else {
            Think();
        }
        break;
    case kClearance:
        EvaluateClearance();
        Think();
        break;
    default:
        break;
    }
}

// Grows linearly from 10 m at 15 m or nearer to 30 m at 60 m or farther; 37.5 m gives 20 m.
float SetPieceTakerBrain::ReachAt(float goalLineDistance)
{
    const float d = std::clamp(goalLineDistance, 15.0f, 60.0f);
    return 10.0f + 20.0f * (d - 15.0f) / 45.0f;
}

float SetPieceTakerBrain::Reach() const
{
    if (reachOverride != 0) {
        return 15.0f;
    }
    const Pitch* pitch = Pitch::Instance();
    // Without the pitch, player or team the widest reach, 30 m, applies.
    if (pitch == nullptr || player == nullptr || team == nullptr) {
        return ReachAt(60.0f);
    }
    return ReachAt(std::fabs(pitch->goals[1 - (team->end & 1)].goalLineX - player->position.x));
}

// Prefers where the memory believes the team-mate to be and takes his real position when either
// unknown marker is there. The caller must have checked that the team and this team-mate exist.
Vec4 SetPieceTakerBrain::MatePosition(int mate) const
{
    const Vec4 seen = mentalMap.GetBelievedPosition(mate, teamIndex, 0.0f);
    if (seen.x != MentalMap::kUnknown && seen.x != kUnset) {
        return seen;
    }
    return team->players[mate]->position;
}

// Works out each team-mate's flag anew every turn, so one who was dropped is available again as
// soon as no reason holds.
void SetPieceTakerBrain::PruneTeamMates()
{
    const Pitch* pitch = Pitch::Instance();
    if (player == nullptr || team == nullptr || pitch == nullptr) {
        return;
    }
    // The sign makes the distance behind the player positive whichever way the team attacks. With
    // sign 1, the player at x 30 and a team-mate at x 5 he is 25 m behind, and a reach of 20 m
    // drops him.
    const float sign = pitch->goals[1 - (team->end & 1)].goalLineX >= 0.0f ? 1.0f : -1.0f;
    const float reach = Reach();
    const int mates = std::min<int>(team->players.size(), kMates);
    for (int i = 0; i < mates; ++i) {
        const AiPlayer* mate = team->players[i];
        if (mate == nullptr || mate == player) {
            continue;
        }
        bool drop = mate->IsInjured();
        if (!drop) {
            const Vec4 at = MatePosition(i);
            drop = (player->position.x - at.x) * sign > reach;
        }
        // The keeper stays an option only while he is inside the area his team returns here.
        if (!drop && mate->IsKeeper() != 0) {
            const PitchPenaltyArea* area = team->GetOwnGoalPoint();
            drop = area != nullptr && !area->Contains(MatePosition(i), 0, 0.0f);
        }
        if (drop) {
            DropTeamMate(i);
            // A dropped team-mate must not remain the target.
            if (targetMate == i) {
                targetMate = -1;
            }
        }
        available[i] = drop ? 0 : 1;
    }
    // A clearance never leaves a restart in the attacking zone.
    if (InAttackingZone() && clearanceOption != nullptr) {
        DestroyOption(clearanceOption);
    }
}

void SetPieceTakerBrain::ChooseBestOption()
{
    int best = -1;
    float bestRating = kUnset;
    for (int i = 0; i < kMates; ++i) {
        if (available[i] == 0) {
            continue;
        }
        // A second candidate the player may not play now is no option.
        if (canAct == 0 && otherPassCandidates[i] != nullptr) {
            DestroyOption(otherPassCandidates[i]);
        }
        const BallUserOption* option = PickBetterOption(i);
        // Strictly greater, so of two equal ratings the lower index wins and an option rated
        // kUnset is not taken.
        if (option != nullptr && option->GetRating() > bestRating) {
            best = i;
            bestRating = option->GetRating();
        }
    }
    // The tries count for one best team-mate; a new one starts the wait in ChooseTarget again.
    if (best != bestPassMate) {
        m_TargetTries = 0;
    }
    bestPassMate = best;
    BallUserOption* chosen = nullptr;
    float rating = kUnset;
    // On a tie the option considered first stays: clearance, cross, pass, then shot.
    auto consider = [&](BallUserOption* option) {
        if (option != nullptr && option->GetRating() > rating) {
            chosen = option;
            rating = option->GetRating();
        }
    };
    consider(clearanceOption);
    consider(crossOption);
    consider(BestPass());
    consider(shotOption);
    BallUserOption* groupB = nullptr;
    float ratingB = kUnset;
    for (BallUserOption* option : {keepBallOption, beatPlayerOption, dribbleToGoalOption}) {
        if (option != nullptr && option->GetRating() > ratingB) {
            groupB = option;
            ratingB = option->GetRating();
        }
    }
    // The three options on the ball must beat the others outright; at equal ratings the first
    // group wins.
    chosenOption = groupB != nullptr && ratingB > rating ? groupB : chosen;
}

// Holds back the best pass for a while and names a provisional target meanwhile. If the best
// team-mate stays the same and his rating does not count as settled by time, five turns are
// provisional and the sixth takes the pass.
bool SetPieceTakerBrain::ChooseTarget()
{
    const BallUserOption* pass = BestPass();
    const float settled = static_cast<float>(turnCount) * kFrameTime;
    if (pass != nullptr && (m_TargetTries >= kTargetTriesLimit || AiNow() - pass->ratingTime > settled)) {
        targetMate = bestPassMate;
        m_TargetTries = 0;
        return true;
    }
    // Provisional: among the team-mates planned longest ago, the one with
    // the best-rated option, else the first of them.
    float oldest = 9e20f;
    for (int i = 0; i < kMates; ++i) {
        if (available[i] != 0 && IsKnownMate(i)) {
            oldest = std::min(oldest, roughPassTimes[i]);
        }
    }
    int provisional = -1;
    float rating = kUnset;
    for (int i = 0; i < kMates; ++i) {
        // Exact comparison works here because oldest was copied from one of these same times.
        if (available[i] == 0 || !IsKnownMate(i) || roughPassTimes[i] != oldest) {
            continue;
        }
        const BallUserOption* option = PickBetterOption(i);
        const float r = option != nullptr ? option->GetRating() : kUnset;
        if (provisional == -1 || r > rating) {
            provisional = i;
            rating = r;
        }
    }
    targetMate = provisional;
    ++m_TargetTries;
    return targetMate >= 0;
}

bool SetPieceTakerBrain::IsReady() const
{
    // At least one cross or clearance evaluation must have run. The test is >= because RunTurn
    // goes on ageing counters that never ran.
    if (turnsSince[kInZone] >= kNeverRan && turnsSince[kClearance] >= kNeverRan) {
        return false;
    }
    if (chosenOption != nullptr && player != nullptr && player->GetDistanceToAttackedGoal() < kReadyDistance) {
        return true;
    }
    int withOption = 0;
    int rated = 0;
    for (int i = 0; i < kMates; ++i) {
        if (available[i] == 0 || !IsKnownMate(i) || roughPassOptions[i] == nullptr) {
            continue;
        }
        ++withOption;
        const BallUserOption* option = PickBetterOption(i);
        rated += option != nullptr && option->GetRating() != kUnset ? 1 : 0;
    }
    // Ready when every team-mate with a rough pass has a rated option, or at least four have: 4 of
    // 6 is enough, 3 of 6 is not. With no rough passes at all, 0 equals 0 and the answer is yes.
    return rated == withOption || rated > 3;
}

// Returns 1 with planStep set, or 0 with planStep left alone when nobody qualifies.
int SetPieceTakerBrain::SelectPlanStep()
{
    const bool freeKick = gAiGame != nullptr && gAiGame->GetGameStateClass() != nullptr &&
                          IsA(gAiGame->GetGameStateClass(), AiClassId::GSFREEKICK) != 0;
    const Vec4 ball = mentalMap.focus;
    const Vec4 along = mentalMap.goalDirection;
    int replan = -1;
    for (int i = team != nullptr ? std::min<int>(team->players.size(), kMates) - 1 : -1; i >= 0; --i) {
        if (!IsKnownMate(i) || available[i] == 0) {
            continue;
        }
        if (freeKick) {
            const Vec4 at = mentalMap.GetBelievedPosition(i, teamIndex, 0.0f);
            // The projection on the goal direction must be above 0, so a team-mate level with the
            // ball is skipped too. With the ball at x 20 and the direction along +x, one at x 15
            // gives -5 and is passed over.
            if (!((at.x - ball.x) * along.x + (at.z - ball.z) * along.z > 0.0f)) {
                continue;
            }
        }
        // The first unplanned team-mate from the top ends the search, so replanning waits until no
        // eligible one is left unplanned.
        if (roughPassTimes[i] == kUnset) {
            planStep = i;
            return 1;
        }
        if (replan == -1 || roughPassTimes[i] < roughPassTimes[replan]) {
            replan = i;
        }
    }
    if (replan >= 0) {
        planStep = replan;
        return 1;
    }
    return 0;
}
