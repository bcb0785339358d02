// The seller's side of the market (the answer to a bid, the listings), the
// market's set-up at a career's start and the market's day.
#include "career/TransferDecisions.h"

#include "foundation/MathUtil.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/records/CompDesc.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>

// The bid passes at 70 per cent of the player's value or more: for a value of 1000000, 750000
// passes and 650000 does not. Double holds each 32-bit amount exactly, which float would not.
bool TransferDecisions::IsBidAcceptableByRatio(std::uint32_t value, std::uint32_t offer) {
    return double(offer) >= 0.7 * double(value);
}

// Asks for a random premium over the value, and a larger one for cheaper players. If the converted
// amount equals the value, a draw of 1 asks for 0 per cent and a draw of 10 for 9 per cent; for a
// player worth twice that amount a draw of 10 asks for only 4.
bool TransferDecisions::IsBidAcceptableByChance(std::uint32_t value, std::uint32_t offer) {
    // The value divides twice below, so a player worth nothing is refused here.
    if (value == 0) return false;
    const float r = float(1 + MathUtil::IntFastRand(10));
    const float v = float(CurrencyLogic::ConvertToGameCurrency(60000000, true)) / float(value) * r - 1.0f;
    // The left side stays above -1, so an offer one per cent or more under the value fails
    // whatever is drawn.
    return v <= (float(offer) - float(value)) / float(value) * 100.0f;
}

// Reads the strengths the rules hold from the system's last evaluation, so the caller must run
// Defuzzify on this bid or player first. The result is the rule's number, or 255 when none of the
// given rules fired.
std::uint8_t TransferDecisions::StrongestReason(const FuzzySystem& system, const std::uint8_t* rules,
                                                int count) const {
    std::uint8_t reason = 255;
    float best = 0.0f;
    for (int i = 0; i < count; ++i) {
        // A rule number past the end of the loaded system is skipped, so GetRule is not asked for
        // a rule that does not exist.
        if (rules[i] >= system.GetRuleCount()) continue;
        const float s = system.GetRule(rules[i]).m_Strength;
        // The comparison is strict, so of two equally strong rules the one earlier in the list
        // gives the reason.
        if (s > 0.0f && s > best) {
            best = s;
            reason = rules[i];
        }
    }
    return reason;
}

// A low result is a high place: 0 is the top and 99 means unranked. The place is sought in the
// team's own rankings, with the lists chosen by the general position g.
std::uint8_t TransferDecisions::GetStatRank(short player, int g, short team) const {
    const BasicPlayerMatchStats* basic = gSeasonStatistics.GetBasicPlayerMatchStats(unsigned(std::uint16_t(player)));
    if (basic == nullptr || !basic->HasRecords()) return 99;
    const PlayerMatchStats summed = gSeasonStatistics.GetPlayerMatchStats(unsigned(std::uint16_t(player)),
                                                                          std::uint16_t(team));
    // A player needs at least 450 minutes for this team before his figures count.
    if (summed.GetStatByType(PlayerMatchStats::STAT_MINUTES) <= 449) return 99;
    // Gives the zero-based place in one ranking, or 99 when the player is not in its first
    // maxCount entries.
    auto place = [&](unsigned maxCount, unsigned category) -> int {
        const std::vector<PlayerRanking> ranking =
            gSeasonStatistics.GetPlayerRankings(maxCount, category, 2, unsigned(std::uint16_t(team)));
        for (std::size_t i = 0; i < ranking.size(); ++i)
            if (ranking[i].m_PlayerId == std::uint16_t(player)) return int(i);
        return 99;
    };
    switch (g) {
        case 0: return std::uint8_t(place(5, 18));
        // For defenders a place anywhere in the list counts as the top one; the exact place is
        // dropped.
        case 1: return place(8, 6) != 99 ? 0 : 99;
        // The best of three lists counts, so places 5, 99 and 2 give 2.
        case 2: return std::uint8_t(std::min({place(8, 4), place(8, 2), place(8, 5)}));
        case 3: return std::uint8_t(std::min(place(8, 3), place(8, 1)));
        default: return 0;
    }
}

namespace {

int AbilitySum(short player) {
    const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(player);
    // A player without an ability record sums to 0, so GetStanding places him below anyone with a
    // higher sum.
    return a != nullptr ? (a->m_Bytes[4] + a->m_Bytes[18]) & 0xff : 0;
}

}  // namespace

// The share of squad mates who are not better than the player, from 0 to 100. With 20 others of
// whom 5 have a higher ability sum, he stands at 75.
float TransferDecisions::GetStanding(const SquadAnalysis& s, short player) const {
    const int mine = AbilitySum(player);
    int others = 0, above = 0;
    for (short p : s.m_Players) {
        if (p < 0 || p == player) continue;
        ++others;
        // Only a strictly higher sum counts against him, so equals do not lower his standing.
        above += AbilitySum(p) > mine ? 1 : 0;
    }
    // Alone in his squad he stands at its top.
    if (others == 0) return 100.0f;
    return 100.0f - float(above) / float(others) * 100.0f;
}

// Fills the crisp inputs from the seller's squad, finances and league, runs the bid system on
// them, and lets its score choose which acceptance test the offer must pass. The inputs are
// members shared with the other decisions, so nothing else may be evaluated between setting them
// and reading the result. A refusal before the evaluation leaves score unwritten, and reason too
// except in the case of missing cover.
bool TransferDecisions::DecideOnBid(const Bid& bid, float* score, std::uint8_t* reason, bool detailed) {
    const short seller = bid.m_Seller, player = bid.m_Player;
    const bool club = gStatsDatabase.IsClubTeam(seller);
    // The squad minimum binds clubs only; other sellers go on with fixed values for several squad
    // and money inputs below.
    if (seller < 0 || (club && IsTeamWithTooFewPlayers(seller, 18))) return false;
    // A player who has already moved this season is not sold again.
    if (m_Records.GetPlayerTransferStatus(player) == TransfersManager::STATUS_TRANSFERRED_THIS_SEASON) return false;
    SquadAnalysis s;
    if (!ReadSquad(seller, s)) return false;
    m_teamRatingInput.Set(float(gStatsDatabase.GetTeamRating(seller)));
    m_seasonProgressInput.Set(GetSeasonProgress(seller));

    int slot = -1;
    for (int k = 0; k < 26 && slot < 0; ++k)
        if (s.m_Players[k] == player) slot = k;
    // A bid for a player the seller does not hold cannot be answered.
    if (slot < 0) return false;
    const std::uint8_t p = s.m_Positions[slot], g = GetGeneralPos(p);
    // The player himself is left out of samePosition and sameLine, so they tell what the seller
    // would have left after the sale; n includes him.
    int n = 0, samePosition = 0, sameLine = 0;
    for (int k = 0; k < 26; ++k) {
        if (s.m_Players[k] < 0) continue;
        ++n;
        if (k == slot) continue;
        samePosition += s.m_Positions[k] == p ? 1 : 0;
        sameLine += GetGeneralPos(s.m_Positions[k]) == g ? 1 : 0;
    }
    m_squadSizeInput.Set(club ? float(n) : 22.0f);
    const float linePlaces = g == 0 ? 1.0f : float(s.m_Formation[g - 1]);
    if (!club) {
        m_linePlacesInput.Set(0.6f);
    } else if (sameLine > 0) {
        // Formation places per remaining man of the line: four places and eight men left give 0.5,
        // and a higher figure means a thinner line.
        m_linePlacesInput.Set(linePlaces / float(sameLine));
    } else {
        // With nobody left in the line the ratio would divide by zero, so the input takes the top
        // of its variable's range, the most severe shortage it can express.
        const FuzzyVariable* places = m_bidSystem.GetVariable(6);
        m_linePlacesInput.Set(places != nullptr ? places->m_Maximum : linePlaces);
    }
    m_samePositionInput.Set(club ? float(samePosition) : 1.0f);

    AnalyseSquad(s);
    if (slot <= 10) {
        const std::uint8_t line = GetLineOfSlot(s, slot);
        const int cover = line < 4 ? s.m_ReserveCounts[line] : 0;
        // A club does not sell a starter whose line has no reserve, whatever the offer. This is
        // settled before any rule runs, so 99 stands in for a rule number as the reason.
        if (cover <= 0 && club) {
            if (detailed && reason != nullptr) *reason = 99;
            return false;
        }
        m_lineCoverInput.Set(float(cover));
    } else {
        // The mask keeps the stored line within the four entries of m_ReserveCounts.
        m_lineCoverInput.Set(float(s.m_ReserveCounts[s.m_ReserveLines[slot - 11] & 3]));
    }
    // The need depends on the squad's analysis, so this has to follow AnalyseSquad.
    m_needInput.Set(GetNeedForSlot(s, slot));

    // Successive evaluations for one player form a run, whoever is bidding; a different player
    // starts a new run at 0. On a first bid the last offer is set to the bid itself, so the
    // increase computed below is 0 per cent.
    if (m_Records.m_LastEvaluatedPlayer == player) {
        ++m_Records.m_EvaluationsInARow;
    } else {
        m_Records.m_EvaluationsInARow = 0;
        m_Records.m_LastEvaluatedPlayer = player;
        m_Records.m_LastOffer = bid.m_Offer;
    }
    // The previous offer has to be taken before this bid overwrites it, or the increase would come
    // out as 0 each time.
    const std::uint32_t previousOffer = m_Records.m_LastOffer;
    m_Records.m_LastOffer = bid.m_Offer;

    const std::uint32_t value = gStatsDatabase.GetPlayerValue(player);
    // Both amounts are needed for the percentages below. The run above has already counted this
    // bid even when it is turned away here.
    if (value == 0 || bid.m_Offer == 0) return false;
    // After an offer under the value, the next increase is measured from the value. With a value
    // of 1000, an offer of 800 followed by 1100 counts as a rise of 10 per cent, not 37.5.
    if (bid.m_Offer < value) m_Records.m_LastOffer = value;

    m_bidCountInput.Set(float(m_Records.m_EvaluationsInARow));
    m_offerIncreaseInput.Set(previousOffer > 0 ? (float(bid.m_Offer) - float(previousOffer)) / float(previousOffer) * 100.0f
                                               : 0.0f);
    m_offerToValueInput.Set(float(bid.m_Offer) / float(value) * 100.0f);
    m_starterInput.Set(slot <= 10 ? 1.0f : 0.0f);
    m_ratingVsTeamInput.Set(s.m_Ratings[slot == 0 ? 1 : slot] - s.m_OutfieldAverage);
    if (club) {
        const std::uint32_t initial = CurrencyLogic::GetInitialBankBalance(seller);
        // Wealth is the present balance against the club's initial one, capped at 2: 30 million
        // against an initial 20 gives 1.5. A club with no initial balance counts as 2, which also
        // avoids the division by zero.
        const float wealth = initial > 0 ? float(gStatsDatabase.GetTeamBankBalance(seller)) / float(initial) : 2.0f;
        m_sellerWealthInput.Set(std::min(wealth, 2.0f));
    } else {
        m_sellerWealthInput.Set(1.0f);
    }
    m_standingInput.Set(GetStanding(s, player));
    m_listedInput.Set(m_Records.GetPlayerTransferStatus(player) == TransfersManager::STATUS_LISTED ? 1.0f : 0.0f);
    // Only a bid from the human's team looks up the player's rank; other bidders get the unranked
    // 99. The factor stretches a keeper's five places, 0 to 4, over 0 to 7, the range the
    // eight-place lists give the other positions.
    if (bid.m_Bidder == TransfersMarket::GetPlayer1TeamId())
        m_statRankInput.Set(float(GetStatRank(player, g, seller)) * (g == 0 ? 1.75f : 1.0f));
    else
        m_statRankInput.Set(99.0f);

    // Where the seller and the bidder stand in the human's league.
    const Competition* l = gpSeason->GetTeamsLeagueCompetition(unsigned(seller));
    const Competition* b = gpSeason->GetTeamsLeagueCompetition(unsigned(bid.m_Bidder));
    const Competition* h = gpSeason->GetHumansMainCompetition();
    // Both inputs keep this middle value unless the seller plays in the human's league.
    m_sellerLeaguePositionInput.Set(50.0f);
    m_leagueGapInput.Set(50.0f);
    // The cast to CompHuman below relies on IsHumanComp having been checked here, and GetRound(0)
    // on there being at least one round.
    if (l != nullptr && l == h && h->IsHumanComp() && h->GetDesc() != nullptr && h->GetDesc()->GetNumRounds() > 0) {
        const int t = h->GetDesc()->GetRound(0)->m_NumTeams;
        const auto& league = static_cast<const CompHuman&>(*h);
        // With a single team, t - 1 would be zero in the divisions below.
        if (t > 1) {
            const int sellerPlace = league.GetLeaguePosition(unsigned(seller));
            // The place becomes a percentage of the table: in a league of 20, place 19 gives 100.
            m_sellerLeaguePositionInput.Set(float(sellerPlace) / float(t - 1) * 100.0f);
            if (b == l)
                m_leagueGapInput.Set(
                    float(std::uint8_t(sellerPlace - league.GetLeaguePosition(unsigned(bid.m_Bidder)))) /
                    float(t - 1) * 100.0f);
        }
    }
    // Rivalry counts only while both teams are in the same league.
    m_rivalsInput.Set(m_Records.AreRivals(seller, bid.m_Bidder) && l != nullptr && b != nullptr && l == b ? 1.0f : 0.0f);

    float result;
    // The detailed path defuzzifies in full because StrongestReason needs the rule strengths that
    // leaves behind. The other path takes only the weighted output, so the two results need not be
    // identical.
    if (detailed) {
        result = m_bidSystem.Defuzzify(1.0f);
        if (score != nullptr) *score = result;
        if (reason != nullptr) *reason = StrongestReason(m_bidSystem, kBidReasons, 17);
    } else {
        result = m_bidSystem.WeightedSetOutput();
    }
    // The score does not accept or refuse by itself. From 520 up, the offer needs 70 per cent of
    // the value; below that it must beat the random premium. An offer of 800 for a player worth
    // 1000 passes the first test and fails the second.
    return result >= 520.0f ? IsBidAcceptableByRatio(value, bid.m_Offer) : IsBidAcceptableByChance(value, bid.m_Offer);
}

namespace {

// The inputs of a listing's score for the player in the slot.
bool ListingInputs(TransferDecisions& d, const TransfersManager& records, short player, const SquadAnalysis& s,
                   int slot) {
    // Only a player neither listed nor already moved this season can be scored, which also keeps
    // ListPlayerOfTeam from choosing someone twice.
    if (slot < 0 || slot >= 26 || records.GetPlayerTransferStatus(player) != TransfersManager::STATUS_NOT_LISTED)
        return false;
    std::uint8_t line;
    d.m_ratingVsTeamInput.Set(s.m_Ratings[slot] - s.m_OutfieldAverage);
    if (slot <= 10) {
        d.m_starterInput.Set(1.0f);
        line = TransferDecisions::GetLineOfSlot(s, slot);
    } else {
        d.m_starterInput.Set(0.0f);
        line = s.m_ReserveLines[slot - 11];
    }
    // A line number outside the four lines has no average and counts as 0 here.
    d.m_lineVsTeamInput.Set((line < 4 ? s.m_LineAverages[line] : 0.0f) - s.m_OutfieldAverage);
    d.m_ageInput.Set(float(s.m_Ages[slot]));
    return true;
}

}  // namespace

// Sets only the player's own inputs. Squad size, squad age, wealth, men in the same position and
// the starter's gap must already be set, as ListPlayerOfTeam does. A player who cannot be listed
// gives -1, below any score that would list him.
int TransferDecisions::GetTransferListScore(short player, const SquadAnalysis& s, int slot) {
    if (!ListingInputs(*this, m_Records, player, s, slot)) return -1;
    return int(m_transferListSystem.WeightedSetOutput());
}

// Needs the same inputs in place as the score. It defuzzifies in full, since the reason is read
// from the rule strengths, and gives 255 when the player cannot be listed or no listed rule fired.
std::uint8_t TransferDecisions::GetTransferListReason(short player, const SquadAnalysis& s, int slot) {
    if (!ListingInputs(*this, m_Records, player, s, slot)) return 255;
    m_transferListSystem.Defuzzify(1.0f);
    return StrongestReason(m_transferListSystem, kListReasons, 11);
}

// Puts at most one player of the team on the list. A first pass gathers squad totals and the
// reserves for each position, a second scores the candidates, and the highest score above the
// threshold is listed.
bool TransferDecisions::ListPlayerOfTeam(short team) {
    int reserves[6] = {}, bestReserve[6] = {};
    SquadAnalysis s;
    if (!ReadSquad(team, s)) return false;
    AnalyseSquad(s);
    unsigned ageTotal = 0;
    int c = 0;
    for (int slot = 0; slot < 26; ++slot) {
        const short p = s.m_Players[slot];
        // Players already on the list are treated as leaving: they add nothing to the squad size,
        // the average age or the reserves.
        if (p < 0 || m_Records.GetPlayerTransferStatus(p) == TransfersManager::STATUS_LISTED) continue;
        ageTotal += s.m_Ages[slot];
        ++c;
        const int pos = s.m_Positions[slot];
        // The arrays hold six positions. A player with a higher position number is not counted,
        // and so finds no reserves in the second pass and is not listed.
        if (slot >= 11 && pos < 6) {
            ++reserves[pos];
            bestReserve[pos] = std::max(bestReserve[pos], int(s.m_Ratings[slot]));
        }
    }
    // At least 19 unlisted players are needed, so a team down to 18 lists nobody more. It also
    // keeps c from being zero in the average below.
    if (c <= 18) return false;
    m_squadSizeInput.Set(float(c));
    m_squadAgeInput.Set(float(ageTotal) / float(c));
    const std::uint32_t initial = CurrencyLogic::GetInitialBankBalance(team);
    m_sellerWealthInput.Set(
        initial > 0 ? std::min(float(gStatsDatabase.GetTeamBankBalance(team)) / float(initial), 2.0f) : 2.0f);
    short best = -1;
    int bestScore = 0, bestSlot = -1;
    for (int slot = 0; slot < 26; ++slot) {
        const short h = s.m_Players[slot];
        if (h < 0) continue;
        const int pos = s.m_Positions[slot];
        // A reserve counts himself here, so the only reserve in a position gives 1, while a
        // starter with no unlisted reserve behind him gives 0 and is passed over.
        const int q = pos < 6 ? reserves[pos] : 0;
        if (q == 0) continue;
        m_samePositionInput.Set(float(q));
        if (slot <= 10) m_starterGapInput.Set(s.m_Ratings[slot] - float(bestReserve[pos]));
        const int score = GetTransferListScore(h, s, slot);
        // The score must exceed 630, and a tie keeps the player in the earlier slot.
        if (score > 630 && score > bestScore) {
            best = h;
            bestScore = score;
            bestSlot = slot;
        }
    }
    if (best < 0) return false;
    if (m_Records.IsPlayerShortListed(best)) {
        const int pos = s.m_Positions[bestSlot];
        // The loop left these inputs at the last player it scored, so they are set again for the
        // chosen one before his reason is worked out.
        m_samePositionInput.Set(float(reserves[pos]));
        if (bestSlot <= 10) m_starterGapInput.Set(s.m_Ratings[bestSlot] - float(bestReserve[pos]));
        TransferNewsMessage news;
        news.m_Type = 2;
        news.m_Reason = GetTransferListReason(best, s, bestSlot);
        news.m_Player = best;
        m_Records.AddTransferNews(news);
    }
    // The status changes only after the reason has been read: GetTransferListReason gives 255 for
    // a player who is already listed.
    m_Records.SetPlayerTransferStatus(best, TransfersManager::STATUS_LISTED);
    ++ms_Counts.listed;
    return true;
}

// Fills the list for a new career by asking random computer teams to list one player at a time,
// aiming for 250 to 349 listings.
void TransferDecisions::InitialiseTransferMarket() {
    int target = int(RawDraw(100)) + 250;
    m_Records.ClearPlayerTransferInfo();
    const short human = TransfersMarket::GetPlayer1TeamId();
    const int teams = gStatsDatabase.GetNumTeams();
    std::uint16_t failures = 0;
    // The search may end short of the target. Teams with nobody to list use up the 1000 failures,
    // while draws of the human team count as neither success nor failure and are bounded by the
    // draw limit: 3400 draws for 500 teams.
    for (long draws = 0; target > 0 && failures < 1000 && draws < 4L * teams + 1400; ++draws) {
        const short team = short(RawDraw(std::uint32_t(teams)));
        if (team == human) continue;
        if (ListPlayerOfTeam(team))
            --target;
        else
            ++failures;
    }
    // The listings above read the bank balances for the seller's wealth, so these are cleared only
    // afterwards.
    gStatsDatabase.ClearTeamBankBalances();
    TransfersManager::m_financialInfo.ClearFinancialInfo(true);
}

// ---- the day

bool TransferDecisions::MakeTransfer(const Bid& bid) {
    // Works on a copy, so the figures passed on stay the same even if a call below changes or
    // removes the caller's bid.
    const Bid made = bid;
    // The database goes first because it can refuse; statistics, count and observer follow only a
    // move that took place.
    if (!gStatsDatabase.TransferPlayer(made.m_Player, made.m_Seller, made.m_Bidder, made.m_Fee, -1)) return false;
    gSeasonStatistics.UpdateWithTransfer(unsigned(std::uint16_t(made.m_Player)), unsigned(std::uint16_t(made.m_Seller)),
                                         unsigned(std::uint16_t(made.m_Bidder)), made.m_Fee);
    ++ms_Counts.transfers;
    if (ms_OnTransfer) ms_OnTransfer(made.m_Player, made.m_Seller, made.m_Bidder, made.m_Fee);
    return true;
}

// Settles the bids left from the previous market day, always taking the front one. The loop ends
// only because each branch takes that bid off the list, so a new branch must do the same.
void TransferDecisions::ResolvePendingBids() {
    const short human = TransfersMarket::GetPlayer1TeamId();
    auto& bids = m_Records.GetBidList();
    while (!bids.empty()) {
        // A copy is needed because the bid is used after its record has left the list.
        const Bid bid = *bids.front();
        if (OfTeam(bid.m_Player, human)) {
            // An offer the human did not answer lapses with its news.
            for (const auto& news : m_Records.GetTransferNews())
                if (news->m_Type == 0 && news->m_Player == bid.m_Player && news->m_Bidder == bid.m_Bidder) {
                    // The removal changes the list being walked, so the loop must stop at once.
                    m_Records.RemoveMessageFromTransferNews(news.get());
                    break;
                }
            m_Records.DeleteBid(bids.front().get());
        } else if (DecideOnBid(bid, nullptr, nullptr, false)) {
            MakeTransfer(bid);
            if (m_Records.IsPlayerShortListed(bid.m_Player)) {
                m_Records.AddTransferNews({3, bid.m_Fee, bid.m_Bidder, bid.m_Seller, 255, bid.m_Player});
                // BidForShortlistedPlayer runs next in the day and passes over the player named
                // here.
                TransfersManager::m_lastPlayer = bid.m_Player;
            }
            // Any other bids for him go too, since they name a seller who no longer holds him.
            m_Records.RemovePlayerFromBidList(bid.m_Player);
        } else {
            m_Records.AddTransferNews({4, bid.m_Fee, bid.m_Bidder, bid.m_Seller, 255, bid.m_Player});
            m_Records.DeleteBid(bids.front().get());
        }
    }
}

namespace {

// Joins the two lists without removing duplicates, so a team found in both is entered twice.
std::vector<short> BiddingCandidates(const TeamIdList& a, const TeamIdList& b) {
    std::vector<short> out;
    for (std::uint16_t t : a) out.push_back(short(t));
    for (std::uint16_t t : b) out.push_back(short(t));
    return out;
}

int NationalityOf(short player) {
    const LikenessStats* l = gStatsDatabase.GetPlayerLikenessStats(player);
    return l != nullptr ? l->GetNationality() : 0;
}

}  // namespace

// On about half the days, lets a computer team bid for one random player from the shortlist. The
// bid is only entered here; ProcessNewBids turns it into news later the same day.
void TransferDecisions::BidForShortlistedPlayer() {
    if (m_Records.IsShortlistEmpty()) return;
    if (RawDraw(2) == 1) return;
    const std::vector<short> list = m_Records.GetAllShortListedPlayers();
    const short player = list[RawDraw(std::uint32_t(list.size()))];
    const short team = TeamOfPlayer(player);
    // Passes over a player who has moved this season, was the last one handled, already has three
    // human bids, or does not belong to a club.
    if (m_Records.GetPlayerTransferStatus(player) == TransfersManager::STATUS_TRANSFERRED_THIS_SEASON ||
        player == TransfersManager::m_lastPlayer || m_Records.GetNumHumanBids(player) >= 3 ||
        !gStatsDatabase.IsClubTeam(team))
        return;
    const std::vector<short> teams = BiddingCandidates(gpSeason->GetAllTeamsInTeamsCountry(std::uint16_t(team)),
                                             gpSeason->GetAllTeamsInCountry(std::uint16_t(NationalityOf(player))));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const short bidder = SelectBiddingTeam(team, teams, 35, -1, player);
        if (bidder < 0) return;
        const std::uint32_t offer = GetBidForPlayer(bidder, player, -1, 0.3f);
        // An offer of 0 means this team will not bid, so another is drawn, up to 100 times.
        if (offer == 0) continue;
        if (m_Records.AddBid(Bid(player, team, bidder, offer, offer)) != nullptr) ++ms_Counts.bids;
        TransfersManager::m_lastPlayer = player;
        return;
    }
}

// Marks whom the day's search may consider: players in a team's squad at any age, and those in no
// squad only while under 36.
void TransferDecisions::BuildEligibilityFlags() {
    const int players = gStatsDatabase.GetNumPlayers();
    m_Eligible = std::make_unique<bool[]>(std::size_t(std::max(players, 1)));
    for (short t = 0; t < gStatsDatabase.GetNumTeams(); ++t)
        if (const TeamStats* team = gStatsDatabase.GetTeamStats(t))
            for (int s = 0; s < TeamStats::kSlots; ++s)
                if (const short p = team->GetSlot(s); p >= 0 && p < players) m_Eligible[std::size_t(p)] = true;
    const unsigned short today = gpSeason->GetCurrentDate();
    for (short p = 0; p < players; ++p) {
        if (m_Eligible[std::size_t(p)]) continue;
        const PlayerStats* stats = gStatsDatabase.GetPlayerStats(p);
        if (stats != nullptr && stats->GetAge(today) < 36) m_Eligible[std::size_t(p)] = true;
    }
}

// Gives random computer teams a chance to look for a player. The first fruitless search is free
// through spare; after that a failure uses up one of the 30 just as a success does, so at most 31
// teams search.
void TransferDecisions::TeamsLookForPlayers() {
    m_approachMode = 0;
    BuildEligibilityFlags();
    const short human = TransfersMarket::GetPlayer1TeamId();
    const int teams = gStatsDatabase.GetNumTeams();
    int remaining = 30, spare = 1;
    // Redraws of the human team end the search after four draws per team.
    for (long draws = 0; remaining > 0 && teams > 0 && draws < 4L * teams; ++draws) {
        const short team = short(MathUtil::IntFastRand(std::uint32_t(teams)));
        if (team == human) continue;
        if (TeamLooksForPlayer(team) == 1 || spare == 0)
            --remaining;
        else
            --spare;
    }
    // The flags serve this search only; they are rebuilt on the next day that runs it.
    m_Eligible.reset();
}

void TransferDecisions::OfferForListedHumanPlayers() {
    const short human = TransfersMarket::GetPlayer1TeamId();
    const TeamStats* record = gStatsDatabase.GetTeamStats(human);
    if (record == nullptr) return;
    // The loop walks a copy, so changes to the team's record while bids are made cannot disturb
    // it.
    const TeamStats squad = *record;
    for (int i = 0; i < TeamStats::kSlots; ++i) {
        const short p = squad.GetSlot(i);
        if (p < 0 || m_Records.GetPlayerTransferStatus(p) != TransfersManager::STATUS_LISTED) continue;
        // Each listed player has a 25 in 100 chance of drawing interest on a given day.
        if (RawDraw(100) >= 25) continue;
        const std::vector<short> teams = BiddingCandidates(gpSeason->GetAllTeamsInTeamsCountry(std::uint16_t(human)),
                                                 gpSeason->GetAllTeamsInCountry(std::uint16_t(NationalityOf(p))));
        // Tries up to 20 bidders and stops at the first real offer, so a listed player gains at
        // most one new bid here per day.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const short bidder = SelectBiddingTeam(human, teams, 35, i, p);
            if (bidder < 0) break;
            const std::uint32_t offer = GetBidForPlayer(bidder, p, i, 0.18f);
            if (offer == 0) continue;
            if (m_Records.AddBid(Bid(p, human, bidder, offer, offer)) != nullptr) ++ms_Counts.bids;
            break;
        }
    }
}

void TransferDecisions::ApproachHumanSquad() {
    // Half the time there is no approach; otherwise one or two are equally likely, a quarter each.
    int n = MathUtil::IntFastRand(2) == 0 ? 0 : MathUtil::IntFastRand(2) != 0 ? 2 : 1;
    // The mode stays at 1 after this method, so RenewOffersForHumanPlayers also runs under it;
    // TeamsLookForPlayers sets it back to 0.
    m_approachMode = 1;
    const short human = TransfersMarket::GetPlayer1TeamId();
    const std::vector<short> teams = BiddingCandidates(gpSeason->GetAllTeamsInTeamsCountry(std::uint16_t(human)), {});
    // Forty fruitless searches cost nothing, then each one uses up an approach. With n at 2, at
    // most 42 teams search.
    int spare = 40;
    while (n > 0) {
        const short team = SelectBiddingTeam(human, teams, 35, -1, -1);
        if (team < 0) break;
        if (team == human) continue;
        if (TeamLooksForPlayer(team) == 1 || spare == 0)
            --n;
        else
            --spare;
    }
}

// Lets the teams that last bid for the human's players look again. They are gathered first, so the
// searches cannot alter the set being walked. A last team of 0 marks a slot without a previous
// bidder.
void TransferDecisions::RenewOffersForHumanPlayers() {
    std::vector<std::pair<short, int>> collected;
    for (int slot = 0; slot < TransfersManager::kHumanSlots; ++slot)
        if (TransfersManager::m_playerPrevBidInfo[slot].m_LastTeam != 0)
            collected.emplace_back(TransfersManager::m_playerPrevBidInfo[slot].m_LastTeam, slot);
    for (const auto& [team, slot] : collected) TeamLooksForPlayer(team);
    // One time in four a random slot from those gathered loses its history, so old interest fades
    // unless a new bid renews it.
    if (MathUtil::IntFastRand(4) == 1 && !collected.empty())
        TransfersManager::m_playerPrevBidInfo[collected[MathUtil::IntFastRand(unsigned(collected.size()))].second]
            .ClearPlayerHistory();
}

// Handles the bids made today. Those for shortlisted players or the human's own stay listed with
// news, to be settled by ResolvePendingBids on the next market day; the rest are answered at once.
void TransferDecisions::ProcessNewBids() {
    const short human = TransfersMarket::GetPlayer1TeamId();
    auto& bids = m_Records.GetBidList();
    // The index advances only when a bid stays. After a removal the next bid moves into the same
    // place and must be looked at there.
    for (std::size_t i = 0; i < bids.size() && i < 255;) {
        const Bid bid = *bids[i];
        if (m_Records.IsPlayerShortListed(bid.m_Player)) {
            const auto& news = m_Records.GetTransferNews();
            // Several bids for one shortlisted player give a single piece of news.
            const bool told = std::any_of(news.begin(), news.end(), [&](const auto& m) {
                return m->m_Type == 1 && m->m_Player == bid.m_Player;
            });
            if (!told) m_Records.AddTransferNews({1, bid.m_Fee, bid.m_Bidder, bid.m_Seller, 255, bid.m_Player});
            ++i;
        } else if (OfTeam(bid.m_Player, human)) {
            m_Records.AddTransferNews({0, bid.m_Fee, bid.m_Bidder, bid.m_Seller, 255, bid.m_Player});
            ++ms_Counts.offers;
            if (ms_OnHumanOffer) ms_OnHumanOffer(bid.m_Player, bid.m_Bidder, bid.m_Fee);
            ++i;
        } else if (DecideOnBid(bid, nullptr, nullptr, false)) {
            MakeTransfer(bid);
            m_Records.RemovePlayerFromBidList(bid.m_Player);
        } else {
            m_Records.DeleteBid(bid.m_Bidder, bid.m_Player);
        }
    }
}

// Lists about n new players, varied by up to 3 either way so the list's length drifts a little: n
// of 5 with a draw of -3 gives 2. A negative result lists nobody.
void TransferDecisions::RefillTransferList(int n) {
    int k = int(RawDraw(4));
    if (RawDraw(2) == 1) k = -k;
    n = int(static_cast<signed char>(n + k));
    if (n < 0) n = 0;
    const short human = TransfersMarket::GetPlayer1TeamId();
    const int teams = gStatsDatabase.GetNumTeams();
    int failures = 0;
    // The human team's draws are bounded as the day's search is.
    for (long draws = 0; n > 0 && failures < 1000 && draws < 4L * teams + 1400; ++draws) {
        const short team = short(MathUtil::IntFastRand(std::uint32_t(teams)));
        if (team == human) continue;
        if (ListPlayerOfTeam(team))
            --n;
        else
            ++failures;
    }
}

// Runs one market day. Old bids are settled before new ones are made, and new ones are answered
// only once the computer teams have finished bidding.
void TransferDecisions::LookForTransfers(bool lookForPlayers) {
    MathUtil::SeedIntFastRandFromClock();
    // Counted before any bid is settled, so the difference at the end is what the day took off the
    // list: 200 at the start and 194 now ask for about 6 new listings.
    const int listedAtStart = m_Records.CountListedPlayers();
    ResolvePendingBids();
    BidForShortlistedPlayer();
    if (lookForPlayers) TeamsLookForPlayers();
    const short human = TransfersMarket::GetPlayer1TeamId();
    // A human squad below the minimum is left alone for the day, with no new offers for its
    // players.
    if (human >= 0 && !IsTeamWithTooFewPlayers(human, 18)) {
        OfferForListedHumanPlayers();
        ApproachHumanSquad();
        RenewOffersForHumanPlayers();
    }
    ProcessNewBids();
    RefillTransferList(int(static_cast<signed char>(listedAtStart - m_Records.CountListedPlayers())));
}
