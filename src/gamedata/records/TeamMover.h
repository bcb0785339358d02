// Promotion and relegation between competitions. Every round carries a list
// of promotion rules; when the round is over each rule picks teams out of it
// by its selection code, puts them into a round of another (or the same)
// competition and writes what its promotion type says follows: news for a
// human team, prize or entry money, achievements, trophies.
//
// The season holds one team mover (SeasonAdmin::m_TeamMover). The selection
// and the pending moves are kept here; the moving itself and its
// consequences reach the statistics, the money and the news, so they are
// the career's (career/TeamMoverMoves.cpp), which alone calls them.
#pragma once

#include "gamedata/records/CompDesc.h"

#include <cstdint>
#include <set>
#include <vector>

class Competition;
class SeasonAdmin;

class TeamMover {
public:
    using GroupTables = std::vector<std::vector<std::uint16_t>>;
    static constexpr int kMaxPendingMoves = 450;

    // A rule kept for the move into the next season, with the round that
    // owns it.
    struct PendingMove {
        std::uint16_t m_CompetitionId = 255;
        std::uint16_t m_RoundIndex = 31;
        PromotionParams m_Rule;
    };

    TeamMover() { Clear(); }

    // Every pending move cleared; the dummy-run flag stays.
    void Clear();
    // Copies the entry into the next slot; a full list replaces its last.
    void AddPendingMove(const PendingMove& move);
    unsigned GetNumPendingMoves() const { return m_NumPendingMoves; }
    const PendingMove& GetPendingMove(unsigned i) const { return m_PendingMoves[i < kMaxPendingMoves ? i : 0]; }

    // Appends to out the teams the rule's league selection code picks from
    // the group tables (each a team list, top first); a team in the
    // exclusion set is not eligible. Every scan stops at the end of its
    // list, so a rule finds at most the teams the tables hold. The target
    // is read by codes 16 and 24 only (none when the rule has no target);
    // the source by 18-20, 23, 25, 26, 31 and 32. Apart from code 18's
    // fixtures it changes nothing.
    static void GetLeagueRoundPromotionRuleTeams(std::vector<std::uint16_t>& out, const GroupTables& tables,
                                                 const std::set<std::uint16_t>& excluded, const Competition* target,
                                                 const Competition* source, unsigned round,
                                                 const PromotionParams& rule);
    // The teams already in the rule's target round and those placed in the
    // target's exclusive set in season S; empty when the rule has no target.
    static std::set<std::uint16_t> GetExcludedTeams(const SeasonAdmin& season, const Competition& source,
                                                    const PromotionParams& rule);
    static std::set<std::uint16_t> GetExclusiveSetTeams(const SeasonAdmin& season, const Competition& target,
                                                        const Competition& source, const PromotionParams& rule);
    // A full source's winner going into a full target that has no match
    // yet: the target round's knockout fixtures are made at once.
    static void GenerateFixturesForNewTarget(bool sourceFull, Competition* target, unsigned round);
    // Linear search of the season's competitions; null when absent.
    static Competition* FindCompetition(const SeasonAdmin& season, unsigned id);
    // The order of the move into the next season: the higher priority of
    // the target round first (no target competition, or no target round,
    // counts as 1), then the higher priority of the source round.
    static bool ComparePendingMoves(const PendingMove& a, const PendingMove& b);
    // A stable sort of the pending moves by that order.
    void SortPendingMoves();

    // ---- the career's part (career/TeamMoverMoves.cpp)
    // Applies the rules of a finished round of the current season.
    void MoveTeamsAtRoundStart(unsigned competition, unsigned round);
    // Applies every pending move into season S (sources from the current
    // season), then clears the list; the dummy run writes the consequences
    // and keeps the list.
    void MoveTeamsToNextSeason(SeasonAdmin& season);
    void MoveTeamsToNextSeasonDummy(SeasonAdmin& season);
    // The knockout selection code's teams, with the two fallbacks (which
    // apply a league rule of their own and move its teams).
    void GetKnockoutRoundPromotionRuleTeams(std::vector<std::uint16_t>& out, Competition& source, unsigned round,
                                            SeasonAdmin& season, const PromotionParams& rule);
    void ApplyPromotionRules(SeasonAdmin& season, Competition& source, unsigned round,
                             const std::vector<PromotionParams>& rules);
    void ApplyLeagueRoundRules(SeasonAdmin& season, Competition& source, unsigned round,
                               const std::vector<PromotionParams>& rules);
    void ApplyKnockoutRoundRules(SeasonAdmin& season, Competition& source, unsigned round,
                                 const std::vector<PromotionParams>& rules);
    void MoveSelectedTeams(SeasonAdmin& season, const std::vector<std::uint16_t>& selected,
                           const PromotionParams& rule, Competition* source, unsigned round);
    void WriteMovementNews(const std::vector<std::uint16_t>& selected, const PromotionParams& rule, unsigned source,
                           unsigned round);
    void WriteEndOfSeasonNews(unsigned team, const PromotionParams& rule, unsigned source, unsigned round);
    void WriteEndOfSeasonMoneyNews(unsigned team, const PromotionParams& rule, unsigned source, unsigned round);
    void RecordSeasonAchievements(unsigned team, const PromotionParams& rule, unsigned source);

    PendingMove m_PendingMoves[kMaxPendingMoves];
    std::uint16_t m_NumPendingMoves = 0;
    std::int32_t m_IsDummyRun = 0;
    // Set while a question asks which teams a knockout rule picks: the
    // fallbacks that would move teams of their own are left out.
    bool m_QueryOnly = false;

private:
    void ApplyPendingMoves(SeasonAdmin& season);
};
