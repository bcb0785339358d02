// The transfer market: the fuzzy engine on small hand-made systems, the
// market's rule bases over the demo's fuzzy set files, the market's records
// and snapshot, a squad's needs, and the seller's acceptance rules.
#include "CareerDoc.h"
#include "career/Fuzzy.h"
#include "career/TransferDecisions.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/SeasonAdmin.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using careertest::Doc;

// One variable of 0-100 with the sets given as "type name x..." items.
std::string Variable(float lo, float hi, const std::vector<std::string>& sets) {
    // std::to_string writes the bounds with six decimals, so 100 goes out as "100.000000". Nothing
    // is escaped here, so set names must be free of quotes and angle brackets.
    std::string xml = "<V minimum=\"" + std::to_string(lo) + "\" maximum=\"" + std::to_string(hi) + "\">";
    for (const std::string& s : sets) {
        std::istringstream in(s);
        // The first two words of an item are the type and the name; what follows becomes points,
        // in order, until extraction fails at the end. "Triangular Low 20" gives one POINT,
        // "IndependentTriangular A 10 30 30" gives three.
        std::string type, name, x;
        in >> type >> name;
        xml += "<S type=\"" + type + "\" name=\"" + name + "\">";
        while (in >> x) xml += "<POINT x=\"" + x + "\"/>";
        xml += "</S>";
    }
    return xml + "</V>";
}

// Parses the given variables and reads them into a system of its own, leaving the outcome in ok
// for the test to check. The sets are looked up in that system, so the object must stay alive
// while a test uses them. The capacity limits rules, not variables or sets.
struct Loaded {
    explicit Loaded(const std::string& variables, unsigned capacity = 4)
        : doc("<SETS>" + variables + "</SETS>"), system(capacity) {
        ok = system.ReadFuzzySets(doc.Root(), "test.xml");
    }
    FuzzyNode* Set(unsigned v, const char* name) const { return system.GetVariable(v)->FindSet(name); }
    Doc doc;
    FuzzySystem system;
    bool ok = false;
};

// A Triangular set names only its peak and takes its neighbours' peaks as feet: Low falls from 20
// to Mid's 50, so 35 gives (50 - 35) / 30 = 0.5. An IndependentTriangular set lists left foot,
// peak and right foot, and -1 stands for the neighbour's peak: B rises from 50 to 70, so 60 gives
// 10 / 20 = 0.5.
TEST(FuzzyEngine, Memberships) {
    Loaded f(Variable(0, 100, {"Triangular Low 20", "Triangular Mid 50", "Triangular High 80"}) +
             Variable(0, 100, {"IndependentTriangular A 10 30 30", "Gaussian G 50 50", "IndependentTriangular B -1 70 90"}));
    ASSERT_TRUE(f.ok);
    const FuzzyNode *low = f.Set(0, "Low"), *mid = f.Set(0, "Mid"), *high = f.Set(0, "High");
    struct Case {
        const FuzzyNode* set;
        float x, degree;
    } cases[] = {
        {low, 0, 1}, {low, -500, 1}, {low, 35, 0.5f}, {low, 50, 0},       // a left shoulder, clamped below
        {mid, 35, 0.5f}, {mid, 80, 0}, {high, 100, 1}, {high, 1e9f, 1},  // a right shoulder, clamped above
        {f.Set(1, "A"), 20, 0.5f}, {f.Set(1, "A"), 5, 0}, {f.Set(1, "A"), 31, 0},  // a vertical right side
        {f.Set(1, "G"), 50, 0},                                                    // sigma 0
        {f.Set(1, "B"), 60, 0.5f}, {f.Set(1, "B"), 80, 0.5f},  // its left foot is the Gaussian's centre
    };
    for (const Case& c : cases) EXPECT_NEAR(c.set->GetMembership(c.x), c.degree, 1e-5f) << "x " << c.x;

    // A singleton is true at its one value alone, so 0.999 already gives 0. The complement answers
    // 1 minus the degree of the set it was made from.
    FuzzyVariable unit(0.0f, 1.0f);
    SingletonNode one(1.0f);
    one.AttachToVariable(&unit);
    const FuzzyNode* notOne = one.AddComplement();
    EXPECT_EQ(one.GetMembership(1.0f), 1.0f);
    EXPECT_EQ(one.GetMembership(0.999f), 0.0f);
    EXPECT_EQ(notOne->GetMembership(1.0f), 0.0f);
    EXPECT_EQ(notOne->GetMembership(0.0f), 1.0f);
}

TEST(FuzzyEngine, RulesAndOutputs) {
    Loaded f(Variable(0, 100, {"Triangular Low 0", "Triangular Mid 50", "Triangular High 100"}) +
                 Variable(0, 10, {"Triangular Off 0", "Triangular On 10"}),
             3);
    ASSERT_TRUE(f.ok);
    FuzzyTerm input;
    // The output is bound to the rules through SetConsequent; WeightedSetOutput both returns the
    // answer and leaves it in m_Result.
    FuzzyOutput output(3);
    const FuzzyNode* on = f.Set(1, "On");
    // These two rules are identical, each of weight 0.5. Only such a pair tells adding up the
    // rules from taking the strongest one.
    f.system.AddWeightedRule(*FuzzyTerm::Derive(input, on), output.SetConsequent(f.Set(0, "Mid")), 0.5f);
    f.system.AddWeightedRule(*FuzzyTerm::Derive(input, on), output.SetConsequent(f.Set(0, "Mid")), 0.5f);

    // Nothing fires: every output answers 0.
    input.Set(0.0f);
    // With every strength at 0 a weighted mean has nothing to divide by, so 0 is the fixed answer
    // for that case.
    EXPECT_EQ(f.system.WeightedSetOutput(), 0.0f);
    EXPECT_EQ(f.system.Defuzzify(1.0f), 0.0f);

    // Half on: strength 0.25 each; Mid is symmetric, so both outputs give 50.
    input.Set(5.0f);
    EXPECT_NEAR(f.system.WeightedSetOutput(), 50.0f, 1e-4f);
    EXPECT_NEAR(output.m_Result, 50.0f, 1e-4f);
    EXPECT_NEAR(f.system.GetRule(0).ComputeStrength(), 0.25f, 1e-6f);

    // Sum against maximum at the peak: the twin rule counts twice, or once.
    bool recompute = true;
    EXPECT_NEAR(f.system.AggregateMax(recompute, 50.0f), 0.25f, 1e-6f);
    recompute = true;
    EXPECT_NEAR(f.system.AggregateSum(recompute, 50.0f), 0.5f, 1e-6f);
    // In this mode the strength scales the consequent. At 25 Mid is 0.5, so each twin gives 0.25 x
    // 0.5 = 0.125 and the sum is 0.25; cutting Mid off at the strength would give min(0.25, 0.5)
    // twice, or 0.5.
    f.system.m_ImplicationMode = 1;
    recompute = true;
    EXPECT_NEAR(f.system.AggregateSum(recompute, 25.0f), 0.25f, 1e-6f);

    // A third rule on Low skews the centroid; over 0-100 in steps of 1 it is
    // the mean of 101 samples, 0 and 100 included.
    f.system.AddRule(*FuzzyTerm::Derive(input, on), output.SetConsequent(f.Set(0, "High")));
    f.system.m_AggregationMode = 1;
    input.Set(10.0f);
    double moment = 0, total = 0;
    for (int x = 0; x <= 100; ++x) {
        const double mu = 0.5 * 2 * f.Set(0, "Mid")->GetMembership(float(x)) + f.Set(0, "High")->GetMembership(float(x));
        moment += x * mu;
        total += mu;
    }
    EXPECT_NEAR(f.system.CentroidOverRange(1.0f, 0.0f, 100.0f), moment / total, 1e-3);

    // A fourth rule is past the capacity of three: refused, and so answers 0.
    f.system.AddRule(*FuzzyTerm::Derive(input, on), output.SetConsequent(f.Set(0, "Low")));
    // The count stays at three, yet the refusal marks the whole system: the input is still 10,
    // where the three accepted rules fire fully, and the answer is 0 all the same.
    EXPECT_EQ(f.system.GetRuleCount(), 3u);
    EXPECT_TRUE(f.system.IsRefused());
    EXPECT_EQ(f.system.WeightedSetOutput(), 0.0f);
}

// In order: a lone Triangular has no neighbour to give it a foot; B's right foot asks for a
// neighbour above 40 and there is none; B's left foot asks for one below 40 and there is none; the
// type is unknown; the minimum lies above the maximum. A refused file leaves no variable behind,
// so the system cannot be half loaded.
TEST(FuzzyEngine, FilesThatCannotBeUsedAreRefused) {
    const std::string cases[] = {
        Variable(0, 100, {"Triangular Alone 50"}),
        Variable(0, 100, {"Triangular A 10", "IndependentTriangular B 20 40 -1"}),
        Variable(0, 100, {"IndependentTriangular B -1 40 60", "Triangular A 80"}),
        Variable(0, 100, {"Triangular A 10", "Trapezoid B 40"}),
        Variable(100, 0, {"Triangular A 10", "Triangular B 40"}),
    };
    for (const std::string& c : cases) {
        Loaded f(c);
        EXPECT_FALSE(f.ok) << c;
        EXPECT_EQ(f.system.GetVariableCount(), 0u);
        EXPECT_EQ(f.system.WeightedSetOutput(), 0.0f);
    }
    // C stands last in the text but has its peak at 0, below B's 40, and so serves as B's left
    // foot. Neighbours go by position on the axis, not by the order of the items.
    Loaded good(Variable(0, 100, {"IndependentTriangular B -1 40 60", "Triangular A 80", "Triangular C 0"}));
    EXPECT_TRUE(good.ok);
}

// The demo's six fuzzy set files in a pack of their own.
std::map<std::string, std::string> DemoFuzzySets() {
    std::map<std::string, std::string> files;
    for (const char* name : {"general", "test1_need", "test2_desire", "test1_finance", "test1_bidDescision",
                             "test1_transferList"}) {
        // A file that cannot be opened does not stop the helper; it ends up in the map with empty
        // text.
        std::ifstream in(testsupport::SourcePath(std::string("data/demo/pack_ee/fuzzysets/") + name + ".xml"));
        std::stringstream text;
        text << in.rdbuf();
        files[std::string("fuzzysets/") + name + ".xml"] = text.str();
    }
    return files;
}

// One pack, one set of records and one set of decisions serve every test of the suite. Inputs and
// redefined sets therefore carry over from one test to the next, and a test must set each input
// its result depends on.
class TransferSystems : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The pack comes first because it holds the fuzzy set files, and the decisions are built
        // on the records by reference. Teardown deletes in the reverse order, so nothing is
        // destroyed while something built on it still exists.
        s_Pack = new testsupport::TestPack(DemoFuzzySets());
        s_Records = new TransfersManager;
        s_Decisions = new TransferDecisions(*s_Records);
    }
    static void TearDownTestSuite() {
        delete s_Decisions;
        delete s_Records;
        delete s_Pack;
    }
    // Builds a 4-4-2 squad: slots 0 to 10 start and 11 to 17 are reserves, each group with one
    // rating and everybody of the same age. Slots from 18 on stay as Clear left them. A test then
    // changes single slots to create a need.
    static SquadAnalysis Squad(float starters, float reserves, unsigned age) {
        SquadAnalysis s;
        s.Clear();
        s.m_Formation[0] = 4;
        s.m_Formation[1] = 4;
        s.m_Formation[2] = 2;
        const std::uint8_t positions[18] = {0, 1, 2, 2, 1, 3, 4, 4, 3, 5, 5, 0, 1, 2, 3, 4, 5, 5};
        for (int slot = 0; slot < 18; ++slot) {
            s.m_Players[slot] = short(100 + slot);
            s.m_Positions[slot] = positions[slot];
            s.m_Ratings[slot] = slot <= 10 ? starters : reserves;
            s.m_Ages[slot] = age;
        }
        return s;
    }
    static inline testsupport::TestPack* s_Pack = nullptr;
    static inline TransfersManager* s_Records = nullptr;
    static inline TransferDecisions* s_Decisions = nullptr;
};

TEST_F(TransferSystems, EverySystemHoldsItsRules) {
    ASSERT_TRUE(s_Pack->Mounted());
    TransferDecisions& d = *s_Decisions;
    const struct {
        const FuzzySystem* system;
        unsigned rules;
    } systems[] = {{&d.m_needSystem, 18},   {&d.m_reserveNeedSystem, 9}, {&d.m_desireSystem, 3},
                   {&d.m_financeSystem, 25}, {&d.m_bidSystem, 51},        {&d.m_transferListSystem, 24}};
    // A refused system answers 0, which could pass for a real result, so the refusal and the rule
    // count are checked before any output is.
    for (const auto& s : systems) {
        EXPECT_FALSE(s.system->IsRefused());
        EXPECT_EQ(s.system->GetRuleCount(), s.rules);
    }
    // With all three desire antecedents true the weighted average is
    // 1000 (1 + 1 + 0.49) / 2.7, read through D1 "High".
    d.m_candidateRatingSet->Define(60.0f, 52.0f, 68.0f);
    d.m_candidateRatingInput.Set(60.0f);
    d.m_needInput.Set(1000.0f);
    d.m_ageInput.Set(15.0f);
    const float desire = d.m_desireSystem.WeightedAverageOutput(*d.m_desireHigh);
    EXPECT_NEAR(desire, d.m_desireHigh->GetMembership(1000.0f * 2.49f / 2.7f), 1e-5f);
    EXPECT_GT(desire, 0.9f);
}

// AnalyseSquad has to run before FindMaxNeed, because it fills in the averages and counts that
// describe the squad. The season and team inputs are set first, since the fixture's decisions may
// still hold other values.
TEST_F(TransferSystems, NeedsOfAFixtureSquad) {
    TransferDecisions& d = *s_Decisions;
    d.m_seasonProgressInput.Set(10.0f);
    d.m_teamRatingInput.Set(60.0f);
    // An even squad of prime age needs nobody.
    SquadAnalysis even = Squad(60, 55, 27);
    d.AnalyseSquad(even);
    // The starters' 60 comes back unchanged, so the reserves' 55 does not enter this average. The
    // reserve count of 2 comes from slots 16 and 17, both of position 5.
    EXPECT_NEAR(even.m_OutfieldAverage, 60.0f, 1e-4f);
    EXPECT_EQ(even.m_ReserveCounts[3], 2);
    EXPECT_EQ(even.m_Ratings[20], -1.0f);
    d.FindMaxNeed(even);
    EXPECT_LT(even.m_GreatestNeed, 510.0f);

    // A weak old striker in slot 9 is the greatest need, a starter's, of
    // the attack, aimed at the attack's average.
    SquadAnalysis weak = Squad(60, 55, 27);
    weak.m_Ratings[9] = 35.0f;
    weak.m_Ages[9] = 34;
    d.AnalyseSquad(weak);
    d.FindMaxNeed(weak);
    EXPECT_GE(weak.m_GreatestNeed, 510.0f);
    EXPECT_EQ(weak.m_NeedIsForStarter, 1);
    EXPECT_EQ(weak.m_NeedLine, 3);
    // The 35 in slot 9 pulls the two-man attack down further than the whole outfield, so the
    // larger of the two averages, here the outfield's, becomes the target.
    EXPECT_NEAR(weak.m_TargetRating, std::max(weak.m_OutfieldAverage, weak.m_LineAverages[3]), 1e-4f);
    // Slot 0 is a line of its own and the formation counts on from slot 1: 4, 4 and 2 give slots
    // 1-4, 5-8 and 9-10. Reserves belong to no line and get 255.
    EXPECT_EQ(TransferDecisions::GetLineOfSlot(weak, 0), 0);
    EXPECT_EQ(TransferDecisions::GetLineOfSlot(weak, 4), 1);
    EXPECT_EQ(TransferDecisions::GetLineOfSlot(weak, 8), 2);
    EXPECT_EQ(TransferDecisions::GetLineOfSlot(weak, 10), 3);
    EXPECT_EQ(TransferDecisions::GetLineOfSlot(weak, 11), 255);
}

// The inputs are the same for both runs except the listed flag, so the difference in the answers
// can come from nothing else.
TEST_F(TransferSystems, ListedPlayersAreOfferedLess) {
    TransferDecisions& d = *s_Decisions;
    d.m_needInput.Set(800.0f);
    d.m_starterInput.Set(1.0f);
    d.m_offerPercentInput.Set(150.0f);
    d.m_valueToBalanceInput.Set(10.0f);
    d.m_bidCountInput.Set(1.0f);
    d.m_ageInput.Set(27.0f);
    d.m_listedInput.Set(0.0f);
    const float unlisted = d.m_financeSystem.WeightedSetOutput();
    d.m_listedInput.Set(1.0f);
    const float listed = d.m_financeSystem.WeightedSetOutput();
    EXPECT_LT(listed, unlisted);
    EXPECT_GT(unlisted, 100.0f);  // an urgent need for a starter pays over the value
}

TEST(TransferRecords, StatusMapAndShortlist) {
    TransfersManager m;
    // A player without a record has status 1, not listed; status 0 puts him on the transfer list.
    EXPECT_EQ(m.GetPlayerTransferStatus(7), 1);
    EXPECT_FALSE(m.IsPlayerShortListed(7));
    m.SetPlayerShortListed(7, true);
    m.SetPlayerShortListed(7, false);
    EXPECT_EQ(m.FindPlayerTransferInfo(7), nullptr);
    m.SetPlayerShortListed(7, true);
    // The bid count keeps the record alive when the shortlist mark goes. Without it, as just
    // above, the record is dropped once nothing in it differs from the defaults.
    m.UpdateNumHumanBids(7);
    m.SetPlayerShortListed(7, false);
    ASSERT_NE(m.FindPlayerTransferInfo(7), nullptr);
    EXPECT_EQ(m.GetNumHumanBids(7), 1);
    // The count stops at 3 however many bids follow.
    for (int i = 0; i < 4; ++i) m.UpdateNumHumanBids(8);
    EXPECT_EQ(m.GetNumHumanBids(8), 3);

    // Here the shortlist mark keeps the record while the status returns to 1, so player 9 no
    // longer counts as listed and only player 10 does.
    m.SetPlayerTransferStatus(9, 0);
    m.SetPlayerShortListed(9, true);
    m.SetPlayerTransferStatus(9, 1);
    ASSERT_NE(m.FindPlayerTransferInfo(9), nullptr);
    EXPECT_TRUE(m.IsPlayerShortListed(9));
    EXPECT_EQ(m.GetPlayerTransferStatus(9), 1);
    m.SetPlayerTransferStatus(10, 0);
    EXPECT_EQ(m.CountListedPlayers(), 1);
    EXPECT_EQ(m.GetAllShortListedPlayers(), std::vector<short>({9}));
    EXPECT_EQ(m.GetNumShortListedPlayers(), 1);

    // A bid is identified by bidding team and player together: GetBid and DeleteBid take (4, 11),
    // whereas RemovePlayerFromBidList drops the bids of both teams 4 and 5 for player 10.
    m.AddBid(Bid(10, 3, 4, 500, 500));
    m.AddBid(Bid(11, 3, 4, 600, 600));
    m.AddBid(Bid(10, 3, 5, 700, 700));
    EXPECT_TRUE(m.TeamHasBid(5));
    EXPECT_EQ(m.GetBid(4, 11)->m_Offer, 600u);
    m.DeleteBid(4, 11);
    EXPECT_EQ(m.GetBid(4, 11), nullptr);
    m.RemovePlayerFromBidList(10);
    EXPECT_TRUE(m.GetBidList().empty());
}

TEST(TransferRecords, HistoryAgesOutAfterFourSeasons) {
    TransfersManager m;
    // The season index is global, so it is put back at the end. In season 6 an item of season 2 is
    // four seasons old and stays; one of season 1 is five and goes.
    const std::uint16_t saved = gSeason.m_SeasonIndex;
    gSeason.m_SeasonIndex = 6;
    for (std::uint16_t season : {1, 2, 6}) m.AddTransferHistoryItem({short(season), 3, season, 1, 100});
    m.DeleteObsoleteTransferHistoryItems();
    ASSERT_EQ(m.GetTransferHistory().size(), 2u);
    EXPECT_EQ(m.GetTransferHistory()[0].m_Season, 2);
    gSeason.m_SeasonIndex = saved;
}

// Each list is filled past what a snapshot holds: 2100 statuses against 2056, 120 history items
// against 100, and 40 news items and 40 bids against 32 each.
TEST(TransferRecords, SnapshotKeepsItsBounds) {
    TransfersManager m;
    for (short p = 0; p < 2100; ++p) m.SetPlayerTransferStatus(p, 0);
    for (short i = 0; i < 120; ++i) m.AddTransferHistoryItem({i, 1, 0, 0, 5});
    for (short i = 0; i < 40; ++i) m.AddTransferNews({1, 9, 2, 3, 255, i});
    for (short i = 0; i < 40; ++i) m.AddBid(Bid(i, 1, 2, 10, 10));
    TransfersManager::ClearPlayerPrevBidInfo();
    for (short t = 1; t <= 20; ++t) TransfersManager::m_playerPrevBidInfo[3].AddBiddingTeam(t);
    TransfersManager::m_playerPrevBidInfo[3].SetLastBid(777, false);
    auto s = std::make_unique<TransferStateSnapshot>();
    m.SaveTransferState(*s);
    EXPECT_EQ(s->m_StatusCount, 2056);
    EXPECT_EQ(s->m_HistoryCount, 100);
    EXPECT_EQ(s->m_NewsCount, 32);
    EXPECT_EQ(s->m_BidCount, 32);

    TransfersManager back;
    // The previous-bid slots are static and shared by all managers. Clearing them before the load
    // means that what is found afterwards came out of the snapshot.
    TransfersManager::ClearPlayerPrevBidInfo();
    back.LoadTransferState(*s);
    EXPECT_EQ(back.CountListedPlayers(), 2056);
    EXPECT_EQ(back.GetTransferHistory().size(), 100u);
    EXPECT_EQ(back.GetTransferNews().size(), 32u);
    EXPECT_EQ(back.GetBidList().size(), 32u);
    const PlayerPrevBidInfo& slot = TransfersManager::m_playerPrevBidInfo[3];
    // Of the twenty teams added the first 16 are kept, so the last one is team 16 and not team 20.
    EXPECT_EQ(slot.m_BiddingTeams.size(), 16u);
    EXPECT_EQ(slot.m_BiddingTeams.back(), 16);
    EXPECT_EQ(slot.m_LastBid, 777u);
    EXPECT_EQ(slot.m_BidCount, 1);
    TransfersManager::ClearPlayerPrevBidInfo();
}

TEST(TransferRecords, SellersAcceptanceRules) {
    // At least 70 % of the value, for a score of 520 or more.
    EXPECT_TRUE(TransferDecisions::IsBidAcceptableByRatio(1000, 700));
    EXPECT_FALSE(TransferDecisions::IsBidAcceptableByRatio(1000, 699));
    // Below 520 a markup must beat 60,000,000 / value x (1-10) - 1 percent:
    // a player worth that much or more goes for his value, a cheap one never.
    const std::uint32_t big = CurrencyLogic::ConvertToGameCurrency(60000000, true) * 10;
    // The outcome hangs on a random factor, so it is drawn twenty times; both values are chosen so
    // that no factor from 1 to 10 changes the answer.
    for (int draw = 0; draw < 20; ++draw) {
        EXPECT_TRUE(TransferDecisions::IsBidAcceptableByChance(big, big));
        EXPECT_FALSE(TransferDecisions::IsBidAcceptableByChance(100000, 100000));
    }
    EXPECT_FALSE(TransferDecisions::IsBidAcceptableByChance(0, 100));
    EXPECT_EQ(TransferDecisions::GetSkillRangeIndex(200.0f), 4);
    EXPECT_EQ(TransferDecisions::GetSkillRangeIndex(55.0f), 2);
}

}  // namespace
