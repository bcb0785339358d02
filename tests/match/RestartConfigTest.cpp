// Restart zones, the routine index and the match-start settings, on zone
// and index files compiled into a test pack.
#include "foundation/BackgroundFileLoad.h"
#include "match/AiClassRegistry.h"
#include "match/AiRandom.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "matchai/team/RestartZipZones.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace AiClassId;

const char* const kThrowIns =
    "<ZONES><NUM_ZONES value=\"3\"/>"
    "<ZONE1><TopX value=\"0\"/><BottomX value=\"0.2\"/></ZONE1>"
    "<ZONE2><TopX value=\"0.2\"/><BottomX value=\"0.6\"/></ZONE2>"
    "<ZONE3><TopX value=\"0.6\"/><BottomX value=\"1\"/></ZONE3></ZONES>";

// Builds one section of the routine index. count and files are separate so that a section can
// claim more routines than it lists, and a null count leaves NUMBERAVAILABLE out. File names count
// from 0: CORNERS with 3 files lists CORNERS0.xml to CORNERS2.xml.
std::string Section(const char* name, const char* count, int files)
{
    std::string s = std::string("<") + name + ">";
    if (count != nullptr) s += std::string("<NUMBERAVAILABLE>") + count + "</NUMBERAVAILABLE>";
    s += "<FILES>";
    for (int i = 0; i < files; ++i) s += "<FILE>" + std::string(name) + std::to_string(i) + ".xml</FILE>";
    return s + "</FILES></" + name + ">";
}

// Gives each test its own pitch and SetPieceConfig and the same random seed, so drawn routines and
// positions repeat from run to run. Tests that read files mount a TestPack of their own.
class SetPieceConfigTest : public ::testing::Test {
protected:
    // LoadZones scales its fractions by the pitch's length and width, so the pitch has to exist
    // before zones are read.
    void SetUp() override
    {
        Pitch::Create(1.0f);
        config = SetPieceConfig::Create();
        AiRandom::SeedGlobals(7);
    }
    void TearDown() override
    {
        SetPieceConfig::Destroy();
        Pitch::Destroy();
    }

    // Asks until the index is in; the first answer is always "loading".
    SetPieceConfig::RoutinePick Pick(int state, int zone, std::int16_t& choice, std::string& name)
    {
        // Holds only while the index has not been asked for yet. A second Pick in the same test
        // would fail here, so later questions call PickRoutineFile directly.
        EXPECT_EQ(config->PickRoutineFile(state, zone, choice, name), SetPieceConfig::ROUTINE_LOADING);
        // The pack reads on its own thread: a busy machine may take a while, so
        // the wait is in time (up to 20 s), not a count of tries.
        for (int frame = 0; frame < 20000; ++frame) {
            const SetPieceConfig::RoutinePick pick = config->PickRoutineFile(state, zone, choice, name);
            if (pick != SetPieceConfig::ROUTINE_LOADING) return pick;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // This does not stop the test by itself; a caller that needs the index checks the returned
        // ROUTINE_LOADING.
        ADD_FAILURE() << "the index never arrived";
        return SetPieceConfig::ROUTINE_LOADING;
    }

    // Borrowed: the object is made and released through SetPieceConfig::Create and Destroy.
    SetPieceConfig* config = nullptr;
};

TEST_F(SetPieceConfigTest, ZonesAreReadAsFractionsAndSeenAlongTheAttack)
{
    // 40 free-kick zones claimed: the count is cut to 30; zones the file does
    // not hold read 0 for every key.
    std::string freeKicks = "<ZONES><NUM_ZONES value=\"40\"/>"
                            "<ZONE1><TopX value=\"0.25\"/><TopZ value=\"-0.5\"/><BottomX value=\"0.5\"/>"
                            "<BottomZ value=\"0\"/></ZONE1></ZONES>";
    testsupport::TestPack pack({{"ai/ThrowInZones.xml", kThrowIns}, {"ai/freekickzones.xml", freeKicks}});
    ASSERT_TRUE(pack.Mounted());
    config->LoadZones();
    const float length = Pitch::Instance()->length;
    ASSERT_NEAR(length, 103.8f, 0.1f);
    EXPECT_EQ(config->throwInZoneCount, 3);
    // The array counts from 0 and the zone numbers from 1, so throwInZones[1] is ZONE2.
    EXPECT_FLOAT_EQ(config->throwInZones[1].bottomX, 0.6f * length);
    // 30 / 103.8 is about 0.29, inside 0.2..0.6. The flag turns the position round, so -30 with
    // true lands in the same zone; with false it lies in none and falls back to 1.
    EXPECT_EQ(config->ThrowInZoneAt(Vec4{30.0f, 0.0f, 0.0f, 1.0f}, false), 2);
    EXPECT_EQ(config->ThrowInZoneAt(Vec4{-30.0f, 0.0f, 0.0f, 1.0f}, true), 2);
    EXPECT_EQ(config->ThrowInZoneAt(Vec4{-30.0f, 0.0f, 0.0f, 1.0f}, false), 1);  // in no zone
    EXPECT_EQ(config->ThrowInZoneAt(Vec4{90.0f, 0.0f, 0.0f, 1.0f}, false), 3);

    EXPECT_EQ(config->freeKickZoneCount, SetPieceConfig::kMaxFreeKickZones);
    EXPECT_FLOAT_EQ(config->freeKickZones[0].topZ, -0.5f * Pitch::Instance()->width);
    EXPECT_EQ(config->freeKickZones[29].bottomX, 0.0f);
    // Zone 1 covers about 26 to 52 in x and only negative z, so it holds this point. The next
    // check also gets 1, but as the fallback: the answer alone does not tell the two apart.
    EXPECT_EQ(config->FreeKickZoneAt(Vec4{40.0f, 0.0f, -10.0f, 1.0f}, false), 1);
    EXPECT_EQ(config->FreeKickZoneAt(Vec4{40.0f, 0.0f, 10.0f, 1.0f}, false), 1);  // z outside zone 1: none
    // The centre spot lies in zone 2, the empty rectangle at the origin.
    EXPECT_EQ(config->FreeKickZoneAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, false), 2);
}

TEST_F(SetPieceConfigTest, WithoutZoneFilesEveryPositionIsZoneOne)
{
    // The pack mounts but holds neither zone file, so the counts below come from files that could
    // not be found, not from a failed mount.
    testsupport::TestPack pack({{"other.txt", "x"}});
    ASSERT_TRUE(pack.Mounted());
    config->LoadZones();
    EXPECT_EQ(config->freeKickZoneCount, 0);
    EXPECT_EQ(config->throwInZoneCount, 0);
    EXPECT_EQ(config->FreeKickZoneAt(Vec4{20.0f, 0.0f, 5.0f, 1.0f}, false), 1);
    EXPECT_EQ(config->ThrowInZoneAt(Vec4{-20.0f, 0.0f, 5.0f, 1.0f}, true), 1);
}

TEST_F(SetPieceConfigTest, ARoutineIsDrawnOnceAndKeptForTheRetake)
{
    const std::string index = "<SETPIECES>" + Section("CORNERS", "3", 3) + Section("FREEKICKZONE2", "2", 2) + "</SETPIECES>";
    testsupport::TestPack pack({{"ai/setpieces.xml", index}});
    ASSERT_TRUE(pack.Mounted());

    std::int16_t choice = -1;
    std::string name;
    // choice goes in as -1, nothing stored yet, and comes back as the drawn index, which a retake
    // passes in again.
    ASSERT_EQ(Pick(GSCORNER, 0, choice, name), SetPieceConfig::ROUTINE_FILE);
    ASSERT_GE(choice, 0);
    ASSERT_LT(choice, 3);
    EXPECT_EQ(name, "CORNERS" + std::to_string(choice) + ".xml");
    EXPECT_EQ(config->GetIndexState(), 2);

    // A retaken restart with the stored choice 2 gets the third file
    // without a draw.
    choice = 2;
    // A copy of the generator's state. Had the call drawn a number, the generator's next number
    // would no longer match the next one from the copy.
    const AiRandom before = AiRandom::gIntegers;
    EXPECT_EQ(config->PickRoutineFile(GSCORNER, 0, choice, name), SetPieceConfig::ROUTINE_FILE);
    EXPECT_EQ(name, "CORNERS2.xml");
    EXPECT_EQ(AiRandom::gIntegers.Next(), AiRandom(before).Next());

    // Zone 2 selects the section FREEKICKZONE2 and the stored choice 1 its second file, so the 21
    // in the name is zone 2, file 1.
    std::int16_t zoneChoice = 1;
    EXPECT_EQ(config->PickRoutineFile(GSFREEKICK, 2, zoneChoice, name), SetPieceConfig::ROUTINE_FILE);
    EXPECT_EQ(name, "FREEKICKZONE21.xml");
}

TEST_F(SetPieceConfigTest, AnIndexWithoutARoutineForTheSetPieceGivesNone)
{
    // PENALTIES is the one complete section here; its case below fails only through the stored
    // choice. The others each lack something a routine needs: a count above 0, the count itself,
    // enough files or the list.
    const std::string index = "<SETPIECES>" + Section("KICKOFFS", "0", 2) + Section("CORNERS", "3", 1) +
                              Section("GOALKICKS", nullptr, 2) + Section("PENALTIES", "2", 2) +
                              "<THROWINZONE1><NUMBERAVAILABLE>2</NUMBERAVAILABLE></THROWINZONE1></SETPIECES>";
    testsupport::TestPack pack({{"ai/setpieces.xml", index}});
    ASSERT_TRUE(pack.Mounted());
    std::string name;
    std::int16_t first = -1;
    // Only brings the index in, so the answer is not checked. After it, each case below gets its
    // final answer from a single call.
    Pick(GSPENALTY, 0, first, name);

    const struct {
        int state, zone, choice;
        const char* why;
    } kCases[] = {
        {GSKICKOFF, 0, -1, "NUMBERAVAILABLE 0"},
        {GSGOALKICK, 0, -1, "no NUMBERAVAILABLE"},
        {GSCORNER, 0, 2, "a list shorter than its count"},
        {GSPENALTY, 0, 5, "a stored choice past the list"},
        {GSFREEKICK, 4, -1, "no such section"},
        {GSTHROWIN, 1, -1, "no FILES"},
        {GSNORMALPLAY, 0, -1, "not a set piece"},
    };
    // choice is copied for each case because the call takes it by reference, and name is refilled
    // so that a call which changes it while answering ROUTINE_NONE is caught.
    for (const auto& c : kCases) {
        std::int16_t choice = static_cast<std::int16_t>(c.choice);
        name = "kept";
        EXPECT_EQ(config->PickRoutineFile(c.state, c.zone, choice, name), SetPieceConfig::ROUTINE_NONE) << c.why;
        EXPECT_EQ(name, "kept") << c.why;
    }
}

// Pick itself checks the one loading answer. The further call shows that a missing index does not
// go back to loading, and choice still at -1 shows that no draw was stored.
TEST_F(SetPieceConfigTest, AMissingIndexAnswersLoadingOnceThenNone)
{
    testsupport::TestPack pack({{"other.txt", "x"}});
    ASSERT_TRUE(pack.Mounted());
    std::int16_t choice = -1;
    std::string name;
    EXPECT_EQ(Pick(GSCORNER, 0, choice, name), SetPieceConfig::ROUTINE_NONE);
    EXPECT_EQ(config->PickRoutineFile(GSCORNER, 0, choice, name), SetPieceConfig::ROUTINE_NONE);
    EXPECT_EQ(choice, -1);
}

TEST_F(SetPieceConfigTest, ALoadOfAMissingFileFailsOnce)
{
    testsupport::TestPack pack({{"other.txt", "x"}});
    ASSERT_TRUE(pack.Mounted());
    // Static storage, so the memory handed to the load outlives it.
    alignas(64) static unsigned char buffer[64];
    BackgroundFileLoad* load = CreateBackgroundFileLoad("missing.bin", buffer);
    ASSERT_NE(load, nullptr);
    // The load waits until Update runs. The Update that finds the file missing returns true and
    // leaves STATE_FAILED; the next returns false, so a caller polling the result sees the end
    // once.
    EXPECT_EQ(load->GetState(), BackgroundFileLoad::STATE_WAITING);
    EXPECT_TRUE(load->Update(false));
    EXPECT_EQ(load->GetState(), BackgroundFileLoad::STATE_FAILED);
    EXPECT_FALSE(load->Update(false));
    load->WaitForCompletion();  // never started: returns at once
    delete load;
}

TEST_F(SetPieceConfigTest, StartSettingTextsResolveToCodes)
{
    // The last row, "Halftime", is not a known state text and comes out as GSSTARTOFMATCH, the
    // same code as the first row.
    const struct {
        const char* state;
        int id;
    } kStates[] = {{"StartOfMatch", GSSTARTOFMATCH}, {"KickOff", GSKICKOFF},   {"ThrowIn", GSTHROWIN},
                   {"FreeKick", GSFREEKICK},         {"Corner", GSCORNER},     {"GoalKick", GSGOALKICK},
                   {"Penalty", GSPENALTY},           {"PenaltyShootout", GSPENALTYSHOOTOUT},
                   {"NormalPlay", GSNORMALPLAY},     {"Halftime", GSSTARTOFMATCH}};
    for (const auto& s : kStates) {
        config->startStateText = s.state;
        config->ResolveStartSettings();
        EXPECT_EQ(config->startStateId, s.id) << s.state;
    }

    config->firstTeamText = "Away";
    config->directionText = "RightToLeft";
    config->flagTexts[0] = "False";
    config->flagTexts[1] = "Maybe";
    config->ballPositionText = "Specified";
    config->sideText = "Left";
    config->furtherFlagText = "False";
    // None of the texts set above is "Random", so resolving them must leave the integer generator
    // where it was.
    const AiRandom before = AiRandom::gIntegers;
    config->ResolveStartSettings();
    EXPECT_EQ(AiRandom::gIntegers.Next(), AiRandom(before).Next());  // nothing drawn
    EXPECT_EQ(config->startingTeam, 1);
    EXPECT_EQ(config->startingEnd, 1);
    EXPECT_EQ(config->hasKeeper[0], 0);
    EXPECT_EQ(config->normalPlayOptions, 1);
    EXPECT_EQ(config->ballPositionCode, 2);
    EXPECT_EQ(config->sideCode, 0);
    EXPECT_EQ(config->furtherFlag, 0);
    EXPECT_EQ(config->unsetWords[5], -1);

    // startingTeam was 1 from "Away", so the 0 below shows that an unknown text overwrites the
    // code instead of leaving the last one.
    config->firstTeamText = "Nobody";
    config->directionText = "Random";
    config->ballPositionText = "User";
    const AiRandom beforeRandom = AiRandom::gIntegers;
    config->ResolveStartSettings();
    EXPECT_EQ(config->startingTeam, 0);  // an unknown text
    EXPECT_EQ(config->ballPositionCode, 1);
    // Replays the draw on a copy taken before the call. The values agree only if the direction
    // uses the generator's first draw, so a draw added ahead of it could break this check.
    EXPECT_EQ(config->startingEnd, AiRandom(beforeRandom).Range(2));  // the one draw
}

TEST_F(SetPieceConfigTest, TheStartBallPositionFollowsTheCodes)
{
    // Corners, goal kicks and penalties: a unit marker by direction and side.
    config->startStateId = GSCORNER;
    // The codes are set directly, without ResolveStartSettings. End 1 gives x = -1 and side 1
    // gives z = 1; these are signs for a corner, not pitch coordinates.
    config->startingEnd = 1;
    config->sideCode = 1;
    EXPECT_EQ(config->GetStartBallPosition().x, -1.0f);
    EXPECT_EQ(config->GetStartBallPosition().z, 1.0f);

    config->startStateId = GSNORMALPLAY;
    config->ballPositionCode = 1;  // "User": the centre spot
    EXPECT_EQ(config->GetStartBallPosition().x, 0.0f);
    EXPECT_EQ(config->GetStartBallPosition().z, 0.0f);

    config->ballPositionCode = 0;  // "Random": on the pitch, from the float generator
    const Pitch* pitch = Pitch::Instance();
    // The place is random, so 20 samples are checked against the bounds. The origin is the centre
    // spot, which makes the limits half the length and half the width.
    for (int i = 0; i < 20; ++i) {
        const Vec4 p = config->GetStartBallPosition();
        EXPECT_LE(std::abs(p.x), pitch->length * 0.5f);
        EXPECT_LE(std::abs(p.z), pitch->width * 0.5f);
    }
}

TEST_F(SetPieceConfigTest, ZipZoneFilesReachTheirReaders)
{
    // topX holds the zone's own number, so a skipped or misplaced zone would show in the check on
    // zones[11], which must read 12.
    std::string many = "<Z><PrGoalKickTaker><NUM_ZONES>14</NUM_ZONES>";
    for (int i = 1; i <= 14; ++i) {
        many += "<Zone" + std::to_string(i) + " topX=\"" + std::to_string(i) + "\" topZ=\"1\" bottomX=\"2\" bottomZ=\"3\"/>";
    }
    many += "</PrGoalKickTaker></Z>";
    testsupport::TestPack pack(
        {{"Ai/cornerzones.xml",
          "<Z><prcornertaker><num_zones>3</num_zones><zone1 topx=\"40\" topz=\"30\" bottomx=\"44\" "
          "bottomz=\"20\"/><Zone2 topX=\"1\" topZ=\"2\" bottomX=\"3\" bottomZ=\"4\"/></prcornertaker></Z>"},
         {"Ai/GoalKickZipZones.xml", many}});
    ASSERT_TRUE(pack.Mounted());
    // Has to run while the pack is mounted: it fills the tables that the checks below read.
    LoadZipZoneFiles();
    // Names in any case; a missing third zone ends the table at two.
    const RestartZipZones::ZoneTable& corner = RestartZipZones::CornerZones();
    // The file claims 3 zones, so count is the number found in a row, not the number claimed.
    ASSERT_EQ(corner.count, 2);
    EXPECT_FLOAT_EQ(corner.zones[0].topX, 40.0f);
    EXPECT_FLOAT_EQ(corner.zones[0].bottomZ, 20.0f);
    EXPECT_FLOAT_EQ(corner.zones[1].bottomX, 3.0f);
    // No file: no zones in any set.
    for (int s = 0; s < RestartZipZones::kFreeKickSets; ++s) {
        EXPECT_EQ(RestartZipZones::FreeKickZones(s).count, 0);
    }
    EXPECT_EQ(RestartZipZones::FreeKickZones(7).count, 0);
    // More zones than the table holds: the first twelve.
    const RestartZipZones::ZoneTable& goalKick = RestartZipZones::GoalKickZones();
    ASSERT_EQ(goalKick.count, RestartZipZones::kMaxZones);
    EXPECT_FLOAT_EQ(goalKick.zones[11].topX, 12.0f);
}

}  // namespace
