/*
 * Keeps the rules, score, goals, player records and period state of the match in hand, and works
 * out when it ends and who wins a tie. Initialise takes the rules from the match's round, or from
 * gMatchData without a record, then clears the state and adds up earlier legs; InitialiseForMatch
 * adds streaks, table position and what each result would mean. During play goals are recorded and
 * AdvanceMatchPeriod is called as each period ends: m_NextStep says what to settle, m_Period what
 * is played next, with 8 as the end. WriteResultToMatchRecord carries the result into the season.
 */
#include "gamedata/MatchAdmin.h"

#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/TeamMover.h"
#include "foundation/MathUtil.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/MatchPlayersLink.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

MatchAdmin gMatchAdmin;

namespace {

bool IsOneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The steps of the period machine in which extra time is being played.
bool IsExtraTimeStep(int step) { return IsOneOf(step, {6, 7, 8, 10, 11, 12, 13}); }

// The game-end rules whose first half of extra time ends the match when a
// side leads.
bool EndsAtExtraTimeHalf(int rule) { return IsOneOf(rule, {3, 4, 7, 8, 10, 11}); }

bool IsGameEndRule(int rule) { return rule >= 1 && rule <= 11; }

}  // namespace

// ---- set-up

int MatchAdmin::Initialise(unsigned matchId) {
    const Match* match = matchId != kNoMatch ? gAllMatches.Get(matchId) : nullptr;
    if (matchId != kNoMatch && match == nullptr) {
        kvoPrintf("MatchAdmin: match %u has no record; set up as a match without one\n", matchId);
        // From here on m_MatchId alone tells whether there is a record, so a number without one
        // must become kNoMatch for the later tests.
        matchId = kNoMatch;
    }
    m_MatchId = std::uint16_t(matchId);
    // Set before any rule is read, because the setters ignore values out of range: a game-end rule
    // of 0 in the data leaves the 1 given here.
    m_MultiLegDrawRule = 0;
    m_GameEndRule = 1;
    m_ReplayGameEndRule = 1;

    if (match == nullptr) {
        m_CompetitionNameText = 0;
        m_RoundShortNameText = 0;
        m_HomeTeamId = std::uint16_t(gMatchData.m_HomeTeam.m_TeamId);
        m_AwayTeamId = std::uint16_t(gMatchData.m_AwayTeam.m_TeamId);
        SetGameEndRule(gMatchData.m_GameEndRule);
        m_CompetitionId = 255;
        m_Group = 31;
        m_ExtraTimeHalfLength = 15;
        m_RoundType = 1;
        m_RoundPhase = 13;
        m_RoundIndex = 31;
        m_GroupNaming = 0;
        m_LaterLegFlag = m_ReplayFlag = m_LegFlag = m_LegNumber = 0;
    } else {
        LoadRecordRules(*match);
    }

    // ResetMatchRecord zeroes the earlier-leg goals, so LoadEarlierLegs has to follow it. That
    // step in turn needs the team ids, the winner rule and the win points set above.
    ResetMatchRecord();
    LoadEarlierLegs();
    // InitialiseForMatch clears this again, so a match set up through Initialise alone is written
    // to its record as simulated.
    m_Simulated = 1;
    return 1;
}

void MatchAdmin::LoadRecordRules(const Match& match) {
    // The match's own identity is copied first, since the competition and round are looked up by
    // it and the message below prints it.
    m_CompetitionId = std::uint16_t(match.GetCompetitionId());
    m_RoundIndex = std::uint16_t(match.GetRoundIndex());
    m_Group = std::uint16_t(match.GetGroup());
    m_ReplayFlag = std::uint8_t(match.IsReplay());
    m_LegNumber = std::uint8_t(match.GetLeg());
    m_HomeTeamId = std::uint16_t(match.GetHomeTeamId());
    m_AwayTeamId = std::uint16_t(match.GetAwayTeamId());
    m_LegFlag = std::uint8_t(m_LegNumber != 0);
    m_LaterLegFlag = std::uint8_t(m_LegFlag != 0 && match.IsLaterLeg());
    m_SeasonStage = 0;
    m_TableBand = 0;
    const Competition* competition = gpSeason->GetCompetition(m_CompetitionId);
    const CompDesc* desc = competition != nullptr ? competition->GetDesc() : nullptr;
    const RoundDesc* round = desc != nullptr ? desc->GetRound(m_RoundIndex) : nullptr;
    // A missing competition, description or round all end up here as null. Round type 1 keeps such
    // a match away from replays, and the game-end rule stays at 1, so a level score simply ends
    // it.
    if (round == nullptr) {
        kvoPrintf("MatchAdmin: match %u's round %u of competition %u is not in the season\n", unsigned(m_MatchId),
                  unsigned(m_RoundIndex), unsigned(m_CompetitionId));
        m_RoundType = 1;
        m_RoundPhase = 13;
        m_GroupNaming = 0;
        return;
    }
    m_ExtraTimeHalfLength = round->m_ETHalfLength;
    m_RoundType = round->m_RoundType;
    SetGameEndRule(round->m_GameEndRule);
    m_RoundPhase = round->m_RoundPhase;
    m_NormalTimeWinPoints = desc->m_NTWinPoints;
    m_ExtraTimeWinPoints = desc->m_ETOrGGWinPoints;
    m_PenaltiesWinPoints = desc->m_PenaltiesWinPoints;
    gMatchData.m_FlaresFlag = desc->m_Flares ? 1 : 0;
    gMatchData.m_TickerTapeFlag = desc->m_TickerTape ? 1 : 0;
    if (m_RoundType == 2 || m_RoundType == 3) {
        m_GroupNaming = 0;
        const auto* knockout = dynamic_cast<const KnockoutRoundDesc*>(round);
        // A round whose object is not a KnockoutRoundDesc keeps the rules set so far.
        if (knockout == nullptr) return;
        m_Legs = knockout->m_NumLegs;
        if (m_Legs <= 1) {
            // Under rules 1, 3 and 5 a match can end level without a shoot-out, and
            // FlagReplayIfDrawn may then ask for a replay. For other rules the replay rule stays
            // at 1.
            if (IsOneOf(m_GameEndRule, {1, 3, 5})) SetReplayGameEndRule(knockout->m_ReplayGameEndRule);
        } else {
            SetMultiLegWinnerRule(knockout->m_MultiLegWinner);
            SetMultiLegDrawRule(knockout->m_MultiLegDraw);
            // The target matters only to winner rule 3, where a tie is won on points and not on
            // aggregate goals.
            if (m_MultiLegWinnerRule == 3) m_PointsToWin = knockout->m_PointsToWin;
        }
        m_FinalLegExtraTimeHalfLength = knockout->m_FinalLegETHalfLength;
    } else if (m_RoundType == 1) {
        const auto* league = dynamic_cast<const LeagueRoundDesc*>(round);
        m_GroupNaming = league != nullptr ? league->m_GroupNaming : 0;
    }
}

int MatchAdmin::InitialiseForMatch(unsigned matchId) {
    Initialise(matchId);
    m_Simulated = 0;
    // Minus one means that no league table was found; the importance then gets no addition.
    int perTeam = -1, played = -1;
    if (m_MatchId == kNoMatch) {
        // Without a record: a show in the stands, no season context.
        gMatchData.m_FlaresFlag = 1;
        gMatchData.m_TickerTapeFlag = 1;
    } else {
        LoadSeasonContext(perTeam, played);
    }
    if (gMatchData.m_GameMode == 1 || gMatchData.m_GameMode == 4) {
        m_MatchImportance = 100;
    } else {
        // The importance grows by up to a half over a league season.
        const int x = gpSeason->GetNextHumanMatchImportance();
        // With 38 matches per team and 37 played, f is 37 / 77, about 0.48, so an importance of 50
        // becomes 50 + 24 = 74. As perTeam is not negative here, the divisor is at least 1.
        const float f = perTeam >= 0 && played >= 0 ? float(played) / float(2 * perTeam + 1) : 0.0f;
        m_MatchImportance = x + int(float(x) * f);
    }
    return m_MatchImportance;
}

void MatchAdmin::LoadSeasonContext(int& perTeam, int& played) {
    SeasonAdmin& season = *gpSeason;
    Competition* competition = season.GetCompetition(m_CompetitionId);
    const CompDesc* desc = competition != nullptr ? competition->GetDesc() : nullptr;
    // Each early return in this method leaves the remaining fields as ResetMatchRecord and
    // LoadRecordRules set them. The streaks are filled for either side that is human, while the
    // stage, table and consequence part further down follows one human team only.
    if (desc == nullptr) return;
    m_CompetitionNameText = std::uint32_t(GetTextIDFromOffset(desc->m_NameOffset));
    m_RoundShortNameText = std::uint32_t(GetShortRoundNameTextIDFromOffset(m_RoundPhase));
    const int type = desc->m_CompetitionType;
    const bool leagueKind = IsOneOf(type, {1, 2, 8, 11});
    if (IsOneOf(season.m_Mode, {1, 3, 4, 5}) || leagueKind) {
        const unsigned teams[2] = {m_HomeTeamId, m_AwayTeamId};
        const RoundDesc* first = desc->GetRound(0);
        // In season modes 5 and 7 the flags for winning or losing every match need at least ten
        // teams; other modes have no such limit.
        bool flagsAllowed = true;
        if (season.m_Mode == 7) flagsAllowed = first != nullptr && first->m_NumTeams >= 10;
        if (season.m_Mode == 5) flagsAllowed = season.m_CustomNumTeams >= 10;
        for (int side = 0; side < 2; ++side) {
            if (!season.IsHumanTeam(short(teams[side]))) continue;
            unsigned wins = 0, losses = 0;
            const bool allWon = season.GetCurrentWinningStreak(wins, teams[side]);
            const bool allLost = season.GetCurrentLosingStreak(losses, teams[side], 255);
            TeamContext& context = m_TeamContext[side];
            context.m_WinStreak = std::uint16_t(wins);
            context.m_LossStreak = std::uint16_t(losses);
            const bool last = season.IsTeamsLastMatchOfSeason(teams[side]);
            context.m_PerfectSeason = std::uint8_t(flagsAllowed && allWon && last);
            context.m_SeasonOfDefeats = std::uint8_t(flagsAllowed && allLost && last);
        }
    }
    const std::vector<short>& humans = season.GetHumanTeamIds();
    if (humans.empty()) return;
    // With several human teams the one with the lowest id is followed. When it does not play in
    // this match nothing below applies, even if another human team does.
    const unsigned human = unsigned(*std::min_element(humans.begin(), humans.end()));
    if (human != m_HomeTeamId && human != m_AwayTeamId) return;
    if (IsFinalStageRound() && desc->m_LeagueType != 3 && !(m_RoundPhase == 16 && (type == 1 || type == 11)))
        m_FinalStage = 1;
    m_LeagueKind = std::uint8_t(leagueKind);
    // The cast to CompHuman below relies on this IsHumanComp test, so the two must stay in this
    // order.
    if (!leagueKind || !competition->IsHumanComp()) return;
    CompHuman& comp = static_cast<CompHuman&>(*competition);
    const RoundDesc* round = desc->GetRound(m_RoundIndex);
    if (round == nullptr) return;
    if (m_RoundType == 1) {
        TableRows rows;
        comp.GetCurrentTable(rows, m_RoundIndex);
        if (rows.empty()) return;
        const auto* league = dynamic_cast<const LeagueRoundDesc*>(round);
        const int meetings = league != nullptr ? league->m_MeetingsPerPair : 2;
        m_TeamsInTable = std::uint16_t(rows.size());
        m_LeagueLeader = rows.front().m_TeamId;
        // Every team meets each of the others the given number of times: 20 rows with 2 meetings
        // make 19 * 2 = 38 matches.
        perTeam = (int(rows.size()) - 1) * meetings;
        int position = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].m_TeamId == human) {
                position = int(i) + 1;
                played = int(rows[i].GetPlayed());
            }
        if (played < 0) return;
        // For 38 matches the stages fall at 0, 19 and 37 played, and any other count leaves 0. The
        // order counts in tiny tables: with 2 matches per team, 1 played is both the middle and
        // the last but one, and gives stage 2.
        if (played == 0)
            m_SeasonStage = 1;
        else if (played == perTeam / 2)
            m_SeasonStage = 2;
        else if (played == perTeam - 1)
            m_SeasonStage = 3;
        // In a table of 20, place 4 is 20 percent and band 1, places 5 and 15 are exactly 25 and
        // 75 percent and stay in band 2, and place 16 is band 3.
        const float percent = float(position) / float(rows.size()) * 100.0f;
        m_TableBand = percent < 25.0f ? 1 : percent > 75.0f ? 3 : 2;
        const int groups = league != nullptr ? league->m_NumGroups : 1;
        // Before the last match of a round with a single group, the final order is predicted three
        // times: for a win, a draw and a defeat of the human team. These are results 0, 1 and 2 of
        // m_ConsequenceFlags.
        if (m_SeasonStage == 3 && groups < 2) {
            const unsigned opponent = human == m_HomeTeamId ? m_AwayTeamId : m_HomeTeamId;
            const int points[3] = {m_NormalTimeWinPoints, 1, 0};
            for (int r = 0; r < 3; ++r) {
                const std::vector<std::uint16_t> order =
                    PredictFinalLeagueOrder(rows, human, opponent, points[r], perTeam);
                FlagLeagueOutcomeConsequences(*round, order, human, r);
            }
        }
    } else if (m_RoundType == 2 && IsFinalStageRound()) {
        const unsigned opponent = human == m_HomeTeamId ? m_AwayTeamId : m_HomeTeamId;
        // A knockout tie has a winner, so only results 0 and 2 are tried, with the two teams
        // swapped; the flags of a draw stay 0.
        FlagKnockoutOutcomeConsequences(*round, human, human, opponent, 0);
        FlagKnockoutOutcomeConsequences(*round, human, opponent, human, 2);
    }
}

std::vector<std::uint16_t> MatchAdmin::PredictFinalLeagueOrder(const TableRows& rows, unsigned human,
                                                               unsigned opponent, int resultPoints,
                                                               int perTeam) const {
    struct Predicted {
        std::uint16_t team;
        int points;
    };
    std::vector<Predicted> predicted;
    // The human team and its opponent get only the points of this match. Every other team is
    // counted as winning all it has left: at 3 points a win, a rival on 60 with one match to play
    // counts as 63.
    for (const TableTeam& row : rows) {
        int points = row.m_Points;
        if (row.m_TeamId == human) {
            points += resultPoints;
        } else if (row.m_TeamId == opponent) {
            // The opponent of a win gets a point when the result's points are
            // 1 or 3; a human loss gives it a normal-time win.
            if (resultPoints == 0)
                points += m_NormalTimeWinPoints;
            else
                points += resultPoints == 1 || resultPoints == 3 ? 1 : m_NormalTimeWinPoints;
        } else {
            // The max keeps a team that has already played more than perTeam matches from losing
            // points.
            points += m_NormalTimeWinPoints * std::max(perTeam - int(row.GetPlayed()), 0);
        }
        predicted.push_back({row.m_TeamId, points});
    }
    // Highest first; level points keep the current table's order.
    std::stable_sort(predicted.begin(), predicted.end(),
                     [](const Predicted& a, const Predicted& b) { return a.points > b.points; });
    std::vector<std::uint16_t> order;
    for (const Predicted& p : predicted) order.push_back(p.team);
    return order;
}

void MatchAdmin::FlagLeagueOutcomeConsequences(const RoundDesc& round, const std::vector<std::uint16_t>& order,
                                               unsigned human, int result) {
    const std::vector<PromotionParams> rules = round.m_PromotionRules;
    // Each promotion rule of the round is tried on the predicted order as if it were final; when
    // the human team is among those selected, the rule's flag is set for this result.
    for (const PromotionParams& rule : rules) {
        const Competition* target = rule.m_CompetitionId != 255 ? gpSeason->GetCompetition(rule.m_CompetitionId)
                                                                : nullptr;
        std::vector<std::uint16_t> selected;
        TeamMover::GetLeagueRoundPromotionRuleTeams(selected, {order}, {}, target,
                                                    gpSeason->GetCompetition(m_CompetitionId), m_RoundIndex, rule);
        if (std::find(selected.begin(), selected.end(), std::uint16_t(human)) != selected.end())
            SetConsequenceFlag(rule, result);
    }
}

unsigned MatchAdmin::SelectKnockoutRuleTeams(const PromotionParams& rule, unsigned winner, unsigned loser) const {
    // Gives the one team that the rule takes from the tie. An unlisted rule gives 0xffff, which
    // stands for no team, so the caller's comparison with the human team fails.
    switch (rule.m_Rule) {
    case 13: case 21: case 28: case 35: return winner;
    case 14: case 22: case 29: case 34: return loser;
    case 18: {
        const Competition* target = gpSeason->GetCompetition(rule.m_CompetitionId);
        // Under rule 18 the loser moves up when the winner already has a place in the target
        // round; without a target competition the winner is taken.
        const bool placed = target != nullptr && target->GetRoundTeamSet(rule.m_RoundId).count(std::uint16_t(winner));
        return placed ? loser : winner;
    }
    case 30:
        // The season's promotion bookkeeping places nobody yet.
        return winner;
    default: return 0xffff;
    }
}

void MatchAdmin::FlagKnockoutOutcomeConsequences(const RoundDesc& round, unsigned human, unsigned winner,
                                                 unsigned loser, int result) {
    for (const PromotionParams& rule : round.m_PromotionRules)
        if (SelectKnockoutRuleTeams(rule, winner, loser) == human) SetConsequenceFlag(rule, result);
}

void MatchAdmin::SetConsequenceFlag(const PromotionParams& rule, int result) {
    if (result < 0 || result > 2) return;
    int flag = -1;
    // Type 4 also depends on the competition, so it can end without a flag. Flags are only set
    // here and never cleared, so several rules can add to the same result; ResetMatchRecord zeroes
    // them. Flag 3 is the one IsTrophyDecidedByMatch reads.
    const int type = rule.m_PromotionType;
    if (type == 4 && IsOneOf(rule.m_CompetitionId, {13, 14, 16}))
        flag = 0;
    else if (type == 4 && rule.m_CompetitionId == 79)
        flag = 1;
    else if (type == 2)
        flag = 2;
    else if (IsOneOf(type, {7, 11, 14, 16, 24, 25}))
        flag = 3;
    else if (type == 18)
        flag = 4;
    if (flag >= 0) m_ConsequenceFlags[result][flag] = 1;
}

int MatchAdmin::GetConsequenceFlag(int result, int flag) const {
    if (result < 0 || result > 2 || flag < 0 || flag > 4) return 0;
    return m_ConsequenceFlags[result][flag];
}

void MatchAdmin::SetGameEndRule(int rule) {
    if (IsGameEndRule(rule)) m_GameEndRule = rule;
}

void MatchAdmin::SetReplayGameEndRule(int rule) {
    if (IsGameEndRule(rule)) m_ReplayGameEndRule = rule;
}

void MatchAdmin::SetMultiLegWinnerRule(int rule) {
    if (rule >= 0 && rule <= 3) m_MultiLegWinnerRule = rule;
}

void MatchAdmin::SetMultiLegDrawRule(int rule) {
    if (rule >= 0 && rule <= 9) m_MultiLegDrawRule = rule;
}

PlayerMatchStats* MatchAdmin::AddPlayerRecord(short playerId, int side) {
    // The value m_End is both the number of records in use and the next free slot. A full side
    // gives null, and so does GetPlayerMatchRecord then, so callers have to test for it.
    if ((side != 0 && side != 1) || m_PlayerRecords[side].m_End >= kRecordsPerSide) return nullptr;
    SideRecords& records = m_PlayerRecords[side];
    PlayerMatchStats& record = records.m_Records[records.m_End++];
    record.Clear();
    record.SetPlayerId(unsigned(std::uint16_t(playerId)));
    record.SetTeamId(side == 0 ? m_HomeTeamId : m_AwayTeamId);
    return &record;
}

PlayerMatchStats* MatchAdmin::GetPlayerMatchRecord(short playerId, int side) {
    if (side != 0 && side != 1) return nullptr;
    SideRecords& records = m_PlayerRecords[side];
    // Going through uint16 keeps the sign bits of a negative id out, and the mask drops the top
    // bit, so ids are compared on their low 15 bits.
    const unsigned id = unsigned(std::uint16_t(playerId)) & 0x7fff;
    for (int i = 0; i < records.m_End; ++i)
        if (records.m_Records[i].GetPlayerId() == id) return &records.m_Records[i];
    // A player without a record gets one here, so a lookup can use up a slot of the side.
    return AddPlayerRecord(playerId, side);
}

int MatchAdmin::GetRecordCount(int side) const {
    return side == 0 || side == 1 ? m_PlayerRecords[side].m_End : 0;
}

const PlayerMatchStats* MatchAdmin::GetRecord(int side, int i) const {
    // GetRecordCount gives 0 for a side other than 0 or 1, so this test turns away a bad side as
    // well.
    if (i < 0 || i >= GetRecordCount(side)) return nullptr;
    return &m_PlayerRecords[side].m_Records[i];
}

void MatchAdmin::ResetMatchRecord() {
    for (std::uint16_t& goals : m_EarlierLegGoals) goals = 0;
    // The last kicker is set to the side that does not start, and the round below to -1. The first
    // GetNextPenaltyKick therefore turns to the first kicker and counts up to round 0.
    if (MathUtil::IntFastRand(100) > 49) {
        m_FirstKicker = 1;
        m_LastKicker = 0;
    } else {
        m_FirstKicker = 0;
        m_LastKicker = 1;
    }
    m_KickRound = -1;
    m_LeagueLeader = 65535;
    m_TeamsInTable = 0;
    m_TeamContext[0] = m_TeamContext[1] = TeamContext();
    m_LeagueKind = 0;
    m_FinalStage = 0;
    for (auto& flags : m_ConsequenceFlags)
        for (std::int32_t& flag : flags) flag = 0;
    ResetPeriodState();
}

void MatchAdmin::ResetPeriodState() {
    m_NextLegNeeded = m_ReplayNeeded = 0;
    for (SideRecords& records : m_PlayerRecords) {
        // The slots are cleared as well as released, because GetTeamFoulsAllSlots reads every slot
        // whatever the count says.
        for (int i = 0; i < records.m_End; ++i) records.m_Records[i].Clear();
        records.m_End = 0;
    }
    m_TieWinner = kNoTieWinner;
    // Step 1 together with period 1 is the start of the period machine; the two have to be reset
    // as a pair.
    m_NextStep = 1;
    m_Period = m_PreviousPeriod = 1;
    m_HomeGoals = m_AwayGoals = 0;
    m_ShootoutGoals[0] = m_ShootoutGoals[1] = 0;
    m_PeriodStartMinute = 0;
    m_TieDecided = m_GoldenGoalWin = m_ExtraTimeFlag = 0;
    for (std::uint16_t& counter : m_EngineCounters) counter = 0;
    for (std::uint16_t& counter : m_CornerCounts) counter = 0;
    for (std::uint16_t& counter : m_TerritoryCounts) counter = 0;
    m_Conceded = 0;
    m_MinutesFinalised = 0;
}

void MatchAdmin::LoadEarlierLegs() {
    for (std::uint16_t& goals : m_EarlierLegGoals) goals = 0;
    m_TiePoints[0] = m_TiePoints[1] = 0;
    const Match* match = m_MatchId != kNoMatch ? gAllMatches.Get(m_MatchId) : nullptr;
    // A leg number of 0 means a match that stands alone, which has nothing to add up.
    if (match == nullptr || match->GetLeg() == 0) return;
    const unsigned leg = match->GetLeg();
    // The links of a tie's legs; a bound keeps a looping chain from holding
    // the set-up.
    const Match* visited = gAllMatches.Get(match->GetLink());
    for (int steps = 0; visited != nullptr && visited != match && visited->GetLeg() < leg && steps < 8; ++steps) {
        if (m_MultiLegWinnerRule == 3) {
            // A tie on points counts one point each for a drawn leg. Otherwise the winner's points
            // depend on how the leg was won, and penalties are tested first because a leg with a
            // shoot-out can have had extra time too.
            if (visited->IsDrawn()) {
                ++m_TiePoints[0];
                ++m_TiePoints[1];
            } else {
                const unsigned winner = visited->GetIndividualLegWinner();
                const int points = visited->IsPenalties()    ? m_PenaltiesWinPoints
                                   : visited->IsExtraTime() ? m_ExtraTimeWinPoints
                                                            : m_NormalTimeWinPoints;
                m_TiePoints[winner == m_HomeTeamId ? 0 : 1] += std::uint16_t(points);
            }
        } else {
            // In game mode 1 the earlier leg's home team is taken as today's away team without
            // comparing ids.
            const bool visitedHomeIsOurs = gMatchData.m_GameMode == 1 ? false : visited->GetHomeTeamId() == m_HomeTeamId;
            const int homeSide = visitedHomeIsOurs ? 0 : 1;
            // Entries 0 and 1 hold the earlier goals of today's home and away team, 2 and 3 their
            // goals scored away. If today's away team won the first leg 2-1 at home, homeSide is
            // 1: entry 1 gains 2, and entries 0 and 2 gain 1 each.
            m_EarlierLegGoals[homeSide] = std::uint16_t(m_EarlierLegGoals[homeSide] + visited->GetHomeGoals());
            m_EarlierLegGoals[1 - homeSide] = std::uint16_t(m_EarlierLegGoals[1 - homeSide] + visited->GetAwayGoals());
            m_EarlierLegGoals[2 + (1 - homeSide)] =
                std::uint16_t(m_EarlierLegGoals[2 + (1 - homeSide)] + visited->GetAwayGoals());
        }
        const Match* next = gAllMatches.Get(visited->GetLink());
        // A record linked to itself ends the chain; going on would count the same leg again up to
        // the bound.
        if (next == visited) break;
        visited = next;
    }
}

// ---- goals

std::uint32_t MatchAdmin::PackGoal(short scorerId, int minute, int ownGoal, int fromPenalty) {
    // The scorer takes bits 0-15, the minute bits 16-23, an own goal bit 24 and a penalty bit 28.
    // Scorer 5 in minute 90 gives 0x005A0005. The cast through uint16 keeps a negative id from
    // filling the upper bits.
    return std::uint32_t(std::uint16_t(scorerId)) | (std::uint32_t(minute) & 0xff) << 16 |
           std::uint32_t(ownGoal != 0) << 24 | std::uint32_t(fromPenalty != 0) << 28;
}

void MatchAdmin::RecordGoal(int side, short scorerId, int minute, int ownGoal, int fromPenalty) {
    std::uint8_t& goals = side == 0 ? m_HomeGoals : m_AwayGoals;
    // With the list full, the newest goal replaces the last entry and the score stays at
    // kMaxGoals.
    if (goals >= kMaxGoals) goals = kMaxGoals - 1;
    // The minute is limited by the period in force now, so a goal has to be recorded before
    // AdvanceMatchPeriod moves on.
    m_GoalLists[side][goals] = PackGoal(scorerId, ClampGoalMinute(minute), ownGoal, fromPenalty);
    ++goals;
    if ((m_Period == 6 || m_Period == 7) && m_MultiLegDrawRule == 2) {
        // The golden goal on aggregate: this goal decides the tie.
        m_GoldenGoalWin = 1;
        m_TieWinner = side == 0 ? m_HomeTeamId : m_AwayTeamId;
    }
}

void MatchAdmin::RecordHomeGoal(short scorerId, int minute, int ownGoal, int fromPenalty) {
    RecordGoal(0, scorerId, minute, ownGoal, fromPenalty);
}

void MatchAdmin::RecordAwayGoal(short scorerId, int minute, int ownGoal, int fromPenalty) {
    RecordGoal(1, scorerId, minute, ownGoal, fromPenalty);
}

int MatchAdmin::ClampGoalMinute(int minute) const {
    if (minute == 0) return 1;
    // Indexed by period: 45 and 90 for the halves, 105 for the single period of extra time, then
    // 105 and 120 for both kinds of two-part extra time. A goal in minute 47 of period 1 is stored
    // as 45. Entry 0 is not used, and periods 8 and 9 pass the minute through.
    static const int kLastMinute[8] = {0, 45, 90, 105, 105, 120, 105, 120};
    if (m_Period >= 1 && m_Period <= 7) return std::min(minute, kLastMinute[m_Period]);
    return minute;
}

int MatchAdmin::GetPeriodEndMinute() const {
    switch (m_Period) {
    case 1:
    case 2: return m_PeriodStartMinute + GetHalfLength();
    case 3:
    case 4:
    case 5: return m_PeriodStartMinute + m_ExtraTimeHalfLength;
    case 6:
    case 7: return m_PeriodStartMinute + m_FinalLegExtraTimeHalfLength;
    // In periods 8 and 9 the start minute has already been moved to the end of the last period
    // played, so it is the answer as it stands.
    default: return m_PeriodStartMinute;
    }
}

void MatchAdmin::FinalisePlayerMinutes() {
    // The work is done once per match, until ResetPeriodState clears the flag. A call while no
    // match is running returns before setting it, so a later call can still do the work.
    if (!MatchPlayersLink::IsMatchRunning() || m_MinutesFinalised != 0) return;
    m_MinutesFinalised = 1;
    struct Closing {
        const TeamManager* m_Manager;
        bool m_CleanSheet;
        int m_EndMinute;
    };
    const int endMinute = GetPeriodEndMinute();
    for (int side = 0; side < 2; ++side) {
        // A lambda without captures can be passed as a plain function pointer, so its data travels
        // through the context pointer. That points to this local object and is valid only during
        // the call.
        Closing closing{&gMatchManager.GetTeamManager(side), (side == 0 ? m_AwayGoals : m_HomeGoals) == 0, endMinute};
        MatchPlayersLink::ForEachPlayer(
            side,
            [](void* context, short playerId, bool keeper) {
                const Closing& c = *static_cast<const Closing*>(context);
                PlayerMatchStats* record = c.m_Manager->GetPlayerData(playerId);
                if (record == nullptr) return;
                // The clean sheet goes to the keeper alone and rests on the goals recorded for the
                // other side, so the score has to be final by now.
                if (c.m_CleanSheet && keeper) record->SetStatByType(PlayerMatchStats::STAT_CLEAN_SHEETS, 1);
                record->SetMinutesPlayedUntil(c.m_EndMinute);
            },
            &closing);
    }
}

// ---- forfeits

void MatchAdmin::ConcedeMatch(int side) {
    if (side != 0 && side != 1) return;
    m_Conceded = 1;
    if (m_LegNumber == m_Legs) SetTieWinnerByAggregate();
    AwardForfeitGoals(side);
    // Comes after the forfeit goals so that the clean-sheet test sees them.
    FinalisePlayerMinutes();
}

void MatchAdmin::AwardForfeitGoals(int side) {
    if (side != 0 && side != 1) return;
    const int beneficiary = 1 - side;
    auto goalsOf = [this](int s) { return s == 0 ? m_HomeGoals : m_AwayGoals; };
    // The side passed in is the one that gives up. In a single match, or a leg of a tie on points,
    // the other side is lifted to one goal ahead: from 1-3 down it gets three goals and wins 4-3.
    // While a golden goal is in force, one goal is enough.
    if (m_LegFlag == 0 || m_MultiLegWinnerRule == 3) {
        if (IsGoldenGoalInForce()) {
            AwardOneForfeitGoal(beneficiary);
        } else {
            while (goalsOf(beneficiary) <= goalsOf(side) && goalsOf(beneficiary) < kMaxGoals)
                AwardOneForfeitGoal(beneficiary);
        }
        if (m_MultiLegWinnerRule == 3) {
            // The period machine runs to the end; a bound keeps a rule that
            // never ends the match from holding the game.
            for (int calls = 0; calls < 32; ++calls) {
                const int period = AdvanceMatchPeriod();
                if (period == 8) break;
                // Period 6 means that the points left the tie open after the last leg and extra
                // time begins, so the beneficiary needs another goal there.
                if (period == 6) AwardOneForfeitGoal(beneficiary);
            }
        }
    } else if (m_LegNumber == m_Legs) {
        int aggregate[2], awayGoals[2];
        GetAggregateScores(aggregate[0], aggregate[1], awayGoals[0], awayGoals[1]);
        // In the last leg the aggregate counts: 2 against 4 needs 4 + 1 - 2 = 3 goals. A side
        // already ahead gets 0 or a negative number, and so no goal.
        const int missing = aggregate[side] + 1 - aggregate[beneficiary];
        for (int i = 0; i < missing && goalsOf(beneficiary) < kMaxGoals; ++i) AwardOneForfeitGoal(beneficiary);
    } else {
        const std::vector<short>& humans = gpSeason->GetHumanTeamIds();
        auto isHuman = [&humans](short team) { return std::find(humans.begin(), humans.end(), team) != humans.end(); };
        const bool bothHuman = gpSeason->IsInProgress() && isHuman(gMatchData.m_HomeTeam.m_TeamId) &&
                               isHuman(gMatchData.m_AwayTeam.m_TeamId);
        // An earlier leg has no final aggregate to aim at, so a fixed number is given: 3 between
        // two human teams of a season in progress, otherwise 10.
        const int goals = bothHuman ? 3 : 10;
        for (int i = 0; i < goals; ++i) AwardOneForfeitGoal(beneficiary);
    }
}

void MatchAdmin::AwardOneForfeitGoal(int side) {
    if (side != 0 && side != 1) return;
    // The goal is credited to squad index 10 of the scoring side, or to kNoPlayer when nobody is
    // there. The minute 90 passed below is lowered to 45 by ClampGoalMinute if the match is still
    // in its first half.
    const StaticPlayerData* scorer = gMatchManager.GetTeamManager(side).GetPlayer(10, false);
    const short scorerId = scorer != nullptr ? scorer->m_PlayerId : short(TeamManager::kNoPlayer);
    if (side == 0)
        RecordHomeGoal(scorerId, 90, 0, 0);
    else
        RecordAwayGoal(scorerId, 90, 0, 0);
    const TeamManager& other = gMatchManager.GetTeamManager(1 - side);
    // The goal also counts against the other side's keeper, squad index 0, provided he is found
    // and has a record.
    const StaticPlayerData* keeper = other.GetPlayer(0, false);
    if (PlayerMatchStats* record = keeper != nullptr ? other.GetPlayerData(keeper->m_PlayerId) : nullptr)
        record->SetStatByType(PlayerMatchStats::STAT_GOALS_CONCEDED,
                              record->GetStatByType(PlayerMatchStats::STAT_GOALS_CONCEDED) + 1);
}

// ---- queries

void MatchAdmin::GetAggregateScores(int& homeAggregate, int& awayAggregate, int& homeAwayGoals,
                                    int& awayAwayGoals) const {
    homeAggregate = m_HomeGoals + m_EarlierLegGoals[0];
    awayAggregate = m_AwayGoals + m_EarlierLegGoals[1];
    // The home team plays this match on its own ground, so its away goals come from earlier legs
    // alone, while the away team's goals of today are added to its own.
    homeAwayGoals = m_EarlierLegGoals[2];
    awayAwayGoals = m_EarlierLegGoals[3] + m_AwayGoals;
}

unsigned MatchAdmin::ShootoutWinnerTeam() const {
    return m_ShootoutGoals[0] > m_ShootoutGoals[1] ? m_HomeTeamId : m_AwayTeamId;
}

unsigned MatchAdmin::GetWinningTeamId() const {
    // The shoot-out is asked first because the goals themselves are level then. The comparison of
    // goals at the end needs a decided score: a level one gives the away team.
    if (ShootoutTookPlace()) return ShootoutWinnerTeam();
    if (m_LegFlag != 0) return m_TieWinner;
    return m_HomeGoals > m_AwayGoals ? m_HomeTeamId : m_AwayTeamId;
}

bool MatchAdmin::IsTrophyDecidedByMatch() {
    if (m_LeagueKind == 0) return m_FinalStage != 0 && IsTieSettled();
    // This query changes the season's data: the winner is read back from the match record, so the
    // current result has to be written there first.
    WriteResultToMatchRecord();
    const Match* match = m_MatchId != kNoMatch ? gAllMatches.Get(m_MatchId) : nullptr;
    if (match == nullptr) return false;
    const unsigned w = match->GetWinner();
    const bool human = (w == m_HomeTeamId && gpSeason->IsHumanTeam(short(m_HomeTeamId))) ||
                       (w == m_AwayTeamId && gpSeason->IsHumanTeam(short(m_AwayTeamId)));
    // A human win looks at the flags of result 0 and a draw at those of result 1. A defeat stays
    // false unless all three results carry the flag.
    bool answer = false;
    if (human)
        answer = m_ConsequenceFlags[0][3] != 0;
    else if (w != m_HomeTeamId && w != m_AwayTeamId && GoalsLevel())
        answer = m_ConsequenceFlags[1][3] != 0;
    // Every result of the human team decides it.
    if (m_ConsequenceFlags[0][3] != 0 && m_ConsequenceFlags[1][3] != 0 && m_ConsequenceFlags[2][3] != 0) answer = true;
    return answer;
}

void MatchAdmin::WriteResultToMatchRecord() {
    // The cast is needed because Get hands out a const record; this is the method that changes it.
    Match* match = m_MatchId != kNoMatch ? const_cast<Match*>(gAllMatches.Get(m_MatchId)) : nullptr;
    if (match == nullptr) return;
    match->SetHomeGoals(m_HomeGoals);
    match->SetAwayGoals(m_AwayGoals);
    // The shoot-out score and the tie winner are written only when they exist; a match without
    // them leaves those parts of the record alone.
    if (ShootoutTookPlace()) match->SetShootoutScore(m_ShootoutGoals[0], m_ShootoutGoals[1]);
    if (m_TieDecided != 0) match->SetAwayWinner(m_TieWinner != match->GetHomeTeamId());
    match->SetExtraTime(m_ExtraTimeFlag != 0);
    match->SetSimulated(m_Simulated != 0);
    match->SetPlayed(true);
}

bool MatchAdmin::IsGoldenGoalInForce() const {
    // The waiting step, not the period, tells which extra time is under way: step 7 waits during
    // period 4 of a normal match, step 10 during period 4 of a replay.
    return IsExtraTimeStep(m_NextStep) &&
           (IsOneOf(m_ReplayGameEndRule, {3, 4, 9}) || m_MultiLegDrawRule == 2 || IsOneOf(m_GameEndRule, {3, 4, 9}));
}

bool MatchAdmin::IsSilverGoalInForce() const {
    return IsExtraTimeStep(m_NextStep) &&
           (IsOneOf(m_ReplayGameEndRule, {10, 11}) || m_MultiLegDrawRule == 5 || IsOneOf(m_GameEndRule, {10, 11}));
}

bool MatchAdmin::CanGoToExtraTime() const {
    return IsOneOf(m_ReplayGameEndRule, {3, 4, 9, 10, 11}) || IsOneOf(m_MultiLegDrawRule, {2, 3, 4, 5}) ||
           IsOneOf(m_GameEndRule, {3, 4, 5, 6, 9, 10, 11});
}

bool MatchAdmin::IsTieSettled() const {
    return m_RoundType == 2 && m_Period == 8 && m_ReplayNeeded == 0 && (m_LegFlag == 0 || m_TieDecided != 0);
}

void MatchAdmin::AddLegPoints(int& home, int& away) const {
    // Looks at the goals alone, so callers deal with a shoot-out before they come here. A level
    // score gives one point to each side.
    if (GoalsLevel()) {
        ++home;
        ++away;
        return;
    }
    const int points = m_ExtraTimeFlag != 0 ? m_ExtraTimeWinPoints : m_NormalTimeWinPoints;
    (m_HomeGoals > m_AwayGoals ? home : away) += points;
}

bool MatchAdmin::IsTieDecided() const {
    if (ShootoutTookPlace() || m_GoldenGoalWin != 0) return true;
    if (m_MultiLegWinnerRule == 3) {
        // This match's points are added to copies, so asking does not change m_TiePoints;
        // ApplyPointsRule adds them for good.
        int home = m_TiePoints[0], away = m_TiePoints[1];
        AddLegPoints(home, away);
        return home >= m_PointsToWin || away >= m_PointsToWin;
    }
    int aggregate[2], awayGoals[2];
    GetAggregateScores(aggregate[0], aggregate[1], awayGoals[0], awayGoals[1]);
    if (aggregate[0] != aggregate[1]) return true;
    // At 2-2 on aggregate with away goals 1 and 0, the tie is decided under winner rule 1 and
    // still open under rule 2.
    return m_MultiLegWinnerRule == 1 && awayGoals[0] != awayGoals[1];
}

void MatchAdmin::SetTieWinnerByAggregate() {
    int aggregate[2], awayGoals[2];
    GetAggregateScores(aggregate[0], aggregate[1], awayGoals[0], awayGoals[1]);
    // With the aggregate level and the away goals level or not counted, m_TieWinner keeps its
    // value, so a caller that needs a winner asks IsTieDecided first.
    if (aggregate[0] != aggregate[1])
        m_TieWinner = aggregate[0] > aggregate[1] ? m_HomeTeamId : m_AwayTeamId;
    else if (m_MultiLegWinnerRule == 1 && awayGoals[0] != awayGoals[1])
        m_TieWinner = awayGoals[0] > awayGoals[1] ? m_HomeTeamId : m_AwayTeamId;
}

int MatchAdmin::GetGoalsNeeded(int side) const {
    if (side != 0 && side != 1) return 0;
    const int own = side == 0 ? m_HomeGoals : m_AwayGoals;
    const int other = side == 0 ? m_AwayGoals : m_HomeGoals;
    // In a single match the answer is the number of goals to draw level, not to lead: at 1-2 the
    // home side needs 1.
    if (m_LegFlag == 0) return std::max(0, other - own);
    if (m_MultiLegWinnerRule == 3) {
        if (own > other) return 0;
        const int ownPoints = m_TiePoints[side], otherPoints = m_TiePoints[1 - side];
        // A draw gives each side a point. When the other side is ahead and one point short of the
        // target, a draw would hand it the tie, so one more goal than level is needed.
        return other - own + (ownPoints < otherPoints && otherPoints == m_PointsToWin - 1 ? 1 : 0);
    }
    int aggregate[2], awayGoals[2];
    GetAggregateScores(aggregate[0], aggregate[1], awayGoals[0], awayGoals[1]);
    if (aggregate[side] > aggregate[1 - side]) return 0;
    const int deficit = aggregate[1 - side] - aggregate[side];
    if (m_MultiLegWinnerRule != 1) return deficit;
    // Level on aggregate after the deficit, the away goals decide: the home
    // team's goals of this match are no away goals, the away team's are.
    const bool behindOnAwayGoals =
        side == 0 ? awayGoals[0] < awayGoals[1] : awayGoals[1] + deficit < awayGoals[0];
    // After a 2-2 first leg, with the home team now leading 1-0, the away team trails 2-3 with
    // away goals 0 against 2. Its deficit is 1, and 0 + 1 is still less than 2, so it needs 2
    // goals.
    return deficit + (behindOnAwayGoals ? 1 : 0);
}

// ---- the penalty shoot-out

void MatchAdmin::GetNextPenaltyKick(int* side, int* round, bool peek) {
    // The next kick is found by really advancing the state; these copies let a peek put it back.
    const std::int16_t lastKicker = m_LastKicker, kickRound = m_KickRound;
    m_LastKicker = m_LastKicker == 0 ? 1 : 0;
    // The round goes up each time the turn returns to the first kicker. If the home side starts,
    // the kicks are side 0 round 0, side 1 round 0, side 0 round 1.
    if (m_LastKicker == m_FirstKicker) ++m_KickRound;
    if (side != nullptr) *side = m_LastKicker;
    if (round != nullptr) *round = m_KickRound;
    if (peek) {
        m_LastKicker = lastKicker;
        m_KickRound = kickRound;
    }
}

bool MatchAdmin::IsShootoutDecided(int homeGoals, int awayGoals) const {
    if (homeGoals == awayGoals) return false;
    const int leader = homeGoals > awayGoals ? 0 : 1;
    const int difference = std::abs(homeGoals - awayGoals);
    // Counts the kicks the trailing side still has, with rounds starting at 0. At 3-0 after the
    // first kicker's third kick (round 2) the other side has 5 - 2 = 3 left and can still level.
    // If it misses, 4 - 2 = 2 is less than 3 and the shoot-out is over. From round 5 on, the
    // trailing side has only its answer to the kick just taken, if that is due.
    int remaining;
    if (leader == m_FirstKicker && leader == m_LastKicker)
        remaining = m_KickRound < 5 ? 5 - m_KickRound : 1;
    else
        remaining = m_KickRound <= 4 ? 4 - m_KickRound : 0;
    return remaining < difference;
}

int MatchAdmin::GetPenaltyShootoutWinner() const {
    if (!IsShootoutDecided(m_ShootoutGoals[0], m_ShootoutGoals[1])) return -1;
    return m_ShootoutGoals[0] > m_ShootoutGoals[1] ? 0 : 1;
}

// ---- team sums

std::uint16_t MatchAdmin::SumStat(int side, int type) const {
    std::uint16_t sum = 0;
    // A side other than 0 or 1 has a record count of 0, so its sum is 0.
    for (int i = 0; i < GetRecordCount(side); ++i) sum = std::uint16_t(sum + GetRecord(side, i)->GetStatByType(type));
    return sum;
}

std::uint16_t MatchAdmin::Percentage(int side, int goodType, int badType) const {
    const unsigned good = SumStat(side, goodType), bad = SumStat(side, badType);
    // No attempts at all give 0 and avoid a division by zero. The integer division drops the
    // fraction: 2 good and 1 bad give 66.
    return good + bad == 0 ? 0 : std::uint16_t(good * 100 / (good + bad));
}

std::uint16_t MatchAdmin::GetTeamShotsOnTarget(int side) const {
    return SumStat(side, PlayerMatchStats::STAT_SHOTS_ON_TARGET);
}
std::uint16_t MatchAdmin::GetTeamShotsOffTarget(int side) const {
    return SumStat(side, PlayerMatchStats::STAT_SHOTS_OFF_TARGET);
}
std::uint16_t MatchAdmin::GetTeamOffsides(int side) const { return SumStat(side, PlayerMatchStats::STAT_OFFSIDES); }
std::uint16_t MatchAdmin::GetTeamFouls(int side) const { return SumStat(side, PlayerMatchStats::STAT_FOULS); }
std::uint16_t MatchAdmin::GetTeamTacklesWon(int side) const {
    return SumStat(side, PlayerMatchStats::STAT_TACKLES_WON);
}
std::uint16_t MatchAdmin::GetTeamGoodCrosses(int side) const {
    return SumStat(side, PlayerMatchStats::STAT_GOOD_CROSSES);
}
std::uint16_t MatchAdmin::GetTeamAssists(int side) const { return SumStat(side, PlayerMatchStats::STAT_ASSISTS); }
std::uint16_t MatchAdmin::GetTeamYellowCards(int side) const {
    return SumStat(side, PlayerMatchStats::STAT_YELLOW_CARDS);
}

std::uint16_t MatchAdmin::GetTeamSendingsOff(int side) const {
    return std::uint16_t(SumStat(side, PlayerMatchStats::STAT_SECOND_YELLOW_SENDINGS_OFF) +
                         SumStat(side, PlayerMatchStats::STAT_RED_CARDS));
}

std::uint16_t MatchAdmin::GetTeamFoulsAllSlots(int side) const {
    // The side is checked here because this sum walks the whole array and not GetRecordCount's
    // range.
    if (side != 0 && side != 1) return 0;
    std::uint16_t sum = 0;
    for (const PlayerMatchStats& record : m_PlayerRecords[side].m_Records)
        sum = std::uint16_t(sum + record.GetStatByType(PlayerMatchStats::STAT_FOULS));
    return sum;
}

std::uint16_t MatchAdmin::GetTeamPassCompletion(int side) const {
    return Percentage(side, PlayerMatchStats::STAT_GOOD_PASSES, PlayerMatchStats::STAT_BAD_PASSES);
}
std::uint16_t MatchAdmin::GetTeamShotAccuracy(int side) const {
    return Percentage(side, PlayerMatchStats::STAT_SHOTS_ON_TARGET, PlayerMatchStats::STAT_SHOTS_OFF_TARGET);
}
std::uint16_t MatchAdmin::GetTeamCrossSuccess(int side) const {
    return Percentage(side, PlayerMatchStats::STAT_GOOD_CROSSES, PlayerMatchStats::STAT_BAD_CROSSES);
}
std::uint16_t MatchAdmin::GetTeamDribbleSuccess(int side) const {
    return Percentage(side, PlayerMatchStats::STAT_GOOD_DRIBBLES, PlayerMatchStats::STAT_BAD_DRIBBLES);
}
std::uint16_t MatchAdmin::GetTeamTackleSuccess(int side) const {
    return Percentage(side, PlayerMatchStats::STAT_TACKLES_WON, PlayerMatchStats::STAT_TACKLES_LOST);
}

// ---- the period machine

void MatchAdmin::FlagReplayIfDrawn() {
    // Only a match that stands alone in a round of type 2 can ask for a replay, and a replay
    // cannot ask for another.
    if (m_LegFlag == 0 && m_RoundType == 2 && GoalsLevel() && m_ReplayFlag == 0) m_ReplayNeeded = 1;
}

int MatchAdmin::EnterPeriod(int period, int nextStep) {
    m_Period = period;
    // A step of 0 keeps the one that is waiting.
    if (nextStep != 0) m_NextStep = nextStep;
    return m_Period;
}

void MatchAdmin::AddToStartMinute(int minutes) { m_PeriodStartMinute = std::uint16_t(m_PeriodStartMinute + minutes); }

int MatchAdmin::AdvanceMatchPeriod() {
    // Period 8 is not kept as the previous one, so after the end m_PreviousPeriod still names the
    // last period played.
    if (m_Period != 8) m_PreviousPeriod = m_Period;
    // Each case settles the period that has just ended and chooses what follows. Returning hands
    // the new period to the caller, while continue runs the next step within the same call. A
    // drawn league match under rule 1 goes from step 1 to period 2; the next call runs step 2,
    // which enters period 8 with step 3, and then step 3, which confirms it.
    for (;;) {
        switch (m_NextStep) {
        case 1:  // end of the first half
            m_PeriodStartMinute = 45;
            return EnterPeriod(2, 2);
        case 2:  // end of the second half
            AddToStartMinute(45);
            if (GoalsLevel())
                StartExtraTimeOrPenalties();
            else
                EnterPeriod(8, 3);
            // An ended match must pass through step 3 before the caller hears of it, because the
            // tie or a drawn replay can still turn the 8 into extra time or a shoot-out.
            if (m_Period == 8) continue;
            return m_Period;
        case 3:  // the match is over: what follows
            if (m_RoundType == 2) {
                // In a tie over legs only a later leg decides; the first just ends. A replay that
                // is level after normal time goes on to extra time or penalties.
                if (m_LegFlag != 0 && m_LaterLegFlag != 0)
                    DecideTie();
                else if (m_LegFlag == 0 && GoalsLevel() && m_ReplayFlag != 0 && !ShootoutTookPlace())
                    StartReplayExtraTime();
                else
                    m_Period = 8;
            } else if (m_RoundPhase == 20 && m_LegFlag != 0 && m_LaterLegFlag != 0) {
                // Outside round type 2, later legs of round phase 20 get fixed rules here: away
                // goals count, and a tie still level goes to two halves of extra time and then a
                // shoot-out.
                m_MultiLegWinnerRule = 1;
                m_MultiLegDrawRule = 3;
                DecideTie();
            } else {
                m_Period = 8;
            }
            return m_Period;
        case 5:  // after the shoot-out of a tie
            m_TieDecided = 1;
            // A tie over legs takes its winner from the shoot-out here; the single match of step
            // 14 has no tie winner to set.
            m_TieWinner = ShootoutWinnerTeam();
            return EnterPeriod(8);
        case 6:  // end of the single period of extra time
            AddToStartMinute(m_ExtraTimeHalfLength);
            FlagReplayIfDrawn();
            EnterPeriod(8, 3);
            continue;
        case 7:  // end of the first half of extra time
            AddToStartMinute(m_ExtraTimeHalfLength);
            // At 1-0 the match is over under rule 3, while rule 5 plays the second half in any
            // case.
            if (GoalsLevel() || !EndsAtExtraTimeHalf(m_GameEndRule)) return EnterPeriod(5, 8);
            EnterPeriod(8, 3);
            continue;
        case 8:  // end of the second half of extra time
            AddToStartMinute(m_ExtraTimeHalfLength);
            // Under rules 4, 6, 8 and 11 a level score leads to penalties. Under the other rules
            // it stands, and FlagReplayIfDrawn decides whether a replay is due.
            if (GoalsLevel() && IsOneOf(m_GameEndRule, {4, 6, 8, 11})) return EnterPeriod(9, 14);
            FlagReplayIfDrawn();
            EnterPeriod(8, 3);
            continue;
        case 10:  // end of the first half of a replay's extra time
            // The replay's own rule says whether a lead ends it here (its
            // golden goal ends the period through this step).
            AddToStartMinute(m_ExtraTimeHalfLength);
            if (!GoalsLevel() && EndsAtExtraTimeHalf(m_ReplayGameEndRule)) return EnterPeriod(8);
            return EnterPeriod(5, 11);
        case 11:  // end of the second half of a replay's extra time
            AddToStartMinute(m_ExtraTimeHalfLength);
            return GoalsLevel() ? EnterPeriod(9, 14) : EnterPeriod(8);
        case 12:  // end of the first half of a final leg's extra time
            AddToStartMinute(m_FinalLegExtraTimeHalfLength);
            // RecordGoal has already stored the winner of a golden goal, so the aggregate need not
            // be looked at.
            if (m_GoldenGoalWin != 0) return EnterPeriod(8);
            // Draw rule 4 ends the tie at half-time of extra time when one side is ahead by then;
            // the other rules play on.
            if (m_MultiLegDrawRule == 4 && IsTieDecided()) {
                SetTieWinnerByAggregate();
                return EnterPeriod(8);
            }
            return EnterPeriod(7, 13);
        case 13:  // end of the second half of a final leg's extra time
            AddToStartMinute(m_FinalLegExtraTimeHalfLength);
            if (IsTieDecided()) {
                SetTieWinnerByAggregate();
                return EnterPeriod(8);
            }
            // Draw rules 6 to 9 take no shoot-out, even with the tie still level.
            if (IsOneOf(m_MultiLegDrawRule, {6, 7, 8, 9})) return EnterPeriod(8);
            // Step 5 waits here and not step 14, because the shoot-out has to name the winner of
            // the whole tie.
            return EnterPeriod(9, 5);
        case 14:  // after the shoot-out of a single match
            return EnterPeriod(8);
        default:  // steps 4 and 9, and any other
            return m_Period;
        }
    }
}

void MatchAdmin::StartExtraTimeOrPenalties() {
    // Reached with the score level after normal time. The branches that play extra time set
    // m_ExtraTimeFlag, which later picks the win points in AddLegPoints and is written to the
    // match record. Rule 9 plays one period, the rules listed after it two halves.
    switch (m_GameEndRule) {
    case 1:
        FlagReplayIfDrawn();
        EnterPeriod(8, 3);
        break;
    case 2:
        EnterPeriod(9, 14);
        break;
    case 9:
        m_ExtraTimeFlag = 1;
        EnterPeriod(3, 6);
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: case 10: case 11:
        m_ExtraTimeFlag = 1;
        EnterPeriod(4, 7);
        break;
    default:  // a rule outside 1-11 changes nothing
        break;
    }
}

void MatchAdmin::StartReplayExtraTime() {
    // A rule that is not listed here leaves the period at 8, set before step 3 ran, so the replay
    // ends level.
    if (m_ReplayGameEndRule == 2) {
        EnterPeriod(9, 14);
    } else if (IsOneOf(m_ReplayGameEndRule, {4, 6, 8, 11})) {
        m_ExtraTimeFlag = 1;
        EnterPeriod(4, 10);
    }
}

void MatchAdmin::DecideTie() {
    if (m_MultiLegWinnerRule == 1 || m_MultiLegWinnerRule == 2) {
        // Set even though extra time or a shoot-out may still follow; IsTieSettled also asks for
        // period 8, so the flag alone does not settle the tie.
        m_TieDecided = 1;
        if (IsTieDecided()) {
            SetTieWinnerByAggregate();
            m_Period = 8;
        } else {
            ApplyMultiLegDrawRule();
        }
    } else if (m_MultiLegWinnerRule == 3) {
        ApplyPointsRule();
    }
}

void MatchAdmin::ApplyMultiLegDrawRule() {
    // Rule 1 goes straight to the shoot-out and rule 6 ends the match without one. Rules 2 to 5
    // and 7 to 9 start extra time, whose first half ends in step 12. Rule 0 changes nothing and
    // leaves the match over.
    if (m_MultiLegDrawRule == 1) {
        EnterPeriod(9, 5);
    } else if (m_MultiLegDrawRule == 6) {
        EnterPeriod(8);
    } else if (m_MultiLegDrawRule >= 2 && m_MultiLegDrawRule <= 9) {
        m_ExtraTimeFlag = 1;
        EnterPeriod(6, 12);
    }
}

void MatchAdmin::ApplyPointsRule() {
    // A shoot-out replaces the points for goals, since the score itself would count as a draw.
    if (ShootoutTookPlace()) {
        m_TiePoints[m_ShootoutGoals[0] > m_ShootoutGoals[1] ? 0 : 1] += m_PenaltiesWinPoints;
    } else {
        int home = m_TiePoints[0], away = m_TiePoints[1];
        AddLegPoints(home, away);
        m_TiePoints[0] = std::uint16_t(home);
        m_TiePoints[1] = std::uint16_t(away);
    }
    // The tie ends as soon as a side reaches the target, even with legs left. With a target of 4,
    // one point each from a drawn leg and then a win worth 3 give 4 to 1.
    if (m_TiePoints[0] >= m_PointsToWin || m_TiePoints[1] >= m_PointsToWin) {
        m_TieDecided = 1;
        m_TieWinner = m_TiePoints[1] < m_TiePoints[0] ? m_HomeTeamId : m_AwayTeamId;
        m_Period = 8;
    } else if (m_LegNumber < m_Legs) {
        m_Period = 8;
        // No side has reached the target and legs remain, so this match ends and another leg is
        // asked for.
        m_NextLegNeeded = 1;
    } else {
        m_TieDecided = 1;
        // After the last leg without a side on the target, the draw rule settles the tie within
        // this match.
        ApplyMultiLegDrawRule();
    }
}
