// Hard-skinned meshes: the library and its refusals, the chains built from
// mkpeople's files, the pose packets and the draw lists, and the VU1
// programs that skin the vertices against a reference on the CPU.
#include "people/skinned/HardSkinned.h"
#include "people/models/PeopleSetup.h"
#include "people/skinned/SkinnedCommon.h"

#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "mkpeople/BodyWriter.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/RenderFixture.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/TestFiles.h"
#include "tools/common/DataFormats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Copies the bytes out instead of casting, so p may have any alignment. The index counts 32-bit
// words: Word(p, 13) reads bytes 52 to 55.
std::uint32_t Word(const std::uint8_t* p, int i) {
    std::uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    return w;
}
// The index counts 64-bit halves, so quadword n of a chain or packet is Dword 2n and 2n + 1.
// Dword(c, 4), for example, is the DMA tag at byte 32, and its two VIF codes are Word(c, 10) and
// Word(c, 11).
std::uint64_t Dword(const std::uint8_t* p, int i) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * i, 8);
    return w;
}

// A vertex of a quad at (x, y, z) in centimetres following a joint.
MeshVertex At(float x, float y, float z, int joint) {
    MeshVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.nz = 1.0f;
    v.joint = joint;
    return v;
}

// Base for the tests that need loaded meshes: it loads three shaders, makes the manager whose
// library holds the meshes, and prepares one quad whose lower edge follows joint 1 and whose upper
// edge follows joint 2. Tests build file images with WriteHardMesh, may patch bytes in them, and
// hand them over through Make.
class HardSkinnedTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Meshes name their shader by these labels. The first two declare triangle strips, which
        // the chains' primitive tags are checked for. The third has an empty pass and gives the
        // sorting test a second shader to order by.
        const char* xml = R"(<MESH>
          <SHADER><PLABEL>PlayerShader</PLABEL><RENDER_PASS><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM></PRIM_FLAGS>
            </RENDER_PASS></SHADER>
          <SHADER><PLABEL>PlayerShadow</PLABEL><RENDER_PASS><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM></PRIM_FLAGS>
            </RENDER_PASS></SHADER>
          <SHADER><PLABEL>OtherShader</PLABEL><RENDER_PASS/></SHADER>
        </MESH>)";
        m_Xml = testsupport::CompileXml(xml);
        ASSERT_TRUE(m_File.Attach(m_Xml.data(), m_Xml.size()));
        ShaderLibrary::LoadShadersForMesh(m_File.RootNode(), "", nullptr);
        m_Manager = std::make_unique<HardSkinnedManager>();
        bind.assign(4, {0.0f, 0.0f, 0.0f});
        bind[2] = {0.0f, 100.0f, 0.0f};
        quad.AddQuad(At(0, 0, 0, 1), At(10, 0, 0, 1), At(10, 100, 0, 2), At(0, 100, 0, 2));
    }
    void TearDown() override {
        // The reverse of the set-up: the manager goes while the shaders its meshes were made with
        // still exist.
        m_Manager.reset();
        ShaderLibrary::DeleteAllShaders();
        RenderTest::TearDown();
    }
    // A file image in DMA memory, owned by the library once made.
    void* Image(const std::vector<std::uint8_t>& bytes) {
        // The size is rounded up to whole 64-byte units to match the alignment, so 100 bytes take
        // 128. Only the file's own bytes are filled in.
        void* p = MemAlign(64, (bytes.size() + 63) / 64 * 64);
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }
    // Passes the image as owned data in group 0. Tests that must keep the image themselves call
    // the library directly instead.
    HardSkinnedMesh* Make(const std::vector<std::uint8_t>& bytes, const char* name, const char* shader = "PlayerShader") {
        return HardSkinnedManager::Construct(Image(bytes), static_cast<std::uint32_t>(bytes.size()), name, 0, true, shader);
    }
    // Two sub-meshes: the quad, and a hand-made batch whose positions are V4-16.
    std::vector<std::uint8_t> TwoSubMeshes() {
        std::vector<std::uint8_t> file = WriteHardMesh({{"A", &quad}, {"B", &quad}}, bind, false);
        // Sub-mesh B's position block becomes V4-16 after one zero word: the
        // same 80 bytes (1 zero word, the code, 32 bytes of elements, padding).
        const std::uint32_t bOffset = 16 + 64 + Word(file.data(), 4 + 8 + 1);
        // Skips B's texture coordinates (a code and 4 x 4 bytes, padded to 32) and normals (a code
        // and 4 x 3 bytes, exactly 16) to reach the positions (a code and 4 x 16 bytes, padded to
        // 80).
        std::uint8_t* pos = file.data() + bOffset + 32 + 16;
        std::memset(pos, 0, 80);
        // A VIF UNPACK code: format V4-16, 4 vectors, bit 15 to add the current double-buffer
        // address, and destination quadword 2, the third of each vertex's three. The zero word
        // before it is a VIF NOP. Together, 4 + 4 + 32 = 40 bytes pad to 48.
        const std::uint32_t code = 0x6Du << 24 | 4u << 16 | 0x8000 | 2;
        std::memcpy(pos + 4, &code, 4);
        // The block is 48 bytes now; the packet shrinks by 32.
        const std::uint32_t bytes = Word(file.data(), 4 + 8) - 32;
        // B's size in the table must shrink along with the file; otherwise its packet would claim
        // 32 bytes past the end. B can be cut this way because its packet is the last one.
        std::memcpy(file.data() + 16 + 32, &bytes, 4);
        file.resize(file.size() - 32);
        return file;
    }
    std::vector<std::uint8_t> m_Xml;
    XmlFile m_File;
    std::unique_ptr<HardSkinnedManager> m_Manager;
    std::vector<std::array<float, 3>> bind;
    MeshBuilder quad{MeshBuilder::kLit};
};

// Reads one chain quadword by quadword: a cnt tag, the GIF primitive tag it carries, a ref to the
// vertex data in the file, an empty cnt whose VIF codes start the program, and the return. The
// vertices are thus sent from where they lie and are not copied into the chain.
TEST_F(HardSkinnedTest, ChainsSendEachBatchFromItsPrimitiveTagToItsProgram) {
    HardSkinnedMesh* mesh = Make(TwoSubMeshes(), "FIX");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->subMeshes.size(), 2u);
    EXPECT_EQ(mesh->subMeshes[0]->name, "FIX|A");
    EXPECT_EQ(mesh->subMeshes[1]->name, "FIX|B");
    EXPECT_EQ(mesh->unitScale, 1u);
    const std::uint64_t prim = Skinned::FirstPassPrim(ShaderLibrary::FindShader("PlayerShader"));
    EXPECT_EQ(prim & 7, 4u);  // a triangle strip
    struct Expected {
        std::uint32_t refQuadwords;
        std::uint8_t formats[3];
    };
    // The sums are the quadwords of texture coordinates, normals and positions. Only the positions
    // differ: 80 bytes as V4-32 make 5, 48 bytes as V4-16 make 3. The formats are the top bytes of
    // the blocks' UNPACK codes.
    const Expected expected[2] = {{2 + 1 + 5, {0x65, 0x6A, 0x6C}}, {2 + 1 + 3, {0x65, 0x6A, 0x6D}}};
    for (int s = 0; s < 2; ++s) {
        const HardSkinnedSubMesh& sub = *mesh->subMeshes[static_cast<std::size_t>(s)];
        EXPECT_EQ(sub.blocksPerBatch, 3);
        EXPECT_EQ(std::vector<int>(sub.batchFormats, sub.batchFormats + 4),
                  (std::vector<int>{expected[s].formats[0], expected[s].formats[1], expected[s].formats[2], 0}));
        const std::uint8_t* c = sub.chain;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(sub.chainQuadwords, 8u);  // five quadwords, padded to 64 bytes
        EXPECT_EQ(Dword(c, 0), std::uint64_t{kDmaCnt} << 28 | 1);
        // STCYCL with a cycle of 3 and a write length of 1: each block fills every third quadword,
        // so the three streams interleave into one run of three quadwords per vertex.
        EXPECT_EQ(Word(c, 2), 0x01000103u);
        EXPECT_EQ(Word(c, 3), 0x6C018000u);
        // Four vertices of three registers each. Bit 46 makes the GS take the primitive from the
        // tag itself, where it sits from bit 47 up.
        EXPECT_EQ(Dword(c, 2), GifTagLow(4, true, 0, 3) | 1ull << 46 | prim << 47);
        // Register numbers are read from the lowest nibble: 2 is ST, 1 is RGBAQ, 4 is XYZF2, the
        // same order as the three interleaved streams.
        EXPECT_EQ(Dword(c, 3), 0x412u);
        EXPECT_EQ(Dword(c, 4), kvoDmaTag(kDmaRef, expected[s].refQuadwords, DmaAddressOf(sub.packet)));
        EXPECT_EQ(Dword(c, 6), std::uint64_t{kDmaCnt} << 28);
        EXPECT_EQ(Word(c, 14), 0x17000000u);  // MSCNT
        EXPECT_EQ(Word(c, 15), 0x10000000u);  // FLUSHE
        EXPECT_EQ(Dword(c, 8), std::uint64_t{6} << 28);  // ret
        // Every block moved up one quadword, past the primitive tag.
        EXPECT_EQ(Word(sub.packet, 0) & 0xFFFF, 0x8001u);
    }
    // A shadow sub-mesh: one position stream, XYZF2 alone.
    HardSkinnedMesh* shadow = Make(WriteHardMesh({{"S", &quad}}, bind, true), "SHADOW", "PlayerShadow");
    ASSERT_NE(shadow, nullptr);
    const std::uint8_t* c = shadow->subMeshes[0]->chain;
    EXPECT_TRUE(shadow->subMeshes[0]->IsShadow());
    EXPECT_EQ(Word(c, 2), 0x01000101u);
    EXPECT_EQ(Dword(c, 2), GifTagLow(4, true, 0, 1) | 1ull << 46 | Skinned::FirstPassPrim(ShaderLibrary::FindShader("PlayerShadow")) << 47);
    EXPECT_EQ(Dword(c, 3), 0x4u);
    // The lone position block is 80 bytes, hence 5 quadwords.
    EXPECT_EQ(Dword(c, 4), kvoDmaTag(kDmaRef, 5, DmaAddressOf(shadow->subMeshes[0]->packet)));
}

TEST_F(HardSkinnedTest, DamagedFilesAreRefusedUntouched) {
    const std::vector<std::uint8_t> good = WriteHardMesh({{"A", &quad}}, bind, false);
    // Each case is a fresh copy of the good file with a single 32-bit word replaced at a byte
    // offset, so one case cannot affect the next.
    auto with = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> f = good;
        std::memcpy(f.data() + at, &value, 4);
        return f;
    };
    // Five blocks in one batch: a second normal block before the next ST.
    std::vector<std::uint8_t> fiveBlocks = good;
    {
        std::vector<std::uint8_t> extra(fiveBlocks.begin() + 16 + 32 + 32, fiveBlocks.begin() + 16 + 32 + 48);
        for (int i = 0; i < 2; ++i) fiveBlocks.insert(fiveBlocks.end(), extra.begin(), extra.end());
        const std::uint32_t bytes = Word(fiveBlocks.data(), 12) + 32;
        std::memcpy(fiveBlocks.data() + 16, &bytes, 4);
    }
    // With one sub-mesh the count is at byte 4, the packet's size at 16, its offset at 20, and the
    // packet starts at 48. A size of 40 ends inside the normals, which occupy packet bytes 32 to
    // 47. Byte 80 is the normals' UNPACK code. Byte 48 is the one for texture coordinates, where
    // 0x40 in bits 16 to 23 claims 64 vertices instead of 4.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 12)},
        {"more sub-meshes than the table holds", with(4, 1000)},
        {"no sub-mesh", with(4, 0)},
        {"packets beyond the file", with(16, 4096)},
        {"an offset beyond the file", with(20, 0x7FFFFFF0)},
        {"an offset off the quadword", with(20, 4)},
        {"a block past its sub-mesh", with(16, 40)},
        {"a format without an element size", with(16 + 32 + 32 + 0, 0x63048000)},
        {"a batch of more vertices than the buffer", with(16 + 32, 0x65408000)},
        {"five blocks in a batch", fiveBlocks},
    };
    for (const auto& [what, bytes] : cases) {
        // Loading a good file rewrites its block addresses in place, so the checks have to finish
        // before the first write. Comparing the image with this earlier copy shows that they do.
        // The image is passed as not owned, which keeps it the test's to compare and to free.
        void* image = Image(bytes);
        std::vector<std::uint8_t> before(static_cast<const std::uint8_t*>(image),
                                         static_cast<const std::uint8_t*>(image) + bytes.size());
        EXPECT_EQ(HardSkinnedManager::Construct(image, static_cast<std::uint32_t>(bytes.size()), "BAD", 0, false,
                                                "PlayerShader"),
                  nullptr)
            << what;
        EXPECT_EQ(std::memcmp(before.data(), image, bytes.size()), 0) << what;
        Free(image);
    }
    EXPECT_EQ(HardSkinnedManager::LibrarySize(), 0u);

    // A chain that would not fit the scratchpad: 400 one-vertex batches.
    std::vector<std::uint8_t> many(16 + 32, 0);
    // Each batch is a 4-byte code and one 16-byte position, padded to 32 bytes. The single-batch
    // chains in the first test need five quadwords; at even three per batch, 400 batches come to
    // 19,200 bytes, more than the 16 KB scratchpad.
    const std::uint32_t one = 1, packet = 400 * 32;
    std::memcpy(many.data() + 4, &one, 4);
    std::memcpy(many.data() + 8, &one, 4);  // shadow: a position block alone
    std::memcpy(many.data() + 16, &packet, 4);
    for (int b = 0; b < 400; ++b) {
        const std::uint32_t code = 0x6Cu << 24 | 1u << 16 | 0x8000;
        many.resize(many.size() + 32, 0);
        std::memcpy(many.data() + many.size() - 32, &code, 4);
    }
    EXPECT_EQ(Make(many, "MANY", "PlayerShadow"), nullptr);
}

// The people's meshes go with the match that loaded them (their shaders
// and textures do): a second match in the run loads its own, where it once
// found the first match's meshes and drew with their freed shaders.
TEST_F(HardSkinnedTest, TheMeshesGoWithTheMatchsPeopleUnlessStillWorn) {
    const std::vector<std::uint8_t> file = WriteHardMesh({{"A", &quad}}, bind, false);
    ASSERT_NE(Make(file, "SHIRT"), nullptr);
    HardSkinnedMesh* worn = Make(file, "BOOTS");
    ASSERT_NE(worn, nullptr);
    {
        HardSkinnedModel model;
        model.AddMesh(worn, 0);
        FreePeopleResources();
        EXPECT_EQ(HardSkinnedManager::ReferenceMesh("SHIRT"), nullptr);
        EXPECT_EQ(HardSkinnedManager::ReferenceMesh("BOOTS"), worn);
    }
    FreePeopleResources();
    EXPECT_EQ(HardSkinnedManager::LibrarySize(), 0u);
}

TEST_F(HardSkinnedTest, OneEntryANameAndMeshesInUseStay) {
    const std::vector<std::uint8_t> file = WriteHardMesh({{"A", &quad}}, bind, false);
    HardSkinnedMesh* first = Make(file, "BODY");
    ASSERT_NE(first, nullptr);
    // The held mesh comes back; the image handed in is freed with it.
    EXPECT_EQ(Make(file, "BODY"), first);
    EXPECT_EQ(HardSkinnedManager::LibrarySize(), 1u);
    // Looking a mesh up does not count as using it: the use count is still exactly 1 after AddMesh
    // below. Names match by exact case.
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("BODY"), first);
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("body"), nullptr);
    {
        HardSkinnedModel model;
        model.AddMesh(first, 0);
        EXPECT_EQ(first->useCount, 1);
        // A null result has three meanings in this test: the mesh is in use and stays, it was
        // owned by the library and is now gone, or no mesh has that name. Only a mesh whose data
        // is not owned is handed back. Callers that need to tell the cases apart must look the
        // name up again.
        EXPECT_EQ(HardSkinnedManager::RemoveMesh("BODY"), nullptr);
        HardSkinnedManager::RemoveMeshesInGroup(0);
        EXPECT_EQ(HardSkinnedManager::ReferenceMesh("BODY"), first);
    }
    EXPECT_EQ(first->useCount, 0);
    EXPECT_EQ(HardSkinnedManager::RemoveMesh("BODY"), nullptr);
    EXPECT_EQ(HardSkinnedManager::ReferenceMesh("BODY"), nullptr);
    // Data not owned: the caller gets the mesh back and owns it.
    void* image = Image(file);
    HardSkinnedMesh* borrowed = HardSkinnedManager::ConstructPlayerMesh(image, static_cast<std::uint32_t>(file.size()), "LENT");
    ASSERT_NE(borrowed, nullptr);
    EXPECT_EQ(HardSkinnedManager::RemoveMesh("LENT"), borrowed);
    // Deleting the mesh does not release the lent image, so the test frees both.
    delete borrowed;
    Free(image);
    EXPECT_EQ(HardSkinnedManager::RemoveMesh("NONE"), nullptr);
}

TEST_F(HardSkinnedTest, PatternsMoveInstancesIntoTheirTexturesGroups) {
    HardSkinnedMesh* shirt = Make(WriteHardMesh({{"W_M_SKIN", &quad}, {"SHIRT", &quad}}, bind, false), "TORSO");
    HardSkinnedMesh* arm = Make(WriteHardMesh({{"W_M_SKIN", &quad}}, bind, false), "ARM");
    ASSERT_TRUE(shirt && arm);
    HardSkinnedModel model;
    model.AddMesh(shirt, 5);
    model.AddMesh(arm, 5);
    ASSERT_EQ(model.groups.size(), 1u);
    int skinTexture = 0, shirtTexture = 0;
    auto* skin = reinterpret_cast<Texture*>(&skinTexture);
    auto* kit = reinterpret_cast<Texture*>(&shirtTexture);
    // The pattern is matched against the full "mesh|sub-mesh" name, with * for any mesh. Both
    // skins leave the shared first group for a new one and keep the order they were added in. The
    // next call moves the remaining SHIRT, which leaves the first group empty.
    model.OverrideTextureOnSubMesh("*|W_M_SKIN", skin);
    model.OverrideTextureOnSubMesh("TORSO|SHIRT", kit);
    model.OverrideTextureOnSubMesh("ARM|SHIRT", nullptr);  // matches nothing
    ASSERT_EQ(model.groups.size(), 2u);  // the first group emptied and freed
    for (const HardSkinnedGroup* g : model.groups) {
        EXPECT_EQ(g->priority, 5);
        std::vector<std::string> names;
        for (const HardSkinnedSubMesh* s : g->instances) names.push_back(s->name);
        if (g->texture == skin) {
            EXPECT_EQ(names, (std::vector<std::string>{"TORSO|W_M_SKIN", "ARM|W_M_SKIN"}));
        } else {
            EXPECT_EQ(g->texture, kit);
            EXPECT_EQ(names, (std::vector<std::string>{"TORSO|SHIRT"}));
        }
    }
    EXPECT_EQ(model.RemoveMesh("ARM"), arm);
    EXPECT_EQ(arm->useCount, 0);
    EXPECT_EQ(model.RemoveMesh("GONE"), nullptr);
}

// The manager's frame over models with fixed joint matrices.
class HardSkinnedFrameTest : public HardSkinnedTest {
protected:
    void SetUp() override {
        HardSkinnedTest::SetUp();
        // Two matrices of 64 bytes. They are aligned because the pose packet sends them by DMA
        // straight from here, as 8 quadwords.
        joints = static_cast<Matrix44*>(MemAlign(64, 2 * sizeof(Matrix44)));
        for (int j = 0; j < 2; ++j) Matrix44Vu0::Identity(joints[j]);
        Matrix44Vu0::Identity(draw);
        draw.m[3][0] = 100.0f;
        camera.LookAt(Vec4{0.0f, 150.0f, 600.0f, 1.0f}, Vec4{0.0f, 90.0f, 0.0f, 1.0f});
        camera.UpdateMatrices();
        body = Make(WriteHardMesh({{"A", &quad}}, bind, false), "BODY");
        shadow = Make(WriteHardMesh({{"S", &quad}}, bind, true), "SHADOW", "PlayerShadow");
        other = Make(WriteHardMesh({{"A", &quad}}, bind, false), "OTHER", "OtherShader");
        ASSERT_TRUE(body && shadow && other);
    }
    void TearDown() override {
        // Models go first, since they point at the poses and count as users of the library's
        // meshes; the poses go next, then the joints they refer to. All of this comes before the
        // base class destroys the manager.
        models.clear();
        poses.clear();
        Free(joints);
        HardSkinnedTest::TearDown();
    }
    // Each model and its pose are held through their own pointers, so the returned reference stays
    // valid when later calls grow the vectors.
    HardSkinnedModel& Model(std::initializer_list<std::pair<HardSkinnedMesh*, int>> meshes) {
        auto pose = std::make_unique<HardSkinnedPose>(&draw, &draw, nullptr, 2, nullptr);
        pose->fixedJoints = joints;
        auto model = std::make_unique<HardSkinnedModel>();
        for (auto [mesh, priority] : meshes) model->AddMesh(mesh, priority);
        model->pose = pose.get();
        poses.push_back(std::move(pose));
        models.push_back(std::move(model));
        return *models.back();
    }
    std::vector<std::uint8_t> Bytes(const DrawList& list, const std::uint8_t* from) const {
        return std::vector<std::uint8_t>(from, static_cast<const std::uint8_t*>(list.m_pWrite));
    }
    // Whether the list holds a quadword of these four words.
    static bool Holds(const std::vector<std::uint8_t>& bytes, std::uint32_t a, std::uint32_t b) {
        for (std::size_t at = 8; at + 8 <= bytes.size(); at += 16)
            if (Word(bytes.data() + at, 0) == a && Word(bytes.data() + at, 1) == b) return true;
        return false;
    }
    Matrix44* joints = nullptr;
    Matrix44 draw{};
    Camera camera;
    HardSkinnedMesh *body = nullptr, *shadow = nullptr, *other = nullptr;
    std::vector<std::unique_ptr<HardSkinnedModel>> models;
    std::vector<std::unique_ptr<HardSkinnedPose>> poses;
};

TEST_F(HardSkinnedFrameTest, AnEmptyQueueWritesNothing) {
    DrawList list;
    list.BeginOnDrawHeap();
    const std::uint8_t* before = list.m_pWrite;
    m_Manager->ClearDrawLists();
    m_Manager->DrawImmediate(camera, list);
    m_Manager->Draw(camera, list, nullptr, nullptr);
    EXPECT_EQ(list.m_pWrite, before);
    list.End();
}

TEST_F(HardSkinnedFrameTest, PosePacketsCarryMatricesLightingAndJoints) {
    HardSkinnedModel& a = Model({{body, 0}});
    HardSkinnedModel& b = Model({{body, 0}});
    // The second model borrows the first one's pose, so only one packet is written: its own
    // address stays 0, and HardPosePacketAddress leads to the shared one.
    b.pose->sharedPose = a.pose;
    DrawList list;
    list.BeginOnDrawHeap();
    m_Manager->Queue(&a);
    m_Manager->Queue(&b);
    const std::uint8_t* start = list.m_pWrite;
    m_Manager->DrawImmediate(camera, list);
    EXPECT_EQ(b.pose->packetAddress, 0u);
    EXPECT_EQ(HardPosePacketAddress(b.pose), a.pose->packetAddress);
    const std::uint8_t* p = start + 16;
    ASSERT_EQ(a.pose->packetAddress, DmaAddressOf(p) & 0x0FFFFFFFu);
    // The next tag over the packet, the matrices, the lighting, the joints, the return.
    EXPECT_EQ(Dword(start, 0), kvoDmaTag(kDmaNext, 0, DmaAddressOf(p + 16 * (13 + 10 + 1 + 1))));
    EXPECT_EQ(Dword(p, 0), std::uint64_t{kDmaCnt} << 28 | 12);
    EXPECT_EQ(Word(p, 2), 0x01000101u);
    // Three matrices of four quadwords go to VU addresses 1 to 12: the draw matrix, then its
    // products with the camera's two matrices.
    EXPECT_EQ(Word(p, 3), VifUnpackV4_32(12, 1));
    Matrix44 screen, clip;
    Matrix44Vu0::Multiply(screen, draw, camera.V1());
    Matrix44Vu0::Multiply(clip, draw, camera.V2());
    EXPECT_EQ(std::memcmp(p + 16, &draw, 64), 0);
    EXPECT_EQ(std::memcmp(p + 80, &screen, 64), 0);
    EXPECT_EQ(std::memcmp(p + 144, &clip, 64), 0);
    EXPECT_EQ(Word(p + 13 * 16, 3), VifUnpackV4_32(9, 27));
    const std::uint8_t* ref = p + 23 * 16;
    EXPECT_EQ(Dword(ref, 0), kvoDmaTag(kDmaRef, 8, DmaAddressOf(joints)));
    // The lighting fills VU addresses 27 to 35, so the joints follow directly at 36.
    EXPECT_EQ(Word(ref, 3), VifUnpackV4_32(8, 36));
    EXPECT_EQ(Dword(ref + 16, 0), std::uint64_t{6} << 28);
    // ITOP hands the number of joints to the set-up program; RunSetUp below writes the same
    // register by hand.
    EXPECT_EQ(Word(ref + 16, 3), 0x04000002u);  // ITOP 2
    list.End();
}

TEST_F(HardSkinnedFrameTest, GroupsSortByPriorityThenShaderAndOnlyTheVisibleDraw) {
    // Priority 1 is queued as other then body, and priority 3 as body then other. Whichever shader
    // has the lower address, one of the two pairs arrives in the wrong order, so queue order alone
    // cannot pass. The hidden model's body has priority 0 and would come first if it were drawn.
    HardSkinnedModel& a = Model({{body, 3}, {other, 1}});
    HardSkinnedModel& hidden = Model({{body, 0}, {shadow, 0}});
    HardSkinnedModel& c = Model({{other, 3}, {body, 1}, {shadow, 0}});
    hidden.visible = 0;
    DrawList list;
    list.BeginOnDrawHeap();
    for (HardSkinnedModel* m : {&a, &hidden, &c}) m_Manager->Queue(m);
    m_Manager->DrawImmediate(camera, list);
    std::vector<std::pair<int, const HardSkinnedModel*>> order;
    for (const HardSkinnedGroup* g : m_Manager->drawGroups) order.emplace_back(g->priority, g->owner);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].first, 1);
    EXPECT_EQ(order[1].first, 1);
    EXPECT_EQ(order[2].first, 3);
    EXPECT_EQ(order[3].first, 3);
    // Equal priority: by shader, then queue order.
    for (int i : {0, 2}) {
        const Shader* s0 = m_Manager->drawGroups[static_cast<std::size_t>(i)]->shader;
        const Shader* s1 = m_Manager->drawGroups[static_cast<std::size_t>(i) + 1]->shader;
        // std::less gives a total order even for unrelated pointers, which a plain < does not
        // promise.
        EXPECT_TRUE(std::less<const Shader*>()(s0, s1));
    }
    // The hidden model still casts its shadow.
    ASSERT_EQ(m_Manager->shadowDrawGroups.size(), 2u);
    EXPECT_EQ(m_Manager->shadowDrawGroups[0]->owner, &hidden);
    list.End();
}

TEST_F(HardSkinnedFrameTest, DrawSetsEachListsLayoutAndRestoresTheRenderers) {
    HardSkinnedModel& m = Model({{body, 0}, {shadow, 0}});
    LightSet lights;
    m.pose->lightSet = &lights;  // no lights: no shadow matrices, the layout still set
    for (int pass : {0, 1}) {
        DrawList list;
        list.BeginOnDrawHeap();
        list.m_TranslucentPass = pass;
        // One manager serves both passes, so the first pass's groups have to be cleared before
        // queueing again.
        m_Manager->ClearDrawLists();
        m_Manager->Queue(&m);
        m_Manager->DrawImmediate(camera, list);
        // Taken after DrawImmediate, so that the pose packets it writes are not searched.
        const std::uint8_t* from = list.m_pWrite;
        m_Manager->Draw(camera, list, nullptr, nullptr);
        const std::vector<std::uint8_t> bytes = Bytes(list, from);
        EXPECT_EQ(Holds(bytes, 0x03000156, 0x020000A7), pass == 0) << pass;  // the shadows' BASE, OFFSET
        EXPECT_TRUE(Holds(bytes, 0x0300015C, 0x020000A7)) << pass;           // the ordinary list's
        EXPECT_TRUE(Holds(bytes, 0x01000101, 0x03000032)) << pass;           // STCYCL 1,1, BASE 0x32
        // The body's chain is called in the main pass only.
        bool called = false;
        for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16)
            called = called || Dword(bytes.data() + at, 0) == kvoDmaTag(5, 0, DmaAddressOf(body->subMeshes[0]->chain));
        EXPECT_EQ(called, pass == 0) << pass;
        list.End();
    }
}

// The batch programs on a batch laid out as the chains leave it.
class HardSkinProgramTest : public RenderTest {
protected:
    std::uint8_t* Vu() { return kvoVuDataMemory(1); }
    void PutFloats(std::uint32_t q, float a, float b, float c, float d) {
        const float f[4] = {a, b, c, d};
        std::memcpy(Vu() + q * 16, f, 16);
    }
    void PutInts(std::uint32_t q, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        const std::int32_t w[4] = {a, b, c, d};
        std::memcpy(Vu() + q * 16, w, 16);
    }
    void PutMatrix(std::uint32_t q, const Matrix44& m) { std::memcpy(Vu() + q * 16, &m, 64); }
    // Screen: x, y in 12.4 round the centre with w 1; clip small; the guard
    // window the identity, no fog; joint 1 moves by (5, 7, 0).
    void SetUpTransforms(std::uint32_t screenAt) {
        std::memset(Vu(), 0, 700 * 16);
        Matrix44 screen{}, clip{};
        screen.m[0][0] = screen.m[1][1] = 16.0f;
        // 32768 is 2048 in 12.4 fixed point, the centre of the GS coordinate range. With w fixed
        // at 1, x = 9 gives 16 x 9 + 32768 = 32912.
        screen.m[3][0] = screen.m[3][1] = 32768.0f;
        screen.m[3][2] = 1000.0f;
        screen.m[3][3] = 1.0f;
        clip.m[0][0] = clip.m[1][1] = 1.0f / 2047.0f;
        clip.m[2][2] = clip.m[3][3] = 1.0f;
        PutMatrix(screenAt, screen);
        PutMatrix(screenAt + 4, clip);
        for (std::uint32_t r = 0; r < 4; ++r) PutFloats(20 + r, r == 0, r == 1, r == 2, r == 3);
        PutFloats(13, 255, 255, 255, 16777216);
        PutFloats(35, 128, 128, 128, 128);  // ambient
    }
    void Joints(std::uint32_t at) {
        Matrix44 j0, j1;
        Matrix44Vu0::Identity(j0);
        Matrix44Vu0::Identity(j1);
        j1.m[3][0] = 5.0f;
        j1.m[3][1] = 7.0f;
        PutMatrix(at, j0);
        PutMatrix(at + 4, j1);
    }
    // The resumed flag tells a batch program whether it was continued by MSCNT, as the chains do,
    // or entered at its start.
    void Run(int program, std::uint32_t top, bool resumed) {
        KvoVuCall call{1, 0, program, 0, top, resumed, Vu()};
        Vu1Programs::Routine(program)(call, nullptr);
    }
    void RunSetUp(int program, std::uint32_t joints) {
        kvoVifWrite(1, KVO_VIF_ITOP, joints);
        Run(program, 0, false);
    }
    std::uint32_t Out(std::uint32_t q, int word) {
        std::uint32_t w;
        std::memcpy(&w, Vu() + q * 16 + 4 * word, 4);
        return w;
    }
};

TEST_F(HardSkinProgramTest, VerticesFollowTheirJointsAsTheCpuWorksThemOut) {
    SetUpTransforms(Vu1Programs::kAddrObjectToScreen);
    Joints(Vu1Programs::kAddrHardJoints);
    // Program 26 prepares the transforms and two joints and has to run before any batch; program
    // 27 works the batches.
    RunSetUp(26, 2);
    const std::uint32_t top = Vu1Programs::kHardBufferBase;
    const std::uint64_t tag[2] = {GifTagLow(3, true, 0, 3), 0x412};
    std::memcpy(Vu() + top * 16, tag, 16);
    const float points[3][4] = {{1, 2, 3, 0}, {4, 5, 6, 1}, {7, 8, 9, 1}};  // w: joint 0, 1, 1
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Per vertex, three quadwords after the primitive tag: texture coordinates, normal,
        // position. The joint index travels as a float in the position's w.
        PutInts(top + 1 + 3 * i, 0, 0, 0, 0);
        PutInts(top + 2 + 3 * i, 0, 0, 127 | 1, 0);
        PutFloats(top + 3 + 3 * i, points[i][0], points[i][1], points[i][2], points[i][3]);
    }
    // Entered through program 1 nothing happens; the MSCNT works the batch.
    Run(27, top, false);
    EXPECT_EQ(Out(top + 3, 0), 0x3F800000u);  // still the input's 1.0
    Run(27, top, true);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Only joint 1 moves its vertices. Vertex 1 goes from (4, 5) to (9, 12), hence 32912 and
        // 32960, stored as integers over the input position. Vertex 0 follows joint 0 and stays at
        // (1, 2).
        const float moved[2] = {points[i][0] + (i > 0 ? 5.0f : 0.0f), points[i][1] + (i > 0 ? 7.0f : 0.0f)};
        EXPECT_EQ(Out(top + 3 + 3 * i, 0), static_cast<std::uint32_t>(16.0f * moved[0] + 32768.0f)) << i;
        EXPECT_EQ(Out(top + 3 + 3 * i, 1), static_cast<std::uint32_t>(16.0f * moved[1] + 32768.0f)) << i;
    }
}

TEST_F(HardSkinProgramTest, ShadowVerticesFollowTheirJointsAndKeepTheirDrawFlags) {
    SetUpTransforms(Vu1Programs::kAddrObjectToScreen);
    Joints(Vu1Programs::kAddrShadowJoints);
    RunSetUp(35, 2);
    const std::uint32_t top = Vu1Programs::kShadowBufferBase;
    const std::uint64_t tag[2] = {GifTagLow(3, true, 0, 1), 0x4};
    std::memcpy(Vu() + top * 16, tag, 16);
    // In shadow batches w is the joint index plus 256 when the vertex must not draw. There is one
    // quadword per vertex, directly after the tag.
    PutFloats(top + 1, 1, 2, 0, 256 + 1);  // joint 1, closes no triangle
    PutFloats(top + 2, 3, 4, 0, 256 + 0);
    PutFloats(top + 3, 6, 8, 0, 1);
    Run(36, top, true);
    EXPECT_EQ(Out(top + 1, 0), static_cast<std::uint32_t>(16.0f * 6 + 32768.0f));
    EXPECT_EQ(Out(top + 1, 1), static_cast<std::uint32_t>(16.0f * 9 + 32768.0f));
    EXPECT_EQ(Out(top + 2, 0), static_cast<std::uint32_t>(16.0f * 3 + 32768.0f));
    // Bit 15 of the last word is the GS's no-draw bit in packed XYZF2. The first two vertices of
    // the strip keep it set and the third, sent without the 256, leaves it clear, so one triangle
    // is drawn.
    EXPECT_NE(Out(top + 1, 3) & 1u << 15, 0u);
    EXPECT_NE(Out(top + 2, 3) & 1u << 15, 0u);
    EXPECT_EQ(Out(top + 3, 3) & 1u << 15, 0u);
}

}  // namespace
