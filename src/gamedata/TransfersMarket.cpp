/*
 * Keeps the records of the transfer market and decides whether a move is refused for reasons of
 * country. Each player's status lives in an owning list, with an index by player id beside it that
 * must change together with the list. News, history and bids have lists of their own, while the
 * finance words and the offer history of the human squad's slots are static. Initialise empties
 * the records and reads the relationship and rivalry files. SaveTransferState copies the records,
 * with bank balances and retirement data, into fixed arrays, and LoadTransferState rebuilds them
 * from there.
 */
#include "gamedata/TransfersMarket.h"

#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/records/SeasonAdmin.h"

#include <algorithm>

// The market's state word. 0 is the state the career's market runs in: its
// day step, the clubs' money and the database's players aged to the day
// with their form all read 0 so. No screen of this game closes the market,
// so a program starts at 0 and matches outside a career load the database
// as they always have (aged, formed players); a non-zero word (which the
// database reads as players as the disc has them) is set only by tests.
int TransfersMarket::m_transfersMarketState = 0;
FinancialInfo TransfersManager::m_financialInfo;
PlayerPrevBidInfo TransfersManager::m_playerPrevBidInfo[TransfersManager::kHumanSlots];
short TransfersManager::m_lastPlayer = -1;

// -1 marks an unused place and ends the list when it is loaded. Left at 0, the places would be
// read as bids from team 0.
TransferStateSnapshot::TransferStateSnapshot() {
    for (auto& slot : m_BiddingTeams)
        for (short& team : slot) team = -1;
}

// ---- the market

TransfersMarket* TransfersMarket::GetInstance() {
    static TransfersMarket s_Market;
    return &s_Market;
}

namespace {
// The market's decisions and its season records let go (statuses, news,
// history, bids).
void ClearMarketRecords(TransfersManager& m) {
    m.m_pLogic.reset();
    m.ClearPlayerTransferInfo();
    m.ClearTransferNews();
    m.ClearTransferHistory();
    m.ClearBidList();
}
}  // namespace

// Clears before it reads, so it can also be called to restart a market that is already running.
void TransfersMarket::Initialise() {
    TransfersManager& m = GetInstance()->m_manager;
    ClearMarketRecords(m);
    m.m_LastEvaluatedPlayer = 0;
    m.m_EvaluationsInARow = 0;
    m.m_LastOffer = 0;
    m.ReadCountryRelationships();
    m.ReadClubRivalries();
    ms_Initialised = true;
}

void TransfersMarket::Shutdown() {
    TransfersManager& m = GetInstance()->m_manager;
    ClearMarketRecords(m);
    m.m_CountryRelationships.clear();
    m.m_ClubRivalries.clear();
    ms_Initialised = false;
}

// The lowest human team id, whatever the order of the list, or -1 without human teams. The empty
// case is caught first because there would be no element to read.
short TransfersMarket::GetPlayer1TeamId() {
    const std::vector<short>& humans = gpSeason->GetHumanTeamIds();
    if (humans.empty()) return -1;
    return *std::min_element(humans.begin(), humans.end());
}

// ---- money

void FinancialInfo::Record(Kind kind, std::uint32_t amount, bool income) {
    // The kind's own word is overwritten, while the totals go on adding up. After 500 and then 300
    // of one kind the word holds 300, and both amounts have gone into the totals.
    m_Words[kind] = amount;
    AddToTotals(kind, amount, income);
}

void FinancialInfo::AddToTotals(Kind kind, std::uint32_t amount, bool income) {
    // The words from kKinds on hold a running total for each kind, at the same offset as the
    // kind's latest amount.
    CurrencyLogic::AddHeld(m_Words[kKinds + kind], amount);
    CurrencyLogic::AddHeld(m_Words[income ? kIncomeTotal : kSpendingTotal], amount);
}

void FinancialInfo::ClearFinancialInfo(bool all) {
    // Without all, only the latest amounts are cleared and the running totals survive.
    for (int w = 0; w < (all ? kWords : kKinds); ++w) m_Words[w] = 0;
}

// A rate set by the team rating, paid for each filled squad slot. A team rated 85 with 18 players
// gets 20000 x 18 = 360000; an unknown team gets 0.
std::uint32_t FinancialInfo::GetMatchIncome(short team) {
    const int rating = gStatsDatabase.GetTeamRating(team);
    const std::uint32_t rate = rating >= 90   ? 28000
                               : rating >= 85 ? 20000
                               : rating >= 70 ? 10000
                               : rating >= 50 ? 5000
                               : rating >= 30 ? 3000
                                              : 2000;
    const TeamStats* t = gStatsDatabase.GetTeamStats(team);
    if (!t) return 0;
    std::uint32_t players = 0;
    for (int slot = 0; slot < TeamStats::kSlots; ++slot) players += t->GetSlot(slot) >= 0 ? 1 : 0;
    return rate * players;
}

// ---- the offer history of the human squad's slots

void PlayerPrevBidInfo::ClearPlayerHistory() {
    m_LastTeam = 0;
    m_LastBid = 0;
    m_BidCount = 0;
    m_BoostNeeded = false;
    m_BiddingTeams.clear();
}

// Starts the bidding again at the player's current value. The list of teams that have bid is kept,
// and this team is added to it.
void PlayerPrevBidInfo::ClearLastTeamBid(short player, short team) {
    m_LastTeam = 0;
    m_BoostNeeded = false;
    m_LastBid = gStatsDatabase.GetPlayerValue(player);
    m_BidCount = 0;
    AddBiddingTeam(team);
}

// keepCount lets LoadTransferState restore the amount without counting it as a new bid.
void PlayerPrevBidInfo::SetLastBid(std::uint32_t amount, bool keepCount) {
    m_LastBid = amount;
    if (!keepCount) ++m_BidCount;
}

void PlayerPrevBidInfo::AddBiddingTeam(short team) {
    if (!HasBiddingTeam(team)) m_BiddingTeams.push_back(team);
}

bool PlayerPrevBidInfo::HasBiddingTeam(short team) const {
    return std::find(m_BiddingTeams.begin(), m_BiddingTeams.end(), team) != m_BiddingTeams.end();
}

void TransfersManager::ClearPlayerPrevBidInfo() {
    for (PlayerPrevBidInfo& info : m_playerPrevBidInfo) info.ClearPlayerHistory();
}

// ---- status map

PlayerTransferInfo* TransfersManager::FindPlayerTransferInfo(short player) const {
    auto it = m_StatusIndex.find(player);
    return it != m_StatusIndex.end() ? it->second : nullptr;
}

// The list owns a separately allocated copy, so the pointer in the index stays valid while other
// entries come and go.
PlayerTransferInfo* TransfersManager::InsertStatus(const PlayerTransferInfo& info) {
    m_Statuses.push_back(std::make_unique<PlayerTransferInfo>(info));
    PlayerTransferInfo* raw = m_Statuses.back().get();
    // A player has one entry: the first stays the one found.
    m_StatusIndex.emplace(info.m_Player, raw);
    return raw;
}

// Needed after entries are removed straight from the list, since the index would otherwise point
// to destroyed ones. Like InsertStatus, it keeps the first entry of a player.
void TransfersManager::ReindexStatuses() {
    m_StatusIndex.clear();
    for (const auto& info : m_Statuses) m_StatusIndex.emplace(info->m_Player, info.get());
}

// Destroys the player's entry, so a pointer obtained earlier from FindPlayerTransferInfo must not
// be used afterwards.
void TransfersManager::RemovePlayerTransferInfo(short player) {
    m_Statuses.remove_if([player](const std::unique_ptr<PlayerTransferInfo>& i) { return i->m_Player == player; });
    m_StatusIndex.erase(player);
}

int TransfersManager::GetPlayerTransferStatus(short player) const {
    const PlayerTransferInfo* info = FindPlayerTransferInfo(player);
    return info != nullptr ? int(info->m_Status) : int(STATUS_NOT_LISTED);
}

// An entry is kept only while it holds something: a status, human bids or a place on the short
// list. Unlisting a player who has a human bid therefore only changes his status, and unlisting an
// unknown player creates nothing.
void TransfersManager::SetPlayerTransferStatus(short player, int status) {
    if (PlayerTransferInfo* info = FindPlayerTransferInfo(player)) {
        if (status == STATUS_NOT_LISTED && info->m_HumanBids == 0 && !info->m_ShortListed)
            RemovePlayerTransferInfo(player);
        else
            info->m_Status = std::uint8_t(status);
        return;
    }
    if (status == STATUS_NOT_LISTED) return;
    PlayerTransferInfo info;
    info.m_Player = player;
    info.m_Status = std::uint8_t(status);
    InsertStatus(info);
}

void TransfersManager::UpdateNumHumanBids(short player) {
    if (PlayerTransferInfo* info = FindPlayerTransferInfo(player)) {
        // The count stops at kMaxHumanBids, so further bids leave it there.
        info->m_HumanBids = std::min<std::uint8_t>(std::uint8_t(info->m_HumanBids + 1), kMaxHumanBids);
        return;
    }
    PlayerTransferInfo info;
    info.m_Player = player;
    info.m_HumanBids = 1;
    InsertStatus(info);
}

int TransfersManager::GetNumHumanBids(short player) const {
    const PlayerTransferInfo* info = FindPlayerTransferInfo(player);
    return info != nullptr ? info->m_HumanBids : 0;
}

bool TransfersManager::IsPlayerShortListed(short player) const {
    const PlayerTransferInfo* info = FindPlayerTransferInfo(player);
    return info != nullptr && info->m_ShortListed != 0;
}

// Follows the same rule as SetPlayerTransferStatus: the entry goes when the short list was its
// last reason to exist.
void TransfersManager::SetPlayerShortListed(short player, bool listed) {
    if (PlayerTransferInfo* info = FindPlayerTransferInfo(player)) {
        if (!listed && info->m_Status == STATUS_NOT_LISTED && info->m_HumanBids == 0)
            RemovePlayerTransferInfo(player);
        else
            info->m_ShortListed = listed ? 1 : 0;
        return;
    }
    if (!listed) return;
    PlayerTransferInfo info;
    info.m_Player = player;
    info.m_ShortListed = 1;
    InsertStatus(info);
}

// The result refers to a member that is refilled on each call and emptied by
// ClearPlayerTransferInfo, so a caller who needs the list for longer must copy it.
const std::vector<short>& TransfersManager::GetAllShortListedPlayers() {
    m_ShortListCache.clear();
    for (const auto& info : m_Statuses)
        if (info->m_ShortListed) m_ShortListCache.push_back(info->m_Player);
    return m_ShortListCache;
}

std::uint8_t TransfersManager::GetNumShortListedPlayers() const {
    unsigned n = 0;
    for (const auto& info : m_Statuses) n += info->m_ShortListed ? 1 : 0;
    return std::uint8_t(n);
}

bool TransfersManager::IsShortlistEmpty() const {
    return std::none_of(m_Statuses.begin(), m_Statuses.end(), [](const auto& i) { return i->m_ShortListed != 0; });
}

void TransfersManager::ClearPlayerTransferInfo() {
    m_Statuses.clear();
    m_StatusIndex.clear();
    m_ShortListCache.clear();
}

int TransfersManager::CountListedPlayers() const {
    int n = 0;
    for (const auto& info : m_Statuses) n += info->m_Status == STATUS_LISTED ? 1 : 0;
    return n;
}

namespace {

// Whether the player belongs to the team: his detailed season record names
// it, or without one the team's squad holds him.
bool PlayerBelongsToTeam(short player, short team) {
    if (team < 0) return false;
    // The season record outranks the squad list. The id goes through 16 bits first, so that -1
    // becomes 65535 and not a 32-bit value.
    if (const PlayerMatchStats* r = gSeasonStatistics.GetPlayerMatchStatsPtr(unsigned(std::uint16_t(player)), 0xffff))
        return r->GetTeamId() == unsigned(team);
    const TeamStats* t = gStatsDatabase.GetTeamStats(team);
    if (t == nullptr) return false;
    for (int s = 0; s < TeamStats::kSlots; ++s)
        if (t->GetSlot(s) == player) return true;
    return false;
}

}  // namespace

void TransfersManager::ClearPlayersBidForAndTransferredThisSeason() {
    const short human = TransfersMarket::GetPlayer1TeamId();
    // An entry survives if the player is listed, short-listed or in the human team. Without a
    // human team the id is -1, to which no player belongs, so just the first two reasons count.
    m_Statuses.remove_if([human](const std::unique_ptr<PlayerTransferInfo>& i) {
        return i->m_Status != STATUS_LISTED && !i->m_ShortListed && !PlayerBelongsToTeam(i->m_Player, human);
    });
    ReindexStatuses();
    for (auto& info : m_Statuses) {
        if (info->m_Status == STATUS_LISTED) {
            info->m_HumanBids = 0;
        } else if (info->m_ShortListed) {
            // A short-listed player starts the season with no bids and no status. An entry kept
            // solely because the player is in the human team passes both branches and keeps its
            // bids and status.
            info->m_HumanBids = 0;
            info->m_Status = STATUS_NOT_LISTED;
        }
    }
    ClearPlayerPrevBidInfo();
}

// ---- news and history

void TransfersManager::AddTransferNews(const TransferNewsMessage& message) {
    m_News.push_back(std::make_unique<TransferNewsMessage>(message));
}

void TransfersManager::RemoveMessageFromTransferNews(const TransferNewsMessage* message) {
    // Compares addresses, not contents, so the caller must pass the stored message itself; a copy
    // removes nothing.
    m_News.remove_if([message](const std::unique_ptr<TransferNewsMessage>& m) { return m.get() == message; });
}

void TransfersManager::AddTransferHistoryItem(const TransferHistoryItem& item) { m_History.push_back(item); }

void TransfersManager::DeleteObsoleteTransferHistoryItems() {
    const int now = gpSeason->m_SeasonIndex;
    // Items are kept for four seasons after their own. In season 10 an item of season 6 stays, as
    // 6 + 4 is not below 10, and one of season 5 goes.
    std::erase_if(m_History, [now](const TransferHistoryItem& item) { return int(item.m_Season) + 4 < now; });
}

void TransfersManager::RemoveTransferHistoryOfPlayer(short player) {
    std::erase_if(m_History, [player](const TransferHistoryItem& item) { return item.m_Player == player; });
}

// Takes the player out of the current dealings, status and bids; his transfer history has its own
// removal.
void TransfersManager::RemovePlayerEntries(short player) {
    RemovePlayerTransferInfo(player);
    RemovePlayerFromBidList(player);
}

// ---- bids

Bid* TransfersManager::AddBid(const Bid& bid) {
    // Bids are walked with 8-bit indices.
    if (m_Bids.size() >= 255) return nullptr;
    // Each bid is allocated by itself, so the returned pointer stays valid when the vector grows,
    // until that bid is deleted. Callers must expect null once 255 bids are held.
    m_Bids.push_back(std::make_unique<Bid>(bid));
    return m_Bids.back().get();
}

Bid* TransfersManager::GetBid(short team, short player) const {
    for (const auto& b : m_Bids)
        if (b->m_Bidder == team && b->m_Player == player) return b.get();
    return nullptr;
}

// Finds the bid by its address. Null or an unknown pointer matches nothing, so the overload below
// can pass on the result of GetBid unchecked.
void TransfersManager::DeleteBid(const Bid* bid) {
    auto it = std::find_if(m_Bids.begin(), m_Bids.end(), [bid](const std::unique_ptr<Bid>& b) { return b.get() == bid; });
    if (it != m_Bids.end()) m_Bids.erase(it);
}

void TransfersManager::DeleteBid(short team, short player) { DeleteBid(GetBid(team, player)); }

void TransfersManager::RemovePlayerFromBidList(short player) {
    std::erase_if(m_Bids, [player](const std::unique_ptr<Bid>& b) { return b->m_Player == player; });
}

bool TransfersManager::TeamHasBid(short team) const {
    return std::any_of(m_Bids.begin(), m_Bids.end(), [team](const std::unique_ptr<Bid>& b) { return b->m_Bidder == team; });
}

// ---- relationships

void TransfersManager::ReadCountryRelationships() {
    // Emptied before the file is opened, so a missing file leaves no relationships and
    // GetCountryRelation answers with its default.
    m_CountryRelationships.clear();
    XmlFile file("stats/countryrelationships.xml");
    const XmlNode* root = file.RootNode();
    if (root == nullptr) return;
    XmlNodeList nodes;
    root->SelectNodes("RELATIONSHIP", nodes);
    for (int i = 0; i < nodes.Count() && m_CountryRelationships.size() < 0xffff; ++i) {
        const XmlNode* n = nodes.Item(i);
        // A missing child element reads as 0.
        auto value = [n](const char* name) {
            const XmlNode* c = n->SelectSingleNode(name);
            return c != nullptr ? c->NodeIntValue() : 0;
        };
        m_CountryRelationships.push_back(
            {std::uint8_t(value("TEAM_A")), std::uint8_t(value("TEAM_B")), std::uint16_t(value("RELATION"))});
    }
}

void TransfersManager::ReadClubRivalries() {
    m_ClubRivalries.clear();
    XmlFile file("stats/clubrivalries.xml");
    const XmlNode* root = file.RootNode();
    if (root == nullptr) return;
    XmlNodeList nodes;
    root->SelectNodes("RIVALRY", nodes);
    for (int i = 0; i < nodes.Count(); ++i) {
        const XmlNode* n = nodes.Item(i);
        const XmlNode* a = n->SelectSingleNode("TEAM_A");
        const XmlNode* b = n->SelectSingleNode("TEAM_B");
        // A missing team is stored as -1, and the pair is still added.
        m_ClubRivalries.emplace_back(short(a ? a->NodeIntValue() : -1), short(b ? b->NodeIntValue() : -1));
    }
}

bool TransfersManager::AreRivals(short teamA, short teamB) const {
    // The pair is compared in the order given, so a rivalry stored as (3, 8) is not found when
    // asked for as (8, 3).
    return std::find(m_ClubRivalries.begin(), m_ClubRivalries.end(), std::make_pair(teamA, teamB)) !=
           m_ClubRivalries.end();
}

// Gives 5 for a pair that is not listed. The loop does not stop at a match, so the last of several
// entries counts, and the order of the countries matters.
int TransfersManager::GetCountryRelation(int a, int b) const {
    int relation = 5;
    for (const CountryRelationship& r : m_CountryRelationships)
        if (r.m_CountryA == a && r.m_CountryB == b) relation = r.m_Relation;
    return relation;
}

// The relation acts as a percentage chance of acceptance, and a move within one country is not
// refused. The draw r is 0 to 99 and refuses when it is above the relation: with 5, the 94 values
// from 6 to 99 refuse, and from 99 up none does.
bool TransfersManager::IsCountryMoveRefused(short team, int country) const {
    const TeamStats* t = gStatsDatabase.GetTeamStats(team);
    const int c = t != nullptr ? int(t->GetCountry()) : -1;
    if (country == c) return false;
    const int chance = GetCountryRelation(country, c);
    // Advances the shared random seed, so asking twice can give two answers and shifts later draws
    // from the same seed. A caller should ask once and keep the result.
    MathUtil::gLastSeed = MathUtil::gLastSeed * 1664525u + 1013904223u;
    const int r = int(MathUtil::gLastSeed % 100u);
    return chance < r;
}

bool TransfersManager::IsMoveRefused(short team, short player) const {
    if (player == -1) return false;
    const LikenessStats* l = gStatsDatabase.GetPlayerLikenessStats(player);
    // A player without likeness data counts as country -1. The stored codes are unsigned bytes, so
    // no entry matches it, and unless the team's country is -1 as well the default relation of 5
    // applies.
    return IsCountryMoveRefused(team, l != nullptr ? l->GetNationality() : -1);
}

// ---- the snapshot

namespace {

// These two overloads let CopyFirstIntoSnapshot treat lists of plain items and lists of owning
// pointers alike.
template <class T>
const T& SnapshotItem(const T& item) {
    return item;
}
template <class T>
const T& SnapshotItem(const std::unique_ptr<T>& item) {
    return *item;
}

// The first items of a list that the snapshot's array holds, in list order;
// their count.
template <class List, class T, std::size_t N>
int CopyFirstIntoSnapshot(const List& list, T (&out)[N]) {
    std::size_t n = 0;
    // Items beyond the array's size are left out, so a long list is cut at its end.
    for (auto it = list.begin(); it != list.end() && n < N; ++it) out[n++] = SnapshotItem(*it);
    return int(n);
}

}  // namespace

void TransfersManager::SaveTransferState(TransferStateSnapshot& s) const {
    s.m_FinancialInfo = m_financialInfo;
    for (int i = 0; i < kHumanSlots; ++i) {
        const PlayerPrevBidInfo& p = m_playerPrevBidInfo[i];
        s.m_PrevBids[i] = {p.m_LastBid, p.m_LastTeam, p.m_BoostNeeded, p.m_BidCount};
        // Unused places are filled with -1, which also wipes teams left from an earlier use of the
        // snapshot. Teams beyond kBiddingTeams are not saved.
        for (int k = 0; k < TransferStateSnapshot::kBiddingTeams; ++k)
            s.m_BiddingTeams[i][k] = k < int(p.m_BiddingTeams.size()) ? p.m_BiddingTeams[std::size_t(k)] : short(-1);
    }
    s.m_StatusCount = std::uint16_t(CopyFirstIntoSnapshot(m_Statuses, s.m_Statuses));
    s.m_HistoryCount = std::uint8_t(CopyFirstIntoSnapshot(m_History, s.m_History));
    s.m_NewsCount = std::uint8_t(CopyFirstIntoSnapshot(m_News, s.m_News));
    s.m_BidCount = std::uint16_t(CopyFirstIntoSnapshot(m_Bids, s.m_Bids));
    for (int t = 0; t < TransferStateSnapshot::kTeams; ++t)
        s.m_BankBalances[t] = CurrencyLogic::ConvertFromGameCurrency(gStatsDatabase.GetTeamBankBalance(short(t)));
    s.m_PlayersToRetire[0] = gSeason.m_PlayersToRetire[0];
    s.m_PlayersToRetire[1] = gSeason.m_PlayersToRetire[1];
    s.m_RetirementDays[0] = gSeason.m_RetirementDays[0];
    s.m_RetirementDays[1] = gSeason.m_RetirementDays[1];
    s.m_LastPlayer = m_lastPlayer;
}

// Each list is emptied before it is refilled, so what was held before the load does not mix with
// the saved state.
void TransfersManager::LoadTransferState(const TransferStateSnapshot& s) {
    m_financialInfo = s.m_FinancialInfo;
    ClearPlayerPrevBidInfo();
    for (int i = 0; i < kHumanSlots; ++i) {
        PlayerPrevBidInfo& p = m_playerPrevBidInfo[i];
        // Passing true keeps the bid count untouched; the saved count is set on the next line.
        p.SetLastBid(s.m_PrevBids[i].m_LastBid, true);
        p.SetBidCount(s.m_PrevBids[i].m_BidCount);
        p.SetLastTeam(s.m_PrevBids[i].m_LastTeam);
        p.SetBoostNeeded(s.m_PrevBids[i].m_BoostNeeded);
        for (int k = 0; k < TransferStateSnapshot::kBiddingTeams && s.m_BiddingTeams[i][k] != -1; ++k)
            p.AddBiddingTeam(s.m_BiddingTeams[i][k]);
    }
    ClearPlayerTransferInfo();
    // The saved count is limited to the array's size, so that too large a count cannot read past
    // its end. The lists below do the same.
    for (int i = 0; i < std::min<int>(s.m_StatusCount, TransferStateSnapshot::kStatuses); ++i)
        InsertStatus(s.m_Statuses[i]);
    ClearTransferHistory();
    for (int i = 0; i < std::min<int>(s.m_HistoryCount, TransferStateSnapshot::kHistory); ++i) {
        TransferHistoryItem item = s.m_History[i];
        // Any non-zero value becomes 1, so the flag is 0 or 1 whatever the snapshot held.
        item.m_Bought = item.m_Bought != 0 ? 1 : 0;
        m_History.push_back(item);
    }
    ClearTransferNews();
    for (int i = 0; i < std::min<int>(s.m_NewsCount, TransferStateSnapshot::kNews); ++i) AddTransferNews(s.m_News[i]);
    ClearBidList();
    for (int i = 0; i < std::min<int>(s.m_BidCount, TransferStateSnapshot::kBids); ++i) {
        // AddBid gives null when the list is full, and that bid is then dropped. On the others
        // m_Extra[1] starts at 0, whatever was saved.
        Bid* bid = AddBid(s.m_Bids[i]);
        if (bid != nullptr) bid->m_Extra[1] = 0;
    }
    // Stops at the smaller of the snapshot's size and the database's number of teams, so no
    // balance is set for a team the database does not have.
    for (int t = 0; t < TransferStateSnapshot::kTeams && t < gStatsDatabase.GetNumTeams(); ++t)
        gStatsDatabase.SetTeamBankBalance(short(t), CurrencyLogic::ConvertToGameCurrency(s.m_BankBalances[t], false));
    gSeason.m_PlayersToRetire[0] = s.m_PlayersToRetire[0];
    gSeason.m_PlayersToRetire[1] = s.m_PlayersToRetire[1];
    gSeason.m_RetirementDays[0] = s.m_RetirementDays[0];
    gSeason.m_RetirementDays[1] = s.m_RetirementDays[1];
    m_lastPlayer = s.m_LastPlayer;
}
