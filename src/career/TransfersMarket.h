// The transfer market, as far as the game data reads it: its state word
// (0 when no market runs), the first human team and the manager's per-player
// status.
#pragma once

class TransfersManager {
public:
    // 0 listed by nobody; the player search asks for 0, 1 or 2.
    int GetPlayerTransferStatus(short player) const;
    void SetPlayerTransferStatus(short player, int status);
    bool IsPlayerShortListed(short player) const;
    void SetPlayerShortListed(short player, bool listed);
    // Whether the country rules exclude the player's nationality for the team.
    bool IsExcludedByCountryRelationship(short team, short player) const;
    // Take a retiring player off the pending entries and the history.
    void RemovePlayerEntries(short player);
    void RemovePlayerHistory(short player);
};

class TransfersMarket {
public:
    static TransfersMarket* GetInstance();
    // Team id of the first human team of the active season; -1 outside one.
    short GetPlayer1TeamId() const { return m_Player1TeamId; }

    static int m_transfersMarketState;
    TransfersManager m_manager;
    short m_Player1TeamId = -1;
};
