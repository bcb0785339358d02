// Competition descriptions: a league, cup or tournament as the competition
// files describe it. A CompDesc holds the competition's identity, names,
// money, points rules, breaks and its rounds in order; each round is a
// knockout round (ties of one or more legs) or a league round (groups
// playing each other) with the promotion rules that move teams on when it
// ends. Descriptions are read once and read-only afterwards.
#pragma once

#include "foundation/UnicodeString.h"

#include <cstdint>
#include <memory>
#include <vector>

class XmlNode;

// Which teams leave a round for which competition and round.
class PromotionParams {
public:
    virtual ~PromotionParams() = default;
    void ReadXml(const XmlNode* node);

    std::int32_t m_Rule = 0;
    std::uint16_t m_CompetitionId = 255;
    std::uint16_t m_RoundId = 31;
    std::int32_t m_PromotionType = 0;
    std::int16_t m_X = 0;
    std::int16_t m_Y = 0;
};

// A period without matches, in days from the season's start.
struct CompetitionBreak {
    std::uint16_t m_StartDay = 0;
    std::uint16_t m_RestartDay = 0;
};

class RoundDesc {
public:
    static constexpr int kRescheduleDays = 7;

    virtual ~RoundDesc() = default;
    virtual void ReadXml(const XmlNode* node);
    virtual bool IsValidNumTeams(unsigned n) const = 0;
    virtual void UpdateDerivedCounts() = 0;
    virtual std::unique_ptr<RoundDesc> Clone() const = 0;
    bool IsLeague() const { return m_RoundType == 1; }

    // The promotion rule at that index; null past the end.
    const PromotionParams* GetPromotionRule(unsigned index) const {
        return index < m_PromotionRules.size() ? &m_PromotionRules[index] : nullptr;
    }
    unsigned GetNumPromotionRules() const { return unsigned(m_PromotionRules.size()); }
    void AddPromotionRule(const PromotionParams& rule) { m_PromotionRules.push_back(rule); }

    std::int32_t m_RoundType = 1;  // 1 league; 2 or 3 knockout
    std::uint16_t m_RoundId = 0;
    std::int32_t m_RoundName = 0;
    std::uint16_t m_Priority = 0;
    bool m_IsHidden = false;
    std::uint16_t m_StartDay = 0;
    std::uint8_t m_StartSeason = 0;
    std::uint16_t m_EndDay = 0;
    std::uint8_t m_EndSeason = 0;
    std::uint8_t m_RescheduleDays[kRescheduleDays] = {255, 255, 255, 255, 255, 255, 255};
    std::int32_t m_RoundPhase = 13;  // the round's name offset
    std::uint16_t m_NumTeams = 0;
    std::int32_t m_GameEndRule = 1;
    std::uint8_t m_ETHalfLength = 15;
    std::int32_t m_MatchLocations = 1;
    std::int32_t m_Randomise = 1;
    bool m_WipeCards = false;
    std::vector<PromotionParams> m_PromotionRules;
    bool m_HasCarriedPoints = false;
    std::uint8_t m_Importance = 50;  // weight of the round's matches, a percentage
};

class KnockoutRoundDesc : public RoundDesc {
public:
    KnockoutRoundDesc() { m_RoundType = 2; }
    void ReadXml(const XmlNode* node) override;
    bool IsValidNumTeams(unsigned n) const override { return n <= 256; }
    void UpdateDerivedCounts() override {}
    std::unique_ptr<RoundDesc> Clone() const override { return std::make_unique<KnockoutRoundDesc>(*this); }

    std::uint8_t m_NumLegs = 0;
    std::int32_t m_MultiLegWinner = 0;
    std::int32_t m_MultiLegDraw = 0;
    std::uint8_t m_PointsToWin = 0;
    std::uint8_t m_FinalLegETHalfLength = 15;
    std::int32_t m_ReplayGameEndRule = 0;
};

class LeagueRoundDesc : public RoundDesc {
public:
    void ReadXml(const XmlNode* node) override;
    bool IsValidNumTeams(unsigned n) const override { return n >= 3 && n <= 1024; }
    void UpdateDerivedCounts() override {}
    std::unique_ptr<RoundDesc> Clone() const override { return std::make_unique<LeagueRoundDesc>(*this); }

    std::uint8_t m_NumGroups = 1;
    std::uint8_t m_TeamsPerGroup = 0;
    std::int32_t m_GroupNaming = 1;
    std::uint8_t m_MeetingsPerPair = 2;
    std::vector<std::int32_t> m_PositionRules;
    bool m_IsTieBreakRound = false;
    std::uint16_t m_CombinedCompetitionId = 255;
    std::uint16_t m_CombinedRoundId = 31;
};

class CompDesc {
public:
    CompDesc() = default;
    // A deep copy: the rounds and their rules are the copy's own.
    CompDesc(const CompDesc& other);
    CompDesc& operator=(const CompDesc&) = delete;

    void Load(const XmlNode* node);
    void ReadXml(const XmlNode* node);
    void ReadRounds(const XmlNode* node);
    // The custom league and cup of n teams, from "Competitions/CustomLeagueDesc.xml"
    // and "Competitions/CustomCupDesc.xml" with the active season's settings;
    // false when the file is missing.
    bool LoadCustomLeague(unsigned n);
    bool LoadCustomCup(unsigned n);
    void BuildCustomCupRounds(unsigned n, const XmlNode* node);

    UnicodeString GetName() const;
    UnicodeString GetOverallName() const;
    // The round at that index; null for an index outside the list.
    RoundDesc* GetRound(unsigned index) const {
        return index < m_Rounds.size() ? m_Rounds[index].get() : nullptr;
    }
    unsigned GetNumRounds() const { return unsigned(m_Rounds.size()); }
    unsigned GetNumNotHiddenRounds() const;
    unsigned GetMaxNumTeams() const;
    bool HasSplitLeagueStage() const;
    bool IsLeagueKind() const { return IsLeagueType(m_CompetitionType); }
    static bool IsLeagueType(int type) { return type == 1 || type == 2 || type == 8 || type == 11; }
    void AddRound(std::unique_ptr<RoundDesc> round) { m_Rounds.push_back(std::move(round)); }

    std::uint16_t m_CompetitionId = 0;
    std::int32_t m_NameOffset = 0;
    std::int32_t m_ShortNameOffset = 0;
    std::int32_t m_OverallNameOffset = -1;
    std::int32_t m_CompetitionType = 3;
    std::int32_t m_LeagueType = 1;
    std::int32_t m_FixtureType = 1;
    std::uint16_t m_EntryMoney = 0;
    std::uint16_t m_WinMoney = 0;
    std::int32_t m_TrophyId = -1;
    std::uint16_t m_ReferenceYear = 0;
    std::uint8_t m_YearIncrement = 1;
    std::uint16_t m_MaxNumTeams = 0;
    std::uint8_t m_ExclusiveSet = 255;
    std::vector<std::unique_ptr<RoundDesc>> m_Rounds;
    std::int32_t m_BookingScope = 1;
    std::uint8_t m_PointsForBan = 0;
    std::uint8_t m_NTWinPoints = 3;
    std::uint8_t m_ETOrGGWinPoints = 3;
    std::uint8_t m_PenaltiesWinPoints = 3;
    std::vector<CompetitionBreak> m_Breaks;
    bool m_IsExclusiveDateComp = false;
    bool m_TickerTape = false;
    bool m_Flares = false;
    std::uint8_t m_SquadSize = 18;
    std::uint8_t m_SubsAvailable = 3;
    std::uint16_t m_RelegationCompetitionId = 255;
};

// The list of all competitions and their names ("Competitions/AllCompetitions.xml").
class CompetitionInfo {
public:
    static constexpr int kMaxEntries = 200;

    // Appends the file's "competition" nodes; extra nodes past 200 are left
    // out. True once the table exists.
    static bool ReadXml(const char* path);
    // Reads the file the first time; null for an id that is not listed.
    static const CompetitionInfo* GetCompetition(int id);
    static void Unload();
    static int GetCount() { return s_Count; }

    int GetId() const { return m_Id; }
    int GetName() const { return m_Name; }

    std::int32_t m_Id = -1;
    int m_Name = 0;  // a game text id

private:
    static CompetitionInfo* s_pTable;
    static int s_Count;
};
