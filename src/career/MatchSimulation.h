// The simulation of the season's matches that nobody plays on the pitch.
//
// The medium-detail simulation decides a whole match held by gMatchAdmin:
// the score from the strengths of the two line-ups, scorers and assisters
// (recorded as goals of the match administration), and every player's
// match record (minutes, cards, injuries, tackles, passes, crosses, shots,
// dribbles, offsides, goalkeeping). The low-detail simulation adds a day's
// minutes, cards and appearance points to the basic season records of a
// team's players, without a match record.
//
// Everything draws from MathUtil::IntFastRand and MathUtil::NormalRand,
// the shoot-out from the season's own SeasonRand, in a fixed order: a
// generator state gives one result.
//
// Squad slots: 0 the keeper, 1-4 the defenders, 5-8 the midfielders, 9-10
// the attackers, 11-25 the rest, as the team manager's current player list
// holds them; scorers, opponents and substitutes are picked from these
// ranges whatever the formation, the line strengths follow its line sizes.
#pragma once

#include <cstdint>

class PlayerMatchStats;
class TeamManager;
struct AbilityStats;
class XmlNode;

// The parameter file "Competitions\SimulationProbabilities.xml".
struct SimulationProbabilities {
    // MEDIUM_DETAIL, in the file's order.
    float m_DefenceToMidfieldRatio = 0;
    float m_AttackToMidfieldRatio = 0;
    float m_QuickPlayWinWeight = 0;
    float m_MaxVariance = 0;
    std::uint8_t m_FoulWeight = 0;
    std::uint8_t m_InjuryRate = 0;
    float m_SkillDiffScalar = 0;
    float m_DrawFactor = 0;
    float m_HomeNudgeFactor = 0;
    float m_AwayNudgeFactor = 0;
    float m_YellowProbability = 0;
    float m_RedProbability = 0;
    float m_KeeperYellowProbability = 0;
    float m_KeeperRedProbability = 0;
    std::uint8_t m_AvDefenderTacklesMade = 0;
    std::uint8_t m_AvDefenderPassesMade = 0;
    std::uint8_t m_TackleAverageShift = 0;
    std::uint8_t m_AvMidfielderTacklesMade = 0;
    std::uint8_t m_AvMidfielderPassesMade = 0;
    std::uint8_t m_CrossAverageShift = 0;
    std::uint8_t m_ShotsAverageShift = 0;
    std::uint8_t m_AvCdCrosses = 0;
    std::uint8_t m_AvCmWdCrosses = 0;
    std::uint8_t m_AvWmCrosses = 0;
    std::uint8_t m_AvStCrosses = 0;
    std::uint8_t m_CrossUpperPercentage = 0;
    std::uint8_t m_AvAttackerShotsMade = 0;
    std::uint8_t m_AvOtherShotsMade = 0;
    std::uint8_t m_AvDribblesMade = 0;
    float m_TackleVariance = 0;
    float m_PassVariance = 0;
    float m_CrossVariance = 0;
    float m_ShotVariance = 0;
    float m_DribbleVariance = 0;
    float m_AttackOffsideProbability = 0;
    float m_OtherOffsideProbability = 0;
    float m_AvCrossesCaught = 0;
    float m_AvGoalKicks = 0;
    float m_GoalScorerDefence = 0;
    float m_GoalScorerMidfield = 0;
    float m_GoalScorerAttack = 0;
    float m_Assist = 0;
    float m_GoalVariance = 0;
    // LOW_DETAIL
    std::int32_t m_ExtraTimeProbability = 0;
    std::int32_t m_SubstitutionProbability = 0;
    std::int32_t m_UseOtherSquadMembers = 0;
    std::int32_t m_GoalkeeperSubbed = 0;
    std::int32_t m_YellowCardProbability = 0;
    std::int32_t m_RedCardProbability = 0;
    // No key sets the tackles and passes of keepers and strikers: none.
    std::uint8_t m_AvKeeperStrikerTacklesMade = 0;
    std::uint8_t m_AvKeeperStrikerPassesMade = 0;
    // BASIC_MATCH_STATS: 20 statistics x 6 position classes.
    float m_BasicAverages[20][6] = {};

    bool m_Loaded = false;

    // Reads the file once: a second call does nothing. A missing file,
    // section or key leaves its values 0 with one line on stderr naming it.
    void ReadXml(const char* fileName);
    // Reads a parsed document's root (the three sections).
    void ReadRoot(const XmlNode* root);
};

// What the season hands the simulation: the detail level (1 simulates),
// and the two team managers the simulation works with.
struct SimulationContext {
    std::int32_t m_DetailLevel = 1;
    TeamManager* m_pHome = nullptr;
    TeamManager* m_pAway = nullptr;
};

class MatchSimulation {
public:
    static constexpr int kSlots = 26;

    // Makes the one simulation (once) and reads its parameters.
    static void Load();
    // Drops the parameters; the object stays for the run and the next Load
    // reads them again.
    static void Unload();

    static MatchSimulation* GetInstance() { return ms_pInstance; }
    bool IsLoaded() const { return m_Params.m_Loaded; }
    SimulationProbabilities& GetParams() { return m_Params; }
    const SimulationProbabilities& GetParams() const { return m_Params; }

    // The whole match gMatchAdmin holds: its teams prepared by the match
    // manager, 90 minutes, then extra time and a shoot-out as the period
    // machine asks.
    void SimulateMatch(SimulationContext& context);
    // The low-detail day of one team: k matches' worth of minutes, cards
    // and appearance points into its players' basic records.
    void SimulateLowDetail(int detailLevel, unsigned team, int k, int level);

    // ---- steps (public for the tests)
    void DecideMatchOutcome(SimulationContext& context);
    void SimulatePeriod(SimulationContext& context, int length);
    void SimulateGoldenGoalPeriod(SimulationContext& context, int length);
    void SimulatePenaltyShootout();
    void SimulatePeriodEvents(SimulationContext& context, int length, int forcedHome, int forcedAway);
    void ComputeTeamStrengths(TeamManager* home, TeamManager* away);
    void ComputeLineStrengths(int side);
    void SimulateScore(int minutes, int forcedHome, int forcedAway);
    void GeneratePlayerMatchStats(const AbilityStats* ability, PlayerMatchStats* record,
                                  const AbilityStats* opponent, unsigned& shotsOnTargetTotal, int teamRating);
    void AssignGoalScorers(int side, int goals, int minutes);
    void GenerateKeeperStats(const AbilityStats* ability, PlayerMatchStats* record, int goalsAgainst,
                             int shotsFaced);
    void UpdateBasicPlayerStats(unsigned team, int k, int level);

    int GetLineSize(int side, int line) const;
    int GetLineSquadIndex(int line, int k, int side) const;
    static float RoundToNearest(float x);
    static int PickOpponentIndex(int slot);
    static float GetTackleSuccess(int tackling, int opponentDribbling, int teamRating);

    // The line strengths of the last ComputeTeamStrengths: side 0 home,
    // line 0 defence, 1 midfield, 2 attack.
    float GetLineStrength(int side, int line) const { return m_LineStrength[side][line]; }
    int GetSendingsOffCount() const { return m_SendingsOff; }
    int GetInjuryCount() const { return m_Injuries; }

private:
    // The stats multiplier of the active season (a quarter of its scale).
    static float StatsFactor();
    bool Passes(const PlayerMatchStats* record) const;
    void CauseInjuries(PlayerMatchStats* fouler, PlayerMatchStats* injured);

    SimulationProbabilities m_Params;
    TeamManager* m_pTeam[2] = {nullptr, nullptr};
    int m_LineSizes[2][3] = {};
    const AbilityStats* m_pAbility[2][kSlots] = {};
    PlayerMatchStats* m_pRecord[2][kSlots] = {};
    std::int16_t m_PlayerId[2][kSlots] = {};
    float m_LineStrength[2][3] = {};
    int m_SendingsOff = 0;
    int m_Injuries = 0;

    static MatchSimulation* ms_pInstance;
};

// The game text id of a position class's name (772 + the class).
inline int GetPositionTextId(int positionClass) { return 772 + positionClass; }
