// The career transfer market's decisions: seven fuzzy systems over the
// "fuzzysets/" files (how much a team needs a squad place, how much it wants
// a player, how much it offers, whether a bid is accepted, whether a player
// is put on the list), the squad analysis and the computer teams' bids, the
// seller's answer, the listings, and the market's day.
//
// The decisions hang from the market's manager (gamedata/TransfersMarket.h)
// and work on its records; Of() makes them on first use.
#pragma once

#include "career/Fuzzy.h"
#include "gamedata/TransfersMarket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TeamManager;

// One squad read for the market: 26 slots (0 keeper, then the formation's
// defenders, midfielders and attackers, 11-25 reserves).
struct SquadAnalysis {
    float m_Ratings[26];
    unsigned m_Ages[26];
    float m_LineAverages[4];
    float m_OutfieldAverage;
    float m_GreatestNeed;
    float m_TargetRating;
    std::uint8_t m_Analysed;
    std::uint8_t m_Formation[3];
    std::int8_t m_ReserveCounts[4];
    std::uint8_t m_ReserveLines[15];
    std::uint8_t m_NeedLine;
    std::uint8_t m_NeedIsForStarter;
    // The squad as read: each slot's player id (-1 empty) and detailed
    // position.
    short m_Players[26];
    std::uint8_t m_Positions[26];

    void Clear();
};

// Counts since the program started: listings, bids made, offers left for
// the first human team, transfers.
struct TransferCounts {
    unsigned listed = 0, bids = 0, offers = 0, transfers = 0;
};

class TransferDecisions : public TransfersManager::Logic {
public:
    // The decisions of the market's manager, made (reading the fuzzy set
    // files) when it has none yet.
    static TransferDecisions& Of(TransfersManager& manager);
    static TransferDecisions& Get() { return Of(TransfersMarket::GetInstance()->m_manager); }

    explicit TransferDecisions(TransfersManager& records);
    ~TransferDecisions() override;

    // ---- squads, needs and bids
    static std::uint8_t GetGeneralPos(std::uint8_t detailedPosition);
    static std::uint8_t GetLineOfSlot(const SquadAnalysis& squad, int slot);
    // Reads the team's squad into the analysis' player list (the home team
    // manager loaded for the market); false for a team the database lacks.
    bool ReadSquad(short team, SquadAnalysis& squad);
    void AnalyseSquad(SquadAnalysis& squad);
    float GetNeedForSlot(const SquadAnalysis& squad, int slot);
    void FindMaxNeed(SquadAnalysis& squad);
    float GetSeasonProgress(short team) const;
    void EvaluateDesire(const SquadAnalysis& squad, short player, float rating);
    float GetDesire(short player, short team);
    float EvaluateFinance(const SquadAnalysis& squad, short player, int slot, short buyer);
    short FindCandidate(const SquadAnalysis& squad, short buyer, float& desire, bool listedOnly);
    int TeamLooksForPlayer(short team);
    std::uint32_t GetOfferBoost(std::uint32_t offer);
    std::uint32_t GetBidForPlayer(short team, short player, int slot, float minimumDesire);
    short SelectBiddingTeam(short seller, std::vector<short> teams, std::uint8_t chance, int slot, short player);
    bool IsTeamWithTooFewPlayers(short team, std::uint8_t n) const;
    bool IsTeamWithTooManyPlayers(short team) const;
    int GetPlayerSquadNumber(short player) const;
    static int GetSkillRangeIndex(float rating);
    static void ResetSearchCriteria();

    // ---- the seller's answer and the listings
    bool DecideOnBid(const Bid& bid, float* score, std::uint8_t* reason, bool detailed);
    static bool IsBidAcceptableByRatio(std::uint32_t value, std::uint32_t offer);
    static bool IsBidAcceptableByChance(std::uint32_t value, std::uint32_t offer);
    std::uint8_t GetStatRank(short player, int generalPosition, short team) const;
    float GetStanding(const SquadAnalysis& squad, short player) const;
    bool ListPlayerOfTeam(short team);
    int GetTransferListScore(short player, const SquadAnalysis& squad, int slot);
    std::uint8_t GetTransferListReason(short player, const SquadAnalysis& squad, int slot);
    void InitialiseTransferMarket();

    // ---- the market's day
    void LookForTransfers(bool lookForPlayers);
    // A bid carried out: the player moves, the fee is paid, the season's
    // figures and the observers hear of it. False, with nothing changed,
    // when the database refuses the move (the buyer's squad is full).
    bool MakeTransfer(const Bid& bid);

    // Told of every transfer the market makes (player, seller, buyer, fee)
    // and of every offer left for the first human team (player, bidder,
    // fee): for tools and tests.
    static inline std::function<void(short, short, short, std::uint32_t)> ms_OnTransfer;
    static inline std::function<void(short, short, std::uint32_t)> ms_OnHumanOffer;

    static inline TransferCounts ms_Counts;

    // 0 while computer teams look for players for themselves, 1 while they
    // approach the human squad.
    static inline int m_approachMode = 0;

    // The fuzzy systems, in the order they are built.
    FuzzySystem m_generalSystem{0}, m_needSystem{18}, m_reserveNeedSystem{9}, m_desireSystem{3},
        m_financeSystem{25}, m_bidSystem{51}, m_transferListSystem{25};
    FuzzyOutput m_needOutput{18}, m_reserveNeedOutput{9}, m_desireOutput{3}, m_financeOutput{25}, m_bidOutput{51},
        m_transferListOutput{25};

    // The crisp inputs.
    FuzzyTerm m_ageInput, m_teamRatingInput, m_seasonProgressInput, m_candidateRatingInput, m_starterInput,
        m_squadSizeInput, m_standingInput, m_listedInput, m_statRankInput, m_sellerLeaguePositionInput,
        m_squadAgeInput, m_ratingVsTeamInput, m_lineVsTeamInput, m_lineCoverInput, m_needInput, m_offerPercentInput,
        m_valueToBalanceInput, m_bidCountInput, m_offerToValueInput, m_offerIncreaseInput, m_sellerWealthInput,
        m_samePositionInput, m_linePlacesInput, m_leagueGapInput, m_rivalsInput, m_starterGapInput;

    // Made in code: the 0-1 variable of the flags and its singletons, the
    // candidate rating set and the desire's function.
    FuzzyVariable m_unitVariable{0.0f, 1.0f};
    SingletonNode* m_listedSet = nullptr;
    SingletonNode* m_starterSet = nullptr;
    SingletonNode* m_rivalsSet = nullptr;
    IndependentTriangularSet* m_candidateRatingSet = nullptr;
    FunctionNode* m_desireFunction = nullptr;
    const FuzzyNode* m_desireHigh = nullptr;  // D1 "High"

    // Rule numbers that give a refusal's and a listing's reason.
    static const std::uint8_t kBidReasons[17];
    static const std::uint8_t kListReasons[11];

private:
    void BuildSystems();
    std::uint8_t StrongestReason(const FuzzySystem& system, const std::uint8_t* rules, int count) const;
    bool OfTeam(short player, short team) const;
    short TeamOfPlayer(short player) const;
    unsigned AgeOf(short player) const;
    std::uint32_t RawDraw(std::uint32_t n);
    void ResolvePendingBids();
    void BidForShortlistedPlayer();
    void TeamsLookForPlayers();
    void BuildEligibilityFlags();
    void OfferForListedHumanPlayers();
    void ApproachHumanSquad();
    void RenewOffersForHumanPlayers();
    void ProcessNewBids();
    void RefillTransferList(int n);
    std::uint32_t CapMarkup(std::uint32_t offer, std::uint32_t value);

    TransfersManager& m_Records;
    std::unique_ptr<bool[]> m_Eligible;  // during the day's search only
};
