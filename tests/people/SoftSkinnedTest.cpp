// Soft-skinned meshes: the chains of an 80-vertex sub-mesh, the skinning of
// both record layouts (whole chunks and a remainder) against the CPU, the
// refused files, and a frame that relocates the chains to its output.
#include "people/skinned/SoftSkinned.h"

#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "mkpeople/BodyWriter.h"
#include "people/skinned/SkinnedCommon.h"
#include "platform/vu/Vu0.h"
#include "render/Camera.h"
#include "render/RenderFixture.h"
#include "render/frame/DrawList.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/TestFiles.h"
#include "tools/common/DataFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The copy through memcpy lets p be any byte address, aligned or not. The index counts 4-byte
// words, so words 4q + 2 and 4q + 3 are the upper half of a chain's quadword q.
std::uint32_t SoftWord(const std::uint8_t* p, int i) {
    std::uint32_t w;
    std::memcpy(&w, p + 4 * i, 4);
    return w;
}
// The index counts 8-byte halves of quadwords: dword 2q is the tag of quadword q and dword 2q + 1
// its upper half. Dword 4 is thus the start of the third quadword.
std::uint64_t SoftDword(const std::uint8_t* p, int i) {
    std::uint64_t w;
    std::memcpy(&w, p + 8 * i, 8);
    return w;
}

// count vertices on a line up the y axis, each blending joints 1 and 2
// (and 3 and 4 at a quarter in layout 2) by its place along it.
SoftSubMeshSource Line(int count, bool fourJoints) {
    SoftSubMeshSource s;
    s.name = "PIECE";
    for (int i = 0; i < count; ++i) {
        SoftVertex v;
        v.v.x = 3.0f;
        v.v.y = static_cast<float>(i);
        v.v.z = -2.0f;
        v.v.nx = 0.0f;
        v.v.ny = 0.0f;
        v.v.nz = 1.0f;
        v.v.s = static_cast<float>(i) / 256.0f;
        // The blend runs through nine steps and repeats: vertex 0 lies wholly on joint 1, vertex 4
        // halfway, vertex 8 wholly on joint 2. Both ends give a weight of exactly zero, which the
        // skinning must cope with.
        const float t = static_cast<float>(i % 9) / 8.0f;
        v.joints[0] = 1;
        v.joints[1] = 2;
        v.weights[0] = 1.0f - t;
        v.weights[1] = t;
        // Halving the first pair makes room for two quarters, so the weights still add up to 1.
        // For i = 2, t is 0.25 and the weights become 0.375, 0.125, 0.25 and 0.25.
        if (fourJoints) {
            v.joints[2] = 3;
            v.joints[3] = 4;
            v.weights[0] *= 0.5f;
            v.weights[1] *= 0.5f;
            v.weights[2] = v.weights[3] = 0.25f;
        }
        // The first two vertices of a strip complete no triangle, so they carry no draw flag. The
        // skinning test looks for the same rule in the output.
        v.draw = i >= 2;
        s.vertices.push_back(v);
    }
    return s;
}

class SoftSkinnedTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        const char* xml = R"(<MESH>
          <SHADER><PLABEL>PlayerShader</PLABEL><RENDER_PASS><PRIM_FLAGS><PRIM>Triangle_Strip</PRIM></PRIM_FLAGS>
            </RENDER_PASS></SHADER>
        </MESH>)";
        m_Xml = testsupport::CompileXml(xml);
        ASSERT_TRUE(m_File.Attach(m_Xml.data(), m_Xml.size()));
        // The GIF tags of the chains hold this shader's first-pass primitive, so the shader is
        // loaded before a test constructs a mesh.
        ShaderLibrary::LoadShadersForMesh(m_File.RootNode(), "", nullptr);
        m_Manager = std::make_unique<SoftSkinnedManager>();
        // Joint j moves by (10 j, 100 j, 0) and joint 2 also turns a quarter round z.
        joints = static_cast<Matrix44*>(MemAlign(64, 5 * sizeof(Matrix44)));
        for (int j = 0; j < 5; ++j) {
            Matrix44Vu0::Identity(joints[j]);
            joints[j].m[3][0] = 10.0f * static_cast<float>(j);
            joints[j].m[3][1] = 100.0f * static_cast<float>(j);
        }
        // The matrices take row vectors, with the translation in row 3. This turn sends (x, y) to
        // (-y, x), so vertex 8 at (3, 8, -2), wholly on joint 2, lands at (-8 + 20, 3 + 200, -2) =
        // (12, 203, -2).
        joints[2].m[0][0] = joints[2].m[1][1] = 0.0f;
        joints[2].m[0][1] = 1.0f;
        joints[2].m[1][0] = -1.0f;
    }
    void TearDown() override {
        // The manager goes first, while the joints and shaders it may have worked with still
        // exist. The base fixture is taken down last, the reverse of SetUp.
        m_Manager.reset();
        Free(joints);
        ShaderLibrary::DeleteAllShaders();
        RenderTest::TearDown();
    }
    // The CPU's skinned position of a source vertex.
    Vec4 Reference(const SoftVertex& v) const {
        // Sums each joint's transform of the vertex, scaled by its weight. Vertex 4 of a two-joint
        // line is (13, 104, -2) under joint 1 and (16, 203, -2) under joint 2, and half of each
        // gives (14.5, 153.5, -2).
        Vec4 out{0, 0, 0, 1};
        for (int k = 0; k < 4; ++k) {
            // A joint without weight adds nothing, and skipping it also keeps its index from being
            // used to read the matrix array.
            if (v.weights[k] <= 0.0f) continue;
            const Matrix44& m = joints[v.joints[k]];
            out.x += v.weights[k] * (v.v.x * m.m[0][0] + v.v.y * m.m[1][0] + v.v.z * m.m[2][0] + m.m[3][0]);
            out.y += v.weights[k] * (v.v.x * m.m[0][1] + v.v.y * m.m[1][1] + v.v.z * m.m[2][1] + m.m[3][1]);
            out.z += v.weights[k] * (v.v.x * m.m[0][2] + v.v.y * m.m[1][2] + v.v.z * m.m[2][2] + m.m[3][2]);
        }
        return out;
    }
    std::vector<std::uint8_t> m_Xml;
    XmlFile m_File;
    std::unique_ptr<SoftSkinnedManager> m_Manager;
    // Five matrices, for joint indices 0 to 4, aligned to 64 bytes. SetUp allocates them and
    // TearDown frees them, so a test may lend them out but must not free them.
    Matrix44* joints = nullptr;
};

TEST_F(SoftSkinnedTest, EightyVerticesMakeOneBatchInChainAAndTwoOverlappingInChainB) {
    const std::vector<std::uint8_t> file = WriteSoftMesh({Line(80, false)}, 0);
    SoftSkinnedMesh* mesh = SoftSkinnedManager::ConstructMesh(file.data(), static_cast<std::uint32_t>(file.size()), "HAND");
    ASSERT_NE(mesh, nullptr);
    const SoftSkinnedSubMesh& sub = *mesh->subMeshes[0];
    EXPECT_EQ(sub.name, "HAND|PIECE");
    // Each skinned vertex takes 12 bytes: 80 * 12 = 960.
    EXPECT_EQ(sub.OutputBytes(), 960u);
    const std::uint64_t prim = Skinned::FirstPassPrim(ShaderLibrary::FindShader("PlayerShader"));
    ASSERT_EQ(sub.batchesA, 1);
    // The five quadwords are two ref tags, a cnt tag and the two quadwords of data that the cnt
    // tag carries.
    EXPECT_EQ(sub.lengthA, 5);
    const std::uint8_t* a = sub.chainA;
    // 960 bytes are 60 quadwords. The address is an offset from the start of the skinned output,
    // here 0, because the output has no place until a frame is drawn.
    EXPECT_EQ(SoftDword(a, 0), kvoDmaTag(kDmaRef, 60, 0));
    EXPECT_EQ(SoftWord(a, 2), 0x01000203u);
    EXPECT_EQ(SoftWord(a, 3), 0x69A08002u);  // V3-16, 160 elements, to 2
    // Texture coordinates are not skinned, so this tag already holds their real address. At 4
    // bytes a vertex, 80 vertices make 320 bytes, or 20 quadwords.
    EXPECT_EQ(SoftDword(a, 2), kvoDmaTag(kDmaRef, 20, DmaAddressOf(sub.texCoords)));
    EXPECT_EQ(SoftWord(a, 6), 0x01000103u);
    EXPECT_EQ(SoftWord(a, 7), 0x65508001u);  // V2-16, 80 elements, to 1
    EXPECT_EQ(SoftDword(a, 4), std::uint64_t{kDmaCnt} << 28 | 2);
    EXPECT_EQ(SoftWord(a, 10), 0x01000101u);
    EXPECT_EQ(SoftWord(a, 11), 0x6C018000u);
    // The GIF tag follows the cnt tag. Bit 46 makes the primitive in the bits from 47 up take
    // effect, so the batch sets its own primitive.
    EXPECT_EQ(SoftDword(a, 6), GifTagLow(80, true, 0, 3) | 1ull << 46 | prim << 47);
    EXPECT_EQ(SoftDword(a, 7), 0x412u);
    EXPECT_EQ(SoftWord(a, 16), 0x17000000u);
    // Chain B: 56 vertices, then 28 from 4 back, each with its primitive.
    ASSERT_EQ(sub.batchesB, 2);
    const std::uint8_t* b = sub.chainB;
    // 56 vertices of 12 bytes are 672 bytes, or 42 quadwords.
    EXPECT_EQ(SoftDword(b, 0), kvoDmaTag(kDmaRef, 42, 0));
    EXPECT_EQ(SoftDword(b, 6), GifTagLow(56, true, 0, 3) | 1ull << 46 | prim << 47);
    // A batch of chain B has the same five quadwords as chain A's, so the second starts 80 bytes
    // on.
    const std::uint8_t* b2 = b + 80;
    // The second batch starts at vertex 52, four before the first one's end: 672 - 48 = 624 = 52 *
    // 12. A strip needs just two vertices repeated, but four take 48 bytes, which keeps the DMA
    // address on a quadword. The counts add up as 56 + 28 - 4 = 80.
    EXPECT_EQ(SoftDword(b2, 0), kvoDmaTag(kDmaRef, 21, 42 * 16 - 48));
    EXPECT_EQ(SoftWord(b2, 3), 0x69388002u);  // 56 elements: 28 vertices
    // The texture coordinates step back by the same four vertices, otherwise they would slip
    // against the positions. 28 vertices of 4 bytes are 7 quadwords.
    EXPECT_EQ(SoftDword(b2, 2), kvoDmaTag(kDmaRef, 7, DmaAddressOf(sub.texCoords + 4 * 52)));
    EXPECT_EQ(SoftDword(b2, 6), GifTagLow(28, true, 0, 3) | 1ull << 46 | prim << 47);
}

TEST_F(SoftSkinnedTest, BothLayoutsSkinAsTheCpuDoesOverWholeChunksAndTheirRest) {
    VuMicrocodeManager::SelectProgramSet(0);
    // 140 vertices of layout 0 are a chunk of 136 and 4 more; 228 of layout 2 one of 224 and 4.
    for (const auto& [layout, count] : {std::pair{0, 140}, std::pair{2, 228}}) {
        const SoftSubMeshSource source = Line(count, layout == 2);
        const std::vector<std::uint8_t> file = WriteSoftMesh({source}, layout);
        // The manager gives back the mesh it holds when a name is used again, so each layout needs
        // a name of its own.
        const std::string name = "LAYOUT" + std::to_string(layout);
        SoftSkinnedMesh* mesh =
            SoftSkinnedManager::ConstructMesh(file.data(), static_cast<std::uint32_t>(file.size()), name.c_str());
        ASSERT_NE(mesh, nullptr);
        const SoftSkinnedSubMesh& sub = *mesh->subMeshes[0];
        EXPECT_EQ(sub.layout, layout);
        // SkinSoftVertices gets only the number of joints. The matrices themselves have to be in
        // VU0 data memory before the call.
        std::memcpy(kvoVu0DataMemory(), joints, 5 * sizeof(Matrix44));
        // A vertex left unwritten reads as 0xEEEE, which is -4370 / 16 = -273.125 and far outside
        // the slack, so a gap in the remainder shows up as wrong.
        std::vector<std::uint8_t> out(sub.OutputBytes(), 0xEE);
        SkinSoftVertices(sub, 5, out.data());
        int wrong = 0;
        for (int i = 0; i < count; ++i) {
            std::int16_t v[6];
            std::memcpy(v, out.data() + 12 * i, 12);
            const Vec4 want = Reference(source.vertices[static_cast<std::size_t>(i)]);
            // The last three of the six shorts are the position in sixteenths: an x of 14.5 is
            // stored as 232.
            const float got[3] = {v[3] / 16.0f, v[4] / 16.0f, v[5] / 16.0f};
            // Layout 2 carries positions in sixteenths: a sixteenth each way, and the weights' rounding.
            const float slack = 0.2f;
            // Bit 0 of the third short is the draw flag, which has to survive the skinning beside
            // the position. Misses are counted so that a broken layout gives one failure, not
            // hundreds.
            if (std::fabs(got[0] - want.x) > slack || std::fabs(got[1] - want.y) > slack ||
                std::fabs(got[2] - want.z) > slack || ((v[2] & 1) != 0) != (i >= 2))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "layout " << layout;
    }
}

TEST_F(SoftSkinnedTest, DamagedFilesAreRefused) {
    const std::vector<std::uint8_t> good = WriteSoftMesh({Line(8, false)}, 0);
    // Returns a copy of the good file with one field overwritten, 4 bytes wide unless told
    // otherwise. The 16-bit fields pass 2, so that the field beside them stays intact.
    auto with = [&](std::size_t at, std::uint32_t value, int bytes = 4) {
        std::vector<std::uint8_t> f = good;
        std::memcpy(f.data() + at, &value, static_cast<std::size_t>(bytes));
        return f;
    };
    // Each case damages one thing in a file of 8 vertices, which ties the refusal to that damage.
    // The count of 6, for one, would still fit within the vertices present.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
        {"records beyond the file", with(0, 4000)},
        {"more sub-meshes than the file holds", with(12, 500)},
        {"flags of no record layout", with(16, 0x01)},
        {"the other such flags", with(16, 0x20)},
        {"a sub-mesh past the vertices", with(64 + 8, 4, 2)},
        {"a count not a multiple of four", with(64 + 6, 6, 2)},
        {"names cut off", std::vector<std::uint8_t>(good.begin(), good.end() - 10)},
    };
    for (const auto& [what, bytes] : cases)
        EXPECT_EQ(SoftSkinnedManager::ConstructMesh(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "BAD"),
                  nullptr)
            << what;
    // A refused file must leave no entry behind under its name.
    EXPECT_EQ(SoftSkinnedManager::LibrarySize(), 0u);
    SoftSkinnedMesh* mesh = SoftSkinnedManager::ConstructMesh(good.data(), static_cast<std::uint32_t>(good.size()), "OK");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(SoftSkinnedManager::ConstructMesh(good.data(), static_cast<std::uint32_t>(good.size()), "OK"), mesh);
    {
        // While a model uses the mesh, RemoveMesh leaves it in the library. The inner scope ends
        // the model, after which the same call does remove it.
        SoftSkinnedModel model;
        model.AddMesh(mesh, 0);
        SoftSkinnedManager::RemoveMesh("OK");
        EXPECT_EQ(SoftSkinnedManager::ReferenceMesh("OK"), mesh);
    }
    SoftSkinnedManager::RemoveMesh("OK");
    EXPECT_EQ(SoftSkinnedManager::ReferenceMesh("OK"), nullptr);
}

TEST_F(SoftSkinnedTest, AFrameRelocatesEachInstancesChainToItsOutput) {
    const std::vector<std::uint8_t> file = WriteSoftMesh({Line(8, false), Line(12, false)}, 0);
    SoftSkinnedMesh* mesh = SoftSkinnedManager::ConstructMesh(file.data(), static_cast<std::uint32_t>(file.size()), "TWO");
    ASSERT_NE(mesh, nullptr);
    Matrix44 draw;
    Matrix44Vu0::Identity(draw);
    SoftSkinnedPose pose(&draw, &draw, nullptr, 5, nullptr, nullptr, 0);
    pose.fixedJoints = joints;
    SoftSkinnedModel model;
    model.AddMesh(mesh, 0);
    model.pose = &pose;
    Camera camera;
    camera.UpdateMatrices();
    DrawList list;
    list.BeginOnDrawHeap();
    // The order matters: Queue hands over the model, DrawImmediate forms the draw group with its
    // output address, and Draw then writes the chains that refer to that address.
    m_Manager->Queue(&model);
    m_Manager->DrawImmediate(camera, list);
    ASSERT_EQ(m_Manager->drawGroups.size(), 1u);
    const std::uint32_t output = m_Manager->drawGroups[0]->outputAddress;
    EXPECT_NE(output, 0u);
    EXPECT_EQ(output % 64, 0u);
    // Taken after DrawImmediate, so the scan below covers just what Draw writes.
    const std::uint8_t* from = list.m_pWrite;
    m_Manager->Draw(camera, list, nullptr, nullptr);
    // The two instances' first ref tags: the group's output, then past the first one's 128 bytes.
    std::vector<std::uint32_t> refs;
    // Steps by quadwords and knows a first ref tag by its upper half, since the texture coordinate
    // tag has another word there. The tag's address is in its high 32 bits. The first sub-mesh's 8
    // * 12 = 96 bytes are rounded up to 128, where the second begins.
    for (const std::uint8_t* at = from; at + 16 <= list.m_pWrite; at += 16)
        if (SoftWord(at, 2) == 0x01000203u) refs.push_back(static_cast<std::uint32_t>(SoftDword(at, 0) >> 32));
    EXPECT_EQ(refs, (std::vector<std::uint32_t>{output, output + 128}));
    list.End();
}

}  // namespace
