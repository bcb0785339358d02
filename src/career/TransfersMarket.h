// The transfer market, as far as the game data and the front end use it:
// its state word (0 when no market runs), the first human team, the
// manager's per-player status, and the market's life with the front end
// (initialised when the front end opens, its state saved into the front
// end's snapshot and the market shut down when the front end closes).
#pragma once

// The market's state kept by the front end while no market exists. Its
// records (finances, offers, statuses, news, history, bids, balances) come
// with the market itself.
struct TransferStateSnapshot {};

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

    // The market's records, emptied before it is shut down.
    void ClearPlayerTransferInfo() {}
    void ClearTransferHistory() {}
    void ClearTransferNews() {}
    void ClearBidList() {}
    void ClearPlayerPrevBidInfo() {}
    void SaveTransferState(TransferStateSnapshot& snapshot) const { (void)snapshot; }
    void LoadTransferState(const TransferStateSnapshot& snapshot) { (void)snapshot; }
};

class TransfersMarket {
public:
    static TransfersMarket* GetInstance();
    // The manager's life: made by Initialise, destroyed by Shutdown.
    static void Initialise() { ms_Initialised = true; }
    static bool IsInitialised() { return ms_Initialised; }
    static void Shutdown() { ms_Initialised = false; }
    // Team id of the first human team of the active season; -1 outside one.
    short GetPlayer1TeamId() const { return m_Player1TeamId; }

    static int m_transfersMarketState;
    static inline bool ms_Initialised = false;
    TransfersManager m_manager;
    short m_Player1TeamId = -1;
};
