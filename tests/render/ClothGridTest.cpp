// Cloth grids: the strip order and its bands, the VU0 step against the
// host's own stages, the physics files, the pins and bounds, the registry;
// and the four-frame morph node's phases, weights and frame checks.
#include "RenderFixture.h"

#include "foundation/MemPool.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/images/PimChunk.h"
#include "render/images/PixelFormatNames.h"
#include "render/images/TexManager.h"
#include "render/nodes/ClothGrid.h"
#include "render/nodes/FourFrameMorphNode.h"
#include "render/nodes/CrowdFlags.h"
#include "render/nodes/Trophy.h"
#include "render/mesh/VertAnimMesh.h"
#include "foundation/XmlFile.h"
#include "mkmesh/MeshWriter.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/DebugCapture.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Vu0Programs::ClothVertex;

// Both shaders share one resource and one renderer, but the first names the texture Cloth and
// Morph names none. Morph is the label the four-frame morph node and the FLAG description below
// ask for.
const char kClothShaders[] = R"(<SHADERS>
  <SHADER><PLABEL>PreLit_Tex_NoSphereCulling</PLABEL><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER><TEXTURE><SYMBOLIC_FILE>Cloth</SYMBOLIC_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>Morph</PLABEL><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER></RENDER_PASS></SHADER>
</SHADERS>)";

// A ".vam" file of the frames' "tic" bodies (one block a frame), frame count,
// duration 1 and position scale 1.
std::vector<std::uint8_t> VamFile(const std::vector<std::vector<std::uint8_t>>& frames) {
    std::vector<std::uint8_t> file(16, 0);
    const auto count = static_cast<std::uint32_t>(frames.size());
    const std::uint32_t one = 1;
    const float scale = 1.0f;
    // The 16-byte file header holds the count at byte 0, the integer 1 at byte 4 and the scale as
    // a float at byte 8; the last four bytes stay zero.
    std::memcpy(file.data(), &count, 4);
    std::memcpy(file.data() + 4, &one, 4);
    std::memcpy(file.data() + 8, &scale, 4);
    for (const auto& body : frames) {
        std::uint8_t header[16] = {'t', 'i', 'c', 0};
        // The block header records the body's own size, before padding, so a reader has to round
        // up to 16 itself to find the next block.
        const auto size = static_cast<std::uint32_t>(body.size());
        std::memcpy(header + 4, &size, 4);
        file.insert(file.end(), header, header + 16);
        file.insert(file.end(), body.begin(), body.end());
        // Rounds the file up to a multiple of 16 so that the next header starts on a quadword. A
        // first body of 100 bytes ends at 16 + 16 + 100 = 132 and is padded to 144.
        file.resize((file.size() + 15) & ~std::size_t{15}, 0);
    }
    return file;
}

// Fixture for the cloth, morph and vertex animation tests. One pack of shader and physics files is
// mounted for the whole suite, while the shaders, the cloth registry and the attach matrix are
// made anew for each test.
class ClothGridTest : public RenderTest {
protected:
    static void SetUpTestSuite() {
        // Other.xml differs from Flag.xml in all four values, so a second read of the parameters
        // would show up in any of them. NoDamping.xml leaves the damping out and NoMass.xml has a
        // mass of zero, for the two fallback checks.
        s_Pack = new testsupport::TestPack(
            {{"resources/shaders.xml", kClothShaders},
             {"resources/vam.xml", "<VERT_ANIM_MESH><LABEL>FLAG</LABEL><SUB_MESH><SHADER_REF><SHADER_NAME>Morph</SHADER_NAME></SHADER_REF></SUB_MESH></VERT_ANIM_MESH>"},
             {"Physics/Flag.xml", "<P><KAPPA>0.5</KAPPA><LAMBDA>0.25</LAMBDA><NODE_MASS>8</NODE_MASS><DAMPING>0.9</DAMPING></P>"},
             {"Physics/NoDamping.xml", "<P><KAPPA>0.3</KAPPA><LAMBDA>0.1</LAMBDA><NODE_MASS>2</NODE_MASS></P>"},
             {"Physics/NoMass.xml", "<P><KAPPA>0.3</KAPPA><LAMBDA>0.1</LAMBDA><NODE_MASS>0</NODE_MASS></P>"},
             {"Physics/Other.xml", "<P><KAPPA>0.1</KAPPA><LAMBDA>0.1</LAMBDA><NODE_MASS>3</NODE_MASS><DAMPING>0.5</DAMPING></P>"}});
    }
    static void TearDownTestSuite() {
        delete s_Pack;
        s_Pack = nullptr;
    }
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(s_Pack->Mounted());
        ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", nullptr));
        // The registry is static and outlives a test, so it is emptied here as well as in
        // TearDown; the registry test counts from zero.
        ClothGrid::ClearRegistry();
        // Allocated with MemAlign, so it must go back through Free and not delete. Turn fills it
        // at once, because the memory comes without contents.
        matrix = static_cast<Matrix44*>(MemAlign(64, sizeof(Matrix44)));
        Turn(0.0f);
    }
    void TearDown() override {
        // The cloths are locals of the test bodies and are already destroyed by now, so the
        // registry can be cleared and the matrix they were attached to released. The base fixture
        // goes last, mirroring SetUp.
        ClothGrid::ClearRegistry();
        Free(matrix);
        ShaderLibrary::DeleteAllShaders();
        ShaderLibrary::ReleaseShaderFiles();
        TexManager::RemoveAllTextures();
        RenderTest::TearDown();
    }
    // The attach matrix turned by a about y and raised to 150.
    void Turn(float a) {
        *matrix = Matrix44{};
        // Points are row vectors here: rows 0 to 2 are the turned axes and row 3 is the
        // translation, (3, 150, 0). A local step along z becomes (sin a, 0, cos a), so the cloth's
        // width swings about the vertical.
        matrix->m[0][0] = std::cos(a);
        matrix->m[0][2] = -std::sin(a);
        matrix->m[1][1] = 1.0f;
        matrix->m[2][0] = std::sin(a);
        matrix->m[2][2] = std::cos(a);
        matrix->m[3][0] = 3.0f;
        matrix->m[3][1] = 150.0f;
        matrix->m[3][3] = 1.0f;
    }
    // A flag pinned along its first column, hanging from the matrix.
    std::unique_ptr<ClothGridNode> Flag(int columns, int rows, const char* physics = "Flag.xml") {
        auto c = std::make_unique<ClothGridNode>("flag.pim", "resources\\", static_cast<std::uint16_t>(columns),
                                                 static_cast<std::uint16_t>(rows), nullptr, nullptr, 7.6f, 7.6f);
        c->LoadPhysicsParameters(physics);
        // The pins are set before settling because SettleVertices moves unpinned vertices and
        // leaves pinned ones where they are. The active flag comes last, so UpdateAll can step the
        // cloth only once it is attached and settled.
        for (int r = 0; r < rows; ++r) c->PinVertex(0, r);
        c->SetAttachMatrix(matrix);
        c->SettleVertices(*matrix);
        c->m_bActive = 1;
        return c;
    }
    static testsupport::TestPack* s_Pack;
    Matrix44* matrix = nullptr;
};
testsupport::TestPack* ClothGridTest::s_Pack = nullptr;

// Reads a 32-bit word out of a packet by copying, so the pointer needs no alignment and no type is
// punned.
std::uint32_t Word(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

TEST(ClothStrip, LengthsAndBandsOfTheKnownGrids) {
    struct Case {
        int columns, rows, length, bands, stripVertices;
    };
    // The expected lengths follow (columns - 1) x (2 x rows - 1) + 1: a pair of columns takes 2 x
    // rows vertices, and neighbouring pairs share one. For 5 x 5 that is 4 x 9 + 1 = 37, for 10 x
    // 10 it is 9 x 19 + 1 = 172.
    const Case cases[] = {{5, 5, 37, 1, 37}, {2, 15, 30, 1, 30}, {10, 10, 172, 3, 176}, {2, 2, 4, 1, 4}};
    for (const Case& c : cases) {
        const int length = Vu0Programs::ClothStripLength(c.columns, c.rows);
        const int bands = Vu0Programs::ClothBandCount(length);
        EXPECT_EQ(length, c.length) << c.columns << "x" << c.rows;
        EXPECT_EQ(bands, c.bands) << c.columns << "x" << c.rows;
        // A band after the first repeats the last two vertices of the one before, since a triangle
        // strip needs two vertices before it can draw again. For 10 x 10 that gives 172 + 2 x 2 =
        // 176.
        EXPECT_EQ(length + 2 * (bands - 1), c.stripVertices) << c.columns << "x" << c.rows;
    }
    // 10 x 10: bands cover strip vertices 0-59, 58-117 and 116-171.
    EXPECT_EQ(Vu0Programs::ClothBandCount(60), 1);
    // The first band holds 60 strip vertices and a further one adds 58 new ones, so the limits lie
    // at 60 and 60 + 58 = 118. One vertex more opens another band.
    EXPECT_EQ(Vu0Programs::ClothBandCount(61), 2);
    EXPECT_EQ(Vu0Programs::ClothBandCount(118), 2);
    EXPECT_EQ(Vu0Programs::ClothBandCount(119), 3);
}

TEST(ClothStrip, TwoRowsOfThreeColumnsVisitUpAndDown) {
    // (column, row): (0,0) (1,0) (0,1) (1,1) (2,1) (1,0) (2,0).
    const int expected[7] = {0, 2, 1, 3, 5, 2, 4};
    // An element is column x rows + row, so (1,0) is 2 and (2,1) is 5. The first pair of columns
    // runs down the rows and the second runs back up, which lets them share element 3 at the turn:
    // 4 + 4 - 1 = 7 entries.
    for (int d = 0; d < 7; ++d) EXPECT_EQ(Vu0Programs::ClothStripElement(d, 3, 2), expected[d]) << d;
}

TEST_F(ClothGridTest, BandChainsCarryTheStripWithItsSkippedVertices) {
    ClothGridNode cloth("flag.pim", "resources\\", 3, 2, nullptr, nullptr, 10.0f, 10.0f);
    ASSERT_TRUE(cloth.IsBuilt());
    ASSERT_EQ(cloth.m_nBands, 1);
    EXPECT_EQ(cloth.m_nStripVertices, 7);
    // The chain starts with a 16-byte DMA tag, then the GIF tag at 16 and the ST data at 32. The
    // ST block is one VIF code and seven 4-byte pairs, 32 bytes in all, so the colours start right
    // behind it.
    const std::uint8_t* chain = cloth.BandChain(0);
    // The GIF tag: NLOOP 7, EOP, PRE, NREG 3, ST RGBAQ XYZ2.
    std::uint64_t gif[2];
    std::memcpy(gif, chain + 16, 16);
    EXPECT_EQ(gif[0] & 0x7FFF, 7u);
    EXPECT_EQ(gif[0] >> 60, 3u);
    // The register list is read from the lowest nibble up: 2 is ST, 1 is RGBAQ and 4 is XYZ2.
    EXPECT_EQ(gif[1], 0x412u);
    // ST: column c -> c / 2 x 4096, row r -> r x 4096, in strip order.
    const std::uint8_t* st = chain + 32;
    EXPECT_EQ(Word(st) >> 24, 0x65u);  // UNPACK V2-16
    // S sits in the low half of the word and T in the high half. Entry 3 is column 1, row 1: S is
    // 1 / 2 x 4096 = 0x800 and T is 0x1000, which gives 0x10000800.
    const std::uint32_t stExpected[7] = {0, 0x800, 0x10000000, 0x10000800, 0x10001000, 0x800, 0x1000};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Word(st + 4 + 4 * k), stExpected[k]) << k;
    // Colours: strip positions 0, 1 and 4 skipped (bit 0 of blue clear).
    const std::uint8_t* colours = st + 32;
    EXPECT_EQ(Word(colours) >> 24, 0x6Eu);  // UNPACK V4-8
    for (int k = 0; k < 7; ++k) {
        const bool drawn = (colours[4 + 4 * k + 2] & 1) != 0;
        // Positions 0 and 1 have no complete triangle yet. Position 4 would close one over (0,1),
        // (1,1) and (2,1), which lie on one line at the turn. The four drawn positions are the two
        // triangles of each of the two cells.
        EXPECT_EQ(drawn, k != 0 && k != 1 && k != 4) << k;
    }
}

TEST_F(ClothGridTest, TheVu0StepMatchesTheHostStages) {
    auto onVu0 = Flag(5, 5);
    auto onHost = Flag(5, 5);
    ASSERT_TRUE(onVu0->IsPhysicsUsable());
    // Left active, this cloth would be stepped by UpdateAll too and run ahead of the other, since
    // StepOnHost is called for it in every frame below.
    onHost->m_bActive = 0;  // stepped by hand below
    for (int frame = 1; frame <= 40; ++frame) {
        // The pole is turned before either cloth steps, so both see the same matrix in a frame.
        // The angle stays within 0.6 radians, and 40 frames of 0.2 take the sine through more than
        // one full swing.
        Turn(0.6f * std::sin(static_cast<float>(frame) * 0.2f));
        ClothGrid::UpdateAll();
        onHost->StepOnHost();
        for (int i = 0; i < 25; ++i) {
            const ClothVertex& a = onVu0->Positions()[i];
            const ClothVertex& b = onHost->Positions()[i];
            // Positions are floats and may differ by a few units in the last place, while the
            // strip positions below must be equal exactly. The asserts stop at the first frame
            // that differs, because later differences would only follow from it.
            ASSERT_FLOAT_EQ(a.x, b.x) << frame << " " << i;
            ASSERT_FLOAT_EQ(a.y, b.y) << frame << " " << i;
            ASSERT_FLOAT_EQ(a.z, b.z) << frame << " " << i;
            ASSERT_EQ(a.pin, b.pin);
        }
        for (int k = 0; k < onVu0->m_nStripVertices; ++k)
            for (int j = 0; j < 3; ++j)
                ASSERT_EQ(onVu0->StripPositions()[4 * k + j], onHost->StripPositions()[4 * k + j]) << frame << " " << k;
    }
    // The free corner has swung and fallen; the pinned edge stayed on the pole.
    const ClothVertex corner = onVu0->Positions()[24];
    EXPECT_LT(corner.y, 150.0f - 4 * 7.6f + 0.01f);
    EXPECT_EQ(onVu0->Positions()[0].pin, 1u);
    // The pinned edge's strip vertices lie in the world: 10 x (3 + ..., 150, -15.2 ...).
    EXPECT_NEAR(onVu0->StripPositions()[1], 1500, 1);
}

TEST_F(ClothGridTest, PhysicsFilesAreReadOnceAndAMasslessClothHangsStill) {
    {
        auto c = Flag(5, 5);
        EXPECT_FLOAT_EQ(c->m_vKappa.x, 0.5f);
        EXPECT_FLOAT_EQ(c->m_fDamping, 0.9f);
        EXPECT_FLOAT_EQ(ClothLambda(), 0.25f);
        // The gravity step takes in the mass from the file: -9.81 x 0.0004 x 8 is about -0.0314.
        // Reading Other.xml, with mass 3, would give about -0.0118, which is how the later check
        // can tell that the second load changed nothing.
        EXPECT_FLOAT_EQ(c->m_vGravityStep.y, -9.81f * 0.0004f * 8.0f);
        // The chain's words follow the file.
        float kappa, damping;
        // The parameters are also baked into the packet: kappa is read back at byte 28 of the
        // physics chain and damping at byte 64. A change of the chain's layout has to move these
        // offsets too.
        std::memcpy(&kappa, c->PhysicsChain() + 28, 4);
        std::memcpy(&damping, c->PhysicsChain() + 64, 4);
        EXPECT_FLOAT_EQ(kappa, 0.5f);
        EXPECT_FLOAT_EQ(damping, 0.9f);
        c->LoadPhysicsParameters("Other.xml");
        EXPECT_FLOAT_EQ(c->m_vKappa.x, 0.5f);
        EXPECT_FLOAT_EQ(c->m_vGravityStep.y, -9.81f * 0.0004f * 8.0f);
    }
    // A file without DAMPING leaves the factor at 1.
    EXPECT_FLOAT_EQ(Flag(5, 5, "NoDamping.xml")->m_fDamping, 1.0f);
    // The first file exists but gives a mass of 0, the second is not in the pack. Both must end
    // the same way: a message, and a cloth that is not stepped.
    for (const char* file : {"NoMass.xml", "Missing.xml"}) {
        // The capture has to exist before Flag builds the cloth and loads the file, or the message
        // would be missed.
        testsupport::DebugCapture capture;
        auto c = Flag(5, 5, file);
        EXPECT_FALSE(c->IsPhysicsUsable()) << file;
        EXPECT_NE(capture.text.find("hangs unstepped"), std::string::npos) << file;
        const ClothVertex before = c->Positions()[24];
        ClothGrid::UpdateAll();
        // Flag made the cloth active, so it is the unusable physics that keeps it still. The 16
        // bytes compared are x, y, z and the pin, and they must match bit for bit.
        EXPECT_EQ(std::memcmp(&before, &c->Positions()[24], 16), 0) << file;
    }
}

TEST_F(ClothGridTest, PinsResetsAndBounds) {
    ClothGridNode c("flag.pim", "resources\\", 3, 3, nullptr, nullptr, 10.0f, 5.0f);
    c.PinVertex(1, 2);
    // Vertices are stored column by column, so column 1, row 2 of a grid with three rows is index
    // 1 x 3 + 2 = 5. The rest of the test uses this index directly.
    EXPECT_EQ(c.Positions()[1 * 3 + 2].pin, 1u);  // the integer, not 1.0f
    // Downward placing: x 0, y -r x spacing y, z c x spacing x - 10.
    EXPECT_FLOAT_EQ(c.Positions()[2 * 3 + 1].y, -5.0f);
    EXPECT_FLOAT_EQ(c.Positions()[2 * 3 + 1].z, 10.0f);
    // With the first argument true the pins survive the reset, with false they are cleared. This
    // reset also stacks the rows upwards: row 2 lands at 2 x 5 = 10, where the constructor had put
    // it at -10.
    c.ResetVertices(true, false);
    EXPECT_EQ(c.Positions()[5].pin, 1u);
    EXPECT_FLOAT_EQ(c.Positions()[5].y, 10.0f);
    c.ResetVertices(false, false);
    EXPECT_EQ(c.Positions()[5].pin, 0u);
    // Settling moves only unpinned vertices.
    c.PinVertex(0, 0);
    Matrix44 up{};
    for (int i = 0; i < 4; ++i) up.m[i][i] = 1.0f;
    up.m[3][1] = 100.0f;
    c.SettleVertices(up);
    EXPECT_FLOAT_EQ(c.Positions()[0].y, 0.0f);
    // Settling computes the hanging place anew and does not carry the present one along: row 1
    // goes to 100 - 5 = 95, although the last reset had left it at +5. The previous position gets
    // the same value, so the cloth starts with no motion between the two.
    EXPECT_FLOAT_EQ(c.Positions()[1].y, 95.0f);
    EXPECT_FLOAT_EQ(c.PreviousPositions()[1].y, 95.0f);
    c.UpdateBounds(c.Positions());
    // Entries 2 and 3 are the lowest and highest y. The unpinned vertices span 100 - 2 x 5 = 90 to
    // 100; the pinned vertex 0 still lies at y 0 and would have pulled the minimum down if it were
    // counted.
    EXPECT_FLOAT_EQ(c.m_Bounds[2], 90.0f);
    EXPECT_FLOAT_EQ(c.m_Bounds[3], 100.0f);
    for (int col = 0; col < 3; ++col)
        for (int r = 0; r < 3; ++r) c.PinVertex(col, r);
    c.UpdateBounds(c.Positions());
    for (int k = 0; k < 3; ++k) {
        // With no vertex left to count, the bounds keep their start values, a minimum above the
        // maximum. Code that uses them has to expect this inverted box from a fully pinned cloth.
        EXPECT_FLOAT_EQ(c.m_Bounds[2 * k], 2000000.0f);
        EXPECT_FLOAT_EQ(c.m_Bounds[2 * k + 1], -2000000.0f);
    }
}

TEST_F(ClothGridTest, TheRegistryHoldsFiftyAndGridsMustFitTheStep) {
    std::vector<std::unique_ptr<ClothGridNode>> cloths;
    for (int i = 0; i < ClothGrid::kMaxCloths; ++i)
        cloths.push_back(std::make_unique<ClothGridNode>("flag.pim", "resources\\", 2, 2, nullptr, nullptr, 1.0f, 1.0f));
    EXPECT_EQ(ClothGrid::RegisteredCount(), 50);
    {
        testsupport::DebugCapture capture;
        ClothGridNode extra("flag.pim", "resources\\", 2, 2, nullptr, nullptr, 1.0f, 1.0f);
        // The cloth past the limit is still constructed, just not registered. Its destruction at
        // the end of this block must not remove another entry, which the count of 49 after the
        // next erase confirms.
        EXPECT_FALSE(extra.IsRegistered());
        EXPECT_EQ(ClothGrid::RegisteredCount(), 50);
        EXPECT_NE(capture.text.find("50 cloths"), std::string::npos);
    }
    cloths.erase(cloths.begin());
    EXPECT_EQ(ClothGrid::RegisteredCount(), 49);
    // Removal closes the gap and keeps the order: the cloth registered second is now first, in the
    // registry as in the vector.
    EXPECT_EQ(ClothGrid::Registered(0), cloths[0].get());
    cloths.clear();
    EXPECT_EQ(ClothGrid::RegisteredCount(), 0);
    // 10 x 10 needs 12 + 200 + 176 quadwords of VU0's 256: refused.
    testsupport::DebugCapture capture;
    // The sum is 388 quadwords, where 200 is two sets of 100 vertices and 176 the strip with its
    // repeated vertices. By the same sum the 5 x 5 flag needs 12 + 50 + 37 = 99 and fits.
    ClothGridNode big("flag.pim", "resources\\", 10, 10, nullptr, nullptr, 1.0f, 1.0f);
    EXPECT_FALSE(big.IsBuilt());
    EXPECT_NE(capture.text.find("does not fit"), std::string::npos);
    ClothGrid::UpdateAll();  // a refused grid is never stepped
}

TEST_F(ClothGridTest, DrawingSendsTheScaledTransformTheProgramsAndEachBand) {
    auto c = Flag(5, 5);
    Camera camera;
    camera.LookAt(Vec4{-100, 150, 0, 1}, Vec4{0, 140, 15, 1});
    camera.UpdateMatrices();
    struct Seen {
        int id;
        std::uint32_t qwc, address, vif0, vif1;
    };
    // Draws the cloth into a fresh list and returns the DMA tags it wrote. The start is noted
    // after the camera matrices are added, so their tags are left out, and the tags are copied, so
    // the result outlives the list.
    auto draw = [&](ClothGrid& cloth) {
        std::vector<Seen> tags;
        DrawList list;
        list.BeginOnDrawHeap();
        list.AddCameraMatrices(camera);
        std::uint8_t* from = list.m_pWrite;
        cloth.Draw(camera, list, nullptr, nullptr);
        for (const std::uint8_t* p = from; p < list.m_pWrite;) {
            std::uint64_t low;
            std::uint32_t v[2];
            std::memcpy(&low, p, 8);
            std::memcpy(v, p + 8, 8);
            // In the low 64 bits of a DMA tag, bits 0 to 15 are the quadword count, bits 28 to 30
            // the id and the upper half the address. The other 8 bytes carry two VIF codes.
            const int id = static_cast<int>(low >> 28 & 7);
            const auto qwc = static_cast<std::uint32_t>(low & 0xFFFF);
            tags.push_back({id, qwc, static_cast<std::uint32_t>(low >> 32), v[0], v[1]});
            // Id 1 is CNT, whose data follows the tag in the list, so the walk has to step over
            // it: a count of 13 moves on by 16 + 208 = 224 bytes. Other tags are taken as 16 bytes
            // alone.
            p += 16 + (id == 1 ? qwc * 16 : 0);
        }
        list.End();
        return tags;
    };
    const std::vector<Seen> tags = draw(*c);
    std::size_t t = 0;
    while (t < tags.size() && !(tags[t].id == 1 && tags[t].vif1 == VifUnpackV4_32(4, 1))) ++t;
    // Guards the reads of the two tags after the match. If the search found nothing, t equals the
    // size and the test stops here.
    ASSERT_LT(t + 2, tags.size());
    EXPECT_EQ(tags[t].qwc, 13u);
    EXPECT_EQ(tags[t].vif0, kVifStcycl11);
    EXPECT_EQ(tags[t + 1].qwc, 1u);
    // BASE and OFFSET set up VU1's double buffer: one half starts at 50, the other at 50 + 241 =
    // 291. They must be in place before the band's data is unpacked.
    EXPECT_EQ(tags[t + 1].vif0, 0x03000032u);  // BASE 50
    EXPECT_EQ(tags[t + 1].vif1, 0x020000F1u);  // OFFSET 241
    EXPECT_EQ(tags[t + 2].id, 5);               // CALL the band
    EXPECT_EQ(tags[t + 2].address, DmaAddressOf(c->BandChain(0)));
    // Inactive or culled: nothing.
    c->m_bActive = 0;
    EXPECT_TRUE(draw(*c).empty());
    // The active flag is restored before the culled flag is set, so each of the two is shown to
    // stop the drawing alone.
    c->m_bActive = 1;
    c->m_bCulled = 1;
    EXPECT_TRUE(draw(*c).empty());
}

// A key frame: a strip of `count` vertices lifted by `lift`.
std::vector<std::uint8_t> MorphKeyFrame(int count, float lift) {
    MeshBuilder b(MeshBuilder::kTextured);
    std::vector<MeshVertex> strip;
    for (int i = 0; i < count; ++i) {
        MeshVertex v;
        // The strip zigzags: two vertices share an x, the second 10 higher. With 12 vertices the
        // last one is at x 50, y 10 + lift. The count decides a frame's layout and the lift tells
        // frames of equal layout apart.
        v.x = static_cast<float>(i / 2) * 10.0f;
        v.y = static_cast<float>(i % 2) * 10.0f + lift;
        strip.push_back(v);
    }
    b.AddStrip(strip);
    return b.SubMeshBody("m.pim");
}

TEST_F(ClothGridTest, AMorphNodeStepsThroughItsPhasesWithoutAJump) {
    std::vector<std::uint8_t> bodies[4];
    SubMeshData* frames[4];
    for (int f = 0; f < 4; ++f) {
        bodies[f] = MorphKeyFrame(12, 10.0f * static_cast<float>(f));
        // The frame pointers are views into the byte vectors, so the vectors must neither be
        // resized nor go away while the pointers are in use.
        frames[f] = reinterpret_cast<SubMeshData*>(bodies[f].data());
    }
    FourFrameMorphNode node(nullptr, "resources\\", frames, "Morph");
    ASSERT_TRUE(node.IsBuilt());
    Camera camera;
    camera.LookAt(Vec4{0, 50, -300, 1}, Vec4{0, 20, 0, 1});
    camera.UpdateMatrices();
    auto draw = [&](float time) {
        // Draw moves the time on by one step before it picks the phase, so the time is set one
        // step early for the draw to land on the value asked for.
        node.SetTime(time - FourFrameMorphNode::kStep);
        DrawList list;
        list.BeginOnDrawHeap();
        node.Draw(camera, list, nullptr, nullptr);
        list.End();
    };
    struct Case {
        float time;
        int phase;
        float weight;
    };
    // Even phases weigh the second buffer by the fraction, odd ones by its
    // complement: at 1.0 the weight is 1, just below it close to 1.
    const Case cases[] = {{0.25f, 0, 0.25f}, {0.999f, 0, 0.999f}, {1.0f, 1, 1.0f}, {1.25f, 1, 0.75f},
                          {2.5f, 2, 0.5f},   {3.75f, 3, 0.25f},   {4.5f, 0, 0.5f}};
    // The whole part of the time, taken modulo 4, is the phase: 4.5 is phase 0 again with weight
    // 0.5, and 3.75 is phase 3 with 1 - 0.75 = 0.25. At 1.0 the frame just reached stays in the
    // second buffer with full weight, which is why the picture does not jump.
    for (const Case& c : cases) {
        draw(c.time);
        EXPECT_EQ(node.Phase(), c.phase) << c.time;
        EXPECT_NEAR(node.Weight(), c.weight, 1e-3f) << c.time;
    }
    // 400 draws move the time on by about 4 through all four phases.
    node.SetTime(0.0f);
    int seen = 0;
    for (int i = 0; i < 400; ++i) {
        DrawList list;
        list.BeginOnDrawHeap();
        node.Draw(camera, list, nullptr, nullptr);
        list.End();
        // Collects one bit for each phase met; 15 is 1 + 2 + 4 + 8, all four of them.
        seen |= 1 << node.Phase();
    }
    EXPECT_NEAR(node.Time(), 4.0f, 0.01f);
    EXPECT_EQ(seen, 15);
    // Phase p's chain pairs frame p (first) with frame p + 1 (second buffer
    // for an even p, first for an odd one: their UNPACKs were moved).
    for (int p = 0; p < 4; ++p) {
        const std::uint8_t* chain = node.PhaseChain(p);
        std::uint32_t a, b;
        // The tags at bytes 32 and 48 of the chain refer to the two frames, and a tag's address is
        // its second word. The packets follow the SubMeshData header directly, so going back by
        // its size finds the frame.
        std::memcpy(&a, chain + 32 + 4, 4);
        std::memcpy(&b, chain + 48 + 4, 4);
        const SubMeshData* first = reinterpret_cast<const SubMeshData*>(
            kvoDmaHostPointer(a, 16) - sizeof(SubMeshData));
        const SubMeshData* second = reinterpret_cast<const SubMeshData*>(
            kvoDmaHostPointer(b, 16) - sizeof(SubMeshData));
        std::uint32_t stA, stB;
        std::memcpy(&stA, const_cast<SubMeshData*>(first)->Packets(), 4);
        std::memcpy(&stB, const_cast<SubMeshData*>(second)->Packets(), 4);
        // The low 10 bits of an UNPACK code are its VU address. Frames 0 and 2 unpack to 1, frames
        // 1 and 3 to 161, so two neighbours never overwrite each other. Phase 3 pairs frame 3 at
        // 161 with frame 0 at 1.
        EXPECT_EQ(stA & 0x3FF, p % 2 == 0 ? 1u : 161u) << p;
        EXPECT_EQ(stB & 0x3FF, p % 2 == 0 ? 161u : 1u) << p;
    }
}

TEST_F(ClothGridTest, MorphFramesOfAnotherLayoutAreRefused) {
    std::vector<std::uint8_t> bodies[4];
    SubMeshData* frames[4];
    for (int f = 0; f < 4; ++f) {
        // One deviating frame is enough: frame 2 has 14 vertices, the other three have 12.
        bodies[f] = MorphKeyFrame(f == 2 ? 14 : 12, 0.0f);
        frames[f] = reinterpret_cast<SubMeshData*>(bodies[f].data());
    }
    testsupport::DebugCapture capture;
    FourFrameMorphNode node(nullptr, "resources\\", frames, "Morph");
    EXPECT_FALSE(node.IsBuilt());
    EXPECT_NE(capture.text.find("do not share one layout"), std::string::npos);
    DrawList list;
    list.BeginOnDrawHeap();
    std::uint8_t* from = list.m_pWrite;
    node.Draw(Camera{}, list, nullptr, nullptr);
    // Drawing a node that was refused must be harmless and leave the list's write position where
    // it was.
    EXPECT_EQ(list.m_pWrite, from);
    list.End();
}

TEST_F(ClothGridTest, PimChunksBecomeTexturesOnceAndBadOnesNone) {
    // A 16 x 16 T8 picture with its CLUT.
    std::vector<std::uint8_t> pim(16 + 1024 + 256, 0);
    // The buffer is a 16-byte header, 1024 bytes for 256 colours of 4 bytes, and 256 bytes for 16
    // x 16 one-byte indices, 1296 in all. The cut call further down passes 600 and so falls short
    // of it.
    pim[4] = 3;
    pim[6] = 16;
    pim[8] = 16;
    pim[10] = 1;
    pim[15] = 1;
    const int id = LoadPimChunk(pim.data(), static_cast<std::uint32_t>(pim.size()), "_FLAGWAVINGH.pim");
    ASSERT_GE(id, 0);
    // The id returned is the one stored under the name. The repeated load below returns its
    // complement, a negative number, so a caller can tell a reused texture from a new one and get
    // the id back with another complement.
    EXPECT_EQ(TexManager::GetTexId("_FLAGWAVINGH.pim"), id);
    EXPECT_NE(TexManager::GetNamedTexture("_FLAGWAVINGH.pim"), nullptr);
    // The same name again: the complement of the id, nothing loaded.
    EXPECT_EQ(LoadPimChunk(pim.data(), static_cast<std::uint32_t>(pim.size()), "_FLAGWAVINGH.pim"), ~id);
    testsupport::DebugCapture capture;
    EXPECT_EQ(LoadPimChunk(pim.data(), 600, "cut.pim"), -1);  // shorter than its header promises
    EXPECT_EQ(TexManager::GetTexId("cut.pim"), -1);
    EXPECT_NE(capture.text.find("not a usable picture"), std::string::npos);
}

std::vector<std::uint8_t> MorphKeyFrame(int count, float lift);

// Builds a VertAnimMesh from file bytes and the description in the suite's pack, so it works only
// while that pack is mounted. The description is declared first and is therefore destroyed after
// the mesh built from it.
struct VamFixture {
    XmlFile description;
    std::unique_ptr<VertAnimMesh> mesh;
    explicit VamFixture(const std::vector<std::uint8_t>& file) : description("resources\\vam.xml") {
        // The copy is aligned to 64 bytes and its size rounded up to whole blocks of 64, while the
        // mesh is told the true size, which is what its checks have to work with.
        auto* data = static_cast<std::uint8_t*>(MemAlign(64, (file.size() + 63) & ~std::size_t{63}));
        std::memcpy(data, file.data(), file.size());
        mesh = std::make_unique<VertAnimMesh>(description.RootNode(), data, static_cast<std::uint32_t>(file.size()),
                                              "resources\\");
    }
};

TEST_F(ClothGridTest, VertexAnimatedMeshesPairTheirFramesAndWeighByTime) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int f = 0; f < 3; ++f) frames.push_back(MorphKeyFrame(12, 10.0f * static_cast<float>(f)));
    VamFixture three(VamFile(frames));
    ASSERT_TRUE(three.mesh->IsBuilt());
    EXPECT_EQ(three.mesh->FrameCount(), 3u);
    EXPECT_EQ(three.mesh->ChainCount(), 3);  // 0-1, 1-2 and the extra frame back to 0
    // The two frames of a chain need different parity, and frames 2 and 0 are both even. With an
    // odd count the last frame is therefore kept a second time as node 3 with parity 1, although
    // the frame count stays 3.
    EXPECT_EQ(three.mesh->FrameNodes(3).at(0)->Parity(), 1);  // the extra copy of frame 2
    EXPECT_EQ(three.mesh->FrameNodes(2).at(0)->Parity(), 0);
    struct Case {
        float time;
        bool looping;
        int frame;
        float weight;
    };
    // Odd frames weigh the second buffer by the complement; the last frame
    // of an odd count is mirrored again.
    const Case cases[] = {{0.25f, true, 0, 0.25f}, {1.25f, true, 1, 0.75f}, {2.25f, true, 2, 0.75f},
                          {3.5f, true, 0, 0.5f},   {2.5f, false, 0, 0.5f}, {-0.75f, true, 2, 0.75f}};
    // Looping wraps over three frames: 3.5 becomes 0.5, and -0.75 becomes 2.25, which is frame 2
    // with 1 - 0.25 = 0.75. Without looping there are only the two steps between frames, so 2.5
    // wraps to 0.5 in frame 0.
    for (const Case& c : cases) {
        VertAnimState state;
        state.time = c.time;
        state.looping = c.looping;
        // Started at -1, a value FrameAt should not return, so a result left unwritten fails the
        // checks.
        int frame = -1;
        float weight = -1.0f;
        ASSERT_TRUE(three.mesh->FrameAt(state, &frame, &weight)) << c.time;
        EXPECT_EQ(frame, c.frame) << c.time;
        EXPECT_NEAR(weight, c.weight, 1e-5f) << c.time;
    }
    // One frame, not looping: frame 0 with weight 0 (no division by 0).
    VamFixture one(VamFile({MorphKeyFrame(12, 0.0f)}));
    ASSERT_TRUE(one.mesh->IsBuilt());
    VertAnimState state;
    state.time = 5.5f;
    state.looping = false;
    int frame = -1;
    float weight = -1.0f;
    ASSERT_TRUE(one.mesh->FrameAt(state, &frame, &weight));
    EXPECT_EQ(frame, 0);
    EXPECT_EQ(weight, 0.0f);
    // Drawing writes the blend's start and a CALL of the frame's chain.
    Camera camera;
    camera.UpdateMatrices();
    DrawList list;
    list.BeginOnDrawHeap();
    std::uint8_t* from = list.m_pWrite;
    VertAnimState drawn;
    drawn.time = 1.5f;
    three.mesh->Draw(drawn, list, camera);
    EXPECT_GT(list.m_pWrite, from);
    list.End();
}

TEST_F(ClothGridTest, VertexAnimatedFilesThatDoNotAddUpAreRefused) {
    std::vector<std::vector<std::uint8_t>> frames = {MorphKeyFrame(12, 0.0f), MorphKeyFrame(12, 5.0f)};
    {
        // Three frames claimed over two frames' data.
        std::vector<std::uint8_t> file = VamFile(frames);
        // Changes the low byte of the count from 2 to 3 and leaves the data as it was, so the
        // frames no longer share it out evenly.
        file[0] = 3;
        testsupport::DebugCapture capture;
        VamFixture bad(file);
        EXPECT_FALSE(bad.mesh->IsBuilt());
        EXPECT_NE(capture.text.find("do not divide"), std::string::npos);
    }
    {
        // Frame 1 of another layout: its node is refused, no chain pairs it.
        std::vector<std::vector<std::uint8_t>> other = {MorphKeyFrame(14, 0.0f), MorphKeyFrame(12, 5.0f)};
        // The shorter body is filled up so that both blocks have one size. The file then passes
        // the check on even division and is refused for the layout alone.
        other[1].resize(other[0].size(), 0);
        testsupport::DebugCapture capture;
        VamFixture bad(VamFile(other));
        EXPECT_FALSE(bad.mesh->IsBuilt());
        EXPECT_NE(capture.text.find("does not match frame 0"), std::string::npos);
    }
    {
        // A block whose size runs past its frame ends the walk.
        std::vector<std::uint8_t> file = VamFile(frames);
        // Overwrites the size in the first block's header, which starts right after the 16-byte
        // file header. The value is a multiple of 16, so it is its length, not its alignment, that
        // is wrong.
        const std::uint32_t huge = 0x7FFFFFF0;
        std::memcpy(file.data() + 16 + 4, &huge, 4);
        VamFixture bad(file);
        EXPECT_TRUE(bad.mesh->FrameNodes(0).empty());
        EXPECT_FALSE(bad.mesh->IsBuilt());
    }
}

TEST(CrowdFlags, PlacementsFaceThePitchAndTakeTheirScaleAndPhase) {
    float fill;
    const std::uint32_t fillBits = 0xCCCCCCCCu;
    // Copies the bit pattern into a float unchanged. A w of this pattern is treated like 0, as a
    // value that was not given; the third case has it in both vectors.
    std::memcpy(&fill, &fillBits, 4);
    const float pi = 3.14159265f;
    struct Case {
        Vec4 position, direction;
        float random, scale, phase, yaw;
    };
    // Pitch 10000 long (x) and 6000 wide (z).
    const Case cases[] = {
        {{-6000, 500, 0, 0}, {1, 0, 0, 0}, 0.0f, 1.0f, 0.75f, 0.0f},          // behind the west goal
        {{6000, 500, 0, 1.5f}, {-1, 0, 0, 0.9f}, 0.5f, 1.5f, 0.9f, pi},       // behind the east goal
        {{0, 500, -4000, fill}, {0, 0, 1, fill}, 0.999f, 1.0f, 1.2495f, pi / 2},  // the near side
        {{100, 500, 4000, 2.0f}, {0, 0, -1, 0}, 0.25f, 2.0f, 0.875f, -pi / 2},    // the far side
        {{0, 500, 0, 0}, {0, 1, 0, 0}, 0.5f, 1.0f, 1.0f, 0.0f},               // on the pitch
    };
    for (const Case& c : cases) {
        // A position outside half the pitch, 5000 in x or 3000 in z, decides the yaw. Position w
        // is the scale, or 1 if not given. Direction w is the phase; if not given it is 0.75 +
        // random / 2, so 0.25 gives 0.875.
        const CrowdFlagPlacement p = PlaceCrowdFlag(c.position, c.direction, 10000.0f, 6000.0f, c.random);
        EXPECT_FLOAT_EQ(p.scale, c.scale) << c.position.x << " " << c.position.z;
        EXPECT_NEAR(p.phase, c.phase, 1e-4f) << c.position.x << " " << c.position.z;
        EXPECT_FLOAT_EQ(p.yaw, c.yaw) << c.position.x << " " << c.position.z;
        EXPECT_FLOAT_EQ(p.transform.m[3][0], c.position.x);
        EXPECT_FLOAT_EQ(p.transform.m[3][2], c.position.z);
        // The rows keep the scale: a turn, not a stretch.
        const float* r = p.transform.m[0];
        EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), c.scale, 1e-4f);
    }
    // A direction straight up pitches the flag a quarter turn.
    const CrowdFlagPlacement up = PlaceCrowdFlag({0, 0, 0, 0}, {0, 1, 0, 0}, 100.0f, 100.0f, 0.5f);
    // The flag's own up axis, row 1, now points along z.
    EXPECT_NEAR(up.transform.m[1][2], 1.0f, 1e-5f);
    // Without the flag mesh or with the flag argument 0 nothing is made.
    EXPECT_EQ(CreateCrowdFlagsIf(0), 0);
    // This test runs without the fixture and loads no mesh, so even the argument 1 makes no flags.
    EXPECT_EQ(CreateCrowdFlagsIf(1), 0);
    EXPECT_EQ(CrowdFlagCount(), 0);
}

TEST(TrophyMaterial, EachDifficultyHasItsShaderAndPicture) {
    EXPECT_STREQ(Trophy::ShaderName(0), "Reflective_Trophy_Bronze");
    EXPECT_STREQ(Trophy::ShaderName(2), "Reflective_Trophy_Gold");
    EXPECT_STREQ(Trophy::BaseTextureName(2), "TrophyWorld.pim");
    EXPECT_STREQ(Trophy::BaseTextureName(3), "TrophyMaster.pim");
    // Indexes outside the table on either side give null and not a neighbouring entry, so callers
    // have to check before using the name.
    EXPECT_EQ(Trophy::ShaderName(4), nullptr);
    EXPECT_EQ(Trophy::ShaderName(-1), nullptr);
    EXPECT_FALSE(Trophy::OverrideShader(nullptr, 2));
}

TEST(PixelFormatNames, KnownCodesAndOthers) {
    EXPECT_STREQ(GetPixelFormatName(0x0A), "KVO_GS_PSMCT16S");
    EXPECT_STREQ(GetPixelFormatName(0x13), "KVO_GS_PSMT8");
    // Higher bits are masked off before the lookup: 0x13A is looked up as 0x3A. A code without a
    // name gives null, not a placeholder text.
    EXPECT_STREQ(GetPixelFormatName(0x13A), "KVO_GS_PSMZ16S");  // low 8 bits
    EXPECT_EQ(GetPixelFormatName(0x03), nullptr);
}

}  // namespace
