// The reward shop: the catalogue and token files, purchases, toggle groups,
// cheats, unlocks, the profile's copy, trophies and end-of-match tokens.
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/RewardHandler.h"
#include "gamedata/Stadiums.h"
#include "gamedata/TrophyStore.h"
#include "gamedata/X5GameSettings.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Ten entries, each kept small: a stadium, teams and a competition to unlock, a dependency, two
// toggle groups, a temporary reward, a free one, and a last entry whose name and type are both
// unknown. The tests rely on the order, since rewards can also be fetched by their place in the
// file.
const char kRewards[] = R"(<REWARDSTRUCTURE><REWARDS>
  <REWARD><NAME>StadiumSchool1</NAME><TYPE>PermanentEnabled</TYPE><COST>100</COST>
    <FULLNAME_TEXTID>1</FULLNAME_TEXTID><DESCRIPTION_TEXTID>2</DESCRIPTION_TEXTID>
    <REWARD_DETAILS><STADIUM_ID>12</STADIUM_ID></REWARD_DETAILS></REWARD>
  <REWARD><NAME>AllStars_World</NAME><TYPE>PermanentEnabled</TYPE><COST>300</COST>
    <DEPENDANCIES><NAME>StadiumSchool1</NAME></DEPENDANCIES>
    <REWARD_DETAILS><TEAM_ID>906</TEAM_ID><TEAM_ID>907</TEAM_ID><COMP_ID>30</COMP_ID></REWARD_DETAILS></REWARD>
  <REWARD><NAME>FarmSounds</NAME><TYPE>PermanentToggleable</TYPE><COST>50</COST><TOGGLE_GROUP>1</TOGGLE_GROUP></REWARD>
  <REWARD><NAME>ComedySounds</NAME><TYPE>PermanentToggleable</TYPE><COST>50</COST><TOGGLE_GROUP>1</TOGGLE_GROUP></REWARD>
  <REWARD><NAME>WeirdWipes</NAME><TYPE>PermanentToggleable</TYPE><COST>50</COST><TOGGLE_GROUP>2</TOGGLE_GROUP></REWARD>
  <REWARD><NAME>TransferMoneyBoost</NAME><TYPE>Temporary</TYPE><COST>10</COST></REWARD>
  <REWARD><NAME>UnlimitedKOBTokens</NAME><TYPE>PermanentToggleable</TYPE><COST>5000</COST></REWARD>
  <REWARD><NAME>EverythingAvailable</NAME><TYPE>PermanentEnabled</TYPE><COST>9000</COST></REWARD>
  <REWARD><NAME>Credits</NAME><TYPE>PermanentEnabled</TYPE><COST>0</COST></REWARD>
  <REWARD><NAME>NoSuchReward</NAME><TYPE>Sometimes</TYPE><COST>1</COST></REWARD>
</REWARDS></REWARDSTRUCTURE>)";

// The event, result and competition amounts all differ, so an amount read from the wrong tag shows
// up as a wrong number. POSESSION is spelled as the loader expects it; correcting it here would
// lose the 30 tokens that the possession cases count on.
const char kTokens[] = R"(<TOKENAWARDS>
  <INGAME_EVENTS><SCORE_GREATER_THAN_3_GOALS>20</SCORE_GREATER_THAN_3_GOALS>
    <SCORE_GREATER_THAN_5_GOALS>40</SCORE_GREATER_THAN_5_GOALS>
    <SCORE_GREATER_THAN_10_GOALS>100</SCORE_GREATER_THAN_10_GOALS>
    <GREATER_THAN_80PC_POSESSION>30</GREATER_THAN_80PC_POSESSION></INGAME_EVENTS>
  <EXHIBITION_MATCH><WIN>50</WIN><DRAW>7</DRAW><LOSE>3</LOSE>
    <SKILL_DIFFERENCE_BONUS><RANGE_0>1</RANGE_0><RANGE_10>99</RANGE_10></SKILL_DIFFERENCE_BONUS></EXHIBITION_MATCH>
  <SEASON><DOMESTIC_LEAGUE>500</DOMESTIC_LEAGUE><EURO_SUPER_CUP>300</EURO_SUPER_CUP></SEASON>
  <SPECIALS><CUSTOM_LEAGUE>150</CUSTOM_LEAGUE></SPECIALS>
  <DIFFICULTY_BONUS><AMATEUR>0.5</AMATEUR><PROFESSIONAL>1.0</PROFESSIONAL><WORLD_CLASS>1.5</WORLD_CLASS>
    <MASTER_CLASS>2.25</MASTER_CLASS></DIFFICULTY_BONUS>
</TOKENAWARDS>)";

// The size "huge" is no known one and tests the fallback. CUSTOM_COMP_BONUS and
// TOKENAWARD_SUBTRACT_TEAMRATING are empty tags, so they can only act by being present.
const char kTrophies[] = R"(<TROPHIES>
  <TROPHY><COMPID>4</COMPID><TROPHYCATEGORY>0</TROPHYCATEGORY><TROPHYMODEL>league</TROPHYMODEL>
    <MODELSIZE>large</MODELSIZE><TOKENAWARD>101</TOKENAWARD></TROPHY>
  <TROPHY><COMPID>7</COMPID><TROPHYCATEGORY>1</TROPHYCATEGORY><TROPHYMODEL>cup</TROPHYMODEL>
    <MODELSIZE>huge</MODELSIZE><TOKENAWARD>40</TOKENAWARD><CUSTOM_COMP_BONUS/></TROPHY>
  <TROPHY><COMPID>9</COMPID><TROPHYCATEGORY>0</TROPHYCATEGORY><TROPHYMODEL>shield</TROPHYMODEL>
    <MODELSIZE>medium</MODELSIZE><TOKENAWARD>60</TOKENAWARD><TOKENAWARD_SUBTRACT_TEAMRATING/></TROPHY>
</TROPHIES>)";

// Stadium 12 is second in the list, at index 1. GetIsStadiumAvailable goes by that index, while
// IsStadiumUnlocked goes by the id, so 1 means a different stadium to each of them.
const char kStadiums[] = R"(<STADIUMS>
  <STADIUM><ID>1</ID><PATH>stadiums/a</PATH><EUROPE>1</EUROPE><ISRANDOMSELECTABLE>1</ISRANDOMSELECTABLE></STADIUM>
  <STADIUM><ID>12</ID><PATH>stadiums/school</PATH><SCHOOL>1</SCHOOL></STADIUM>
</STADIUMS>)";

// Shared by the whole suite: made before its first test and released after its last, so the files
// are mounted once.
std::unique_ptr<testsupport::TestPack> s_Pack;

// The data files stay mounted for the suite, while the objects read from them are built anew for
// each test. The handler, the season, the match data and the trophy store are globals that the
// code under test reaches by itself.
class RewardHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Pack = std::make_unique<testsupport::TestPack>(
            std::initializer_list<std::pair<const std::string, std::string>>{
                {"RewardStructure/Rewards.xml", kRewards},
                {"RewardStructure/TokenAwards.xml", kTokens},
                {"Trophies/Trophies.xml", kTrophies},
                {"config/stadiums.xml", kStadiums}});
    }
    static void TearDownTestSuite() {
        // The store is a singleton that outlives the suite. Loading a name that the pack does not
        // have drops the three test trophies before the pack goes.
        TrophyStore::Instance().Load("Trophies/none.xml");  // leave it empty
        s_Pack.reset();
    }
    void SetUp() override {
        // A fatal failure here also keeps the test body from running, so a pack that did not mount
        // is reported once and not as a row of wrong values.
        ASSERT_TRUE(s_Pack->Mounted());
        X5GameSettings::SetLanguageAndEdition(0, 0);
        X5GameSettings::m_UserProfile.SetDefaults();
        gMatchData = MatchData();
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        // The fresh handler has to come before the two loads, as the assignment would throw away a
        // catalogue already read.
        gRewardHandler = RewardHandler();
        gRewardHandler.LoadRewards("RewardStructure/Rewards.xml");
        gRewardHandler.LoadTokenAwards("RewardStructure/TokenAwards.xml");
        TrophyStore::Instance().Load("Trophies/Trophies.xml");
        // The handler is never given this object, yet purchases change its availability flags, so
        // it has to exist before a test buys a stadium.
        m_Stadiums = std::make_unique<Stadiums>();
    }
    void TearDown() override {
        m_Stadiums.reset();
        gRewardHandler = RewardHandler();
        gMatchData = MatchData();
        gSeason = SeasonAdmin();
        X5GameSettings::m_UserProfile.SetDefaults();
    }

    std::unique_ptr<Stadiums> m_Stadiums;
};

TEST_F(RewardHandlerTest, CatalogueAndAmountsAreRead) {
    RewardHandler& h = gRewardHandler;
    ASSERT_EQ(h.GetNumberOfRewards(), 10);
    // Four PermanentEnabled and four PermanentToggleable rewards. The temporary one and the one of
    // unknown type are not counted.
    EXPECT_EQ(h.GetNumberOfPermanentRewards(), 8);
    const Reward* school = h.GetReward(RewardNames::StadiumSchool1);
    ASSERT_NE(school, nullptr);
    EXPECT_EQ(school, h.GetReward(0));
    EXPECT_EQ(school->GetCost(), 100);
    // Text ids are not returned as the file writes them: 1 reads back as 1321 here, and 2 as 1380
    // for the description.
    EXPECT_EQ(school->GetFullNameTextID(), 1321);
    EXPECT_EQ(school->GetDescriptionTextID(), 1380);
    EXPECT_EQ(school->GetStadiumIds(), (std::set<int>{12}));
    const Reward* stars = h.GetReward(RewardNames::AllStars_World);
    EXPECT_EQ(stars->GetDependencies(), (std::set<int>{RewardNames::StadiumSchool1}));
    EXPECT_EQ(stars->GetTeamIds(), (std::set<int>{906, 907}));
    EXPECT_EQ(stars->GetCompetitionIds(), (std::set<int>{30}));
    EXPECT_EQ(h.GetReward(RewardNames::ComedySounds)->GetToggleGroup(), 1);
    // An unknown name and type give -1; a cost of 0 is bought already.
    EXPECT_EQ(h.GetReward(9)->GetId(), RewardNames::Invalid);
    EXPECT_EQ(h.GetReward(9)->GetType(), Reward::TYPE_INVALID);
    EXPECT_TRUE(h.GetReward(RewardNames::Credits)->IsPurchased());
    EXPECT_FALSE(h.GetReward(RewardNames::Credits)->IsEnabled());
    // The tenth entry does carry the Invalid id, but a search for that id finds nothing, so
    // entries with unknown names can be reached only by their place in the file.
    EXPECT_EQ(h.GetReward(RewardNames::Invalid), nullptr);
    EXPECT_FALSE(h.IsEnabled(RewardNames::StadiumJungle));  // not in the catalogue

    EXPECT_EQ(h.GetTokenAward(TOKENS_DRAW), 7);
    EXPECT_EQ(h.GetTokenAward(TOKENS_SKILL_DIFFERENCE_RANGE_10), 99);
    EXPECT_EQ(h.GetTokenAward(TOKENS_DOMESTIC_LEAGUE), 500);
    EXPECT_EQ(h.GetTokenAward(TOKENS_EURO_SUPER_CUP), 300);
    EXPECT_EQ(h.GetTokenAward(TOKENS_CUSTOM_LEAGUE), 150);
    // Difficulties run from 0 to 3, with 3 the MASTER_CLASS bonus. A value outside them on either
    // side gives 0, not a neutral 1.
    EXPECT_FLOAT_EQ(h.GetDifficultyBonus(3), 2.25f);
    EXPECT_FLOAT_EQ(h.GetDifficultyBonus(4), 0.0f);
    EXPECT_FLOAT_EQ(h.GetDifficultyBonus(-1), 0.0f);
}

TEST_F(RewardHandlerTest, PurchasesNeedTheTokensUnlessTheyAreUnlimited) {
    RewardHandler& h = gRewardHandler;
    // Chosen to leave a remainder at every step: 170 is too little for the 300 of AllStars_World,
    // then 170 - 100 = 70 after the stadium and 70 - 50 = 20 after FarmSounds.
    h.AddTokens(170);
    EXPECT_FALSE(h.CanAffordReward(RewardNames::AllStars_World));
    // A purchase that cannot be paid is dropped without an error: the reward stays unbought and
    // the balance whole.
    h.PurchaseReward(RewardNames::AllStars_World);
    EXPECT_FALSE(h.GetReward(RewardNames::AllStars_World)->IsPurchased());
    EXPECT_EQ(h.GetCurrentAmountOfKOBTokens(), 170);

    // A permanent reward is on as soon as it is bought, and its stadium
    // becomes available.
    EXPECT_FALSE(m_Stadiums->GetIsStadiumAvailable(1));
    h.PurchaseReward(RewardNames::StadiumSchool1);
    EXPECT_EQ(h.GetCurrentAmountOfKOBTokens(), 70);
    EXPECT_TRUE(h.IsEnabled(RewardNames::StadiumSchool1));
    EXPECT_TRUE(m_Stadiums->GetIsStadiumAvailable(1));
    // Buying the same reward twice must not charge twice.
    h.PurchaseReward(RewardNames::StadiumSchool1);  // bought already
    EXPECT_EQ(h.GetCurrentAmountOfKOBTokens(), 70);

    // A toggleable one waits to be switched on.
    h.PurchaseReward(RewardNames::FarmSounds);
    EXPECT_TRUE(h.GetReward(RewardNames::FarmSounds)->IsPurchased());
    EXPECT_FALSE(h.IsEnabled(RewardNames::FarmSounds));

    // With unlimited tokens the balance stays.
    h.EnableCheat(RewardNames::UnlimitedKOBTokens);
    ASSERT_TRUE(h.IsEnabled(RewardNames::UnlimitedKOBTokens));
    EXPECT_TRUE(h.CanAffordReward(RewardNames::EverythingAvailable));
    // Its dependency, StadiumSchool1, was bought above, so the only thing that could still stop
    // this purchase is the price of 300 against a balance of 20.
    h.PurchaseReward(RewardNames::AllStars_World);
    EXPECT_TRUE(h.IsEnabled(RewardNames::AllStars_World));
    EXPECT_EQ(h.GetCurrentAmountOfKOBTokens(), 20);
}

TEST_F(RewardHandlerTest, ToggleGroupsHoldOneEnabledReward) {
    RewardHandler& h = gRewardHandler;
    h.EnableCheat(RewardNames::FarmSounds);
    h.EnableCheat(RewardNames::WeirdWipes);
    // ComedySounds shares group 1 with FarmSounds, so switching it on switches FarmSounds off.
    // WeirdWipes is in group 2 and keeps its state.
    h.EnableCheat(RewardNames::ComedySounds);
    EXPECT_FALSE(h.IsEnabled(RewardNames::FarmSounds));
    EXPECT_TRUE(h.IsEnabled(RewardNames::ComedySounds));
    EXPECT_TRUE(h.IsEnabled(RewardNames::WeirdWipes));  // another group
    // This works without a purchase in the test because the cheat above already marked FarmSounds
    // as bought; being pushed out of its group did not undo that.
    h.EnableReward(RewardNames::FarmSounds);
    EXPECT_TRUE(h.IsEnabled(RewardNames::FarmSounds));
    EXPECT_FALSE(h.IsEnabled(RewardNames::ComedySounds));
    h.DisableReward(RewardNames::FarmSounds);
    EXPECT_FALSE(h.IsEnabled(RewardNames::FarmSounds));
    // Only a purchased reward is switched on; a cheat does not buy a
    // temporary one.
    h.EnableReward(RewardNames::AllStars_World);
    EXPECT_FALSE(h.IsEnabled(RewardNames::AllStars_World));
    h.EnableCheat(RewardNames::TransferMoneyBoost);
    EXPECT_FALSE(h.IsEnabled(RewardNames::TransferMoneyBoost));
}

TEST_F(RewardHandlerTest, UnlocksFollowTheRewardsThatListAnId) {
    RewardHandler& h = gRewardHandler;
    // The rule is open by default: an id is locked only while a reward that lists it is not on.
    // Teams, competitions and stadiums all follow it.
    EXPECT_TRUE(h.IsTeamUnlocked(5));  // no reward lists it
    EXPECT_FALSE(h.IsTeamUnlocked(906));
    EXPECT_FALSE(h.IsCompetitionUnlocked(30));
    EXPECT_FALSE(h.IsStadiumUnlocked(12));
    EXPECT_TRUE(h.IsStadiumUnlocked(1));
    // The cheat switches the reward on without its dependency and does not buy that either:
    // stadium 12, which belongs to StadiumSchool1, is still locked below.
    h.EnableCheat(RewardNames::AllStars_World);
    EXPECT_TRUE(h.IsTeamUnlocked(907));
    EXPECT_TRUE(h.IsCompetitionUnlocked(30));

    h.ApplyStadiumUnlocks();
    EXPECT_FALSE(m_Stadiums->GetIsStadiumAvailable(1));  // stadium 12 still locked
    h.EnableCheat(RewardNames::StadiumSchool1);
    // Takes the flag away again after the cheat, so that the availability checked next can only
    // come from ApplyStadiumUnlocks.
    m_Stadiums->ClearStadiumAvailable(12);
    h.ApplyStadiumUnlocks();
    EXPECT_TRUE(m_Stadiums->GetIsStadiumAvailable(1));
    // Switching the reward off withdraws the stadium at once, with no further call to
    // ApplyStadiumUnlocks.
    h.DisableReward(RewardNames::StadiumSchool1);
    EXPECT_FALSE(m_Stadiums->GetIsStadiumAvailable(1));
}

TEST_F(RewardHandlerTest, TheProfileKeepsBalanceAndLastingPurchases) {
    RewardHandler& h = gRewardHandler;
    h.AddTokens(1000);
    h.PurchaseReward(RewardNames::StadiumSchool1);
    h.PurchaseReward(RewardNames::TransferMoneyBoost);
    h.PurchaseReward(RewardNames::FarmSounds);
    h.EnableReward(RewardNames::FarmSounds);
    std::vector<std::uint8_t> block(UserProfile::kSaveSize);
    UserProfile& profile = X5GameSettings::m_UserProfile;
    // Preparing the save is what copies the handler's balance and purchases into the profile; the
    // checks below read the profile's fields and not the block. The balance is 1000 - 100 - 10 -
    // 50 = 840.
    profile.PrepareForSave(block.data());
    EXPECT_EQ(profile.GetTokenBalance(), 840);
    std::vector<int> ids;
    for (int i = 0; i < profile.GetNumPurchasedRewards(); ++i) ids.push_back(profile.GetPurchasedReward(i));
    // File order; the temporary reward is not kept.
    EXPECT_EQ(ids, (std::vector<int>{RewardNames::StadiumSchool1, RewardNames::FarmSounds, RewardNames::Credits}));

    // A fresh handler takes them back: the permanent ones on, the
    // toggleable ones bought but off.
    gRewardHandler = RewardHandler();
    // The catalogue has to be read before the profile is restored: the profile holds only reward
    // ids, and without the entries there is nothing to mark as bought.
    gRewardHandler.LoadRewards("RewardStructure/Rewards.xml");
    // A new object with fresh flags, so the stadium found available below was opened by the
    // restore and not by the earlier purchase.
    m_Stadiums = std::make_unique<Stadiums>();
    gRewardHandler.RestoreFromProfile(profile);
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens(), 840);
    EXPECT_TRUE(gRewardHandler.IsEnabled(RewardNames::StadiumSchool1));
    EXPECT_TRUE(m_Stadiums->GetIsStadiumAvailable(1));
    EXPECT_TRUE(gRewardHandler.GetReward(RewardNames::FarmSounds)->IsPurchased());
    // FarmSounds was switched on when the profile was prepared. Only the purchase is kept, so a
    // toggle has to be switched on again after a load.
    EXPECT_FALSE(gRewardHandler.IsEnabled(RewardNames::FarmSounds));
    EXPECT_FALSE(gRewardHandler.GetReward(RewardNames::TransferMoneyBoost)->IsPurchased());
}

TEST_F(RewardHandlerTest, TrophiesCountWinsAndPayTokens) {
    const TrophyStore& store = TrophyStore::Instance();
    ASSERT_EQ(store.GetNumTrophies(), 3);
    std::vector<int> all;
    // Category -1 asks for every trophy and gives them in file order; category 0 leaves only
    // competitions 4 and 9.
    for (const TrophyInfo* t : store.GetTrophies(-1)) all.push_back(t->GetCompetitionId());
    EXPECT_EQ(all, (std::vector<int>{4, 7, 9}));
    EXPECT_EQ(store.GetTrophies(0).size(), 2u);
    // An unknown size falls back to small, and the trophy itself is still kept.
    EXPECT_EQ(store.FindTrophy(7)->GetModelSize(), TrophyInfo::MODEL_SMALL);  // "huge"
    EXPECT_EQ(store.FindTrophy(9)->GetModelSize(), TrophyInfo::MODEL_MEDIUM);
    EXPECT_STREQ(store.FindTrophy(4)->GetModel(), "league");
    EXPECT_EQ(store.FindTrophy(5), nullptr);

    UserRecord& user = X5GameSettings::m_UserProfile.GetUserRecord(2);
    // No trophy belongs to competition 5, so the call returns 0 and pays nothing.
    EXPECT_EQ(user.AwardTrophy(5, 1, -1), 0);
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens(), 0);
    // 101 tokens at difficulty 2 (x 1.5), rounded up.
    EXPECT_EQ(user.AwardTrophy(4, 2, -1), 1);
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens(), 152);
    // Wins are kept per competition and difficulty. This second win at difficulty 2 raises the
    // count of the existing entry, while the next one at difficulty 0 adds an entry, which makes
    // two entries for three wins.
    EXPECT_EQ(user.AwardTrophy(4, 2, -1), 1);
    EXPECT_EQ(user.AwardTrophy(4, 0, -1), 1);
    EXPECT_EQ(user.GetNumTrophySaves(), 2);
    EXPECT_EQ(user.GetTrophySave(4, 2)->m_TimesWon, 2);
    EXPECT_EQ(user.GetTrophySave(4, -1), user.GetTrophySave(4, 2));  // any difficulty: the first
    EXPECT_EQ(user.GetTrophySave(4, 3), nullptr);
    // The season's custom-competition bonus is added before the multiplier.
    gSeason.m_CustomCompetitionBonus = 10;
    const int before = gRewardHandler.GetCurrentAmountOfKOBTokens();
    // Trophy 7 carries the CUSTOM_COMP_BONUS tag, so it pays (40 + 10) x 1.0 = 50. The check is
    // relative because the awards above have already paid into the balance.
    user.AwardTrophy(7, 1, -1);
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens(), before + 50);
}

TEST_F(RewardHandlerTest, EverythingAvailableBuysAndAwardsEverything) {
    RewardHandler& h = gRewardHandler;
    UserProfile& profile = X5GameSettings::m_UserProfile;
    // A record that is not in use must be passed over, which leaves seven of the eight users to be
    // paid.
    profile.GetUserRecord(7).SetInUse(false);
    h.EnableCheat(RewardNames::EverythingAvailable);
    // Every entry counts as bought, the temporary one and the one with the unknown name and type
    // included.
    for (int i = 0; i < h.GetNumberOfRewards(); ++i) EXPECT_TRUE(h.GetReward(i)->IsPurchased()) << i;
    EXPECT_TRUE(h.IsEnabled(RewardNames::StadiumSchool1));
    // Credits was bought but off after the load; the cheat switches it on. Toggleable rewards such
    // as FarmSounds are bought but stay off.
    EXPECT_TRUE(h.IsEnabled(RewardNames::Credits));
    EXPECT_FALSE(h.IsEnabled(RewardNames::FarmSounds));
    EXPECT_EQ(profile.GetUserRecord(0).GetNumTrophySaves(), 12);  // 3 trophies x 4 difficulties
    EXPECT_EQ(profile.GetUserRecord(7).GetNumTrophySaves(), 0);
    // Seven users, each trophy at every difficulty (0.5 + 1 + 1.5 + 2.25).
    const int perUser = 51 + 101 + 152 + 228 + 20 + 40 + 60 + 90 + 30 + 60 + 90 + 135;
    // Each award is rounded up by itself before it is added: 101 tokens give 51, 101, 152 and 228
    // over the four difficulties. One user gets 532 + 210 + 315 = 1057, so seven get 7399.
    EXPECT_EQ(h.GetCurrentAmountOfKOBTokens(), 7 * perUser);
}

// One row of the end-of-match table: who sits at the pads, how the match went, and the balance
// expected from a start of 0.
struct MatchCase {
    const char* what;
    int homeTeamPad, awayTeamPad;  // pad team of pads 0 and 1 (1 = no team)
    int home, away;                // goals
    std::uint32_t homePossession, awayPossession;
    int difficulty;
    // The win, draw and lose amounts are paid only in rows with state 6 and mode 1. With another
    // state or mode just the goal tokens are left, as in the two rows that expect 20.
    int seasonState, gameMode;
    bool padsChanged;
    int tokens;
};

TEST_F(RewardHandlerTest, EndOfMatchTokens) {
    // Goal bonuses need more than 3, 5 or 10 goals, and only the highest one reached is paid: 3
    // goals give nothing and 6 give 40, not 20 + 40. In the row where the away person wins 6-1 at
    // difficulty 0, the sum is 20 + 15 + 25 = 60. The draw at difficulty 2 pays 75 for goals and
    // possession plus an unscaled 7, and a win over another person is unscaled as well.
    const MatchCase cases[] = {
        {"person v computer draw", 0, 1, 2, 2, 50, 50, 1, 6, 1, false, 7},
        {"draw with goals and possession", 0, 1, 4, 4, 85, 15, 2, 6, 1, false, int(std::ceil((20 + 30) * 1.5f)) + 7},
        {"person beats computer", 0, 1, 3, 0, 50, 50, 1, 6, 1, false, 50},
        {"computer beats person", 0, 1, 0, 1, 50, 50, 1, 6, 1, false, 3},
        {"away person beats computer", 1, 2, 1, 6, 10, 90, 0, 6, 1, false, int(std::ceil(40 * 0.5f + 30 * 0.5f + 50 * 0.5f))},
        {"two people: win unscaled", 0, 2, 2, 1, 50, 50, 3, 6, 1, false, 50},
        {"goals only count for people", 1, 2, 5, 0, 50, 50, 1, 6, 1, false, 3},
        {"outside the exhibition rules", 0, 1, 4, 0, 50, 50, 1, 0, 1, false, 20},
        {"season game mode", 0, 1, 4, 0, 50, 50, 1, 6, 2, false, 20},
        {"pads changed", 0, 1, 12, 0, 90, 10, 1, 6, 1, true, 0},
        {"no people", 1, 1, 12, 0, 90, 10, 1, 6, 1, false, 0},
    };
    for (const MatchCase& c : cases) {
        // A new handler for each row starts the balance at 0. It also loses the amounts read in
        // SetUp, so they are loaded again; the catalogue is not needed here.
        gRewardHandler = RewardHandler();
        gRewardHandler.LoadTokenAwards("RewardStructure/TokenAwards.xml");
        gMatchData = MatchData();
        gMatchData.SetPadTeam(0, c.homeTeamPad);
        gMatchData.SetPadTeam(1, c.awayTeamPad);
        gMatchData.m_Difficulty = c.difficulty;
        gMatchData.m_GameMode = c.gameMode;
        gSeason.m_State = c.seasonState;
        EndOfMatchResult result;
        result.m_HomeGoals = c.home;
        result.m_AwayGoals = c.away;
        result.m_HomePossession = c.homePossession;
        result.m_AwayPossession = c.awayPossession;
        result.m_PadsChanged = c.padsChanged;
        gRewardHandler.AwardEndOfMatchTokens(result);
        EXPECT_EQ(gRewardHandler.GetCurrentAmountOfKOBTokens(), c.tokens) << c.what;
    }
}

TEST_F(RewardHandlerTest, EndOfMatchRecordsResultsBetweenTheUsers) {
    gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
    // Pad users count from 1 while the profile's records count from 0, so user 1 is record 0 and
    // user 5 is record 4.
    gMatchData.SetPadUser(0, 1);
    gMatchData.SetPadTeam(3, MatchData::PAD_TEAM_AWAY);
    gMatchData.SetPadUser(3, 5);
    gMatchData.SetPadTeam(5, MatchData::PAD_TEAM_AWAY);  // no user: no record
    EndOfMatchEvent event;
    event.m_Result.m_HomeGoals = 1;
    event.m_Result.m_AwayGoals = 2;
    X5GameSettings::OnProgramEvent(&event);
    UserProfile& profile = X5GameSettings::m_UserProfile;
    // The home side lost 1-2, so in the pair of records 0 and 4 the win goes to the second.
    EXPECT_EQ(profile.GetUserRecordStat(0, 4)->m_SecondWins, 1);
    EXPECT_EQ(profile.GetUserRecord(0).GetMatchesAgainstUsers(), 1);
    EXPECT_EQ(profile.GetUserRecord(4).GetGoalsFor(), 2);
    // Other kinds and network matches are not for this handler.
    event.m_Kind = 13;
    X5GameSettings::OnProgramEvent(&event);
    gMatchData.m_NetworkGame = 1;
    // The right kind is put back so that the network flag is the only thing left that can stop the
    // event.
    event.m_Kind = EndOfMatchEvent::kKind;
    X5GameSettings::OnProgramEvent(&event);
    // Still the one match from the first event: neither of the two later events added a record.
    EXPECT_EQ(profile.GetUserRecord(0).GetMatchesAgainstUsers(), 1);
}

}  // namespace
