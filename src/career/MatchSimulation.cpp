/*
 * Plays football matches by chance from squad ratings and a table of parameters read from XML. In
 * medium detail, SimulateMatch forces or draws a score for normal time, follows the period machine
 * through extra time and shoot-out, and writes goals, cards and counters straight into the
 * players' match records. In low detail, UpdateBasicPlayerStats skips the score and adds minutes,
 * cards and appearance points for a batch of matches to the season totals. Load has to run first,
 * since both paths read m_Params. Each simulated period copies the line-ups into per-side arrays
 * before SimulateScore works on them.
 */
#include "career/MatchSimulation.h"

#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "gamedata/BasicPlayerMatchStats.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TeamManager.h"
#include "gamedata/records/Date.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>

// Null until the first Load. Unload leaves the object in place, so a pointer taken earlier stays
// valid.
MatchSimulation* MatchSimulation::ms_pInstance = nullptr;

namespace {

// Ability values by name: their index among the record's 26 values.
enum Ability {
    // The order is the index into Stats(), from 0 here to 25 for kCrossCatching, so a name
    // inserted or moved shifts the lookups of those after it.
    kStamina,
    kStrength,
    kSpeed,
    kAcceleration,
    kBallControl,
    kDribbling,
    kKickPower,
    kPassingAccuracy,
    kPassingVision,
    kShootingAccuracy,
    kFinishing,
    kTackling,
    kHeadingJump,
    kHeadingAccuracy,
    kWorkRate,
    kAttackingMindedness,
    kOffensivePositioning,
    kDefensivePositioning,
    kDecisionMaking,
    kAbilityWithOtherFoot,
    kComposure,
    kInjuryResistance,
    kShotStopping,
    kAgility,
    kHandling,
    kCrossCatching,
};

// An absent player reads as 0 in every ability, so the formulas below run on without null checks
// of their own.
int Value(const AbilityStats* a, Ability which) { return a != nullptr ? a->Stats()[which] : 0; }
// Class 0 also stands for an absent player and takes the last branch wherever classes are told
// apart below.
int PositionClass(const AbilityStats* a) { return a != nullptr ? a->GetPosition() : 0; }

// IntFastRand of a count that may come out of float arithmetic negative or
// huge: below 2 gives 0, as the generator does for 0 and 1.
std::uint32_t Rand(double n) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up
    // here.
    if (!(n >= 2.0)) return MathUtil::IntFastRand(0);
    // Converting a double beyond the range of uint32 is undefined, hence the cap before the cast.
    return MathUtil::IntFastRand(n >= 4294967295.0 ? 0xffffffffu : std::uint32_t(n));
}
int Trunc(float x) { return TruncToInt(x); }

using PMS = PlayerMatchStats;

// Ignores a null record and amounts of zero or less, so callers may pass a plain difference or an
// empty slot's record, and the cast to unsigned never sees a negative number.
void Add(PlayerMatchStats* r, int type, int amount) {
    if (r != nullptr && amount > 0) r->SetStatByType(type, r->GetStatByType(type) + unsigned(amount));
}
unsigned Stat(const PlayerMatchStats* r, int type) { return r != nullptr ? r->GetStatByType(type) : 0; }

// Without a season no team counts as human, which switches off the forced results that depend on
// it.
bool IsHuman(unsigned team) { return gpSeason != nullptr && gpSeason->IsHumanTeam(short(team)); }

// ---- the parameter file's keys
enum Kind { kFloat, kU8, kI32, kIntAsFloat };
// One row ties an XML node to a member: ReadRoot finds the node by section and name and writes
// through the byte offset. The kind has to match the member's real type, because that raw write
// bypasses the compiler's type check.
struct Key {
    const char* section;
    const char* name;
    Kind kind;
    std::size_t offset;
};
// Takes the offset from the member's name, so the rows survive a reordering of
// SimulationProbabilities.
#define P(section, name, kind, member) {section, name, kind, offsetof(SimulationProbabilities, member)}
// A new parameter needs a row here to be read. ReadRoot leaves members without a row, such as
// m_AvKeeperStrikerTacklesMade, untouched.
const Key kKeys[] = {
    P("MEDIUM_DETAIL", "DEFENCE_TO_MIDFIELD_RATIO", kFloat, m_DefenceToMidfieldRatio),
    P("MEDIUM_DETAIL", "ATTACK_TO_MIDFIELD_RATIO", kFloat, m_AttackToMidfieldRatio),
    P("MEDIUM_DETAIL", "QUICK_PLAY_WIN_WEIGHT", kFloat, m_QuickPlayWinWeight),
    P("MEDIUM_DETAIL", "MAX_VARIANCE", kFloat, m_MaxVariance),
    P("MEDIUM_DETAIL", "FOUL_WEIGHT", kU8, m_FoulWeight),
    P("MEDIUM_DETAIL", "INJURY_RATE", kU8, m_InjuryRate),
    P("MEDIUM_DETAIL", "SKILL_DIFF_SCALAR", kFloat, m_SkillDiffScalar),
    P("MEDIUM_DETAIL", "DRAW_FACTOR", kFloat, m_DrawFactor),
    P("MEDIUM_DETAIL", "HOME_NUDGE_FACTOR", kFloat, m_HomeNudgeFactor),
    P("MEDIUM_DETAIL", "AWAY_NUDGE_FACTOR", kFloat, m_AwayNudgeFactor),
    P("MEDIUM_DETAIL", "YELLOW_PROBABILITY", kFloat, m_YellowProbability),
    P("MEDIUM_DETAIL", "RED_PROBABILITY", kFloat, m_RedProbability),
    P("MEDIUM_DETAIL", "KEEPER_YELLOW_PROBABILITY", kFloat, m_KeeperYellowProbability),
    P("MEDIUM_DETAIL", "KEEPER_RED_PROBABILITY", kFloat, m_KeeperRedProbability),
    P("MEDIUM_DETAIL", "AV_DEFENDER_TACKLES_MADE", kU8, m_AvDefenderTacklesMade),
    P("MEDIUM_DETAIL", "AV_DEFENDER_PASSES_MADE", kU8, m_AvDefenderPassesMade),
    P("MEDIUM_DETAIL", "TACKLE_AVERAGE_SHIFT", kU8, m_TackleAverageShift),
    P("MEDIUM_DETAIL", "AV_MIDFIELDER_TACKLES_MADE", kU8, m_AvMidfielderTacklesMade),
    P("MEDIUM_DETAIL", "AV_MIDFIELDER_PASSES_MADE", kU8, m_AvMidfielderPassesMade),
    P("MEDIUM_DETAIL", "CROSS_AVERAGE_SHIFT", kU8, m_CrossAverageShift),
    P("MEDIUM_DETAIL", "SHOTS_AVERAGE_SHIFT", kU8, m_ShotsAverageShift),
    P("MEDIUM_DETAIL", "AV_CD_CROSSES", kU8, m_AvCdCrosses),
    P("MEDIUM_DETAIL", "AV_CM_WD_CROSSES", kU8, m_AvCmWdCrosses),
    P("MEDIUM_DETAIL", "AV_WM_CROSSES", kU8, m_AvWmCrosses),
    P("MEDIUM_DETAIL", "AV_ST_CROSSES", kU8, m_AvStCrosses),
    P("MEDIUM_DETAIL", "CROSS_UPPER_PERCENTAGE", kU8, m_CrossUpperPercentage),
    P("MEDIUM_DETAIL", "AV_ATTACKER_SHOTS_MADE", kU8, m_AvAttackerShotsMade),
    P("MEDIUM_DETAIL", "AV_OTHER_SHOTS_MADE", kU8, m_AvOtherShotsMade),
    P("MEDIUM_DETAIL", "AV_DRIBBLES_MADE", kU8, m_AvDribblesMade),
    P("MEDIUM_DETAIL", "TACKLE_VARIANCE", kFloat, m_TackleVariance),
    P("MEDIUM_DETAIL", "PASS_VARIANCE", kFloat, m_PassVariance),
    P("MEDIUM_DETAIL", "CROSS_VARIANCE", kFloat, m_CrossVariance),
    P("MEDIUM_DETAIL", "SHOT_VARIANCE", kFloat, m_ShotVariance),
    P("MEDIUM_DETAIL", "DRIBBLE_VARIANCE", kFloat, m_DribbleVariance),
    P("MEDIUM_DETAIL", "ATTACK_OFFSIDE_PROBABILITY", kFloat, m_AttackOffsideProbability),
    P("MEDIUM_DETAIL", "OTHER_OFFSIDE_PROBABILITY", kFloat, m_OtherOffsideProbability),
    P("MEDIUM_DETAIL", "AV_CROSSES_CAUGHT", kFloat, m_AvCrossesCaught),
    P("MEDIUM_DETAIL", "AV_GOAL_KICKS", kFloat, m_AvGoalKicks),
    P("MEDIUM_DETAIL", "GOAL_SCORER_DEFENCE", kIntAsFloat, m_GoalScorerDefence),
    P("MEDIUM_DETAIL", "GOAL_SCORER_MIDFIELD", kIntAsFloat, m_GoalScorerMidfield),
    P("MEDIUM_DETAIL", "GOAL_SCORER_ATTACK", kIntAsFloat, m_GoalScorerAttack),
    P("MEDIUM_DETAIL", "ASSIST", kIntAsFloat, m_Assist),
    P("MEDIUM_DETAIL", "GOAL_VARIANCE", kFloat, m_GoalVariance),
    P("LOW_DETAIL", "EXTRA_TIME_PROBABILITY", kI32, m_ExtraTimeProbability),
    P("LOW_DETAIL", "SUBSTITUTION_PROBABILITY", kI32, m_SubstitutionProbability),
    P("LOW_DETAIL", "USE_OTHER_SQUAD_MEMBERS", kI32, m_UseOtherSquadMembers),
    P("LOW_DETAIL", "GOALKEEPER_SUBBED", kI32, m_GoalkeeperSubbed),
    P("LOW_DETAIL", "YELLOW_CARD_PROBABILITY", kI32, m_YellowCardProbability),
    P("LOW_DETAIL", "RED_CARD_PROBABILTY", kI32, m_RedCardProbability),
};
#undef P

// The position in this list is the first index of m_BasicAverages, and the position in kClasses is
// the second: the strikers' GOALS average lands in [0][5]. Reordering either list moves the
// averages to other cells.
const char* const kBasicStats[20] = {"GOALS",        "ASSISTS",        "SHOTS_ON_TARGET", "SHOTS_OFF_TARGET",
                                     "GOOD_PASS",    "BAD_PASS",       "GOOD_CROSS",      "BAD_CROSS",
                                     "GOOD_DRIBBLE", "BAD_DRIBBLE",    "GOOD_TACKLE",     "BAD_TACKLE",
                                     "FOULS",        "INJURIES",       "OFFSIDES",        "GOALS_CONCEDED",
                                     "SHOTS_SAVED",  "CROSSES_CAUGHT", "GOOD_DISTRIBUTION", "BAD_DISTRIBUTION"};
// Same numbering as the position classes tested in GeneratePlayerMatchStats, where 1 takes the CD
// crosses, 3 the WM crosses and 5 the ST crosses.
const char* const kClasses[6] = {"KEEPER",          "CENTRAL_DEFENDER",   "WIDE_DEFENDER",
                                 "WIDE_MIDFIELDER", "CENTRAL_MIDFIELDER", "STRIKER"};

const char kFileName[] = "SimulationProbabilities.xml";

// Passes null through, so nested lookups can be chained and only the final result needs a test.
XmlNode* Child(const XmlNode* node, const char* name) {
    return node != nullptr ? node->SelectSingleNode(name) : nullptr;
}

}  // namespace

// ---- parameters

void SimulationProbabilities::ReadXml(const char* fileName) {
    // Repeated calls cost nothing until Unload clears the flag.
    if (m_Loaded) return;
    const std::string path = std::string("Competitions/") + fileName;
    XmlFile file(path.c_str());
    // A missing file isn't fatal: ReadRoot accepts the null root, sets its values to 0 and prints
    // nothing more, as its own warnings require a root.
    if (file.RootNode() == nullptr)
        std::fprintf(stderr, "career: %s is missing; the simulation's parameters are 0\n", path.c_str());
    ReadRoot(file.RootNode());
    // Set even after a missing file, so the zeros stay and the warning isn't printed again at the
    // next Load.
    m_Loaded = true;
}

// Fills the members from kKeys, then the table of basic averages. A node that isn't found gives 0,
// so nothing read earlier survives in a listed member.
void SimulationProbabilities::ReadRoot(const XmlNode* root) {
    const char* missingSection = nullptr;
    for (const Key& key : kKeys) {
        const XmlNode* section = Child(root, key.section);
        const XmlNode* node = Child(section, key.name);
        // Address of the member as raw bytes; the switch below casts it back according to the
        // row's kind.
        auto* at = reinterpret_cast<unsigned char*>(this) + key.offset;
        if (node == nullptr && root != nullptr) {
            if (section == nullptr) {
                if (missingSection != key.section)
                    std::fprintf(stderr, "career: the simulation's parameters have no %s; its values are 0\n",
                                 key.section);
                missingSection = key.section;
            } else {
                std::fprintf(stderr, "career: the simulation's parameters have no %s %s; it is 0\n", key.section,
                             key.name);
            }
        }
        switch (key.kind) {
        case kFloat: *reinterpret_cast<float*>(at) = node ? node->NodeFloatValue() : 0.0f; break;
        // Keeps the low eight bits only: 300 in the file would be stored as 44.
        case kU8: *at = std::uint8_t(node ? node->NodeIntValue() : 0); break;
        case kI32: *reinterpret_cast<std::int32_t*>(at) = node ? node->NodeIntValue() : 0; break;
        // Whole numbers in the file but floats in memory, so AssignGoalScorers can add the weights
        // and compare them with a float draw.
        case kIntAsFloat: *reinterpret_cast<float*>(at) = node ? float(node->NodeIntValue()) : 0.0f; break;
        }
    }
    const XmlNode* basic = Child(root, "BASIC_MATCH_STATS");
    if (basic == nullptr && root != nullptr)
        std::fprintf(stderr, "career: the simulation's parameters have no BASIC_MATCH_STATS; its values are 0\n");
    // Writes all 20 by 6 cells, whether or not their nodes exist. A warning is printed only for
    // the outermost level that is absent, so a missing statistic doesn't also report its six
    // classes.
    for (int s = 0; s < 20; ++s) {
        const XmlNode* stat = Child(basic, kBasicStats[s]);
        if (stat == nullptr && basic != nullptr)
            std::fprintf(stderr, "career: the simulation's parameters have no BASIC_MATCH_STATS %s; it is 0\n",
                         kBasicStats[s]);
        for (int c = 0; c < 6; ++c) {
            const XmlNode* value = Child(stat, kClasses[c]);
            if (value == nullptr && stat != nullptr)
                std::fprintf(stderr, "career: the simulation's parameters have no BASIC_MATCH_STATS %s %s; it is 0\n",
                             kBasicStats[s], kClasses[c]);
            m_BasicAverages[s][c] = value ? value->NodeFloatValue() : 0.0f;
        }
    }
}

// Creates the object once and reuses it. The averages are handed over on each call, after ReadXml,
// because before that they don't hold the file's values.
void MatchSimulation::Load() {
    if (ms_pInstance == nullptr) ms_pInstance = new MatchSimulation;
    ms_pInstance->m_Params.ReadXml(kFileName);
    // The season statistics estimate with the same averages.
    BasicPlayerMatchStats::SetAverages(ms_pInstance->m_Params.m_BasicAverages);
}

// Only clears the flag: the old values remain usable until the next Load reads the file again.
void MatchSimulation::Unload() {
    if (ms_pInstance) ms_pInstance->m_Params.m_Loaded = false;
}

// ---- small operations

float MatchSimulation::StatsFactor() { return 0.25f * float(gSeason.m_MatchStatsScale); }

// Out-of-range sides or lines give 0 rather than reading past the array.
int MatchSimulation::GetLineSize(int side, int line) const {
    return side >= 0 && side < 2 && line >= 0 && line < 3 ? m_LineSizes[side][line] : 0;
}

int MatchSimulation::GetLineSquadIndex(int line, int k, int side) const {
    int slot = 1 + k;
    for (int l = 0; l < line && l < 3; ++l) slot += GetLineSize(side, l);
    return slot;
}

// Halves go upwards, also below zero: 2.5 gives 3 and -2.5 gives -2.
float MatchSimulation::RoundToNearest(float x) { return std::floor(x + 0.5f); }

// Attackers in slots 9 and 10 meet a defender from 1 to 4, slots below 5 meet an attacker, and 5
// to 8 meet each other's like. The ranges are fixed at four, four and two, whatever formation the
// team plays.
int MatchSimulation::PickOpponentIndex(int slot) {
    if (slot == 9 || slot == 10) return int(MathUtil::IntFastRand(4)) + 1;
    if (slot < 5) return int(MathUtil::IntFastRand(2)) + 9;
    return int(MathUtil::IntFastRand(4)) + 5;
}

// Percentage of tackles won, at most 100. Tackling 70 against dribbling 60 with a team rating of
// 70 gives 70 / (42 + 21 + 50), about 62. The lower bounds on both inputs keep the divisor above
// 50 and the result above zero.
float MatchSimulation::GetTackleSuccess(int tackling, int opponentDribbling, int teamRating) {
    const float t = tackling > 0 ? float(tackling) : 1.0f;
    float e = 0.7f * float(opponentDribbling) + 0.3f * float(teamRating);
    if (!(e > 0.0f)) e = 1.0f;
    return std::min(100.0f, t / (e + 50.0f) * 100.0f);
}

// True while the player is still on the pitch: no red card, no sending-off and fewer than two
// yellows. An empty slot fails, so callers need no separate null test.
bool MatchSimulation::Passes(const PlayerMatchStats* r) const {
    return r != nullptr && Stat(r, PMS::STAT_SECOND_YELLOW_SENDINGS_OFF) == 0 && Stat(r, PMS::STAT_RED_CARDS) == 0 &&
           Stat(r, PMS::STAT_YELLOW_CARDS) < 2;
}

// ---- the match

void MatchSimulation::SimulateMatch(SimulationContext& context) {
    // The managers have to be set up for these two teams before their pointers and player lists
    // are used.
    gMatchManager.InitTeamsForSimulation(gMatchAdmin.m_HomeTeamId, gMatchAdmin.m_AwayTeamId);
    context.m_pHome = &gMatchManager.GetTeamManager(0);
    context.m_pAway = &gMatchManager.GetTeamManager(1);
    context.m_pHome->InitialiseCurrentPlayerList(true);
    context.m_pAway->InitialiseCurrentPlayerList(true);
    // Normal time is played here, before the period machine is first advanced; the loop only adds
    // what follows it.
    DecideMatchOutcome(context);
    // The period machine ends every match; the bound keeps a rule that
    // never ends from holding the season.
    for (int calls = 0; calls < 32; ++calls) {
        const int p = gMatchAdmin.AdvanceMatchPeriod();
        if (p == 8) break;
        // Stays -1 for periods that play no extra time; a configured length of 0 still counts as a
        // period to simulate.
        int length = -1;
        if (p == 3 || p == 4 || p == 5) length = gMatchAdmin.m_ExtraTimeHalfLength;
        if (p == 6 || p == 7) length = gMatchAdmin.m_FinalLegExtraTimeHalfLength;
        if (length >= 0) {
            if (gMatchAdmin.IsGoldenGoalInForce())
                SimulateGoldenGoalPeriod(context, length);
            else
                SimulatePeriod(context, length);
        } else if (p == 9) {
            SimulatePenaltyShootout();
        }
    }
}

// Picks the score of normal time, or leaves both values at -1 to have it drawn. The rules run from
// weakest to strongest, each overwriting the one before: knock-out rounds against a human team,
// competitions to win or lose, then scores set for a team.
void MatchSimulation::DecideMatchOutcome(SimulationContext& context) {
    int fh = -1, fa = -1;
    const MatchAdmin& admin = gMatchAdmin;
    const bool homeHuman = IsHuman(admin.m_HomeTeamId), awayHuman = IsHuman(admin.m_AwayTeamId);
    // Applies when exactly one side is human in a round of type 2; in each branch the human side
    // scores 0.
    if (admin.m_RoundType == 2 && homeHuman != awayHuman) {
        if (admin.m_LegFlag == 0 || admin.m_MultiLegWinnerRule == 3) {
            fh = homeHuman ? 0 : 2;
            fa = homeHuman ? 2 : 0;
        } else if (admin.m_LegNumber == admin.m_Legs) {
            // In the last leg the opponent gets just enough to win the aggregate by one. With ah =
            // 3 and aa = 1 a human home side gets 0 and the away side 3 - 1 + 1 = 3, making it 3
            // to 4. The maximum with 0 covers an opponent already ahead.
            int ah, aa, hg, ag;
            admin.GetAggregateScores(ah, aa, hg, ag);
            if (homeHuman) {
                fh = 0;
                fa = std::max(ah - aa + 1, 0);
            } else {
                fa = 0;
                fh = std::max(aa - ah + 1, 0);
            }
        } else {
            fh = homeHuman ? 0 : 10;
            fa = homeHuman ? 10 : 0;
        }
    }
    if (gpSeason != nullptr) {
        const std::set<unsigned> win = gpSeason->GetCompsToWinEachMatchOf();
        const std::set<unsigned> lose = gpSeason->GetCompsToLoseEachMatchOf();
        const bool inWin = win.count(admin.m_CompetitionId) != 0, inLose = lose.count(admin.m_CompetitionId) != 0;
        // Six goals against 0 to 4 settle the match for the home side, either because its human
        // must win or because the away human must lose.
        if ((inWin && homeHuman) || (inLose && awayHuman)) {
            fh = 6;
            fa = int(MathUtil::IntFastRand(5));
        }
        // Tested after the home case and not as an alternative: when both hold, as with two human
        // teams, the away side's six goals stand.
        if ((inWin && awayHuman) || (inLose && homeHuman)) {
            fa = 6;
            fh = int(MathUtil::IntFastRand(5));
        }
        // A score set for a team beats the rules above; the other side draws 0 to 4.
        const std::map<unsigned, unsigned> scores = gpSeason->GetTeamScores();
        if (auto it = scores.find(admin.m_HomeTeamId); it != scores.end()) {
            fh = int(it->second);
            fa = int(MathUtil::IntFastRand(5));
        }
        if (auto it = scores.find(admin.m_AwayTeamId); it != scores.end()) {
            fa = int(it->second);
            // Keeps a home score that an earlier rule has already fixed, so scores set for both
            // teams are both honoured.
            if (fh == -1) fh = int(MathUtil::IntFastRand(5));
        }
    }
    // 45 is the length of one half; SimulatePeriodEvents doubles it to 90.
    SimulatePeriodEvents(context, 45, fh, fa);
}

// Passing -1 for both sides makes SimulateScore draw the result.
void MatchSimulation::SimulatePeriod(SimulationContext& context, int length) {
    SimulatePeriodEvents(context, length, -1, -1);
}

// Like an ordinary period, but cut short at a random point, and a lone human side in a round of
// type 2 loses it 0 to 1.
void MatchSimulation::SimulateGoldenGoalPeriod(SimulationContext& context, int length) {
    int fh = -1, fa = -1;
    const bool homeHuman = IsHuman(gMatchAdmin.m_HomeTeamId), awayHuman = IsHuman(gMatchAdmin.m_AwayTeamId);
    if (gMatchAdmin.m_RoundType == 2 && homeHuman != awayHuman) {
        fh = homeHuman ? 0 : 1;
        fa = homeHuman ? 1 : 0;
    }
    // The draw runs from 0 to length + 1, so m lies between -1 and length and the line below lifts
    // -1 to 0. For a length of 15, a draw of 4 gives 11 and a draw of 16 gives 0.
    int m = length - int(MathUtil::IntFastRand(std::uint32_t(std::max(length + 2, 0))));
    if (m < 0) m = 0;
    SimulatePeriodEvents(context, std::uint8_t(m), fh, fa);
}

void MatchSimulation::SimulatePenaltyShootout() {
    const int a = SeasonRand(3);
    const int b = SeasonRand(3);
    gMatchAdmin.m_ShootoutGoals[1] = std::uint16_t(b + 3);
    // Equal draws give index 0 one goal more, so a shoot-out can't end level: a = b = 1 becomes 5
    // to 4.
    gMatchAdmin.m_ShootoutGoals[0] = std::uint16_t(a + 3 + (a == b ? 1 : 0));
}

// Plays one stretch of the match at detail level 1 and does nothing at other levels. The length is
// that of a half and is doubled, then cut to eight bits, so it must stay below 128.
void MatchSimulation::SimulatePeriodEvents(SimulationContext& context, int length, int forcedHome, int forcedAway) {
    if (context.m_DetailLevel != 1) return;
    // Repeated for every period, because SimulateScore reads only the copies made here.
    ComputeTeamStrengths(&gMatchManager.GetTeamManager(0), &gMatchManager.GetTeamManager(1));
    SimulateScore(std::uint8_t(2 * length), forcedHome, forcedAway);
}

// Copies both line-ups into the per-side arrays. The line sizes must be filled before
// ComputeLineStrengths, which finds each line's slots from them. The record pointers lead to the
// squad's own records, so later additions need no copying back.
void MatchSimulation::ComputeTeamStrengths(TeamManager* home, TeamManager* away) {
    m_pTeam[0] = home;
    m_pTeam[1] = away;
    for (int side = 0; side < 2; ++side) {
        for (int line = 0; line < 3; ++line)
            m_LineSizes[side][line] = m_pTeam[side] ? m_pTeam[side]->GetFormation().GetLineCount(line) : 0;
    }
    ComputeLineStrengths(0);
    ComputeLineStrengths(1);
    for (int side = 0; side < 2; ++side) {
        for (int slot = 0; slot < kSlots; ++slot) {
            // Cleared before the checks that may skip the slot, so an empty slot never keeps a
            // player from the previous period or match.
            m_pAbility[side][slot] = nullptr;
            m_pRecord[side][slot] = nullptr;
            m_PlayerId[side][slot] = TeamManager::kNoPlayer;
            if (m_pTeam[side] == nullptr) continue;
            const TeamManager::SquadEntry& entry = m_pTeam[side]->GetSquadEntry(slot);
            if (entry.m_pData == nullptr || entry.m_pData->IsEmpty()) continue;
            m_PlayerId[side][slot] = entry.m_pData->m_PlayerId;
            m_pAbility[side][slot] = gStatsDatabase.GetPlayerAbilityStats(entry.m_pData->m_PlayerId);
            m_pRecord[side][slot] = entry.m_pRecord;
        }
    }
}

// Averages the slot ratings of each line and converts the average to a strength. Slots are taken
// in order after the keeper: lines of 4, 4 and 2 cover 1 to 4, 5 to 8 and 9 to 10.
void MatchSimulation::ComputeLineStrengths(int side) {
    const TeamManager* team = m_pTeam[side];
    int s = 0;
    for (int line = 0; line < 3; ++line) {
        const int n = GetLineSize(side, line);
        float sum = 0.0f;
        for (int slot = s + 1; slot <= s + n && team != nullptr; ++slot) {
            const TeamManager::SquadEntry* entry =
                slot < kSlots ? &team->GetSquadEntry(slot) : nullptr;
            if (entry != nullptr) sum += team->GetSlotRating(slot, entry->m_pData, false);
        }
        // A line without players has no strength.
        m_LineStrength[side][line] = n > 0 ? TeamManager::RatingToStrength(Trunc(sum / float(n))) : 0.0f;
        s += n;
    }
}

// Settles winner and score, then spreads them over the players. W and G are the goals of the
// winner and the loser, while winner is a side index, so the same code serves both teams. In a
// draw, winner merely names the side that is handled first.
void MatchSimulation::SimulateScore(int minutes, int forcedHome, int forcedAway) {
    const SimulationProbabilities& p = m_Params;
    const int ratings[2] = {gStatsDatabase.GetTeamRating(short(gMatchAdmin.m_HomeTeamId)),
                            gStatsDatabase.GetTeamRating(short(gMatchAdmin.m_AwayTeamId))};
    int winner;  // 0 home, 1 away
    int W, G;
    // One forced value alone isn't enough; with either at -1 the whole score is drawn.
    if (forcedHome != -1 && forcedAway != -1) {
        winner = forcedHome >= forcedAway ? 0 : 1;
        W = std::max(winner == 0 ? forcedHome : forcedAway, 0);
        G = std::max(winner == 0 ? forcedAway : forcedHome, 0);
    } else {
        float attack[2], defence[2];
        for (int side = 0; side < 2; ++side) {
            const float* line = m_LineStrength[side];
            // Weighted mix of attack and midfield: a ratio of 0.75 with an attack of 80 and a
            // midfield of 60 gives 75. The defence is mixed the same way on the next line.
            attack[side] = p.m_AttackToMidfieldRatio * line[2] + (1.0f - p.m_AttackToMidfieldRatio) * line[1];
            defence[side] = p.m_DefenceToMidfieldRatio * line[0] + (1.0f - p.m_DefenceToMidfieldRatio) * line[1];
        }
        // The nudge is drawn twice, the second time below the first result, which favours small
        // bonuses. A factor of 5 gives u up to 4999, and the integer division then yields a bonus
        // from 1 to 5.
        const std::uint32_t u = Rand(std::trunc(p.m_HomeNudgeFactor * 1000.0f));
        const std::uint32_t v = Rand(std::trunc(p.m_AwayNudgeFactor * 1000.0f));
        float ch = attack[0] - defence[1] + float(MathUtil::IntFastRand(u) / 1000 + 1);
        float ca = attack[1] - defence[0] + float(MathUtil::IntFastRand(v) / 1000 + 1);
        // A side outclassed by the other's defence keeps a small chance instead of a negative
        // share.
        if (ch < 0.0f) ch = 1.0f;
        if (ca < 0.0f) ca = 1.0f;
        float e = ch - ca;
        // The home share of a draw over both chances. With ch = 30, ca = 20 and a scalar of 0.5, e
        // is 10, the share is 35 and f runs from 0 to 54, so the home side wins 35 times in 55.
        const float homeShare = ch + e * p.m_SkillDiffScalar;
        const std::uint32_t f = Rand(std::trunc(homeShare + ca));
        winner = float(f) < homeShare ? 0 : 1;

        const int c = gSeason.m_SimulatedMatchCount;
        const bool homeHuman = IsHuman(gMatchAdmin.m_HomeTeamId), awayHuman = IsHuman(gMatchAdmin.m_AwayTeamId);
        // From a count of 2 on, a human team is made the loser: by coin toss at exactly 2, for
        // certain above it. With two human teams the home side loses. The draw decided below can
        // still level the score.
        if (c >= 2 && (homeHuman || awayHuman)) {
            const bool applies = c == 2 ? MathUtil::IntFastRand(2) != 0 : true;
            if (applies) winner = homeHuman ? 1 : 0;
        }
        // Nearly equal teams get a clear lean at random, which gives one of them the larger spread
        // of goals below.
        if (e > -1.0f && e < 1.0f) e = MathUtil::IntFastRand(2) != 0 ? 1.5f : -1.5f;
        // A factor of 4 makes this 1001 chances in 4000, about a quarter; at 1 or less every match
        // is drawn.
        const bool draw = Rand(std::trunc(p.m_DrawFactor * 1000.0f)) <= 1000;

        auto keeperLevel = [this](int side) {
            return m_pAbility[side][0] != nullptr ? int(m_pAbility[side][0]->GetRating() / 100) : 0;
        };
        // Each attack is measured against the other side's keeper, whose rating is divided by 100
        // first; an empty goal counts as 0.
        float h = m_LineStrength[0][2] - float(keeperLevel(1));
        float i = m_LineStrength[1][2] - float(keeperLevel(0));
        if (h < 0.0f) h = 1.0f;
        if (i < 0.0f) i = 1.0f;
        // A wider spread makes high scores likelier. The home side gains up to 0.9 from its
        // advantage and 0.6 from its attack, the away side only 0.75 and 0.45. An e of 8.5 adds
        // 0.5 to the home side.
        float dh = p.m_MaxVariance, da = p.m_MaxVariance;
        if (e > 0.0f) dh += std::min(e / 17.0f, 0.9f);
        if (h > 0.0f) dh += std::min(h / 45.0f, 0.6f);
        if (e < 0.0f) da += std::min(-e / 17.0f, 0.75f);
        if (i > 0.0f) da += std::min(i / 45.0f, 0.45f);
        const float winnerDeviation = winner == 0 ? dh : da, loserDeviation = winner == 0 ? da : dh;
        float x = MathUtil::NormalRand(p.m_GoalVariance, winnerDeviation);
        float y = MathUtil::NormalRand(p.m_GoalVariance, loserDeviation);
        // Folds a negative draw back one lower: -2.6 becomes 1.6 and counts as 2 goals, while -0.3
        // becomes -0.7 and ends as 0.
        if (x < 0.0f) x = -x - 1.0f;
        if (y < 0.0f) y = -y - 1.0f;
        const int xi = std::max(Trunc(RoundToNearest(x)), 0), yi = std::max(Trunc(RoundToNearest(y)), 0);
        G = yi;
        // The winner always finishes ahead unless a draw was chosen: with xi = 1 and yi = 2 the
        // result is 3 to 2. A draw uses the loser's number for both.
        W = draw ? yi : xi > yi ? xi : yi + 1;
    }
    // A side holds at most 250 goals, whatever the parameters draw.
    W = std::min(W, MatchAdmin::kMaxGoals);
    G = std::min(G, MatchAdmin::kMaxGoals);

    // The limits on sendings-off and injuries are shared by both teams and start afresh with each
    // simulated period.
    m_SendingsOff = 0;
    m_Injuries = 0;
    const int loser = 1 - winner;
    const int added = int(MathUtil::IntFastRand(4));
    const int played = minutes + added;
    // Keepers are credited here without a check for cards, as the loop below covers slots 1 to 10
    // only.
    Add(m_pRecord[winner][0], PMS::STAT_MINUTES, played);
    Add(m_pRecord[loser][0], PMS::STAT_MINUTES, played);
    unsigned shots[2] = {0, 0};
    for (int slot = 1; slot <= 10; ++slot) {
        PlayerMatchStats* pw = m_pRecord[winner][slot];
        PlayerMatchStats* pl = m_pRecord[loser][slot];
        // Minutes have to be added before the statistics are generated, because a sending-off
        // there takes some of them away again.
        if (Passes(pw)) Add(pw, PMS::STAT_MINUTES, played);
        if (Passes(pl)) Add(pl, PMS::STAT_MINUTES, played);
        if (Passes(pw))
            GeneratePlayerMatchStats(m_pAbility[winner][slot], pw, m_pAbility[loser][PickOpponentIndex(slot)],
                                     shots[winner], ratings[winner]);
        if (Passes(pl))
            GeneratePlayerMatchStats(m_pAbility[loser][slot], pl, m_pAbility[winner][PickOpponentIndex(slot)],
                                     shots[loser], ratings[loser]);
        // A foul injures the player in the same slot of the other side, not the opponent drawn for
        // the tackles. This needs the fouls just generated, so it follows both calls above.
        CauseInjuries(pl, pw);
        CauseInjuries(pw, pl);
    }
    // Scorers are named after the shots were generated, so a side may have more goals than shots
    // on target until the loop below evens them out.
    AssignGoalScorers(winner, W, played);
    AssignGoalScorers(loser, G, played);
    const int goals[2] = {winner == 0 ? W : G, winner == 0 ? G : W};
    // Adds shots on target to the two attackers until each goal has one: 3 goals from 1 shot add
    // 2. The counter rises even when the slot is empty, so the loop always ends.
    for (int side : {winner, loser}) {
        while (shots[side] < unsigned(goals[side])) {
            Add(m_pRecord[side][MathUtil::IntFastRand(2) + 9], PMS::STAT_SHOTS_ON_TARGET, 1);
            ++shots[side];
        }
    }
    // Comes last because saves are shots faced less goals, and only the topped-up totals keep that
    // from going negative.
    GenerateKeeperStats(m_pAbility[winner][0], m_pRecord[winner][0], G, int(shots[loser]));
    GenerateKeeperStats(m_pAbility[loser][0], m_pRecord[loser][0], W, int(shots[winner]));
    if (G == 0) Add(m_pRecord[winner][0], PMS::STAT_CLEAN_SHEETS, 1);
    if (W == 0) Add(m_pRecord[loser][0], PMS::STAT_CLEAN_SHEETS, 1);
}

// Draws once for each foul in the fouler's record. With a rate of 30 a foul injures with a chance
// of 1 in 30, then 1 in 29 after the first injury. At most three injuries are given per period and
// one per player.
void MatchSimulation::CauseInjuries(PlayerMatchStats* fouler, PlayerMatchStats* injured) {
    if (fouler == nullptr) return;
    const unsigned fouls = Stat(fouler, PMS::STAT_FOULS);
    for (unsigned n = 0; n < fouls; ++n) {
        // The subtraction is done in double so that a small rate can go below zero, which Rand
        // treats as 0, instead of wrapping round.
        const std::uint32_t r = Rand(double(m_Params.m_InjuryRate) - double(m_Injuries));
        const bool sentOff = Stat(injured, PMS::STAT_SECOND_YELLOW_SENDINGS_OFF) + Stat(injured, PMS::STAT_RED_CARDS) != 0;
        if (r == 0 && m_Injuries < 3 && injured != nullptr && Stat(injured, PMS::STAT_INJURY) == 0 && !sentOff) {
            // Stores a value from 1 to 8, never 0, since 0 is what marks the player as uninjured
            // above.
            injured->SetStatByType(PMS::STAT_INJURY, MathUtil::IntFastRand(8) + 1);
            ++m_Injuries;
        }
    }
}

// Adds one player's share of the period to his record. The order matters: lost tackles give the
// fouls, fouls give the cards, and shots on target go into the side's total for the opposing
// keeper. A null ability is allowed and counts as zeros.
void MatchSimulation::GeneratePlayerMatchStats(const AbilityStats* ability, PlayerMatchStats* record,
                                               const AbilityStats* opponent, unsigned& shotsOnTargetTotal,
                                               int teamRating) {
    if (record == nullptr) return;
    const SimulationProbabilities& p = m_Params;
    // A quarter of the season's statistics scale, so a scale of 4 leaves the averages as they are.
    const float d = StatsFactor();
    const int c = PositionClass(ability);

    // Tackles.
    const int tackleAverage = c == 1 || c == 2   ? p.m_AvDefenderTacklesMade
                              : c == 3 || c == 4 ? p.m_AvMidfielderTacklesMade
                                                 : p.m_AvKeeperStrikerTacklesMade;
    // The average acts as an upper limit, not a mean: 8 with a factor of 0.5 gives 0 to 3 tackles.
    const int tackles = int(Rand(std::trunc(float(tackleAverage) * d)));
    // With 10 tackles at 62 percent, 6 are won and 4 lost. The percentage never exceeds 100, so
    // the lost ones can't become negative.
    const int won =
        Trunc(RoundToNearest(float(tackles) *
                             GetTackleSuccess(Value(ability, kTackling), Value(opponent, kDribbling), teamRating) /
                             100.0f));
    const int lost = tackles - won;
    Add(record, PMS::STAT_TACKLES_WON, won);
    Add(record, PMS::STAT_TACKLES_LOST, lost);

    // Fouls: a calm player fouls less; without a weight nobody fouls.
    int fouls = 0;
    if (p.m_FoulWeight != 0) {
        // Composure 80 with a weight of 10 makes one lost tackle in 8 a foul. When the quotient
        // falls below 2, Rand gives 0 and every lost tackle is one.
        const int q = Value(ability, kComposure) / p.m_FoulWeight;
        for (int t = 0; t < lost; ++t)
            if (Rand(q) == 0) ++fouls;
    }
    Add(record, PMS::STAT_FOULS, fouls);

    // Cards.
    auto cutMinutes = [record]() {
        const unsigned m = Stat(record, PMS::STAT_MINUTES);
        // Takes off up to 19 minutes for the early exit; the minimum of 21 leaves at least 2 on
        // the record.
        if (m >= 21) record->SetStatByType(PMS::STAT_MINUTES, m - MathUtil::IntFastRand(20));
    };
    if (fouls > 0 && Passes(record)) {
        bool secondYellow = false;
        for (int i = 0; i < fouls; ++i) {
            if (Rand(std::trunc(p.m_YellowProbability)) != 0) continue;
            const unsigned yellows = Stat(record, PMS::STAT_YELLOW_CARDS);
            // A player already booked gets no further yellow once two players are off, since it
            // would send him off as the third.
            if (yellows >= 1 && m_SendingsOff >= 2) break;
            record->SetStatByType(PMS::STAT_YELLOW_CARDS, std::min(yellows + 1, 127u));
            // Passes was checked before the loop, so the count starts at 0 or 1 and reaches
            // exactly 2 here.
            if (yellows + 1 == 2) {
                cutMinutes();
                Add(record, PMS::STAT_SECOND_YELLOW_SENDINGS_OFF, 1);
                ++m_SendingsOff;
                secondYellow = true;
                break;
            }
        }
        // A straight red is tried once per player, not per foul, and only without a second yellow.
        // The division narrows the draw: a parameter of 40 means 1 in 40 at first and 1 in 20
        // after one sending-off.
        if (!secondYellow && Rand(std::trunc(p.m_RedProbability / float(m_SendingsOff + 1))) == 0 &&
            m_SendingsOff < 2) {
            cutMinutes();
            Add(record, PMS::STAT_RED_CARDS, 1);
        }
    }

    // Offsides.
    int offsides = 0;
    // Chance of one offside is 1 in 4 for class 4, 1 in 2 for class 3 and 1 in 8 for keepers and
    // defenders; strikers get 1 to 3 outright.
    if (c == 4)
        offsides = MathUtil::IntFastRand(4) == 0 ? 1 : 0;
    else if (c == 3)
        offsides = MathUtil::IntFastRand(2) == 0 ? 1 : 0;
    else if (c == 5)
        offsides = int(MathUtil::IntFastRand(3)) + 1;
    else
        offsides = MathUtil::IntFastRand(8) == 0 ? 1 : 0;
    Add(record, PMS::STAT_OFFSIDES, offsides);

    // Passes.
    const int passAverage = c == 1 || c == 2   ? p.m_AvDefenderPassesMade
                            : c == 3 || c == 4 ? p.m_AvMidfielderPassesMade
                                               : p.m_AvKeeperStrikerPassesMade;
    // Subtracting the variance centres the spread on the average: an average of 40 with a variance
    // of 5 and a factor of 1 gives 35 to 44.
    float passes = float(passAverage) * d + float(Rand(std::trunc(2.0f * p.m_PassVariance))) - p.m_PassVariance;
    passes = std::max(passes, 0.0f);
    // Four fifths come from a normal draw and one fifth from an even one. A passing accuracy of 80
    // centres the first on 90, and a vision of 60 keeps the second below 80.
    float accuracy = 0.8f * MathUtil::NormalRand(float(Value(ability, kPassingAccuracy) / 2 + 50), 20.0f) +
                     0.2f * float(MathUtil::IntFastRand(std::uint32_t(Value(ability, kPassingVision) / 2 + 50)));
    accuracy = std::clamp(accuracy, 0.0f, 100.0f);
    const int goodPasses = Trunc(passes * accuracy / 100.0f);
    Add(record, PMS::STAT_GOOD_PASSES, goodPasses);
    Add(record, PMS::STAT_BAD_PASSES, Trunc(passes) - goodPasses);

    // Crosses.
    const int crossAverage = c == 1 ? p.m_AvCdCrosses
                             : c == 2 || c == 4 ? p.m_AvCmWdCrosses
                             : c == 3 ? p.m_AvWmCrosses
                             : c == 5 ? p.m_AvStCrosses
                                      : 0;
    float crosses = RoundToNearest(float(crossAverage) * d + float(Rand(std::trunc(2.0f * p.m_CrossVariance))) -
                                   p.m_CrossVariance);
    crosses = std::max(crosses, 0.0f);
    // Halved, so crosses succeed far less often than passes: abilities of 80 and 60 average 70 and
    // lead to about 35 percent.
    accuracy = 0.5f * MathUtil::NormalRand(
                          float(Value(ability, kPassingAccuracy) + Value(ability, kPassingVision)) / 2.0f, 2.0f);
    accuracy = std::clamp(accuracy, 0.0f, 100.0f);
    const int goodCrosses = Trunc(RoundToNearest(crosses * accuracy / 100.0f));
    Add(record, PMS::STAT_GOOD_CROSSES, goodCrosses);
    Add(record, PMS::STAT_BAD_CROSSES, Trunc(crosses) - goodCrosses);

    // Shots: a player's goals so far are shots on target.
    const int g = int(Stat(record, PMS::STAT_GOALS));
    const float variation = float(Rand(std::trunc(2.0f * p.m_ShotVariance))) - p.m_ShotVariance;
    float base = c == 5 ? float(p.m_AvAttackerShotsMade) * d + float(g) + variation
                        : float(p.m_AvOtherShotsMade) * d + variation;
    // A player can't have fewer shots than goals, even if the variation is strongly negative.
    base = std::max(base, float(g));
    // Shooting counts four fifths and kick power one fifth, each first squeezed into the upper
    // range. With 80, 70 and a shift of 5 the centre is 68.8 + 15.8 - 5 = 79.6.
    accuracy = MathUtil::NormalRand(0.8f * (0.7f * float(Value(ability, kShootingAccuracy)) + 30.0f) +
                                        0.2f * (0.7f * float(Value(ability, kKickPower)) + 30.0f) -
                                        float(p.m_ShotsAverageShift),
                                    20.0f);
    accuracy = std::clamp(accuracy, 0.0f, 100.0f);
    // Accuracy may round the figure below the goals already on the record, so they are the lower
    // limit here too.
    const int on = std::max(Trunc(RoundToNearest(base * accuracy / 100.0f)), g);
    const int off = std::max(Trunc(base) - on, 0);
    Add(record, PMS::STAT_SHOTS_ON_TARGET, on);
    Add(record, PMS::STAT_SHOTS_OFF_TARGET, off);
    shotsOnTargetTotal += unsigned(on);

    // Dribbles.
    float dribbles = std::max(MathUtil::NormalRand(float(p.m_AvDribblesMade) * d, p.m_DribbleVariance), 0.0f);
    // Dribbling sets the centre of the main part; ball control is only the upper limit of the
    // smaller, even part.
    accuracy = 0.8f * MathUtil::NormalRand(float(Value(ability, kDribbling)), 20.0f) +
               0.2f * float(MathUtil::IntFastRand(std::uint32_t(Value(ability, kBallControl))));
    accuracy = std::clamp(accuracy, 0.0f, 100.0f);
    const int goodDribbles = Trunc(dribbles * accuracy / 100.0f);
    Add(record, PMS::STAT_GOOD_DRIBBLES, goodDribbles);
    Add(record, PMS::STAT_BAD_DRIBBLES, std::max(Trunc(dribbles) - goodDribbles, 0));
}

// Names a scorer, a minute and an assist for each goal. Slot ranges are fixed as in
// PickOpponentIndex.
void MatchSimulation::AssignGoalScorers(int side, int goals, int minutes) {
    const SimulationProbabilities& p = m_Params;
    for (int n = 0; n < goals; ++n) {
        // The three weights share one draw. With 10, 30 and 60, r runs from 0 to 99: below 10 a
        // defender scores, below 40 a midfielder, otherwise an attacker.
        const float r = float(Rand(std::trunc(p.m_GoalScorerDefence + p.m_GoalScorerMidfield + p.m_GoalScorerAttack)));
        int scorer;
        bool assisterFromMidfield = true;
        if (r < p.m_GoalScorerDefence) {
            scorer = int(MathUtil::IntFastRand(4)) + 1;
        } else if (r < p.m_GoalScorerDefence + p.m_GoalScorerMidfield) {
            scorer = int(MathUtil::IntFastRand(4)) + 5;
            assisterFromMidfield = false;
        } else {
            scorer = int(MathUtil::IntFastRand(2)) + 9;
        }
        // An empty slot gets no statistic, but the goal still goes to gMatchAdmin below, with
        // kNoPlayer as its scorer.
        Add(m_pRecord[side][scorer], PMS::STAT_GOALS, 1);
        const short id = m_PlayerId[side][scorer];
        const int minute = int(MathUtil::IntFastRand(std::uint32_t(std::max(minutes, 0))));
        if (side == 0)
            gMatchAdmin.RecordHomeGoal(id, minute, 0, 0);
        else
            gMatchAdmin.RecordAwayGoal(id, minute, 0, 0);
        // A midfielder's goal is set up by slot 9 and any other by a midfielder, so nobody assists
        // his own goal.
        const int assister = assisterFromMidfield ? int(MathUtil::IntFastRand(4)) + 5 : 9;
        Add(m_pRecord[side][assister], PMS::STAT_ASSISTS, 1);
    }
}

void MatchSimulation::GenerateKeeperStats(const AbilityStats* ability, PlayerMatchStats* record, int goalsAgainst,
                                          int shotsFaced) {
    if (record == nullptr) return;
    const SimulationProbabilities& p = m_Params;
    const float d = StatsFactor();
    Add(record, PMS::STAT_SHOTS_SAVED, shotsFaced - goalsAgainst);
    Add(record, PMS::STAT_GOALS_CONCEDED, goalsAgainst);
    // Works out as 1 for a cross-catching value below 100, since the product then truncates to 1
    // or 0 and Rand gives 0; from 100 on it can be 2.
    const float deviation = float(Rand(std::trunc(float(Value(ability, kCrossCatching)) * 0.02f)) + 1);
    Add(record, PMS::STAT_CROSSES_CAUGHT, std::abs(Trunc(MathUtil::NormalRand(p.m_AvCrossesCaught * d, deviation))));
    float kicks = MathUtil::NormalRand(p.m_AvGoalKicks, 2.0f);
    // A negative draw is replaced by the plain average, not folded as the goals are.
    if (kicks < 0.0f) kicks = p.m_AvGoalKicks;
    int heads = 0;
    // One coin toss per ten points of shot stopping. A value of 85 gives 8 tosses; with 5 heads
    // and 10 kicks, 5 are good and 5 bad.
    for (int t = 0; t < Value(ability, kShotStopping) / 10; ++t)
        if (MathUtil::IntFastRand(2) == 0) ++heads;
    const float q = 0.1f * float(heads);
    const int good = Trunc(q * kicks);
    Add(record, PMS::STAT_GOOD_DISTRIBUTION, good);
    Add(record, PMS::STAT_BAD_DISTRIBUTION, Trunc(kicks) - good);
}

// ---- the low-detail day

namespace {

// Appearance points of one low-detail match by IntFastRand(80).
int AppearancePoints(std::uint32_t r) {
    // Rows must stay sorted by upTo, as the first one that reaches r wins: 0 to 6 give no points,
    // 24 to 28 give 3, and 79 alone gives 33.
    static const struct {
        std::uint32_t upTo;
        int points;
    } kTable[] = {{6, 0},   {12, 1},  {23, 2},  {28, 3},  {45, 4},  {55, 5},  {62, 6},
                  {69, 7},  {72, 8},  {73, 9},  {76, 10}, {77, 15}, {78, 20}, {79, 33}};
    for (const auto& row : kTable)
        if (r <= row.upTo) return row.points;
    return 33;
}

// Adds a batch of k matches to one player's season totals. Minutes cover the whole batch, and each
// total stops at a ceiling instead of growing past it.
void AddBasicMatchStats(const SimulationProbabilities& p, BasicPlayerMatchStats& record, unsigned minutes, int k,
                        int level, const AbilityStats* ability) {
    record.SetMinutes(std::min(record.GetMinutes() + minutes, 16383u));
    const unsigned composure = unsigned(Value(ability, kComposure));
    // Keeps the divisions below from dividing by zero.
    const unsigned kk = unsigned(std::max(k, 1));
    bool yellowGiven = false;
    // Runs once per started ten minutes of an average match, so 90 minutes of one match and 900
    // minutes of ten both take 10 rounds.
    for (unsigned i = 0; i <= minutes / kk / 10; ++i) {
        const std::uint32_t y = MathUtil::IntFastRand(std::uint32_t(std::max(p.m_YellowCardProbability, 0)));
        // Integer division widens the hit range with more matches and narrows it with more
        // composure. At composure 50, one match needs y = 0, while four matches give 100 * y / 200
        // and accept 0 or 1. At most one yellow is given per call.
        if (y * (composure + 50) / (50 * kk) == 0 && !yellowGiven && record.GetYellowCardCount() < 31) {
            record.SetYellowCardCount(record.GetYellowCardCount() + 1);
            yellowGiven = true;
        }
        const std::uint32_t r = MathUtil::IntFastRand(std::uint32_t(std::max(p.m_RedCardProbability, 0)));
        if (r * (composure + 50) / (50 * kk) == 0 && record.GetSendingsOffCount() < 7)
            record.SetSendingsOffCount(record.GetSendingsOffCount() + 1);
    }
    // Scales points against a level of 67: 134 halves them. Level 0 leaves them unscaled, which
    // also avoids the division by zero.
    const float f = level != 0 ? 67.0f / float(level) : 1.0f;
    unsigned u;
    if (k == 1) {
        int v = Trunc(float(AppearancePoints(MathUtil::IntFastRand(80))) * f);
        if (TransfersMarket::m_transfersMarketState == 0) {
            // Form moves the points by 1 within five of zero and by 2 beyond, and a form of
            // exactly 0 counts as good. It is used only while the market state is 0.
            const int b = record.m_Form;
            v += b < -5 ? -2 : b < 0 ? -1 : b <= 5 ? 1 : 2;
        }
        // Poor form can push the points below zero, which would turn into a huge number in the
        // unsigned product.
        v = std::max(v, 0);
        u = unsigned(v) * minutes / 90;
        // Half of the players left with nothing by the scaling still receive one point.
        if (u == 0 && MathUtil::IntFastRand(2) == 0) u = 1;
    } else {
        // A batch skips the table and uses a flat 5 points per 90 minutes: two full matches at
        // level 67 give 180 * 5 / 90 = 10.
        u = minutes * unsigned(std::max(Trunc(5.0f * f), 0)) / 90;
    }
    record.SetAppearances(std::min(record.GetAppearances() + u, 1023u));
}

}  // namespace

void MatchSimulation::SimulateLowDetail(int, unsigned team, int k, int level) { UpdateBasicPlayerStats(team, k, level); }

// Spreads k matches of one team over its eleven starting slots and the substitutes who replace
// them. Needs no match or opponent, and does nothing for fewer than one match or a team index past
// the end.
void MatchSimulation::UpdateBasicPlayerStats(unsigned team, int k, int level) {
    if (k < 1 || int(team) >= gStatsDatabase.GetNumTeams()) return;
    const SimulationProbabilities& p = m_Params;
    // One draw serves the whole batch: 3 matches with a draw of 2 give 3 * 92 = 276 minutes for
    // every slot.
    unsigned total = unsigned(k) * (90 + MathUtil::IntFastRand(5));
    if (MathUtil::IntFastRand(std::uint32_t(std::max(p.m_ExtraTimeProbability, 0))) == 0)
        total += 30 * MathUtil::IntFastRand(std::uint32_t(k));
    // Room for three drawn slots and every empty starting slot.
    int list[3 + 11];
    int listSize = 0;
    for (int n = 0; n < 3; ++n) {
        int slot = int(MathUtil::IntFastRand(11));
        // Slot 0 is mostly drawn again, so the keeper is replaced only about once in
        // m_GoalkeeperSubbed tries. The same slot may come up more than once in the list.
        while (slot == 0 && MathUtil::IntFastRand(std::uint32_t(std::max(p.m_GoalkeeperSubbed, 0))) != 0)
            slot = int(MathUtil::IntFastRand(11));
        list[listSize++] = slot;
    }
    // Bench players already brought on, so that none is used for two slots in the same batch.
    std::set<short> used;
    const TeamStats* stats = gStatsDatabase.GetTeamStats(short(team));
    if (stats == nullptr) return;
    // Two different ids mark a slot without a player.
    auto isEmpty = [](short id) { return id == -1 || id == 0x7fff; };
    for (int j = 0; j < 11; ++j) {
        const short starter = stats->GetSlot(j);
        short current = -1;
        if (isEmpty(starter))
            list[listSize++] = j;
        else
            current = starter;
        unsigned minutes = total;
        for (int e = 0; e < listSize; ++e) {
            if (list[e] != j) continue;
            short substitute = -1;
            // Bench slots are 11 to 25. The number of tries is limited because the bench may be
            // empty or used up.
            for (int tries = 0; tries < 30; ++tries) {
                const short id = stats->GetSlot(11 + int(MathUtil::IntFastRand(15)));
                if (!isEmpty(id) && !used.count(id)) {
                    substitute = id;
                    break;
                }
                // Reached only when the last try has failed; the number is dropped, so the call
                // merely moves the generator on.
                if (tries == 29) MathUtil::IntFastRand(15);
            }
            // With nobody found the present player keeps the slot and his minutes.
            if (substitute == -1) continue;
            used.insert(substitute);
            // Between 5 and 84 minutes per match, against at least 90 in total, so the player
            // going off always keeps some. With a total of 92 and m = 30, the starter gets 62 and
            // the substitute 30.
            const unsigned m = unsigned(k) * (MathUtil::IntFastRand(80) + 5);
            if (current != -1)
                if (BasicPlayerMatchStats* b = gSeasonStatistics.GetBasicPlayerMatchStats(unsigned(current)))
                    AddBasicMatchStats(p, *b, total > m ? total - m : 0, k, level,
                                       gStatsDatabase.GetPlayerAbilityStats(current));
            // The credit for the substitute waits until the list is finished, as a second hit on
            // this slot may replace him too.
            current = substitute;
            minutes = m;
        }
        // Credits whoever holds the slot at the end: the full total for an untouched starter, m
        // for the last substitute.
        if (current != -1)
            if (BasicPlayerMatchStats* b = gSeasonStatistics.GetBasicPlayerMatchStats(unsigned(current)))
                AddBasicMatchStats(p, *b, minutes, k, level, gStatsDatabase.GetPlayerAbilityStats(current));
    }
}
