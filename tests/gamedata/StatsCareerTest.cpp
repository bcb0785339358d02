// The database's share of the career over the tiny world: transfers between
// squads, a player inserted into a team, form after a match, and the
// match-day money.
#include "WorldFixture.h"

#include "gamedata/records/Date.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/OutGame.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/RewardHandler.h"
#include "gamedata/TransfersMarket.h"

#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace worldtest;

namespace {

int SlotOf(short team, short player) {
    const TeamStats* t = gStatsDatabase.GetTeamStats(team);
    for (int s = 0; s < TeamStats::kSlots; ++s)
        if (t->GetSlot(s) == player) return s;
    return -1;
}

int FirstEmptySlot(short team) { return SlotOf(team, -1); }

// A transfer market running with team 1 as the human team, in the front end.
class Transfers : public TinyWorldOverlay {
protected:
    void SetUp() override {
        TinyWorldOverlay::SetUp();
        gMatchData = MatchData();
        gMatchAdmin = MatchAdmin();
        gSeason.m_HumanTeamIds = {kHuman};
        gSeason.m_SeasonIndex = 3;
        TransfersMarket::GetInstance()->m_manager.ClearPlayerTransferInfo();
        TransfersMarket::GetInstance()->m_manager.ClearTransferHistory();
        TransfersManager::m_financialInfo.ClearFinancialInfo(true);
        gIsOutGame = true;
        for (short t = 0; t < 4; ++t) gStatsDatabase.SetTeamBankBalance(t, 50000000);
    }
    void TearDown() override { gIsOutGame = false; }
    static constexpr short kHuman = 1;
};

}  // namespace

// The human team buys an outfield player: he leaves the seller's squad and
// takes the buyer's first free slot with the lowest free number from 2
// (the one asked for is worn), the fee moves, and the career keeps the
// records of it; the home sheet shows the human team again.
TEST_F(Transfers, TheHumanTeamBuysAPlayer) {
    StatsDatabase& db = gStatsDatabase;
    const short player = db.GetTeamStats(0)->GetSlot(5);
    ASSERT_NE(db.GetPlayerAbilityStats(player)->GetPosition(), 0);
    const int slot = FirstEmptySlot(kHuman);
    ASSERT_GE(slot, 0);
    std::set<int> worn;
    for (int s = 0; s < TeamStats::kSlots; ++s)
        if (db.GetTeamStats(kHuman)->GetSlot(s) != -1) worn.insert(db.GetTeamStats(kHuman)->GetShirtNumber(s));
    int lowestFree = 2;
    while (worn.count(lowestFree)) ++lowestFree;
    const int asked = db.GetTeamStats(kHuman)->GetShirtNumber(0);
    gSeasonStatistics.AddPlayerMatchStatsRecord(player, 0);

    ASSERT_TRUE(db.TransferPlayer(player, 0, kHuman, 1000000, asked));
    EXPECT_EQ(SlotOf(0, player), -1);
    EXPECT_EQ(SlotOf(kHuman, player), slot);
    EXPECT_EQ(db.GetTeamStats(kHuman)->GetShirtNumber(slot), lowestFree);
    EXPECT_EQ(db.GetTeamBankBalance(0), 51000000u);
    EXPECT_EQ(db.GetTeamBankBalance(kHuman), 49000000u);

    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    EXPECT_EQ(market.GetPlayerTransferStatus(player), 2);
    ASSERT_EQ(market.GetTransferHistory().size(), 1u);
    const TransferHistoryItem& item = market.GetTransferHistory()[0];
    EXPECT_EQ(item.m_Player, player);
    EXPECT_EQ(item.m_OtherTeam, 0);
    EXPECT_EQ(item.m_Season, 3);
    EXPECT_EQ(item.m_Bought, 1);
    EXPECT_EQ(item.m_Fee, 1000000u);
    EXPECT_EQ(TransfersManager::m_financialInfo.GetLatest(FinancialInfo::TRANSFER_SPENDING), 1000000u);
    EXPECT_EQ(gMatchData.m_HomeTeam.m_TeamId, kHuman);
    EXPECT_EQ(gMatchData.m_HomeTeam.m_Squad[slot].m_PlayerId, player);
    // His season record follows him to the new team.
    ASSERT_NE(gSeasonStatistics.GetPlayerMatchStatsPtr(unsigned(player), 0xffff), nullptr);
    EXPECT_EQ(gSeasonStatistics.GetPlayerMatchStatsPtr(unsigned(player), 0xffff)->GetTeamId(), unsigned(kHuman));
}

// A sale by the human team of a shortlisted player of its own is history
// too; a number asked for that is free is kept; a keeper's numbers start
// at 1; between computer teams nothing is kept in the history.
TEST_F(Transfers, SalesNumbersAndTransfersBetweenComputerTeams) {
    StatsDatabase& db = gStatsDatabase;
    TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
    const short sold = db.GetTeamStats(kHuman)->GetSlot(6);
    ASSERT_TRUE(db.TransferPlayer(sold, kHuman, 2, 300000, 97));
    EXPECT_EQ(db.GetTeamStats(2)->GetShirtNumber(SlotOf(2, sold)), 97);
    ASSERT_EQ(market.GetTransferHistory().size(), 1u);
    EXPECT_EQ(market.GetTransferHistory()[0].m_Bought, 0);
    EXPECT_EQ(market.GetTransferHistory()[0].m_OtherTeam, 2);
    EXPECT_EQ(TransfersManager::m_financialInfo.GetLatest(FinancialInfo::TRANSFER_INCOME), 300000u);

    // A keeper bought by a team whose number 1 is free gets it.
    const short keeper = db.GetTeamStats(3)->GetSlot(11);
    ASSERT_EQ(db.GetPlayerAbilityStats(keeper)->GetPosition(), 0);
    TeamStats buyer = *db.GetTeamStats(0);
    for (int s = 0; s < TeamStats::kSlots; ++s)
        if (buyer.GetShirtNumber(s) == 1) buyer.SetShirtNumber(s, 99);
    ASSERT_EQ(db.CustomiseTeamStats(0, buyer), 1);
    market.SetPlayerShortListed(keeper, true);
    ASSERT_TRUE(db.TransferPlayer(keeper, 3, 0, 10, -1));
    EXPECT_EQ(db.GetTeamStats(0)->GetShirtNumber(SlotOf(0, keeper)), 1);
    EXPECT_TRUE(market.IsPlayerShortListed(keeper));  // only the human team's buys leave the shortlist
    EXPECT_EQ(market.GetTransferHistory().size(), 1u);
}

// A buyer without a free slot is refused before anything changes: the
// player is not taken out of the seller's squad to go nowhere.
TEST_F(Transfers, AFullSquadTakesNoPlayer) {
    StatsDatabase& db = gStatsDatabase;
    TeamStats full = *db.GetTeamStats(kHuman);
    const short spare = db.GetTeamStats(3)->GetSlot(2);
    for (int s = 0; s < TeamStats::kSlots; ++s)
        if (full.GetSlot(s) == -1) full.SetSlot(s, spare);
    ASSERT_EQ(db.CustomiseTeamStats(kHuman, full), 1);
    const short player = db.GetTeamStats(0)->GetSlot(4);
    const std::uint32_t used = db.GetCustomisationUsedLength();
    EXPECT_FALSE(db.TransferPlayer(player, 0, kHuman, 5, -1));
    EXPECT_NE(SlotOf(0, player), -1);
    EXPECT_EQ(db.GetTeamBankBalance(0), 50000000u);
    EXPECT_EQ(db.GetTeamBankBalance(kHuman), 50000000u);
    EXPECT_EQ(db.GetCustomisationUsedLength(), used);
}

// A player copied into a squad slot as a new player: the home sheet's entry
// for the slot shows him when the sheet is that team's, and only then.
TEST_F(Transfers, AnInsertedPlayerAppearsOnTheHomeSheet) {
    StatsDatabase& db = gStatsDatabase;
    const short source = db.GetTeamStats(0)->GetSlot(7);
    const int slot = FirstEmptySlot(kHuman);
    db.LoadHomeTeamFullData(kHuman);
    const StaticPlayerData before = gMatchData.m_HomeTeam.m_Squad[slot];
    ASSERT_TRUE(before.IsEmpty());

    ASSERT_EQ(db.InsertNewPlayerIntoTeam(kHuman, source, slot), 1);
    const short added = short(db.GetNumPlayers() - 1);
    const StaticPlayerData& entry = gMatchData.m_HomeTeam.m_Squad[slot];
    EXPECT_EQ(entry.m_PlayerId, added);
    EXPECT_EQ(db.GetTeamStats(kHuman)->GetSlot(slot), added);
    EXPECT_EQ(entry.m_ShirtNumber, db.GetTeamStats(kHuman)->GetShirtNumber(slot));
    EXPECT_NE(entry.m_ShirtNumber, 0);
    StaticTeamData expected;
    db.FillTeamSheetFull(kHuman, expected);
    EXPECT_EQ(std::memcmp(entry.m_Surname, expected.m_Squad[slot].m_Surname, sizeof entry.m_Surname), 0);
    EXPECT_EQ(std::memcmp(entry.m_Ability.m_Bytes, db.GetPlayerAbilityStats(source)->m_Bytes, AbilityStats::kSize), 0);
    EXPECT_EQ(entry.m_BirthDay, db.GetPlayerStats(source)->GetBirthDay());
    EXPECT_EQ(entry.m_Likeness.GetNationality(), db.GetPlayerLikenessStats(source)->GetNationality());

    // Replacing him in the same slot removes the first copy; the home sheet
    // of another team keeps its entries.
    db.LoadHomeTeamFullData(2);
    const StaticPlayerData other = gMatchData.m_HomeTeam.m_Squad[slot];
    const int players = db.GetNumPlayers();
    ASSERT_EQ(db.InsertNewPlayerIntoTeam(kHuman, db.GetTeamStats(0)->GetSlot(8), slot), 1);
    EXPECT_EQ(db.GetNumPlayers(), players);
    EXPECT_EQ(gMatchData.m_HomeTeam.m_Squad[slot].m_PlayerId, other.m_PlayerId);
}

// After a match each team's match players move by the morale of the result
// and their own events; their squad entries' stats follow the new form.
TEST_F(Transfers, FormAfterAMatchFollowsResultAndEvents) {
    FormStats::Load("FormStats.xml");  // a running market loads no rules with the tables
    // Prepared in the front end, then the match begun.
    gMatchManager.InitTeams(0, 2);
    gIsOutGame = false;
    gMatchManager.ResetTeams(true);
    TeamManager& home = gMatchManager.GetTeamManager(0);
    TeamManager& away = gMatchManager.GetTeamManager(1);
    ASSERT_NE(home.GetSquadEntry(9).m_pRecord, nullptr);
    const short striker = short(home.GetSquadEntry(9).m_PlayerId);
    home.GetSquadEntry(9).m_pRecord->SetStatByType(PlayerMatchStats::STAT_GOALS, 2);
    home.GetSquadEntry(9).m_pRecord->SetStatByType(8, 30);  // passes completed
    const short loser = short(away.GetSquadEntry(3).m_PlayerId);
    gSeasonStatistics.SetPlayerForm(loser, -9);
    gMatchAdmin.m_HomeGoals = 3;
    gMatchAdmin.m_AwayGoals = 0;

    const AbilityStats strikerBefore = home.GetSquadEntry(9).m_pData->m_Ability;
    int counts[FormStats::kEvents];
    FormStats::ReadEventCounts(*home.GetSquadEntry(9).m_pRecord, counts);
    const int group = FormStats::PositionGroup(strikerBefore.GetPosition());
    const int homeChange = FormStats::MoraleFormChange(away.GetTeamRating() - home.GetTeamRating(), 3, 0);
    const int expected = FormStats::FormAfterMatch(0, homeChange, FormStats::PlayerPoints(group, counts));
    ASSERT_NE(expected, 0) << "change " << homeChange << " points " << FormStats::PlayerPoints(group, counts) << " group " << group;

    FormStats::ApplyMatchPerformanceToTeams(false);
    EXPECT_EQ(gSeasonStatistics.GetPlayerForm(striker), expected);
    std::uint8_t stats[AbilityStats::kStats];
    std::memcpy(stats, strikerBefore.Stats(), sizeof stats);
    FormBoost boost;
    FormStats::UpdateStatsForForm(stats, boost, group, expected, false);
    EXPECT_EQ(std::memcmp(home.GetSquadEntry(9).m_pData->m_Ability.Stats(), stats, sizeof stats), 0);
    // A loss by three cannot take a player below -10.
    EXPECT_GE(gSeasonStatistics.GetPlayerForm(loser), -10);
    EXPECT_LT(gSeasonStatistics.GetPlayerForm(loser), 0);
}

// The 21 event counts of a match record: both save events read the saves,
// an own goal is never counted, the card events are counted from the cards.
TEST(FormEvents, ReadFromTheMatchRecord) {
    PlayerMatchStats record;
    record.Clear();
    for (int type = 0; type < PlayerMatchStats::kStatTypes; ++type) record.SetStatByType(type, unsigned(type + 1));
    int counts[FormStats::kEvents];
    FormStats::ReadEventCounts(record, counts);
    const int expected[FormStats::kEvents] = {9, 15, 13, 7, 3, 2, 0, 0, 25, 21, 21, 22, 10, 16, 14, 8, 0, 6, 9, 20, 12};
    for (int e = 0; e < FormStats::kEvents; ++e) EXPECT_EQ(counts[e], expected[e]) << "event " << e;
    record.Clear();
    FormStats::ReadEventCounts(record, counts);
    EXPECT_EQ(counts[6], 1);  // no yellow cards
    EXPECT_EQ(counts[7], 1);  // no red cards
}

namespace {

struct IncomeCase {
    const char* what;
    int competitionType;
    int roundPhase;
    int importance;
    std::vector<short> table;  // the main competition's table, top first
    bool humanAtHome;
    double factor;             // of rating x base; 0: no money at all
    std::uint32_t base;
};

}  // namespace

// Gate money by competition and round, the human team's league places or
// the round's importance, paid in the game currency and followed by both
// teams' wages.
TEST_F(Transfers, MatchDayIncome) {
    StatsDatabase& db = gStatsDatabase;
    CurrencyLogic::m_GameCurrency = 0;
    const IncomeCase cases[] = {
        {"league, human second of four against the last", 1, 13, 50, {2, 1, 3, 0}, true, 1.0 + 0.4 * ((1 - 0.6 / 3 - 0.4) * 2 - 1), 6000},
        {"league of one team: no place adjustment", 1, 13, 50, {1}, true, 1.0, 6000},
        {"cup, important round", 3, 13, 70, {1, 0}, true, 1.1, 11000},
        {"a final", 3, 16, 50, {1, 0}, true, 1.0, 25000},
        {"computer home team", 2, 13, 50, {1, 0}, false, 1.0, 10000},
        {"a competition without gate money", 99, 13, 50, {1, 0}, true, 0.0, 0},
    };
    for (const IncomeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const short home = c.humanAtHome ? kHuman : 3, away = c.humanAtHome ? 0 : kHuman;
        // The human team's only competition, its table made by results:
        // each team has beaten every team below it.
        CompHuman competition;
        competition.m_pDesc = new CompDesc;
        competition.m_pDesc->m_CompetitionId = 40;
        competition.m_pDesc->m_CompetitionType = c.competitionType;
        auto round = std::make_unique<LeagueRoundDesc>();
        round->m_RoundPhase = c.roundPhase;
        round->m_Importance = std::uint8_t(c.importance);
        round->m_NumTeams = std::uint16_t(c.table.size());
        competition.m_pDesc->AddRound(std::move(round));
        competition.m_CompetitionId = 40;
        competition.CreateRounds();
        competition.GetRound(0)->SetTeams(TeamIdList(c.table.begin(), c.table.end()));
        gAllMatches.ClearAll();
        for (std::size_t i = 0; i < c.table.size(); ++i)
            for (std::size_t j = i + 1; j < c.table.size(); ++j) {
                Match* won = Match::Create(0, unsigned(c.table[i]), unsigned(c.table[j]), 40, 0, 31);
                won->SetHomeGoals(1);
                won->SetPlayed(true);
                competition.AddMatchToRound(won->GetId());
            }
        gSeason.AddCompetition(&competition);
        gSeason.m_Mode = 2;  // one competition, the human team's main one
        struct Leave {
            CompHuman& c;
            ~Leave() {
                gSeason.ForgetCompetitions();
                gSeason.m_Mode = 0;
                gAllMatches.ClearAll();
                c.DeleteDescription();
            }
        } leave{competition};
        Match match;
        match.SetCompetitionId(40);
        match.SetRoundIndex(0);
        match.SetHomeTeamId(unsigned(home));
        match.SetAwayTeamId(unsigned(away));
        for (short t = 0; t < 4; ++t) db.SetTeamBankBalance(t, 50000000);
        TransfersManager::m_financialInfo.ClearFinancialInfo(true);

        std::uint32_t total = 7;
        CurrencyLogic::AddMatchIncome(&match, &total);
        if (c.factor == 0.0) {
            EXPECT_EQ(total, 7u);
            EXPECT_EQ(db.GetTeamBankBalance(home), 50000000u);
            EXPECT_EQ(db.GetTeamBankBalance(away), 50000000u);
            continue;
        }
        const double gross = double(std::max(db.GetTeamRating(home), 25)) * c.base * c.factor;
        const std::uint32_t gate = total - 7;
        EXPECT_EQ(gate, CurrencyLogic::ConvertToGameCurrency(std::uint32_t(gross), true));
        TransfersManager& market = TransfersMarket::GetInstance()->m_manager;
        const std::uint32_t homeWages = CurrencyLogic::ConvertToGameCurrency(market.GetTeamWageBill(home), true);
        const std::uint32_t awayWages = CurrencyLogic::ConvertToGameCurrency(market.GetTeamWageBill(away), true);
        EXPECT_EQ(db.GetTeamBankBalance(home), 50000000u + gate - homeWages);
        EXPECT_EQ(db.GetTeamBankBalance(away), 50000000u - awayWages);
        const FinancialInfo& money = TransfersManager::m_financialInfo;
        EXPECT_EQ(money.GetLatest(FinancialInfo::MATCH_INCOME), c.humanAtHome ? gate : 0u);
        EXPECT_EQ(money.GetTotal(FinancialInfo::WAGES), c.humanAtHome ? homeWages : awayWages);
    }
}

// Retiring players are replaced by generated young players: each keeps
// his id and takes one of the retiring players' abilities of his position,
// none twice, and a birth day some nineteen years before today.
TEST_F(TinyWorld, RetiredPlayersAreReplacedByGeneratedYoungPlayers) {
    StatsDatabase& db = gStatsDatabase;
    gSeason.m_CurrentDate = Date(Date::DayNumberFromYmd(2004, 7, 1));
    std::vector<SeasonAdmin::PlayerToRetire> list;
    std::multiset<unsigned> abilities;
    for (short team = 0; team < 3; ++team)
        for (int slot : {0, 4, 9}) {
            const short p = db.GetTeamStats(team)->GetSlot(slot);
            list.push_back({p, team});
            abilities.insert(db.GetPlayerStats(p)->GetAbility());
        }
    std::map<short, int> positions;
    for (const auto& e : list) positions[e.m_PlayerId] = db.GetPlayerAbilityStats(e.m_PlayerId)->GetPosition();

    db.RetirePlayers(&list);
    ASSERT_TRUE(db.IsAppliedMode());
    const int today = gSeason.m_CurrentDate;
    for (const auto& e : list) {
        const PlayerStats* p = db.GetPlayerStats(e.m_PlayerId);
        EXPECT_EQ(p->GetPlayerId(), unsigned(e.m_PlayerId));
        EXPECT_EQ(p->GetHeadIndex(), -1);
        EXPECT_GE(int(p->GetBirthDay()), today - 6935);
        EXPECT_LT(int(p->GetBirthDay()), today - 6935 + 600);
        EXPECT_EQ(db.GetPlayerAbilityStats(e.m_PlayerId)->GetPosition(), positions[e.m_PlayerId]);
        auto it = abilities.find(p->GetAbility());
        ASSERT_NE(it, abilities.end()) << "player " << e.m_PlayerId << " took an ability twice or from outside";
        abilities.erase(it);
        EXPECT_TRUE(db.FindCustomisation(StatsDatabase::CUST_GENERATED_PLAYER, e.m_PlayerId));
    }
}

// Deleting a customised team takes out its records and those of its
// players' added names; other teams' records stay.
TEST_F(TinyWorldOverlay, DeletingACustomisedTeamTakesItsRecordsOut) {
    StatsDatabase& db = gStatsDatabase;
    const short player = db.GetTeamStats(2)->GetSlot(3);
    const unsigned short newName[] = {'Z', 'o', 'l', 't', 0x0151, 'n', 0};
    const unsigned short club[] = {'U', 'n', 'i', 'o', 'n', 0};
    ASSERT_EQ(db.CustomiseFirstName(2, player, newName), 1);
    ASSERT_EQ(db.CustomiseFullTeamName(2, club), 1);
    SingleKitData kit = *db.GetTeamKit(2, TEAM_KIT_KEEPER_HOME);
    kit.m_Trailing[0] ^= 1;
    ASSERT_EQ(db.CustomiseSingleKitData(2, TEAM_KIT_KEEPER_HOME, kit), 1);
    TeamStats other = *db.GetTeamStats(1);
    other.SetU16(106, other.U16(106) ^ (1u << 6));
    ASSERT_EQ(db.CustomiseTeamStats(1, other), 1);
    std::unique_ptr<std::vector<short>> teams(db.GetCustomisedTeamsList());
    EXPECT_EQ(*teams, (std::vector<short>{1, 2}));

    db.DeleteCustomisedTeam(2);
    EXPECT_EQ(db.GetCustomisationUsedLength(), 116u);  // team 1's record alone
    EXPECT_TRUE(db.FindCustomisation(StatsDatabase::CUST_TEAM, 1));
    EXPECT_EQ(db.GetNumFirstNames(), db.GetSizes().numFirstNames);
    teams.reset(db.GetCustomisedTeamsList());
    EXPECT_EQ(*teams, (std::vector<short>{1}));
}

// Team names sort without one leading club prefix; a name that merely
// starts with the prefix's letters keeps them.
TEST_F(TinyWorldOverlay, TeamsSortByNameWithoutTheClubPrefix) {
    StatsDatabase& db = gStatsDatabase;
    const char16_t* names[] = {u"FC Zebra", u"FCB Alpha", u"Bravo", u"SV Charlie"};
    for (short t = 0; t < 4; ++t) {
        std::vector<unsigned short> n(names[t], names[t] + std::char_traits<char16_t>::length(names[t]));
        n.push_back(0);
        ASSERT_EQ(db.CustomiseFullTeamName(t, n.data()), 1);
    }
    std::vector<short> order = {0, 1, 2, 3};
    std::sort(order.begin(), order.end(), AlphabeticalTeamSort());
    EXPECT_EQ(order, (std::vector<short>{2, 3, 1, 0}));  // Bravo, Charlie, FCB Alpha, Zebra
}

namespace {

// The tiny world's files with the demo disc's reward catalogue and token
// amounts beside them.
std::map<std::string, std::string> TinyWorldWithRewards() {
    std::map<std::string, std::string> files = MakeWorld("tiny.ini");
    for (const char* name : {"RewardStructure/TokenAwards.xml", "RewardStructure/Rewards.xml"}) {
        const std::vector<std::uint8_t> b = testsupport::ReadFile(testsupport::SourcePath(std::string("data/demo/pack_ee/") + name));
        files[name] = std::string(b.begin(), b.end());
    }
    return files;
}

}  // namespace

// The human team's signings above 5 and 10 million (converted) earn the
// token awards for spending, times the difficulty's multiplier, rounded up.
TEST(TransferTokens, BigSigningsEarnTokensByDifficulty) {
    testsupport::TestPack pack(TinyWorldWithRewards());
    ASSERT_TRUE(pack.Mounted());
    LoadDatabase(1);
    gRewardHandler.LoadTokenAwards("RewardStructure/TokenAwards.xml");
    ASSERT_EQ(gRewardHandler.GetTokenAward(TOKENS_CAREER_SPEND_10_MILLION), 100);
    StatsDatabase& db = gStatsDatabase;
    gSeason.m_HumanTeamIds = {1};
    gMatchData = MatchData();
    gIsOutGame = true;
    struct Case {
        std::uint32_t fee;
        int difficulty;
        int tokens;
    };
    short from = 0;
    for (const Case& c : {Case{12000000, 2, 150}, Case{6000000, 0, 25}, Case{5000000, 3, 0}, Case{10000001, 1, 100}}) {
        db.SetTeamBankBalance(1, 100000000);
        gMatchData.m_Difficulty = c.difficulty;
        const std::int32_t before = gRewardHandler.GetCurrentAmountOfKOBTokens();
        ASSERT_TRUE(db.TransferPlayer(db.GetTeamStats(from)->GetSlot(8), from, 1, c.fee, -1));
        EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens() - before, c.tokens) << "fee " << c.fee;
        from = short(from == 0 ? 2 : from + 1);
    }
    gIsOutGame = false;
}

// Balances when the market is set up: with a market running everybody has
// the currency's default; otherwise the computer teams start by rating and
// the human team by its rewards (the one-off grant is used up).
TEST(BankBalances, ClearedByMarketAndRewards) {
    testsupport::TestPack pack(TinyWorldWithRewards());
    ASSERT_TRUE(pack.Mounted());
    LoadDatabase(1);
    gRewardHandler.LoadRewards("RewardStructure/Rewards.xml");
    StatsDatabase& db = gStatsDatabase;
    gSeason.m_HumanTeamIds = {1};
    db.ClearTeamBankBalances();
    for (short t : {0, 1, 7}) EXPECT_EQ(db.GetTeamBankBalance(t), CurrencyLogic::GetDefaultBankBalance());

    TransfersMarket::m_transfersMarketState = 0;
    db.ClearTeamBankBalances();
    EXPECT_EQ(db.GetTeamBankBalance(0), CurrencyLogic::GetInitialBankBalance(0));
    EXPECT_EQ(db.GetTeamBankBalance(1), CurrencyLogic::GetDefaultBankBalance());

    gRewardHandler.AddTokens(1000);
    gRewardHandler.PurchaseReward(RewardNames::TransferMoneyBoost);
    gRewardHandler.EnableReward(RewardNames::TransferMoneyBoost);
    ASSERT_TRUE(gRewardHandler.IsEnabled(RewardNames::TransferMoneyBoost));
    db.ClearTeamBankBalances();
    EXPECT_EQ(db.GetTeamBankBalance(1), CurrencyLogic::ConvertToGameCurrency(200000000, true));
    EXPECT_FALSE(gRewardHandler.IsEnabled(RewardNames::TransferMoneyBoost));

    gRewardHandler.EnableCheat(RewardNames::UnlimitedTransferMoneyInSeasonMode);
    db.ClearTeamBankBalances();
    EXPECT_EQ(db.GetTeamBankBalance(1), 999999999u);
    EXPECT_EQ(db.GetTeamBankBalance(2), CurrencyLogic::GetInitialBankBalance(2));
    gRewardHandler.DisableReward(RewardNames::UnlimitedTransferMoneyInSeasonMode);
}
