// Formation files and the formation of a team: the catalogue's reading and
// its limits, place tables, position codes, width factors and sides.
#include "TeamFixture.h"

#include <sstream>

using namespace teamtest;

namespace {

// Every formation has four defenders and ten outfield players: midfield cycles 2, 3, 4 while
// attack falls 4, 3, 2. From the fourth on they repeat, so a count above three gives duplicates.
std::string FormationsXml(int count) {
    std::ostringstream x;
    x << "<FORMATIONS>";
    for (int i = 0; i < count; ++i)
        x << "<FORMATION><DEFENCE>4</DEFENCE><MIDFIELD>" << (i % 3 + 2) << "</MIDFIELD><ATTACK>" << (4 - i % 3)
          << "</ATTACK></FORMATION>";
    x << "</FORMATIONS>";
    return x.str();
}

// The flag list is written as given and never matched to size, so a caller can write a sixth flag
// or a bad one. The extra text goes in before FLAGS, which lets the stack elements be present or
// missing one by one.
std::string Sub(int third, int size, const std::string& extra, const std::vector<int>& flags) {
    std::ostringstream x;
    x << "<SUBFORMATION><THIRD>" << third << "</THIRD><SIZE>" << size << "</SIZE>" << extra << "<FLAGS>";
    for (int f : flags) x << "<FLAG>" << f << "</FLAG>";
    x << "</FLAGS></SUBFORMATION>";
    return x.str();
}

class FormationTest : public TeamTest {
protected:
    // Index i's position code, width factor and side in the home team's formation.
    void ExpectIndex(int index, int code, float width, int side) {
        const FormationSettings& f = Home().GetFormation();
        EXPECT_EQ(f.GetPositionCode(index), code) << "index " << index;
        EXPECT_FLOAT_EQ(f.GetWidthFactor(index), width) << "index " << index;
        EXPECT_EQ(f.GetSide(index), side) << "index " << index;
    }
    // The sheet has to be filled before SetTeam, which builds the team's formation from it. A
    // later call replaces whatever sub-formation a test had set.
    void SetHomeFormation(int d, int m, int a) {
        MakeSheet(gMatchData.m_HomeTeam, 1, d, m, a, Squad442(), 100);
        Home().SetTeam(&gMatchData.m_HomeTeam);
    }
};

TEST_F(FormationTest, ShippedFilesHoldTheEightFormationsAndADefaultForEveryLine) {
    const int formations[8][3] = {{4, 4, 2}, {4, 3, 3}, {4, 5, 1}, {3, 5, 2}, {3, 4, 3}, {5, 3, 2}, {5, 4, 1}, {4, 2, 4}};
    for (const auto& f : formations) {
        // An assertion that stops the test, as a missing formation would make the checks of its
        // lines pointless.
        ASSERT_NE(gFormationCatalogue.FindFormation(f[0], f[1], f[2]), nullptr) << f[0] << f[1] << f[2];
        for (int third = 0; third < 3; ++third) {
            const SubFormation* s = gFormationCatalogue.FindDefaultSubFormation(third, f[third]);
            ASSERT_NE(s, nullptr) << "third " << third << " size " << f[third];
            // A line's used slots come first and hold 0, the rest hold 255: a line of four reads 0
            // 0 0 0 255, a line of two 0 0 255 255 255.
            for (int i = 0; i < 5; ++i) EXPECT_EQ(s->m_Flags[i], i < f[third] ? 0 : 255);
        }
    }
    // 2-4-4 also adds up to ten, so only its absence from the catalogue gives null; no nearest
    // match is offered.
    EXPECT_EQ(gFormationCatalogue.FindFormation(2, 4, 4), nullptr);
}

TEST_F(FormationTest, FourFourTwoAndFiveThreeTwoCodesWidthsAndSides) {
    SetHomeFormation(4, 4, 2);
    // Defence at places 0, 1, 3, 4; midfield likewise; attack at 1 and 3.
    const int places[11] = {-1, 0, 1, 3, 4, 5, 6, 8, 9, 11, 13};
    // A place is five times the third plus the position in the line, so the last forward, at 3 in
    // third 2, has 13. The keeper has no place and gives -1.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(Home().GetFormation().FindPlace(i), places[i]) << i;
    ExpectIndex(0, 0, 1.0f, 1);
    ExpectIndex(1, 3, 0.9f, 0);
    ExpectIndex(2, 1, 0.95f, 0);
    ExpectIndex(3, 1, 0.95f, 2);
    ExpectIndex(4, 3, 0.9f, 2);
    ExpectIndex(5, 8, 0.9f, 0);
    ExpectIndex(6, 5, 0.95f, 0);
    ExpectIndex(9, 10, 0.95f, 0);
    ExpectIndex(10, 10, 0.95f, 2);
    // Index 10 is the last player; one past him gives -1 instead of a code.
    EXPECT_EQ(Home().GetFormation().GetPositionCode(11), -1);

    // Defence flags 2 2 2 2: the inner right place becomes the sweeper's.
    SubFormation sweeper{0, 4, {2, 2, 2, 2, 255}, -1, -1};
    // The sub-formation need not belong to the catalogue: this one is a local, put in for the
    // defence.
    EXPECT_TRUE(Home().GetFormation().SetSubFormation(&sweeper, 0));
    // The code depends on place as well as flag. Going from flag 0 to 2, index 2 keeps code 1,
    // index 3 goes from 1 to 4 and index 1 from 3 to 2.
    EXPECT_EQ(Home().GetFormation().GetPositionCode(2), 1);
    EXPECT_EQ(Home().GetFormation().GetPositionCode(3), 4);
    EXPECT_EQ(Home().GetFormation().GetPositionCode(1), 2);

    SetHomeFormation(5, 3, 2);
    ExpectIndex(1, 3, 0.9f, 0);
    ExpectIndex(2, 1, 0.95f, 0);
    ExpectIndex(3, 1, 1.0f, 1);
    ExpectIndex(4, 1, 0.95f, 2);
    ExpectIndex(5, 3, 0.9f, 2);
    // In 4-4-2 index 6 had the same place and code but a width of 0.95, so the width also depends
    // on the line's size.
    ExpectIndex(6, 5, 0.9f, 0);  // midfield of three at places 1-3
    ExpectIndex(7, 5, 1.0f, 1);
    ExpectIndex(9, 10, 0.95f, 0);
    ExpectIndex(10, 10, 0.95f, 2);
    // Walking the attack gives the two forwards, then the end.
    gIsOutGame = true;
    // The walk starts from -1, and the same variable must be handed to each call for it to move
    // on.
    int cursor = -1;
    EXPECT_EQ(Home().GetFormation().NextPlayerInThird(2, cursor), 109);
    EXPECT_EQ(Home().GetFormation().NextPlayerInThird(2, cursor), 110);
    EXPECT_EQ(Home().GetFormation().NextPlayerInThird(2, cursor), -1);
}

TEST_F(FormationTest, StoredCodesAndMissingFormationsFallBack) {
    // SetHomeFormation is not used here because the stored flags must be changed between filling
    // the sheet and SetTeam.
    MakeSheet(gMatchData.m_HomeTeam, 1, 4, 4, 2, Squad442(), 100);
    const std::uint8_t fullBacks[5] = {1, 0, 0, 1, 255};
    SubFormationCode::Copy(gMatchData.m_HomeTeam.m_FormationFlags[0], fullBacks);
    const std::uint8_t unknown[5] = {2, 1, 1, 2, 255};
    SubFormationCode::Copy(gMatchData.m_HomeTeam.m_FormationFlags[1], unknown);
    Home().SetTeam(&gMatchData.m_HomeTeam);
    const FormationSettings& f = Home().GetFormation();
    EXPECT_EQ(f.GetPositionCode(1), 2);  // the stored full-back code is found
    // No midfield of four has the flags 2 1 1 2, so the default is taken; the pointers match
    // because the settings refer to the catalogue's own entry.
    EXPECT_EQ(f.GetSubFormation(1), gFormationCatalogue.FindDefaultSubFormation(1, 4));
    EXPECT_EQ(f.GetPositionCode(5), 8);

    // A formation the catalogue lacks takes the catalogue's first.
    gMatchData.m_HomeTeam.m_Defenders = 2;
    // The sheet now asks for 2-4-2, which matches no entry.
    Home().SetTeam(&gMatchData.m_HomeTeam);
    EXPECT_EQ(Home().GetFormation().GetFormation(), gFormationCatalogue.GetFormation(0));
    EXPECT_EQ(Home().GetFormation().GetPositionCode(10), 10);

    // In the front end a new formation is written into the sheet.
    gIsOutGame = true;
    Home().GetFormation().SetFormation(gFormationCatalogue.FindFormation(5, 3, 2));
    EXPECT_EQ(gMatchData.m_HomeTeam.m_Defenders, 5);
    // A midfield of three uses slots 0 to 2, so slot 2 holds a flag and slot 3 is marked unused.
    EXPECT_EQ(gMatchData.m_HomeTeam.m_FormationFlags[1][2], 0);
    EXPECT_EQ(gMatchData.m_HomeTeam.m_FormationFlags[1][3], 255);
    // The keeper answers 1 although the default flags written for the outfield players are 0.
    EXPECT_EQ(gMatchData.m_HomeTeam.GetFormationFlag(0), 1);
    EXPECT_EQ(gMatchData.m_HomeTeam.GetFormationFlag(10), 0);
}

TEST_F(FormationTest, AdjacentFormationsAndSubFormationsWrap) {
    const FormationCatalogue& c = gFormationCatalogue;
    const Formation* first = c.GetFormation(0);
    const Formation* last = c.GetFormation(c.GetFormationCount() - 1);
    EXPECT_EQ(c.GetAdjacentFormation(last, true), first);
    EXPECT_EQ(c.GetAdjacentFormation(first, false), last);
    EXPECT_EQ(c.GetAdjacentFormation(first, true), c.GetFormation(1));
    // Entries are recognised by address, not by content: this equals the shipped 4-4-2 but is no
    // element of the catalogue, so it has no neighbour.
    Formation stranger{4, 4, 2};
    EXPECT_EQ(c.GetAdjacentFormation(&stranger, true), nullptr);

    // The three defences of four, in file order, and round again.
    const SubFormation* a = c.FindDefaultSubFormation(0, 4);
    const SubFormation* b = c.GetNextSubFormation(a);
    const SubFormation* d = c.GetNextSubFormation(b);
    ASSERT_NE(b, a);
    ASSERT_NE(d, b);
    // This also proves that d is a third entry: if it were a again, the next one would be b.
    EXPECT_EQ(c.GetNextSubFormation(d), a);
    EXPECT_EQ(c.GetPreviousSubFormation(a), d);
    for (const SubFormation* s : {a, b, d}) EXPECT_TRUE(s->m_Third == 0 && s->m_Size == 4);
    SubFormation copy = *a;
    EXPECT_EQ(c.GetAdjacentSubFormation(&copy, true), nullptr);
}

TEST(FormationCatalogue, ReadingStaysWithinItsArraysAndKeepsStackRangesPerElement) {
    std::string subs = "<SUBFORMATIONS>";
    subs += Sub(0, 4, "<STACKSTART>3</STACKSTART><STACKEND>4</STACKEND>", {0, 1, 1, 0});
    subs += Sub(0, 4, "<STACKEND>7</STACKEND>", {1, 1, 1, 1});      // no start of its own
    subs += Sub(0, 4, "<STACKSTART>2</STACKSTART>", {2, 2, 2, 2});  // a start without an end
    subs += Sub(1, 5, "", {0, 1, 2, 1, 0, 2});                      // a sixth flag
    subs += Sub(1, 3, "", {0, 3, 0});                               // no such flag
    subs += Sub(4, 3, "", {0, 0, 0});                               // no such third
    // With the four good entries above these make 46, more than the catalogue holds, so the count
    // must stop at its limit.
    for (int i = 0; i < 42; ++i) subs += Sub(2, 2, "", {0, 0});
    subs += "</SUBFORMATIONS>";
    std::string formations = FormationsXml(9);
    // Six defenders exceed the five places of a line. Standing first, the bad entry shows that
    // reading goes on after it and that it takes up no slot.
    formations.insert(formations.find("<FORMATION>"),
                      "<FORMATION><DEFENCE>6</DEFENCE><MIDFIELD>2</MIDFIELD><ATTACK>2</ATTACK></FORMATION>");
    testsupport::TestPack pack({{"formations/Formations.xml", formations}, {"formations/SubFormations.xml", subs}});
    ASSERT_TRUE(pack.Mounted());
    FormationCatalogue c;
    c.LoadFormations();
    c.LoadSubFormations();

    EXPECT_EQ(c.GetFormationCount(), FormationCatalogue::kMaxFormations);
    EXPECT_EQ(c.GetSubFormationCount(), FormationCatalogue::kMaxSubFormations);
    const SubFormation* s = c.GetSubFormation(0);
    EXPECT_EQ(s->m_StackStart, 3);
    EXPECT_EQ(s->m_StackEnd, 4);
    // The start of 3 read for the entry before must not carry over.
    EXPECT_EQ(c.GetSubFormation(1)->m_StackStart, -1);
    EXPECT_EQ(c.GetSubFormation(1)->m_StackEnd, 7);
    // The two halves are not treated alike: an end without a start is kept, as the 7 above, but a
    // start without an end is dropped.
    EXPECT_EQ(c.GetSubFormation(2)->m_StackStart, -1);
    EXPECT_EQ(c.GetSubFormation(2)->m_StackEnd, -1);
    const std::uint8_t five[5] = {0, 1, 2, 1, 0};
    // The sixth flag is cut off and the entry kept, while a flag of 3 costs the midfield of three
    // its whole entry.
    EXPECT_NE(c.FindSubFormation(1, five), nullptr);
    EXPECT_EQ(c.FindDefaultSubFormation(1, 3), nullptr);
    EXPECT_EQ(c.GetSubFormation(4)->m_Third, 2);  // the bad ones were left out
    EXPECT_EQ(c.FindFormation(6, 2, 2), nullptr);
}

TEST(FormationCatalogue, MissingFilesLeaveItEmpty) {
    // An unrelated file lets the pack mount while both formation paths are missing.
    testsupport::TestPack pack({{"other/File.xml", "<X/>"}});
    ASSERT_TRUE(pack.Mounted());
    FormationCatalogue c;
    c.LoadFormations();
    c.LoadSubFormations();
    EXPECT_EQ(c.GetFormationCount(), 0);
    EXPECT_EQ(c.FindDefaultSubFormation(0, 4), nullptr);
    EXPECT_EQ(c.GetAdjacentFormation(c.GetFormation(0), true), nullptr);
}

TEST(SubFormationCode, CopyCompareAndOptionBytes) {
    std::uint8_t code[5] = {2, 0, 1, 0, 255};
    // Copying a code onto itself must leave it unchanged.
    SubFormationCode::Copy(code, code);
    std::uint8_t other[5];
    SubFormationCode::Copy(other, code);
    EXPECT_TRUE(SubFormationCode::Equals(code, other));
    // The fifth byte counts in the comparison even when it only marks an unused slot.
    other[4] = 0;
    EXPECT_FALSE(SubFormationCode::Equals(code, other));
    EXPECT_EQ(SubFormationCode::GetTeamOptionByte(code, 2), 1);
    // Outside 0 to 4 the answer is 2, with no read beyond the array.
    EXPECT_EQ(SubFormationCode::GetTeamOptionByte(code, 5), 2);
    EXPECT_EQ(SubFormationCode::GetTeamOptionByte(code, -1), 2);
}

}  // namespace
