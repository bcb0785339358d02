// The end of a season: whether a next one follows, the prize money for the
// final league places, the players who retire, and the moves of the teams
// into the next season's competitions.
#include "career/CareerMoney.h"
#include "career/NewsManager.h"
#include "career/SeasonEnd.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/TeamMover.h"

#include <algorithm>
#include <set>

namespace {

// Accepts null, so results of FindCompetition can be passed in directly.
const CompDesc* DescOf(const Competition* c) { return c != nullptr ? c->GetDesc() : nullptr; }

// The first winner of the round of the human team's division is the
// lowest human team (the school and semi-professional leagues).
bool HumanWonRound(const SeasonAdmin& season, unsigned round) {
    Competition* league = season.GetHumansLeagueDivision();
    if (league == nullptr) return false;
    TeamIdList winners;
    league->GetRoundWinners(winners, round);
    // Only the first entry of the winners' list counts; no league or no winners means false.
    return !winners.empty() && short(winners.front()) == gSeason.GetFirstHumanTeamId();
}

// Whether a rule of M's rounds sends team h into a competition below the
// leagues (type 6).
bool RelegatedBelowLeagues(const SeasonAdmin& season, Competition& m, short h) {
    const CompDesc* desc = m.GetDesc();
    if (desc == nullptr) return false;
    // A local mover in query mode is used for the knockout rules, separate from the season's own
    // m_TeamMover.
    TeamMover query;
    query.m_QueryOnly = true;
    for (unsigned i = 0; i < desc->GetNumRounds(); ++i) {
        const RoundDesc* round = desc->GetRound(i);
        for (const PromotionParams& rule : round->m_PromotionRules) {
            // 255 stands for a rule without a target competition.
            if (rule.m_CompetitionId == 255) continue;
            const Competition* target = TeamMover::FindCompetition(season, rule.m_CompetitionId);
            if (DescOf(target) == nullptr || DescOf(target)->m_CompetitionType != 6) continue;
            std::vector<std::uint16_t> teams;
            // Other round types leave the list empty, so their rules can never match the team.
            if (round->m_RoundType == 1) {
                std::vector<TeamIdList> groups;
                m.GetGroups(groups, i);
                TeamMover::GetLeagueRoundPromotionRuleTeams(teams, groups, {}, target, &m, i, rule);
            } else if (round->m_RoundType == 2) {
                query.GetKnockoutRoundPromotionRuleTeams(teams, m, i, *gpSeason, rule);
            }
            if (std::find(teams.begin(), teams.end(), std::uint16_t(h)) != teams.end()) return true;
        }
    }
    return false;
}

// The number of teams in the divisions above C: the chain of promotion
// rules of types 1 and 11, walked upwards until a competition comes round a
// second time.
unsigned TeamsAbove(const SeasonAdmin& season, const Competition& c) {
    unsigned above = 0;
    // Starting with C itself in the set ends the walk even if the chain leads straight back to C.
    std::set<unsigned> counted{c.m_CompetitionId};
    const Competition* d = &c;
    for (;;) {
        const Competition* next = nullptr;
        const CompDesc* desc = DescOf(d);
        // The first rule of type 1 or 11 decides the step. The break leaves only the inner loop;
        // the outer one stops because next is set, or tries the next round if the target was not
        // found.
        for (unsigned r = 0; desc != nullptr && next == nullptr && r < desc->GetNumRounds(); ++r)
            for (const PromotionParams& rule : desc->GetRound(r)->m_PromotionRules)
                if (rule.m_PromotionType == 1 || rule.m_PromotionType == 11) {
                    next = TeamMover::FindCompetition(season, rule.m_CompetitionId);
                    break;
                }
        if (next == nullptr || !counted.insert(next->m_CompetitionId).second) return above;
        // A division below one of 24 teams, itself below one of 20, gets 44.
        above += unsigned(next->GetTeamSet().size());
        d = next;
    }
}

}  // namespace

namespace SeasonEndRules {

// The place counts from 0 across all divisions: 0 gives 10000000, 1 gives 9000000, 90 gives 100000
// and 91 gives 0. Capping the place at 1000 keeps the product within 32 bits.
std::int32_t FinalPlaceAmount(int place) {
    if (place <= 0) return 10000000;
    // The formula would charge the places past 91; they receive nothing.
    return std::max<std::int32_t>(0, 9100000 - 100000 * std::min(place, 1000));
}

// A player retires when his ability is at or below a threshold that rises with age: 7 at 30, 42 at
// 35, 49 at 36 and 73 at 48. At 35 an ability of 42 retires and 43 plays on. Below 30 nobody
// retires, and from 49 on everybody does.
bool Retires(int age, int ability) {
    if (age < 30) return false;
    if (age >= 49) return true;
    const int threshold = age <= 35 ? (age - 29) * 7 : 2 * age - 23;
    return threshold >= ability;
}

}  // namespace SeasonEndRules

// Decides once and remembers it in m_NextSeasonState, 1 for no and 2 for yes. Because later calls
// return the stored answer, the first call must wait until the final tables and play-offs it reads
// are settled.
bool SeasonAdmin::HasNextSeason() {
    if (m_NextSeasonState == 1) return false;
    if (m_NextSeasonState == 2) return true;
    auto decide = [this](bool follows) {
        m_NextSeasonState = follows ? 2 : 1;
        return follows;
    };
    switch (m_Mode) {
    case 1: break;
    case 3: return decide(HumanWonRound(*this, 2));
    case 4: return decide(HumanWonRound(*this, 3));
    case 5:
    case 6:
    case 7: return false;
    default: return decide(false);
    }
    // The last season that can be followed by another starts in 2067. Storing the answer before
    // filing the story means that it is filed once, however often this is asked.
    if (GetSeasonStartYear() + 2 >= 2070) {
        m_NextSeasonState = 1;
        auto* story = new CompetitionBigNewsStory;
        NewsStoryGenerators::GenerateTextStory(*story, 928);
        NewsManager::AddStory(story);
        return false;
    }
    const short h = GetFirstHumanTeamId();
    Competition* league = GetHumansLeagueDivision();
    if (league == nullptr) return decide(false);
    Competition* m = league;
    if (league->m_CompetitionId == 66) {
        TeamIdList places;
        league->GetFinalPositions(places);
        // Indexes 16 and 17 are the 17th and 18th places. A team there depends on competition 88:
        // losing in its round 0 ends the career, otherwise a next season follows.
        const bool playOff = (places.size() > 16 && short(places[16]) == h) || (places.size() > 17 && short(places[17]) == h);
        if (playOff) {
            TeamIdList losers;
            if (Competition* c88 = TeamMover::FindCompetition(*gpSeason, 88)) c88->GetRoundLosers(losers, 0);
            const bool lost = (losers.size() > 0 && short(losers[0]) == h) || (losers.size() > 1 && short(losers[1]) == h);
            return decide(!lost);
        }
        // For these leagues the rules that decide relegation are read from another competition: 87
        // for 66, 91 for 6 and 89 for 70.
        m = TeamMover::FindCompetition(*gpSeason, 87);
    } else {
        const unsigned id = league->m_CompetitionId;
        if (id == 6) m = TeamMover::FindCompetition(*gpSeason, 91);
        else if (id == 70) m = TeamMover::FindCompetition(*gpSeason, 89);
    }
    // Without that competition there are no rules that could send the team down, so the career
    // goes on.
    if (m == nullptr) return decide(true);
    const unsigned relegation = DescOf(m) ? DescOf(m)->m_RelegationCompetitionId : 255;
    if (relegation != 255) {
        Competition* r = TeamMover::FindCompetition(*this, relegation);
        // If the human team also takes part in the relegation competition, its rules decide
        // instead.
        if (r != nullptr && r->GetTeamSet().count(std::uint16_t(gSeason.GetFirstHumanTeamId()))) m = r;
    }
    return decide(!RelegatedBelowLeagues(*this, *m, h));
}

// Pays every team of the leagues by its overall place. Nothing records that the payment was made,
// so a second call would pay again; call it once, when the tables are final. The HasNextSeason
// test may itself file a story.
void SeasonAdmin::AwardFinalLeaguePositionMoney() {
    if (m_Mode != 1 || TransfersMarket::m_transfersMarketState != 0 || !HasNextSeason()) return;
    const short h = GetFirstHumanTeamId();
    for (Competition* c : m_Competitions) {
        const CompDesc* desc = c->GetDesc();
        if (desc == nullptr || !desc->IsLeagueKind() || desc->HasSplitLeagueStage()) continue;
        TeamIdList places;
        c->GetFinalPositions(places);
        const unsigned above = TeamsAbove(*this, *c);
        for (std::size_t i = 0; i < places.size(); ++i) {
            // Places continue across divisions: with 20 teams above, the fourth team here (i = 3)
            // has place 23 and receives 6800000 before conversion.
            const std::int32_t amount = SeasonEndRules::FinalPlaceAmount(int(above + i));
            const std::uint32_t a = CurrencyLogic::ConvertToGameCurrency(std::uint32_t(amount), true);
            gStatsDatabase.AddToTeamBankBalance(short(places[i]), a);
            // All teams get the money, but the income record, the story and the season statistics
            // are kept for the first human team only.
            if (short(places[i]) != h) continue;
            CareerMoney::RecordPrizeIncome(a);
            auto* story = new CompetitionBigNewsStory;
            NewsStoryGenerators::GenerateMoneyStory(*story, desc->m_LeagueType == 3 ? 742 : 741, a);
            NewsManager::AddStory(story);
            gSeasonStatistics.m_PrizeMoney += a;
        }
    }
}

void SeasonAdmin::ProcessEndOfSeason() {
    // The awards come first; afterwards the day's match counts are dropped so they do not carry
    // over.
    gSeasonStatistics.CalculateEndOfSeasonAwards();
    DeleteTeamsPlayedToday();
}

void SeasonAdmin::CompactMatchTable() {
    // No competition keeps its records into the next season, so the table
    // is emptied as a whole.
    if (GetCompetitionsKeptIntoNextSeason().empty()) gAllMatches.ClearAll();
}

// Called on the new season, with the finished one passed in; the copied mover holds the moves that
// fill this season's competitions.
void SeasonAdmin::PromoteToNextSeason(const SeasonAdmin& previous) {
    // The moves read the finished season's tables, which live in the match
    // table: they run first, and the table is compacted after them.
    m_TeamMover = previous.m_TeamMover;
    m_TeamMover.MoveTeamsToNextSeason(*this);
    CompactMatchTable();
}

// Runs the mover's dummy variant and leaves the match table uncompacted.
void SeasonAdmin::PromoteToNextSeasonDummy(const SeasonAdmin& previous) {
    m_TeamMover = previous.m_TeamMover;
    m_TeamMover.MoveTeamsToNextSeasonDummy(*this);
}

// Works in two ways. With team -1 it collects the players marked during the season and up to two
// further ones per team into list. With a team id it marks the first player due to retire who is
// not yet marked, files his story and returns.
void SeasonAdmin::RetirePlayers(std::vector<PlayerToRetire>* list, short team) {
    const bool all = team == -1;
    auto listed = [list](short player) {
        if (list == nullptr) return false;
        for (const PlayerToRetire& p : *list)
            if (p.m_PlayerId == player) return true;
        return false;
    };
    if (all) {
        // Marked players are moved out first, so the team loop below finds them in the list and
        // skips them. Each slot is freed by resetting it to 0xffff.
        for (std::uint16_t& slot : m_PlayersToRetire) {
            if (slot == 0xffff) continue;
            const short player = short(slot);
            const PlayerMatchStats* record = gSeasonStatistics.GetPlayerMatchStatsPtr(slot, 0xffff);
            // The team in the player's season record is preferred; his current team is used only
            // when there is no record.
            const short owner = record != nullptr ? short(record->GetTeamId()) : gStatsDatabase.GetPlayersTeam(player);
            if (list != nullptr && !listed(player)) list->push_back({player, owner});
            slot = 0xffff;
        }
    }
    const int first = all ? 0 : team, last = all ? gStatsDatabase.GetNumTeams() - 1 : team;
    const unsigned short today = static_cast<unsigned short>(gSeason.GetCurrentDate());
    // For a single team first and last are equal, so the loop runs once; other negative ids do not
    // enter it.
    for (int t = first; t >= 0 && t <= last; ++t) {
        const TeamStats* stats = gStatsDatabase.GetTeamStats(short(t));
        if (stats == nullptr) continue;
        int chosen = 0;
        for (int slot = 0; slot < 26; ++slot) {
            const short player = stats->GetSlot(slot);
            // Both values mark a slot without a player.
            if (player == 0x7fff || player == -1) continue;
            const PlayerStats* p = gStatsDatabase.GetPlayerStats(player);
            const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(player);
            if (p == nullptr || a == nullptr) continue;
            if (!SeasonEndRules::Retires(p->GetAge(today), a->m_Bytes[4])) continue;
            if (all) {
                // A player marked during the season is listed once.
                if (listed(player)) continue;
                if (list != nullptr) list->push_back({player, short(t)});
                // The limit covers only players newly found here; those already listed were passed
                // over before the count.
                if (++chosen == 2) break;
                continue;
            }
            // Passing over marked players lets a later call for the same team reach the next
            // candidate.
            if (IsPlayerToRetire(unsigned(player))) continue;
            AddPlayerToRetire(unsigned(player));
            auto* story = new TeamAndCompetitionNewsStory;
            NewsStoryGenerators::GenerateRetirementStory(*story, unsigned(player));
            story->m_Flag = 1;
            NewsManager::AddStory(story);
            // One player per call, so each retirement day brings at most one story.
            return;
        }
    }
}
