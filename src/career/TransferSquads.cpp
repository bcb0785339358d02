// The buyer's side of the market: a squad read and measured, the greatest
// need turned into a search for candidates, the offer priced, the bidder
// chosen.
#include "career/TransferDecisions.h"

#include "foundation/MathUtil.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/MatchManager.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TeamManager.h"
#include "gamedata/records/CompDesc.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>
#include <cstring>

namespace {

// The skill ranges of the player search: {minimum, maximum} ratings, a
// maximum of 0 standing for 120.
const signed char kSkillRanges[5][2] = {{0, 29}, {30, 49}, {50, 69}, {70, 84}, {85, 0}};

// The integer division drops the last two digits before the value becomes a float, so a stored
// rating of 7899 counts as 78.
float RatingOf(const StaticPlayerData& p) { return float(std::uint8_t(p.m_Ability.GetRating() / 100)); }

}  // namespace

// Clears by raw bytes, so the struct must stay free of members that own memory. Players are then
// set to -1, since the rest of the code takes a negative id as an empty slot and 0 as a real
// player.
void SquadAnalysis::Clear() {
    std::memset(this, 0, sizeof *this);
    for (short& p : m_Players) p = -1;
}

// The shared seed moves on before n is looked at, so a call with 0 still uses up a step of the
// sequence. Otherwise the result lies between 0 and n - 1.
std::uint32_t TransferDecisions::RawDraw(std::uint32_t n) {
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    return n == 0 ? 0 : MathUtil::gLastSeed % n;
}

std::uint8_t TransferDecisions::GetGeneralPos(std::uint8_t p) {
    return p == 0 ? 0 : p <= 2 ? 1 : p <= 4 ? 2 : p == 5 ? 3 : 0;
}

std::uint8_t TransferDecisions::GetLineOfSlot(const SquadAnalysis& s, int slot) {
    const int d = s.m_Formation[0], m = s.m_Formation[1], a = s.m_Formation[2];
    if (slot == 0) return 0;
    if (slot < 1 + d) return 1;
    if (slot < 1 + d + m) return 2;
    if (slot < 1 + d + m + a) return 3;
    return 255;
}

unsigned TransferDecisions::AgeOf(short player) const {
    const PlayerStats* p = gStatsDatabase.GetPlayerStats(player);
    const int age = p != nullptr ? p->GetAge(gpSeason->GetCurrentDate()) : 0;
    return age > 0 ? unsigned(age) : 0u;
}

// Fills the squad by loading the team into the shared match manager, which replaces the home team
// held there. On false the squad is left cleared, so callers must stop.
bool TransferDecisions::ReadSquad(short team, SquadAnalysis& s) {
    s.Clear();
    if (team < 0 || team >= gStatsDatabase.GetNumTeams()) return false;
    gMatchManager.InitHomeTeamForTransfers(team, false, false);
    const TeamManager& tm = gMatchManager.GetTeamManager(0);
    int lines[3] = {tm.GetFormation().GetLineCount(0), tm.GetFormation().GetLineCount(1),
                    tm.GetFormation().GetLineCount(2)};
    // A squad read without a formation plays the usual four-four-two.
    if (lines[0] + lines[1] + lines[2] != 10 || lines[0] < 0 || lines[1] < 0 || lines[2] < 0) {
        // Later code walks slots 1 to 10 by these counts, so they must add up to ten outfield
        // players.
        lines[0] = 4;
        lines[1] = 4;
        lines[2] = 2;
    }
    for (int i = 0; i < 3; ++i) s.m_Formation[i] = std::uint8_t(lines[i]);
    for (int slot = 0; slot < 26; ++slot) {
        const StaticPlayerData* p = tm.GetPlayer(slot, true);
        // A skipped slot keeps what Clear gave it: player -1, rating 0 and age 0.
        if (p == nullptr || p->IsEmpty() || p->m_PlayerId >= gStatsDatabase.GetNumPlayers()) continue;
        s.m_Players[slot] = p->m_PlayerId;
        s.m_Positions[slot] = std::uint8_t(p->GetAbilityPosition());
        s.m_Ratings[slot] = RatingOf(*p);
        s.m_Ages[slot] = AgeOf(p->m_PlayerId);
    }
    return true;
}

// Needs a squad fresh from ReadSquad: the reserve counts are added to, not reset, so a second pass
// over the same squad would double them.
void TransferDecisions::AnalyseSquad(SquadAnalysis& s) {
    s.m_Analysed = 1;
    s.m_LineAverages[0] = s.m_Ratings[0];
    float outfield = 0.0f;
    int outfieldCount = 0, slot = 1;
    for (int line = 1; line <= 3; ++line) {
        float total = 0.0f;
        const int count = s.m_Formation[line - 1];
        // The slot index runs on from one line to the next. An empty starting slot adds a rating
        // of 0 but still counts in the divisor, so a gap pulls its line and the team average down.
        for (int k = 0; k < count && slot <= 10; ++k, ++slot) total += s.m_Ratings[slot];
        s.m_LineAverages[line] = count > 0 ? total / float(count) : 0.0f;
        outfield += total;
        outfieldCount += count;
    }
    // Weighted by players, not by lines: four at 70, four at 60 and two at 80 give 680 / 10 = 68,
    // where the mean of the three line averages would be 70.
    s.m_OutfieldAverage = outfieldCount > 0 ? outfield / float(outfieldCount) : 0.0f;
    for (int r = 11; r < 26; ++r) {
        // Vacant reserve places get a rating of -1 and stay out of the cover count of any line.
        if (s.m_Players[r] < 0) {
            s.m_Ratings[r] = -1.0f;
            s.m_Ages[r] = 0;
            continue;
        }
        const std::uint8_t line = GetGeneralPos(s.m_Positions[r]);
        s.m_ReserveLines[r - 11] = line;
        ++s.m_ReserveCounts[line];
    }
}

// Feeds one slot into the shared fuzzy inputs and reads the need back. The inputs must all be set
// before the output is asked for, and the squad must have been through AnalyseSquad.
float TransferDecisions::GetNeedForSlot(const SquadAnalysis& s, int slot) {
    std::uint8_t line;
    if (slot <= 10) {
        m_ratingVsTeamInput.Set(s.m_Ratings[slot] - s.m_OutfieldAverage);
        line = GetLineOfSlot(s, slot);
    } else {
        // A reserve is held to nine tenths of the outfield average: with an average of 70, one
        // rated 60 scores 60 - 63 = -3, where a starter would score -10.
        m_ratingVsTeamInput.Set(s.m_Ratings[slot] - 0.9f * s.m_OutfieldAverage);
        line = s.m_ReserveLines[slot - 11];
        m_lineCoverInput.Set(float(s.m_ReserveCounts[line & 3]));
    }
    m_lineVsTeamInput.Set((line < 4 ? s.m_LineAverages[line] : 0.0f) - s.m_OutfieldAverage);
    m_ageInput.Set(float(s.m_Ages[slot]));
    // Starters and reserves have separate rule systems. The 0.86 puts a reserve's need below an
    // equal one for a starter, and a reserve keeper takes both factors, 0.86 * 0.74, or about
    // 0.64.
    float need = slot <= 10 ? m_needSystem.WeightedSetOutput() : m_reserveNeedSystem.WeightedSetOutput() * 0.86f;
    if (line == 0) need *= 0.74f;
    return need;
}

// Keeps the largest need and describes the player wanted for it. Each new maximum overwrites line,
// starter flag and target together. If no need is above zero, the target rating stays at the 0
// left by Clear.
void TransferDecisions::FindMaxNeed(SquadAnalysis& s) {
    s.m_GreatestNeed = 0.0f;
    for (int slot = 0; slot < 26; ++slot) {
        if (s.m_Players[slot] < 0) continue;
        const float need = GetNeedForSlot(s, slot);
        // On a tie the earlier slot wins, and the negated test also turns away a result that is
        // not a number.
        if (!(need > s.m_GreatestNeed)) continue;
        s.m_GreatestNeed = need;
        if (slot <= 10) {
            const std::uint8_t line = GetLineOfSlot(s, slot);
            s.m_NeedIsForStarter = 1;
            s.m_NeedLine = line;
            // With an outfield average of 70 a new keeper should rate 77. For another line the
            // target is the better of the team average and that line's own, so a strong line is
            // not filled with weaker players.
            s.m_TargetRating = line == 0 ? s.m_OutfieldAverage * 1.1f
                                         : std::max(s.m_OutfieldAverage, s.m_LineAverages[line & 3]);
        } else {
            s.m_NeedIsForStarter = 0;
            s.m_NeedLine = s.m_ReserveLines[slot - 11];
            // A reserve is sought below team level, 61.6 for an average of 70. A draw of 0 out of
            // 100 lifts the search to a starter's standard.
            s.m_TargetRating = s.m_OutfieldAverage * 0.88f;
            if (MathUtil::IntFastRand(100) == 0)
                s.m_TargetRating = std::max(s.m_OutfieldAverage, s.m_LineAverages[s.m_NeedLine & 3]);
        }
    }
}

// Gives the share of the league season gone, in percent, from the earliest start to the latest end
// among the team's leagues. With start 40, end 280 and today 100 it is 60 / 240, or 25. Before the
// start it is negative.
float TransferDecisions::GetSeasonProgress(short team) const {
    const std::vector<Competition*> leagues = gpSeason->GetTeamsLeagueCompetitions(unsigned(team));
    int start = -1, end = -1;
    for (const Competition* c : leagues) {
        const CompDesc* desc = c->GetDesc();
        if (desc == nullptr || desc->GetNumRounds() == 0) continue;
        const int first = desc->GetRound(0)->m_StartDay, last = desc->GetRound(desc->GetNumRounds() - 1)->m_EndDay;
        start = start < 0 ? first : std::min(start, first);
        end = std::max(end, last);
    }
    if (start < 0) return 0.0f;
    const int today = gpSeason->GetTodayIndex();
    // A finished season counts as 0, and the second test keeps the division below from a zero
    // span.
    if (today > end || end == start) return 0.0f;
    return float(today - start) / float(end - start) * 100.0f;
}

// Leaves its result in m_desireOutput instead of returning it. The candidate rating set must
// already be defined around this squad's target, and the age input is the one GetNeedForSlot also
// writes, so need has to be worked out first.
void TransferDecisions::EvaluateDesire(const SquadAnalysis& s, short player, float rating) {
    m_candidateRatingInput.Set(rating);
    m_ageInput.Set(float(AgeOf(player)));
    m_needInput.Set(s.m_GreatestNeed);
    // Without an output set the desire is 0, and FindCandidate then picks nobody, as it accepts
    // only values above 0.
    if (m_desireHigh != nullptr)
        m_desireSystem.WeightedAverageOutput(*m_desireHigh);
    else
        m_desireOutput.m_Result = 0.0f;
}

namespace {

float PlayerRating(short player) {
    const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(player);
    return a != nullptr ? float(std::uint8_t(a->GetRating() / 100)) : 0.0f;
}

}  // namespace

// Runs the whole chain for one player and team. The order matters: the target rating comes from
// FindMaxNeed, and the rating set is built from it before the desire is evaluated.
float TransferDecisions::GetDesire(short player, short team) {
    const float rating = PlayerRating(player);
    SquadAnalysis s;
    if (!ReadSquad(team, s)) return 0.0f;
    m_seasonProgressInput.Set(GetSeasonProgress(team));
    AnalyseSquad(s);
    FindMaxNeed(s);
    // The set is placed around the target with 8 points to either side: a target of 70 gives 62
    // and 78.
    m_candidateRatingSet->Define(s.m_TargetRating, s.m_TargetRating - 8.0f, s.m_TargetRating + 8.0f);
    EvaluateDesire(s, player, rating);
    return m_desireOutput.m_Result;
}

// Returns the offer level as a percentage of the player's value, which callers multiply out. The
// slot is the player's place in the human team's squad; outside that range there is no bid history
// to draw on.
float TransferDecisions::EvaluateFinance(const SquadAnalysis& s, short player, int slot, short buyer) {
    const std::uint32_t value = gStatsDatabase.GetPlayerValue(player);
    m_bidCountInput.Set(1.0f);
    if (slot < 0 || slot >= TransfersManager::kHumanSlots) {
        m_starterInput.Set(s.m_NeedIsForStarter ? 1.0f : 0.0f);
        m_offerPercentInput.Set(s.m_NeedIsForStarter ? 150.0f : 75.0f);
    } else {
        const PlayerPrevBidInfo& prev = TransfersManager::m_playerPrevBidInfo[slot];
        m_bidCountInput.Set(float(prev.m_BidCount));
        if (prev.m_BidCount > 0) {
            // A repeat bid starts from the last one plus 3 points for each bid made. A last bid of
            // 900000 on a value of 1000000, with two bids, gives 90 + 6 = 96.
            m_offerPercentInput.Set((value > 0 ? float(prev.m_LastBid) / float(value) * 100.0f : 0.0f) +
                                    float(prev.m_BidCount) * 3.0f);
            m_starterInput.Set(slot <= 10 ? 1.0f : 0.0f);
        } else if (slot >= 11) {
            m_starterInput.Set(0.0f);
            m_offerPercentInput.Set(75.0f);
        } else {
            m_starterInput.Set(1.0f);
            m_offerPercentInput.Set(85.0f + float(MathUtil::IntFastRand(20)));
        }
    }
    m_needInput.Set(s.m_GreatestNeed);
    const std::uint32_t balance = gStatsDatabase.GetTeamBankBalance(buyer);
    // Without money the player's value is out of all proportion to it.
    m_valueToBalanceInput.Set(balance > 0 ? float(value) / float(balance) * 100.0f : 100000.0f);
    m_listedInput.Set(m_Records.GetPlayerTransferStatus(player) == TransfersManager::STATUS_LISTED ? 1.0f : 0.0f);
    m_ageInput.Set(float(AgeOf(player)));
    return m_financeSystem.WeightedSetOutput();
}

int TransferDecisions::GetSkillRangeIndex(float rating) {
    // The fraction is cut off first, so 69.8 becomes 69 and falls in the third range. The
    // whole-number ranges therefore leave no gap between 69 and 70.
    const int r = int(static_cast<signed char>(int(rating)));
    for (int i = 0; i < 5; ++i) {
        const int hi = kSkillRanges[i][1] == 0 ? 120 : kSkillRanges[i][1];
        if (kSkillRanges[i][0] <= r && r <= hi) return i;
    }
    return 4;
}

// These criteria live in the season object and are separate from those of the statistics database,
// which FindCandidate resets for its own search.
void TransferDecisions::ResetSearchCriteria() {
    const std::uint16_t values[7] = {5, 8, 5, 0, 0, 0, 0};
    for (int i = 0; i < 7; ++i) gpSeason->m_TransferSearchCriteria[i] = values[i];
}

// Approach mode 0 searches the database, any other mode looks only through the human team's squad.
// Returns -1 for nobody. For the human team as buyer it returns 0 and leaves desire as the caller
// set it, so callers must test desire as well as the result.
short TransferDecisions::FindCandidate(const SquadAnalysis& s, short buyer, float& desire, bool listedOnly) {
    const std::uint32_t budget = gStatsDatabase.GetTeamBankBalance(buyer);
    short best = -1;
    float bestDesire = 0.0f;
    bool keeper = true;
    const short human = TransfersMarket::GetPlayer1TeamId();
    std::vector<short> candidates;
    if (m_approachMode == 0) {
        // The criteria are shared by every search, so values left by an earlier one must go before
        // new ones are set.
        gStatsDatabase.ResetSearchCriteria();
        StatsDatabase::SearchCriteria& c = gStatsDatabase.GetSearchCriteria();
        c.positionGroup = static_cast<signed char>(s.m_NeedLine);
        c.ratingRange = static_cast<signed char>(GetSkillRangeIndex(s.m_TargetRating));
        c.exclusion = 1;
        c.searchingTeam = buyer;
        if (listedOnly) c.transferStatus = 1;
        // Draws 21 to 99 keep the search to teams in the buyer's country, 79 cases in 100; the
        // rest search without a team list.
        if (RawDraw(100) >= 21) {
            std::vector<short>& teams = gStatsDatabase.GetSearchTeamList();
            teams.clear();
            for (std::uint16_t t : gpSeason->GetAllTeamsInTeamsCountry(std::uint16_t(buyer))) teams.push_back(short(t));
            c.teamListMode = 1;
            c.team = -1;
        }
        const std::vector<short> found = gStatsDatabase.Search(m_Eligible.get());
        if (found.empty()) return -1;
        if (buyer == human) return 0;
        m_candidateRatingSet->Define(s.m_TargetRating, s.m_TargetRating - 8.0f, s.m_TargetRating + 8.0f);
        // Picks are made with replacement, so a short result list yields repeats. These do no
        // harm, because a player must beat the best desire so far to replace it.
        for (int pick = 0; pick < 101; ++pick) candidates.push_back(found[MathUtil::IntFastRand(unsigned(found.size()))]);
    } else {
        if (buyer == human) return 0;
        m_candidateRatingSet->Define(s.m_TargetRating, s.m_TargetRating - 8.0f, s.m_TargetRating + 8.0f);
        const TeamStats* t = gStatsDatabase.GetTeamStats(human);
        for (int slot = 0; t != nullptr && slot < TeamStats::kSlots; ++slot) {
            const short p = t->GetSlot(slot);
            if (p < 0 || p >= gStatsDatabase.GetNumPlayers()) continue;
            // A team does not come back for a player of the human squad it has already bid for.
            if (TransfersManager::m_playerPrevBidInfo[slot].HasBiddingTeam(buyer)) continue;
            const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(p);
            if (a == nullptr || GetGeneralPos(std::uint8_t(a->GetPosition())) != s.m_NeedLine) continue;
            candidates.push_back(p);
        }
    }
    for (short p : candidates) {
        const float rating = PlayerRating(p);
        // Ratings too far from the target are dropped before the costlier desire evaluation.
        if (!(m_candidateRatingSet->GetMembership(rating) > 0.001f)) continue;
        if (gStatsDatabase.GetPlayerValue(p) > budget) continue;
        if (p < 0 || p >= gStatsDatabase.GetNumPlayers()) continue;
        if (m_Records.GetPlayerTransferStatus(p) == TransfersManager::STATUS_TRANSFERRED_THIS_SEASON) continue;
        EvaluateDesire(s, p, rating);
        const float d = m_desireOutput.m_Result;
        if (d > bestDesire) {
            best = p;
            bestDesire = d;
            const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(p);
            keeper = a != nullptr && a->GetPosition() == 0;
        }
    }
    // Only approaches to the human squad have this floor, a little higher for a keeper than for an
    // outfield player. It returns before desire is written.
    if (m_approachMode == 1 && bestDesire < (keeper ? 0.35f : 0.32f)) return -1;
    desire = bestDesire;
    return best;
}

// The season's match record takes precedence, and the database's team is used when there is none.
// The cast through 16 bits keeps a negative id from widening into a huge number.
short TransferDecisions::TeamOfPlayer(short player) const {
    if (const PlayerMatchStats* r = gSeasonStatistics.GetPlayerMatchStatsPtr(unsigned(std::uint16_t(player)), 0xffff))
        return short(r->GetTeamId());
    return gStatsDatabase.GetPlayersTeam(player);
}

// Unlike TeamOfPlayer this has no fallback: a player without a season record belongs to no team
// here.
bool TransferDecisions::OfTeam(short player, short team) const {
    const PlayerMatchStats* r = gSeasonStatistics.GetPlayerMatchStatsPtr(unsigned(std::uint16_t(player)), 0xffff);
    return team >= 0 && r != nullptr && r->GetTeamId() == unsigned(team);
}

// Limits how far an offer may exceed the value, more tightly the larger the offer. If the
// converted limit is 60 million and the draw 4, an offer of 30 million on a value of 10 million
// gives a cap of 60 / 30 * 6 - 1 = 11 percent, so the offer falls to 11.1 million.
std::uint32_t TransferDecisions::CapMarkup(std::uint32_t offer, std::uint32_t value) {
    const float k = float(MathUtil::IntFastRand(12));
    if (offer == 0 || value == 0) return offer;
    const float cap = float(CurrencyLogic::ConvertToGameCurrency(60000000, true)) / float(offer) * (k + 2.0f) - 1.0f;
    const float markup = (float(offer) - float(value)) / float(value) * 100.0f;
    if (cap <= markup) offer = std::uint32_t(float(value) + float(value) / 100.0f * cap);
    return offer;
}

// One team's turn in the market, from reading its squad to recording a bid. A result of 1 does not
// mean that a bid was made, as several exits without one return it too; ms_Counts.bids counts the
// real ones.
int TransferDecisions::TeamLooksForPlayer(short team) {
    if (IsTeamWithTooManyPlayers(team) || m_Records.TeamHasBid(team)) return 0;
    SquadAnalysis s;
    if (!ReadSquad(team, s)) return 0;
    m_seasonProgressInput.Set(GetSeasonProgress(team));
    m_teamRatingInput.Set(float(gStatsDatabase.GetTeamRating(team)));
    AnalyseSquad(s);
    FindMaxNeed(s);
    // Keeps ambition within reach: an average of 70 beside a line averaging 85 gives a target of
    // 80, not 85.
    s.m_TargetRating = std::min(s.m_TargetRating, s.m_OutfieldAverage + 10.0f);
    if (s.m_TargetRating > 100.0f) s.m_TargetRating = 90.0f;
    if (s.m_TargetRating <= 8.0f) return 1;
    if (s.m_GreatestNeed < 510.0f) return 0;

    float desire = 0.0f;
    short candidate;
    if (m_approachMode == 1) {
        candidate = FindCandidate(s, team, desire, false);
    } else {
        candidate = FindCandidate(s, team, desire, true);
        // Listed players are tried first, and the wider search runs only if none of them is wanted
        // enough.
        if (candidate == -1 || desire < 0.3f) candidate = FindCandidate(s, team, desire, false);
    }
    if (candidate == -1) return 0;
    if (desire < 0.3f) return 1;

    const short human = TransfersMarket::GetPlayer1TeamId();
    int slot = -1;
    if (const TeamStats* h = human >= 0 ? gStatsDatabase.GetTeamStats(human) : nullptr)
        for (int k = 0; k < TeamStats::kSlots && slot < 0; ++k)
            if (h->GetSlot(k) == candidate) slot = k;
    const short seller = TeamOfPlayer(candidate);
    // The check includes its limit, so a seller with 18 players or fewer is left alone.
    if (seller < 0 || IsTeamWithTooFewPlayers(seller, 18)) return 0;

    const std::uint32_t value = gStatsDatabase.GetPlayerValue(candidate);
    const float level = EvaluateFinance(s, candidate, slot, team);
    const float g = m_approachMode == 1 ? 1.0f : 1.0f + float(MathUtil::IntFastRand(6)) / 10.0f;
    // A level of 90 on a value of 1000000 with a factor of 1.2 makes 1080000. The floor at 0
    // matters because a negative float must not be converted to an unsigned number.
    std::uint32_t offer = std::uint32_t(std::max(0.0f, level / 100.0f * float(value) * g));
    if (slot >= 0 && TransfersManager::m_playerPrevBidInfo[slot].m_BoostNeeded) offer += GetOfferBoost(offer);
    // Done in signed 64 bits, since an unsigned subtraction would wrap to a large positive number
    // when the offer exceeds the balance.
    if (std::int64_t(gStatsDatabase.GetTeamBankBalance(team)) - std::int64_t(offer) < 0) return 1;
    offer = CapMarkup(offer, value);
    if (seller == human) offer = CurrencyLogic::RoundMonetaryValue(offer);
    if (slot >= 0) {
        PlayerPrevBidInfo& prev = TransfersManager::m_playerPrevBidInfo[slot];
        // After five bids for a player of the human squad no more are made. The test comes before
        // the history is changed, so a dropped offer leaves no trace in it.
        if (prev.m_BidCount >= 5) return 1;
        prev.SetLastBid(offer, false);
        prev.SetLastTeam(team);
    }
    if (m_Records.AddBid(Bid(candidate, seller, team, offer, offer)) != nullptr) ++ms_Counts.bids;
    return 1;
}

// Returns only the amount to add. The percentage falls evenly from 75 for a tiny offer to 10 at
// the cap, plus a draw of 0 to 15. At half the cap with a draw of 5 it is 42.5 + 5 = 47.5 percent
// of the offer.
std::uint32_t TransferDecisions::GetOfferBoost(std::uint32_t offer) {
    const float cap = float(CurrencyLogic::ConvertToGameCurrency(20000000, false));
    const float low = float(offer) > cap ? 10.0f : 75.0f - 65.0f * float(offer) / cap;
    const float r = float(RawDraw(16));
    return std::uint32_t(float(offer) * (low + r) / 100.0f);
}

// Prices a bid by the same steps as TeamLooksForPlayer but records nothing, neither the bid nor
// the history. A return of 0 means the team will not bid.
std::uint32_t TransferDecisions::GetBidForPlayer(short team, short player, int slot, float minimumDesire) {
    if (team < 0 || player < 0 || player >= gStatsDatabase.GetNumPlayers()) return 0;
    const float rating = PlayerRating(player);
    const std::uint32_t value = gStatsDatabase.GetPlayerValue(player);
    const std::uint32_t budget = gStatsDatabase.GetTeamBankBalance(team);
    SquadAnalysis s;
    if (!ReadSquad(team, s)) return 0;
    m_teamRatingInput.Set(float(gStatsDatabase.GetTeamRating(team)));
    m_seasonProgressInput.Set(GetSeasonProgress(team));
    AnalyseSquad(s);
    FindMaxNeed(s);
    m_candidateRatingSet->Define(s.m_TargetRating, s.m_TargetRating - 8.0f, s.m_TargetRating + 8.0f);
    if (!(m_candidateRatingSet->GetMembership(rating) > 0.001f) || value > budget) return 0;
    EvaluateDesire(s, player, rating);
    // The caller decides how keen the team must be, where TeamLooksForPlayer uses a fixed 0.3.
    if (m_desireOutput.m_Result < minimumDesire) return 0;
    const float level = EvaluateFinance(s, player, slot, team);
    std::uint32_t offer =
        std::uint32_t(std::max(0.0f, level / 100.0f * float(value) * (1.0f + float(MathUtil::IntFastRand(6)) / 10.0f)));
    if (std::int64_t(budget) - std::int64_t(offer) < 0) return 0;
    offer = CapMarkup(offer, value);
    return CurrencyLogic::RoundMonetaryValue(offer);
}

// Draws teams at random until one may bid, starting either from the given list or from the whole
// database. Returns -1 when the draws run out.
short TransferDecisions::SelectBiddingTeam(short seller, std::vector<short> teams, std::uint8_t chance, int slot,
                                           short player) {
    const int numTeams = gStatsDatabase.GetNumTeams();
    const short human = TransfersMarket::GetPlayer1TeamId();
    // A higher chance makes the list less likely: with 30, draws 30 to 99 use it. An empty list
    // must never be used, as there would be nothing to pick from.
    bool listMode = RawDraw(100) >= chance && !teams.empty();
    int listPicks = 0;
    // Four draws per team of the database, then nobody bids.
    for (long draws = 0; draws < 4L * numTeams; ++draws) {
        short team;
        if (listMode) {
            team = teams[MathUtil::IntFastRand(unsigned(teams.size()))];
            // The hundredth pick from the list is itself discarded, and the remaining draws go to
            // the whole database.
            if (++listPicks >= 100) {
                listMode = false;
                continue;
            }
        } else {
            team = short(MathUtil::IntFastRand(unsigned(numTeams)));
            // Without a particular player the refusal is judged by the human team's country, with
            // -1 if there is no such team.
            const bool refused =
                player == -1 ? m_Records.IsCountryMoveRefused(team, [&] {
                    const TeamStats* h = human >= 0 ? gStatsDatabase.GetTeamStats(human) : nullptr;
                    return h != nullptr ? int(h->GetCountry()) : -1;
                }())
                             : m_Records.IsMoveRefused(team, player);
            // Teams on the list are passed over here, so this branch yields only outsiders.
            if (refused || std::find(teams.begin(), teams.end(), team) != teams.end()) continue;
        }
        if (slot >= 0 && slot < TransfersManager::kHumanSlots &&
            TransfersManager::m_playerPrevBidInfo[slot].HasBiddingTeam(team))
            continue;
        if (team == seller || team == human || IsTeamWithTooManyPlayers(team) || m_Records.TeamHasBid(team)) continue;
        return team;
    }
    return -1;
}

namespace {

// Counts occupied slots wherever they lie, so gaps do not matter. An unknown team counts as 0 and
// thus as having too few players.
int SquadCount(short team) {
    const TeamStats* t = gStatsDatabase.GetTeamStats(team);
    if (t == nullptr) return 0;
    int n = 0;
    for (int s = 0; s < TeamStats::kSlots; ++s) n += t->GetSlot(s) != -1 ? 1 : 0;
    return n;
}

}  // namespace

bool TransferDecisions::IsTeamWithTooFewPlayers(short team, std::uint8_t n) const { return SquadCount(team) <= n; }

bool TransferDecisions::IsTeamWithTooManyPlayers(short team) const { return SquadCount(team) >= TeamStats::kSlots; }

// Returns 0 both for the player in slot 0 and for one not found. Like ReadSquad it replaces the
// home team in the shared match manager.
int TransferDecisions::GetPlayerSquadNumber(short player) const {
    const short human = TransfersMarket::GetPlayer1TeamId();
    if (human < 0) return 0;
    gMatchManager.InitHomeTeamForTransfers(human, false, false);
    const TeamManager& tm = gMatchManager.GetTeamManager(0);
    for (int slot = 0; slot < 26; ++slot)
        if (const StaticPlayerData* p = tm.GetPlayer(slot, true); p != nullptr && p->m_PlayerId == player) return slot;
    return 0;
}
