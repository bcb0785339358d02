/*
 * Keeps the state of one match in fixed arrays: score, goal list, period and player records for
 * each side. Records are handed out in order and found again by player id, so the pointers stay
 * valid but their contents are cleared by a reset. The team ids must be set before the first
 * record is made, because each record copies its side's id then.
 */
#include "career/MatchAdmin.h"

MatchAdmin gMatchAdmin;

PlayerMatchStats* MatchAdmin::AddPlayerRecord(short playerId, int side) {
    if ((side != 0 && side != 1) || m_RecordCount[side] >= kRecordsPerSide) return nullptr;
    PlayerMatchStats& record = m_Records[side][m_RecordCount[side]++];
    record.Clear();
    // Going through 16 unsigned bits keeps a negative id from being sign-extended: -1 becomes
    // 65535.
    record.SetPlayerId(unsigned(std::uint16_t(playerId)));
    record.SetTeamId(side == 0 ? m_HomeTeamId : m_AwayTeamId);
    return &record;
}

PlayerMatchStats* MatchAdmin::GetPlayerMatchRecord(short playerId, int side) {
    if (side != 0 && side != 1) return nullptr;
    // Only the low 15 bits of the wanted id are compared, so -1 matches a stored 32767.
    for (int i = 0; i < m_RecordCount[side]; ++i)
        if (m_Records[side][i].GetPlayerId() == (unsigned(std::uint16_t(playerId)) & 0x7fff)) return &m_Records[side][i];
    return AddPlayerRecord(playerId, side);
}

void MatchAdmin::ResetPeriodState() {
    m_Period = 0;
    for (int side = 0; side < 2; ++side) {
        for (PlayerMatchStats& record : m_Records[side]) record.Clear();
        m_RecordCount[side] = 0;
    }
}

// Leaves the match, competition, team ids and season mark alone. Old goal entries stay in the
// array but no longer count once the counts are 0.
void MatchAdmin::ResetMatchRecord() {
    ResetPeriodState();
    m_HomeGoals = m_AwayGoals = 0;
    for (std::uint16_t& goals : m_EarlierLegGoals) goals = 0;
    m_PeriodKind = 0;
    m_ShootoutGoals[0] = m_ShootoutGoals[1] = 0;
    m_GoalCount[0] = m_GoalCount[1] = 0;
}

namespace {

// One more goal for a side; the byte count stops at its top and the list
// keeps the first goals it has room for.
void CountGoal(MatchAdmin& admin, int side, short scorerId, int minute, int ownGoal, int fromPenalty) {
    // An own goal still counts for the side passed in; the flag is only noted.
    std::uint8_t& goals = side == 0 ? admin.m_HomeGoals : admin.m_AwayGoals;
    if (goals < 0xff) ++goals;
    if (admin.m_GoalCount[side] < MatchAdmin::kGoalRecords) {
        MatchAdmin::GoalRecord& record = admin.m_Goals[side][admin.m_GoalCount[side]++];
        record.scorerId = scorerId;
        record.minute = std::uint8_t(minute < 0 ? 0 : (minute > 255 ? 255 : minute));
        record.ownGoal = std::uint8_t(ownGoal != 0);
        record.fromPenalty = std::uint8_t(fromPenalty != 0);
    }
}

}  // namespace

void MatchAdmin::RecordHomeGoal(short scorerId, int minute, int ownGoal, int fromPenalty) {
    CountGoal(*this, 0, scorerId, minute, ownGoal, fromPenalty);
}

void MatchAdmin::RecordAwayGoal(short scorerId, int minute, int ownGoal, int fromPenalty) {
    CountGoal(*this, 1, scorerId, minute, ownGoal, fromPenalty);
}

int MatchAdmin::AdvanceMatchPeriod() {
    // From 0 the calls give 2, then 8, and 8 from then on.
    m_Period = (m_Period == 0 || m_Period == 1) ? 2 : 8;
    return m_Period;
}

void MatchAdmin::GetAggregateScores(int& homeAggregate, int& awayAggregate, int& homeAwayGoals,
                                    int& awayAwayGoals) const {
    // A 2-1 match after earlier legs of 1, 3, 1, 0 gives aggregates of 3 and 4 and away goals of 1
    // and 1.
    homeAggregate = m_HomeGoals + m_EarlierLegGoals[0];
    awayAggregate = m_AwayGoals + m_EarlierLegGoals[1];
    homeAwayGoals = m_EarlierLegGoals[2];
    awayAwayGoals = m_EarlierLegGoals[3] + m_AwayGoals;
}
