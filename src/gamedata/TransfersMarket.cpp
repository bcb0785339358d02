#include "gamedata/TransfersMarket.h"

#include "gamedata/CurrencyLogic.h"
#include "gamedata/StatsDatabase.h"

#include <algorithm>

int TransfersMarket::m_transfersMarketState = 0;
FinancialInfo TransfersManager::m_financialInfo;

TransfersMarket* TransfersMarket::GetInstance() {
    static TransfersMarket s_Market;
    return &s_Market;
}

void FinancialInfo::Record(Kind kind, std::uint32_t amount, bool income) {
    m_Words[kind] = amount;
    AddToTotals(kind, amount, income);
}

void FinancialInfo::AddToTotals(Kind kind, std::uint32_t amount, bool income) {
    CurrencyLogic::AddHeld(m_Words[kKinds + kind], amount);
    CurrencyLogic::AddHeld(m_Words[income ? kIncomeTotal : kSpendingTotal], amount);
}

void FinancialInfo::ClearFinancialInfo(bool all) {
    for (int w = 0; w < (all ? kWords : kKinds); ++w) m_Words[w] = 0;
}

int TransfersManager::GetPlayerTransferStatus(short player) const {
    auto it = m_Status.find(player);
    return it == m_Status.end() ? int(STATUS_NOT_LISTED) : it->second;
}

void TransfersManager::SetPlayerTransferStatus(short player, int status) {
    if (status == STATUS_NOT_LISTED)
        m_Status.erase(player);
    else
        m_Status[player] = std::uint8_t(status);
}

bool TransfersManager::IsPlayerShortListed(short player) const {
    return std::find(m_ShortList.begin(), m_ShortList.end(), player) != m_ShortList.end();
}

void TransfersManager::SetPlayerShortListed(short player, bool listed) {
    auto it = std::find(m_ShortList.begin(), m_ShortList.end(), player);
    if (listed && it == m_ShortList.end()) m_ShortList.push_back(player);
    if (!listed && it != m_ShortList.end()) m_ShortList.erase(it);
}

// Until the country rules are read nobody is excluded.
bool TransfersManager::IsExcludedByCountryRelationship(short, short) const { return false; }

// No pending entries are kept yet.
void TransfersManager::RemovePlayerEntries(short) {}

void TransfersManager::RemovePlayerHistory(short player) {
    std::erase_if(m_History, [player](const TransferHistoryItem& item) { return item.m_Player == player; });
}

std::uint32_t TransfersManager::GetTeamWageBill(short team) const {
    const int rating = gStatsDatabase.GetTeamRating(team);
    const std::uint32_t wage = rating >= 90   ? 28000
                               : rating >= 85 ? 20000
                               : rating >= 70 ? 10000
                               : rating >= 50 ? 5000
                               : rating >= 30 ? 3000
                                              : 2000;
    const TeamStats* t = gStatsDatabase.GetTeamStats(team);
    if (!t) return 0;
    std::uint32_t players = 0;
    for (int slot = 0; slot < TeamStats::kSlots; ++slot) players += t->GetSlot(slot) >= 0 ? 1 : 0;
    return wage * players;
}
