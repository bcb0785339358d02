#include "match/PlayerAbilities.h"
#include "match/SkillParam.h"

#include "TestMatchEnvironment.h"
#include "XmlFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads a derived-ability group made of the given definitions (the rest of
// the 20 left empty).
void LoadDefinitions(const std::string& definitions)
{
    XmlText xml("<AiAbilityStats>" + definitions + "</AiAbilityStats>");
    ASSERT_NE(xml.Root(), nullptr);
    LoadAiAbilityStats(xml.Root());
}

class PlayerAbilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < PlayerAbilities::kBaseCount; ++i) {
            raw[i] = 50;
        }
    }
    void TearDown() override { AiAbilityStats::Release(); }

    // Sets base values directly (as fractions).
    void SetBase(int id, float v) { abilities.values[id] = v; }

    TestMatchEnvironment env;
    std::uint8_t raw[PlayerAbilities::kBaseCount] = {};
    PlayerAbilities abilities{raw};
};

}  // namespace

TEST_F(PlayerAbilitiesTest, NamesAndIds)
{
    EXPECT_EQ(AiAbilityStats::AbilityIdByName("Speed"), 2);
    EXPECT_EQ(AiAbilityStats::AbilityIdByName("CrossCatching"), 25);
    EXPECT_EQ(AiAbilityStats::AbilityIdByName("Memory"), 32);
    EXPECT_EQ(AiAbilityStats::AbilityIdByName("KnockAheadAbility"), 45);
    EXPECT_EQ(AiAbilityStats::AbilityIdByName("Stamina"), -1);  // the game data's lookup starts at 1
    EXPECT_EQ(AiAbilityStats::AbilityIdByName("speed"), -1);
    EXPECT_FLOAT_EQ(abilities.Get(-1), 0.0f);
    EXPECT_FLOAT_EQ(abilities.Get(46), 0.0f);
}

TEST_F(PlayerAbilitiesTest, LevelRanges)
{
    const AbilityRange& r1 = AiAbilityStats::ms_Ranges[1];
    EXPECT_NEAR(r1.Map(50, 0), 0.15f, 1e-6f);
    EXPECT_NEAR(r1.Map(50, 3), 0.85f, 1e-6f);
    EXPECT_NEAR(r1.Map(50, 2), 0.6166667f, 1e-6f);
    float mn, mx;
    r1.AtLevel(2, mn, mx);
    EXPECT_NEAR(mn, 0.4666667f, 1e-6f);
    EXPECT_NEAR(mx, 0.7666667f, 1e-6f);

    // Handling (24) uses R1; Speed (2) R0. The difficulty applies only when asked.
    raw[24] = 50;
    raw[2] = 80;
    env.difficulty = 0;
    abilities.Compute(true);
    EXPECT_NEAR(abilities.GetBase(24), 0.15f, 1e-6f);
    EXPECT_NEAR(abilities.GetBase(2), 0.8f, 1e-6f);
    abilities.Compute(false);
    EXPECT_NEAR(abilities.GetBase(24), 0.6166667f, 1e-6f);
    env.difficulty = 4;  // the hardest setting uses the top range
    abilities.Compute(true);
    EXPECT_NEAR(abilities.GetBase(24), 0.85f, 1e-6f);

    abilities.usesMatchLevel = 1;
    env.difficulty = 3;
    EXPECT_NEAR(AiAbilityStats::SelectByMatchLevel(abilities, 24, AiAbilityStats::ms_Ranges[1]), 0.85f, 1e-6f);
    abilities.usesMatchLevel = 0;
    EXPECT_NEAR(AiAbilityStats::SelectByMatchLevel(abilities, 24, AiAbilityStats::ms_Ranges[1]), 0.6166667f, 1e-6f);
}

TEST_F(PlayerAbilitiesTest, DerivedFormulas)
{
    // 26 CopingWithMarker: weighted mean (2 a0 + a1) / 3.
    // 27 LongDistancePassing: Multiply chain.
    // 28 LongDistanceShooting: SumMinusProduct chain.
    // 29 ScoringWithFoot: both importances 0 with Add: 0.
    // 30 ScoringWithHead: four-term leading average then a Multiply.
    // 31 Safeness: built on a derived ability (recursion).
    LoadDefinitions(R"(
        <D26><Speed imp="2"/><Strength imp="1" comb="Add"/></D26>
        <D27><Speed imp="1"/><Strength imp="0" comb="Multiply"/><Agility imp="1" comb="Multiply"/></D27>
        <D28><Speed imp="0.5"/><Strength imp="1" comb="SumMinusProduct"/><Agility imp="0.5" comb="SumMinusProduct"/></D28>
        <D29><Speed imp="0"/><Strength imp="0" comb="Add"/></D29>
        <D30><Speed imp="1"/><Strength imp="1"/><Agility imp="1"/><Tackling imp="1" comb="Add"/><Finishing imp="0.5" comb="Multiply"/></D30>
        <D31><CopingWithMarker imp="1"/><Speed imp="1" comb="Add"/></D31>
    )");
    SetBase(2, 0.6f);   // Speed
    SetBase(1, 0.3f);   // Strength
    SetBase(23, 0.5f);  // Agility
    SetBase(11, 0.2f);  // Tackling
    SetBase(10, 0.8f);  // Finishing

    EXPECT_NEAR(abilities.Get(26), (2 * 0.6f + 0.3f) / 3, 1e-6f);
    // m(t) = a w + 1 - w: importance 0 changes nothing, importance 1 multiplies by a.
    EXPECT_NEAR(abilities.Get(27), 0.6f * 1.0f * 0.5f, 1e-6f);
    const float s0 = 0.6f * 0.5f, s1 = 0.3f, s2 = 0.5f * 0.5f;
    const float r1 = s0 + s1 - s0 * s1;
    EXPECT_NEAR(abilities.Get(28), r1 + s2 - r1 * s2, 1e-6f);
    EXPECT_FLOAT_EQ(abilities.Get(29), 0.0f);
    const float mean4 = (0.6f + 0.3f + 0.5f + 0.2f) / 4;
    EXPECT_NEAR(abilities.Get(30), mean4 * (0.8f * 0.5f + 0.5f), 1e-6f);
    EXPECT_NEAR(abilities.Get(31), (abilities.Get(26) + 0.6f) / 2, 1e-6f);
    EXPECT_FLOAT_EQ(abilities.Get(45), 0.0f);  // never defined
}

TEST_F(PlayerAbilitiesTest, MalformedDefinitionsAreRefusedAtLoad)
{
    LoadDefinitions(R"(
        <D26><Speed imp="1"/></D26>
        <D27><LongDistancePassing imp="1"/><Speed imp="1" comb="Add"/></D27>
        <D28><Speed imp="1"/><ScoringWithFoot imp="1" comb="Add"/></D28>
        <D29><LongDistanceShooting imp="1"/><Speed imp="1" comb="Multiply"/></D29>
        <D30><Speed imp="1"/><Strength imp="1" comb="Sideways"/></D30>
        <D31><Speed imp="1"/><Strength imp="1" comb="Add"/></D31>
    )");
    SetBase(2, 0.6f);
    SetBase(1, 0.2f);
    EXPECT_EQ(AiAbilityStats::GetDefinition(26).count, 0);  // one term
    EXPECT_EQ(AiAbilityStats::GetDefinition(27).count, 0);  // names itself
    EXPECT_EQ(AiAbilityStats::GetDefinition(28).count, 0);  // 28 -> 29 -> 28: the first is refused,
    EXPECT_EQ(AiAbilityStats::GetDefinition(29).count, 2);  // which ends the loop for the second
    EXPECT_EQ(AiAbilityStats::GetDefinition(30).count, 0);  // no rule for the second term
    EXPECT_FLOAT_EQ(abilities.Get(27), 0.0f);
    EXPECT_FLOAT_EQ(abilities.Get(28), 0.0f);
    EXPECT_NEAR(abilities.Get(31), 0.4f, 1e-6f);  // the sound one still loads

    // A missing group keeps what was loaded; more than 20 definitions are ignored.
    LoadAiAbilityStats(nullptr);
    EXPECT_NEAR(abilities.Get(31), 0.4f, 1e-6f);
    std::string many;
    for (int i = 0; i < 22; ++i) {
        many += "<D><Speed imp=\"1\"/><Strength imp=\"1\" comb=\"Add\"/></D>";
    }
    LoadDefinitions(many);
    EXPECT_NEAR(abilities.Get(45), 0.4f, 1e-6f);
    AiAbilityStats::Release();
    EXPECT_FLOAT_EQ(abilities.Get(45), 0.0f);
}

TEST_F(PlayerAbilitiesTest, SkillParams)
{
    SkillParam p;
    EXPECT_EQ(p.SkillId, -1);
    EXPECT_FLOAT_EQ(p.MaxSkill, 1.0f);
    XmlText xml(R"(<G><A VarForMinSkill="2" VarForMaxSkill="4" SkillId="Speed"/>)"
                R"(<B VarForMinSkill="9" SkillId="Speed" MaxSkill="3"/>)"
                R"(<C VarForMinSkill="1" VarForMaxSkill="3" SkillId="Nonsense" MinSkill="0.5"/></G>)");
    ASSERT_TRUE(p.Load(xml.Root()->SelectSingleNode("A")));
    EXPECT_EQ(p.SkillId, 2);
    EXPECT_FLOAT_EQ(p.MaxSkill, 1.0f);  // absent: kept
    SetBase(2, 0.5f);
    EXPECT_FLOAT_EQ(p.Evaluate(abilities), 3.0f);
    SetBase(2, 1.5f);
    EXPECT_FLOAT_EQ(p.Evaluate(abilities), 5.0f);  // not clamped

    // A missing required attribute keeps every value.
    EXPECT_FALSE(p.Load(xml.Root()->SelectSingleNode("B")));
    EXPECT_FLOAT_EQ(p.VarForMinSkill, 2.0f);
    EXPECT_FLOAT_EQ(p.MaxSkill, 1.0f);
    EXPECT_FALSE(p.Load(nullptr));

    // An unknown ability evaluates as ability 0.
    ASSERT_TRUE(p.Load(xml.Root()->SelectSingleNode("C")));
    EXPECT_EQ(p.SkillId, -1);
    EXPECT_FLOAT_EQ(p.MinSkill, 0.5f);
    EXPECT_FLOAT_EQ(p.Evaluate(abilities), 1.0f);
}
