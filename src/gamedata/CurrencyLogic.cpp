/*
 * Picks one of seven currencies and turns the game's pound amounts into it for balances, player
 * values, bids and match-day money. ChooseGameCurrency sets m_GameCurrency, the state that nearly
 * everything here reads, so it has to run before amounts are converted or shown. Amounts are held
 * divided by the currency's multiplier, and the display methods multiply it back in.
 * BuildValueTables fills the player values for all currencies at once and must run before
 * GetPlayerValueStep. CalculateMatchIncome uses the same conversion to credit gate money and take
 * off wages.
 */
#include "gamedata/CurrencyLogic.h"

#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/TransfersMarket.h"

#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "foundation/UnicodeString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Indexes the currency tables, so its numbering is their row order. Most readers go through
// Currency(), which turns a number outside 0-6 into 0.
int CurrencyLogic::m_GameCurrency = 0;

// The limits rise along a row and the last is the largest 32-bit signed number, so every bid finds
// a step. Rows 3 and 4 look small because those currencies are held in thousands and
// ten-thousands.
const std::int32_t CurrencyLogic::m_BidRanges[kCurrencies][7][2] = {
    {{30000, 1000}, {100000, 5000}, {250000, 10000}, {1000000, 25000}, {5000000, 100000}, {20000000, 250000},
     {2147483647, 500000}},
    {{60000, 2000}, {200000, 10000}, {500000, 20000}, {2000000, 50000}, {10000000, 200000}, {40000000, 500000},
     {2147483647, 1000000}},
    {{60000, 2000}, {200000, 10000}, {500000, 20000}, {2000000, 50000}, {10000000, 200000}, {40000000, 500000},
     {2147483647, 1000000}},
    {{6000, 200}, {20000, 1000}, {50000, 2000}, {200000, 5000}, {1000000, 20000}, {4000000, 50000},
     {2147483647, 100000}},
    {{6000, 200}, {20000, 1000}, {50000, 2000}, {200000, 5000}, {1000000, 20000}, {4000000, 50000},
     {2147483647, 100000}},
    {{60000, 2000}, {200000, 10000}, {500000, 20000}, {2000000, 50000}, {10000000, 200000}, {40000000, 500000},
     {2147483647, 1000000}},
    {{300000, 10000}, {1000000, 50000}, {2500000, 100000}, {10000000, 250000}, {50000000, 1000000},
     {200000000, 2500000}, {2147483647, 5000000}},
};

namespace {

// An amount of 5 held in a currency with multiplier 1000 stands for 5,000 units. baseRate is the
// full number of units to the pound, before the multiplier is divided out; defaultBalance is in
// held units.
struct Currency {
    const char* symbol;  // 8-bit text
    bool symbolAfter;
    std::uint32_t multiplier;
    float baseRate;
    std::uint32_t defaultBalance;
};
// The row order is the m_GameCurrency number and is shared with m_BidRanges, kRow, kBase and the
// step tables. Moving a row here means moving it in all of them.
const Currency kCurrency[CurrencyLogic::kCurrencies] = {
    {"\xA3", false, 1, 1.0f, 5000000},        {"\x80", true, 1, 1.44964f, 10000000},
    {"$", false, 1, 1.84171f, 7500000},       {"\xA5", true, 1000, 195.782f, 1000000},
    {"W", true, 10000, 2188.29f, 1000000},    {"$", false, 1, 2.36879f, 10000000},
    {"KR", true, 1, 10.7938f, 50000000},
};

// The player values in pounds, by position group and step.
const std::uint32_t kBaseValues[4][16] = {
    {0, 50000, 100000, 200000, 350000, 500000, 700000, 1000000, 1300000, 1600000, 2000000, 2700000, 4000000,
     6000000, 9000000, 11000000},
    {0, 15400, 33000, 63800, 112200, 160600, 321200, 642400, 1122000, 1603800, 3207600, 5502400, 7317600, 9557000,
     12180000, 32000000},
    // Steps 5 and 6 are 11,400 and 16,200 as shipped.
    {0, 10000, 16000, 32000, 64000, 11400, 16200, 324000, 648000, 1134000, 1620000, 2580000, 5120000, 9250000,
     15300000, 50000000},
    {0, 12000, 17000, 34000, 66000, 125000, 200000, 450000, 800000, 1550000, 2500000, 4700000, 9000000, 14500000,
     21500000, 51000000},
};

// Value ranges of the search: lower bounds of ranges 0-7 and upper bounds of 0-6.
const std::uint32_t kRangeLower[6][8] = {
    {0, 500000, 1000000, 2000000, 5000000, 10000000, 15000000, 25000000},
    {0, 1000000, 2000000, 5000000, 10000000, 20000000, 25000000, 40000000},
    {0, 500000, 1000000, 3000000, 5000000, 10000000, 20000000, 35000000},
    {0, 100000, 200000, 400000, 1000000, 2000000, 3000000, 5000000},
    {0, 1000000, 3000000, 5000000, 10000000, 25000000, 40000000, 65000000},
    {0, 500000, 10000000, 20000000, 50000000, 100000000, 150000000, 250000000},
};
// An upper bound is inclusive: in row 0, range 0 ends at 499,999 and range 1 begins at 500,000.
// Range 7 is open upwards, so the rows have seven entries against eight lower bounds.
const std::uint32_t kRangeUpper[6][7] = {
    {499999, 999999, 1999999, 4999999, 9999999, 14999999, 24999999},
    {999999, 1999999, 4999999, 9999999, 19999999, 24999999, 39999999},
    {499999, 999999, 2999999, 4999999, 9999999, 19999999, 34999999},
    {99999, 199999, 399999, 999999, 1999999, 2999999, 4999999},
    {999999, 2999999, 4999999, 9999999, 24999999, 39999999, 64999999},
    // Currency 6's first two ranges overlap at 500,000 as shipped.
    {500000, 9999999, 19999999, 49999999, 99999999, 149999999, 249999999},
};
// Seven currencies share six rows: 3 and 4 both use row 3, which moves 5 to row 4 and 6 to row 5.
// Indexing the range tables by currency directly would read the wrong row from 4 on.
int RangeRow(int currency) {
    static const int kRow[CurrencyLogic::kCurrencies] = {0, 1, 2, 3, 3, 4, 5};
    return currency >= 0 && currency < CurrencyLogic::kCurrencies ? kRow[currency] : 0;
}

// Indexed by currency, position group and step, in held units. It is all zero until
// BuildValueTables has run, and covers every currency so that a later change of currency needs no
// rebuild.
std::uint32_t s_ValueTable[CurrencyLogic::kCurrencies][4][16];

// Gives an index that is within the tables whatever m_GameCurrency holds.
int Currency() {
    int c = CurrencyLogic::m_GameCurrency;
    return c >= 0 && c < CurrencyLogic::kCurrencies ? c : 0;
}

// upTo is inclusive. Rows must rise by upTo and end with 0xffffffff, because StepFor takes the
// first row that fits.
struct Step {
    std::uint32_t upTo, step;
};
// Rounding steps: each limit belongs to the step named with it.
const Step kSteps0[] = {{40000, 1000},     {100000, 5000},    {300000, 10000},    {500000, 25000},
                        {1000000, 50000},  {20000000, 100000}, {40000000, 500000}, {0xffffffff, 1000000}};
// Shared by currencies 1 and 2.
const Step kSteps12[] = {{50000, 1000},     {200000, 10000},    {500000, 20000},    {1000000, 50000},
                         {2000000, 100000}, {30000000, 200000}, {60000000, 500000}, {0xffffffff, 1000000}};
const Step kSteps3[] = {{8000, 200},       {20000, 1000},     {60000, 2000},      {100000, 5000},
                        {200000, 10000},   {4000000, 20000},  {8000000, 100000},  {0xffffffff, 200000}};
// Differs from kSteps3 only in the first limit: 9,500 rounds to 9,400 here but to 9,000 there.
const Step kSteps4[] = {{10000, 200},      {20000, 1000},     {60000, 2000},      {100000, 5000},
                        {200000, 10000},   {4000000, 20000},  {8000000, 100000},  {0xffffffff, 200000}};
// One row shorter than the other tables, which is why StepFor takes the length from the array
// type.
const Step kSteps5[] = {{100000, 5000},    {250000, 10000},    {800000, 25000},     {1000000, 50000},
                        {50000000, 100000}, {100000000, 500000}, {0xffffffff, 1000000}};
const Step kSteps6[] = {{400000, 10000},     {1000000, 50000},     {3000000, 100000},    {5000000, 250000},
                        {10000000, 500000},  {200000000, 1000000}, {400000000, 5000000}, {0xffffffff, 10000000}};

template <std::size_t N>
std::uint32_t StepFor(const Step (&steps)[N], std::uint32_t amount) {
    for (const Step& s : steps)
        if (amount <= s.upTo) return s.step;
    // No amount gets this far while the last limit is 0xffffffff.
    return steps[N - 1].step;
}

void SetText(UnicodeString& text, const char* ascii) { text.BuildFromAsciiString(ascii); }

}  // namespace

// The language matters only for the editions in the first case, where language 0 gives pounds and
// any other gives currency 1. Amounts already converted are not touched, so a change afterwards
// leaves them in the old currency.
void CurrencyLogic::ChooseGameCurrency(int gameVersion, int language) {
    switch (gameVersion) {
        case 0: case 1: case 3: case 5: case 6: m_GameCurrency = language == 0 ? 0 : 1; break;
        case 2: m_GameCurrency = 5; break;
        case 7: case 8: m_GameCurrency = 2; break;
        case 9: m_GameCurrency = 3; break;
        case 10: m_GameCurrency = 4; break;
        case 11: m_GameCurrency = 6; break;
        default: m_GameCurrency = 1; break;  // 4 and 12 or more
    }
}

// The rate is in held units per pound: currency 3 gives 195.782 / 1000, about 0.196. Every
// multiplier is at least 1, so the division is defined.
float CurrencyLogic::GetExchangeRate(int currency) {
    if (currency < 0 || currency >= kCurrencies) currency = 0;
    return kCurrency[currency].baseRate / float(kCurrency[currency].multiplier);
}

// Values are cut to whole units and not rounded to steps: 15,400 pounds in currency 1 becomes
// 22,324.
void CurrencyLogic::BuildValueTables() {
    for (int c = 0; c < kCurrencies; ++c) {
        float rate = GetExchangeRate(c);
        for (int g = 0; g < 4; ++g)
            for (int s = 0; s < 16; ++s) s_ValueTable[c][g][s] = std::uint32_t(float(kBaseValues[g][s]) * rate);
    }
}

// Cuts the fraction first and then, if asked, rounds down to a step. In currency 1, 6,000 pounds
// gives 8,697, or 8,000 when rounded. The product has to fit in 32 bits, and above 2^24 a float no
// longer holds every whole number, so large amounts are approximate.
std::uint32_t CurrencyLogic::ConvertToGameCurrency(std::uint32_t amount, bool round) {
    std::uint32_t v = std::uint32_t(float(amount) * GetExchangeRate(Currency()));
    return round ? RoundMonetaryValue(v) : v;
}

// Both directions cut the fraction, so a round trip can lose a unit: 6,000 pounds becomes 8,697 in
// currency 1 and comes back as 5,999. Don't convert a stored amount back and forth.
std::uint32_t CurrencyLogic::ConvertFromGameCurrency(std::uint32_t amount) {
    return std::uint32_t(float(amount) / GetExchangeRate(Currency()));
}

// Rounds down, never up, with a step that grows with the amount. In currency 0, 123,456 falls
// under the 300,000 limit, takes step 10,000 and gives 120,000; 999 gives 0.
std::uint32_t CurrencyLogic::RoundMonetaryValue(std::uint32_t amount) {
    std::uint32_t step = 1;
    // Reads the raw number, not Currency(): outside 0-6 the step stays 1 and the amount comes back
    // unchanged.
    switch (m_GameCurrency) {
        case 0: step = StepFor(kSteps0, amount); break;
        case 1: case 2: step = StepFor(kSteps12, amount); break;
        case 3: step = StepFor(kSteps3, amount); break;
        case 4: step = StepFor(kSteps4, amount); break;
        case 5: step = StepFor(kSteps5, amount); break;
        case 6: step = StepFor(kSteps6, amount); break;
        default: break;
    }
    return step * (amount / step);
}

void CurrencyLogic::GetCurrencySymbol(UnicodeString& text) { SetText(text, kCurrency[Currency()].symbol); }

void CurrencyLogic::GetDisplayValue(unsigned int amount, UnicodeString& text, bool round) {
    // The word struct is needed because the function Currency() hides the type of the same name.
    const struct Currency& cur = kCurrency[Currency()];
    // Steps are chosen for the full amount, after the multiplier. In currency 3, a held 1,234 is
    // 1,234,000, which takes step 20,000 and shows as 1,220,000.
    std::uint64_t v = round ? std::uint64_t(RoundMonetaryValue(std::uint32_t(amount * cur.multiplier)))
                            : std::uint64_t(amount) * cur.multiplier;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(v));
    int language = X5GameSettings::GetLanguage();
    // The separator follows the language alone, not the currency.
    char separator = language == 0 ? ',' : language == 1 ? ' ' : '.';
    char grouped[48];
    int n = int(std::strlen(digits)), o = 0;
    for (int i = 0; i < n; ++i) {
        // A separator goes in where the digits still to come are a multiple of three; the test on
        // i keeps "123456" from starting with one.
        if (i > 0 && (n - i) % 3 == 0) grouped[o++] = separator;
        grouped[o++] = digits[i];
    }
    grouped[o] = 0;
    text.Erase(false);
    int c = Currency();
    if (c == 1 || c == 3 || c == 4 || c == 6) {
        text.Append(grouped);
        text.Append(" ");
        text.Append(cur.symbol);
    } else {
        text.Append(cur.symbol);
        text.Append(grouped);
    }
}

void CurrencyLogic::GetShortDisplayValue(unsigned int amount, UnicodeString& text, int decimals) {
    const struct Currency& cur = kCurrency[Currency()];
    float x = float(RoundMonetaryValue(std::uint32_t(amount * cur.multiplier))) / 1000000.0f;
    // Lifts the value by about one float step, so that one stored just under a half rounds up.
    // 450,000 is held as 0.44999999 and would print as 0.4 with one decimal; with the lift it
    // prints as 0.5.
    x += x / 8388608.0f;
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    char number[48];
    std::snprintf(number, sizeof number, "%.*f", decimals, double(x));
    // "2.0" loses its zeros; "2.5" keeps its decimal.
    if (decimals > 0) {
        int n = int(std::strlen(number));
        // Trims only when all decimals are zeros, so "2.50" stays whole. It looks for a point and
        // so has to come before the change to a comma.
        bool zeros = n > decimals && number[n - decimals - 1] == '.';
        for (int i = n - decimals; zeros && i < n; ++i) zeros = number[i] == '0';
        if (zeros) number[n - decimals - 1] = 0;
    }
    if (X5GameSettings::GetLanguage() == 0) {
        if (char* dot = std::strchr(number, '.')) *dot = ',';
    }
    int version = X5GameSettings::m_GameVersion;
    // Versions 9 and 10 are the ones for which ChooseGameCurrency picks currencies 3 and 4.
    if (version != 9 && version != 10) std::strcat(number, "m");
    text.Erase(false);
    int c = Currency();
    if (c == 0 || c == 2 || c == 5) text.Append(cur.symbol);
    text.Append(number);
    if (c == 1 || c == 3 || c == 4) text.Append(cur.symbol);
}

std::uint32_t CurrencyLogic::GetValueRange(signed char range, signed char bound) {
    int row = RangeRow(Currency());
    if (range < 0 || range > 7) return 0;
    // Range 7 gives its lower bound for either value of bound, so callers must not take it as an
    // upper limit. In currency 4, range 2 with bound 1 gives 399,999.
    if (bound == 0 || range == 7) return kRangeLower[row][int(range)];
    return kRangeUpper[row][int(range)];
}

std::uint32_t CurrencyLogic::GetPlayerValueStep(int position, int step) {
    // The groups are the rows of kBaseValues, in its order.
    int group = position == 1 || position == 2 ? 1 : position == 3 || position == 4 ? 2 : position == 5 ? 3 : 0;
    if (step < 0) step = 0;
    if (step > 15) step = 15;
    return s_ValueTable[Currency()][group][step];
}

std::uint32_t CurrencyLogic::GetDefaultBankBalance() { return kCurrency[Currency()].defaultBalance; }

std::uint32_t CurrencyLogic::GetBaseBankBalance() {
    // The same seven numbers as defaultBalance in kCurrency; to keep the two methods in agreement,
    // change both.
    static const std::uint32_t kBase[kCurrencies] = {5000000, 10000000, 7500000, 1000000, 1000000, 10000000, 50000000};
    return kBase[m_GameCurrency >= 0 && m_GameCurrency < kCurrencies ? m_GameCurrency : 0];
}

std::uint32_t CurrencyLogic::GetInitialBankBalance(short team) {
    int r = gStatsDatabase.GetTeamRating(team);
    // Tested from the highest rating down, so the first match decides: 77 gives 10,000,000 pounds
    // and 74 gives 8,000,000.
    std::uint32_t pounds = r >= 80   ? 30000000
                           : r >= 78 ? 20000000
                           : r >= 75 ? 10000000
                           : r >= 70 ? 8000000
                           : r >= 63 ? 5000000
                           : r >= 56 ? 4000000
                           : r >= 45 ? 3000000
                           : r >= 37 ? 2000000
                                     : 1000000;
    return ConvertToGameCurrency(pounds, false);
}

namespace {

// The gate money per rating point, in pounds; 0 when the match earns none.
std::uint32_t GateBase(int competitionType, const RoundDesc* round, unsigned competitionId) {
    // The round's phase outranks the competition's id, which outranks its type. A match without a
    // round goes straight to the id.
    if (round && (round->m_RoundPhase == 10 || round->m_RoundPhase == 16 || round->m_RoundPhase == 18)) return 25000;
    switch (competitionId) {
        case 16: return 12000;
        case 13: return 8000;
        case 14: case 61: case 79: return 17000;
        default: break;
    }
    switch (competitionType) {
        case 1: return 6000;
        case 2: case 8: return 10000;
        case 3: return 11000;
        case 5: return 20000;
        case 10: return 9000;
        case 11: return 3500;
        default: return 0;
    }
}

// These types scale the human team's home gate by league places; other types scale it by the
// round's importance.
bool IsLeagueType(int type) {
    return type == 1 || type == 2 || type == 8 || type == 11;
}

}  // namespace

void CurrencyLogic::CalculateMatchIncome(const Match* match, std::uint32_t* total) {
    if (!match) return;
    const short home = short(match->GetHomeTeamId()), away = short(match->GetAwayTeamId());
    const Competition* competition = gpSeason->GetCompetition(match->GetCompetitionId());
    const CompDesc* desc = competition ? competition->GetDesc() : nullptr;
    const int type = desc ? desc->m_CompetitionType : -1;  // -1: no competition
    const RoundDesc* round = desc ? desc->GetRound(match->GetRoundIndex()) : nullptr;
    const std::uint32_t base = GateBase(type, round, match->GetCompetitionId());
    // Leaves before the wages too, so a match without gate money costs neither team anything.
    if (base == 0) return;

    const short human = gpSeason->GetFirstHumanTeamId();
    // Ratings under 25 count as 25: with base 6,000, a team rated 10 still earns 150,000 pounds.
    std::int64_t income = std::int64_t(std::max(gStatsDatabase.GetTeamRating(home), 25)) * base;
    if (home == human) {
        if (IsLeagueType(type)) {
            // By both teams' places in the human team's main competition. A
            // competition of one team has no places to compare: no change.
            const Competition* found = gpSeason->GetHumansMainCompetition();
            const CompHuman* main = found && found->IsHumanComp() ? static_cast<const CompHuman*>(found) : nullptr;
            // One less than the number of teams, used to scale the places to fractions.
            const int n = main ? int(main->GetTeamSet().size()) - 1 : 0;
            if (n > 0) {
                const float p = float(main->GetLeaguePosition(unsigned(human))), q = float(main->GetLeaguePosition(unsigned(away)));
                // The change runs from +40% with p and q at 0 to -40% with both at n, the home
                // place weighing 0.6 and the away place 0.4. With income 480,000, n 20, p 5 and q
                // 10, the factor is 0.3 and about 57,600 is added.
                income += std::int64_t(float(income) * 0.4f * ((1.0f - 0.6f * p / float(n) - 0.4f * q / float(n)) * 2.0f - 1.0f));
            }
        } else if (round) {
            // Importance 50 leaves the income as it is, 0 cuts it to 75% and 100 raises it to
            // 125%.
            income = std::int64_t(float(income) * (0.5f * float(round->m_Importance) + 75.0f) / 100.0f);
        }
    }
    if (income < 0) return;
    // The one rounded figure goes to the balance, to *total and to the financial records, so that
    // the three agree.
    const std::uint32_t gate = ConvertToGameCurrency(std::uint32_t(std::min<std::int64_t>(income, 0xffffffff)), true);
    gStatsDatabase.AddToTeamBankBalance(home, gate);
    if (total) AddHeld(*total, gate);

    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    // Wage bills are taken as pounds and rounded down like the gate. Both teams pay, whether human
    // or not.
    const std::uint32_t homeWages = ConvertToGameCurrency(market.GetTeamWageBill(home), true);
    const std::uint32_t awayWages = ConvertToGameCurrency(market.GetTeamWageBill(away), true);
    gStatsDatabase.SubtractFromTeamBankBalance(home, homeWages);
    gStatsDatabase.SubtractFromTeamBankBalance(away, awayWages);

    FinancialInfo& money = TransfersManager::m_financialInfo;
    // Only the first human team's money is recorded. Playing away it has no gate income, and its
    // wages go through AddToTotals instead of Record.
    if (home == human) {
        money.Record(FinancialInfo::MATCH_INCOME, gate, true);
        money.Record(FinancialInfo::WAGES, homeWages, false);
    } else if (away == human) {
        money.AddToTotals(FinancialInfo::WAGES, awayWages, false);
    }
}

// Counting the gate money into a fresh total first and that total into
// *total adds the same held sum as counting it into *total directly.
void CurrencyLogic::AddMatchIncome(const Match* match, std::uint32_t* total) { CalculateMatchIncome(match, total); }
