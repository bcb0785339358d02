// The kit choice over a scripted compositor: which pairs are rendered and
// compared, in which order, and what the thresholds choose.
#include "app/KitChoice.h"
#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/StatsRecords.h"
#include "foundation/MemPool.h"
#include "people/appearance/Kit.h"
#include "people/appearance/LayerTemplateWriter.h"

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
    LayerTexture* CreateKitPart(const SingleKitData& kit, const void*, std::size_t, int) override {
        ++created;
        auto* part = new LayerTexture;
        tags[part] = 0;
        for (const auto& group : kit.m_Layers)
            if (group[0].m_Red != 0) {
                tags[part] = group[0].m_Red;
                break;
            }
        return part;
    }
    int KitsDistance(const LayerTexture* a0, const LayerTexture* a1, const LayerTexture* b0, const LayerTexture* b1,
                     int test, bool) override {
        const int a = tags[test == 0 ? a0 : a1], b = tags[test == 0 ? b0 : b1];
        compared.push_back({a, b});
        const auto found = distances.find({a, b});
        return found != distances.end() ? found->second : 100000;
    }
    void DestroyKitPart(LayerTexture* part) override {
        ++destroyed;
        tags.erase(part);
        delete part;
    }
    std::map<const LayerTexture*, int> tags;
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

// Templates whose groups each cover their whole area: the shirt rows 0-153
// and shorts below; the sleeves in columns 0-175 and the socks right of them.
void* TemplateBlock(bool sleeves, std::uint32_t& size) {
    LayerTemplateSource s;
    s.width = s.height = 256;
    s.base.resize(256 * 256 * 3);
    for (std::size_t i = 0; i < s.base.size(); ++i) s.base[i] = std::uint8_t(170 + i / 3 % 16 * 4);  // folds
    auto cover = [](auto inside) {
        LayerTemplateMask m;
        m.coverage.resize(256 * 256);
        for (int i = 0; i < 256 * 256; ++i) m.coverage[std::size_t(i)] = inside(i % 256, i / 256) ? 255 : 0;
        return m;
    };
    if (sleeves)
        s.groups = {{cover([](int x, int) { return x < 176; })}, {cover([](int x, int) { return x >= 176; })}};
    else
        s.groups = {{cover([](int, int y) { return y < 154; })}, {cover([](int, int y) { return y >= 154; })},
                    {cover([](int, int y) { return y < 6; })}};
    const std::vector<std::uint8_t> bytes = WriteLayerTemplate(s);
    size = std::uint32_t(bytes.size());
    void* block = Malloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

void Colour(SingleKitData& kit, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    kit = SingleKitData{};
    std::memset(kit.m_Layers, 0, sizeof kit.m_Layers);
    for (auto& group : kit.m_Layers) group[0] = LayerData{0, r, g, b};
}

TEST_F(KitChoiceTest, TheComposedKitsOfTwoTeamsInOneColourPutTheAwayTeamInItsSecondKit) {
    Colour(gMatchData.m_HomeTeam.m_Kits[TEAM_KIT_OUTFIELD_HOME], 200, 20, 30);
    Colour(gMatchData.m_HomeTeam.m_Kits[TEAM_KIT_OUTFIELD_AWAY], 250, 250, 250);
    Colour(gMatchData.m_AwayTeam.m_Kits[TEAM_KIT_OUTFIELD_HOME], 205, 25, 25);
    Colour(gMatchData.m_AwayTeam.m_Kits[TEAM_KIT_OUTFIELD_AWAY], 20, 40, 190);
    KitChoice choice;
    choice.m_pLayerFiles[0] = TemplateBlock(false, choice.m_LayerFileSizes[0]);
    choice.m_pLayerFiles[1] = TemplateBlock(true, choice.m_LayerFileSizes[1]);
    choice.ChooseKits();
    for (int pair = 0; pair < 3; ++pair) ExpectFlags(pair, 1, 0);
    // Kits apart keep their home kits.
    Colour(gMatchData.m_AwayTeam.m_Kits[TEAM_KIT_OUTFIELD_HOME], 240, 230, 20);
    choice.ChooseKits();
    for (int pair = 0; pair < 3; ++pair) ExpectFlags(pair, 1, 1);
}

}  // namespace
