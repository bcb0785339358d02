/*
 * Estimates season figures from the few counts of a basic record and pairs them with the matching
 * readings of a detailed record. A formula multiplies playing time (appearances, minutes or both)
 * by the average for the player's position class and by a factor from his abilities, then
 * truncates to int. The averages sit behind one shared pointer that SetAverages has to install
 * first; until then the formulas give 0. MakeRecord writes the estimates into a PlayerMatchStats,
 * and kStatColumnTable lets a caller read a column from either kind of record.
 */
#include "gamedata/BasicPlayerMatchStats.h"

#include "gamedata/StatsDatabase.h"
#include "gamedata/records/SeasonAdmin.h"

#include <cmath>

namespace {

// Borrowed, not copied: the installed table must stay alive and in place for as long as estimates
// are read.
const float (*gAverages)[BasicPlayerMatchStats::kClasses] = nullptr;

// Ability values by their index among the record's 26.
enum {
    kSpeed = 2, kAcceleration = 3, kBallControl = 4, kDribbling = 5, kKickPower = 6, kPassingAccuracy = 7,
    kPassingVision = 8, kShootingAccuracy = 9, kFinishing = 10, kTackling = 11, kHeadingJump = 12,
    kHeadingAccuracy = 13, kAttackingMindedness = 15, kOffensivePositioning = 16, kDefensivePositioning = 17,
    kDecisionMaking = 18, kComposure = 20, kInjuryResistance = 21, kShotStopping = 22, kAgility = 23,
    kHandling = 24, kCrossCatching = 25
};

// The inputs of one player's estimates.
struct In {
    // INPUTS fills this struct by position, so the order matters: minutes, appearances, ability
    // rating, match statistics scale, then position class and abilities.
    float M, A, R, S;
    int c;
    const AbilityStats* a;
    // A player without abilities reads 0 for each of them, so the formulas need no null check of
    // their own.
    float v(int which) const { return a != nullptr ? float(a->Stats()[which]) : 0.0f; }
    float P(int row) const { return BasicPlayerMatchStats::GetAverage(row, c); }
};

// Converting NaN or an out-of-range float to int is undefined in C++, so the formulas pass their
// result through TruncToInt instead of a plain cast.
int T(float x) { return TruncToInt(x); }

using B = BasicPlayerMatchStats;

}  // namespace

// The table needs kAverages rows, since GetAverage bounds the row only by that count. Passing
// nullptr brings back averages of 0.
void BasicPlayerMatchStats::SetAverages(const float (*averages)[kClasses]) { gAverages = averages; }

float BasicPlayerMatchStats::GetAverage(int row, int positionClass) {
    if (gAverages == nullptr || row < 0 || row >= kAverages || positionClass < 0 || positionClass >= kClasses)
        return 0.0f;
    return gAverages[row][positionClass];
}

const AbilityStats* BasicPlayerMatchStats::Ability(unsigned player) const {
    if (int(player) >= gStatsDatabase.GetNumPlayers()) return nullptr;
    return gStatsDatabase.GetPlayerAbilityStats(short(player));
}

// Opens each formula: it expects a parameter named player and leaves the locals ab and in behind.
// Without abilities the rating and the position class are 0. Without a season the scale is 4,
// which makes the factor 0.25 * S used below exactly 1.
#define INPUTS                                                                                               \
    const AbilityStats* ab = Ability(player);                                                                \
    const In in{float(GetMinutes()), float(GetAppearances()), ab ? float(ab->GetRating()) : 0.0f,            \
                float(gpSeason != nullptr ? gpSeason->m_MatchStatsScale : 4), ab ? ab->GetPosition() : 0, ab}; \
    (void)in

int B::GetGoals(unsigned player) const {
    INPUTS;
    // Shooting accuracy, finishing and kick power weigh double, so the weights add up to 10, or
    // 200 per ability point after the factor 20. With 30 appearances, an average of 1, a rating of
    // 2000 and all seven abilities at 50, this is 30 * (2000 + 20 * 500) / 30000 = 12 goals.
    return T(in.A * in.P(AV_GOALS) *
             (in.R + 20.0f * (2.0f * (in.v(kShootingAccuracy) + in.v(kFinishing) + in.v(kKickPower)) +
                              in.v(kAcceleration) + in.v(kHeadingAccuracy) + in.v(kSpeed) + in.v(kHeadingJump))) /
             30000.0f);
}
int B::GetAssists(unsigned player) const {
    INPUTS;
    // Three abilities at 66.667 again make about 200 per point, so the ability part has the same
    // weight against the rating as in GetGoals.
    return T(in.A * in.P(AV_ASSISTS) *
             (in.R + 66.667f * (in.v(kOffensivePositioning) + in.v(kPassingVision) + in.v(kPassingAccuracy))) /
             30000.0f);
}
int B::GetShotsOnTarget(unsigned player) const {
    INPUTS;
    // One appearance of 90 minutes counts 1 + 0.055 * 90 = 5.95 here. The ability factor runs from
    // 0.5 with both abilities at 0 to 1 with both at 100; the other estimates of successful
    // actions use the same pattern.
    const int estimate = T((in.A + 0.055f * in.M) * (0.25f * in.S) * in.P(AV_SHOTS_ON_TARGET) *
                           ((in.v(kShootingAccuracy) + in.v(kFinishing)) / 400.0f + 0.5f));
    const int goals = GetGoals(player);
    // The two estimates are computed independently, so the goals serve as a lower limit: a player
    // never shows more goals than shots on target.
    return estimate > goals ? estimate : goals;
}
int B::GetShotsOffTarget(unsigned player) const {
    INPUTS;
    // Failed actions count minutes only, and the factor falls as abilities rise: three abilities
    // at 50 give 1 - 150 / 600 = 0.75, three at 100 give 0.5.
    return T(0.055f * in.M * in.P(AV_SHOTS_OFF_TARGET) * 0.25f * in.S *
             (1.0f - (in.v(kShootingAccuracy) + in.v(kFinishing) + in.v(kHeadingAccuracy)) / 600.0f));
}
int B::GetGoodPasses(unsigned player) const {
    INPUTS;
    return T((in.A + 0.055f * in.M) * in.P(AV_GOOD_PASS) *
             ((in.v(kPassingAccuracy) + in.v(kPassingVision)) / 400.0f + 0.5f));
}
int B::GetBadPasses(unsigned player) const {
    INPUTS;
    return T(0.055f * in.M * in.P(AV_BAD_PASS) *
             (1.0f - (in.v(kPassingAccuracy) + in.v(kPassingVision) + in.v(kDecisionMaking)) / 600.0f));
}
int B::GetGoodCrosses(unsigned player) const {
    INPUTS;
    return T((in.A + 0.055f * in.M) * in.P(AV_GOOD_CROSS) *
             ((in.v(kKickPower) + in.v(kPassingAccuracy) + in.v(kOffensivePositioning)) / 600.0f + 0.5f));
}
int B::GetBadCrosses(unsigned player) const {
    INPUTS;
    return T(0.055f * in.M * in.P(AV_BAD_CROSS) *
             (1.0f - (in.v(kKickPower) + in.v(kPassingVision) + in.v(kPassingAccuracy)) / 600.0f));
}
int B::GetGoodDribbles(unsigned player) const {
    INPUTS;
    return T((in.A + 0.055f * in.M) * in.P(AV_GOOD_DRIBBLE) *
             ((in.v(kDribbling) + in.v(kBallControl)) / 400.0f + 0.5f));
}
int B::GetBadDribbles(unsigned player) const {
    INPUTS;
    return T(0.055f * in.M * in.P(AV_BAD_DRIBBLE) *
             (1.0f - (in.v(kDribbling) + in.v(kBallControl) + in.v(kComposure)) / 600.0f));
}
int B::GetTacklesWon(unsigned player) const {
    INPUTS;
    // The scale enters without the usual 0.25, so at a scale of 4 the divisor is in effect 45000.
    // A rating of 5000 with both abilities at 70 gives 19001 / 45000, about 0.42 of playing time
    // times average.
    return T((in.A + 0.055f * in.M) * in.P(AV_GOOD_TACKLE) * in.S *
             (in.R + 100.0f * (in.v(kTackling) + in.v(kDefensivePositioning)) + 1.0f) / 180000.0f);
}
int B::GetTacklesLost(unsigned player) const {
    INPUTS;
    return T(0.055f * in.M * in.P(AV_BAD_TACKLE) * 0.25f * in.S *
             (1.0f - (in.v(kTackling) + in.v(kDefensivePositioning) + in.v(kAcceleration)) / 600.0f));
}
int B::GetFouls(unsigned player) const {
    INPUTS;
    // Attacking mindedness raises the figure and tackling lowers it: 60 and 40 give (60 + 100 -
    // 40) / 200 + 0.5 = 1.1, while equal values give 1.
    return T(0.055f * in.M * in.P(AV_FOULS) * 0.25f * in.S *
             ((in.v(kAttackingMindedness) + 100.0f - in.v(kTackling)) / 200.0f + 0.5f));
}
int B::GetOffsides(unsigned player) const {
    INPUTS;
    return T(0.055f * in.M * in.P(AV_OFFSIDES) * (1.0f - (in.v(kOffensivePositioning) + in.v(kComposure)) / 400.0f));
}
int B::GetInjuries(unsigned player) const {
    INPUTS;
    return T(0.055f * in.M * in.P(AV_INJURIES) * in.v(kInjuryResistance) / 100.0f);
}
int B::GetGoalsConceeded(unsigned player) const {
    INPUTS;
    // Dividing by 700 rather than 600 keeps the factor higher: three abilities at 100 still leave
    // 1 - 300 / 700, about 0.57.
    return T(0.055f * in.M * in.P(AV_GOALS_CONCEDED) *
             (1.0f - (in.v(kShotStopping) + in.v(kHandling) + in.v(kAgility)) / 700.0f));
}
int B::GetShotsSaved(unsigned player) const {
    INPUTS;
    return T((in.A + 0.055f * in.M) * 0.25f * in.S * in.P(AV_SHOTS_SAVED) *
             ((in.v(kShotStopping) + in.v(kHandling)) / 400.0f + 0.5f));
}
int B::GetCrossesCaught(unsigned player) const {
    INPUTS;
    return T(in.A * 0.25f * in.S * in.P(AV_CROSSES_CAUGHT) * ((in.v(kHandling) + in.v(kCrossCatching)) / 400.0f + 0.5f));
}
int B::GetCleanSheets(unsigned player) const {
    INPUTS;
    // Only whole 90-minute blocks count, so 200 minutes enter as 2. The averages have no row for
    // clean sheets; the row and ability factor are those of GetShotsSaved.
    return T(std::trunc(in.M / 90.0f) * in.P(AV_SHOTS_SAVED) *
             ((in.v(kShotStopping) + in.v(kHandling)) / 400.0f + 0.5f));
}
int B::GetGoodDistribution(unsigned player) const {
    INPUTS;
    // GetGoodPasses without the minutes term: the same average and ability factor, but appearances
    // alone as playing time.
    return T(in.A * in.P(AV_GOOD_PASS) * ((in.v(kPassingAccuracy) + in.v(kPassingVision)) / 400.0f + 0.5f));
}
int B::GetBadDistribution(unsigned player) const {
    INPUTS;
    return T(0.055f * in.M * in.P(AV_BAD_PASS) * (1.0f - (in.v(kPassingAccuracy) + in.v(kPassingVision)) / 500.0f));
}
#undef INPUTS

int B::GetPassCompletion(unsigned player) const {
    const int g = GetGoodPasses(player), b = GetBadPasses(player);
    // Small samples show 0 instead of a percentage: 30 good and 10 bad give 75, but 30 good and 1
    // bad give 0. GetBasicPassCompletion has no such limit and gives 96 for the latter.
    if (g < 4 || b < 2) return 0;
    return T(float(g) / float(g + b) * 100.0f);
}
int B::GetDribbleSuccess(unsigned player) const {
    const int g = GetGoodDribbles(player), b = GetBadDribbles(player);
    // The same kind of limit as for passes, but from 3 good dribbles on: 3 good and 2 bad give 60.
    if (g < 3 || b < 2) return 0;
    return T(float(g) / float(g + b) * 100.0f);
}
int B::GetPoints(unsigned player) const {
    // The weights are repeated in the points column of kStatColumnTable and have to change
    // together: 2 goals, 3 assists and 10 tackles won make 37 on both sides.
    return 6 * GetGoals(player) + 5 * GetAssists(player) + GetTacklesWon(player);
}
int B::GetBasicPassCompletion(unsigned player) const {
    const int g = GetGoodPasses(player), b = GetBadPasses(player);
    // Guards the division only; the arithmetic matches Ratio, which reads the same column from a
    // detailed record.
    if (g + b == 0) return 0;
    return T(float(g) * 100.0f / float(g + b));
}

// Cards are copied from the basic record, which keeps a single count of sendings-off. That count
// goes wholly under second yellows and red cards stay 0, so columns that add the two still get the
// right total.
PlayerMatchStats B::MakeRecord(unsigned player) const {
    using P = PlayerMatchStats;
    PlayerMatchStats r;
    r.Clear();
    r.SetTeamId(0);
    r.SetPlayerId(player);
    // A negative estimate, as when the abilities in a "1 - sum / 600" factor add up to more than
    // 600, is stored as 0 rather than wrapping to a huge unsigned value.
    auto set = [&r](int type, int value) { r.SetStatByType(type, value > 0 ? unsigned(value) : 0u); };
    set(P::STAT_MINUTES, int(GetMinutes()));
    set(P::STAT_GOALS, GetGoals(player));
    set(P::STAT_ASSISTS, GetAssists(player));
    set(P::STAT_SHOTS_ON_TARGET, GetShotsOnTarget(player));
    set(P::STAT_SHOTS_OFF_TARGET, GetShotsOffTarget(player));
    set(P::STAT_GOOD_PASSES, GetGoodPasses(player));
    set(P::STAT_BAD_PASSES, GetBadPasses(player));
    set(P::STAT_GOOD_CROSSES, GetGoodCrosses(player));
    set(P::STAT_BAD_CROSSES, GetBadCrosses(player));
    set(P::STAT_GOOD_DRIBBLES, GetGoodDribbles(player));
    set(P::STAT_BAD_DRIBBLES, GetBadDribbles(player));
    set(P::STAT_TACKLES_WON, GetTacklesWon(player));
    set(P::STAT_TACKLES_LOST, GetTacklesLost(player));
    set(P::STAT_FOULS, GetFouls(player));
    set(P::STAT_OFFSIDES, GetOffsides(player));
    set(P::STAT_INJURY, GetInjuries(player));
    set(P::STAT_GOALS_CONCEDED, GetGoalsConceeded(player));
    set(P::STAT_SHOTS_SAVED, GetShotsSaved(player));
    set(P::STAT_CROSSES_CAUGHT, GetCrossesCaught(player));
    set(P::STAT_GOOD_DISTRIBUTION, GetGoodDistribution(player));
    set(P::STAT_BAD_DISTRIBUTION, GetBadDistribution(player));
    set(P::STAT_CLEAN_SHEETS, GetCleanSheets(player));
    set(P::STAT_YELLOW_CARDS, int(GetYellowCardCount()));
    set(P::STAT_SECOND_YELLOW_SENDINGS_OFF, int(GetSendingsOffCount() & 0xf));
    set(P::STAT_RED_CARDS, 0);
    return r;
}

unsigned GetPercentage(unsigned a, unsigned b) {
    if (b == 0) return 0;
    return unsigned(TruncToInt(float(a) * 100.0f / float(b)));
}

namespace {
using P = PlayerMatchStats;
unsigned Of(const P& r, int type) { return r.GetStatByType(type); }
unsigned Ratio(unsigned good, unsigned bad) {
    return good + bad == 0 ? 0 : unsigned(TruncToInt(float(good) * 100.0f / float(good + bad)));
}
}  // namespace

// The position of a row is its column number, so rows must not be reordered. Columns 3 and 15 read
// a detailed record alike and differ only in the estimate. The last row has a null estimate, which
// a caller has to test for before calling through it.
const StatColumn kStatColumnTable[kStatColumns] = {
    {[](const P& r) { return Of(r, P::STAT_GOALS); }, &B::GetGoals},
    {[](const P& r) { return Of(r, P::STAT_ASSISTS); }, &B::GetAssists},
    {[](const P& r) { return Of(r, P::STAT_SHOTS_ON_TARGET); }, &B::GetShotsOnTarget},
    {[](const P& r) { return Ratio(Of(r, P::STAT_GOOD_PASSES), Of(r, P::STAT_BAD_PASSES)); }, &B::GetPassCompletion},
    {[](const P& r) { return Ratio(Of(r, P::STAT_GOOD_DRIBBLES), Of(r, P::STAT_BAD_DRIBBLES)); },
     &B::GetDribbleSuccess},
    {[](const P& r) { return Of(r, P::STAT_TACKLES_LOST) + Of(r, P::STAT_TACKLES_WON); }, &B::GetTackles},
    {[](const P& r) { return Of(r, P::STAT_TACKLES_WON); }, &B::GetTacklesWon},
    {[](const P& r) { return Of(r, P::STAT_FOULS); }, &B::GetFouls},
    {[](const P& r) { return Of(r, P::STAT_YELLOW_CARDS); }, &B::GetYellowCards},
    {[](const P& r) { return Of(r, P::STAT_SECOND_YELLOW_SENDINGS_OFF) + Of(r, P::STAT_RED_CARDS); },
     &B::GetSendingsOff},
    {[](const P& r) {
         // A sending-off counts as two yellows, as in GetDisciplinaryPoints: 3 yellows and 1
         // sending-off make 5.
         return Of(r, P::STAT_YELLOW_CARDS) + 2 * (Of(r, P::STAT_SECOND_YELLOW_SENDINGS_OFF) + Of(r, P::STAT_RED_CARDS));
     },
     &B::GetDisciplinaryPoints},
    {[](const P& r) { return Of(r, P::STAT_OFFSIDES); }, &B::GetOffsides},
    {[](const P& r) { return Of(r, P::STAT_GOALS_CONCEDED); }, &B::GetGoalsConceeded},
    {[](const P& r) { return Of(r, P::STAT_SHOTS_SAVED); }, &B::GetShotsSaved},
    {[](const P& r) { return Of(r, P::STAT_CROSSES_CAUGHT); }, &B::GetCrossesCaught},
    {[](const P& r) { return Ratio(Of(r, P::STAT_GOOD_PASSES), Of(r, P::STAT_BAD_PASSES)); },
     &B::GetBasicPassCompletion},
    {[](const P& r) { return 6 * Of(r, P::STAT_GOALS) + 5 * Of(r, P::STAT_ASSISTS) + Of(r, P::STAT_TACKLES_WON); },
     &B::GetPoints},
    {[](const P& r) {
         return Of(r, P::STAT_SHOTS_SAVED) + Of(r, P::STAT_CROSSES_CAUGHT) + Of(r, P::STAT_GOOD_DISTRIBUTION);
     },
     nullptr},
};
