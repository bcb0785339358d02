// The end of a season match: what its result brings into the season.
#include "career/CareerFlow.h"
#include "career/CareerMoney.h"
#include "career/NewsManager.h"
#include "career/SeasonQueries.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Fixtures.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

namespace {

// Stands for "no team": WriteTieNews gets it as h2 unless both clubs are human, and
// DesignatedWinner returns it when it finds nobody.
constexpr unsigned kNone = 65535;

// The record's own id is compared with the one asked for, so a lookup that yields another
// competition counts as not found. IsHumanComp must hold before the cast, because only then is the
// object treated as a CompHuman.
CompHuman* FullCompetition(unsigned id) {
    Competition* c = gpSeason->GetCompetition(id);
    return c != nullptr && c->m_CompetitionId == id && c->IsHumanComp() ? static_cast<CompHuman*>(c) : nullptr;
}

// A new match of the tie with home and away swapped, in the same round and
// scheduled from this match's day; null when the table is full.
Match* CreateSwapped(const MatchAdmin& admin) {
    const Match* m = gAllMatches.Get(admin.m_MatchId);
    CompHuman* comp = FullCompetition(admin.m_CompetitionId);
    if (m == nullptr || comp == nullptr) return nullptr;
    // The away club is passed first and so becomes the home club: after 10 against 20, the new
    // match is 20 against 10. The callers link the two matches afterwards, as this function only
    // creates and schedules.
    Match* next = Match::Create(m->GetDayIndex(), m->GetAwayTeamId(), m->GetHomeTeamId(), admin.m_CompetitionId,
                                admin.m_RoundIndex, 31);
    if (next != nullptr) MatchScheduler::AddMatch(*comp, *next);
    return next;
}

// Files a competition story made by the maker; an empty one is dropped.
template <class Make>
void CompetitionStory(Make make) {
    auto* story = new CompetitionBigNewsStory;
    make(*story);
    // Ownership passes to the news manager only when AddStory returns true. An empty text skips
    // AddStory altogether, and in both failing cases the story is deleted here.
    if (story->m_Text.GetLength() == 0 || !NewsManager::AddStory(story)) delete story;
}

// Pays the team the win or entry money named in the competition's description, and does nothing
// unless the market state is 0. A description amount of 500 becomes 500000 before the currency
// conversion.
void PayFromDescription(unsigned team, unsigned competition, bool winMoney) {
    if (TransfersMarket::m_transfersMarketState != 0) return;
    const Competition* c = gpSeason->GetCompetition(competition);
    if (c == nullptr || c->m_CompetitionId != competition || c->GetDesc() == nullptr) return;
    const unsigned thousands = winMoney ? c->GetDesc()->m_WinMoney : c->GetDesc()->m_EntryMoney;
    // Only win money stops at zero; an entry amount goes on to the payment and its news story
    // whatever its size.
    if (winMoney && thousands == 0) return;
    CareerMoney::PayPrizeMoney(team, CareerMoney::FromThousands(thousands));
}

// An unknown competition counts as not started, so the callers still write their story for it.
bool TargetRoundStarted(const PromotionParams& rule) {
    const Competition* c = gpSeason->GetCompetition(rule.m_CompetitionId);
    return c != nullptr && c->m_CompetitionId == rule.m_CompetitionId && c->IsRoundStarted(rule.m_RoundId);
}

// Gives 13 when the competition, its description or the round cannot be found, so the story
// generator still receives a phase.
int TargetRoundPhase(const PromotionParams& rule) {
    const Competition* c = gpSeason->GetCompetition(rule.m_CompetitionId);
    const RoundDesc* r = c != nullptr && c->GetDesc() != nullptr ? c->GetDesc()->GetRound(rule.m_RoundId) : nullptr;
    return r != nullptr ? r->m_RoundPhase : 13;
}

// The team a designated-winner rule names for competitions 91 and 89.
unsigned DesignatedWinner(unsigned competition) {
    if (competition == 91) {
        if (Competition* c = gpSeason->GetCompetition(6); c != nullptr && c->m_CompetitionId == 6) {
            std::vector<TeamIdList> groups;
            c->GetGroups(groups, 0);
            // The first team of the first group is taken as it stands in the list, so the result
            // rests on the order GetGroups fills in.
            if (!groups.empty() && !groups[0].empty()) return groups[0][0];
        }
    } else if (competition == 89) {
        if (CompHuman* c = FullCompetition(70))
            if (const CompRoundBase* r = c->GetRound(3)) {
                TeamIdList winners;
                r->GetWinners(winners);
                if (!winners.empty()) return winners[0];
            }
    }
    // The caller's h1 is a real team id, so this value never equals it and case 14 then takes the
    // branch without trophy or money.
    return kNone;
}

// Goes through the promotion rules of the match's round and writes the news, trophies and money
// each one brings the human clubs. h1 must be a human club; h2 is set only when both are human,
// with h1 then at home. One tie can yield several stories, since every rule is handled on its own.
void WriteTieNews(const MatchAdmin& admin, unsigned h1, unsigned h2) {
    using namespace NewsStoryGenerators;
    const unsigned w = admin.GetWinningTeamId();
    const unsigned comp = admin.m_CompetitionId;
    const Competition* c = gpSeason->GetCompetition(comp);
    const RoundDesc* round = c != nullptr && c->GetDesc() != nullptr ? c->GetDesc()->GetRound(admin.m_RoundIndex) : nullptr;
    if (round == nullptr) return;
    for (const PromotionParams& rule : round->m_PromotionRules) {
        const unsigned target = rule.m_CompetitionId;
        switch (rule.m_PromotionType) {
        case 3:
        case 4: {
            // The break leaves only the switch, so the round's remaining rules are still handled.
            if (TargetRoundStarted(rule)) break;
            const int p = TargetRoundPhase(rule);
            if (w == h1) {
                // Between two human clubs both get a story: the one for the beaten club is filed
                // first here, while a win for h2 files the winner's first.
                if (h2 != kNone) CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory728(s, comp, h2); });
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory723(s, target, p, w); });
            } else if (w == h2) {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory723(s, target, p, w); });
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory728(s, comp, h1); });
            } else {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory728(s, comp, h1); });
            }
            break;
        }
        case 7:
            // The trophy is recorded for whichever human club won; the branches below are for a
            // final result in which neither did.
            if (w == h1 || w == h2) {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory735(s, comp, w); });
                gSeasonStatistics.RecordTrophyWin(comp, w);
                if (w == h1) PayFromDescription(h1, comp, true);
            } else if (gpSeason->m_Mode == 1 && admin.m_RoundIndex == 0) {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory867(s, comp); });
            } else {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory738(s, comp, h1); });
            }
            break;
        case 8:
            if (w != h1) break;
            // Entry money goes only with a place the club does not already hold by InTeamSet;
            // otherwise a plain text story is written and nothing is paid.
            if (InTeamSet(target, h1)) {
                CompetitionStory([&](NewsStory& s) { GenerateTextStory(s, 757); });
            } else {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory754(s, target); });
                PayFromDescription(h1, target, false);
            }
            break;
        case 9:
            if (w == h1) break;
            // Reached only when h1 did not win. A club already in the target's set gets a story
            // built from the rule's m_X, and the others get one chosen by the target's competition
            // type.
            if (InTeamSet(target, h1)) {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory755(s, unsigned(rule.m_X)); });
            } else {
                const Competition* t = gpSeason->GetCompetition(target);
                if (t != nullptr && t->m_CompetitionId == target && t->GetDesc() != nullptr &&
                    t->GetDesc()->m_CompetitionType == 6)
                    CompetitionStory([&](NewsStory& s) { GenerateTextStory(s, 759); });
                else
                    CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory758(s, target); });
            }
            break;
        case 10:
            if (w == h1 || w == h2) CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory733(s, comp, w); });
            break;
        case 13:
            CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory747(s, comp); });
            break;
        case 14:
            // The match's own winner is not looked at here: DesignatedWinner decides from the
            // results of another competition.
            if (DesignatedWinner(comp) == h1) {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory749(s, comp); });
                gSeasonStatistics.RecordTrophyWin(comp, h1);
                // The amount is read from the competition whose id the rule carries in m_X, while
                // the trophy above is recorded under comp.
                PayFromDescription(h1, unsigned(rule.m_X), true);
            } else {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory748(s, comp); });
            }
            break;
        case 19:
            if (w == h1) CompetitionStory([&](NewsStory& s) { GenerateTextStory(s, 753); });
            break;
        case 20:
            if (w != h1) CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory755(s, target); });
            break;
        case 21:
            // Unlike case 8, no InTeamSet test comes first, so every win by h1 brings the story
            // and the entry money.
            if (w != h1) break;
            CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory754(s, target); });
            PayFromDescription(h1, target, false);
            break;
        case 28:
            if (w == h1) {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory725(s, comp, target); });
                gSeasonStatistics.RecordTrophyWin(comp, h1);
            } else {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory738(s, comp, h1); });
            }
            break;
        case 30:
        case 31: {
            // Both rule types tell of the beaten human club and differ only in the generator. If
            // h1 won, that is h2, or nobody when the opponent is not human; otherwise it is h1.
            auto story = [&](unsigned team) {
                CompetitionStory([&](NewsStory& s) {
                    if (rule.m_PromotionType == 30)
                        GenerateCompetitionStory731(s, comp, team);
                    else
                        GenerateCompetitionStory812(s, comp, team);
                });
            };
            if (w == h1) {
                if (h2 != kNone) story(h2);
            } else {
                story(h1);
            }
            break;
        }
        case 32:
            if (TargetRoundStarted(rule)) break;
            if (w == h1) {
                const int p = TargetRoundPhase(rule);
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory723(s, target, p, h1); });
            } else {
                CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory819(s, admin.m_RoundPhase, comp); });
            }
            break;
        case 34:
            // Needs a human winner as well as a target round that has not started; a beaten human
            // club gets no story from this rule.
            if (TargetRoundStarted(rule) || (w != h1 && w != h2)) break;
            CompetitionStory([&](NewsStory& s) { GenerateCompetitionStory723(s, target, TargetRoundPhase(rule), w); });
            break;
        default:
            break;
        }
    }
}

}  // namespace

void MatchAdmin::ScheduleReplay() {
    Match* drawn = gAllMatches.Get(m_MatchId);
    Match* replay = CreateSwapped(*this);
    // If the drawn match is not found or no new one could be made, neither link is set, so a
    // replay is never linked from one side only.
    if (drawn == nullptr || replay == nullptr) return;
    replay->SetReplayOf(drawn->GetId());
    drawn->SetReplayedBy(replay->GetId());
}

void MatchAdmin::ScheduleNextLeg() {
    Match* leg = gAllMatches.Get(m_MatchId);
    Match* next = CreateSwapped(*this);
    if (leg == nullptr || next == nullptr) return;
    // The new match takes over the old link, so this must run before the next line overwrites it.
    // If leg 1 links to 12 and the new match is 57, then 57 gets link 12 and leg 2, and the old
    // match gets link 57 and stays leg 1.
    next->SetLegLink(leg->GetLink(), leg->GetLeg() + 1);
    leg->SetLegLink(next->GetId(), leg->GetLeg());
}

void MatchAdmin::UpdateHumanTeamRecords() {
    for (int side = 0; side < 2; ++side) {
        const unsigned team = side == 0 ? m_HomeTeamId : m_AwayTeamId;
        // Each side is tested separately, so a match between two human clubs is recorded twice,
        // once from each point of view.
        if (!gpSeason->IsHumanTeam(short(team))) continue;
        UpdateHumanPlayerRecords(side);
        UpdateHumanTeamRecord(side);
    }
}

void MatchAdmin::UpdateHumanPlayerRecords(int side) {
    gSeasonStatistics.SetTeamLastMatchStats(side == 0 ? m_HomeTeamId : m_AwayTeamId, m_PlayerRecords[side].m_Records);
}

void MatchAdmin::UpdateHumanTeamRecord(int side) {
    const int own = side == 0 ? m_HomeGoals : m_AwayGoals, other = side == 0 ? m_AwayGoals : m_HomeGoals;
    // Seen from this side, 0 is a win, 1 a defeat and 2 a draw. A shootout changes only this code,
    // not the goals: at 1-1 and 4-3 on penalties the home side records 1, 1 and result 0, the away
    // side 1, 1 and result 1.
    int result = own > other ? 0 : own < other ? 1 : 2;
    if (result == 2 && ShootoutTookPlace()) {
        const int mine = m_ShootoutGoals[side], theirs = m_ShootoutGoals[1 - side];
        result = mine > theirs ? 0 : 1;
    }
    gSeasonStatistics.AddMatchResultToGameManagementStats(side == 0 ? m_HomeTeamId : m_AwayTeamId, own, other, result,
                                                          GetTeamYellowCards(side), GetTeamSendingsOff(side));
}

// Closes a match by creating any further match of the tie, then updating the statistics, then the
// news and prizes, and last the match record. A replay takes precedence over a next leg, so at
// most one new match is made.
void MatchAdmin::ProcessEndOfMatch() {
    if (m_ReplayNeeded != 0)
        ScheduleReplay();
    else if (m_NextLegNeeded != 0)
        ScheduleNextLeg();
    // Game mode 1 leaves out the human clubs' records, the news and the prizes; the season
    // statistics and the match record are still written.
    const bool feeds = gMatchData.m_GameMode != 1;
    if (feeds) UpdateHumanTeamRecords();
    CareerFlow::AddMatchToSeasonStatistics(m_CompetitionId);

    unsigned h1 = kNone, h2 = kNone;
    const bool homeHuman = gpSeason->IsHumanTeam(short(m_HomeTeamId));
    const bool awayHuman = gpSeason->IsHumanTeam(short(m_AwayTeamId));
    if (homeHuman)
        h1 = m_HomeTeamId;
    else if (awayHuman)
        h1 = m_AwayTeamId;
    // With both clubs human, h1 is the home club and h2 the away club; with one, it is h1
    // whichever side it played on.
    if (homeHuman && awayHuman) h2 = m_AwayTeamId;
    // A tie that still has a match to come brings no news, trophy or money yet.
    if (h1 != kNone && feeds && IsTieSettled()) WriteTieNews(*this, h1, h2);

    WriteResultToMatchRecord();
}
