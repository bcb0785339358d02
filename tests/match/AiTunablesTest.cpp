/*
 * Checks that loaders registered under a group name are each called once, with the group's node
 * from the earliest file that has it, or with null when none does. The fixture registers three
 * loaders that note their calls in s_calls. LoadFromRoots then takes one root per file, in file
 * order. The registry is shared by all tests, so it is cleared before and after each one.
 */
#include "match/AiTunables.h"

#include "foundation/XmlNode.h"
#include "XmlFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What each test loader was called with.
std::map<std::string, std::vector<std::string>> s_calls;

template <int N>
void Loader(const XmlNode* node);

const char* const kGroupNames[] = {"GroupA", "GroupB", "GroupC"};

// A loader receives just the node, so the template number is what ties a call to its group name.
// "?" marks a node without the from attribute.
template <int N>
void Loader(const XmlNode* node)
{
    const XmlNode* from = node != nullptr ? node->GetAttribute("from") : nullptr;
    s_calls[kGroupNames[N]].push_back(node == nullptr ? "null" : (from != nullptr ? from->AttributeValue() : "?"));
}

class AiTunablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AiTunables::ClearForTests();
        s_calls.clear();
        RegisterTunables("GroupA", Loader<0>);
        RegisterTunables("GroupB", Loader<1>);
        RegisterTunables("GroupC", Loader<2>);
    }
    void TearDown() override { AiTunables::ClearForTests(); }
};

}  // namespace

TEST_F(AiTunablesTest, EachLoaderOnceAndTheEarlierFileWins)
{
    // GroupA is in files 3 and 9, GroupB only in file 17, GroupC nowhere.
    std::vector<std::unique_ptr<XmlText>> docs;
    const XmlNode* roots[AiTunables::kFileCount] = {};
    for (int f = 0; f < AiTunables::kFileCount; ++f) {
        std::string body;
        if (f == 2 || f == 8) {
            body += "<GroupA from=\"file" + std::to_string(f + 1) + "\"/>";
        }
        if (f == 16) {
            body += "<Other/><GroupB from=\"file17\"/>";
        }
        // docs owns the parsed texts, so the root pointers taken from them stay valid until
        // loading is done.
        docs.push_back(std::make_unique<XmlText>("<ROOT>" + body + "</ROOT>"));
        roots[f] = f == 5 ? nullptr : docs.back()->Root();  // file 6 could not be read
    }
    AiTunables::LoadFromRoots(roots);
    // The whole list is compared, so a second call from file 9 would fail here too.
    EXPECT_EQ(s_calls["GroupA"], std::vector<std::string>{"file3"});
    EXPECT_EQ(s_calls["GroupB"], std::vector<std::string>{"file17"});
    EXPECT_EQ(s_calls["GroupC"], std::vector<std::string>{"null"});
}

TEST_F(AiTunablesTest, RegistryKeepsOrderAndTheFileTable)
{
    ASSERT_EQ(AiTunables::GetCount(), 3);
    EXPECT_STREQ(AiTunables::GetEntry(1).name, "GroupB");
    EXPECT_STREQ(AiTunables::kFiles[0], "Ai/AiAbilityStats.xml");
    EXPECT_STREQ(AiTunables::kFiles[10], "Ai/cornerzones.xml");
    EXPECT_STREQ(AiTunables::kFiles[16], "Ai/RefAssessment.xml");
    AiTunables::RegisterServiceGroups();
    // Service groups are appended after the three already registered, so their first entry is at
    // index 3.
    EXPECT_STREQ(AiTunables::GetEntry(3).name, "AiAbilityStats");
}
