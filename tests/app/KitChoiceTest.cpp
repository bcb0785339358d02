// The kit choice over a scripted compositor: which pairs are rendered and
// compared, in which order, and what the thresholds choose.
#include "app/KitChoice.h"
#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/StatsRecords.h"
#include "people/Kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>

namespace {

// Every kit of the test is tagged by a red value in group 0 (shirts) and
// group 4 (socks); a part's tag is the first tagged layer left in it, and
// the distances between tags are scripted (the default is 100000).
class ScriptedCompositor : public KitCompositor {
public:
    LayerTexture* CreateKitPart(const SingleKitData& kit, const void*, int) override {
        ++created;
        auto* part = new LayerTexture;
        for (const auto& group : kit.m_Layers)
            if (group[0].m_Red != 0 && part->m_Layers == 0) {
                part->m_Rgb[0] = group[0].m_Red;
                part->m_Layers = 1;
            }
        return part;
    }
    int KitsDistance(const LayerTexture* a0, const LayerTexture* a1, const LayerTexture* b0, const LayerTexture* b1,
                     int test, bool) override {
        const int a = (test == 0 ? a0 : a1)->m_Rgb[0], b = (test == 0 ? b0 : b1)->m_Rgb[0];
        compared.push_back({a, b});
        const auto found = distances.find({a, b});
        return found != distances.end() ? found->second : 100000;
    }
    void DestroyKitPart(LayerTexture* part) override {
        ++destroyed;
        delete part;
    }
    std::map<std::pair<int, int>, int> distances;
    std::vector<std::pair<int, int>> compared;
    int created = 0, destroyed = 0;
};

void Tag(SingleKitData& kit, int shirt, int socks) {
    kit = SingleKitData{};
    std::memset(kit.m_Layers, 0, sizeof kit.m_Layers);
    kit.m_Layers[0][0] = LayerData{1, std::uint8_t(shirt), 0, 0};
    kit.m_Layers[4][0] = LayerData{1, std::uint8_t(socks), 0, 0};
}

class KitChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMatchData = MatchData();
        gMatchData.m_OptionWord = 0;
        gMatchData.m_HomeTeam.m_TeamId = 100;
        gMatchData.m_AwayTeam.m_TeamId = 200;
        // Shirts 10/11 (home kit, away kit of the home team), 20/21; socks
        // 50/51, 60/61.
        Tag(gMatchData.m_HomeTeam.m_Kits[TEAM_KIT_OUTFIELD_HOME], 10, 50);
        Tag(gMatchData.m_HomeTeam.m_Kits[TEAM_KIT_OUTFIELD_AWAY], 11, 51);
        Tag(gMatchData.m_AwayTeam.m_Kits[TEAM_KIT_OUTFIELD_HOME], 20, 60);
        Tag(gMatchData.m_AwayTeam.m_Kits[TEAM_KIT_OUTFIELD_AWAY], 21, 61);
    }
    void ExpectFlags(int pair, int home, int away) {
        EXPECT_EQ(gMatchData.m_HomeTeam.m_KitFlags[pair][0], home) << "pair " << pair;
        EXPECT_EQ(gMatchData.m_HomeTeam.m_KitFlags[pair][1], home) << "pair " << pair;
        EXPECT_EQ(gMatchData.m_AwayTeam.m_KitFlags[pair][0], away) << "pair " << pair;
    }
    ScriptedCompositor compositor;
};

TEST_F(KitChoiceTest, TheSameTeamOrAClashRowDecidesWithoutRendering) {
    struct Row {
        short home, away;
        int homeFlag, awayFlag;
    };
    // The same id: combination 1 (home kits, away kits); the clash row
    // 11-314 gives combination 0 (both home).
    for (const Row& row : {Row{100, 100, 1, 0}, Row{11, 314, 1, 1}}) {
        gMatchData.m_HomeTeam.m_TeamId = row.home;
        gMatchData.m_AwayTeam.m_TeamId = row.away;
        ScriptedCompositor script;
        KitChoice(script).ChooseKits();
        for (int pair = 0; pair < 3; ++pair) ExpectFlags(pair, row.homeFlag, row.awayFlag);
        // Only the referee's comparisons (two per candidate).
        EXPECT_EQ(script.compared.size(), 10u);
        EXPECT_EQ(script.created, script.destroyed);
    }
}

TEST_F(KitChoiceTest, ShirtsTakeTheFirstPairBelowTheThresholdElseTheLowestAndTheSocksFollow) {
    // Home kit against the away team's away kit is the first below 22000.
    compositor.distances = {{{10, 20}, 30000}, {{10, 21}, 21000}, {{11, 20}, 1000}};
    KitChoice(compositor).ChooseKits();
    ExpectFlags(0, 1, 0);
    ExpectFlags(1, 1, 0);
    ASSERT_GE(compositor.compared.size(), 2u);
    EXPECT_EQ(compositor.compared[1], std::make_pair(10, 21));
    // The socks start from (0, 1): 50-61, 50-60, 51-61, 51-60; all at the
    // default distance, the first stays.
    EXPECT_EQ(compositor.compared[2], std::make_pair(50, 61));
    EXPECT_EQ(compositor.compared[3], std::make_pair(50, 60));
    ExpectFlags(2, 1, 0);
    EXPECT_EQ(compositor.created, compositor.destroyed);

    // Nothing below 22000: the lowest shirt pair (11-20), and socks that end
    // on other kits.
    ScriptedCompositor none;
    none.distances = {{{10, 20}, 40000}, {{10, 21}, 30000}, {{11, 20}, 23000}, {{11, 21}, 25000}, {{50, 61}, 2400}};
    KitChoice(none).ChooseKits();
    ExpectFlags(0, 0, 1);
    EXPECT_EQ(none.compared[4], std::make_pair(51, 60));  // the socks' first try is the shirts' pair
    ExpectFlags(2, 1, 0);  // 50-61 is the first sock pair below 2500
}

TEST_F(KitChoiceTest, TheRefereeAvoidsTheTeamsColoursAndFallsBackToTheScores) {
    auto referee = [](ScriptedCompositor& script) { return KitChoice(script).ChooseRefereeKit(); };
    auto setColours = [](StaticTeamData& team, std::initializer_list<LayerData> group0, LayerData group3) {
        SingleKitData& kit = team.m_Kits[TEAM_KIT_OUTFIELD_HOME];
        std::memset(kit.m_Layers, 0, sizeof kit.m_Layers);
        int i = 0;
        for (const LayerData& l : group0) kit.m_Layers[0][i++] = l;
        kit.m_Layers[3][0] = group3;
        team.m_KitFlags[0][0] = 1;
    };
    // Black and yellow on the home team, red as the away team's second
    // colour (its layer 1 has id 0): candidates 0, 1 and 2 are barred, so 3.
    setColours(gMatchData.m_HomeTeam, {{1, 20, 20, 20}, {2, 235, 220, 0}}, {});
    setColours(gMatchData.m_AwayTeam, {{1, 250, 250, 250}, {0, 0, 0, 0}}, {1, 220, 20, 20});
    ScriptedCompositor low;
    // Every pair at 100000: nothing is below 22000, so the scores decide:
    // an unbarred candidate's score is halved, the first of them wins.
    EXPECT_EQ(referee(low), 3);
    EXPECT_EQ(low.created, low.destroyed);

    // Team colours far from every candidate (white, grey): none is barred.
    setColours(gMatchData.m_HomeTeam, {{1, 250, 250, 250}, {2, 128, 128, 128}}, {});
    setColours(gMatchData.m_AwayTeam, {{1, 240, 240, 240}, {0, 0, 0, 0}}, {1, 130, 130, 130});
    // The first candidate below 22000 against both teams wins (4, though 0
    // and 1 come first).
    ScriptedCompositor below;
    below.distances = {{{250, 120}, 1000}, {{240, 120}, 21999}, {{250, 20}, 1000}};
    EXPECT_EQ(referee(below), 4);
    // Otherwise the lowest sum of both distances (ties keep the earlier).
    ScriptedCompositor scores;
    scores.distances = {{{250, 235}, 50000}, {{240, 235}, 50000}, {{250, 220}, 50000}, {{240, 220}, 50000}};
    EXPECT_EQ(referee(scores), 1);
}

TEST(KitCompositor, TheDistanceFallsWithTheContrast) {
    SingleKitData white, cream, black;
    for (SingleKitData* kit : {&white, &cream, &black}) std::memset(kit->m_Layers, 0, sizeof kit->m_Layers);
    white.m_Layers[0][0] = LayerData{1, 250, 250, 250};
    cream.m_Layers[0][0] = LayerData{1, 240, 230, 200};
    black.m_Layers[0][0] = LayerData{1, 10, 10, 10};
    LayerTexture* w = Kit::CreateKitPart(white, nullptr, 0);
    LayerTexture* c = Kit::CreateKitPart(cream, nullptr, 0);
    LayerTexture* b = Kit::CreateKitPart(black, nullptr, 0);
    LayerTexture blank;
    EXPECT_EQ(Kit::KitsDistance(w, &blank, w, &blank, 0, false), Kit::kMaxDistance);
    EXPECT_LT(Kit::KitsDistance(w, &blank, b, &blank, 0, false), Kit::KitsDistance(w, &blank, c, &blank, 0, false));
    EXPECT_LT(Kit::KitsDistance(w, &blank, b, &blank, 0, false), KitChoice::kShirtThreshold);
    delete w;
    delete c;
    delete b;
}

}  // namespace
