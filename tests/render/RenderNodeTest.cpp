// Render nodes: preparing the sub-mesh packets, the prebuilt VU1 chain
// (batches, textured and untextured, doubled), the builders' refusals, each
// kind's Draw, and the VU1 batch programs' culling.
#include "RenderFixture.h"

#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "mkmesh/MeshWriter.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/nodes/ColourPairs.h"
#include "render/nodes/GrassLayers.h"
#include "render/nodes/RenderNode.h"
#include "render/nodes/ScreenLine.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/DebugCapture.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Shaders shared by the suite below: Tex, Flat, Lit and TwoPass are reached through SUB_MESH
// elements that name them, while TwoPassFlat is looked up by label and swapped in later. The test
// pack lists no missing.pim, so no test may depend on a picture having loaded. Changing a RENDERER
// or GFX_RESOURCE can change which node class and VU1 programs a test gets.
const char kShaders[] = R"(<SHADERS>
  <SHADER><PLABEL>Tex</PLABEL><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>Flat</PLABEL><GFX_RESOURCE>PreLit_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Scissor_Fog</RENDERER></RENDER_PASS></SHADER>
  <SHADER><PLABEL>Lit</PLABEL><GFX_RESOURCE>Lit_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_Lit_Tex_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>TwoPass</PLABEL><GFX_RESOURCE>PreLit_Tex_2Pass_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_1stPass_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_2ndPass_SphereEnvMap_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE>
      <PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><TME>On</TME><ABE>On</ABE></PRIM_FLAGS></RENDER_PASS></SHADER>
  <SHADER><PLABEL>TwoPassFlat</PLABEL><GFX_RESOURCE>PreLit_Tex_2Pass_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_1stPass_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_2ndPass_PlanarRefMap_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>GrassLayersShader</PLABEL><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Layers</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE>
      <PRIM_FLAGS><PRIM>Triangle_Strip</PRIM><TME>On</TME><ABE>On</ABE></PRIM_FLAGS></RENDER_PASS></SHADER>
</SHADERS>)";

// DMA source chain tag ids, as found in bits 28 to 30 of a tag. CNT is followed by its own data,
// REF points at data elsewhere, CALL enters another chain and RET leaves it.
constexpr int kCnt = 1, kRef = 3, kCall = 5, kRet = 6;

// One decoded 16-byte DMA tag: count, id and address come from its low half, the two VIF codes
// from its high half.
struct Tag {
    int id;
    std::uint32_t qwc, address, vif0, vif1;
    // The bytes right after the tag. They are its payload only for a CNT tag; after a REF they are
    // already the next tag.
    const std::uint8_t* data;
};

// The tags of a node's chain up to its RET.
std::vector<Tag> ChainTags(const std::uint8_t* chain) {
    // The walk follows memory order and doesn't jump to REF addresses. The limit of 4096 tags ends
    // it on a chain that has no RET; the longest chain walked here, 260 batches of three tags plus
    // set-up and RET, stays well below that.
    std::vector<Tag> tags;
    for (const std::uint8_t* p = chain; tags.size() < 4096;) {
        std::uint64_t low;
        std::uint32_t v[2];
        std::memcpy(&low, p, 8);
        std::memcpy(v, p + 8, 8);
        Tag t{static_cast<int>(low >> 28 & 7), static_cast<std::uint32_t>(low & 0xFFFF),
              static_cast<std::uint32_t>(low >> 32), v[0], v[1], p + 16};
        tags.push_back(t);
        if (t.id == kRet) break;
        // Only CNT data lies inline, so a CNT of 2 quadwords moves on by 48 bytes and a REF of any
        // length by 16. Counting a REF's quadwords here would skip tags.
        p += 16 + (t.id == kCnt ? t.qwc * 16 : 0);
    }
    return tags;
}

// A sub-mesh in DMA memory, as a mesh file holds it.
struct SubMesh {
    // Owned by this struct. REF tags in the chains hold addresses inside this block, so it has to
    // outlive any use of a node built on it; the tests declare it before the node, which is then
    // destroyed first.
    SubMeshData* data = nullptr;
    std::uint32_t bytes = 0;
    explicit SubMesh(const std::vector<std::uint8_t>& body) {
        bytes = static_cast<std::uint32_t>(body.size());
        // The size is rounded up to whole 64-byte blocks, so 100 bytes take 128. The bytes past
        // the body aren't set.
        data = static_cast<SubMeshData*>(MemAlign(64, (bytes + 63) & ~63u));
        std::memcpy(data, body.data(), bytes);
    }
    ~SubMesh() { Free(data); }
    // Reads a packet word by byte offset from the first record, not from the header. Copying it
    // out makes no demand on the offset's alignment.
    std::uint32_t Word(std::uint32_t offset) const {
        std::uint32_t w;
        std::memcpy(&w, data->Packets() + offset, 4);
        return w;
    }
};

// Builds a flat zigzag strip: with a step of 10 the vertices run (0,0), (0,10), (10,0), (10,10)
// and so on in x and z. The bounds and pattern coordinates expected by the tests follow from this
// layout, so changing it changes their numbers.
std::vector<std::uint8_t> Strips(MeshBuilder::Layout layout, int vertices, float step = 10.0f) {
    MeshBuilder b(layout);
    std::vector<MeshVertex> strip;
    for (int i = 0; i < vertices; ++i) {
        MeshVertex v;
        v.x = step * static_cast<float>(i / 2);
        v.z = step * static_cast<float>(i % 2);
        // Deliberately different from the opaque 0x80, so that a test can tell kept alpha from
        // forced alpha.
        v.rgba[3] = 0x40;
        strip.push_back(v);
    }
    b.AddStrip(strip);
    return b.SubMeshBody("tex");
}

// A SUB_MESH element naming a shader.
struct SubMeshXml {
    XmlFile file;
    explicit SubMeshXml(const char* path) : file(path) {}
    const XmlNode* Node() const { return file.RootNode(); }
};

// Fixture for tests that need nodes or grass chains. The pack is mounted once for the suite, while
// the shader library is filled before and emptied after each test. Nodes are locals of the test
// bodies, so they are gone before TearDown deletes the shaders.
class RenderNodeTest : public RenderTest {
protected:
    // The files are listed with forward slashes, though the tests open them with backslashes. The
    // last element names a shader that kShaders doesn't define, which gives the refusal test its
    // missing shader.
    static void SetUpTestSuite() {
        s_Pack = new testsupport::TestPack({{"resources/shaders.xml", kShaders},
                                            {"sub/tex.xml", "<SUB_MESH><SHADER_REF><SHADER_NAME>Tex</SHADER_NAME></SHADER_REF></SUB_MESH>"},
                                            {"sub/flat.xml", "<SUB_MESH><SHADER_REF><SHADER_NAME>Flat</SHADER_NAME></SHADER_REF></SUB_MESH>"},
                                            {"sub/lit.xml", "<SUB_MESH><SHADER_REF><SHADER_NAME>Lit</SHADER_NAME></SHADER_REF></SUB_MESH>"},
                                            {"sub/twopass.xml", "<SUB_MESH><SHADER_REF><SHADER_NAME>TwoPass</SHADER_NAME></SHADER_REF></SUB_MESH>"},
                                            {"sub/none.xml", "<SUB_MESH><SHADER_REF><SHADER_NAME>Nothing</SHADER_NAME></SHADER_REF></SUB_MESH>"}});
    }
    static void TearDownTestSuite() {
        delete s_Pack;
        s_Pack = nullptr;
    }
    // The base fixture comes first and the pack has to be mounted before the shader file can be
    // read from it. If either assertion fails, GoogleTest skips the test body but still calls
    // TearDown.
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(s_Pack->Mounted());
        ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", nullptr));
        camera.LookAt(Vec4{0, 500, -1000, 1}, Vec4{0, 0, 0, 1});
        camera.UpdateMatrices();
    }
    // The library, the textures and the colour pairs are reached through static or free functions,
    // so what stays in them would carry over to the next test. The base fixture is taken down
    // last, mirroring SetUp.
    void TearDown() override {
        ShaderLibrary::DeleteAllShaders();
        ShaderLibrary::ReleaseShaderFiles();
        TexManager::RemoveAllTextures();  // the passes' pictures, read or not
        ClearColourPairs();
        RenderTest::TearDown();
    }
    static testsupport::TestPack* s_Pack;
    Camera camera;
};
testsupport::TestPack* RenderNodeTest::s_Pack = nullptr;

// Follows a single-pass chain tag by tag and checks that its REFs cover the sub-mesh's packets
// from start to end. Both layouts run with one batch and with several.
TEST_F(RenderNodeTest, ChainsFeedEveryBatchInPacketOrder) {
    struct Case {
        const char* sub;
        MeshBuilder::Layout layout;
        int vertices, batches;
        // The STCYCL cycle length, equal to the number of streams. With 3, an unpack writes one
        // quadword and skips two, so the streams interleave into one record per vertex.
        std::uint32_t cl;
        // The GIF tag's register list, read from the lowest nibble up: 0x412 is ST, RGBAQ, XYZF2
        // and 0x41 is RGBAQ, XYZF2.
        std::uint64_t regs;
    };
    // At 52 vertices a textured batch, with two repeated at each join, two batches hold 102 and
    // three hold 154 - 2 + 2 - 0 = 152 distinct vertices once both joins are counted, so 130 need
    // three.
    const Case cases[] = {
        {"sub\\tex.xml", MeshBuilder::kTextured, 20, 1, 3, 0x412},
        {"sub\\tex.xml", MeshBuilder::kTextured, 130, 3, 3, 0x412},
        {"sub\\flat.xml", MeshBuilder::kUntextured, 20, 1, 2, 0x41},
        {"sub\\flat.xml", MeshBuilder::kUntextured, 130, 3, 2, 0x41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " " + std::to_string(c.vertices));
        SubMeshXml xml(c.sub);
        SubMesh sub(Strips(c.layout, c.vertices));
        // The cycle length doubles as the layout switch: 3 streams means textured, 2 untextured.
        const bool textured = c.cl == 3;
        // The cast gives both arms of the conditional the same pointer type.
        std::unique_ptr<RenderNode> node(textured ? new RenderNode(xml.Node(), "test", sub.data, 1, nullptr)
                                                  : static_cast<RenderNode*>(new OpaqueRenderNode(xml.Node(), "test", sub.data)));
        ASSERT_TRUE(node->IsValid());
        EXPECT_EQ(node->BatchCount(), c.batches);
        EXPECT_EQ(node->m_nStreams, textured ? 3 : 2);
        const std::vector<Tag> tags = ChainTags(node->m_pChain);
        // Index of the tag under test. The untextured chain has one extra tag in front, so the
        // checks after it can't use fixed positions.
        std::size_t i = 0;
        // Untextured: the GIF tag template to VU1 27 first.
        if (!textured) {
            ASSERT_EQ(tags[i].id, kCnt);
            EXPECT_EQ(tags[i].vif1, VifUnpackV4_32(1, 27));
            std::uint64_t regs;
            std::memcpy(&regs, tags[i].data + 8, 8);
            // The template's register list is not the chain's own 0x41: its lowest nibble is F,
            // the GIF's NOP, followed by RGBAQ and XYZF2, which makes three slots.
            EXPECT_EQ(regs, 0x41Fu);
            ++i;
        }
        // The set-up: MSCAL S, MSCAL program 0, STCYCL CL 1.
        ASSERT_EQ(tags[i].id, kCnt);
        EXPECT_EQ(tags[i].vif0 >> 24, 0x14u);
        EXPECT_EQ(tags[i].vif1 >> 24, 0x14u);
        std::uint32_t stcycl;
        std::memcpy(&stcycl, tags[i].data, 4);
        EXPECT_EQ(stcycl, 0x01000100u | c.cl);
        std::uint64_t gif[2];
        // The GIF tag starts 8 bytes into the payload, after two VIF code words. Its first half
        // holds the counts and flags, its second half the register list.
        std::memcpy(gif, tags[i].data + 8, 16);
        EXPECT_EQ(gif[1], c.regs);
        // The top four bits of a GIF tag give the registers per vertex, which has to agree with
        // the number of interleaved streams.
        EXPECT_EQ(gif[0] >> 60, static_cast<std::uint64_t>(node->m_nStreams));
        EXPECT_TRUE(gif[0] >> 46 & 1);  // PRE
        ++i;
        // Per batch: REF to its packets, the sphere, MSCAL of the batch program.
        const std::uint8_t* batch = sub.data->Packets();
        for (int b = 0; b < c.batches; ++b) {
            ASSERT_EQ(tags[i].id, kRef) << "batch " << b;
            EXPECT_EQ(tags[i].address, DmaAddressOf(batch));
            // A batch begins with an UNPACK code whose bits 16 to 23 give the element count, here
            // the batch's vertex count.
            std::uint32_t n;
            std::memcpy(&n, batch, 4);
            n = n >> 16 & 0xFF;
            ASSERT_EQ(tags[i + 1].id, kCnt);
            EXPECT_EQ(tags[i + 1].qwc, 1u);
            // The sphere goes just past the GIF tag and the vertices. For 20 textured vertices
            // that is quadword 1 + 20 x 3 = 61 of the buffer; the mask keeps the ten address bits
            // of the UNPACK code.
            EXPECT_EQ(tags[i + 1].vif1 & 0x3FF, 1 + n * static_cast<std::uint32_t>(node->m_nStreams));
            EXPECT_EQ(tags[i + 2].vif0 >> 24, 0x14u);
            // The REF's length is the batch's length, so adding it gives the address the next REF
            // must hold. A gap or an overlap would show up there.
            batch += tags[i].qwc * 16;
            // Three tags make one batch: the REF, the CNT with the sphere, and the tag that starts
            // the program.
            i += 3;
        }
        EXPECT_EQ(tags[i].id, kRet);
        // The last REF must end exactly at the packet data's end, so no record is left out.
        EXPECT_EQ(batch, sub.data->Packets() + sub.data->m_Bytes);
    }
}

// Doubling leaves room for a second copy of the vertices. For 20 vertices of three streams the
// cycle length goes from 3 to 6 and the loop count from 20 to 40, and the sphere moves from
// quadword 61 to 1 + 2 x 20 x 3 = 121.
TEST_F(RenderNodeTest, DoubledChainsCountTwiceTheVertices) {
    SubMeshXml xml("sub\\tex.xml");
    SubMesh sub(Strips(MeshBuilder::kTextured, 20));
    RenderNode node(xml.Node(), "test", sub.data, 1, nullptr);
    std::uint8_t* doubled = node.BuildVu1Chain(nullptr, 1);
    ASSERT_NE(doubled, nullptr);
    const std::vector<Tag> tags = ChainTags(doubled);
    std::uint32_t stcycl;
    std::uint64_t gif;
    std::memcpy(&stcycl, tags[0].data, 4);
    std::memcpy(&gif, tags[0].data + 8, 8);
    EXPECT_EQ(stcycl & 0xFF, 6u);
    EXPECT_EQ(gif & 0x7FFF, 40u);
    EXPECT_EQ(tags[2].vif1 & 0x3FF, 1u + 2u * 20u * 3u);
    // A chain returned by BuildVu1Chain belongs to the caller; this one is separate from the
    // node's own m_pChain.
    Free(doubled);
}

// Building a node edits the unpack codes inside the shared sub-mesh. A second node on the same
// data must not shift the addresses again, yet may still apply its own forcing of alpha.
TEST_F(RenderNodeTest, PacketsArePreparedOnceWhateverUsesThem) {
    SubMeshXml xml("sub\\tex.xml");
    SubMesh sub(Strips(MeshBuilder::kTextured, 20));
    const std::uint32_t st = sub.Word(0);
    // Start of the colour record. The pattern record before it is a 4-byte code plus 20 x 4 bytes,
    // 84 in all, which rounds up to 96.
    const std::uint32_t colourAt = (20 * 4 + 19) / 16 * 16;
    const std::uint32_t colour = sub.Word(colourAt);
    RenderNode first(xml.Node(), "test", sub.data, 0, nullptr);
    RenderNode second(xml.Node(), "test", sub.data, 1, nullptr);
    // The shift leaves the buffer's first quadword free for the GIF tag. Two shifts would show
    // here as st + 2.
    EXPECT_EQ(sub.Word(0), st + 1);                                 // one quadword up, once
    // Bit 14 of an UNPACK code asks for zero extension. Without it a colour byte of 0x80 would
    // unpack as a negative number.
    EXPECT_EQ(sub.Word(colourAt), (colour | 1u << 14) + 1);        // colours unsigned
    EXPECT_EQ(sub.data->Packets()[colourAt + 4 + 3], 0x80);        // forced opaque by the second
    EXPECT_TRUE(first.IsValid() && second.IsValid());
}

// An instance keeps a copy of its node's shader index, and only refreshing the owning list brings
// that copy up to date after the node's shader changes.
TEST_F(RenderNodeTest, AnOwnersInstancesFollowTheirNodesShaderWhenRefreshed) {
    SubMeshXml texXml("sub\\tex.xml"), flatXml("sub\\flat.xml");
    SubMesh a(Strips(MeshBuilder::kTextured, 8)), b(Strips(MeshBuilder::kUntextured, 8));
    RenderNode tex(texXml.Node(), "test", a.data, 1, nullptr);
    OpaqueRenderNode flat(flatXml.Node(), "test", b.data);
    // Indices are given out by this call. The test needs two different ones, or a stale key would
    // look the same as a fresh one.
    ShaderLibrary::SortAndIndexShaders();
    ASSERT_NE(tex.GetShaderIndex(), flat.GetShaderIndex());
    RenderInstance first(nullptr, nullptr, &tex, nullptr), second(nullptr, nullptr, &flat, nullptr);
    RenderInstanceList owner;
    AddRenderInstance(owner, &first);
    AddRenderInstance(owner, &second);
    // A null instance is ignored and doesn't take a place in the list, as the size of 2 below
    // shows.
    AddRenderInstance(owner, nullptr);
    ASSERT_EQ(owner.m_Instances.size(), 2u);
    EXPECT_EQ(owner.m_Instances[0], &first);
    EXPECT_EQ(owner.m_Count, 2);
    // The keys stay cached until the owner refreshes them.
    Shader* old = tex.m_pShader;
    tex.m_pShader = flat.m_pShader;
    // Read after the shader was swapped but before the refresh. It matches the index seen once the
    // old shader is back, which proves that swapping alone left the key untouched.
    const std::int16_t before = first.m_ShaderIndex;
    RefreshRenderInstances(owner);
    EXPECT_EQ(first.m_ShaderIndex, second.m_ShaderIndex);
    tex.m_pShader = old;
    RefreshRenderInstances(owner);
    EXPECT_EQ(first.m_ShaderIndex, before);
}

TEST_F(RenderNodeTest, AlphaIsKeptUnlessForcedOpaque) {
    SubMeshXml xml("sub\\tex.xml");
    SubMesh sub(Strips(MeshBuilder::kTextured, 8));
    RenderNode node(xml.Node(), "test", sub.data, 0, nullptr);
    // For 8 vertices the pattern record is 4 + 32 = 36 bytes, rounded up to 48. Alpha is then the
    // fourth byte of each 4-byte colour after the colour record's own code.
    const std::uint32_t colourAt = (8 * 4 + 19) / 16 * 16;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sub.data->Packets()[colourAt + 4 + i * 4 + 3], 0x40);
}

// The sphere's centre is the middle of the strip's box. Twelve vertices at a step of 10 span x
// from 0 to 50 and z from 0 to 10, which puts the centre at 25 and 5.
TEST_F(RenderNodeTest, BoundingSpheresFlagTheHugeAndCentreTheEmpty) {
    SubMeshXml xml("sub\\tex.xml");
    struct Case {
        float step;
        bool huge;
    };
    for (const Case c : {Case{10.0f, false}, Case{4000.0f, true}}) {
        SubMesh sub(Strips(MeshBuilder::kTextured, 12, c.step));
        RenderNode node(xml.Node(), "test", sub.data, 1, nullptr);
        // With one textured batch the tags are set-up, REF, sphere and so on, so the sphere is the
        // payload of the third.
        const std::vector<Tag> tags = ChainTags(node.m_pChain);
        float sphere[4];
        std::uint32_t radiusBits;
        std::memcpy(sphere, tags[2].data, 16);
        std::memcpy(&radiusBits, tags[2].data + 12, 4);
        // The lowest bit of the radius's float pattern serves as the flag that stops culling. It
        // is the last mantissa bit, so setting it hardly changes the radius. The sphere culling
        // test further down shows what the program does with it.
        EXPECT_EQ(radiusBits & 1, c.huge ? 1u : 0u);
        EXPECT_FLOAT_EQ(sphere[0], c.step * 5 / 2);
        EXPECT_FLOAT_EQ(sphere[2], c.step / 2);
    }
}

// The creation function has to return null and report the reason, both for a shader name it can't
// resolve and for packet data the builder can't use. Two of the bodies are put together by hand as
// a 32-byte header followed by bare unpack records.
TEST_F(RenderNodeTest, BadSubMeshesMakeNoNodeAndSayWhy) {
    struct Case {
        const char* name;
        const char* sub;
        std::vector<std::uint8_t> body;
        const char* said;
    };
    // 61 textured vertices need 61 x 3 + 2 quadwords, more than a buffer.
    std::vector<std::uint8_t> wide(32, 0);
    for (std::uint32_t cmd : {0x65u, 0x6Eu, 0x69u}) {
        // The command goes in the top byte, the count of 81 in bits 16 to 23, and bit 15 makes the
        // address relative to the current buffer. Three streams of 81 plus a GIF tag and a sphere
        // come to 245 quadwords.
        const std::uint32_t word = cmd << 24 | 81u << 16 | 0x8000u;
        // Code and elements rounded up to whole quadwords: 4 + 81 x 4 = 328 becomes 336, and 4 +
        // 81 x 6 = 490 becomes 496.
        const std::uint32_t bytes = (81 * static_cast<std::uint32_t>(cmd == 0x65 || cmd == 0x6E ? 4 : 6) + 19) / 16 * 16;
        std::vector<std::uint8_t> rec(bytes, 0);
        std::memcpy(rec.data(), &word, 4);
        wide.insert(wide.end(), rec.begin(), rec.end());
    }
    std::uint32_t size = static_cast<std::uint32_t>(wide.size() - 32);
    // The header's word at byte 28 is the packet data's size without the header, here 336 + 336 +
    // 496 = 1168.
    std::memcpy(wide.data() + 28, &size, 4);
    // Sixteen streams in one batch, each of its own format.
    std::vector<std::uint8_t> many(32, 0);
    for (std::uint32_t cmd : {0x6Cu, 0x60u, 0x61u, 0x62u, 0x64u, 0x65u, 0x66u, 0x68u, 0x69u, 0x6Au, 0x6Du, 0x6Eu,
                              0x6Fu, 0x70u, 0x71u, 0x72u}) {
        // A count of one keeps the batch tiny, so that it's the number of streams and not the size
        // that gets it refused.
        const std::uint32_t word = cmd << 24 | 1u << 16;
        std::vector<std::uint8_t> rec(UnpackRecordBytes(word), 0);
        std::memcpy(rec.data(), &word, 4);
        many.insert(many.end(), rec.begin(), rec.end());
    }
    size = static_cast<std::uint32_t>(many.size() - 32);
    std::memcpy(many.data() + 28, &size, 4);
    const Case cases[] = {
        {"no shader", "sub\\none.xml", Strips(MeshBuilder::kTextured, 8), "no shader"},
        {"a batch too large", "sub\\tex.xml", wide, "does not fit"},
        {"too many streams", "sub\\tex.xml", many, "streams"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SubMeshXml xml(c.sub);
        SubMesh sub(c.body);
        // Has to exist before the node is made, since it collects the message printed during
        // creation.
        testsupport::DebugCapture capture;
        // The kind comes from the valid Tex shader in all three cases, so the refusal is due to
        // the element or the body and not to an unknown kind.
        const int kind = ShaderLibrary::GetShaderNodeClass("Tex");
        RenderNode* node = CreateRenderNode(kind, xml.Node(), "test", sub.data, nullptr, nullptr);
        EXPECT_EQ(node, nullptr);
        EXPECT_NE(capture.text.find(c.said), std::string::npos) << capture.text;
        // Deleting null does nothing; this only frees a node that was made against the expectation
        // above.
        delete node;
    }
}

// The size in the header bounds the walk over the records. A batch whose last record runs past it
// is dropped, while the whole batches before it still make a valid node.
TEST_F(RenderNodeTest, RecordsPastThePacketDataEndTheWalk) {
    SubMeshXml xml("sub\\tex.xml");
    std::vector<std::uint8_t> body = Strips(MeshBuilder::kTextured, 130);
    // The claimed size cuts the third batch short: two whole batches remain.
    std::uint32_t size;
    std::memcpy(&size, body.data() + 28, 4);
    // Taking away one quadword is enough to make the third batch's last record overrun the claimed
    // size. The bytes themselves are still there, so only the header tells the walk to stop.
    size -= 16;
    std::memcpy(body.data() + 28, &size, 4);
    SubMesh sub(body);
    RenderNode node(xml.Node(), "test", sub.data, 1, nullptr);
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(node.BatchCount(), 2);
}

TEST_F(RenderNodeTest, ChainsBeyondTheScratchpadAreBuiltInTheirBlock) {
    SubMeshXml xml("sub\\tex.xml");
    MeshBuilder b(MeshBuilder::kTextured);
    // 260 batches of 52 vertices: over 16 KB of chain.
    std::vector<MeshVertex> strip(52 * 260 - 2 * 259);
    for (std::size_t i = 0; i < strip.size(); ++i) strip[i].x = static_cast<float>(i % 100);
    b.AddStrip(strip);
    SubMesh sub(b.SubMeshBody("tex"));
    RenderNode node(xml.Node(), "test", sub.data, 1, nullptr);
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(node.BatchCount(), 260);
    // A batch takes at least three tags and one quadword of sphere, 64 bytes, and 260 x 64 = 16640
    // already exceeds the scratchpad's 16384.
    EXPECT_GT(node.m_ChainBytes, 16u * 1024u);
    int refs = 0;
    for (const Tag& t : ChainTags(node.m_pChain)) refs += t.id == kRef;
    EXPECT_EQ(refs, 260);
}

// Each kind's Draw: what it puts in the draw list around the chain's CALL.
TEST_F(RenderNodeTest, EachKindDrawsItsOwnUploadsAroundTheCall) {
    // Three of the nodes are built on the same textured sub-mesh, which works because its packets
    // are prepared only once.
    SubMesh texSub(Strips(MeshBuilder::kTextured, 8)), litSub(Strips(MeshBuilder::kLit, 8));
    SubMeshXml tex("sub\\tex.xml"), lit("sub\\lit.xml");
    RenderNode plain(tex.Node(), "test", texSub.data, 1, nullptr);
    HiddenRenderNode hidden(tex.Node(), "test", texSub.data);
    SuperSampleRenderNode super(tex.Node(), "test", texSub.data);
    LitRenderNode lighted(lit.Node(), "test", litSub.data);
    Matrix44 world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    // The translation sits in the fourth row, so vectors are taken as rows multiplied from the
    // left.
    world.m[3][0] = 100.0f;
    DrawContext context;
    // The context only points at the matrix, so the matrix has to stay alive until the draws are
    // done.
    context.m_pWorld = &world;

    struct Case {
        const char* name;
        RenderNode* node;
        const DrawContext* context;
        std::vector<std::uint32_t> unpacks;  // VU1 addresses written, in order
        bool calls;
    };
    // A null context means the default transform, which is fetched by a REF to the camera's block
    // and so adds no inline unpack. A matrix of its own is written inline to VU1 address 1. The
    // hidden node writes nothing and makes no call, even when given a matrix.
    const Case cases[] = {
        {"plain, default transform", &plain, nullptr, {}, true},
        {"plain, own matrix", &plain, &context, {1}, true},
        {"hidden", &hidden, &context, {}, false},
        {"super-sampled", &super, nullptr, {24, 24}, true},
        {"lit", &lighted, &context, {1, 27}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList list;
        list.BeginOnDrawHeap();
        list.AddCameraMatrices(camera);
        // Marks where the node's own output begins, after the camera matrices, whose unpacks must
        // not be counted.
        std::uint8_t* from = list.m_pWrite;
        c.node->Draw(camera, list, nullptr, c.context);
        std::vector<std::uint32_t> unpacks;
        bool calls = false, defaultRef = false;
        for (const std::uint8_t* p = from; p < list.m_pWrite;) {
            std::uint64_t low;
            std::uint32_t v[2];
            std::memcpy(&low, p, 8);
            std::memcpy(v, p + 8, 8);
            const int id = static_cast<int>(low >> 28 & 7);
            const auto qwc = static_cast<std::uint32_t>(low & 0xFFFF);
            // 0x6C is a V4-32 UNPACK. Only those carried inline by a CNT are counted; the same
            // code on a REF is looked at separately below.
            if ((v[1] >> 24) == 0x6C && id == kCnt) unpacks.push_back(v[1] & 0x3FF);
            if (id == kRef && (v[1] >> 24) == 0x6C) defaultRef = static_cast<std::uint32_t>(low >> 32) == list.m_CameraBlocks[0];
            if (id == kCall) calls = static_cast<std::uint32_t>(low >> 32) == DmaAddressOf(c.node->m_pChain);
            p += 16 + (id == kCnt ? qwc * 16 : 0);
        }
        EXPECT_EQ(unpacks, c.unpacks);
        EXPECT_EQ(calls, c.calls);
        // The default transform is expected only when the node really draws and was given no
        // context.
        EXPECT_EQ(defaultRef, c.calls && c.context == nullptr);
        list.End();
    }
}

// Two-pass nodes: program 1 then 0 and 2 start the chain, each batch is a
// REF continued by MSCNT; the draw runs in buffers of 193 with both passes'
// GS state in VU memory and puts the single-pass layout back after.
TEST_F(RenderNodeTest, TwoPassChainsAndDrawsFeedTheRunner) {
    SubMeshXml xml("sub\\twopass.xml");
    SubMesh sub(Strips(MeshBuilder::kTextured, 130));
    // The kind is given as a plain number here; the cast below confirms that 7 makes a two-pass
    // node. The unique_ptr keeps ownership and the cast pointer only borrows it.
    std::unique_ptr<RenderNode> made(CreateRenderNode(7, xml.Node(), "test", sub.data, nullptr, nullptr));
    auto* node = dynamic_cast<TwoPassRenderNode*>(made.get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->BatchCount(), 3);
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    const auto address = [&](int id) { return set->MicroAddress(id); };
    // Checks the node's current chain and reads m_pChain afresh on each call, so it can run again
    // after a rebuild. A failed ASSERT inside leaves just this lambda, not the test.
    const auto chainHas = [&](TwoPassRenderNode& n) {
        const std::vector<Tag> tags = ChainTags(n.m_pChain);
        // One set-up tag, a REF and a MSCNT tag for each of three batches, and the RET: 8 tags.
        // There is no sphere tag here, unlike in the single-pass chain.
        EXPECT_EQ(tags.size(), 1u + 2u * 3u + 1u);
        EXPECT_EQ(tags[0].vif0, 0x14000000u | address(1));
        EXPECT_EQ(tags[0].vif1, 0x17000000u);
        std::uint32_t words[4];
        std::memcpy(words, tags[0].data, 16);
        EXPECT_EQ(words[0], 0x14000000u | address(0));
        EXPECT_EQ(words[1], 0x14000000u | address(2));
        // STCYCL with one write in a cycle of three, since the batches have three interleaved
        // streams.
        EXPECT_EQ(words[2], 0x01000103u);
        const std::uint8_t* batch = sub.data->Packets();
        for (std::size_t b = 0; b < 3; ++b) {
            const Tag& ref = tags[1 + 2 * b];
            ASSERT_EQ(ref.id, kRef);
            EXPECT_EQ(ref.address, DmaAddressOf(batch));
            batch += ref.qwc * 16;
            EXPECT_EQ(tags[2 + 2 * b].vif0, 0x17000000u);
        }
        EXPECT_EQ(tags.back().id, kRet);
    };
    chainHas(*node);

    DrawList list;
    list.BeginOnDrawHeap();
    list.AddCameraMatrices(camera);
    std::uint8_t* from = list.m_pWrite;
    node->Draw(camera, list, nullptr, nullptr);
    std::vector<std::uint32_t> unpacks;
    const std::uint8_t* call = nullptr;
    // True only when the buffer set-up precedes the first unpack. Buffers of 193 from address 50
    // cover 50 to 435, and the first pass's state then starts at 436, with the second's 193
    // further on at 629.
    bool offset193 = false;
    std::uint32_t lastCodes[2] = {}, lastData[2] = {};
    for (const std::uint8_t* p = from; p < list.m_pWrite;) {
        std::uint64_t low;
        std::uint32_t v[2];
        std::memcpy(&low, p, 8);
        std::memcpy(v, p + 8, 8);
        const int id = static_cast<int>(low >> 28 & 7);
        const auto qwc = static_cast<std::uint32_t>(low & 0xFFFF);
        if (v[0] == 0x020000C1u && v[1] == 0x03000032u && unpacks.empty()) offset193 = true;  // OFFSET 193, BASE 50
        if ((v[1] >> 24) == 0x6C) unpacks.push_back(v[1] & 0x3FF);
        if (id == kCall) call = p;
        // Overwritten by each CNT, so after the loop these hold the last one, which is where the
        // single-pass buffer layout is put back.
        if (id == kCnt) {
            std::memcpy(lastCodes, v, 8);
            std::memcpy(lastData, p + 16, 8);
        }
        // The two-pass CALL carries inline data as well, sent before the jump, so its quadwords
        // have to be stepped over like a CNT's. Leaving this out would read the parameters as
        // tags.
        p += 16 + (id == kCnt || id == kCall ? qwc * 16 : 0);
    }
    EXPECT_TRUE(offset193);
    EXPECT_EQ(lastCodes[0], kVifStcycl11);
    EXPECT_EQ(lastCodes[1], 0x03000032u);
    EXPECT_EQ(lastData[0], 0x020000F1u);  // OFFSET 241
    EXPECT_EQ(lastData[1], 0x05000000u);  // STMOD 0
    // The transform, the view matrix, both passes' states, the parameters.
    ASSERT_GE(unpacks.size(), 5u);
    EXPECT_EQ(unpacks[0], 1u);
    EXPECT_EQ(unpacks[1], 27u);
    EXPECT_NE(std::find(unpacks.begin(), unpacks.end(), 436u), unpacks.end());
    EXPECT_NE(std::find(unpacks.begin(), unpacks.end(), 629u), unpacks.end());
    ASSERT_NE(call, nullptr);
    std::uint64_t callLow;
    std::memcpy(&callLow, call, 8);
    EXPECT_EQ(static_cast<std::uint32_t>(callLow >> 32), DmaAddressOf(node->m_pChain));
    EXPECT_EQ(callLow & 0xFFFF, 3u);
    // The CALL's 3 quadwords as 12 words, so the second quadword starts at index 4 and the third
    // at index 8.
    std::uint32_t params[12];
    std::memcpy(params, call + 16, sizeof params);
    // The first state must end before the second one begins, or the second upload would overwrite
    // its tail.
    EXPECT_GT(params[0], 436u);  // E1: the first state's end
    EXPECT_LT(params[0], 629u);
    EXPECT_GT(params[1], 629u);
    EXPECT_EQ(params[4], address(16));
    EXPECT_EQ(params[8], 0x6401000Eu);  // V2-32 to 14: the first set-up and batch
    EXPECT_EQ(params[9], address(13));
    EXPECT_EQ(params[10], address(14));
    list.End();

    // Another shader builds the chain for its programs; the old one is freed.
    Shader* flat = ShaderLibrary::FindShader("TwoPassFlat");
    ASSERT_NE(flat, nullptr);
    node->SetShaderAndRebuild(flat);
    ASSERT_TRUE(node->IsValid());
    EXPECT_EQ(node->m_pShader, flat);
    chainHas(*node);
}

// Program 2 draws each batch twice from the same input: the first state
// and pass, then the second state and a pass that makes its own ST.
TEST_F(RenderNodeTest, TwoPassRunnerDrawsEachBatchWithBothStates) {
    // The caches have to exist before programs are uploaded, and are destroyed again near the end
    // of the test. The uploads give the micro addresses through which program 2 reaches the two
    // pass programs.
    VuMicrocodeManager::CreateResidencyCaches();
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    set->ResetResidency();
    const std::uint32_t first = set->UploadProgramNow(14);
    const std::uint32_t second = set->UploadProgramNow(17);
    ASSERT_NE(first, kVuNoneMicroAddress);
    ASSERT_NE(second, kVuNoneMicroAddress);
    std::uint8_t* vu = kvoVuDataMemory(1);
    auto put = [&](std::uint32_t qw, const void* v) { std::memcpy(vu + qw * 16, v, 16); };
    // With identity transforms the output positions equal the input ones, so the checks can
    // compare plain numbers.
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (std::uint32_t r = 0; r < 4; ++r) {
        put(Vu1Programs::kAddrTransform + r, rows[r]);
        put(Vu1Programs::kAddrObjectToScreen + r, rows[r]);
        put(Vu1Programs::kAddrObjectToClip + r, rows[r]);
        put(Vu1Programs::kAddrTwoPassView + r, rows[r]);
        put(Vu1Programs::kAddrGuardWindow + r, rows[r]);
    }
    const std::uint32_t zero[4] = {0, 0, 0, 0};
    put(Vu1Programs::kAddrScreenOffset, zero);
    // Each state a GIF tag of one A+D write, told apart by the value.
    const std::uint64_t state[2][4] = {{GifTagLow(1, true, 0, 1), kGifRegsAd, 0x111, 0x3F},
                                       {GifTagLow(1, true, 0, 1), kGifRegsAd, 0x222, 0x3F}};
    // A state is two quadwords, its GIF tag and one register write. The first fills 436 and 437
    // and the second 629 and 630, hence the end addresses 438 and 631 in the parameters.
    std::memcpy(vu + 436 * 16, state[0], 32);
    std::memcpy(vu + 629 * 16, state[1], 32);
    const std::uint32_t jump[4] = {0, first, 0, 0}, params[4] = {438, 631, 0, 0}, b2[4] = {second, 0, 0, 0};
    put(Vu1Programs::kAddrJump, jump);
    put(Vu1Programs::kAddrTwoPassParams, params);
    put(Vu1Programs::kAddrTwoPassParams + 1, b2);
    const std::uint32_t top = 50;
    const std::uint64_t gif[2] = {3u | 1ull << 15 | 1ull << 46 | 3ull << 60, 0x412};
    put(top, gif);
    for (std::int32_t i = 0; i < 3; ++i) {
        // The pattern coordinate is fixed point with 4096 to the unit, so steps of 1024 come out
        // as 0, 0.25 and 0.5. The x of 1024 gives the planar map 1024 / 512 = 2 at each vertex.
        const std::int32_t st[4] = {1024 * i, 0, 0, 0}, colour[4] = {128, 128, 129, 128}, pos[4] = {1024, 300 + 8 * i, 1, 0};
        put(top + 1 + 3 * static_cast<std::uint32_t>(i), st);
        put(top + 2 + 3 * static_cast<std::uint32_t>(i), colour);
        put(top + 3 + 3 * static_cast<std::uint32_t>(i), pos);
    }
    // Static so that the sink lambda can reach it without a capture, and cleared because a static
    // outlives one run of the test.
    static std::vector<std::vector<std::uint32_t>> kicks;
    kicks.clear();
    Vu1Programs::SetKickSink([](const void* packet, std::size_t qwc) {
        const auto* w = static_cast<const std::uint32_t*>(packet);
        kicks.emplace_back(w, w + qwc * 4);
    });
    // The flag before the memory pointer tells a fresh start from a resume. A start stands for
    // MSCAL and a resume for MSCNT.
    const KvoVuCall started{1, 0, 2, 0, top, false, vu};
    Vu1Programs::Routine(2)(started, nullptr);
    EXPECT_TRUE(kicks.empty());  // started, it waits for its first batch
    const KvoVuCall resumed{1, 0, 2, 0, top, true, vu};
    Vu1Programs::Routine(2)(resumed, nullptr);
    Vu1Programs::SetKickSink(nullptr);
    VuMicrocodeManager::DestroyResidencyCaches();
    // Two kicks per pass, in the order first state, first batch, second state, second batch. The
    // batches therefore sit at the odd indices.
    ASSERT_EQ(kicks.size(), 4u);
    // Word 4 is the first one after the 16-byte GIF tag, which is the value that tells the states
    // apart.
    EXPECT_EQ(kicks[0][4], 0x111u);
    EXPECT_EQ(kicks[2][4], 0x222u);
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<std::uint32_t>& out = kicks[1 + 2 * static_cast<std::size_t>(pass)];
        // The GIF tag plus three vertices of three quadwords each, in words.
        ASSERT_EQ(out.size(), 4u * 10u);
        // The first pass's PRIM rides on the tag; the second state sets its own.
        EXPECT_EQ(out[1] >> 14 & 1, pass == 0 ? 1u : 0u);
        for (std::uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(pass) + " vertex " + std::to_string(i));
            // Skips the tag's 4 words; a vertex is then 12 words, with ST at 0, colour at 4 and
            // position at 8.
            const std::uint32_t* v = out.data() + 4 + 12 * i;
            EXPECT_EQ(v[8], 1024u);              // both from the same input
            EXPECT_EQ(v[9], 300u + 8u * i);
            float s;
            std::memcpy(&s, v, 4);
            // The first keeps the batch's ST, the planar map takes x / 512.
            EXPECT_FLOAT_EQ(s, pass == 0 ? 0.25f * static_cast<float>(i) : 2.0f);
        }
    }
}

TEST_F(RenderNodeTest, UploadLightingPutsVectorsColoursAndAmbientAt27) {
    LightSet set;
    Matrix44 vectors{}, colours{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Distinct values in the two matrices, 0 to 15 and 100 to 115, make a swapped or
            // transposed upload show up.
            vectors.m[i][j] = static_cast<float>(i * 4 + j);
            colours.m[i][j] = static_cast<float>(100 + i * 4 + j);
        }
    DrawList list;
    list.BeginOnDrawHeap();
    std::uint8_t* at = list.m_pWrite;
    UploadLighting(&set, list, vectors, colours, 0.5f);
    std::uint64_t low;
    std::uint32_t v[2];
    std::memcpy(&low, at, 8);
    std::memcpy(v, at + 8, 8);
    // Nine quadwords: four for the vectors, four for the colours and one for the ambient, which
    // thus starts at float 32.
    EXPECT_EQ(low & 0xFFFF, 9u);
    EXPECT_EQ(v[1], VifUnpackV4_32(9, 27));
    float q[36];
    std::memcpy(q, at + 16, sizeof q);
    EXPECT_EQ(std::memcmp(q, &vectors, 64), 0);
    EXPECT_EQ(std::memcmp(q + 16, &colours, 64), 0);
    // The ambient at a shadow factor of 0.5: times 0.95 x 0.5.
    EXPECT_FLOAT_EQ(q[32], set.m_Ambient.x * 0.475f);
    list.End();
}

// The batch programs, run on a batch laid out as the chains leave it: the
// triangles each one lets through keep XYZF2, the others become XYZF3.
class VuProgramCullingTest : public RenderTest {
protected:
    // The VU1 data memory the programs work in. They change a batch in place, so a test has to lay
    // it out again before each run.
    std::uint8_t* Vu() { return kvoVuDataMemory(1); }
    void Put(std::uint32_t q, const float (&f)[4]) { std::memcpy(Vu() + q * 16, f, 16); }
    void PutInts(std::uint32_t q, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
        const std::int32_t w[4] = {a, b, c, d};
        std::memcpy(Vu() + q * 16, w, 16);
    }
    // Object to screen: x, y straight to 12.4 pixels round the centre, w 1;
    // object to clip: x, y / 2047 pixels; the guard window the identity.
    void SetUpTransforms() {
        // Cleared first, so that constants left by an earlier run can't influence the result.
        for (std::uint32_t i = 0; i < 24; ++i) PutInts(i, 0, 0, 0, 0);
        // A scale of 16 makes 12.4 fixed point and 32768 is pixel 2048, so x = 10 becomes 32768 +
        // 160 = 32928. The zero third row keeps the input z out of the screen position; it counts
        // only in clip space.
        const float s[4][4] = {{16, 0, 0, 0}, {0, 16, 0, 0}, {0, 0, 0, 0}, {32768, 32768, 1000, 1}};
        const float c[4][4] = {{1.0f / 2047, 0, 0, 0}, {0, 1.0f / 2047, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        for (int r = 0; r < 4; ++r) {
            Put(5 + static_cast<std::uint32_t>(r), s[r]);
            Put(9 + static_cast<std::uint32_t>(r), c[r]);
            float g[4] = {0, 0, 0, 0};
            g[r] = 1.0f;
            Put(20 + static_cast<std::uint32_t>(r), g);
        }
        const float fog[4] = {255, 255, 255, 16777216};
        Put(13, fog);
    }
    // A textured batch at TOPS 50 of the given pixel positions.
    void Batch(const std::vector<std::pair<int, int>>& points, std::int32_t z = 0) {
        const std::uint64_t tag[2] = {GifTagLow(static_cast<std::uint32_t>(points.size()), true, 0, 3), 0x412};
        std::memcpy(Vu() + 50 * 16, tag, 16);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Quadword 50 holds the GIF tag, so vertex i starts at 51 + 3i with pattern, colour
            // and position in turn.
            const std::uint32_t at = 51 + static_cast<std::uint32_t>(i) * 3;
            PutInts(at, 0, 0, 0, 0);
            // The flag is bit 0 of the blue value, 129 against 128. The first two vertices of a
            // strip complete no triangle, so theirs stays clear.
            PutInts(at + 1, 128, 128, i >= 2 ? 129 : 128, 128);  // draw flag from the third
            PutInts(at + 2, points[i].first, points[i].second, z, 0);
        }
    }
    std::vector<bool> Drawn(std::size_t count) {
        std::vector<bool> out;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t w3;
            // The last word of vertex i's position, at quadword 53 + 3i. Its bit 15 is the GS's
            // no-draw bit, which turns XYZF2 into XYZF3, so a clear bit means the triangle ending
            // at that vertex is drawn.
            std::memcpy(&w3, Vu() + (53 + i * 3) * 16 + 12, 4);
            out.push_back((w3 & 1u << 15) == 0);
        }
        return out;
    }
    void Run(int program) {
        KvoVuCall call{1, 0, program, 0, 50, false, Vu()};
        Vu1Programs::Routine(program)(call, nullptr);
    }
};

TEST_F(VuProgramCullingTest, ScissorDropsTrianglesWhollyOutsideOneSide) {
    SetUpTransforms();
    // A strip walking right: its last triangles lie beyond x = +2048 pixels.
    Batch({{0, 0}, {0, 10}, {10, 0}, {2100, 10}, {2100, 0}, {2200, 10}});
    Run(9);
    // x = 2100 gives 2100 / 2047, about 1.03, beyond w = 1. The triangles ending at the fourth and
    // fifth vertices still have a corner inside and are kept; the last one has all three outside
    // and is dropped.
    EXPECT_EQ(Drawn(6), (std::vector<bool>{false, false, true, true, true, false}));
}

TEST_F(VuProgramCullingTest, ScissorDropsTrianglesBehindTheNearPlane) {
    SetUpTransforms();
    Batch({{0, 0}, {0, 10}, {10, 0}, {10, 10}}, 0);
    // The third vertex behind the lens: clip z below -w.
    PutInts(51 + 2 * 3 + 2, 10, 0, -5, 0);
    Run(9);
    // One corner behind the near plane is enough to drop a triangle, unlike at the sides. Both
    // triangles use the third vertex, so nothing is drawn.
    EXPECT_EQ(Drawn(4), (std::vector<bool>{false, false, false, false}));
}

TEST_F(VuProgramCullingTest, BackFaceCullingDropsClockwiseTriangles) {
    SetUpTransforms();
    // Triangle 2 turns one way and triangle 3, counted the other way round
    // as strips go, the same: both kept or both dropped; flipping the strip
    // flips them.
    Batch({{0, 0}, {10, 0}, {0, 10}, {10, 10}});
    Run(7);
    const std::vector<bool> one = Drawn(4);
    // Swapping the two middle points reverses the winding. The batch is written anew because the
    // first run changed it in place.
    Batch({{0, 0}, {0, 10}, {10, 0}, {10, 10}});
    Run(7);
    const std::vector<bool> other = Drawn(4);
    // Only the relation is checked: the two triangles of a strip agree and the reversed strip
    // gives the opposite answer. Which winding counts as the front isn't fixed here.
    EXPECT_EQ(one[2], one[3]);
    EXPECT_EQ(other[2], other[3]);
    EXPECT_NE(one[2], other[2]);
}

TEST_F(VuProgramCullingTest, SphereCullingSkipsABatchOutsideUnlessItNeverCulls) {
    SetUpTransforms();
    for (const bool never : {false, true}) {
        Batch({{5000, 0}, {5000, 10}, {5010, 0}});
        // The centre at x = 5005 with a radius of 10 lies well past the 2047 pixels of the clip
        // range, so only the flag decides between the two rounds.
        float sphere[4] = {5005, 5, 0, 10};
        std::uint32_t bits;
        std::memcpy(&bits, &sphere[3], 4);
        // The flag goes into the radius's lowest bit, the same place where the chain builder puts
        // it for huge batches.
        bits = (bits & ~1u) | (never ? 1u : 0u);
        std::memcpy(&sphere[3], &bits, 4);
        // Just after the three vertices, quadword 60, matching the place the chains give the
        // sphere.
        Put(51 + 3 * 3, sphere);
        Run(10);
        // A skipped batch is left as it came: its colours still unconverted.
        std::int32_t colour[4];
        std::memcpy(colour, Vu() + 52 * 16, 16);
        std::uint32_t xyz[4];
        std::memcpy(xyz, Vu() + 53 * 16, 16);
        // A processed vertex has its x replaced by a screen coordinate, so finding 5000 still
        // there means the program left the batch alone.
        EXPECT_EQ(xyz[0] == 5000u, !never) << (never ? "never culls" : "culls");
    }
}

// Each line kind begins with the same alpha and colour tags, then gives its
// own vertex list: the strip as it stands, the outline back to its first
// point, the segments in pairs with an odd last point left out.
TEST(ScreenLines, EachKindArrangesItsMovedPointsItsOwnWay) {
    struct Case {
        const char* name;
        std::unique_ptr<ScreenLinePrimitive> line;
        int count;
        std::uint64_t prim;
        std::vector<int> order;  // which moved point each vertex is
    };
    // In PRIM, 2 is a line strip and 1 separate lines, and 0x80 switches on antialiasing. From
    // three points the loop emits four vertices and the segments two.
    Case cases[] = {
        {"strip", std::make_unique<ScreenLinePrimitive>(), 3, 2 | 0x80, {0, 1, 2}},
        {"loop", std::make_unique<ScreenLineLoop>(), 3, 2 | 0x80, {0, 1, 2, 0}},
        {"segments", std::make_unique<ScreenLineSegments>(), 3, 1 | 0x80, {0, 1}},
    };
    const std::uint8_t rgba[4] = {10, 20, 30, 0x80};
    const ScreenLinePrimitive::Viewport viewport{512, 448};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec4 points[3] = {{0.5f, 0.5f, 0.0f, 1.0f}, {0.25f, 0.5f, 0.5f, 1.0f}, {0.75f, 0.125f, 1.0f, 1.0f}};
        alignas(16) std::uint8_t area[512] = {};
        DmaStream stream;
        stream.Open(area, sizeof area, nullptr);
        // The points are changed in place by the offset, so the expected vertices further down are
        // worked out from the moved points.
        c.line->Draw(viewport, stream, c.count, Vec4{0.0f, 0.125f, 0.0f, 0.0f}, points, rgba);
        std::uint64_t q[32];
        std::memcpy(q, area, sizeof q);
        EXPECT_EQ(q[6], c.prim);                                 // PRIM
        EXPECT_EQ(q[7] & 0xFFFFFFFFu, 10u | 20u << 8 | 30u << 16 | 0x80u << 24);  // RGBAQ
        ASSERT_EQ(q[8] & 0x7FFF, c.order.size());                // NLOOP of the XYZ2 tag
        // Five quadwords of tags and registers come first, then the vertices at 8 bytes each,
        // rounded up to whole quadwords: 3 or 4 vertices take 112 bytes in total, 2 take 96.
        EXPECT_EQ(stream.BytesUsed(), 16 * (5 + (c.order.size() + 1) / 2));
        // Every point moved once by the offset, whatever the kind draws.
        EXPECT_FLOAT_EQ(points[0].y, 0.625f);
        EXPECT_FLOAT_EQ(points[2].y, 0.25f);
        for (std::size_t v = 0; v < c.order.size(); ++v) {
            const Vec4& p = points[c.order[v]];
            // For x = 0.25: 128 - 256 = -128 pixels from the centre, times 16 is -2048, giving
            // 30720.
            const std::uint64_t x = (0x8000 + static_cast<int>((512.0f * p.x - 256.0f) * 16.0f)) & 0xFFFF;
            // y is scaled by 512 as well but centred on 224, half the height: 0.625 gives 320 -
            // 224 = 96 pixels and so 34304.
            const std::uint64_t y = (0x8000 + static_cast<int>((512.0f * p.y - 224.0f) * 16.0f)) & 0xFFFF;
            const std::uint64_t z = static_cast<std::uint32_t>(p.z * 16777215.0f);
            // An XYZ2 value: x in the low 16 bits, y in the next 16 and z in the upper 32.
            EXPECT_EQ(q[10 + v], x | y << 16 | z << 32) << "vertex " << v;
        }
    }
}

// ---- the layered grass

std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// The VIF codes and data of one CNT body, as a word stream.
struct VifWords {
    // The read position. Next moves it by one word, and callers also move it themselves past data
    // that isn't made of words.
    const std::uint8_t* p;
    std::uint32_t Next() {
        const std::uint32_t w = Word(p);
        p += 4;
        return w;
    }
};

// The default settings; a vertex at x = 35 lies half a pattern along.
TEST_F(RenderNodeTest, GrassChainCarriesThePatternTheColoursAndThePositionsOfEachVertex) {
    // The settings are global, so the defaults are put back first; the expected colours, layers
    // and pattern sizes depend on them.
    gGrassSettings = GrassSettings{};
    const SubMesh sub(Strips(MeshBuilder::kUntextured, 4, 35.0f));
    GrassLayersChain chain;
    ASSERT_TRUE(BuildGrassLayersChain(chain, sub.data->Packets(), sub.data->m_Bytes, 1));
    EXPECT_EQ(chain.m_Batches, 1);
    const std::vector<Tag> tags = ChainTags(chain.m_pChain);
    // One CNT holds the whole batch and the RET follows. The grass chain carries its own converted
    // vertices instead of pointing into the sub-mesh with REFs.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].id, kCnt);
    EXPECT_EQ(tags[0].vif0, 0x01000103u);  // STCYCL 1,3
    EXPECT_EQ(tags[0].vif1, 0x6C018000u);  // the GIF tag to TOPS+0
    EXPECT_EQ(tags[1].id, kRet);
    std::uint64_t gif[2];
    std::memcpy(gif, tags[0].data, 16);
    EXPECT_EQ(gif[0] & 0x7FFF, 4u);
    EXPECT_EQ(gif[0] >> 60, 4u);  // NumLayers
    EXPECT_EQ(gif[0] >> 46 & 1, 1u);
    EXPECT_EQ(gif[1], 0x412u);
    VifWords w{tags[0].data + 16};
    EXPECT_EQ(w.Next(), 0x6C018000u | (1 + 3 * 4));  // the lowest corner after the vertices
    float corner[4];
    std::memcpy(corner, w.p, 16);
    w.p += 16;
    EXPECT_FLOAT_EQ(corner[3], 1.0f);
    EXPECT_EQ(w.Next(), 0x65048001u);  // the pattern to TOPS+1, 8.8
    // 256 is one repeat. An x of 35 gives 128, half a repeat, while a z of 35 gives 149, about
    // 0.58, so the pattern is shorter along z than along x.
    const std::int16_t st[4][2] = {{0, 0}, {0, 149}, {128, 0}, {128, 149}};
    for (const auto& e : st) {
        std::int16_t got[2];
        std::memcpy(got, w.p, 4);
        w.p += 4;
        EXPECT_EQ(got[0], e[0]);
        EXPECT_EQ(got[1], e[1]);
    }
    EXPECT_EQ(w.Next(), 0x6E04C002u);  // colours, unsigned, to TOPS+2
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t c = w.Next();
        EXPECT_EQ(c & 0xFF, 198u);
        EXPECT_EQ(c >> 8 & 0xFF, 198u);
        EXPECT_EQ(c >> 16 & 0xFE, 198u & 0xFE);  // bit 0 is the vertex's draw flag
        EXPECT_EQ(c >> 24, 20u);
    }
    EXPECT_EQ(w.Next(), 0x69048003u);  // positions to TOPS+3
    std::int16_t third[3];
    // Positions are three 16-bit values, 6 bytes a vertex, so the third starts at byte 12. The
    // four take 24 bytes, which needs no padding before the next code.
    std::memcpy(third, w.p + 2 * 6, 6);
    EXPECT_EQ(third[0], 35);
    w.p += 24;
    EXPECT_EQ(w.Next(), 0x17000000u);  // MSCNT
    FreeGrassLayersChain(chain);
    EXPECT_EQ(chain.m_pChain, nullptr);
}

// Long strips are cut into batches the program holds, each starting two
// vertices back; the walk stops at broken data.
TEST_F(RenderNodeTest, GrassChainSplitsLongStripsAndStopsAtBrokenData) {
    gGrassSettings = GrassSettings{};
    const SubMesh longStrip(Strips(MeshBuilder::kUntextured, 200, 10.0f));
    // Only 40 vertices, but 19 steps of about 14 repeats reach some 271, past the 128 a signed 8.8
    // word can hold. This strip has to be split for its extent, not for its vertex count.
    const SubMesh wide(Strips(MeshBuilder::kUntextured, 40, 1000.0f));  // 14 patterns a step
    struct Case {
        const char* name;
        const SubMesh& sub;
        std::uint32_t bytes;  // 0: all
        bool built;
    };
    const Case cases[] = {
        {"long", longStrip, 0, true},
        {"wide", wide, 0, true},
        {"cut inside the first record", longStrip, 40, false},
        {"nothing", longStrip, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrassLayersChain chain;
        const std::uint32_t bytes = c.bytes ? c.bytes : c.sub.data->m_Bytes;
        EXPECT_EQ(BuildGrassLayersChain(chain, c.sub.data->Packets(), bytes, 8), c.built);
        if (!c.built) continue;
        int vertices = 0;
        for (const Tag& t : ChainTags(chain.m_pChain)) {
            if (t.id != kCnt) continue;
            std::uint64_t gif;
            std::memcpy(&gif, t.data, 8);
            EXPECT_LE(gif & 0x7FFF, static_cast<std::uint64_t>(Vu1Programs::kGrassBatchMax));
            // Every pattern coordinate fits its 8.8 word.
            VifWords w{t.data + 16};
            // Steps over the code and the 16 bytes of the lowest corner to reach the pattern
            // record, whose code gives the vertex count.
            w.Next();
            w.p += 16;
            const std::uint32_t n = w.Next() >> 16 & 0xFF;
            for (std::uint32_t i = 0; i < n; ++i) {
                std::int16_t st[2];
                std::memcpy(st, w.p, 4);
                w.p += 4;
                // A coordinate too large for the word would wrap to a negative one: 130 repeats
                // are 33280, which reads back as -32256.
                EXPECT_GE(st[0], 0);
                EXPECT_GE(st[1], 0);
            }
            vertices += static_cast<int>(gif & 0x7FFF);
        }
        const int vertexCount = std::string(c.name) == "long" ? 200 : 40;
        // Each batch after the first repeats two vertices, so with four batches 200 vertices would
        // count as 206.
        EXPECT_EQ(vertices, vertexCount + 2 * (chain.m_Batches - 1));
        EXPECT_GT(chain.m_Batches, 1);
        FreeGrassLayersChain(chain);
    }
}

// Programs 24/25 draw the batch once per layer, each moved by its offset.
TEST(GrassLayersProgram, DrawsTheStripOncePerLayerMovedByTheOffsets) {
    std::vector<std::uint8_t> vu(KVO_VU1_DATA_SIZE, 0);
    auto put = [&](std::uint32_t qw, const void* v) { std::memcpy(vu.data() + qw * 16, v, 16); };
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (std::uint32_t r = 0; r < 4; ++r) {
        put(Vu1Programs::kAddrObjectToScreen + r, rows[r]);
        put(Vu1Programs::kAddrObjectToClip + r, rows[r]);
    }
    const std::int32_t layers[4] = {0, 0, 0, 3};
    // The layer count stays an integer in the fourth component, so it's copied bit for bit into
    // the float array and not converted.
    float offsets[4];
    std::memcpy(offsets, layers, 16);
    offsets[1] = 10.0f;  // y per layer
    put(Vu1Programs::kAddrGrassLayers, offsets);
    const std::uint32_t top = 50;
    const std::uint64_t gif[2] = {3u | 1ull << 15 | 1ull << 46 | 0x5Cull << 47 | 3ull << 60, 0x412};
    put(top, gif);
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::int32_t st[4] = {128 * i, 64, 0, 0}, colour[4] = {198, 198, 199, 20}, pos[4] = {100 + 10 * i, 5, 1, 0};
        put(top + 1 + 3 * static_cast<std::uint32_t>(i), st);
        put(top + 2 + 3 * static_cast<std::uint32_t>(i), colour);
        put(top + 3 + 3 * static_cast<std::uint32_t>(i), pos);
    }
    static std::vector<std::vector<std::uint32_t>> kicks;
    kicks.clear();
    Vu1Programs::SetKickSink([](const void* packet, std::size_t qwc) {
        const auto* w = static_cast<const std::uint32_t*>(packet);
        kicks.emplace_back(w, w + qwc * 4);
    });
    // Started once and then resumed once, like a chain that begins the program and continues it
    // with MSCNT after a batch.
    const KvoVuCall started{1, 0, Vu1Programs::kGrassLayersProgram, 0, top, false, vu.data()};
    Vu1Programs::Routine(Vu1Programs::kGrassLayersProgram)(started, nullptr);
    EXPECT_TRUE(kicks.empty());  // the start only takes the constants
    const KvoVuCall resumed{1, 0, Vu1Programs::kGrassLayersProgram, 0, top, true, vu.data()};
    Vu1Programs::Routine(Vu1Programs::kGrassLayersProgram)(resumed, nullptr);
    Vu1Programs::SetKickSink(nullptr);
    ASSERT_EQ(kicks.size(), 3u);
    for (std::size_t k = 0; k < kicks.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(kicks[k].size(), 4u * (1 + 3 * 3));
        EXPECT_EQ(kicks[k][0] & 0x7FFF, 3u);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t* v = kicks[k].data() + 4 + 12 * i;
            float s;
            std::memcpy(&s, v, 4);
            EXPECT_FLOAT_EQ(s, 0.5f * static_cast<float>(i));  // 8.8 pattern: 128 is half a repeat
            EXPECT_EQ(v[7], 20u);                                // the grass's alpha
            EXPECT_EQ(v[8], 100u + 10u * i);
            // The first layer stays in place and each later one adds the offset of 10, so y runs
            // 5, 15, 25 while x doesn't change.
            EXPECT_EQ(v[9], 5u + 10u * static_cast<std::uint32_t>(k));
        }
    }
}

// The layers draw only in cutscenes and while they are not disabled.
TEST_F(RenderNodeTest, GrassLayersDrawOnlyWhenNeitherSuspendedNorDisabled) {
    gGrassSettings = GrassSettings{};
    const SubMesh sub(Strips(MeshBuilder::kUntextured, 4, 35.0f));
    GrassLayersChain chain;
    ASSERT_TRUE(BuildGrassLayersChain(chain, sub.data->Packets(), sub.data->m_Bytes, 1));
    struct Case {
        bool suspended, disabled, drawn;
    };
    const Case cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    // Saved so that the global can be put back after the loop. The checks inside the loop are
    // EXPECTs, which don't leave the test, so the restoring lines are reached.
    const bool suspended = gGrassSuspended;
    for (const Case& c : cases) {
        gGrassSuspended = c.suspended;
        gGrassSettings.m_DebugDisableLayeredGrass = c.disabled;
        DrawList list;
        list.BeginOnDrawHeap();
        // Taken after the list is opened, so that bytes written by opening it don't count as
        // drawing.
        const std::uint32_t before = list.BytesUsed();
        EXPECT_EQ(DrawGrassLayers(chain, list, camera, nullptr, nullptr), c.drawn);
        EXPECT_EQ(list.BytesUsed() > before, c.drawn);
        list.End();
    }
    gGrassSuspended = suspended;
    gGrassSettings = GrassSettings{};
    FreeGrassLayersChain(chain);
}

}  // namespace
