/*
 * Hands out one shared market object and answers the manager's per-player questions with fixed
 * values, whatever ids are passed; the setters and removals change nothing, so a status that is
 * set does not read back.
 */
#include "career/TransfersMarket.h"

int TransfersMarket::m_transfersMarketState = 0;

TransfersMarket* TransfersMarket::GetInstance() {
    // Constructed on the first call and kept until the program ends.
    static TransfersMarket s_Market;
    return &s_Market;
}

// Until the market is built nobody is listed, shortlisted or excluded.
int TransfersManager::GetPlayerTransferStatus(short) const { return 0; }
void TransfersManager::SetPlayerTransferStatus(short, int) {}
bool TransfersManager::IsPlayerShortListed(short) const { return false; }
void TransfersManager::SetPlayerShortListed(short, bool) {}
bool TransfersManager::IsExcludedByCountryRelationship(short, short) const { return false; }
void TransfersManager::RemovePlayerEntries(short) {}
void TransfersManager::RemovePlayerHistory(short) {}
