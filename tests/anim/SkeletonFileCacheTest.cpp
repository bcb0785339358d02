// The ".hir" reader and the hierarchy and curve caches.
#include "anim/SkeletonFileCache.h"

#include "foundation/ChunkFile.h"
#include "gamedata/WorldFixture.h"

#include "anim/HirBuilder.h"

#include <gtest/gtest.h>

namespace {

using hirtest::Image;
using hirtest::Joint;

class HierarchyTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SkeletonFileCache::Clear();
        FcvFileCache::Clear();
    }
    bool Parse(const std::vector<std::uint8_t>& bytes)
    {
        return h.Parse(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    SkeletonHierarchy h;
};

TEST_F(HierarchyTest, ParentsComeByNameAliasOrTheRoot)
{
    // Record 3 names an alias of record 1 as its parent: it gets record 1's
    // own parent (record 0). Record 4's parent matches nothing: joint 0.
    ASSERT_TRUE(Parse(Image(100, {{"ROOT", "HIPS", ""},
                                  {"HIPS", "SPINE", "TORSO"},
                                  {"SPINE", "NECK", ""},
                                  {"TORSO", "ARM", ""},
                                  {"NOBODY", "PROP", "", 0.01f, 0.0f, 0.0f}})));
    ASSERT_EQ(h.GetJointCount(), 6u);
    EXPECT_EQ(h.joints.Parent(0), JointArray::kNoParent);
    EXPECT_EQ(h.joints.Parent(1), 0);
    EXPECT_EQ(h.joints.Parent(2), 1);
    EXPECT_EQ(h.joints.Parent(3), 2);
    EXPECT_EQ(h.joints.Parent(4), 1);  // TORSO is SPINE's alias: SPINE's parent HIPS
    EXPECT_EQ(h.joints.Parent(5), 0);
    EXPECT_EQ(h.FindJoint("ARM"), 4);
    // Scale 100 turns a translation of 0.01 into 1.
    EXPECT_FLOAT_EQ(h.joints.matrices[5].m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(h.scale, 100.0f);
    EXPECT_EQ(h.restPoses[5].flags, 0xdu);
    EXPECT_FLOAT_EQ(h.restPoses[5].translation.x, 1.0f);
}

TEST_F(HierarchyTest, TheInverseBindPoseUndoesTheWorldPose)
{
    ASSERT_TRUE(Parse(Image(1, hirtest::Chain(3))));
    // Joint 3 sits 3 m along x in the bind pose: its inverse moves it back.
    EXPECT_FLOAT_EQ(h.inverseBind[3].m[3][0], -3.0f);
    EXPECT_FLOAT_EQ(h.inverseBind[1].m[3][0], -1.0f);
    EXPECT_FLOAT_EQ(h.inverseBind[0].m[3][0], 0.0f);
}

TEST_F(HierarchyTest, MalformedImagesAreRefused)
{
    std::vector<std::uint8_t> good = Image(1, hirtest::Chain(2));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"shorter than its header", {1, 0, 0}});
    std::vector<std::uint8_t> cut = good;
    cut.resize(cut.size() - 1);
    cases.push_back({"shorter than its records", cut});
    std::vector<std::uint8_t> many(4 + 127 * 104, 0);
    many[3] = 127;  // with the root, 128 joints: more than a parent link names
    cases.push_back({"too many joints", many});
    cases.push_back({"parent after its child", Image(1, {{"ROOT", "A", ""}, {"C", "B", ""}, {"A", "C", ""}})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkeletonHierarchy bad;
        EXPECT_FALSE(bad.Parse(nullptr, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())));
        EXPECT_EQ(bad.GetJointCount(), 0u);
    }
    // Two aliases naming each other end the search at the root.
    ASSERT_TRUE(Parse(Image(1, {{"ROOT", "A", ""}, {"Y", "B", "X"}, {"X", "C", "Y"}, {"X", "D", ""}})));
    EXPECT_EQ(h.joints.Parent(4), 0);
    // A chunk handed over with a malformed image does not enter the cache.
    std::vector<std::uint8_t> bytes = cut;
    EXPECT_EQ(SkeletonFileCache::Adopt(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "BAD.hir", false),
              nullptr);
    EXPECT_FALSE(SkeletonFileCache::IsCached("BAD.hir"));
}

TEST_F(HierarchyTest, TheCacheKeepsOneCopyByBaseNameWithReferences)
{
    worldtest::MountedDisc disc(worldtest::DemoDiscDir());
    ASSERT_TRUE(disc.Mounted());
    SkeletonHierarchy* first = SkeletonFileCache::Acquire("animation/BALL_SKEL.hir");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(SkeletonFileCache::IsCached("BALL_SKEL.hir"));
    EXPECT_TRUE(SkeletonFileCache::IsCached("other/path/ball_skel.HIR"));
    EXPECT_EQ(SkeletonFileCache::Acquire("BALL_SKEL.hir"), first);
    EXPECT_EQ(SkeletonFileCache::GetReferences("ball_skel.hir"), 2);
    SkeletonFileCache::Release("animation/BALL_SKEL.hir");
    EXPECT_TRUE(SkeletonFileCache::IsCached("BALL_SKEL.hir"));
    SkeletonFileCache::Release("animation/BALL_SKEL.hir");
    EXPECT_FALSE(SkeletonFileCache::IsCached("BALL_SKEL.hir"));
    SkeletonFileCache::Release("animation/BALL_SKEL.hir");  // unknown now: ignored
    // A missing file gives nothing and enters nothing.
    EXPECT_EQ(SkeletonFileCache::Acquire("animation/NOBODY.hir"), nullptr);
    EXPECT_FALSE(SkeletonFileCache::IsCached("NOBODY.hir"));
    EXPECT_EQ(FcvFileCache::Acquire("animation/NOBODY.fcv"), nullptr);
}

TEST_F(HierarchyTest, TheDemoPlayerHas27JointsWhoseArmsAndLegsMirrorEachOther)
{
    worldtest::MountedDisc disc(worldtest::DemoDiscDir());
    ASSERT_TRUE(disc.Mounted());
    const SkeletonHierarchy* player = SkeletonFileCache::Acquire("animation/PLAYER01_SKEL.hir");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetJointCount(), 27u);
    EXPECT_STREQ(player->GetJointName(6), "Head");
    EXPECT_STREQ(player->GetJointName(22), "L_Foot");
    EXPECT_STREQ(player->GetJointName(26), "R_Foot");
    for (std::uint32_t j = 0; j < 27; ++j) {
        const std::uint32_t mirror = j >= 7 && j <= 12 ? j + 6 : j >= 13 && j <= 18 ? j - 6
                                   : j >= 19 && j <= 22 ? j + 4 : j >= 23 ? j - 4 : j;
        EXPECT_EQ(player->MirrorOf(j), mirror) << j;
    }
    SkeletonFileCache::Release("animation/PLAYER01_SKEL.hir");
}

TEST_F(HierarchyTest, AChunkHandedOverIsDroppedAfterOneAcquireAndReleaseWithoutFreeingIt)
{
    // The chunk loader's bytes belong to the chunk block: the caches must
    // never free them (a free of this vector's bytes would be caught).
    std::vector<std::uint8_t> hir = Image(1, hirtest::Chain(2));
    std::vector<std::uint8_t> entry(104, 0);
    std::memcpy(entry.data(), "PLAYER02_SKEL.hir", 18);
    SkeletonFileCache::OnTagLoaded(hir.data(), ChunkEntry(entry.data()), static_cast<std::uint32_t>(hir.size()),
                                   "chunks/");
    EXPECT_EQ(SkeletonFileCache::GetReferences("PLAYER02_SKEL.hir"), 0);
    SkeletonHierarchy* h2 = SkeletonFileCache::Acquire("animation/PLAYER02_SKEL.hir");
    ASSERT_NE(h2, nullptr);
    EXPECT_EQ(h2->GetJointCount(), 3u);
    SkeletonFileCache::Release("PLAYER02_SKEL.hir");
    EXPECT_FALSE(SkeletonFileCache::IsCached("PLAYER02_SKEL.hir"));

    std::vector<std::uint8_t> curves(64, 7);
    std::memcpy(entry.data(), "FACE.fcv\0", 9);
    FcvFileCache::OnTagLoaded(curves.data(), ChunkEntry(entry.data()), 64, "chunks/");
    EXPECT_EQ(FcvFileCache::Acquire("FACE.fcv"), curves.data());
    FcvFileCache::Release("face.fcv");
    EXPECT_FALSE(FcvFileCache::IsCached("FACE.fcv"));
    EXPECT_EQ(curves[0], 7);
}

TEST_F(HierarchyTest, AnEntryTakesAtMost255Holders)
{
    std::vector<std::uint8_t> hir = Image(1, hirtest::Chain(1));
    ASSERT_NE(SkeletonFileCache::Adopt(hir.data(), static_cast<std::uint32_t>(hir.size()), "X.hir", false), nullptr);
    for (int i = 0; i < 255; ++i) {
        ASSERT_NE(SkeletonFileCache::Acquire("X.hir"), nullptr);
    }
    // A 256th holder would wrap the count and free the entry under 255 others.
    EXPECT_EQ(SkeletonFileCache::Acquire("X.hir"), nullptr);
    EXPECT_EQ(SkeletonFileCache::GetReferences("X.hir"), 255);
}

}  // namespace
