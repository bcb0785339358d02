/*
 * Holds the demo world's fixed balance numbers and turns them into three kinds of XML text: stat
 * weightings, ageing curves and form rules. The tables are tied together by position alone: a stat
 * is the same index 0-25 in the weight rows, the key lists and the ageing categories, so adding or
 * moving a stat means changing all of them together. Rating and AgeingFactor calculate straight
 * from the tables, and the weightings and ageing files are written from the same numbers, so
 * program and files agree. The functions here change no shared state and can be called in any
 * order, but they index by position, set and stat without range checks.
 */
#include "mkworld/WorldRules.h"

#include "mkworld/XmlOut.h"

#include <cstdio>
#include <iterator>

namespace WorldRules {

//  stats:  STA STR SPD ACC BC  DRI KP  PA  PV  SA  FIN TAC HJ  HA  WR  AM  OP  DP  DM  OF  COM IR  SS  AGI HAN CC
const std::uint8_t kPositionWeights[kPositionCount][kStatCount] = {
    {2, 3, 2, 4, 2, 0, 4, 3, 1, 0, 0, 0, 5, 0, 2, 0, 0, 6, 6, 1, 6, 2, 22, 10, 12, 7},   // keeper
    {5, 9, 5, 4, 4, 1, 3, 4, 2, 0, 0, 16, 10, 9, 4, 0, 0, 12, 5, 1, 4, 2, 0, 0, 0, 0},  // central defender
    {8, 4, 9, 8, 5, 3, 2, 6, 3, 0, 0, 14, 4, 3, 6, 2, 1, 11, 4, 2, 3, 2, 0, 0, 0, 0},   // wide defender
    {7, 2, 10, 9, 9, 9, 3, 9, 6, 4, 3, 2, 1, 1, 6, 5, 5, 1, 4, 1, 2, 1, 0, 0, 0, 0},    // wide midfielder
    {8, 4, 4, 4, 9, 5, 4, 11, 10, 3, 2, 5, 2, 2, 7, 3, 3, 3, 6, 1, 3, 1, 0, 0, 0, 0},   // central midfielder
    {3, 4, 8, 8, 8, 5, 5, 2, 2, 11, 14, 0, 3, 5, 2, 3, 8, 0, 3, 1, 4, 1, 0, 0, 0, 0},   // striker
};

// Six of these rows (keeper, centre back, full back, centre midfielder, wide midfielder, striker)
// repeat the matching position rows number for number. A change to one table has to be copied to
// the other by hand to keep them equal. Rating reads only the position table; here the role rows
// go only into the weightings file.
const std::uint8_t kRoleWeights[kRoleCount][kStatCount] = {
    {2, 3, 2, 4, 2, 0, 4, 3, 1, 0, 0, 0, 5, 0, 2, 0, 0, 6, 6, 1, 6, 2, 22, 10, 12, 7},   // keeper
    {5, 9, 5, 4, 4, 1, 3, 4, 2, 0, 0, 16, 10, 9, 4, 0, 0, 12, 5, 1, 4, 2, 0, 0, 0, 0},  // centre back
    {8, 4, 9, 8, 5, 3, 2, 6, 3, 0, 0, 14, 4, 3, 6, 2, 1, 11, 4, 2, 3, 2, 0, 0, 0, 0},   // full back
    {9, 3, 10, 9, 6, 5, 2, 7, 3, 0, 0, 10, 2, 2, 7, 3, 3, 8, 4, 2, 3, 2, 0, 0, 0, 0},   // wing back
    {4, 7, 5, 4, 6, 1, 3, 7, 5, 0, 0, 13, 8, 7, 3, 0, 0, 14, 8, 1, 4, 0, 0, 0, 0, 0},   // sweeper
    {5, 2, 5, 6, 11, 9, 4, 10, 12, 6, 5, 1, 1, 1, 4, 5, 6, 0, 5, 1, 1, 0, 0, 0, 0, 0},  // attacking midfielder
    {9, 7, 4, 4, 6, 2, 3, 10, 6, 1, 0, 14, 4, 3, 9, 0, 0, 9, 6, 1, 2, 0, 0, 0, 0, 0},   // defensive midfielder
    {8, 4, 4, 4, 9, 5, 4, 11, 10, 3, 2, 5, 2, 2, 7, 3, 3, 3, 6, 1, 3, 1, 0, 0, 0, 0},   // centre midfielder
    {7, 2, 10, 9, 9, 9, 3, 9, 6, 4, 3, 2, 1, 1, 6, 5, 5, 1, 4, 1, 2, 1, 0, 0, 0, 0},    // wide midfielder
    {6, 1, 12, 11, 10, 12, 3, 7, 4, 5, 4, 0, 1, 1, 4, 6, 6, 0, 3, 1, 2, 1, 0, 0, 0, 0}, // winger
    {3, 4, 8, 8, 8, 5, 5, 2, 2, 11, 14, 0, 3, 5, 2, 3, 8, 0, 3, 1, 4, 1, 0, 0, 0, 0},   // striker
    {4, 3, 7, 8, 9, 7, 5, 5, 8, 9, 9, 0, 2, 3, 3, 4, 6, 0, 4, 1, 3, 0, 0, 0, 0, 0},     // withdrawn striker
};

// The spellings differ from the other two lists on purpose of the format (ACCELARATION,
// DESCISION_MAKING, OTHER_FOOT, CATCHING_CROSSES), so the lists cannot be merged into one.
const char* const kFormStatsKeys[kStatCount] = {
    "STAMINA", "STRENGTH", "SPEED", "ACCELARATION", "BALL_CONTROL", "DRIBBLING", "KICK_POWER",
    "PASSING_ACCURACY", "PASSING_VISION", "SHOOTING_ACCURACY", "FINISHING", "TACKLING", "HEADING_JUMP",
    "HEADING_ACCURACY", "WORK_RATE", "ATTACKING_MINDEDNESS", "OFFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING",
    "DESCISION_MAKING", "OTHER_FOOT", "COMPOSURE", "INJURY_RESISTANCE", "SHOT_STOPPING", "AGILITY", "HANDLING",
    "CATCHING_CROSSES"};
const char* const kAgeingKeys[kStatCount] = {
    "STAMINA", "STRENGTH", "SPEED", "ACCELERATION", "BALL_CONTROL", "DRIBBLING", "KICK_POWER",
    "PASSING_ACCURACY", "PASSING_VISION", "SHOOTING_ACCURACY", "FINISHING", "TACKLING", "HEADING_JUMP",
    "HEADING_ACCURACY", "WORK_RATE", "ATTACKING_MINDEDNESS", "OFFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING",
    "DECISION_MAKING", "ABILITY_WITH_OTHER_FOOT", "COMPOSURE", "INJURY_RESISTANCE", "SHOT_STOPPING", "AGILITY",
    "HANDLING", "CROSS_CATCHING"};
// Differs from the ageing keys in one entry only: WORKRATE here, WORK_RATE there.
const char* const kWeightingKeys[kStatCount] = {
    "STAMINA", "STRENGTH", "SPEED", "ACCELERATION", "BALL_CONTROL", "DRIBBLING", "KICK_POWER",
    "PASSING_ACCURACY", "PASSING_VISION", "SHOOTING_ACCURACY", "FINISHING", "TACKLING", "HEADING_JUMP",
    "HEADING_ACCURACY", "WORKRATE", "ATTACKING_MINDEDNESS", "OFFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING",
    "DECISION_MAKING", "ABILITY_WITH_OTHER_FOOT", "COMPOSURE", "INJURY_RESISTANCE", "SHOT_STOPPING", "AGILITY",
    "HANDLING", "CROSS_CATCHING"};
const char* const kPositionKeys[kPositionCount] = {"KEEPER",          "CENTRAL_DEFENDER",   "WIDE_DEFENDER",
                                                   "WIDE_MIDFIELDER", "CENTRAL_MIDFIELDER", "STRIKER"};
const char* const kRoleKeys[kRoleCount] = {
    "KEEPER",  "CENTRE_BACK",          "FULL_BACK",         "WING_BACK",        "SWEEPER", "ATTACKING_MIDFIELDER",
    "DEFENSIVE_MIDFIELDER", "CENTRE_MIDFIELDER", "WIDE_MIDFIELDER", "WINGER", "STRIKER", "WITHDRAWN_STRIKER"};

// Since each row adds up to 100, 26 stats of 50 give 5,000 at every position. One more point of
// shot stopping (stat 22) adds 22 to a keeper and nothing to the other positions. The position
// must be 0-5 and stats must point to 26 values.
int Rating(int position, const std::uint8_t* stats) {
    int sum = 0;
    for (int s = 0; s < kStatCount; ++s) sum += int(stats[s]) * kPositionWeights[position][s];
    return sum;
}

namespace {

// Ageing curve shapes: (age, factor in thousandths) points, linear between.
struct Point {
    // Ages must rise strictly within a curve: Interpolate searches them in order and divides by
    // the gap between neighbours.
    int age, factor;
};
// Physical stats peak first, at 25-27, and fall furthest, to 380 at 48. The four curves start at
// 14 and end at 48, the same limits AgeingFactor clamps to.
const Point kPhysical[] = {{14, 720}, {17, 840}, {20, 930}, {23, 990}, {25, 1000}, {27, 1000}, {29, 980},
                           {31, 940}, {33, 880}, {35, 810}, {37, 730}, {40, 600}, {44, 470}, {48, 380}};
const Point kTechnical[] = {{14, 650}, {17, 790}, {20, 890}, {23, 960}, {25, 990}, {27, 1000}, {30, 1000},
                            {32, 980}, {34, 950}, {36, 900}, {39, 800}, {44, 650}, {48, 540}};
// Peaks at 30-33, the same years as the keeping curve, but keeps the most at 48: 750 against 600.
const Point kMental[] = {{14, 560}, {17, 690}, {20, 800}, {23, 890}, {25, 940}, {28, 980}, {30, 1000},
                         {33, 1000}, {35, 985}, {37, 960}, {40, 900}, {44, 820}, {48, 750}};
const Point kKeeping[] = {{14, 600}, {17, 720}, {20, 830}, {23, 910}, {25, 950}, {28, 990}, {30, 1000},
                          {33, 1000}, {35, 980}, {37, 940}, {40, 850}, {44, 720}, {48, 600}};

// 0 physical, 1 technical, 2 mental, 3 keeping, by stat.
const std::uint8_t kCategory[kStatCount] = {0, 1, 0, 0, 1, 1, 1, 1, 2, 1, 1, 1, 0,
                                            1, 1, 2, 2, 2, 2, 1, 2, 0, 3, 0, 3, 3};
// Per curve set: years the curve is moved by, and how much faster it falls
// after its peak (percent).
const int kShift[kAgeingSets] = {0, -1, 1, -2, 2, 0};
// Scales the distance below 1000, not the factor itself, and only above a shifted age of 30. The
// physical curve's first losses, from 27 to 30, are therefore the same at any percentage.
const int kDecline[kAgeingSets] = {100, 100, 100, 105, 95, 115};

// Finds the first point at or beyond the age and draws a line from the point before it. Ages
// outside the curve take the factor of the nearest end, which also guarantees that points[i - 1]
// exists.
int Interpolate(const Point* points, int count, int age) {
    if (age <= points[0].age) return points[0].factor;
    for (int i = 1; i < count; ++i)
        if (age <= points[i].age) {
            const Point& a = points[i - 1];
            const Point& b = points[i];
            // Multiplies before dividing to keep the precision of whole numbers. Physical at 18
            // lies between (17, 840) and (20, 930): 840 + 90 * 1 / 3 = 870. On a falling stretch
            // the division cuts towards zero: at 41, 600 - 130 * 1 / 4 gives 568.
            return a.factor + (b.factor - a.factor) * (age - a.age) / (b.age - a.age);
        }
    return points[count - 1].factor;
}

}  // namespace

int AgeingFactor(int set, int stat, int age) {
    // A positive shift makes a player count as younger, so the whole curve comes later in life;
    // set 3 with -2 reads the factor of 35 at age 33.
    int a = age - kShift[set];
    if (a < kFirstAge) a = kFirstAge;
    if (a > kLastAge) a = kLastAge;
    int f = 0;
    switch (kCategory[stat]) {
        case 0: f = Interpolate(kPhysical, int(std::size(kPhysical)), a); break;
        case 1: f = Interpolate(kTechnical, int(std::size(kTechnical)), a); break;
        case 2: f = Interpolate(kMental, int(std::size(kMental)), a); break;
        default: f = Interpolate(kKeeping, int(std::size(kKeeping)), a); break;
    }
    // Stretches or shrinks the loss. Set 5, speed, age 35: the curve gives 810, the loss of 190
    // becomes 190 * 115 / 100 = 218, and the factor is 782.
    if (a > 30) f = 1000 - (1000 - f) * kDecline[set] / 100;
    // The floor keeps the factor above zero if the tables are made steeper. The present ones reach
    // 287 at the lowest: set 5, a physical stat, age 48.
    return f < 200 ? 200 : f;
}

namespace {

// Expects v to be zero or more. The padding matters: 1005 must become "1.005", not "1.5".
// Whole-number formatting also keeps the decimal point independent of the locale.
std::string Thousandths(int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%03d", v / 1000, v % 1000);
    return buf;
}

// The sign is written separately because -5 / 100 is 0 and would lose it; -5 becomes "-0.05".
std::string Hundredths(int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%d.%02d", v < 0 ? "-" : "", (v < 0 ? -v : v) / 100, (v < 0 ? -v : v) % 100);
    return buf;
}

}  // namespace

// Writes 18 sets, the six positions and then the twelve roles. TYPE is needed to tell them apart,
// as KEEPER, WIDE_MIDFIELDER and STRIKER are names in both lists.
std::string StatsWeightingsXml() {
    XmlOut x;
    x.Open("STATSWEIGHTINGS");
    for (int kind = 0; kind < 2; ++kind) {
        int count = kind == 0 ? kPositionCount : kRoleCount;
        for (int k = 0; k < count; ++k) {
            x.Open("WEIGHTINGSET");
            x.Leaf("TYPE", kind == 0 ? "POSITION" : "ROLE");
            x.Leaf(kind == 0 ? "POSITION" : "ROLE", kind == 0 ? kPositionKeys[k] : kRoleKeys[k]);
            const std::uint8_t* w = kind == 0 ? kPositionWeights[k] : kRoleWeights[k];
            for (int s = 0; s < kStatCount; ++s) x.Leaf(kWeightingKeys[s], w[s]);
            x.Close("WEIGHTINGSET");
        }
    }
    x.Close("STATSWEIGHTINGS");
    return x.Text();
}

// Writes 35 ages for each of the 26 stats, with shift and decline already worked in, so a reader
// of the file needs neither. Speed in set 5 has "0.782" under AGE35.
std::string AgeingStatsXml(int set) {
    XmlOut x;
    x.Open("AGEINGSTATS");
    x.Leaf("AGE_EFFECT_FILTER", "0.500");
    for (int s = 0; s < kStatCount; ++s) {
        x.Open(kAgeingKeys[s]);
        for (int age = kFirstAge; age <= kLastAge; ++age)
            x.Leaf("AGE" + std::to_string(age), Thousandths(AgeingFactor(set, s, age)));
        x.Close(kAgeingKeys[s]);
    }
    x.Close("AGEINGSTATS");
    return x.Text();
}

namespace {

// Row e here belongs to row e of the points table. The first twelve events give points or nothing,
// the last nine cost points or nothing.
const char* const kEvents[21] = {
    "PASS_COMPLETE",  "TACKLE_WON",      "DRIBBLE_COMPLETE", "SHOT_ON_TARGET",     "ASSIST_GOAL",
    "SCORE_GOAL",     "NO_YELLOW_CARDS", "NO_RED_CARDS",     "CLEAN_SHEET",        "SAVE_SHOT",
    "SAVE_PENALTY",   "CATCH_CROSS",     "PASS_INCOMPLETE",  "TACKLE_MISSED",      "DRIBBLE_INCOMPLETE",
    "SHOT_WIDE",      "SCORE_OWN_GOAL",  "YELLOW_CARD",      "RED_CARD",           "CONCEDE_GOAL",
    "MISS_CROSS"};
// Points per event for keepers, defenders, midfielders and strikers.
const int kEventPoints[21][4] = {
    {1, 1, 1, 1},     {0, 3, 2, 1},     {0, 1, 2, 2},     {0, 3, 3, 4},     {8, 10, 10, 8},  {20, 20, 15, 12},
    {2, 2, 2, 2},     {2, 2, 2, 2},     {20, 15, 5, 0},   {4, 0, 0, 0},     {15, 0, 0, 0},   {3, 0, 0, 0},
    {-2, -2, -2, -1}, {0, -3, -2, -1},  {0, -2, -1, -1},  {0, -1, -1, -2},  {-15, -15, -15, -15},
    {-5, -5, -5, -5}, {-20, -20, -20, -20}, {-6, -4, -1, 0}, {-5, 0, 0, 0}};
// This order is also the column order of the event points and the group number in the form
// weights.
const char* const kGroups[4] = {"KEEPER", "DEFENDER", "MIDFIELDER", "STRIKER"};

// The rows cover -100 to 100 without gap or overlap, so moving one limit means moving its
// neighbour. The words must be spelled as in the morale map, which gives them their value. Against
// a side 20 points stronger, a win is "Delighted" (3), a draw "Happy" (2) and a defeat "Acceptant"
// (0).
struct MoraleRow {
    int min, max;
    const char *win, *lose, *draw;
};
// The rating difference is the other team's rating minus the own.
const MoraleRow kMorale[] = {
    {-100, -16, "Acceptant", "Distraught", "Upset"}, {-15, -6, "Pleased", "Gutted", "Acceptant"},
    {-5, 5, "Happy", "Upset", "Acceptant"},          {6, 15, "Delighted", "Acceptant", "Pleased"},
    {16, 100, "Delighted", "Acceptant", "Happy"}};
const struct {
    const char* level;
    int change;
} kMoraleMap[] = {{"Delighted", 3}, {"Happy", 2}, {"Pleased", 1}, {"Acceptant", 0},
                  {"Upset", -1},    {"Gutted", -2}, {"Distraught", -3}};
// Point ranges and their form change; the game skips the first entry.
const int kBonus[][3] = {{0, 0, 0}, {-127, -30, -2}, {-29, -1, -1}, {0, 29, 0}, {30, 59, 1}, {60, 127, 2}};
// Form stat weights per group, in hundredths.
const struct {
    // The stat is an index into the form keys: {0, 22, 50} becomes SHOT_STOPPING "0.50" under
    // KEEPER. Unlike the rating weights, a group's weights do not add up to 100; keepers have 180,
    // strikers 170.
    int group, stat, weight;
} kFormWeights[] = {
    {0, 22, 50}, {0, 24, 40}, {0, 25, 30}, {0, 23, 30}, {0, 20, 30}, {1, 11, 40}, {1, 17, 40}, {1, 20, 30},
    {1, 14, 30}, {1, 18, 20}, {2, 7, 40},  {2, 8, 40},  {2, 4, 30},  {2, 14, 30}, {2, 20, 20}, {3, 10, 50},
    {3, 9, 40},  {3, 20, 30}, {3, 16, 30}, {3, 5, 20}};

}  // namespace

std::string FormStatsXml() {
    XmlOut x;
    x.Open("FORMSTATS");
    x.Open("TEAM_PERFORMANCE");
    x.Open("MORALE");
    for (const MoraleRow& r : kMorale) {
        x.Open("RANGE");
        x.Leaf("MIN", r.min);
        x.Leaf("MAX", r.max);
        x.Leaf("RESULT_WIN", "", XmlOut::A("TeamMorale", r.win));
        x.Leaf("RESULT_LOSE", "", XmlOut::A("TeamMorale", r.lose));
        x.Leaf("RESULT_DRAW", "", XmlOut::A("TeamMorale", r.draw));
        x.Close("RANGE");
    }
    x.Close("MORALE");
    x.Open("BONUS");
    x.Open("MORALE_MAP");
    // The form change of a level (and the bonus of a win or loss) is held in
    // a "Change" attribute: the compiled form keeps text or attributes on an
    // element, not both.
    for (const auto& m : kMoraleMap)
        x.Leaf("LEVEL", "", XmlOut::A("Value", m.level) + " " + XmlOut::A("Change", std::to_string(m.change)));
    x.Close("MORALE_MAP");
    x.Open("MISC");
    x.Leaf("TEAM_WIN", "", XmlOut::A("Goals", "3") + " " + XmlOut::A("Change", "1"));
    x.Leaf("TEAM_LOSE", "", XmlOut::A("Goals", "3") + " " + XmlOut::A("Change", "-1"));
    x.Close("MISC");
    x.Close("BONUS");
    x.Close("TEAM_PERFORMANCE");

    x.Open("PLAYER_PERFORMANCE");
    x.Open("STAT_MAPS");
    for (int e = 0; e < 21; ++e) {
        x.Open(kEvents[e]);
        for (int g = 0; g < 4; ++g) x.Leaf(kGroups[g], "", XmlOut::A("Value", std::to_string(kEventPoints[e][g])));
        x.Close(kEvents[e]);
    }
    x.Close("STAT_MAPS");
    x.Open("BONUS_MAPS");
    // The zero entry at the front has to be written too: the game skips whatever comes first, and
    // without it the range -127 to -30 would be lost.
    for (const auto& b : kBonus)
        x.Leaf("BONUS", "",
               XmlOut::A("Min", std::to_string(b[0])) + " " + XmlOut::A("Max", std::to_string(b[1])) + " " +
                   XmlOut::A("StatsBoost", std::to_string(b[2])));
    x.Close("BONUS_MAPS");
    x.Close("PLAYER_PERFORMANCE");

    x.Open("STAT_WEIGHTS");
    // Goes through the whole weight table once per group, so its rows need not be sorted by group;
    // within a group they keep their table order.
    for (int g = 0; g < 4; ++g) {
        x.Open(kGroups[g]);
        for (const auto& w : kFormWeights)
            if (w.group == g) x.Leaf(kFormStatsKeys[w.stat], "", XmlOut::A("Value", Hundredths(w.weight)));
        x.Close(kGroups[g]);
    }
    x.Close("STAT_WEIGHTS");
    x.Close("FORMSTATS");
    return x.Text();
}

}  // namespace WorldRules
