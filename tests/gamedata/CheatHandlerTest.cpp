// Cheat sequences: the timing window, wrong keys, two cheats completing on
// one press, presses of no button, and the file's button names.
#include "gamedata/CheatHandler.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two cheats share their last keys: "L1 R1 Start" and "R1 Start"; a third
// starts like the first ("L1 Lup Start"); a fourth holds a name that is no
// button, a fifth a name that is no reward.
const char kCheats[] = R"(<CHEATS>
  <MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>10</MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>
  <CHEAT><NAME>WeirdWipes</NAME><SEQUENCE><KEY>L1</KEY><KEY>R1</KEY><KEY>Start</KEY></SEQUENCE></CHEAT>
  <CHEAT><NAME>Credits</NAME><SEQUENCE><KEY>R1</KEY><KEY>Start</KEY></SEQUENCE></CHEAT>
  <CHEAT><NAME>UnlimitedKOBTokens</NAME><SEQUENCE><KEY>L1</KEY><KEY>Lup</KEY><KEY>Start</KEY></SEQUENCE></CHEAT>
  <CHEAT><NAME>FarmSounds</NAME><SEQUENCE><KEY>Lup</KEY><KEY>Triangle</KEY></SEQUENCE></CHEAT>
  <CHEAT><NAME>NotAReward</NAME><SEQUENCE><KEY>Rleft</KEY><KEY>Lleft</KEY></SEQUENCE></CHEAT>
</CHEATS>)";

constexpr unsigned short L1 = 0x0004, R1 = 0x0008, START = 0x0800, LUP = 0x1000, RLEFT = 0x0080, LLEFT = 0x8000;

class CheatHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Pack = std::make_unique<testsupport::TestPack>(
            std::initializer_list<std::pair<const std::string, std::string>>{{"RewardStructure/Cheats.xml", kCheats}});
    }
    static void TearDownTestSuite() { s_Pack.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_Pack->Mounted());
        m_Handler.LoadCheats("RewardStructure/Cheats.xml");
    }

    // Feeds (time, buttons) presses; the result of each.
    std::vector<int> Feed(const std::vector<std::pair<unsigned, unsigned short>>& presses) {
        std::vector<int> results;
        for (auto [time, buttons] : presses) results.push_back(m_Handler.DetectCheatEntry(time, buttons));
        return results;
    }

    static std::unique_ptr<testsupport::TestPack> s_Pack;
    CheatHandler m_Handler;
};

std::unique_ptr<testsupport::TestPack> CheatHandlerTest::s_Pack;

TEST_F(CheatHandlerTest, FileIsRead) {
    EXPECT_EQ(m_Handler.GetMaximumDelay(), 10u);
    ASSERT_EQ(m_Handler.GetCheats().size(), 5u);
    EXPECT_EQ(m_Handler.GetCheats()[0].m_Id, RewardNames::WeirdWipes);
    EXPECT_EQ(m_Handler.GetCheats()[0].m_Keys, (std::vector<int>{L1, R1, START}));
    EXPECT_EQ(m_Handler.GetCheats()[3].m_Keys, (std::vector<int>{LUP, -1}));  // "Triangle" is no cheat button
    EXPECT_EQ(m_Handler.GetCheats()[4].m_Id, RewardNames::Invalid);
    const struct {
        const char* name;
        int mask;
    } buttons[] = {{"L2", 0x0001}, {"R2", 0x0002}, {"Rup", 0x0010}, {"Rright", 0x0020}, {"Rdown", 0x0040},
                   {"Select", 0x0100}, {"L3", 0x0200}, {"R3", 0x0400}, {"Lright", 0x2000}, {"Ldown", 0x4000},
                   {"lup", -1}, {"", -1}};
    for (const auto& b : buttons) EXPECT_EQ(CheatHandler::ButtonMask(b.name), b.mask) << b.name;
}

TEST_F(CheatHandlerTest, Sequences) {
    const int W = RewardNames::WeirdWipes, C = RewardNames::Credits, U = RewardNames::UnlimitedKOBTokens;
    struct Case {
        const char* what;
        std::vector<std::pair<unsigned, unsigned short>> presses;
        std::vector<int> results;
    } cases[] = {
        {"typed in time", {{100, L1}, {105, R1}, {115, START}}, {-1, -1, W}},
        // The gap before Start is 11: both sequences start again, and R1 is
        // then the first key of the second cheat.
        {"a gap too long", {{100, L1}, {105, R1}, {116, START}, {120, R1}, {125, START}}, {-1, -1, -1, -1, C}},
        // Lup is wrong for the first cheat, which starts again; the third
        // keeps its progress.
        {"a wrong key", {{100, L1}, {101, LUP}, {102, START}}, {-1, -1, U}},
        {"a wrong key, then typed again", {{100, L1}, {101, LUP}, {102, L1}, {103, R1}, {104, START}}, {-1, -1, -1, -1, W}},
        // R1 then Start completes both on one press: the first in file order
        // wins and every cheat starts again.
        {"two complete together", {{100, L1}, {101, R1}, {102, START}, {103, START}}, {-1, -1, W, -1}},
        // A press of no button neither advances nor resets, but it does not
        // reset the timing either.
        {"no buttons", {{100, L1}, {101, 0}, {102, R1}, {103, 0}, {104, START}}, {-1, -1, -1, -1, W}},
        // Two buttons together match no key.
        {"two buttons together", {{100, L1}, {101, R1 | START}, {102, START}}, {-1, -1, -1}},
        // An unknown button name never matches.
        {"no such button", {{100, LUP}, {101, 0xffff}}, {-1, -1}},
        {"a cheat of an unknown reward", {{100, RLEFT}, {101, LLEFT}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        m_Handler.LoadCheats("RewardStructure/Cheats.xml");
        EXPECT_EQ(Feed(c.presses), c.results) << c.what;
    }
}

TEST_F(CheatHandlerTest, NoButtonsAfterAGapStillRestarts) {
    // The timing is checked before the empty press is ignored.
    EXPECT_EQ(Feed({{100, L1}, {105, R1}, {200, 0}, {201, START}}), (std::vector<int>{-1, -1, -1, -1}));
}

TEST_F(CheatHandlerTest, MissingFileGivesNoCheats) {
    m_Handler.LoadCheats("RewardStructure/Missing.xml");
    EXPECT_TRUE(m_Handler.GetCheats().empty());
    EXPECT_EQ(m_Handler.DetectCheatEntry(1, L1), -1);
}

}  // namespace
