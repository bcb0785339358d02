// The team mover's moves and their consequences: the rules of a finished
// round applied (or kept for the next season), the selected teams put into
// their target round, and the news, money and achievements of each move.
#include "career/CareerMoney.h"
#include "career/NewsManager.h"
#include "career/SeasonQueries.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/TeamMover.h"

namespace {

// Competition 255 or round 31 marks a rule without a destination; either one alone is enough.
bool HasTarget(const PromotionParams& rule) { return rule.m_CompetitionId != 255 && rule.m_RoundId != 31; }

const RoundDesc* RoundOf(const Competition* c, unsigned round) {
    return c != nullptr && c->GetDesc() != nullptr ? c->GetDesc()->GetRound(round) : nullptr;
}

// The league test must come before the cast, because the tie-break flag is read from the league
// description only.
bool IsTieBreakLeague(const RoundDesc* r) {
    return r != nullptr && r->IsLeague() && static_cast<const LeagueRoundDesc*>(r)->m_IsTieBreakRound;
}


// True only for a competition that is found and is simulated as a CompHuman; an unknown id counts
// as not full.
bool IsFull(unsigned id) {
    const Competition* c = TeamMover::FindCompetition(*gpSeason, id);
    return c != nullptr && c->IsHumanComp();
}

int CompType(unsigned id) {
    const Competition* c = TeamMover::FindCompetition(*gpSeason, id);
    return c != nullptr && c->GetDesc() != nullptr ? c->GetDesc()->m_CompetitionType : 0;
}

// An unknown competition or round gives 0, which matches neither of the round types 1 and 2 that
// the callers test for.
int RoundType(unsigned competition, unsigned round) {
    const RoundDesc* r = RoundOf(TeamMover::FindCompetition(*gpSeason, competition), round);
    return r != nullptr ? r->m_RoundType : 0;
}

std::uint16_t Country(unsigned team) {
    const TeamStats* s = gStatsDatabase.GetTeamStats(short(team));
    return s != nullptr ? s->GetCountry() : 0xffff;
}

// Compares with the first human team's country; a negative id means there is no such team, and the
// answer is then false.
bool ReferenceCountry(unsigned team) {
    const short ref = gpSeason->GetFirstHumanTeamId();
    return ref >= 0 && Country(team) == Country(unsigned(ref));
}

// The 1-based place of the team in the source round (type 1 and 12).
int SourcePlace(unsigned competition, unsigned round, unsigned team) {
    // A competition that is missing or not a CompHuman gives place 1, as does a missing round.
    // Otherwise the zero-based position is raised by one, so position 4 reads as place 5.
    Competition* c = TeamMover::FindCompetition(*gpSeason, competition);
    if (c == nullptr || !c->IsHumanComp()) return 1;
    CompHuman& h = static_cast<CompHuman&>(*c);
    const CompRoundBase* r = h.GetRound(round);
    return r != nullptr ? int(r->GetTeamPosition(h, team)) + 1 : 1;
}

// The 1-based place in group 0 of the source round (types 37 and 38): the
// group's size plus 1 when absent, 1 for an empty group.
int GroupPlace(unsigned competition, unsigned round, unsigned team) {
    Competition* c = TeamMover::FindCompetition(*gpSeason, competition);
    if (c == nullptr || !c->IsHumanComp()) return 1;
    CompHuman& h = static_cast<CompHuman&>(*c);
    const CompRoundBase* r = h.GetRound(round);
    std::vector<TeamIdList> tables;
    if (r != nullptr) r->GetGroupTables(tables, h);
    if (tables.empty() || tables[0].empty()) return 1;
    for (std::size_t i = 0; i < tables[0].size(); ++i)
        if (tables[0][i] == team) return int(i) + 1;
    return int(tables[0].size()) + 1;
}

// For two source competitions the deciding result lies in another one: 91 looks at the first team
// of the first group in round 0 of competition 6, and 89 at the first winner of round 3 of
// competition 70. For other sources, or when that result is empty, no team qualifies.
bool DesignatedWinner(unsigned competition, unsigned team) {
    if (competition == 91) {
        Competition* c = TeamMover::FindCompetition(*gpSeason, 6);
        if (c == nullptr) return false;
        std::vector<TeamIdList> groups;
        c->GetGroups(groups, 0);
        return !groups.empty() && !groups[0].empty() && groups[0][0] == team;
    }
    if (competition == 89) {
        Competition* c = TeamMover::FindCompetition(*gpSeason, 70);
        if (c == nullptr || !c->IsHumanComp()) return false;
        const CompRoundBase* r = static_cast<CompHuman&>(*c).GetRound(3);
        TeamIdList winners;
        if (r != nullptr) r->GetWinners(winners);
        return !winners.empty() && winners[0] == team;
    }
    return false;
}


}  // namespace

// ---- applying the rules

void TeamMover::MoveTeamsAtRoundStart(unsigned c, unsigned r) {
    // Sorts a finished round's rules into those applied now and those kept as pending moves. A
    // competition whose own id differs from c, or that has no description, is left alone.
    Competition* comp = gpSeason->GetCompetition(c);
    if (comp == nullptr || comp->m_CompetitionId != c || comp->GetDesc() == nullptr) return;
    if (IsTieBreakLeague(comp->GetDesc()->GetRound(r + 1))) {
        // The rules wait for the tie-break round to settle the tables.
        std::vector<TeamIdList> tables;
        comp->GetGroups(tables, r);
        return;
    }
    // When r is itself the tie-break, the rules come from the round before it, which were held
    // back by the check above when that round ended. With a tie-break in round 3, round 2's rules
    // are applied now.
    if (IsTieBreakLeague(comp->GetDesc()->GetRound(r)) && r > 0) --r;
    const RoundDesc* round = comp->GetDesc()->GetRound(r);
    if (round == nullptr) return;
    const std::vector<PromotionParams> rules = round->m_PromotionRules;
    std::vector<PromotionParams> now;
    for (const PromotionParams& rule : rules) {
        // These two types are put off whatever their target, so they take effect only through
        // ApplyPendingMoves.
        if (rule.m_PromotionType == 26 || rule.m_PromotionType == 27) {
            AddPendingMove({std::uint16_t(c), std::uint16_t(r), rule});
            continue;
        }
        // A rule without a target moves nobody, but it is still applied now because its news,
        // money and achievements follow from the selection.
        if (!HasTarget(rule)) {
            now.push_back(rule);
            continue;
        }
        const Competition* target = FindCompetition(*gpSeason, rule.m_CompetitionId);
        // A target round that is already under way can't take the teams now, so the rule waits
        // among the pending moves.
        if (target != nullptr && target->IsRoundStarted(rule.m_RoundId)) {
            AddPendingMove({std::uint16_t(c), std::uint16_t(r), rule});
            continue;
        }
        // A background competition's rule into a later round of itself is
        // dropped.
        if (comp->IsHumanComp() || rule.m_CompetitionId != c) now.push_back(rule);
    }
    // The rules to apply now go in one call and keep their order; r may already have been stepped
    // back, so the tables and the rules belong to the same round.
    ApplyPromotionRules(*gpSeason, *comp, r, now);
}

void TeamMover::ApplyPendingMoves(SeasonAdmin& season) {
    // Sorting brings moves from the same competition and round together, which the batching below
    // relies on: it only gathers neighbours. Moves sorted as (3,0), (3,0), (5,1) become two
    // batches, the first with two rules.
    SortPendingMoves();
    for (unsigned i = 0; i < m_NumPendingMoves;) {
        const PendingMove& first = m_PendingMoves[i];
        std::vector<PromotionParams> rules;
        unsigned j = i;
        for (; j < m_NumPendingMoves && m_PendingMoves[j].m_CompetitionId == first.m_CompetitionId &&
               m_PendingMoves[j].m_RoundIndex == first.m_RoundIndex;
             ++j)
            rules.push_back(m_PendingMoves[j].m_Rule);
        // The source is looked up in the running season, while the teams are placed in the season
        // passed in, so the two may be different objects. A batch whose source isn't found is
        // skipped.
        if (Competition* source = FindCompetition(*gpSeason, first.m_CompetitionId))
            ApplyPromotionRules(season, *source, first.m_RoundIndex, rules);
        i = j;
    }
}

// The list is cleared only after it has been applied, so the same moves can't be carried out a
// second time.
void TeamMover::MoveTeamsToNextSeason(SeasonAdmin& season) {
    ApplyPendingMoves(season);
    Clear();
}

// Runs the same moves with the dummy flag set, which lets WriteMovementNews write its consequences
// even while the season is closing. The pending list is kept, so MoveTeamsToNextSeason can still
// apply it, and the flag must be dropped again afterwards. Teams are still added to the season
// passed in.
void TeamMover::MoveTeamsToNextSeasonDummy(SeasonAdmin& season) {
    m_IsDummyRun = 1;
    ApplyPendingMoves(season);
    m_IsDummyRun = 0;
}

// Round type 1 is settled from its tables and types 2 and 3 from winners and losers; rules of
// other round types are ignored.
void TeamMover::ApplyPromotionRules(SeasonAdmin& season, Competition& source, unsigned round,
                                    const std::vector<PromotionParams>& rules) {
    const RoundDesc* r = RoundOf(&source, round);
    if (r == nullptr) return;
    if (r->m_RoundType == 1)
        ApplyLeagueRoundRules(season, source, round, rules);
    else if (r->m_RoundType == 2 || r->m_RoundType == 3)
        ApplyKnockoutRoundRules(season, source, round, rules);
}

void TeamMover::ApplyLeagueRoundRules(SeasonAdmin& season, Competition& source, unsigned round,
                                      const std::vector<PromotionParams>& rules) {
    std::vector<TeamIdList> tables;
    // The tables are read once for all the rules, whereas the excluded teams are worked out again
    // for each rule, after the moves of the rules before it.
    source.GetGroups(tables, round);
    for (const PromotionParams& rule : rules) {
        std::vector<std::uint16_t> selected;
        const std::set<std::uint16_t> excluded = GetExcludedTeams(season, source, rule);
        const Competition* target = HasTarget(rule) ? FindCompetition(season, rule.m_CompetitionId) : nullptr;
        GetLeagueRoundPromotionRuleTeams(selected, tables, excluded, target, &source, round, rule);
        MoveSelectedTeams(season, selected, rule, &source, round);
        WriteMovementNews(selected, rule, source.m_CompetitionId, round);
    }
}

void TeamMover::ApplyKnockoutRoundRules(SeasonAdmin& season, Competition& source, unsigned round,
                                        const std::vector<PromotionParams>& rules) {
    for (const PromotionParams& rule : rules) {
        std::vector<std::uint16_t> selected;
        GetKnockoutRoundPromotionRuleTeams(selected, source, round, season, rule);
        // The source is passed as null, so MoveSelectedTeams skips its carried-points step, which
        // needs a league table.
        MoveSelectedTeams(season, selected, rule, nullptr, round);
        WriteMovementNews(selected, rule, source.m_CompetitionId, round);
    }
}

// Appends the teams a knockout rule selects to out. When a substitute rule is needed instead, that
// rule does its own moving and news and out gets nothing, so the caller's following steps have no
// teams to handle and nothing is done twice.
void TeamMover::GetKnockoutRoundPromotionRuleTeams(std::vector<std::uint16_t>& out, Competition& source,
                                                   unsigned round, SeasonAdmin& season, const PromotionParams& rule) {
    TeamIdList winners, losers;
    source.GetRoundWinners(winners, round);
    source.GetRoundLosers(losers, round);
    const std::set<std::uint16_t> excluded = GetExcludedTeams(season, source, rule);
    auto eligible = [&](std::uint16_t t) { return t != kNoTeam && excluded.count(t) == 0; };
    const bool full = source.IsHumanComp();
    std::vector<std::uint16_t> selected;
    bool missing = false;
    switch (rule.m_Rule) {
    case 13:
    case 35:
        selected = winners;
        break;
    case 14:
    case 34:
        selected = losers;
        break;
    // The first winner goes through unless he already has a place in the target round, in which
    // case the first loser takes it. If winner 12 is already there and the loser is 40, team 40 is
    // selected. A winner who is new to the round also has fixtures generated for it.
    case 18: {
        if (winners.empty()) break;
        const std::uint16_t w = winners[0];
        Competition* target = rule.m_CompetitionId == 255 ? nullptr : FindCompetition(*gpSeason, rule.m_CompetitionId);
        if (rule.m_CompetitionId == 255) {
            selected.push_back(w);
        } else if (target != nullptr && target->GetRoundTeamSet(rule.m_RoundId).count(w)) {
            if (!losers.empty()) selected.push_back(losers[0]);
        } else {
            selected.push_back(w);
            GenerateFixturesForNewTarget(full, target, rule.m_RoundId);
        }
        break;
    }
    case 21:
    case 22:
        // A full competition uses the round's own winners or losers. Otherwise the teams are cut
        // from the final ranking, with Y as the zero-based start and X as the count: X 2 and Y 1
        // take the second and third teams. A negative Y takes none, and a short ranking gives
        // fewer teams.
        if (full) {
            selected = rule.m_Rule == 21 ? winners : losers;
        } else {
            TeamIdList ranked;
            source.GetFinalPositions(ranked);
            for (int i = rule.m_Y; i >= 0 && i < int(ranked.size()) && int(selected.size()) < rule.m_X; ++i)
                selected.push_back(ranked[std::size_t(i)]);
        }
        break;
    case 28:
    case 29: {
        // Only the first team counts here. If the list is empty or that team is excluded, rule 31
        // finds one replacement further down.
        const TeamIdList& list = rule.m_Rule == 28 ? winners : losers;
        if (!list.empty() && eligible(list[0]))
            selected.push_back(list[0]);
        else
            missing = true;
        break;
    }
    case 30:
        selected = winners;
        if (!winners.empty() && !eligible(winners[0])) selected.insert(selected.end(), losers.begin(), losers.end());
        break;
    default:
        break;
    }

    // The substitute rules apply a league rule to competition X's round Y
    // (the source and round 0 when -1), moving and writing on their own.
    auto substitute = [&](int code, int x) {
        // For a substitute, the original rule's X and Y name a competition and a round, not a
        // count and a start. With rule 13, X 70, Y -1 and one winner, this builds rule 3 with X 1
        // and Y 0 and runs it on round 0 of competition 70.
        PromotionParams sub;
        sub.m_Rule = code;
        sub.m_CompetitionId = rule.m_CompetitionId;
        sub.m_RoundId = rule.m_RoundId;
        sub.m_PromotionType = rule.m_PromotionType;
        sub.m_X = std::int16_t(x);
        sub.m_Y = 0;
        Competition* comp = rule.m_X == -1 ? &source : FindCompetition(*gpSeason, unsigned(rule.m_X));
        const unsigned r = rule.m_Y == -1 ? 0 : unsigned(rule.m_Y);
        if (comp != nullptr) ApplyLeagueRoundRules(season, *comp, r, {sub});
    };
    const bool replaceable = (rule.m_Rule == 13 || rule.m_Rule == 14 || rule.m_Rule == 34) && HasTarget(rule);
    // In a full competition only a single selected team can be replaced; elsewhere the selection
    // may have any size. One excluded team is enough to replace the whole selection.
    if (replaceable && (selected.size() == 1 || !full)) {
        bool anyExcluded = false;
        for (std::uint16_t t : selected)
            if (!eligible(t)) anyExcluded = true;
        if (anyExcluded) {
            // A query must not move teams or write news, which the substitute would do, so it ends
            // without adding to out.
            if (m_QueryOnly) return;
            substitute(rule.m_Rule == 14 ? 4 : 3, int(selected.size()));
            return;
        }
    }
    if (missing) {
        if (m_QueryOnly) return;
        substitute(31, 1);
        return;
    }
    out.insert(out.end(), selected.begin(), selected.end());
}

void TeamMover::MoveSelectedTeams(SeasonAdmin& season, const std::vector<std::uint16_t>& selected,
                                  const PromotionParams& rule, Competition* source, unsigned round) {
    // Without a target there is nothing to move; the callers still write the consequences for the
    // selected teams.
    if (!HasTarget(rule)) return;
    if (Competition* target = FindCompetition(season, rule.m_CompetitionId))
        target->AddRoundTeams(selected, rule.m_RoundId);
    // Only rules 36 and 37 on a league source carry points over, and the CompHuman test has to
    // pass before the cast below.
    if (source == nullptr || !source->IsHumanComp() || (rule.m_Rule != 36 && rule.m_Rule != 37)) return;
    CompHuman& full = static_cast<CompHuman&>(*source);
    const CompRoundBase* r = full.GetRound(round);
    if (r == nullptr) return;
    TableRows rows;
    r->GetTable(rows, full, 0);
    for (std::uint16_t team : selected)
        for (const TableTeam& row : rows)
            if (row.m_TeamId == team) {
                // Rule 36 carries half the points, rounded down, so 31 becomes 15. Rule 37 gives
                // each selected team the same fixed number, the low byte of Y.
                const unsigned points = rule.m_Rule == 36 ? unsigned(row.m_Points) >> 1 : unsigned(rule.m_Y) & 0xff;
                season.SetCarriedPoints(team, points);
            }
}

// ---- consequences

void TeamMover::WriteMovementNews(const std::vector<std::uint16_t>& selected, const PromotionParams& rule,
                                  unsigned source, unsigned round) {
    // Moves of type 6 have no consequences at all, neither news nor money nor achievements.
    if (rule.m_PromotionType == 6) return;
    // While the season is closing, only the dummy run reports moves; the real run stays silent, so
    // the same move isn't reported by both.
    if (m_IsDummyRun == 0 && SeasonClosing()) return;
    for (std::uint16_t team : selected) {
        // Stories are for human teams only, while in mode 1 money and achievements are handled for
        // every selected team. Money also needs the transfer market's state to be 0.
        if (gpSeason->IsHumanTeam(short(team))) WriteEndOfSeasonNews(team, rule, source, round);
        if (gpSeason->m_Mode == 1) {
            if (TransfersMarket::m_transfersMarketState == 0) WriteEndOfSeasonMoneyNews(team, rule, source, round);
            RecordSeasonAchievements(team, rule, source);
        }
    }
}

void TeamMover::WriteEndOfSeasonNews(unsigned team, const PromotionParams& rule, unsigned source, unsigned round) {
    using namespace NewsStoryGenerators;
    const unsigned target = rule.m_CompetitionId;
    const bool knockout2 = RoundType(source, round) == 2;
    const bool leagueSource = RoundType(source, round) == 1;
    // The story is created before it is known whether there is anything to tell; the cases that
    // don't apply leave its text empty and it is deleted at the end.
    auto* story = new CompetitionBigNewsStory;
    NewsStory& s = *story;
    switch (rule.m_PromotionType) {
    case 1:
        GenerateCompetitionStory745(s, SourcePlace(source, round, team), source, target);
        break;
    case 2:
        if (CompType(target) == 6)
            GenerateTextStory(s, 759);
        else
            GenerateCompetitionStory758(s, target);
        break;
    case 3:
    case 4:
    case 32:
        // During closing this story can come through WriteMovementNews only in the dummy run. At
        // other times only a league source writes one; a knockout source leaves the text empty.
        if (SeasonClosing()) {
            GenerateCompetitionStory727(s, target);
        } else if (leagueSource) {
            const Competition* t = FindCompetition(*gpSeason, target);
            const RoundDesc* r = RoundOf(t, rule.m_RoundId);
            // 13 stands in as the phase when the target round can't be found.
            GenerateCompetitionStory723(s, target, r != nullptr ? r->m_RoundPhase : 13, team);
        }
        break;
    case 5:
        GenerateCompetitionStory726(s, source, target);
        break;
    case 7:
        // A source round of type 2 gets neither the story nor the trophy record here; types 14 and
        // 28 make the same exception.
        if (!knockout2) {
            GenerateCompetitionStory735(s, source, team);
            gSeasonStatistics.RecordTrophyWin(source, team);
        }
        break;
    case 11:
        GenerateCompetitionStory744(s, source, target);
        gSeasonStatistics.RecordTrophyWin(source, team);
        break;
    case 12:
        GenerateCompetitionStory746(s, SourcePlace(source, round, team), source);
        break;
    case 13:
        if (leagueSource) GenerateCompetitionStory747(s, source);
        break;
    case 14:
        if (knockout2) break;
        // Only the designated winner gets the trophy with story 749; any other selected team gets
        // story 748 and no trophy.
        if (DesignatedWinner(source, team)) {
            GenerateCompetitionStory749(s, source);
            gSeasonStatistics.RecordTrophyWin(source, team);
        } else {
            GenerateCompetitionStory748(s, source);
        }
        break;
    case 18:
        GenerateTextStory(s, 752);
        break;
    case 22:
        GenerateTextStory(s, 760);
        break;
    case 23:
        // A season starting in 2001 gives text 761, and one starting in 2002 or later gives 760.
        GenerateTextStory(s, gpSeason->GetSeasonStartYear() + 1 < 2003 ? 761 : 760);
        break;
    case 24:
        GenerateTextStory(s, 762);
        gSeasonStatistics.RecordTrophyWin(source, team);
        break;
    case 25:
        GenerateTextStory(s, 763, 743, CurrencyLogic::GetBaseBankBalance());
        gSeasonStatistics.RecordTrophyWin(source, team);
        break;
    case 26:
        if (SeasonClosing() && HasNextSeason()) GenerateCompetitionStory872(s, target);
        break;
    case 27:
        GenerateTextStory(s, 764);
        break;
    case 28:
        if (!knockout2) {
            GenerateCompetitionStory725(s, source, target);
            gSeasonStatistics.RecordTrophyWin(source, team);
        }
        break;
    case 29:
        GenerateTextStory(s, 756);
        break;
    case 33:
        GeneratePositionStory812(s, SourcePlace(source, round, team), source, team);
        break;
    case 35:
        GenerateCompetitionStory855(s, source, round, rule, team);
        break;
    case 36:
        GenerateCompetitionStory728(s, source, team);
        break;
    case 37:
        GenerateCompetitionStory925(s, GroupPlace(source, round, team), source);
        break;
    case 38:
        GenerateCompetitionStory926(s, GroupPlace(source, round, team), source);
        break;
    default:
        break;
    }
    // An empty story is never offered to the news manager, and one it turns down is deleted here.
    // After a successful AddStory this function must not touch the story again.
    if (story->m_Text.GetLength() == 0 || !NewsManager::AddStory(story)) delete story;
}

// Picks one sum in thousands, from the target's entry money or a competition's win money, and pays
// it once at the end. A missing competition or description counts as 0.
void TeamMover::WriteEndOfSeasonMoneyNews(unsigned team, const PromotionParams& rule, unsigned source,
                                          unsigned round) {
    const unsigned target = rule.m_CompetitionId;
    const Competition* t = FindCompetition(*gpSeason, target);
    const Competition* s = FindCompetition(*gpSeason, source);
    const unsigned entry = t != nullptr && t->GetDesc() != nullptr ? t->GetDesc()->m_EntryMoney : 0;
    const unsigned win = s != nullptr && s->GetDesc() != nullptr ? s->GetDesc()->m_WinMoney : 0;
    const bool human = gpSeason->IsHumanTeam(short(team));
    const bool knockout2 = RoundType(source, round) == 2;
    std::uint32_t base = 0;  // thousands
    bool pay = false;
    switch (rule.m_PromotionType) {
    case 8:
    case 21:
        // A club of the background is paid its entry without a story.
        if (!human && !InTeamSet(target, team))
            gStatsDatabase.AddToTeamBankBalance(short(team), CareerMoney::FromThousands(entry));
        return;
    case 1:
    case 11:
        // These types go on to the payment even when the entry money is 0, while the other types
        // that use a competition's sum need it to be nonzero.
        base = entry;
        pay = true;
        break;
    case 3:
    case 4:
    case 26:
    case 32:
        // Entry for these types is paid only while the season is closing, which through
        // WriteMovementNews means during the dummy run.
        pay = SeasonClosing() && entry != 0;
        base = entry;
        break;
    case 7:
    case 15:
    case 16:
        // A human team whose source round is of type 2 is not paid from here, even when there is
        // win money.
        pay = win != 0 && !(human && knockout2);
        base = win;
        break;
    case 14: {
        // The prize comes from the competition named by the rule's X, not from the source or the
        // target. The team must be the designated winner, and for source 89 the source must also
        // be a CompHuman.
        const Competition* x = FindCompetition(*gpSeason, unsigned(rule.m_X));
        const unsigned prize = x != nullptr && x->GetDesc() != nullptr ? x->GetDesc()->m_WinMoney : 0;
        const bool passed = DesignatedWinner(source, team) && (source != 89 || (s != nullptr && s->IsHumanComp()));
        pay = passed && prize != 0 && !(human && knockout2);
        base = prize;
        break;
    }
    case 27:
        pay = true;
        base = 100;
        break;
    default:
        break;
    }
    if (!pay) return;
    const std::uint32_t amount = CareerMoney::FromThousands(base);
    // Human teams are paid through PayPrizeMoney, while the others have the amount added straight
    // to their bank balance.
    if (human)
        CareerMoney::PayPrizeMoney(team, amount);
    else
        gStatsDatabase.AddToTeamBankBalance(short(team), amount);
}

// Turns a move into season achievements by promotion type. The three helpers hold the logic that
// several types share.
void TeamMover::RecordSeasonAchievements(unsigned team, const PromotionParams& rule, unsigned source) {
    SeasonStatistics& stats = gSeasonStatistics;
    const unsigned target = rule.m_CompetitionId;
    const bool sourceFull = IsFull(source), targetFull = IsFull(target);
    const bool human = gpSeason->IsHumanTeam(short(team));
    auto asType1 = [&] {
        // The source has precedence: when both competitions are full, only code 3 for the source
        // is recorded, never code 5 for the target as well.
        if (sourceFull)
            stats.AddSeasonAchievement(3, source, team);
        else if (targetFull)
            stats.AddSeasonAchievement(5, target, team);
    };
    auto asType4 = [&] {
        if (ReferenceCountry(team)) stats.AddSeasonAchievement(2, target, team);
    };
    auto asType7 = [&] {
        const Competition* s = FindCompetition(*gpSeason, source);
        const bool sameCountryComp = s != nullptr && CompType(source) == 4 &&
                                     gpSeason->CompHasTeamOfSameCountry(*s, unsigned(gpSeason->GetFirstHumanTeamId()));
        // Any one of three conditions is enough: source 18, a team from the first human team's
        // country, or a source of type 4 that has a team from that country.
        if (source == 18 || ReferenceCountry(team) || sameCountryComp) stats.AddSeasonAchievement(1, source, team);
    };
    switch (rule.m_PromotionType) {
    case 1:
    case 21:
        asType1();
        break;
    case 2:
        // Follows the same order as asType1, source first and then target, but with codes 6 and 4.
        if (sourceFull)
            stats.AddSeasonAchievement(6, source, team);
        else if (targetFull)
            stats.AddSeasonAchievement(4, target, team);
        break;
    case 3:
        if (SeasonClosing() && target == 18 && ReferenceCountry(team)) stats.AddSeasonAchievement(2, 18, team);
        break;
    case 4:
        asType4();
        break;
    case 7:
    case 17:
    case 28:
        asType7();
        break;
    case 8:
        // Types 8 and 9 mirror each other: 8 records code 5 for a full target and 9 records code 6
        // for a full source. Both skip human teams and teams already in the target's set.
        if (!human && targetFull && !InTeamSet(target, team)) stats.AddSeasonAchievement(5, target, team);
        break;
    case 9:
        if (!human && sourceFull && !InTeamSet(target, team)) stats.AddSeasonAchievement(6, source, team);
        break;
    case 11:
        // This type can record two achievements for one team: code 1 for the source, and then
        // whichever asType1 chooses.
        if (ReferenceCountry(team)) stats.AddSeasonAchievement(1, source, team);
        asType1();
        break;
    case 14:
        if (sourceFull && DesignatedWinner(source, team)) stats.AddSeasonAchievement(1, source, team);
        break;
    case 26:
        // Code 7 is stored with 255, the value that HasTarget treats as no competition, so it
        // isn't tied to the source. Type 26 may record code 2 for the target as well.
        if (sourceFull) stats.AddSeasonAchievement(7, 255, team);
        asType4();
        break;
    case 27:
        if (sourceFull) stats.AddSeasonAchievement(7, 255, team);
        break;
    default:
        break;
    }
}
