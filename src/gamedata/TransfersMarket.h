// The transfer market, as far as the game data and the front end use it:
// its state word (0 when no market runs), the first human team, the
// manager's per-player status and shortlist, the human team's transfer
// history, the money record, the wage bill, and the market's life with the
// front end (initialised when the front end opens, its state saved into the
// front end's snapshot and the market shut down when the front end closes).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// The market's state kept by the front end while no market exists. Its
// records (finances, offers, statuses, news, history, bids, balances) come
// with the market itself.
struct TransferStateSnapshot {};

// One transfer of the human team: the player, the team it bought from or
// sold to, the season index, 1 bought / 0 sold, and the fee.
struct TransferHistoryItem {
    short m_Player = -1;
    short m_OtherTeam = -1;
    std::uint16_t m_Season = 0;
    std::uint16_t m_Bought = 0;
    std::uint32_t m_Fee = 0;
};

// The money record of the career: the latest amount of six kinds of money
// movement (words 0-5), their running totals (words 6-11), and the totals
// of all income (word 12) and of all spending (word 13).
struct FinancialInfo {
    // The kinds the game data writes (word 2 is the prize and bonus money).
    enum Kind { MATCH_INCOME = 0, WAGES = 1, PRIZE_MONEY = 2, TRANSFER_INCOME = 3, TRANSFER_SPENDING = 4 };
    static constexpr int kKinds = 6;
    static constexpr int kWords = 14;
    static constexpr int kIncomeTotal = 12;
    static constexpr int kSpendingTotal = 13;

    // The latest amount of the kind becomes amount; its running total and
    // the income or spending total grow by it (held at 2^32 - 1).
    void Record(Kind kind, std::uint32_t amount, bool income);
    // The running total of the kind and the income or spending total grow
    // by amount; the latest amount stays.
    void AddToTotals(Kind kind, std::uint32_t amount, bool income);
    // Words 0-5; with all, every word.
    void ClearFinancialInfo(bool all);
    std::uint32_t GetLatest(Kind kind) const { return m_Words[kind]; }
    std::uint32_t GetTotal(Kind kind) const { return m_Words[kKinds + kind]; }

    std::uint32_t m_Words[kWords] = {};
};

class TransfersManager {
public:
    // A player's transfer status; the player search asks for any of them.
    enum TransferStatus : int {
        STATUS_LISTED = 0,                   // on the transfer list
        STATUS_NOT_LISTED = 1,               // the default
        STATUS_TRANSFERRED_THIS_SEASON = 2,  // he takes no more bids
    };

    int GetPlayerTransferStatus(short player) const;
    void SetPlayerTransferStatus(short player, int status);
    bool IsPlayerShortListed(short player) const;
    void SetPlayerShortListed(short player, bool listed);
    // Whether the country rules exclude the player's nationality for the team.
    bool IsExcludedByCountryRelationship(short team, short player) const;
    // Take a retiring player off the pending entries and the history.
    void RemovePlayerEntries(short player);
    void RemovePlayerHistory(short player);
    // Per player in the team's 26 slots, by the team's rating: 28,000 at 90
    // or more, 20,000 at 85, 10,000 at 70, 5,000 at 50, 3,000 at 30, else
    // 2,000; the sum, in pounds.
    std::uint32_t GetTeamWageBill(short team) const;
    // The human team's transfers, oldest first.
    void AddTransferHistoryItem(const TransferHistoryItem& item) { m_History.push_back(item); }
    const std::vector<TransferHistoryItem>& GetTransferHistory() const { return m_History; }

    // The market's records, emptied before it is shut down.
    void ClearPlayerTransferInfo() {
        m_Status.clear();
        m_ShortList.clear();
    }
    void ClearTransferHistory() { m_History.clear(); }
    void ClearTransferNews() {}
    void ClearBidList() {}
    void ClearPlayerPrevBidInfo() {}
    void SaveTransferState(TransferStateSnapshot& snapshot) const { (void)snapshot; }
    void LoadTransferState(const TransferStateSnapshot& snapshot) { (void)snapshot; }

    static FinancialInfo m_financialInfo;

private:
    std::map<short, std::uint8_t> m_Status;  // players whose status is not the default
    std::vector<short> m_ShortList;
    std::vector<TransferHistoryItem> m_History;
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
