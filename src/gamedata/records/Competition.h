// The running competitions of a season. Every competition holds its id and
// its description; a CompHuman (one that matters to the human teams) keeps
// one running round per round of its description with the round's teams
// and matches, a CompNonHuman (a background competition) only a list of its
// teams, ranked by rating with a random spread when a result is needed.
#pragma once

#include "gamedata/records/CompDesc.h"
#include "gamedata/records/LeagueTable.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class SeasonAdmin;
class XmlNode;

using TeamIdList = std::vector<std::uint16_t>;
using TeamIdSet = std::set<std::uint16_t>;
constexpr std::uint16_t kNoTeam = 0xffff;

// One running round of a CompHuman: its slots (one per team of the round,
// 0xffff empty) and the ids of its matches in the order they were added.
class CompRoundBase {
public:
    CompRoundBase() = default;
    ~CompRoundBase() { FreeSlots(); }
    CompRoundBase(const CompRoundBase&) = delete;
    CompRoundBase& operator=(const CompRoundBase&) = delete;

    // Keeps the description and makes its slots, all empty.
    void Init(RoundDesc* desc);
    // The other's description, matches and a copy of its slots in the
    // season's pool; false when the pool has no room.
    bool CopyFrom(const CompRoundBase& other, SeasonAdmin& season);
    // Forgets description and slots and frees the match list.
    void Reset();
    void FreeMatches() { m_Matches.clear(); }
    void FreeSlots();

    // The list into the slots from slot 0 (at most the round's teams).
    void SetTeams(const TeamIdList& teams);
    // Each team not yet in a slot into the next slot from firstSlot; the
    // number of teams already present.
    unsigned AddTeams(const TeamIdList& teams, unsigned firstSlot);
    // Each team not yet in a slot into the next empty slot; stops when none
    // is left. The number of teams already present.
    unsigned AddTeamsToFreeSlots(const TeamIdList& teams);
    // Exchanges a and b in the slots, and in the round's matches once the
    // round has started unless the fixtures are kept.
    void SwapTeams(unsigned a, unsigned b, bool keepFixtures);
    // The slot teams, 0xffff included when a slot is empty.
    TeamIdSet GetTeamSet() const;
    bool HasHumanTeam() const;
    bool AreAllMatchesPlayed() const;
    void AddMatch(std::uint16_t id) { m_Matches.push_back(id); }

    // Groups are consecutive slot ranges; the last groups hold one team
    // fewer when the teams do not fill them. Group 31 is the whole round.
    unsigned GetNumGroups() const;
    unsigned GetNumTeamsInGroup(unsigned group) const;
    // Slots [first, end) of the group.
    void GetGroupSlotRange(unsigned group, unsigned& first, unsigned& end) const;
    std::vector<std::uint16_t> GetGroupMatches(unsigned group) const;
    // The table of a group, in order; 1 when final.
    int GetTable(TableRows& rows, CompHuman& competition, unsigned group) const;
    // One team list per group in table order; true when every table is final.
    bool GetGroupTables(std::vector<TeamIdList>& out, CompHuman& competition) const;
    // The whole round's table, the combined round's matches counted in.
    int GetCombinedTable(TableRows& rows, CompHuman& competition) const;
    // Round 0 of a split league over the matches of rounds 0 and 1.
    int GetOverallTable(TableRows& rows, CompHuman& competition) const;
    // The 0-based position of the team; 99 when it is not in the tables.
    unsigned GetTeamPosition(CompHuman& competition, unsigned team) const;
    // The winner, or loser, of each tie.
    void GetWinners(TeamIdList& out) const;
    void GetLosers(TeamIdList& out) const;
    // Draws the teams by the round's randomise code, then gives every match
    // the teams of its slots and schedules it.
    void StartRound(CompHuman& competition);
    // The draw is left out for the first round.
    void StartFirstRound(CompHuman& competition);
    // The draw alone: true when it changed or kept the slots by its rules,
    // false when it was refused.
    bool Draw();

    unsigned GetNumSlots() const { return m_NumSlots; }
    std::uint16_t GetSlot(unsigned i) const { return i < m_NumSlots ? m_pSlots[i] : kNoTeam; }
    const RoundDesc* GetDesc() const { return m_pDesc; }
    const std::vector<std::uint16_t>& GetMatches() const { return m_Matches; }

private:
    friend class SeasonAdmin;
    friend class CompHuman;
    RoundDesc* m_pDesc = nullptr;
    std::uint16_t* m_pSlots = nullptr;
    unsigned m_NumSlots = 0;
    bool m_OwnsSlots = false;  // allocated here rather than taken from the season's pool
    std::vector<std::uint16_t> m_Matches;
};

class Competition {
public:
    // The club chosen by the last selection with one automatic qualifier.
    static std::uint16_t s_AutoQualifierTeamId;

    Competition() = default;
    virtual ~Competition() = default;
    Competition(const Competition&) = delete;
    Competition& operator=(const Competition&) = delete;

    virtual void Clear();
    virtual void FreeTeamStorage() = 0;
    virtual void LoadDescription(const XmlNode* node);
    // Takes the other's id, description and teams into the season's pools;
    // false when the pools have no room.
    virtual bool CopyFrom(const Competition& other, SeasonAdmin& season) = 0;
    virtual void ShareDescription(const Competition& other);
    virtual void Load(const XmlNode* node);
    // Registers the round dates; a CompHuman also reads its fixtures.
    virtual void StartSeason(const std::map<int, std::string>& fileNames);
    virtual void LoadEntrants(const XmlNode* node) = 0;
    virtual void SetRoundTeams(const TeamIdList& teams, unsigned round, unsigned firstSlot) = 0;
    virtual unsigned AddRoundTeams(const TeamIdList& teams, unsigned round) = 0;
    virtual void StartRound(unsigned /*round*/) {}
    virtual void StartFirstRound() {}
    virtual void SwapTeams(unsigned a, unsigned b, bool keepFixtures) = 0;
    // The teams of the competition, without 0xffff.
    virtual TeamIdSet GetTeamSet() const = 0;
    virtual bool HasHumanTeam() const = 0;
    virtual bool IsHumanComp() const = 0;
    virtual bool IsDisplayable() const = 0;
    // Results: a full competition reads its tables and ties, a background
    // one its ranking (made on first need).
    virtual void GetFinalPositions(TeamIdList& out) = 0;
    // One team list per group of the round, in table order.
    virtual void GetGroups(std::vector<TeamIdList>& out, unsigned round) = 0;
    virtual void GetCombinedTableTeams(TeamIdList& out, unsigned round) = 0;
    virtual void GetOverallTableTeams(TeamIdList& out) = 0;
    // Fewest discipline points first, level teams in ascending id.
    virtual void GetTeamsByDiscipline(TeamIdList& out) = 0;
    virtual void GetRoundWinners(TeamIdList& out, unsigned round) = 0;
    virtual void GetRoundLosers(TeamIdList& out, unsigned round) = 0;
    virtual TeamIdSet GetRoundTeamSet(unsigned round) const = 0;

    // The entrants that a competition node of a teams file selects,
    // appended to the list.
    void SelectTeams(const XmlNode* node, TeamIdList& entrants) const;
    unsigned GetSeasonInCycle() const;
    bool IsRoundStarted(unsigned round) const;
    bool IsRoundFinished(unsigned round) const;
    unsigned GetCurrentRoundIndex() const;
    void RegisterRoundDates() const;
    bool IsInSameExclusiveSet(const Competition& other) const;
    void DeleteDescription();

    const CompDesc* GetDesc() const { return m_pDesc; }
    CompDesc* GetDesc() { return m_pDesc; }
    // The first round's scheduling priority; the set-up's order.
    unsigned GetPriority() const;

    std::uint16_t m_CompetitionId = 255;
    CompDesc* m_pDesc = nullptr;  // owned; deleted by the season

protected:
    // Today in days from the season's start.
    static int Today();
};

class CompHuman : public Competition {
public:
    ~CompHuman() override { FreeTeamStorage(); }

    void Clear() override;
    void FreeTeamStorage() override;
    void LoadDescription(const XmlNode* node) override;
    bool CopyFrom(const Competition& other, SeasonAdmin& season) override;
    void Load(const XmlNode* node) override;
    void StartSeason(const std::map<int, std::string>& fileNames) override;
    void LoadEntrants(const XmlNode* node) override;
    void SetRoundTeams(const TeamIdList& teams, unsigned round, unsigned firstSlot) override;
    unsigned AddRoundTeams(const TeamIdList& teams, unsigned round) override;
    void SwapTeams(unsigned a, unsigned b, bool keepFixtures) override;
    TeamIdSet GetTeamSet() const override;
    bool HasHumanTeam() const override;
    bool IsHumanComp() const override { return true; }
    bool IsDisplayable() const override;

    // One running round per round of the description.
    void CreateRounds();
    bool LoadCustomLeague(unsigned n);
    bool LoadCustomCup(unsigned n);
    // Reads (or, for a "custom" file, generates) the fixtures the file-name
    // map names for this competition.
    void LoadFixtures(const std::map<int, std::string>& fileNames);
    void StartSeasonWithGeneratedFixtures();
    // The fixtures of a file written for a reference season, moved to this
    // season's calendar; a match that names no slot of an existing round
    // of this competition is skipped.
    void ReadFixtures(const XmlNode* root);
    // A round robin for every group of each league round, one or two legs
    // per tie of each knockout round.
    void GenerateFixtures();
    // The round robin of one group of b teams; the ids of its records.
    std::vector<std::uint16_t> GenerateLeagueFixtures(unsigned round, unsigned group, unsigned b);
    void GenerateKnockoutFixtures(unsigned round);
    // Appends the match to the round its record names.
    void AddMatchToRound(unsigned match);
    // Every round's match ids, round after round.
    void GetAllMatches(std::vector<std::uint16_t>& out) const;
    CompRoundBase* GetRound(unsigned index) const {
        return m_pRounds != nullptr && index < m_NumRounds ? &m_pRounds[index] : nullptr;
    }
    unsigned GetNumRounds() const { return m_NumRounds; }
    // The current table of a round, top first.
    TeamIdList GetCurrentTable(unsigned round) const;
    int GetCurrentTable(TableRows& rows, unsigned round);
    // The two halves of a split league; true when both are built.
    bool GetSplitTable(TableRows& top, TableRows& bottom);
    bool IsInSplitLeagueStage() const;
    // The last round at or below the current one that is not hidden and
    // has matches; round 0 when none has.
    unsigned GetCurrentRoundIdToDisplay() const;
    void StartRound(unsigned round) override;
    void StartFirstRound() override;
    void GetFinalPositions(TeamIdList& out) override;
    void GetGroups(std::vector<TeamIdList>& out, unsigned round) override;
    void GetCombinedTableTeams(TeamIdList& out, unsigned round) override;
    void GetOverallTableTeams(TeamIdList& out) override;
    void GetTeamsByDiscipline(TeamIdList& out) override;
    void GetRoundWinners(TeamIdList& out, unsigned round) override;
    void GetRoundLosers(TeamIdList& out, unsigned round) override;
    TeamIdSet GetRoundTeamSet(unsigned round) const override;
    // The 0-based place of the team in round 0's table; 0 when it is not
    // there.
    int GetLeaguePosition(unsigned team) const;

private:
    friend class SeasonAdmin;
    void FreeRounds();
    CompRoundBase* m_pRounds = nullptr;
    unsigned m_NumRounds = 0;
    bool m_OwnsRounds = false;  // allocated here rather than taken from the season's pool
};

class CompNonHuman : public Competition {
public:
    ~CompNonHuman() override { FreeTeamStorage(); }

    void Clear() override;
    void FreeTeamStorage() override;
    bool CopyFrom(const Competition& other, SeasonAdmin& season) override;
    void Load(const XmlNode* node) override;
    void LoadEntrants(const XmlNode* node) override;
    void SetRoundTeams(const TeamIdList& teams, unsigned round, unsigned firstSlot) override;
    unsigned AddRoundTeams(const TeamIdList& teams, unsigned round) override;
    void SwapTeams(unsigned a, unsigned b, bool keepFixtures) override;
    TeamIdSet GetTeamSet() const override;
    bool HasHumanTeam() const override { return false; }
    bool IsHumanComp() const override { return false; }
    bool IsDisplayable() const override { return false; }

    // One past the last entry in use.
    unsigned GetNumTeams() const;
    // Orders the teams by rating with a random spread, strongest first.
    void RankTeams();
    bool IsRanked() const { return m_Ranked; }
    void GetFinalPositions(TeamIdList& out) override;
    void GetGroups(std::vector<TeamIdList>& out, unsigned round) override;
    void GetCombinedTableTeams(TeamIdList& out, unsigned round) override;
    void GetOverallTableTeams(TeamIdList& out) override;
    void GetTeamsByDiscipline(TeamIdList& out) override { GetFinalPositions(out); }
    void GetRoundWinners(TeamIdList& out, unsigned round) override;
    void GetRoundLosers(TeamIdList& out, unsigned round) override;
    TeamIdSet GetRoundTeamSet(unsigned) const override { return GetTeamSet(); }
    std::uint16_t GetTeam(unsigned i) const { return i < m_Capacity ? m_pTeams[i] : kNoTeam; }

private:
    friend class SeasonAdmin;
    void AllocTeams();
    bool m_Ranked = false;
    std::uint16_t* m_pTeams = nullptr;
    unsigned m_Capacity = 0;
    bool m_OwnsTeams = false;  // allocated here rather than taken from the season's pool
};
