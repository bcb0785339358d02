// The open-play tunables as the built demo disc holds them, and the
// formation noise's guard against a missing maximum.
#include "matchai/team/PrMarker.h"
#include "foundation/XmlNode.h"
#include "gamedata/WorldFixture.h"
#include "match/AiTunables.h"
#include "match/XmlFixture.h"
#include "matchai/team/openplay/FormationNoise.h"
#include "matchai/team/openplay/FormationThird.h"
#include "matchai/team/openplay/OpenPlayTunables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks the tuning data in two passes over the disc, then the noise code on small XML texts. In
// the first pass, checkers registered in place of the real loaders are run by LoadAll and write
// what they find into these two lists, which are file-wide because a checker receives only its XML
// group. The second pass clears the registry, registers the real loaders and checks the values
// they leave in static tables. The registry is shared by the whole process, so it is cleared
// before each pass and at the end.
std::vector<std::string> s_missing;
std::vector<std::string> s_groups;

// Notes the group before looking at it, so a checker called with a null group still counts as run.
// A null group reports each of its keys as missing, in the form "FormationNoise/m_fMaxNoise".
void Expect(const XmlNode* group, const char* name, const std::vector<std::string>& keys)
{
    s_groups.push_back(name);
    for (const std::string& k : keys) {
        if (group == nullptr || group->SelectSingleNode(k.c_str()) == nullptr) {
            s_missing.push_back(std::string(name) + "/" + k);
        }
    }
}

// Builds 2 shapes * 3 kinds * (5 + 3) lines = 48 keys, such as "DefLine0_Defend_Balanced". DefLine
// counts from 0 to 4, but ZoneLine from 1 to 3.
std::vector<std::string> DefensiveLineKeys()
{
    std::vector<std::string> keys;
    for (const char* shape : {"Defend", "Attack"}) {
        for (const char* kind : {"Balanced", "AllOutAttack", "AllOutDefend"}) {
            char key[64];
            for (int i = 0; i < 5; ++i) {
                std::snprintf(key, sizeof key, "DefLine%d_%s_%s", i, shape, kind);
                keys.push_back(key);
            }
            for (int i = 1; i <= 3; ++i) {
                std::snprintf(key, sizeof key, "ZoneLine%d_%s_%s", i, shape, kind);
                keys.push_back(key);
            }
        }
    }
    return keys;
}

// The order matters: the index into this array is also passed to FormationThird::GetNumInLine, so
// moving an entry would put the wrong name on a failed sum.
const char* const kNumInLine[6] = {
    "AllOutAttack_FullAttack",  "AllOutAttack_NormalAttack", "AllOutDefend_FullDefend",
    "AllOutDefend_NormalDefend", "NormalStrategy_FullAttack", "NormalStrategy_FullDefend",
};

std::vector<std::string> FormationThirdKeys()
{
    std::vector<std::string> keys;
    for (const char* k : kNumInLine) {
        for (const char* third : {"Defence", "Midfield", "Attack"}) {
            keys.push_back(std::string("NumInLine_") + k + "_" + third);
        }
    }
    return keys;
}

void CheckDefensiveLine(const XmlNode* g) { Expect(g, "DefensiveLineUtil", DefensiveLineKeys()); }
void CheckFormationThird(const XmlNode* g) { Expect(g, "FormationThird", FormationThirdKeys()); }
void CheckNoise(const XmlNode* g)
{
    Expect(g, "FormationNoise",
           {"m_fMaxNoise", "m_fNoiseIncrement", "m_fMaxXNoiseProportionOfThirdWidth",
            "m_fMaxZNoiseProportionOfCorridorWidth"});
}
// Not done through Expect, because these values are attributes of one ForgetTime node and not
// child nodes of the group.
void CheckMentalMap(const XmlNode* g)
{
    s_groups.push_back("MentalMap");
    const XmlNode* forget = g != nullptr ? g->SelectSingleNode("ForgetTime") : nullptr;
    for (const char* a : {"VarForMinSkill", "VarForMaxSkill", "SkillId"}) {
        if (forget == nullptr || forget->GetAttribute(a) == nullptr) {
            s_missing.push_back(std::string("MentalMap/ForgetTime/") + a);
        }
    }
}
// Counts the children of RatingRanges whatever their names; more than five also pass. A missing
// group or node is reported as "0 of 5".
void CheckRanges(const XmlNode* g, const char* name)
{
    s_groups.push_back(name);
    const XmlNode* ranges = g != nullptr ? g->SelectSingleNode("RatingRanges") : nullptr;
    int n = 0;
    for (const XmlNode* c = ranges != nullptr ? ranges->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
        ++n;
    }
    if (n < 5) {
        s_missing.push_back(std::string(name) + "/RatingRanges (" + std::to_string(n) + " of 5)");
    }
}
void CheckAttacking(const XmlNode* g) { CheckRanges(g, "AttackingAttackingnessAssessment"); }
void CheckDefensive(const XmlNode* g) { CheckRanges(g, "DefensiveAttackingnessAssessment"); }

}  // namespace

TEST(OpenPlayTunables, TheBuiltDiscHoldsEveryKey)
{
    worldtest::MountedDisc disc(worldtest::DemoDiscDir());
    ASSERT_TRUE(disc.Mounted()) << worldtest::DemoDiscDir();

    // Every key, as the disc's files hold them.
    s_missing.clear();
    // Both lists outlive the test, so a repeated run in the same process would otherwise count
    // twelve groups.
    s_groups.clear();
    AiTunables::ClearForTests();
    RegisterTunables("DefensiveLineUtil", CheckDefensiveLine);
    RegisterTunables("FormationThird", CheckFormationThird);
    RegisterTunables("FormationNoise", CheckNoise);
    RegisterTunables("MentalMap", CheckMentalMap);
    RegisterTunables("AttackingAttackingnessAssessment", CheckAttacking);
    RegisterTunables("DefensiveAttackingnessAssessment", CheckDefensive);
    AiTunables::LoadAll();
    // A checker that never ran would leave nothing in s_missing and look like success; the count
    // of six rules that out.
    EXPECT_EQ(s_groups.size(), 6u);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(s_missing.empty()) << s_missing.front();

    // The real loaders, registered as the start-up list does: ten outfield
    // players in every strategy and mode, and some noise.
    AiTunables::ClearForTests();
    RegisterOpenPlayTunables();
    EXPECT_EQ(AiTunables::GetCount(), 7);
    AiTunables::LoadAll();
    // The marker's movement factors, the two without built-in values too.
    EXPECT_FLOAT_EQ(PrMarker::ms_Tunables.markSpeed, 0.8f);
    EXPECT_FLOAT_EQ(PrMarker::ms_Tunables.pwbMarkerFactor, 1.2f);
    EXPECT_FLOAT_EQ(PrMarker::ms_Tunables.toCrab2, 0.25f);
    EXPECT_FLOAT_EQ(PrMarker::ms_Tunables.fromCrab2, 0.5625f);
    EXPECT_FLOAT_EQ(PrMarker::ms_Tunables.first2, 0.625f * 0.625f);
    for (int k = 0; k < 6; ++k) {
        int sum = 0;
        for (int t = 0; t < 3; ++t) {
            sum += FormationThird::GetNumInLine(k, t);
        }
        // For each k the three thirds must share out exactly ten players, for example 4 + 4 + 2.
        EXPECT_EQ(sum, 10) << kNumInLine[k];
    }
    EXPECT_GT(FormationNoise::ms_Params.maxNoise, 0.0f);
    EXPECT_FLOAT_EQ(FormationNoise::ms_Params.invMaxNoise * FormationNoise::ms_Params.maxNoise, 1.0f);
    AiTunables::ClearForTests();
}

TEST(FormationNoise, StaysWithinItsRangeAndIsOffWithoutAMaximum)
{
    // A maximum of 0.5 and a step of 0.1: the values never leave [0, 0.5).
    XmlText xml("<FormationNoise><m_fMaxNoise>0.5</m_fMaxNoise><m_fNoiseIncrement>0.1</m_fNoiseIncrement>"
                "<m_fMaxXNoiseProportionOfThirdWidth>0.1</m_fMaxXNoiseProportionOfThirdWidth>"
                "<m_fMaxZNoiseProportionOfCorridorWidth>0.15</m_fMaxZNoiseProportionOfCorridorWidth>"
                "</FormationNoise>");
    // Load fills the static ms_Params, so it affects every FormationNoise object, including those
    // made earlier.
    FormationNoise::Load(xml.Root());
    FormationNoise noise;
    for (int i = 0; i < 200; ++i) {
        // Fresh runs at 0, 50, 100 and 150, with 49 steps after each. Steps of a full 0.1 in one
        // direction would add up to 4.9, far past the 0.5 limit, so the run is long enough to
        // reach the ends of the range.
        if (i % 50 == 0) {
            noise.Fresh();
        } else {
            noise.Step();
        }
        for (float v : {noise.x, noise.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 0.5f);
        }
        // Along the pitch within the allowed share of the lines' span.
        EXPECT_LE(std::fabs(noise.OffsetX(0, 40.0f)), 40.0f * 0.5f * 0.1f);
    }

    // No maximum (missing, zero or negative): no noise and no division by it.
    for (const char* text : {"<FormationNoise/>", "<FormationNoise><m_fMaxNoise>0</m_fMaxNoise></FormationNoise>",
                             "<FormationNoise><m_fMaxNoise>-1</m_fMaxNoise></FormationNoise>"}) {
        XmlText none(text);
        FormationNoise::Load(none.Root());
        // The maximum must be stored as exactly 0 even when the text says -1.
        EXPECT_EQ(FormationNoise::ms_Params.maxNoise, 0.0f) << text;
        // The same object is used again, still holding values drawn under the 0.5 maximum. Both
        // ways of changing it run before the offsets are read, and a NaN from a division by zero
        // would fail the comparisons with 0.
        noise.Fresh();
        noise.Step();
        for (int third = 0; third < 3; ++third) {
            EXPECT_EQ(noise.OffsetX(third, 40.0f), 0.0f) << text;
        }
        EXPECT_EQ(noise.OffsetZ(8.0f), 0.0f) << text;
    }
    FormationNoise::Load(nullptr);
}
