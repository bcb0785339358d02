// Mesh files and descriptions (chunks, sub-mesh elements, object kinds and
// their names, the in-memory files), light sets, the colour pairs and the
// render camera.
#include "RenderFixture.h"

#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "mkmesh/MeshWriter.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/mesh/MeshDescription.h"
#include "render/images/TexManager.h"
#include "render/nodes/ColourPairs.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/Volume.h"
#include "render/shaders/ShaderLibrary.h"
#include "support/DebugCapture.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests rely on three differences between these shaders. The "_2RGBA" ending lets a sub-mesh
// take an "rgb" chunk, Hidden's resource leads to a HiddenRenderNode, and Pic names a
// SYMBOLIC_FILE instead of a LOAD_FILE, which leaves the picture to the sub-mesh's TEX_REF. No
// missing.pim is in the pack, so the other passes have to load without a picture.
const char kShaders[] = R"(<SHADERS>
  <SHADER><PLABEL>Tex</PLABEL><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>Tex_2RGBA</PLABEL><GFX_RESOURCE>GroundDetail_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>Hidden</PLABEL><GFX_RESOURCE>PreLit_Spec_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>
      <TEXTURE><LOAD_FILE>missing.pim</LOAD_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>Pic</PLABEL><GFX_RESOURCE>PreLit_Tex_Rsm</GFX_RESOURCE>
    <RENDER_PASS><RENDERER>Vu1_TriStrip_PreLit_Tex_Scissor_Fog</RENDERER>
      <TEXTURE><SYMBOLIC_FILE>0</SYMBOLIC_FILE></TEXTURE></RENDER_PASS></SHADER>
</SHADERS>)";

// Builds one textured strip and returns it as the body of a "tic" chunk. The red of the first
// colour (0x80) differs from that of the second (0x20), so a pair made from them has a distance to
// move.
std::vector<std::uint8_t> Body(int vertices, std::uint8_t red = 0x80) {
    MeshBuilder b(MeshBuilder::kTextured);
    std::vector<MeshVertex> strip(static_cast<std::size_t>(vertices));
    for (int i = 0; i < vertices; ++i) {
        strip[static_cast<std::size_t>(i)].x = static_cast<float>(i);
        strip[static_cast<std::size_t>(i)].rgba[0] = red;
        strip[static_cast<std::size_t>(i)].second[0] = 0x20;
    }
    b.AddStrip(strip);
    return b.SubMeshBody("t");
}

// Copies by range and not as a C string, so the zero bytes inside these binary files reach the
// pack.
std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Three sub-meshes, the second's colours in an "rgb" chunk, zero padding
// beyond the 16-byte boundary before the last, and an unknown chunk.
std::string ThreeSubMeshes() {
    PrimFile f;
    f.AddChunk("tic", Body(8));
    // Five bytes are not a multiple of 16, so the reader also has to find the next chunk header
    // after a body of uneven size.
    f.AddChunk("xyz", std::vector<std::uint8_t>(5, 7));
    f.AddChunk("tic", Body(10));
    // The "rgb" body is built from ten vertices because it supplies the second colours of the
    // ten-vertex sub-mesh just before it.
    MeshBuilder b(MeshBuilder::kTextured);
    std::vector<MeshVertex> strip(10);
    for (MeshVertex& v : strip) v.second[0] = 0x20;
    b.AddStrip(strip);
    f.AddChunk("rgb", b.SecondColourBody());
    std::vector<std::uint8_t> bytes = f.Bytes();
    // These are three further blocks of 16. A reader that skipped no more than the padding to the
    // next boundary would take zeros for a chunk header and lose the third sub-mesh.
    bytes.insert(bytes.end(), 48, 0);
    PrimFile last;
    last.AddChunk("tic", Body(12));
    bytes.insert(bytes.end(), last.Bytes().begin(), last.Bytes().end());
    return Bytes(bytes);
}

// A file whose second chunk claims more bytes than there are.
std::string CutShort() {
    PrimFile f;
    f.AddChunk("tic", Body(8));
    std::vector<std::uint8_t> bytes = f.Bytes();
    PrimFile bad;
    bad.AddChunk("tic", Body(8));
    std::vector<std::uint8_t> tail = bad.Bytes();
    // 0x7FFFFFF0 is positive as a signed 32-bit number and a multiple of 16, so neither a sign
    // test nor rounding changes it. Added to an offset of 16 or more it overflows a signed 32-bit
    // sum, which a check of the form offset + size > length would miss.
    const std::uint32_t huge = 0x7FFFFFF0;
    std::memcpy(tail.data() + 4, &huge, 4);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return Bytes(bytes);
}

// Six elements give five objects, as UNKNOWN makes none. THREE has two SUB_MESH elements for a
// file of three sub-meshes, which forces the last element to serve twice. The locator's PTH holds
// floats as hexadecimal bit patterns: 3f800000 is 1, 40000000 is 2 and 40400000 is 3. ODD names
// the same file as THREE, so its lack of a mesh comes from its TYPE and not from its data.
const char kDescription[] = R"(<MESHES>
  <PRIM_MESH><LABEL>THREE</LABEL><SET_DIR>.</SET_DIR><LOAD_FILE>three.prim</LOAD_FILE>
    <SCALE>2,4,0.5</SCALE>
    <VOLUME><BOX><PT>1,2,3,1</PT><PT>-1,-2,-3,1</PT></BOX></VOLUME>
    <SUB_MESH><SHADER_REF><SHADER_NAME>Tex</SHADER_NAME></SHADER_REF></SUB_MESH>
    <SUB_MESH><SHADER_REF><SHADER_NAME>Tex_2RGBA</SHADER_NAME></SHADER_REF></SUB_MESH></PRIM_MESH>
  <PRIM_MESH><ARTIST_LABEL>CUT</ARTIST_LABEL><LABEL>ignored</LABEL><LOAD_FILE>cut.PRIM</LOAD_FILE>
    <SUB_MESH><SHADER_REF><SHADER_NAME>Hidden</SHADER_NAME></SHADER_REF></SUB_MESH></PRIM_MESH>
  <PRIM_MESH><LABEL>ODD</LABEL><TYPE>Rigid</TYPE><LOAD_FILE>three.prim</LOAD_FILE></PRIM_MESH>
  <LOCATOR><LABEL>SPOT</LABEL><NUM>1</NUM><PTH>3f800000, 40000000, 40400000</PTH></LOCATOR>
  <VOLUME><LABEL>BOXED</LABEL><BOX><PT>0,0,0,1</PT></BOX></VOLUME>
  <UNKNOWN><LABEL>NOTHING</LABEL></UNKNOWN>
</MESHES>)";

// A mesh whose shader takes its picture from the sub-mesh.
const char kPictured[] = R"(<MESHES>
  <PRIM_MESH><LABEL>PICTURED</LABEL><SET_DIR>pics</SET_DIR><LOAD_FILE>one.prim</LOAD_FILE>
    <SUB_MESH><SHADER_REF><SHADER_NAME>Pic</SHADER_NAME>
      <TEX_REF><FILENAME>pic.pim</FILENAME></TEX_REF></SHADER_REF></SUB_MESH></PRIM_MESH>
</MESHES>)";

std::string OneSubMesh() {
    PrimFile f;
    f.AddChunk("tic", Body(8));
    return Bytes(f.Bytes());
}

// A 16 x 16 picture of eight-bit indices with its colour table.
std::string Picture() {
    // A header of 16 bytes, a colour table of 1024 (256 entries of 4 bytes) and 256 index bytes
    // (16 x 16) make 1296. The zero fill points the pixels at entry 0.
    std::string d(16 + 1024 + 256, '\0');
    d[4] = 3, d[6] = 16, d[8] = 16, d[10] = 1, d[12] = 2, d[13] = char(0x80), d[14] = char(0x80), d[15] = 1;
    return d;
}

// Variant A lists six lights, one of them a Spot. With the Spot skipped and the limit of four
// applied, the pseudo-point light lands at index 3 and the last Directional is dropped. The second
// and third lights give no direction and so rest on defaults. Variant B has no lights, which makes
// the two easy to tell apart.
const char kLights[] = R"(<LIGHT_SETS>
  <LIGHT_SET><PLABEL>LIGHT_SET_DAY_CLEAR_NXNZ_A</PLABEL>
    <GLOBAL_AMBIENT_LIGHT>0.5, 0.5, 0.5, 0.0</GLOBAL_AMBIENT_LIGHT>
    <LIGHT><TYPE>Directional</TYPE><DIRECTION>0, -1, 0</DIRECTION></LIGHT>
    <LIGHT><TYPE>Directional</TYPE></LIGHT><LIGHT><TYPE>Directional</TYPE></LIGHT>
    <LIGHT><TYPE>Spot</TYPE></LIGHT>
    <LIGHT><TYPE>PseudoPoint</TYPE><POSITION>0,0,0</POSITION>
      <ATTEN_FACTOR_FUNC>Linear</ATTEN_FACTOR_FUNC><ATTEN_MAX_DIST>100</ATTEN_MAX_DIST></LIGHT>
    <LIGHT><TYPE>Directional</TYPE></LIGHT></LIGHT_SET>
  <LIGHT_SET><PLABEL>LIGHT_SET_DAY_CLEAR_NXNZ_B</PLABEL></LIGHT_SET>
  <LIGHT_SET><PLABEL>LIGHT_SET_TUNNEL</PLABEL></LIGHT_SET>
</LIGHT_SETS>)";

class MeshFileTest : public RenderTest {
protected:
    // One pack serves the whole suite, as its contents stay fixed; what a test loads from it is
    // undone in TearDown.
    static void SetUpTestSuite() {
        s_Pack = new testsupport::TestPack({{"resources/shaders.xml", kShaders},
                                            {"meshes/set.xml", kDescription},
                                            {"meshes/three.prim", ThreeSubMeshes()},
                                            {"meshes/cut.PRIM", CutShort()},
                                            {"meshes/pictured.xml", kPictured},
                                            {"meshes/pics/one.prim", OneSubMesh()},
                                            {"meshes/pics/pic.pim", Picture()},
                                            {"resources/lights.xml", kLights}});
    }
    static void TearDownTestSuite() {
        delete s_Pack;
        s_Pack = nullptr;
    }
    void SetUp() override {
        RenderTest::SetUp();
        ASSERT_TRUE(s_Pack->Mounted());
        // The shaders have to be in before a description is loaded, because its sub-meshes refer
        // to them by name.
        ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", nullptr));
    }
    // The registries are shared by the whole process, so anything left behind would change the
    // names and counts that the next test checks. Meshes go before the shaders because their nodes
    // point at them through m_pShader. The base fixture is taken down last, after what was built
    // on top of it.
    void TearDown() override {
        DeleteAllMeshObjects();
        DeleteLightSets();
        // A pair refers to colour bytes that belong to a mesh or to a test's own vectors. If it
        // outlived them, a later SetLightLevel would write through a stale address.
        ClearColourPairs();
        ShaderLibrary::DeleteAllShaders();
        ShaderLibrary::ReleaseShaderFiles();
        TexManager::RemoveAllTextures();  // the passes' pictures, read or not
        RenderTest::TearDown();
    }
    static testsupport::TestPack* s_Pack;
};
testsupport::TestPack* MeshFileTest::s_Pack = nullptr;

// Gives the single mesh under a label, or null if the label is unknown, the group has no child or
// several, or the child is null or not a RigidMesh. The caller can't tell these cases apart, so
// the check on ODD looks up the group itself.
RigidMesh* OnlyChild(const char* label) {
    auto* group = static_cast<MeshGroup*>(References::FindReference(label, kMeshObjectMesh));
    if (group == nullptr || group->m_Children.size() != 1) return nullptr;
    return dynamic_cast<RigidMesh*>(group->m_Children[0]);
}

TEST_F(MeshFileTest, ADescriptionMakesAndNamesItsObjects) {
    testsupport::DebugCapture capture;
    ASSERT_TRUE(LoadMeshDescriptionFile("set.xml", "meshes/", nullptr, false, nullptr));
    EXPECT_EQ(LoadedMeshObjectCount(), 5);
    ASSERT_NE(OnlyChild("THREE"), nullptr);
    ASSERT_NE(OnlyChild("CUT"), nullptr);
    EXPECT_EQ(References::FindReference("ignored", kMeshObjectMesh), nullptr);
    // A TYPE the table does not list makes no mesh, whatever the extension.
    auto* odd = static_cast<MeshGroup*>(References::FindReference("ODD", kMeshObjectMesh));
    ASSERT_NE(odd, nullptr);
    // The group keeps a slot for the mesh that was not made, so code that walks m_Children has to
    // expect a null entry.
    ASSERT_EQ(odd->m_Children.size(), 1u);
    EXPECT_EQ(odd->m_Children[0], nullptr);
    auto* spot = static_cast<Locator*>(References::FindReference("SPOT", kMeshObjectLocator));
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->m_Points.size(), 1u);
    EXPECT_FLOAT_EQ(spot->m_Points[0].y, 2.0f);
    EXPECT_NE(References::FindReference("BOXED", kMeshObjectVolume), nullptr);
    // SCALE 2,4,0.5 keeps its inverse; the volume its corners.
    const RigidMesh* three = OnlyChild("THREE");
    EXPECT_FLOAT_EQ(three->m_InverseScale.x, 0.5f);
    EXPECT_FLOAT_EQ(three->m_InverseScale.y, 0.25f);
    EXPECT_FLOAT_EQ(three->m_InverseScale.z, 2.0f);
    ASSERT_EQ(three->m_Volumes.size(), 1u);
    Vec4 lo{}, hi{};
    // The description lists the larger corner first, (1,2,3) and then (-1,-2,-3), so handing the
    // points back in file order would fail here.
    three->m_Volumes[0]->GetMinMaxPoints(lo, hi);
    EXPECT_FLOAT_EQ(lo.y, -2.0f);
    EXPECT_FLOAT_EQ(hi.z, 3.0f);

    // Deleting withdraws the names too. The pointers fetched above dangle from here on, so the
    // checks that follow go through the registry.
    DeleteAllMeshObjects();
    EXPECT_EQ(References::FindReference("THREE", kMeshObjectMesh), nullptr);
    EXPECT_EQ(References::FindReference("SPOT", kMeshObjectLocator), nullptr);
}

TEST_F(MeshFileTest, AnOpenDescriptionGivesSingleObjectsByTheirLabel) {
    testsupport::DebugCapture capture;
    EXPECT_EQ(LoadMeshObjectByLabel("CUT", "meshes/"), nullptr);  // nothing open yet
    // The next open follows without a close in between, so a failed open must leave nothing that
    // blocks it.
    EXPECT_FALSE(OpenMeshDescription("absent.xml", "meshes/"));
    ASSERT_TRUE(OpenMeshDescription("set.xml", "meshes/"));
    // The artist's label wins over LABEL; an unknown label makes nothing.
    EXPECT_EQ(LoadMeshObjectByLabel("ignored", "meshes/"), nullptr);
    EXPECT_EQ(LoadMeshObjectByLabel("NOPE", "meshes/"), nullptr);
    EXPECT_NE(capture.text.find("NOPE"), std::string::npos);
    void* cut = LoadMeshObjectByLabel("CUT", "meshes/");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(References::FindReference("CUT", kMeshObjectMesh), cut);
    void* spot = LoadMeshObjectByLabel("SPOT", "meshes/");
    EXPECT_EQ(References::FindReference("SPOT", kMeshObjectLocator), spot);
    // Only what was asked for is made; none of it counts as the file's load.
    EXPECT_EQ(References::FindReference("THREE", kMeshObjectMesh), nullptr);
    EXPECT_EQ(LoadedMeshObjectCount(), 0);
    EXPECT_EQ(MeshObjectsLoadedByLabelCount(), 2);
    // Closing ends the look-ups: THREE is in the description, yet is refused from now on. Objects
    // already made live on, and CUT can still be removed below.
    CloseMeshDescription();
    EXPECT_EQ(LoadMeshObjectByLabel("THREE", "meshes/"), nullptr);

    // A removed object is the caller's: its name goes, it is not deleted twice.
    ASSERT_TRUE(RemoveLoadedMesh(cut));
    EXPECT_FALSE(RemoveLoadedMesh(cut));
    EXPECT_EQ(References::FindReference("CUT", kMeshObjectMesh), nullptr);
    // The untyped pointer has to be cast back first, because deleting a void pointer runs no
    // destructor. This must come after RemoveLoadedMesh; otherwise DeleteAllMeshObjects would
    // delete the group a second time.
    delete static_cast<MeshGroup*>(cut);
    DeleteAllMeshObjects();
    EXPECT_EQ(MeshObjectsLoadedByLabelCount(), 0);
    EXPECT_EQ(References::FindReference("SPOT", kMeshObjectLocator), nullptr);
}

TEST_F(MeshFileTest, ChunksGiveOneNodePerSubMeshAndTheLastElementServesTheRest) {
    // With a name given, objects are registered under that name plus their position in the file,
    // so THREE becomes SET0 and CUT becomes SET1, and their own labels are not used.
    ASSERT_TRUE(LoadMeshDescriptionFile("set.xml", "meshes/", nullptr, false, "SET"));
    EXPECT_NE(References::FindReference("SET0", kMeshObjectMesh), nullptr);
    EXPECT_EQ(References::FindReference("THREE", kMeshObjectMesh), nullptr);
    const RigidMesh* three = OnlyChild("SET0");
    ASSERT_NE(three, nullptr);
    // The unknown chunk and the zero bytes before the third are stepped over.
    ASSERT_EQ(three->m_Nodes.size(), 3u);
    EXPECT_EQ(three->m_Nodes[0]->m_pShader, ShaderLibrary::FindShader("Tex"));
    EXPECT_EQ(three->m_Nodes[1]->m_pShader, ShaderLibrary::FindShader("Tex_2RGBA"));
    EXPECT_EQ(three->m_Nodes[2]->m_pShader, ShaderLibrary::FindShader("Tex_2RGBA"));
    // Only the second (the first "_2RGBA" sub-mesh) took the "rgb" chunk;
    // the third found none left.
    EXPECT_EQ(ColourPairCount(), 1);
    // The file whose second chunk reaches past its end keeps the first.
    const RigidMesh* cut = OnlyChild("SET1");
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(cut->m_Nodes.size(), 1u);
    EXPECT_NE(dynamic_cast<HiddenRenderNode*>(cut->m_Nodes[0]), nullptr);
}

TEST_F(MeshFileTest, APreloadedDescriptionMakesTheSameMeshes) {
    ASSERT_TRUE(LoadMeshDescriptionFile("set.xml", "meshes/", nullptr, true, nullptr));
    const RigidMesh* three = OnlyChild("THREE");
    const RigidMesh* cut = OnlyChild("CUT");
    ASSERT_NE(three, nullptr);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(three->m_Nodes.size(), 3u);
    EXPECT_EQ(cut->m_Nodes.size(), 1u);
    EXPECT_TRUE(three->m_Owned);
    // Nothing is left read ahead: a file asked for now comes from the pack.
    bool owned = false;
    std::uint32_t size = 0;
    void* again = LoadFileFromPackOrDisc("meshes/three.prim", &owned, &size);
    ASSERT_NE(again, nullptr);
    // The mesh's buffer is still allocated, so a fresh read can't have the same address; equal
    // pointers would mean that the read-ahead copy was handed out twice. The new buffer belongs to
    // the caller and is freed here.
    EXPECT_NE(again, three->m_pData);
    Free(again);
}

// The sub-meshes' pictures are read ahead with the meshes and used from
// there; read ahead or not, the mesh gets the same picture.
TEST_F(MeshFileTest, APreloadedDescriptionReadsItsPicturesAhead) {
    for (bool preload : {false, true}) {
        SCOPED_TRACE(preload ? "read ahead" : "loaded as asked for");
        ASSERT_TRUE(LoadMeshDescriptionFile("pictured.xml", "meshes/", nullptr, preload, nullptr));
        const RigidMesh* mesh = OnlyChild("PICTURED");
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->m_Nodes.size(), 1u);
        const int id = TexManager::GetTexId("pic.pim");
        EXPECT_NE(id, -1);
        // Nothing stays read ahead once the description is in.
        std::uint32_t size = 1;
        // size starts at 1 so that the 0 below is seen to be written. A non-null result would be a
        // buffer left over after the load.
        EXPECT_EQ(TakeReadAheadFile("meshes/pics/pic.pim", &size), nullptr);
        EXPECT_EQ(size, 0u);
        // Without this clean-up the second pass would find the first pass's texture by name, and
        // would succeed even if reading ahead had loaded nothing.
        DeleteAllMeshObjects();
        ShaderLibrary::DeleteAllShaders();
        TexManager::RemoveAllTextures();
    }
}

TEST_F(MeshFileTest, TheMatchsInMemoryFilesComeFirstByNameWithoutSeparators) {
    static const char kData[32] = "in memory";
    bool owned = true;
    std::uint32_t size = 0;
    RegisterInMemoryFile(kData, "three.prim", 16 + 9, "meshes\\");  // no list yet: nothing
    CreateInMemoryFileList();
    // The registered length counts 16 bytes more than the file is reported to have, so 16 + 9
    // comes back as 9. The pointer itself is returned unmoved.
    RegisterInMemoryFile(kData, "three.prim", 16 + 9, "meshes\\");
    // The request differs from the registered name in its slash and its capitals, and both are
    // ignored in the match. The data stays with whoever registered it, so owned, which started as
    // true, has to be cleared to keep the receiver from freeing it.
    EXPECT_EQ(LoadFileFromPackOrDisc("MESHES/Three.prim", &owned, &size), kData);
    EXPECT_FALSE(owned);
    EXPECT_EQ(size, 9u);
    DestroyInMemoryFileList();
    void* fromPack = LoadFileFromPackOrDisc("meshes/three.prim", &owned, &size);
    ASSERT_NE(fromPack, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_EQ(size, ThreeSubMeshes().size());
    Free(fromPack);
    EXPECT_EQ(LoadFileFromPackOrDisc("meshes/missing.prim", &owned, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(MeshFileTest, LightSetsTakeFourLightsTheirDefaultsAndVariantsInTurn) {
    testsupport::DebugCapture capture;
    LightSet::LoadLightSets("lights.xml", "resources/", LightSetChoice{});
    const LightSet* main = LightSet::GetMainSet();
    ASSERT_NE(main, nullptr);
    // The label is copied because later loads replace the set, and its text may go with it.
    const std::string first = main->GetLabel();
    // Five usable lights (the "Spot" is skipped): the first four.
    EXPECT_EQ(main->LightCount(), 4);
    // Light values are scaled by 128, so 0.5 becomes 64. The file's w of 0.0 is passed over, or
    // the next check would see 0.
    EXPECT_FLOAT_EQ(main->m_Ambient.x, 64.0f);
    EXPECT_FLOAT_EQ(main->m_Ambient.w, 128.0f);  // w is the default's
    EXPECT_EQ(References::FindReference("DefaultLightSet", 3), main);
    EXPECT_NE(References::FindReference("TunnelLightSet", 3), nullptr);
    // The player flashes have no variant: sets of the defaults, and a line.
    ASSERT_NE(LightSet::GetFlashSet(0), nullptr);
    EXPECT_EQ(LightSet::GetFlashSet(0)->LightCount(), 0);
    EXPECT_NE(capture.text.find("LIGHT_SET_PLAYER_FLASH_0"), std::string::npos);
    // The next match takes the other variant, the one after the first again.
    LightSet::LoadLightSets("lights.xml", "resources/", LightSetChoice{});
    const std::string second = LightSet::GetMainSet()->GetLabel();
    LightSet::LoadLightSets("lights.xml", "resources/", LightSetChoice{});
    EXPECT_NE(first, second);
    EXPECT_EQ(std::string(LightSet::GetMainSet()->GetLabel()), first);
}

TEST_F(MeshFileTest, LightingScalesWithTheShadowAndFadesWithDistance) {
    testsupport::DebugCapture capture;
    LightSet::LoadLightSets("lights.xml", "resources/", LightSetChoice{});
    LightSet* set = LightSet::GetMainSet();
    // The turn of the variants carries over from earlier loads, so this one may land on B, which
    // has no lights. The last letter of the label shows which it is, and one more load brings A.
    if (set->GetLabel()[std::strlen(set->GetLabel()) - 1] != 'A') {
        LightSet::LoadLightSets("lights.xml", "resources/", LightSetChoice{});
        set = LightSet::GetMainSet();
    }
    ASSERT_EQ(set->LightCount(), 4);
    Matrix44 vectors, colours;
    // The first light shines along (0,-1,0), and the stored vector points back towards it,
    // (0,1,0). With lights as columns, its y is m[1][0].
    LightSet::ComputeLighting(set, Vec4{0, 0, 0, 1}, vectors, colours, 1.0f);
    // Columns are the light vectors: the first towards +y.
    EXPECT_FLOAT_EQ(vectors.m[1][0], 1.0f);
    EXPECT_FLOAT_EQ(colours.m[0][0], 0.25f);
    LightSet::ComputeLighting(set, Vec4{0, 0, 0, 1}, vectors, colours, 0.5f);
    // A shadow factor of 0.5 leaves 0.35 of the light's colour, so 0.25 becomes 0.0875, but 0.475
    // of the ambient, so 64 becomes 30.4.
    EXPECT_FLOAT_EQ(colours.m[0][0], 0.25f * 0.35f);
    EXPECT_FLOAT_EQ(LightSet::GetAmbient(set, 0.5f).x, 64.0f * 0.475f);
    // The pseudo-point light (the fourth): 0.75 at half its range, none beyond.
    auto* point = dynamic_cast<PseudoPointLight*>(set->m_pLights[3]);
    ASSERT_NE(point, nullptr);
    EXPECT_FLOAT_EQ(point->Attenuation(Vec4{50, 0, 0, 1}), 0.75f);
    EXPECT_FLOAT_EQ(point->Attenuation(Vec4{150, 0, 0, 1}), 0.0f);
    point->m_Function = PseudoPointLight::kQuadratic;
    EXPECT_FLOAT_EQ(point->Attenuation(Vec4{50, 0, 0, 1}), 0.5f);
}

TEST_F(MeshFileTest, TheLightLevelMovesColoursAlongTheirPairsAndBack) {
    std::vector<std::uint8_t> first = {0x81, 0x40, 0x10, 0x80, 0x20, 0x21, 0xFF, 0x80};
    std::vector<std::uint8_t> second = {0x21, 0x40, 0x90, 0x80, 0xA0, 0x20, 0x01, 0x80};
    const std::vector<std::uint8_t> original = first, target = second;
    ColourSet set{second.data(), static_cast<std::uint32_t>(second.size()), 0};
    // The pair keeps the address of first, and SetLightLevel writes there, so the vector must not
    // be resized while the pair exists. This call takes two colours of four bytes, which uses up
    // the eight bytes of the set.
    AddColourPairs(first.data(), 2, &set);
    EXPECT_EQ(ColourPairCount(), 1);
    SetLightLevel(1.0f);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i] & 1, original[i] & 1) << i;  // the lowest bit stays
        // Byte 5 goes from 0x21 towards 0x20 but keeps its bit 0, so it ends near 0x21. With that
        // bit masked off, values move in steps of 2, and the tolerance allows one such step of
        // rounding.
        EXPECT_NEAR(first[i] & 0xFE, target[i] & 0xFE, 2) << i;
    }
    SetLightLevel(0.0f);
    // The comparison is exact: level 0 has to bring back the first bytes themselves, or colours
    // would drift as the level goes up and down.
    EXPECT_EQ(first, original);
    // A set with too few colours left adds nothing.
    AddColourPairs(first.data(), 1, &set);
    EXPECT_EQ(ColourPairCount(), 1);
}

TEST(RenderCamera, MatricesInvertEachOtherAndThePlanesBoundTheView) {
    Camera camera;
    EXPECT_NEAR(camera.m_Near, 1.0f, 0.0f);
    camera.LookAt(Vec4{100, 200, -300, 1}, Vec4{0, 0, 0, 1});
    camera.UpdateMatrices();
    // Multiplies a row vector by the matrix, out[j] = sum of in[k] * m[k][j], so translations
    // belong in row 3. Writing through &r.x depends on x, y, z and w lying side by side.
    auto apply = [](const Vec4& p, const Matrix44& m) {
        Vec4 r{};
        float* out = &r.x;
        const float in[4] = {p.x, p.y, p.z, p.w};
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[j] += in[k] * m.m[k][j];
        return r;
    };
    const Vec4 p{10, 20, 30, 1};
    for (const auto& [there, back] : {std::pair{&camera.m_WorldToScreen, &camera.m_ScreenToWorld},
                                      std::pair{&camera.m_WorldToClip, &camera.m_ClipToWorld}}) {
        // The way there and back may scale the homogeneous point, so each coordinate is divided by
        // w before it is compared.
        Vec4 q = apply(apply(p, *there), *back);
        EXPECT_NEAR(q.x / q.w, p.x, 0.05f);
        EXPECT_NEAR(q.y / q.w, p.y, 0.05f);
        EXPECT_NEAR(q.z / q.w, p.z, 0.05f);
    }
    // The point looked at lands on the drawing centre, nearer points deeper.
    const Vec4 centre = apply(Vec4{0, 0, 0, 1}, camera.V1());
    EXPECT_NEAR(centre.x / centre.w, 32768.0f, 1.0f);
    EXPECT_NEAR(centre.y / centre.w, 32768.0f, 1.0f);
    // This point is half way between the origin and the camera, on the same line of sight, so it
    // differs from the centre in depth alone.
    const Vec4 nearer = apply(Vec4{50, 100, -150, 1}, camera.V1());
    EXPECT_GT(nearer.z / nearer.w, centre.z / centre.w);
    Vec4 planes[5];
    camera.GetFrustumPlanes(planes, 512, 512);
    const Vec4 ahead{camera.position.x + camera.forward.x * camera.m_Near,
                     camera.position.y + camera.forward.y * camera.m_Near,
                     camera.position.z + camera.forward.z * camera.m_Near, 1};
    // Adds n.w without multiplying by q.w, so it holds for points with w = 1. A positive result
    // lies outside the plane, zero or less inside.
    auto side = [](const Vec4& n, const Vec4& q) { return n.x * q.x + n.y * q.y + n.z * q.z + n.w; };
    EXPECT_NEAR(side(planes[0], ahead), 0.0f, 1e-3f);
    EXPECT_GT(side(planes[0], Vec4{200, 400, -600, 1}), 0.0f);  // behind the lens
    // The point looked at is in view, so a plane whose normal had been turned round would fail
    // here.
    for (const Vec4& plane : planes) EXPECT_LE(side(plane, Vec4{0, 0, 0, 1}), 0.0f);
}

}  // namespace
