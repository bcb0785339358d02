#include "career/MatchAdmin.h"

MatchAdmin gMatchAdmin;

PlayerMatchStats* MatchAdmin::AddPlayerRecord(short playerId, int side) {
    if ((side != 0 && side != 1) || m_RecordCount[side] >= kRecordsPerSide) return nullptr;
    PlayerMatchStats& record = m_Records[side][m_RecordCount[side]++];
    record.Clear();
    record.SetPlayerId(unsigned(std::uint16_t(playerId)));
    record.SetTeamId(side == 0 ? m_HomeTeamId : m_AwayTeamId);
    return &record;
}

PlayerMatchStats* MatchAdmin::GetPlayerMatchRecord(short playerId, int side) {
    if (side != 0 && side != 1) return nullptr;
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

void MatchAdmin::ResetMatchRecord() {
    ResetPeriodState();
    m_HomeGoals = m_AwayGoals = 0;
    for (std::uint16_t& goals : m_EarlierLegGoals) goals = 0;
}

void MatchAdmin::GetAggregateScores(int& homeAggregate, int& awayAggregate, int& homeAwayGoals,
                                    int& awayAwayGoals) const {
    homeAggregate = m_HomeGoals + m_EarlierLegGoals[0];
    awayAggregate = m_AwayGoals + m_EarlierLegGoals[1];
    homeAwayGoals = m_EarlierLegGoals[2];
    awayAwayGoals = m_EarlierLegGoals[3] + m_AwayGoals;
}
