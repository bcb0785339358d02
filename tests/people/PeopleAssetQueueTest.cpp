// The people-asset queue: files read one at a time (at once while a match
// loads, in two steps during play), handed to their stores under their
// labels; assets already present, missing files and names too long for
// their fields completing without a read; ring, scratch and heap buffers;
// a footballer's model built after his files.
#include "anim/HirBuilder.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/SkeletonFileCache.h"
#include "match/AiWorldFixture.h"
#include "people/CutscenePeople.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "people/models/PeopleAssetQueue.h"
#include "render/ResourceTypes.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(std::size_t n, char c) { return std::string(n, c); }

std::string BodySkeleton() {
    std::vector<hirtest::Joint> joints;
    for (int j = 1; j < PlayerModel::kBoneCount; ++j) joints.push_back({"ROOT", "J" + std::to_string(j), "", 0, 20.0f, float(j)});
    const std::vector<std::uint8_t> image = hirtest::Image(1, joints);
    return std::string(image.begin(), image.end());
}

class PeopleAssetQueueTest : public aiworld::HeapTest {
protected:
    void SetUp() override {
        HeapTest::SetUp();
        CreateResourceRegistries();
        ASSERT_TRUE(pack.Mounted());
        gMatchLoading = true;
    }
    void TearDown() override {
        FreePeopleRing();
        ReleaseAllPlayerModels();
        if (ActResourceType::m_pInstance != nullptr) ActResourceType::m_pInstance->ReleaseDependants("SubPalettes");
        SkeletonFileCache::Clear();
        gMatchLoading = true;
        HeapTest::TearDown();
    }
    static bool HasTable(const char* label) { return ActResourceType::m_pInstance->FindAct(label) != nullptr; }
    static PeopleAssetRequest* Table(const char* path, const char* label, bool ring = false, bool scratch = false,
                                     bool mayWrap = false) {
        return new PeopleAssetRequest(path, label, PeopleAssetRequest::kColourTable, mayWrap, ring, scratch);
    }

    testsupport::TestPack pack{{"people/a.act", Bytes(768, 'a')},
                               {"people/b.act", Bytes(768, 'b')},
                               {"people/big.act", Bytes(60000, 'c')},
                               {"people/body.hir", BodySkeleton()}};
};

TEST_F(PeopleAssetQueueTest, FilesArriveInOrderAtOnceWhileLoadingElseInTwoSteps) {
    EXPECT_EQ(ProcessPeopleAssetQueue(), 1);  // empty: nothing to do

    QueuePeopleAssetRequest(Table("people/a.act", "TABLE_A"));
    QueuePeopleAssetRequest(Table("people/b.act", ""));  // no label: the path names it
    EXPECT_EQ(ProcessPeopleAssetQueue(), 0);
    EXPECT_TRUE(HasTable("TABLE_A"));
    EXPECT_EQ(ProcessPeopleAssetQueue(), 1);
    EXPECT_TRUE(HasTable("people/b.act"));

    gMatchLoading = false;
    ActResourceType::m_pInstance->ReleaseDependants("SubPalettes");
    QueuePeopleAssetRequest(Table("people/a.act", "TABLE_A"));
    EXPECT_EQ(ProcessPeopleAssetQueue(), 0);  // the read starts
    EXPECT_FALSE(HasTable("TABLE_A"));
    EXPECT_EQ(ProcessPeopleAssetQueue(), 1);  // and ends on the next step, every run
    EXPECT_TRUE(HasTable("TABLE_A"));
}

TEST_F(PeopleAssetQueueTest, PresentMissingAndOverlongRequestsCompleteWithoutARead) {
    gMatchLoading = false;
    QueuePeopleAssetRequest(Table("people/a.act", "TABLE_A"));
    FlushPeopleAssetQueue();
    ASSERT_TRUE(HasTable("TABLE_A"));

    // Present: done on its first step, its heap buffer given back at once.
    auto* present = Table("people/b.act", "TABLE_A");
    EXPECT_TRUE(present->m_OwnsBuffer);
    QueuePeopleAssetRequest(present);
    EXPECT_EQ(ProcessPeopleAssetQueue(), 1);
    EXPECT_EQ(present->m_pBuffer, nullptr);
    EXPECT_FALSE(present->m_OwnsBuffer);

    // A file that is not there, and names that do not fit their fields, are
    // never cut to another name: each completes at once, with nothing.
    const std::string longPath = "people/" + std::string(130, 'x') + ".act";
    const std::string longLabel(40, 'L');
    auto* missing = Table("people/none.act", "NONE");
    auto* overlongPath = Table(longPath.c_str(), "P");
    auto* overlongLabel = Table("people/b.act", longLabel.c_str());
    auto* overlongShader = new PeopleAssetRequest("people/b.act", "S", PeopleAssetRequest::kHardMesh, false, false,
                                                  false, std::string(32, 's').c_str());
    for (PeopleAssetRequest* r : {missing, overlongPath, overlongLabel, overlongShader}) {
        EXPECT_TRUE(r->m_Refused);
        EXPECT_EQ(r->m_pBuffer, nullptr);
        QueuePeopleAssetRequest(r);
        EXPECT_EQ(ProcessPeopleAssetQueue(), 1);
    }
    EXPECT_FALSE(HasTable("NONE"));
    EXPECT_FALSE(HasTable(longLabel.substr(0, 39).c_str()));
    // Later requests are carried out as before.
    QueuePeopleAssetRequest(Table("people/b.act", "TABLE_B"));
    FlushPeopleAssetQueue();
    EXPECT_TRUE(HasTable("TABLE_B"));
}

TEST_F(PeopleAssetQueueTest, RingScratchAndHeapBuffers) {
    // A ring of 1,600 bytes: two 768-byte files leave 64, so a third does
    // not fit (strictly less than the end) and takes the heap.
    AllocatePeopleRing(1600);
    const PeopleMemory& ring = GetPeopleRing();
    auto* first = Table("people/a.act", "R1", true);
    auto* second = Table("people/b.act", "R2", true);
    EXPECT_EQ(first->m_pBuffer, ring.base);
    EXPECT_EQ(second->m_pBuffer, ring.base + 768);
    EXPECT_FALSE(first->m_OwnsBuffer);
    auto* third = Table("people/a.act", "R3", true);
    EXPECT_TRUE(third->m_OwnsBuffer);
    for (PeopleAssetRequest* r : {first, second, third}) QueuePeopleAssetRequest(r);
    FlushPeopleAssetQueue();
    EXPECT_TRUE(HasTable("R1") && HasTable("R2") && HasTable("R3"));

    // A request that may wrap takes the filled area back from its start and
    // the cut-scene person whose files lay there is no longer ready.
    GetPersonSlotRecord(4) = PersonSlotRecord{ring.base, ring.base + 700};
    GetPersonSlotRecord(5) = PersonSlotRecord{ring.base + 800, ring.base + 1500};
    auto* wrapping = Table("people/a.act", "W1", true, false, true);
    EXPECT_EQ(wrapping->m_pBuffer, ring.base);
    EXPECT_FALSE(IsCutscenePersonReady(4, 255));
    EXPECT_TRUE(IsCutscenePersonReady(5, 255));
    // The next wrap would reach the wrap limit (the ring's fill at the
    // first wrapping request): the heap.
    auto* beyond = Table("people/b.act", "W2", true, false, true);
    EXPECT_TRUE(beyond->m_OwnsBuffer);
    EXPECT_TRUE(IsCutscenePersonReady(5, 255));
    delete wrapping;
    delete beyond;

    // Scratch room is taken when the request is carried out; a file larger
    // than the scratch area takes the heap.
    auto* small = Table("people/a.act", "S1", false, true);
    auto* large = Table("people/big.act", "S2", false, true);
    EXPECT_EQ(small->m_pBuffer, nullptr);
    QueuePeopleAssetRequest(small);
    QueuePeopleAssetRequest(large);
    EXPECT_EQ(ProcessPeopleAssetQueue(), 0);
    EXPECT_EQ(GetPeopleScratch().cursor, GetPeopleScratch().base + 768);
    EXPECT_EQ(ProcessPeopleAssetQueue(), 1);
    EXPECT_TRUE(HasTable("S1"));
    EXPECT_TRUE(HasTable("S2"));
    EXPECT_EQ(GetPeopleScratch().cursor, GetPeopleScratch().base + 768);

    // The reset rewinds everything.
    ResetPeopleAssetQueue();
    EXPECT_EQ(ring.cursor, ring.base);
    EXPECT_EQ(ring.wrapLimit, nullptr);
    EXPECT_EQ(GetPeopleScratch().cursor, GetPeopleScratch().base);
}

TEST_F(PeopleAssetQueueTest, AFootballerIsBuiltAfterHisFilesAndFoundByHisPersonType) {
    IAL0_CreatePools();
    gMatchLoading = false;
    const int type = SubstitutePersonType(1, 2, false);
    QueuePeopleAssetRequest(new PeopleAssetRequest("people/body.hir", PlayerModel::kSkeletonFile,
                                                   PeopleAssetRequest::kSkeleton, true, false, false));
    QueuePeopleAssetRequest(new PeopleAssetRequest(nullptr, 1, 14, type, false));
    EXPECT_EQ(ProcessPeopleAssetQueue(), 0);
    EXPECT_EQ(GetCutscenePerson(type, false), nullptr);
    EXPECT_FALSE(SkeletonFileCache::IsCached(PlayerModel::kSkeletonFile));
    EXPECT_EQ(ProcessPeopleAssetQueue(), 0);  // the skeleton is in
    EXPECT_TRUE(SkeletonFileCache::IsCached(PlayerModel::kSkeletonFile));
    EXPECT_EQ(ProcessPeopleAssetQueue(), 1);  // the model after it
    PlayerModel* model = GetCutscenePerson(type, true);
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->GetSkeleton(), nullptr);
    EXPECT_EQ(model, FindPlayerModel(1, 14));
    EXPECT_EQ(GetCutscenePerson(type, false), nullptr);  // taken
    ReleaseAllPlayerModels();
}

}  // namespace
