// The career transfer market's records: its state word (0 while a market
// runs), the first human team, the per-player status map with the human
// manager's shortlist and bids, the bid list, the transfer news, the human
// team's transfer history, the offer history of each of the human squad's
// slots, the money record, the country relationships and club rivalries,
// and the market's life with the front end (initialised when the front end
// opens, its state saved into the front end's snapshot and the market shut
// down when the front end closes).
//
// The market's decisions (career/TransferDecisions.h) hang from the manager
// as its logic: made by the career on first use, destroyed with the market.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

// One transfer of the human team: the player, the team it bought from or
// sold to, the season index, 1 bought / 0 sold, and the fee.
struct TransferHistoryItem {
    short m_Player = -1;
    short m_OtherTeam = -1;
    std::uint16_t m_Season = 0;
    std::uint16_t m_Bought = 0;
    std::uint32_t m_Fee = 0;
};

// A player with any state that is not the default.
struct PlayerTransferInfo {
    short m_Player = -1;
    std::uint8_t m_Status = 1;
    std::uint8_t m_HumanBids = 0;
    std::uint32_t m_ShortListed = 0;
};

// News for the human manager. Types: 0 an offer for a player of the first
// human team, 1 a bid made for a shortlisted player, 2 a shortlisted player
// put on the list (with the listing's reason), 3 a shortlisted player
// transferred, 4 a bid refused.
struct TransferNewsMessage {
    std::int32_t m_Type = 0;
    std::uint32_t m_Fee = 0;
    short m_Bidder = -1;
    short m_Seller = -1;
    std::uint8_t m_Reason = 255;
    short m_Player = -1;
};

class Bid {
public:
    Bid() = default;
    Bid(short player, short seller, short bidder, std::uint32_t offer, std::uint32_t fee)
        : m_Player(player), m_Seller(seller), m_Bidder(bidder), m_Offer(offer), m_Fee(fee) {}
    virtual ~Bid() = default;
    Bid(const Bid&) = default;
    Bid& operator=(const Bid&) = default;

    short m_Player = -1, m_Seller = -1, m_Bidder = -1;
    std::uint32_t m_Offer = 0;
    std::uint32_t m_Fee = 0;  // paid when the bid is accepted
    std::uint32_t m_Extra[2] = {0, 0};
};

// The offers computer teams made for one squad slot of the first human team.
struct PlayerPrevBidInfo {
    std::uint32_t m_LastBid = 0;
    short m_LastTeam = 0;  // 0: none
    bool m_BoostNeeded = false;
    std::uint8_t m_BidCount = 0;
    std::vector<short> m_BiddingTeams;

    void SetBoostNeeded(bool on) { m_BoostNeeded = on; }
    void ClearPlayerHistory();
    // After the human refused the team: the count starts again from the
    // player's value and the team is remembered among the bidders.
    void ClearLastTeamBid(short player, short team);
    void SetLastBid(std::uint32_t amount, bool keepCount);
    void SetLastTeam(short team) { m_LastTeam = team; }
    void SetBidCount(std::uint8_t n) { m_BidCount = n; }
    void AddBiddingTeam(short team);
    bool HasBiddingTeam(short team) const;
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
    // Per player in the team's 26 slots, by the team's rating: 28,000 at 90
    // or more, 20,000 at 85, 10,000 at 70, 5,000 at 50, 3,000 at 30, else
    // 2,000; the sum.
    static std::uint32_t GetMatchIncome(short team);

    std::uint32_t m_Words[kWords] = {};
};

// The market's state kept by the front end while no market exists, and
// carried by the season save.
struct TransferStateSnapshot {
    static constexpr int kSlots = 26;
    static constexpr int kBiddingTeams = 16;
    static constexpr int kNews = 32;
    static constexpr int kHistory = 100;
    static constexpr int kStatuses = 2056;
    static constexpr int kBids = 32;
    static constexpr int kTeams = 935;

    struct SlotRecord {
        std::uint32_t m_LastBid = 0;
        short m_LastTeam = 0;
        bool m_BoostNeeded = false;
        std::uint8_t m_BidCount = 0;
    };

    FinancialInfo m_FinancialInfo;
    SlotRecord m_PrevBids[kSlots];
    short m_BiddingTeams[kSlots][kBiddingTeams];
    TransferNewsMessage m_News[kNews];
    TransferHistoryItem m_History[kHistory];
    PlayerTransferInfo m_Statuses[kStatuses];
    std::uint8_t m_NewsCount = 0;
    std::uint8_t m_HistoryCount = 0;
    std::uint16_t m_StatusCount = 0;
    Bid m_Bids[kBids];
    std::uint16_t m_BidCount = 0;
    std::uint16_t m_PlayersToRetire[2] = {0xffff, 0xffff};
    std::uint32_t m_BankBalances[kTeams] = {};
    std::int32_t m_RetirementDays[2] = {-1, -1};
    short m_LastPlayer = -1;
    std::uint32_t m_RoadToWorldCupForm = 0;

    TransferStateSnapshot();
};

class TransfersManager {
public:
    // A player's transfer status; the player search asks for any of them.
    enum TransferStatus : int {
        STATUS_LISTED = 0,                   // on the transfer list
        STATUS_NOT_LISTED = 1,               // the default
        STATUS_TRANSFERRED_THIS_SEASON = 2,  // he takes no more bids
    };
    static constexpr int kHumanSlots = 26;
    static constexpr std::uint8_t kMaxHumanBids = 3;

    // The decisions that hang from the manager (career/TransferDecisions.h).
    struct Logic {
        virtual ~Logic() = default;
    };

    TransfersManager() = default;
    TransfersManager(const TransfersManager&) = delete;
    TransfersManager& operator=(const TransfersManager&) = delete;

    // ---- status map (players without an entry: status 1, no bids, not
    // shortlisted; an entry back at all defaults is removed)
    int GetPlayerTransferStatus(short player) const;
    void SetPlayerTransferStatus(short player, int status);
    void UpdateNumHumanBids(short player);
    int GetNumHumanBids(short player) const;
    bool IsPlayerShortListed(short player) const;
    void SetPlayerShortListed(short player, bool listed);
    const std::vector<short>& GetAllShortListedPlayers();
    std::uint8_t GetNumShortListedPlayers() const;
    bool IsShortlistEmpty() const;
    void ClearPlayerTransferInfo();
    PlayerTransferInfo* FindPlayerTransferInfo(short player) const;
    void RemovePlayerTransferInfo(short player);
    // The entries of the season's bids and transfers dropped at its end,
    // except the first human team's players, the listed and the shortlisted.
    void ClearPlayersBidForAndTransferredThisSeason();
    const std::list<std::unique_ptr<PlayerTransferInfo>>& GetStatusMap() const { return m_Statuses; }
    int CountListedPlayers() const;

    // ---- news and history
    void AddTransferNews(const TransferNewsMessage& message);
    void RemoveMessageFromTransferNews(const TransferNewsMessage* message);
    const std::list<std::unique_ptr<TransferNewsMessage>>& GetTransferNews() const { return m_News; }
    void ClearTransferNews() { m_News.clear(); }
    void AddTransferHistoryItem(const TransferHistoryItem& item);
    const std::vector<TransferHistoryItem>& GetTransferHistory() const { return m_History; }
    void ClearTransferHistory() { m_History.clear(); }
    // Items more than four seasons before the current season go.
    void DeleteObsoleteTransferHistoryItems();
    void RemoveTransferHistoryOfPlayer(short player);
    void RemovePlayerHistory(short player) { RemoveTransferHistoryOfPlayer(player); }
    // A retiring player leaves the status map and the bid list.
    void RemovePlayerEntries(short player);

    // ---- bids
    Bid* AddBid(const Bid& bid);
    Bid* GetBid(short team, short player) const;
    void DeleteBid(const Bid* bid);
    void DeleteBid(short team, short player);
    void RemovePlayerFromBidList(short player);
    void ClearBidList() { m_Bids.clear(); }
    std::vector<std::unique_ptr<Bid>>& GetBidList() { return m_Bids; }
    const std::vector<std::unique_ptr<Bid>>& GetBidList() const { return m_Bids; }
    bool TeamHasBid(short team) const;

    // ---- offer history of the first human team's slots
    static void ClearPlayerPrevBidInfo();
    static PlayerPrevBidInfo m_playerPrevBidInfo[kHumanSlots];

    // ---- finances and relationships
    static FinancialInfo m_financialInfo;
    std::uint32_t GetTeamWageBill(short team) const { return FinancialInfo::GetMatchIncome(team); }
    void ReadCountryRelationships();
    void ReadClubRivalries();
    bool AreRivals(short teamA, short teamB) const;
    // The chance in percent that a team of country b takes a player of
    // nationality a (the last record of the pair; 5 without one).
    int GetCountryRelation(int a, int b) const;
    // The nationality test of a move: a team of another country than the
    // player's nationality is refused unless a raw draw of 100 is at most
    // the pair's relation.
    bool IsCountryMoveRefused(short team, int country) const;
    bool IsMoveRefused(short team, short player) const;
    // The player search's exclusion: the nationality test of the team.
    bool IsExcludedByCountryRelationship(short team, short player) const { return IsMoveRefused(team, player); }

    struct CountryRelationship {
        std::uint8_t m_CountryA = 0, m_CountryB = 0;
        std::uint16_t m_Relation = 0;
    };
    std::vector<CountryRelationship> m_CountryRelationships;
    std::vector<std::pair<short, short>> m_ClubRivalries;

    // ---- the snapshot
    void SaveTransferState(TransferStateSnapshot& snapshot) const;
    void LoadTransferState(const TransferStateSnapshot& snapshot);

    // The last shortlisted player who was transferred or received a
    // computer bid.
    static short m_lastPlayer;

    // The seller's memory of the bids it answered: the last player judged,
    // how many times in a row, and the last offer (or his value when that
    // was more).
    short m_LastEvaluatedPlayer = 0;
    std::uint8_t m_EvaluationsInARow = 0;
    std::uint32_t m_LastOffer = 0;

    // The manager's decisions, made by their owner on first use.
    std::unique_ptr<Logic> m_pLogic;

private:
    PlayerTransferInfo* InsertStatus(const PlayerTransferInfo& info);
    void ReindexStatuses();

    std::list<std::unique_ptr<PlayerTransferInfo>> m_Statuses;  // in insertion order
    std::unordered_map<short, PlayerTransferInfo*> m_StatusIndex;  // by player
    std::vector<short> m_ShortListCache;
    std::list<std::unique_ptr<TransferNewsMessage>> m_News;
    std::vector<TransferHistoryItem> m_History;
    std::vector<std::unique_ptr<Bid>> m_Bids;
};

class TransfersMarket {
public:
    static TransfersMarket* GetInstance();
    // The manager's life: Initialise empties its records and reads the
    // relationship tables; Shutdown empties them and drops its decisions.
    static void Initialise();
    static bool IsInitialised() { return ms_Initialised; }
    static void Shutdown();
    // Team id of the first human team of the active season (the smallest
    // of its human teams); -1 outside one.
    static short GetPlayer1TeamId();

    static int m_transfersMarketState;
    static inline bool ms_Initialised = false;
    TransfersManager m_manager;
};
