// The cut-scene people's slots (second copies standing for their
// supporters, one request per slot until a reset, readiness by variant,
// slots that are not defined) and the colours their clothes are chosen by.
#include "match/AiWorldFixture.h"
#include "people/CutscenePeople.h"
#include "people/cutscene/CutsceneDressing.h"
#include "people/models/PeopleAssetQueue.h"
#include "render/ResourceTypes.h"

#include <gtest/gtest.h>

namespace {

class CutscenePoolTest : public aiworld::HeapTest {
protected:
    void SetUp() override {
        HeapTest::SetUp();
        CreateResourceRegistries();
        AllocatePeopleRing(kPeopleRingBytes);
        ResetCutscenePeople();
    }
    void TearDown() override {
        ResetCutscenePeople();
        FreePeopleRing();
        HeapTest::TearDown();
    }
};

}  // namespace

TEST_F(CutscenePoolTest, SlotsVariantsAndRepeats) {
    // A second copy requests its supporter, variant kept.
    RequestCutscenePerson(16, 1);
    EXPECT_TRUE(IsCutscenePersonReady(10, 1));
    EXPECT_TRUE(IsCutscenePersonReady(10, 255));
    EXPECT_FALSE(IsCutscenePersonReady(10, 0));
    // Copies are recorded under their supporter: never ready themselves.
    EXPECT_FALSE(IsCutscenePersonReady(16, 255));
    // A repeat before the reset changes nothing.
    RequestCutscenePerson(10, 0);
    EXPECT_EQ(GetPersonSlotRecord(10).variant, 1);
    // People other than supporters use variant 0.
    RequestCutscenePerson(6, 3);
    EXPECT_TRUE(IsCutscenePersonReady(6, 255));
    EXPECT_TRUE(IsCutscenePersonReady(6, 0));
    // The slot requested before ends where the next began.
    EXPECT_EQ(GetPersonSlotRecord(10).end, GetPersonSlotRecord(6).start);
    // Slots outside 0-22 are not defined.
    for (int slot : {-1, 23, 40}) {
        RequestCutscenePerson(slot, 0);
        EXPECT_FALSE(IsCutscenePersonReady(slot, 255));
    }
    EXPECT_EQ(GetCutscenePerson(40, false), nullptr);
    ResetCutscenePeople();
    EXPECT_FALSE(IsCutscenePersonReady(10, 255));
    EXPECT_FALSE(IsCutscenePersonReady(6, 255));
}

TEST_F(CutscenePoolTest, SupporterRecordsTakenInOrderSixAtMost) {
    for (int slot = 10; slot < 16; ++slot) RequestCutscenePerson(slot, slot & 1);
    for (int i = 0; i < kCrowdPersonRecords; ++i) {
        const CrowdPersonRecord& r = GetCrowdPersonRecord(i);
        EXPECT_GE(r.topType, 0);
        EXPECT_LE(r.topType, 7);
        EXPECT_EQ(r.kitVariant, (i & 1) != 0 ? 2 : 0);
    }
    ResetCutscenePeople();
    EXPECT_EQ(GetCrowdPersonRecord(0).topType, -1);
}

TEST_F(CutscenePoolTest, ColoursOfHatsAndClothes) {
    const std::uint8_t red[3] = {255, 0, 0}, white[3] = {255, 255, 255}, navy[3] = {0, 0, 128},
                       darkRed[3] = {128, 0, 0};
    EXPECT_EQ(NearestHatColour(red), 47);
    EXPECT_EQ(NearestHatColour(white), 0);
    std::uint8_t out[3];
    ManagerClothColour(white, navy, out);
    EXPECT_EQ(out[2], 128);
    ManagerClothColour(darkRed, navy, out);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(CutsceneColourDistance(white, white), 0);
    EXPECT_EQ(SubstitutePersonType(1, 2, true), 23 + 6 + 4 + 1);
}

TEST_F(CutscenePoolTest, RacesFromTheCrowd) {
    EXPECT_EQ(CrowdMainRace(0), 0);  // no crowd installed
    SetCrowdRaceSource(CrowdRaceSource{[](int, int index) { return index + 1; },
                                       [](int side, std::uint8_t (&shares)[9]) {
                                           for (auto& s : shares) s = 0;
                                           if (side == 1) shares[2] = shares[5] = 40;
                                       }});
    EXPECT_EQ(CrowdMainRace(0), 0);  // every share 0
    EXPECT_EQ(CrowdMainRace(1), 2);  // the first of a tie
    EXPECT_EQ(CrowdFigureRace(0, 3), 4);
    SetCrowdRaceSource(CrowdRaceSource{});
}
