/*
 * Scores what a ball user can do with the ball at his feet, a deliberate dive, and how well a
 * defender covers an opponent. For a dribble, Evaluate first lets the concrete option pick an aim
 * and an opponent through Prepare. SearchDribbleTarget then turns these into a target, movement
 * kind and speed, and the base evaluation runs last because the reward and risk inputs read those
 * results. The rating curves and tuning numbers are static, so the three dribble options share one
 * set and the Load functions must fill it before ratings mean much. Positions of 9e20 mean "unset"
 * and are tested against 1e19.
 */
#include "matchai/onball/DribbleOptions.h"

#include "anim/AnimManager.h"
#include "anim/MotionKinds.h"
#include "anim/PlanQueries.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserTactics.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/openplay/MentalMap.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"

#include <algorithm>
#include <cmath>

RatingCurve* DribbleOption::ms_Criteria[DribbleOption::kCriteria] = {};
float DribbleOption::ms_ApproachMin = 0.0f;
float DribbleOption::ms_ApproachMax = 0.0f;
// Indexed by move, then window, then lower and upper bound in radians. The full-circle defaults
// let an opponent at any angle through until Load narrows them.
float DribbleOption::ms_Approach[DribbleOption::kSkillMoves][2][2] = {
    {{0.0f, kAiTwoPi}, {0.0f, kAiTwoPi}}, {{0.0f, kAiTwoPi}, {0.0f, kAiTwoPi}}, {{0.0f, kAiTwoPi}, {0.0f, kAiTwoPi}},
    {{0.0f, kAiTwoPi}, {0.0f, kAiTwoPi}}, {{0.0f, kAiTwoPi}, {0.0f, kAiTwoPi}}};
float DribbleOption::ms_SkillReach[DribbleOption::kSkillMoves] = {};
float DribbleOption::ms_CategoryImportance = 0.0f;
float DribbleOption::ms_InterceptAngleImportance = 0.0f;
float DribbleOption::ms_InterceptMin = 0.0f;
float DribbleOption::ms_InterceptMax = 0.0f;
float DribbleOption::ms_KeepBallImportance = 0.0f;
float DribbleOption::ms_BeatPlayerImportance = 0.0f;
float DribbleOption::ms_DribbleTowardsGoalImportance = 0.0f;
SkillParam DribbleOption::ms_DribbleSkillA;
SkillParam DribbleOption::ms_DribbleSkillB;
SkillParam DribbleOption::ms_SearchSkill;
RatingCurve* DiveOption::ms_Criteria[DiveOption::kCriteria] = {};
float DiveOption::ms_Importance = 0.0f;
RatingCurve* CoverAssessment::ms_Criteria[CoverAssessment::kCriteria] = {};

namespace {

constexpr float kDegrees = 57.29578f;

// Whether the skill moves' reach was read from a motion database.
bool s_SkillMovesPrepared = false;
constexpr float kToRadians = 0.017453292f;

// Module settings no file changes.
struct DribbleDefaults {
    // Built as a function-local static in both PrepareSkillMoves and Load, so the skill settings
    // are in place whichever runs first. Each of the two copies writes the same numbers, so the
    // second one changes nothing.
    DribbleDefaults()
    {
        DribbleOption::ms_DribbleSkillA.Set(5, 0.0f, 0.0f, 0.0f, 1.0f);
        DribbleOption::ms_DribbleSkillB.Set(15, 0.8f, 0.7f, 0.0f, 1.0f);
        DribbleOption::ms_SearchSkill.Set(15, 0.1f, 0.0f, 0.0f, 1.0f);
    }
};

float Ground(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Angle of a ground vector from the x axis towards z, shifted from atan2's signed range to 0 up to
// 2 pi. For example (0, -1) gives -pi/2, returned as 3 pi/2. A zero vector gives 0, so callers
// need no length check.
float Heading(float x, float z)
{
    const float a = std::atan2(z, x);
    return a < 0.0f ? a + kAiTwoPi : a;
}

// Half the mouth of the first goal, used for either end; without a pitch it falls back to half of
// a 7.32 m goal.
float HalfGoalWidth()
{
    const Pitch* p = Pitch::Instance();
    return p != nullptr ? p->goals[0].goalWidth * 0.5f : 3.66f;
}

bool Busy(AiPlayer* p)
{
    const int b = p->GetActiveBehaviourId();
    return b == AiClassId::PATACKLED || b == AiClassId::PABALLCOLLISION || p->IsLyingOnGround() != 0;
}

}  // namespace

void DribbleOption::PrepareSkillMoves()
{
    static const DribbleDefaults defaults;
    // Each move reaches as far as its clips take the ball (the mean of
    // their knock distances' maxima) plus their contact offset; a move the
    // motion database has no clips for reaches as far as its approach
    // window (-1).
    static constexpr int kMotionCodes[kSkillMoves] = {40, 38, 39, 37, 37};
    // The array position is the move index, so this order must match the order of the approach
    // windows and of classes 103 to 107. The last two moves use the same code and therefore get
    // the same reach.
    const MotionDatabase* db = AnimManager::GetMotionDatabase();
    for (int m = 0; m < kSkillMoves; ++m) {
        // Written before the lookup so that a move skipped below, or one whose reach comes out as
        // 0, is left negative, which SkillReach reads as "no data".
        ms_SkillReach[m] = -1.0f;
        const int action = db != nullptr ? MotionUnit::SkillMoveAction(kMotionCodes[m]) : -1;
        if (action < 0) {
            continue;
        }
        float means[6] = {};
        MotionUnit::PlanQueries::ActionMeans(*db, action, means);
        // The contact offset has two components, so its length is added to the knock distance:
        // means of 2.0, 0.3 and 0.4 give 2.0 + 0.5 = 2.5.
        const float reach = means[1] + std::sqrt(means[4] * means[4] + means[5] * means[5]);
        if (reach > 0.0f) {
            ms_SkillReach[m] = reach;
        }
    }
    // Stays false when there was no database, which makes SkillReach try again once one exists.
    s_SkillMovesPrepared = db != nullptr;
}

float DribbleOption::SkillReach(int move)
{
    // The motion database may come after the match world: the first search
    // with one prepares the moves.
    if (!s_SkillMovesPrepared && AnimManager::GetMotionDatabase() != nullptr) {
        PrepareSkillMoves();
    }
    // A bad index or a negative reach yields the upper approach distance. The search has already
    // rejected opponents beyond that distance, so such a move is then limited by its angle windows
    // alone.
    return move >= 0 && move < kSkillMoves && ms_SkillReach[move] >= 0.0f ? ms_SkillReach[move] : ms_ApproachMax;
}

// Fills the settings shared by the dribble options. With no group the curves are still passed
// through the reader, but the distances, importances and angle windows keep their present values.
void DribbleOption::Load(const XmlNode* group)
{
    static const DribbleDefaults defaults;
    ReadRatingsAndImportance(group, ms_Criteria, kCriteria, nullptr);
    if (group == nullptr) {
        return;
    }
    // A missing node or attribute leaves the output untouched, so callers must put the wanted
    // default there first.
    auto readPair = [](const XmlNode* n, float* lo, float* hi) {
        if (n == nullptr) {
            return;
        }
        if (const XmlNode* a = n->GetAttribute("min")) {
            *lo = a->AttributeFloatValue();
        }
        if (const XmlNode* a = n->GetAttribute("max")) {
            *hi = a->AttributeFloatValue();
        }
    };
    readPair(group->SelectSingleNode("SpecialMoveOppApproachDist"), &ms_ApproachMin, &ms_ApproachMax);
    readPair(group->SelectSingleNode("InterceptDistance"), &ms_InterceptMin, &ms_InterceptMax);
    ms_CategoryImportance = ReadValChild(group, "CategoryImportance", ms_CategoryImportance);
    ms_InterceptAngleImportance = ReadValChild(group, "InterceptAngleImportance", ms_InterceptAngleImportance);
    if (const XmlNode* moves = group->SelectSingleNode("SpecialMoveOppApproachAng")) {
        int m = 0;
        // Children are matched to moves by position, not by name, so their order in the file
        // matters. Moves without a child keep the windows they had.
        for (const XmlNode* move = moves->FirstChild(); move != nullptr && m < kSkillMoves; move = move->NextSibling(), ++m) {
            int k = 0;
            for (const XmlNode* iv = move->FirstChild(); iv != nullptr && k < 2; iv = iv->NextSibling(), ++k) {
                float lo = 0.0f, hi = 0.0f;
                readPair(iv, &lo, &hi);
                // The file gives degrees and the search compares radians. Approach angles run from
                // 0 to 2 pi without wrapping, so a window across straight ahead takes two
                // intervals, such as 330 to 360 and 0 to 30.
                ms_Approach[m][k][0] = lo * kToRadians;
                ms_Approach[m][k][1] = hi * kToRadians;
            }
            // An absent interval becomes 0 to 0, which the search skips because it requires the
            // upper bound to exceed the lower. Without this the full-circle default would remain
            // and accept any angle.
            for (; k < 2; ++k) {
                ms_Approach[m][k][0] = ms_Approach[m][k][1] = 0.0f;
            }
        }
    }
}

void DribbleOption::LoadKeepBall(const XmlNode* g) { ms_KeepBallImportance = ReadValChild(g, "Importance", ms_KeepBallImportance); }
void DribbleOption::LoadBeatPlayer(const XmlNode* g)
{
    ms_BeatPlayerImportance = ReadValChild(g, "Importance", ms_BeatPlayerImportance);
}
void DribbleOption::LoadDribbleTowardsGoal(const XmlNode* g)
{
    ms_DribbleTowardsGoalImportance = ReadValChild(g, "Importance", ms_DribbleTowardsGoalImportance);
}

// Measures from the remembered positions in the mental map to the player's real position, skipping
// entries not known. The strict comparison keeps the lower index on a tie.
int DribbleOption::ClosestOpponent() const
{
    const AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    if (memory == nullptr || opponents == nullptr || player == nullptr) {
        return -1;
    }
    int best = -1;
    float bestD = 9e20f;
    for (int i = 0; i < opponents->players.size() && i < MentalMap::kSlots; ++i) {
        const MentalMapEntry& e = memory->GetEntryValues(i, opponents->index);
        if (e.known == 0) {
            continue;
        }
        const float d = Ground(Vec4{e.x, 0.0f, e.z, 1.0f}, player->GetPosition());
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// Gives the remembered position of the opponent chosen in Prepare. The huge coordinates returned
// when there is none must be tested before being used in a distance or heading.
Vec4 DribbleOption::OpponentPosition() const
{
    const AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    if (opponentIndex < 0 || memory == nullptr || opponents == nullptr) {
        return Vec4{9e20f, 9e20f, 9e20f, 1.0f};
    }
    const MentalMapEntry& e = memory->GetEntryValues(opponentIndex, opponents->index);
    return Vec4{e.x, 0.0f, e.z, 1.0f};
}

// Serves two purposes: it rules out skill moves during a fresh turn and it is the input for
// criterion 6. It works on candidateA, which the search copies to target, so both uses see the
// same point.
float DribbleOption::TurnToTarget() const
{
    if (brain == nullptr || player == nullptr || AiNow() - brain->turnTime > 8.0f || candidateA.x > 1e19f) {
        return 0.0f;
    }
    const Vec4 at = player->GetPosition();
    const float to = Heading(candidateA.x - at.x, candidateA.z - at.z);
    return std::fabs(AngleDifference(to, Heading(player->facing.x, player->facing.z)));
}

// Decides how to move towards candidateA; the first rule that fits wins, in the order pitch edge,
// skill move, close opponent, sprint, plain dribble. It needs a player and a candidateA that is
// set, both of which Evaluate ensures.
void DribbleOption::SearchDribbleTarget()
{
    skillMoveClass = 0;
    bool skill = brain != nullptr && brain->difficultyFlag != 0;
    const Vec4 at = player->GetPosition();
    const float dirAngle = Heading(candidateA.x - at.x, candidateA.z - at.z);
    // A run speed of 0 would give a zero velocity and no meaningful time to the pitch edge, so 1
    // stands in.
    const float run = player->runSpeed > 0.0f ? player->runSpeed : 1.0f;
    const Vec4 velocity{std::cos(dirAngle) * run, 0.0f, std::sin(dirAngle) * run, 0.0f};
    const Pitch* pitch = Pitch::Instance();
    // Time until a straight run at that speed leaves the pitch, with a margin of 2. Without a
    // pitch the edge never limits the choice.
    const float leave = pitch != nullptr ? pitch->TimeToLeaveWithMargin(at, velocity, 2.0f) : 9e20f;
    target = candidateA;
    // With little room left he dribbles on at speed 1, and neither a skill move nor a sprint is
    // considered. Between 4.5 and 9 a sprint is still possible but a skill move is not.
    if (leave < 4.5f) {
        moveKind = 1;
        speed = 1.0f;
        return;
    }
    if (leave < 9.0f) {
        skill = false;
    }
    const float heading = Heading(player->facing.x, player->facing.z);
    // The limits are 130 and 20 degrees. The second one bites only shortly after a turn, since
    // TurnToTarget returns 0 otherwise; at other times a direction up to 130 degrees off the
    // facing still allows a skill move.
    if (std::fabs(AngleDifference(dirAngle, heading)) > 2.268928f || TurnToTarget() > 0.349066f) {
        skill = false;
    }
    const Vec4 opp = OpponentPosition();
    const bool haveOpponent = opp.x < 1e19f;
    const float oppDistance = haveOpponent ? Ground(opp, at) : 9e20f;
    const float approach = haveOpponent ? AngleDifferencePositive(Heading(opp.x - at.x, opp.z - at.z), dirAngle) : 0.0f;
    if (skill && haveOpponent && oppDistance >= ms_ApproachMin && oppDistance <= ms_ApproachMax) {
        // Moves are tried in index order and the first whose reach and window both fit is taken,
        // so a lower index has priority where windows overlap. Move 2, for instance, gives class
        // 105.
        for (int m = 0; m < kSkillMoves; ++m) {
            if (oppDistance > SkillReach(m)) {
                continue;
            }
            for (int k = 0; k < 2; ++k) {
                const float lo = ms_Approach[m][k][0], hi = ms_Approach[m][k][1];
                if (hi > lo && approach >= lo && approach <= hi) {
                    moveKind = 3;
                    skillMoveClass = 103 + m;
                    speed = 1.0f;
                    return;
                }
            }
        }
    }
    // Folds the approach angle back to 0 up to pi, so left and right count alike: 5.5 radians
    // becomes about 0.78.
    const float off = std::fabs(AngleDifference(approach, 0.0f));
    const bool ahead = haveOpponent && off < 1.5707963f;
    // An opponent to the side counts as farther away. At 4 m and 30 degrees off, with an
    // importance of 0.5, the weighted distance is 4 x (1 + 0.5 x 0.5) = 5.
    const float weighted = oppDistance * (1.0f + ms_InterceptAngleImportance * std::fabs(std::sin(off)));
    if (ahead && weighted < ms_InterceptMax) {
        moveKind = 1;
        // The slow speed depends on the plain distance, whereas the test for being close at all
        // uses the weighted one.
        speed = oppDistance < ms_InterceptMin ? 0.25f : 1.0f;
    } else if (player->IsSprinting() != 0 || !ahead) {
        moveKind = 2;
        speed = 1.0f;
    } else {
        moveKind = 1;
        speed = 1.0f;
    }
}

// The order matters: Prepare sets the aim and opponent, the search derives target and speed from
// them, and the base evaluation comes last. Without abilities the two skill values keep what they
// held before.
float DribbleOption::Evaluate()
{
    if (player == nullptr) {
        return 0.0f;
    }
    if (player->abilities != nullptr) {
        skillA = ms_DribbleSkillA.Evaluate(*player->abilities);
        skillB = ms_DribbleSkillB.Evaluate(*player->abilities);
    }
    Prepare();
    // An option that was given no aim falls back to where the player stands, which keeps the
    // distances and angles below finite.
    if (candidateA.x > 1e19f) {
        candidateA = player->GetPosition();
    }
    SearchDribbleTarget();
    return BallUserOption::Evaluate();
}

float DribbleOption::GetInput(int criterion)
{
    const Pitch* pitch = Pitch::Instance();
    const float half = HalfGoalWidth();
    switch (criterion) {
    case 0: {
        // A target between the posts counts as 0. With a half width of 3.66, a target 10 m across
        // and 20 m out gives atan2(6.34, 20), about 0.31 radians.
        const float past = std::max(0.0f, std::fabs(target.z) - half);
        return std::atan2(past, std::fabs(AttackedGoalX() - target.x));
    }
    case 1: {
        const float length = pitch != nullptr && pitch->length > 0.0f ? pitch->length : 1.0f;
        const int touches = brain != nullptr ? std::min(brain->touchCount, 4) : 0;
        // The clamp comes before the touches are taken off, so the result can go down to -0.4. A
        // player 30 m from goal on a 100 m pitch with two touches gets 0.7 - 0.2 = 0.5.
        return std::clamp(1.0f - player->GetDistanceToAttackedGoal() / length, 0.0f, 1.0f) - 0.1f * touches;
    }
    case 2:
        return GetTargetRunValue();
    case 3:
        return TacticsInput();
    case 4:
        return half > 0.0f ? std::fabs(target.z) / half : 0.0f;
    case 5: {
        const float gx = AttackedGoalX();
        // The angles to the two posts are taken separately and subtracted, so the opening shrinks
        // with distance and with a sideways position. From 11 m straight in front it is about 0.64
        // radians.
        const float a = std::atan2(half - target.z, std::fabs(gx - target.x));
        const float b = std::atan2(-half - target.z, std::fabs(gx - target.x));
        return std::fabs(a - b);
    }
    case 6:
        return TurnToTarget();
    case 8:
        return GoalwardDistance(target);
    case 9:
        return speed;
    default:
        return 0.0f;
    }
}

float DribbleOption::GetParameter(int criterion)
{
    switch (criterion) {
    case 0:
    case 8:
        return Ability(15);
    case 2:
        return Ability(26);
    case 6:
        return Ability(5);
    default:
        return 1.0f;
    }
}

// Two cases end at 0 before the curves are used: a keeper who has had four touches or stands
// outside his own penalty area, and a target off the pitch. Otherwise criteria 0 and 4 are
// averaged as a base and the rest are applied to it one after another.
void DribbleOption::ComputeReward()
{
    if (player->GetRoleId() == AiClassId::PRKEEPER) {
        const PitchPenaltyArea* box = team != nullptr ? team->GetOwnGoalPoint() : nullptr;
        if ((brain != nullptr && brain->touchCount >= 4) ||
            (box != nullptr && !box->Contains(player->GetPosition(), 0, 0.0f))) {
            reward = 0.0f;
            return;
        }
    }
    const Pitch* pitch = Pitch::Instance();
    if (pitch != nullptr && !pitch->Contains(target, 0, 0.0f)) {
        reward = 0.0f;
        return;
    }
    reward = AverageCriteria(0, 4);
    for (int c : {1, 3, 2, 6, 5}) {
        ApplyCriterion(&reward, c);
    }
}

// Built from the speed and the goalward distance of the target, so it reflects the movement the
// search chose.
void DribbleOption::ComputeRisk()
{
    risk = MultiplyCriteria(9, 8);
    ScaleRiskByDifficulty();
}

// The three options share their curves and search; they differ in this tactics rating, in their
// importance and in how they aim.
float KeepBallOption::TacticsInput() { return BallUserTactics::GetKeepBallRating(player); }
float BeatPlayerOption::TacticsInput() { return BallUserTactics::GetBeatPlayerRating(player); }
float DribbleTowardsGoalOption::TacticsInput() { return BallUserTactics::GetDribbleTowardsGoalRating(player); }

void KeepBallOption::Prepare()
{
    opponentIndex = ClosestOpponent();
    const Vec4 at = player->GetPosition();
    const Vec4 opp = OpponentPosition();
    float ux = player->facing.x, uz = player->facing.z;
    // The distance check also avoids dividing by 0 when both stand on one spot; the facing is then
    // used, as it is with no known opponent. A player at (10, 0) with an opponent at (6, 3) gets
    // the direction (0.8, -0.6) and aims at (12.4, -1.8).
    if (opp.x < 1e19f && Ground(opp, at) > 0.0f) {
        const float d = Ground(opp, at);
        ux = (at.x - opp.x) / d;
        uz = (at.z - opp.z) / d;
    }
    candidateA = Vec4{at.x + 3.0f * ux, 0.0f, at.z + 3.0f * uz, 1.0f};
}

void DribbleTowardsGoalOption::Prepare()
{
    opponentIndex = ClosestOpponent();
    // The attack sign pulls the aim back into the field at either end: a goal line at -50 with
    // sign -1 gives -48.
    candidateA = Vec4{AttackedGoalX() - 2.0f * AttackSign(), 0.0f, 0.0f, 1.0f};
}


// Replaces the base evaluation rather than extending it. The target comes from the distance table
// instead of the player's memory and must be refreshed first, since the inputs read it. Noise goes
// in before reward and risk are combined, and the check for a busy player comes last so that it
// overrides the result.
float DiveOption::Evaluate()
{
    float distance = 9e20f;
    AiGame* game = team != nullptr ? team->game : nullptr;
    diveTarget = game != nullptr && game->distanceTable != nullptr && player != nullptr
                     ? game->distanceTable->FindNearestOpponent(player, &distance)
                     : nullptr;
    ratingTime = AiNow();
    ComputeReward();
    ComputeRisk();
    reward = AddNoise(reward);
    risk = AddNoise(risk);
    Combine();
    if (player != nullptr && Busy(player)) {
        rating = 0.0f;
    }
    return rating;
}

float DiveOption::GetInput(int criterion)
{
    if (player == nullptr) {
        return 0.0f;
    }
    const Vec4 at = player->GetPosition();
    const float facing = Heading(player->facing.x, player->facing.z);
    const bool have = diveTarget != nullptr;
    // With no opponent the player's own position stands in, and the inputs then report the worst
    // case: a huge distance and an angle of 180 degrees.
    const Vec4 opp = have ? diveTarget->GetPosition() : at;
    const float toOpp = Heading(opp.x - at.x, opp.z - at.z);
    const float oppAngle = have ? std::fabs(AngleDifference(toOpp, facing)) * kDegrees : 180.0f;
    switch (criterion) {
    case 0:
        return have ? Ground(opp, at) : 9e20f;
    case 1:
        return std::min(oppAngle, 180.0f);
    case 2:
        return std::min(AngleToGoal(at) * kDegrees, 90.0f);
    case 3:
        return player->GetDistanceToAttackedGoal();
    case 4:
        // An opponent 90 degrees off the facing gives 32.75, one inside the view gives 0, and
        // having none gives 122.75.
        return std::max(0.0f, oppAngle - 57.25f);
    case 5:
        return team != nullptr && team->game != nullptr ? Ground(team->game->GetBallPosition(), at) : 0.0f;
    case 6: {
        const float motion = Heading(player->motionVector.x, player->motionVector.z);
        return std::min(std::fabs(AngleDifference(motion, facing)) * kDegrees, 180.0f);
    }
    case 7: {
        if (!have) {
            return 90.0f;
        }
        // Direction from the opponent to the player, so 0 means the opponent is looking straight
        // at him; having no opponent counts as the 90 degree cap.
        const float back = Heading(at.x - opp.x, at.z - opp.z);
        const float f = Heading(diveTarget->facing.x, diveTarget->facing.z);
        return std::min(std::fabs(AngleDifference(back, f)) * kDegrees, 90.0f);
    }
    case 8: {
        const MatchClock* clock = MatchClock::Instance();
        // At least one minute per half is assumed to avoid a division by 0. With 45 minutes per
        // half, minute 60 gives 60 / 90, about 0.67, and time beyond the regular length stays at
        // 1.
        const float length = 2.0f * static_cast<float>(std::max<int>(1, gMatchData.m_MinutesPerHalf));
        return clock != nullptr ? std::clamp(static_cast<float>(clock->minutes) / length, 0.0f, 1.0f) : 0.0f;
    }
    case 9: {
        int aggregate[2] = {0, 0};
        int away[2] = {0, 0};
        gMatchAdmin.GetAggregateScores(aggregate[0], aggregate[1], away[0], away[1]);
        const int side = teamIndex & 1;
        // Positive when the player's team leads: 1 against 3 gives -2. The away goals are fetched
        // because the call returns them, but they do not enter the difference.
        return static_cast<float>(aggregate[side] - aggregate[1 - side]);
    }
    default:
        return 0.0f;
    }
}

float DiveOption::GetParameter(int criterion)
{
    if (criterion <= 1) {
        return Ability(16);
    }
    return criterion <= 7 ? Ability(15) : Ability(20);
}

// Inside the penalty area he is attacking the reward is 1 at once and no curve is used. Elsewhere
// criteria 0 and 1 are multiplied, and the later ones are skipped once the reward has reached 0.
void DiveOption::ComputeReward()
{
    const Pitch* pitch = Pitch::Instance();
    const AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    const PitchPenaltyArea* box = opponents != nullptr ? opponents->GetOwnGoalPoint() : nullptr;
    if (pitch != nullptr && box != nullptr && player != nullptr && box->Contains(player->GetPosition(), 0, 0.0f)) {
        reward = 1.0f;
        return;
    }
    reward = MultiplyCriteria(0, 1);
    for (int c : {2, 3}) {
        if (reward != 0.0f) {
            ApplyCriterion(&reward, c);
        }
    }
}

// Criteria 5, 6 and 7 form an averaged base; 4, 8 and 9 are then joined to it one by one.
void DiveOption::ComputeRisk()
{
    risk = AverageThreeCriteria(5, 6, 7);
    for (int c : {4, 8, 9}) {
        OrCriterion(&risk, c);
    }
}

void DiveOption::Load(const XmlNode* group) { ReadRatingsAndImportance(group, ms_Criteria, kCriteria, &ms_Importance); }

// Needs an owner with a team; criterion 0 also needs the rated player, and each missing piece
// gives 0.
float CoverAssessment::GetInput(int criterion)
{
    if (owner == nullptr || owner->team == nullptr) {
        return 0.0f;
    }
    const TeamMarking* table = owner->team->marking;
    switch (criterion) {
    case 0: {
        if (player == nullptr) {
            return 0.0f;
        }
        const Pitch* pitch = Pitch::Instance();
        const float goalX = pitch != nullptr ? pitch->goals[owner->team->end & 1].goalLineX : 0.0f;
        const Vec4 goal{goalX, 0.0f, 0.0f, 1.0f};
        // The opponent's distance from the team's goal (the marking table
        // keeps it per frame) less the owner's.
        return Ground(player->GetPosition(), goal) - Ground(owner->GetPosition(), goal);
    }
    case 1: {
        // Without a marking table the caller's reference point takes the place of the cover point.
        // A scale of 0 is treated as 1, so a gap of 6 m gives 2 at scale 3 and 6 at scale 0.
        const Vec4 cover = table != nullptr ? table->CoverPoint(false) : reference;
        return Ground(position, cover) / (scale != 0.0f ? scale : 1.0f);
    }
    default:
        return 0.0f;
    }
}

// The distance to the cover point can only modify a rating that criterion 0 left above or below 0;
// a 0 there is final.
float CoverAssessment::Evaluate()
{
    float r = EvaluateCriterion(0);
    if (r != 0.0f) {
        ApplyCriterion(&r, 1);
    }
    rating = r;
    return r;
}

void CoverAssessment::Load(const XmlNode* group) { ReadRatingsAndImportance(group, ms_Criteria, kCriteria, nullptr); }
