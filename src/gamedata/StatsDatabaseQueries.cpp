// The statistics database's derived data: team ratings, the player search,
// market values, bank balances, the stat vocabulary and the team sort.
#include "gamedata/StatsDatabase.h"

#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/RewardHandler.h"
#include "foundation/UnicodeString.h"
#include "gamedata/TransfersMarket.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Rewards the balances know: unlimited money, and a one-off grant.
constexpr RewardNames::Id kRewardUnlimitedMoney = RewardNames::UnlimitedTransferMoneyInSeasonMode;
constexpr RewardNames::Id kRewardMoneyGrant = RewardNames::TransferMoneyBoost;

// GetPlayersTeam uses this to decide whether the human team is tried before the full scan. A
// market state of 0 settles it without touching gpSeason.
bool MarketClosedOrSimulating() {
    return TransfersMarket::m_transfersMarketState == 0 || gpSeason->IsSimulating();
}

}  // namespace

// Looks in three passes and returns the first squad that holds the player: the search teams, then
// the human team when the market state is 0 or the season is simulating, then each team by
// ascending index. Player must be a real id, since empty slots hold -1 and would match it. Returns
// -1 when no squad has him.
short StatsDatabase::GetPlayersTeam(short player) {
    auto holds = [&](short team) {
        const TeamStats* t = GetTeamStats(team);
        if (!t) return false;
        for (int s = 0; s < TeamStats::kSlots; ++s)
            if (t->GetSlot(s) == player) return true;
        return false;
    };
    for (short team : m_SearchTeams)
        if (team >= 0 && team < m_NumTeams && holds(team)) return team;
    if (MarketClosedOrSimulating()) {
        short human = gpSeason->GetFirstHumanTeamId();
        if (human >= 0 && human < m_NumTeams && holds(human)) return human;
    }
    for (short team = 0; team < m_NumTeams; ++team)
        if (holds(team)) return team;
    return -1;
}

// Stores the mean player rating on a 0 to 100 scale, rounded down. Ratings are kept times 100, so
// 7550 and 8000 give 15550 / (100 * 2) = 77. An index out of range or a missing team record leaves
// the stored ratings as they were.
void StatsDatabase::ReCalculateTeamRating(short team) {
    if (team < 0 || team >= int(m_TeamRatings.size())) return;
    const TeamStats* t = GetTeamStats(team);
    if (!t) return;
    TeamStats copy = *t;  // the overlay walk below may move nothing, but keep our own bytes
    unsigned sum = 0, count = 0;
    for (int s = 0; s < TeamStats::kSlots; ++s) {
        short p = copy.GetSlot(s);
        // Empty slots and players without an ability record are left out of count too, so a short
        // squad is not marked down for its gaps.
        if (p < 0) continue;
        const AbilityStats* a = GetPlayerAbilityStats(p);
        if (!a) continue;
        sum += a->GetRating();
        ++count;
    }
    // A team without players has the rating 0.
    m_TeamRatings[std::size_t(team)] = std::uint8_t(count ? std::min(sum / (100 * count), 100u) : 0);
}

void StatsDatabase::ReCalculateTeamRatings() {
    for (short team = 0; team < short(m_TeamRatings.size()); ++team) ReCalculateTeamRating(team);
}

// Puts each filter back to its default but carries the searching team and the extra team over,
// because they say who is searching rather than what for.
void StatsDatabase::ResetSearchCriteria() {
    short searching = m_Criteria.searchingTeam, extra = m_Criteria.extraTeam;
    m_Criteria = SearchCriteria();
    m_Criteria.searchingTeam = searching;
    m_Criteria.extraTeam = extra;
}

// Fills m_SearchResult with the ids that pass every active filter. The returned reference is to
// that member, so the next call overwrites it and a caller that needs the list longer must copy
// it. The allowed array is optional and is indexed by player id, so it needs GetNumPlayers()
// entries.
const std::vector<short>& StatsDatabase::Search(bool* allowed) {
    m_SearchResult.clear();
    const SearchCriteria& c = m_Criteria;
    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    unsigned short today = gpSeason->GetCurrentDate();

    // A team's own players are never offered to it. Empty slots put -1 in this list as well, which
    // does no harm because matches rejects -1 beforehand.
    std::vector<short> searchingSquad;
    if (c.searchingTeam >= 0 && c.searchingTeam < m_NumTeams)
        if (const TeamStats* t = GetTeamStats(c.searchingTeam))
            for (int s = 0; s < TeamStats::kSlots; ++s) searchingSquad.push_back(t->GetSlot(s));

    auto matches = [&](short id) {
        // Must stay ahead of the other tests: the id indexes allowed below, and squad slots can
        // pass in -1.
        if (id == -1 || id < 0 || id >= GetNumPlayers()) return false;
        if (std::find(searchingSquad.begin(), searchingSquad.end(), id) != searchingSquad.end()) return false;
        if (allowed && !allowed[id]) return false;
        const PlayerStats* p = GetPlayerStats(id);
        const AbilityStats* a = p ? GetAbilityStats(short(p->GetAbility())) : nullptr;
        if (!a) return false;
        int pos = a->GetPosition();
        // Groups 0 to 3 cover positions 0, 1-2, 3-4 and 5. Another group value lets each position
        // through.
        bool inGroup = c.positionGroup == 0   ? pos == 0
                       : c.positionGroup == 1 ? (pos == 1 || pos == 2)
                       : c.positionGroup == 2 ? (pos == 3 || pos == 4)
                       : c.positionGroup == 3 ? pos == 5
                                              : true;
        if (!inGroup) return false;
        // The criterion is one higher than the market's own status: 1, 2 and 3 ask for statuses 0,
        // 1 and 2. Values outside 1-3 switch the filter off.
        if (c.transferStatus >= 1 && c.transferStatus <= 3 &&
            market.GetPlayerTransferStatus(id) != c.transferStatus - 1)
            return false;
        if (c.exclusion && market.IsExcludedByCountryRelationship(c.searchingTeam, id)) return false;
        if (c.initial != -1) {
            const unsigned short* surname = GetSurname(short(p->GetSurname()));
            // Compares just the low byte of the first character, without folding case, so the
            // initial has to be given in the case the surnames use.
            if (!surname || (surname[0] & 0xff) != (c.initial & 0xff)) return false;
        }
        if (c.ageRange >= 0 && c.ageRange < 5) {
            int age = p->GetAge(today);
            // Both ends of a band are inclusive: age 25 falls in range 1 and age 26 in range 2.
            // The last band is open in practice.
            static const int kLow[5] = {0, 21, 26, 31, 36}, kHigh[5] = {20, 25, 30, 35, 1000};
            if (age < kLow[int(c.ageRange)] || age > kHigh[int(c.ageRange)]) return false;
        }
        if (c.ratingRange >= 0 && c.ratingRange < 5) {
            unsigned r = a->GetRating();
            // Bounds are in the stored times-100 scale, so 6999 is still range 2 and 7000 starts
            // range 3.
            static const unsigned kLow[5] = {0, 3000, 5000, 7000, 8500}, kHigh[5] = {2999, 4999, 6999, 8499, 0xffff};
            if (r < kLow[int(c.ratingRange)] || r > kHigh[int(c.ratingRange)]) return false;
        }
        if (c.valueRange >= 0 && c.valueRange < 8) {
            std::uint32_t v = GetPlayerValue(id);
            if (v < CurrencyLogic::GetValueRange(c.valueRange, 0)) return false;
            // Band 7 is the top one and has no upper limit, so its upper bound is not asked for.
            if (c.valueRange < 7 && v > CurrencyLogic::GetValueRange(c.valueRange, 1)) return false;
        }
        if (c.nationality != -1) {
            const LikenessStats* l = GetLikenessStats(short(p->GetLikeness()));
            if (!l || l->GetNationality() != c.nationality) return false;
        }
        return true;
    };
    // Appends a team's matching players in slot order. Invalid team numbers are skipped here, so
    // callers can pass entries of m_SearchTeams unchecked.
    auto searchTeam = [&](short team) {
        if (team < 0 || team >= m_NumTeams) return;
        const TeamStats* t = GetTeamStats(team);
        if (!t) return;
        TeamStats copy = *t;
        for (int s = 0; s < TeamStats::kSlots; ++s)
            if (matches(copy.GetSlot(s))) m_SearchResult.push_back(copy.GetSlot(s));
    };

    if (c.teamListMode == -1) {
        // The slices rely on the professional players standing first in m_Players, ordered by
        // position, with b[n] players of position n. With b starting 3, 4, 5, group 1 begins at
        // row 3 and takes 9 rows, 3 to 11. A table in another order would make the search miss
        // players.
        const short* b = m_Sizes.numProfessional;
        int first = 0, count = m_Sizes.numProfessionalPlayers;
        switch (c.positionGroup) {
            case 0: first = 0; count = b[0]; break;
            case 1: first = b[0]; count = b[1] + b[2]; break;
            case 2: first = b[0] + b[1] + b[2]; count = b[3] + b[4]; break;
            case 3: first = b[0] + b[1] + b[2] + b[3] + b[4]; count = b[5]; break;
            default: break;
        }
        for (int i = first; i < first + count && i < int(m_Players.size()); ++i) {
            // The row number is not the player id, so the id is read from the record.
            short id = short(m_Players[std::size_t(i)].GetPlayerId());
            if (matches(id)) m_SearchResult.push_back(id);
        }
        // The searching team is skipped because matches would reject its whole squad anyway.
        if (c.extraTeam != -1 && c.extraTeam != c.searchingTeam) searchTeam(c.extraTeam);
    } else if (c.team == -1) {
        for (short team : m_SearchTeams) searchTeam(team);
    } else {
        searchTeam(c.team);
    }
    return m_SearchResult;
}

// Builds each value in stages: a base price from rating and position, a percentage for age, a
// bonus for some heads, an uplift on early dates and last a decline curve by exact age. The
// intermediate truncations to whole amounts are part of the result, so reordering stages changes
// values. The results depend on the current date and stay as they are until the next call.
void StatsDatabase::CalculatePlayerValues() {
    int players = GetNumPlayers();
    m_PlayerValues.assign(std::size_t(players), 0);
    unsigned short today = gpSeason->GetCurrentDate();
    float d = 1.0f;
    if (today <= 38988) {
        // The uplift shrinks as the date nears day 38989. On day 38259 there are 730 days left,
        // giving 730 / 1460 * 0.4 = 0.2 and a factor of 1.2; on day 37529 or earlier it is the
        // full 1.4.
        float e = float(38989 - int(today)) / 1460.0f * 0.4f;
        d = 1.0f + std::clamp(e, 0.0f, 0.4f);
    }
    unsigned short curveDay = std::max<unsigned short>(today, 37529);
    for (short id = 0; id < players; ++id) {
        const PlayerStats* p = GetPlayerStats(id);
        const AbilityStats* a = p ? GetAbilityStats(short(p->GetAbility())) : nullptr;
        if (!a) continue;
        int position = a->GetPosition();
        // Maps the rating onto price steps 0 to 15 and interpolates between neighbours. A rating
        // of 7550 becomes 75, then 11.25, so the price lies a quarter of the way from step 11 to
        // step 12. Step 15 is not interpolated, which keeps the lookup from asking for step 16.
        float m = float(a->GetRating() / 100) * 15.0f / 100.0f;
        int step = int(m);
        float fraction = m - float(step);
        float r = float(CurrencyLogic::GetPlayerValueStep(position, step));
        if (fraction > 0.0f && step < 15)
            r += (float(CurrencyLogic::GetPlayerValueStep(position, step + 1)) - r) * fraction;
        r = float(std::uint32_t(r));

        int peak = position == 0 ? 30 : position == 5 ? 27 : 28;
        int age = p->GetAge(today);
        float adjustment = 0.0f;
        // The adjustment is a percentage. With a peak of 28, age 31 gives k = -3 and -13.5; from
        // seven years past the peak it is a flat -30.
        if (age > peak) {
            int k = peak - age;
            adjustment = k <= -7 ? -30.0f : -(1.5f * float(k * k));
        } else if (age < 27) {
            // Youth adds value: age 21 gives k = 6 and 6 + 0.25 * 36 = 15 percent. From 27 up to
            // the peak age nothing is adjusted.
            int k = 27 - age;
            adjustment = float(k) + 0.25f * float(k * k);
        }
        if (adjustment != 0.0f) r = float(std::int64_t(r + r * adjustment * 0.01f));
        // A quarter is added when the head's byte is 1. The sign test comes first because a
        // negative head index must not be looked up.
        if (p->GetHeadIndex() >= 0 && GetHeadIndexByte(p->GetHeadIndex()) == 1) r += float(std::uint32_t(r / 4.0f));
        if (position != 5 && d != 1.0f) r = float(std::uint32_t(r * d));

        // This is the fractional age, unlike the whole years above. The curve below keeps c * w +
        // b percent of the price, and its pieces meet at their borders: position 0 holds 100
        // percent until 31, has 60 at 35 and stays at 20 from 39.
        float w = float(int(curveDay) - int(p->GetBirthDay())) / 365.25f;
        float c = 0.0f, b = 100.0f;
        if (position == 0) {
            if (w < 31) c = 0, b = 100;
            else if (w < 39) c = -10, b = 410;
            else c = 0, b = 20;
        } else if (position == 5) {
            if (w < 29) c = 0, b = 100;
            else if (w < 38) c = -10, b = 390;
            else if (w < 39) c = -5, b = 200;
            else c = 0, b = 5;
        } else {
            if (w < 30) c = 0, b = 100;
            else if (w < 39) c = -10, b = 400;
            else c = 0, b = 10;
        }
        float value = r * (c * w + b) / 100.0f;
        // The sign is tested first because converting a negative float to an unsigned integer is
        // undefined.
        m_PlayerValues[std::size_t(id)] = value > 0.0f ? std::uint32_t(value) : 0;
    }
}

// Reads the table left by CalculatePlayerValues; an id outside it is worth 0.
std::uint32_t StatsDatabase::GetPlayerValue(short player) const {
    if (player < 0 || player >= int(m_PlayerValues.size())) return 0;
    return m_PlayerValues[std::size_t(player)];
}

// Balances are unsigned 32-bit amounts throughout: a balance above 2^31
// (unlimited money, income added to it) is never read as negative.
void StatsDatabase::SetTeamBankBalance(short team, std::uint32_t amount) {
    if (team >= 0 && team < kMaxTeams) m_BankBalances[team] = amount;
}

void StatsDatabase::AddToTeamBankBalance(short team, std::uint32_t amount) {
    if (team < 0 || team >= kMaxTeams) return;
    CurrencyLogic::AddHeld(m_BankBalances[team], amount);
}

// The stored balance stops at 0 while the return value shows the shortfall: taking 150 from 100
// stores 0 and returns -50. An invalid team changes nothing and returns 0, the same answer as a
// balance spent exactly.
std::int64_t StatsDatabase::SubtractFromTeamBankBalance(short team, std::uint32_t amount) {
    if (team < 0 || team >= kMaxTeams) return 0;
    std::uint32_t& b = m_BankBalances[team];
    std::int64_t result = std::int64_t(b) - std::int64_t(amount);
    b = amount >= b ? 0 : b - amount;
    return result;
}

std::uint32_t StatsDatabase::GetTeamBankBalance(short team) const {
    return team >= 0 && team < kMaxTeams ? m_BankBalances[team] : 0;
}

// Resets every team. With a nonzero market state all get the default balance; otherwise each team
// gets its own initial balance and only the human team's depends on rewards.
void StatsDatabase::ClearTeamBankBalances() {
    if (TransfersMarket::m_transfersMarketState != 0) {
        for (std::uint32_t& b : m_BankBalances) b = CurrencyLogic::GetDefaultBankBalance();
        return;
    }
    short human = gpSeason->GetFirstHumanTeamId();
    for (short team = 0; team < kMaxTeams; ++team) {
        if (team != human) {
            // Unlimited money is tested before the grant, so while it is enabled the grant is not
            // used up.
            m_BankBalances[team] = CurrencyLogic::GetInitialBankBalance(team);
        } else if (gRewardHandler.IsEnabled(kRewardUnlimitedMoney)) {
            m_BankBalances[team] = 999999999;
        } else if (gRewardHandler.IsEnabled(kRewardMoneyGrant)) {
            m_BankBalances[team] = CurrencyLogic::ConvertToGameCurrency(200000000, true);
            // Switching the reward off here is what makes the grant one-off: the next reset falls
            // through to the default balance.
            gRewardHandler.DisableReward(kRewardMoneyGrant);
        } else {
            m_BankBalances[team] = CurrencyLogic::GetDefaultBankBalance();
        }
    }
}

// Moves a player in a fixed order: checks, squad records, money, then market status, history,
// tokens and match statistics. Every false return comes before any money moves. A from outside the
// team range means there is no seller, and then no team is credited. The fee is not compared with
// the buyer's balance, so a caller that cares must do so first.
bool StatsDatabase::TransferPlayer(short player, short from, short to, std::uint32_t fee, int shirtNumber) {
    const TeamStats* buyerRecord = to >= 0 && to < m_NumTeams ? GetTeamStats(to) : nullptr;
    if (!buyerRecord || from == to) return false;
    // A copy by value, because this is what goes back into the database if the seller's record
    // cannot be stored.
    const TeamStats originalBuyer = *buyerRecord;
    int freeSlot = -1;
    for (int s = 0; s < TeamStats::kSlots && freeSlot < 0; ++s)
        if (originalBuyer.GetSlot(s) == -1) freeSlot = s;
    // A full squad has no place for him: refused before anything moves.
    if (freeSlot < 0) {
        kvoPrintf("StatsDatabase::TransferPlayer: team %d has no free slot for player %d\n", to, player);
        return false;
    }
    const bool hasSeller = from >= 0 && from < m_NumTeams;

    // The player drops down the seller's squad first, so that his leaving
    // keeps the seller's line-up whole.
    if (hasSeller) {
        // This has to run before the seller's record is copied below; a copy taken earlier would
        // write the old squad order back.
        gMatchManager.InitHomeTeamForTransfers(from, false, false);
        gMatchManager.GetTeamManager(0).PlaceTransferredPlayer(player);
    }

    TeamStats seller = hasSeller ? *GetTeamStats(from) : TeamStats();
    TeamStats buyer = *GetTeamStats(to);
    if (hasSeller)
        for (int s = 0; s < TeamStats::kSlots; ++s)
            if (seller.GetSlot(s) == player) {
                seller.SetSlot(s, -1);
                seller.SetShirtNumber(s, 0);
            }

    // Only occupied slots count, so a number left behind in an empty slot does not block anyone.
    auto numberUsed = [&](int number) {
        for (int s = 0; s < TeamStats::kSlots; ++s)
            if (buyer.GetSlot(s) != -1 && buyer.GetShirtNumber(s) == number) return true;
        return false;
    };
    int number = shirtNumber;
    if (number == -1 || numberUsed(number)) {
        const AbilityStats* ability = GetPlayerAbilityStats(player);
        number = 0;
        // Number 1 is tried just for position 0; others start at 2. If 1, 2 and 3 are taken,
        // either gets 4. At most 25 other players hold numbers, so a free one is found well before
        // 98.
        for (int n = ability && ability->GetPosition() == 0 ? 1 : 2; n <= 98 && number == 0; ++n)
            if (!numberUsed(n)) number = n;
    }
    buyer.SetSlot(freeSlot, player);
    buyer.SetShirtNumber(freeSlot, number);

    // The buyer's record first: when the seller's then finds no room the
    // buyer's goes back, so the player is never in neither squad.
    if (!CustomiseTeamStats(to, buyer)) return false;
    if (hasSeller && !CustomiseTeamStats(from, seller)) {
        CustomiseTeamStats(to, originalBuyer);
        return false;
    }

    const short human = gpSeason->GetFirstHumanTeamId();
    if (hasSeller) AddToTeamBankBalance(from, fee);
    // The human team pays nothing while unlimited money is enabled. Otherwise a fee above the
    // balance empties it, as the subtraction stops at 0.
    if (!(to == human && gRewardHandler.IsEnabled(kRewardUnlimitedMoney))) SubtractFromTeamBankBalance(to, fee);
    if (m_AppliedMode) ApplyCustomisationsForQuickerSimulation();
    if (human >= 0) LoadHomeTeamFullData(human);

    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    market.SetPlayerTransferStatus(player, TransfersManager::STATUS_TRANSFERRED_THIS_SEASON);
    if (to == human && market.IsPlayerShortListed(player)) market.SetPlayerShortListed(player, false);
    // The test for human >= 0 matters when there is no human team: human and from could then both
    // be -1 and the move would be logged as the human's sale.
    if (human >= 0 && (to == human || from == human)) {
        TransferHistoryItem item;
        item.m_Player = player;
        item.m_OtherTeam = to == human ? from : to;
        item.m_Season = gpSeason->m_SeasonIndex;
        item.m_Bought = to == human ? 1 : 0;
        item.m_Fee = fee;
        market.AddTransferHistoryItem(item);
        if (to == human)
            TransfersManager::m_financialInfo.Record(FinancialInfo::TRANSFER_SPENDING, fee, false);
        else
            TransfersManager::m_financialInfo.Record(FinancialInfo::TRANSFER_INCOME, fee, true);
    }
    // Tokens for the human team's big signings.
    if (to == human) {
        int tokens = 0;
        // Both limits are strict and only the higher award is given, so a fee of exactly the
        // larger limit earns the smaller award.
        if (fee > CurrencyLogic::ConvertToGameCurrency(10000000, false))
            tokens = gRewardHandler.GetTokenAward(TOKENS_CAREER_SPEND_10_MILLION);
        else if (fee > CurrencyLogic::ConvertToGameCurrency(5000000, false))
            tokens = gRewardHandler.GetTokenAward(TOKENS_CAREER_SPEND_5_MILLION);
        // Fractions round up in the player's favour: 5 tokens with a bonus of 1.5 make 7.5 and pay
        // 8.
        const float scaled = float(tokens) * gRewardHandler.GetDifficultyBonus(gMatchData.m_Difficulty);
        if (scaled > 0.0f) gRewardHandler.AddTokens(int(std::ceil(scaled)));
    }
    // Only a player who already has match records gets one under his new team. The old ones are
    // removed first, so the new record is not deleted with them.
    if (gSeasonStatistics.GetPlayerMatchStatsPtr(unsigned(std::uint16_t(player)), 0xffff)) {
        gSeasonStatistics.RemovePlayerMatchStatsRecords(player);
        gSeasonStatistics.AddPlayerMatchStatsRecord(player, to);
    }
    return true;
}

namespace {
// The order is the stat index and must match kStatTextIds entry for entry: "Speed" is index 2 and
// its text id is 554.
const char* const kDisplayKeys[26] = {
    "Stamina",       "Strength",          "Speed",           "Acceleration",         "BallControl",
    "Dribbling",     "KickPower",         "PassingAccuracy", "PassingVision",        "ShootingAccuracy",
    "Finishing",     "Tackling",          "HeadingJump",     "HeadingAccuracy",      "WorkRate",
    "AttackingMindedness", "OffensivePositioning", "DefensivePositioning", "DecisionMaking", "AbilityWithOtherFoot",
    "Composure",     "InjuryResistance",  "ShotStopping",    "Agility",              "Handling",
    "CrossCatching"};
const int kStatTextIds[26] = {558, 559, 554, 555, 560, 561, 562, 563, 564, 556, 557, 567, 568,
                              569, 565, 574, 571, 570, 572, 566, 573, 575, 815, 816, 817, 818};
}  // namespace

// The match is exact, including case. A null key ends the loop before strcmp sees it and gives -1,
// which GetStatTextId in turn answers with -1.
int StatsDatabase::GetStatIndex(const char* key) {
    for (int i = 0; key && i < 26; ++i)
        if (std::strcmp(kDisplayKeys[i], key) == 0) return i;
    return -1;
}

int StatsDatabase::GetStatTextId(int stat) { return stat >= 0 && stat < 26 ? kStatTextIds[stat] : -1; }

// Orders teams by name without a leading club abbreviation, so "FC Alpha" sorts under A. Teams
// without a name come first and count as equal to each other, which keeps the ordering strict as
// std::sort requires.
bool AlphabeticalTeamSort::operator()(const short& a, const short& b) const {
    static const char* const kPrefixes[] = {"BSV ", "CA ", "CD ", "DSV ", "FC ", "FK ", "RCD ", "SC ", "SK ", "SV ", "UD "};
    const int chars = gStatsDatabase.GetSizes().teamNameChars;
    auto skipPrefix = [](const unsigned short* name) {
        if (!name) return name;
        for (const char* p : kPrefixes) {
            // The comparison stops at the first difference, and a name's terminating zero is one,
            // so short names are not read past their end. The prefix includes its space, and at
            // most one is removed.
            std::size_t n = std::strlen(p), i = 0;
            while (i < n && name[i] == static_cast<unsigned char>(p[i])) ++i;
            if (i == n) return name + n;
        }
        return name;
    };
    const unsigned short* na = skipPrefix(gStatsDatabase.GetTeamTeamName(a));
    const unsigned short* nb = skipPrefix(gStatsDatabase.GetTeamTeamName(b));
    if (!na || !nb) return na == nullptr && nb != nullptr;
    return unicmpi(na, nb, static_cast<unsigned short>(chars), true) < 0;
}
