// The shader library: which elements a file load reads, aliases and their
// table, template instances, stages, shader references and the draw order.
#include "RenderFixture.h"

#include "foundation/XmlFile.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/shaders/GsStateTracker.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Order matters here, because the tests index ms_Shaders and ms_Templates by position. Kit and
// Badge, whose textures have a SYMBOLIC_FILE, become templates; Shirt, Ghost and the second Plain
// only fill the alias table. A load with "InGame" thus gives three shaders (Plain, InGameOnly,
// Always) and two templates, and one without a filter gives four shaders. Ghost points at a name
// that no element has, and Kit holds an empty stage between two filled ones.
const char kShaders[] = R"(<SHADERS>
  <SHADER><PLABEL>Plain</PLABEL><RENDER_PASS><FBA>On</FBA></RENDER_PASS></SHADER>
  <SHADER><PLABEL>InGameOnly</PLABEL><FILTER_LOAD><FILTER>InGame</FILTER></FILTER_LOAD><RENDER_PASS/></SHADER>
  <SHADER><PLABEL>OutGameOnly</PLABEL><FILTER_LOAD><FILTER>OutGame</FILTER></FILTER_LOAD><RENDER_PASS/></SHADER>
  <SHADER><PLABEL>Always</PLABEL><FILTER_LOAD><FILTER>OutGame</FILTER><FILTER>AlwaysLoad</FILTER></FILTER_LOAD>
    <RENDER_PASS/></SHADER>
  <SHADER><PLABEL>Shirt</PLABEL><ALIAS_SHADER>Kit</ALIAS_SHADER></SHADER>
  <SHADER><PLABEL>Ghost</PLABEL><ALIAS_SHADER>Nobody</ALIAS_SHADER></SHADER>
  <SHADER><PLABEL>Kit</PLABEL><GFX_RESOURCE>Lit_Tex_2Pass_Rsm</GFX_RESOURCE>
    <RENDER_STAGE>
      <RENDER_PASS><TEXTURE><SYMBOLIC_FILE>Body</SYMBOLIC_FILE></TEXTURE></RENDER_PASS>
      <RENDER_PASS><TEXTURE><SYMBOLIC_FILE>Trim</SYMBOLIC_FILE></TEXTURE><FBA>On</FBA></RENDER_PASS>
    </RENDER_STAGE>
    <RENDER_STAGE/>
    <RENDER_STAGE>
      <RENDER_PASS><TEXTURE><SYMBOLIC_FILE>Number</SYMBOLIC_FILE></TEXTURE>
        <TRANSLUCENCY><TYPE>FullyTrans</TYPE></TRANSLUCENCY></RENDER_PASS>
    </RENDER_STAGE>
  </SHADER>
  <SHADER><PLABEL>Badge_Of_The_Club_With_The_Longest_Name</PLABEL><GROUP>2</GROUP>
    <RENDER_PASS><TEXTURE><SYMBOLIC_FILE>Crest</SYMBOLIC_FILE></TEXTURE></RENDER_PASS></SHADER>
  <SHADER><PLABEL>Plain</PLABEL><ALIAS_SHADER>Always</ALIAS_SHADER></SHADER>
</SHADERS>)";

// The library and the texture manager keep their state in statics, so each test loads what it
// needs and TearDown empties both again. Only the mounted pack is shared by the whole suite.
class ShaderLibraryTest : public ::testing::Test {
protected:
    // The pack is mounted once for all tests of the suite, since none of them changes it. The
    // suite owns it through s_Pack until TearDownTestSuite.
    static void SetUpTestSuite() { s_Pack = new testsupport::TestPack({{"resources/shaders.xml", kShaders}}); }
    static void TearDownTestSuite() {
        delete s_Pack;
        s_Pack = nullptr;
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a pack that
    // did not mount.
    void SetUp() override { ASSERT_TRUE(s_Pack->Mounted()); }
    // Shaders, files with their templates and aliases, and textures are dropped separately,
    // because no one of these calls clears the others' lists. Leaving one out would let a test see
    // shaders, aliases or textures of the test before it.
    void TearDown() override {
        ShaderLibrary::DeleteAllShaders();
        ShaderLibrary::ReleaseShaderFiles();
        TexManager::RemoveAllTextures();  // the passes' textures, loaded or not
    }
    // Lets a failed lookup show up as a string mismatch with "(none)" instead of a null
    // dereference inside the expectation.
    static const char* Name(const Shader* s) { return s ? s->GetName() : "(none)"; }
    static testsupport::TestPack* s_Pack;
};
testsupport::TestPack* ShaderLibraryTest::s_Pack = nullptr;

TEST_F(ShaderLibraryTest, AFileLoadReadsWhatPassesTheFilter) {
    // The counter is read before the load and used as a base, so the checks hold whatever number
    // earlier loads left it at.
    const std::uint16_t counter = ShaderLibrary::ms_ShaderCounter;
    ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", "InGame"));
    std::vector<std::string> names;
    for (const Shader* s : ShaderLibrary::ms_Shaders) names.push_back(s->GetName());
    // Always is read although the filter is "InGame", because one of its two FILTER entries is
    // AlwaysLoad. OutGameOnly has no entry that matches and is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Plain", "InGameOnly", "Always"}));
    ASSERT_EQ(ShaderLibrary::ms_Templates.size(), 2u);
    EXPECT_EQ(ShaderLibrary::ms_Templates[0]->m_Name, "Kit");
    // Shaders and templates count, skipped elements and aliases do not.
    EXPECT_EQ(ShaderLibrary::ms_Shaders[2]->m_Ordinal, static_cast<std::int16_t>(counter + 2));
    // Ordinals follow the file across both lists: Plain, InGameOnly and Always take counter + 0 to
    // + 2, Kit takes + 3 and Badge + 4, which leaves the counter at + 5.
    EXPECT_EQ(ShaderLibrary::ms_Templates[1]->m_Ordinal, static_cast<std::int16_t>(counter + 4));
    EXPECT_EQ(ShaderLibrary::ms_ShaderCounter, counter + 5);

    // The file stays loaded; a missing one loads nothing.
    EXPECT_EQ(ShaderLibrary::ms_Files.size(), 1u);
    // A failed load must leave both lists as they were: still three shaders and one file.
    EXPECT_FALSE(ShaderLibrary::LoadShaderFile("missing.xml", "resources\\", "InGame"));
    EXPECT_EQ(ShaderLibrary::ms_Shaders.size(), 3u);
    EXPECT_EQ(ShaderLibrary::ms_Files.size(), 1u);

    // Without a filter name every element is read.
    ShaderLibrary::DeleteAllShaders();
    // Shaders and files are both dropped before the second load, so that the count below comes
    // from that load alone and not from three old shaders plus four new ones.
    ShaderLibrary::ReleaseShaderFiles();
    ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", nullptr));
    // The four are Plain, InGameOnly, OutGameOnly and Always; templates and aliases are not in
    // this list.
    EXPECT_EQ(ShaderLibrary::ms_Shaders.size(), 4u);
}

// Lookups replace the name through the alias table first and search afterwards, so an alias
// decides even where a shader of the same name is loaded.
TEST_F(ShaderLibraryTest, AliasesAreResolvedBeforeEveryLookup) {
    ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", "OutGame"));
    // An alias named like a real shader hides it; lookups are exact.
    EXPECT_STREQ(Name(ShaderLibrary::FindShader("Plain")), "Always");
    // The comparison is case-sensitive: "always" does not find Always.
    EXPECT_EQ(ShaderLibrary::FindShader("always"), nullptr);
    // Ghost resolves to Nobody, which is not loaded, so the result is null and not some fallback
    // shader.
    EXPECT_EQ(ShaderLibrary::FindShader("Ghost"), nullptr);
    EXPECT_STREQ(Name(ShaderLibrary::FindShader("OutGameOnly")), "OutGameOnly");
    // GetShader resolves aliases as well: Shirt leads to the template Kit, and the new instance is
    // named after the template, not after the alias that was asked for.
    EXPECT_STREQ(Name(ShaderLibrary::GetShader("Shirt", "d", {"Red"}, 0)), "Ti1_Kit");
    // Shirt takes the node class of Kit, which its GFX_RESOURCE sets to 8. Plain resolves to
    // Always, which has no GFX_RESOURCE and so gives 0.
    EXPECT_EQ(ShaderLibrary::GetShaderNodeClass("Shirt"), 8);
    EXPECT_EQ(ShaderLibrary::GetShaderNodeClass("Plain"), 0);
    // Releasing the files empties the table.
    ShaderLibrary::ReleaseShaderFiles();
    // With the table empty, ResolveAlias hands back the name it was given, so callers need no
    // separate check for a name without an alias.
    EXPECT_STREQ(ShaderLibrary::ResolveAlias("Plain"), "Plain");
}

// AddAlias returns the slot it filled, or -1 when a name is too long or the table is full. A
// refusal leaves the table unchanged.
TEST_F(ShaderLibraryTest, TheAliasTableRefusesWhatDoesNotFit) {
    // The limit lies between these two lengths: a name of 23 characters is stored, one of 24 is
    // refused.
    const std::string max(23, 'a'), over(24, 'b');
    // The length is checked on the alias and on its target alike, so the long name is tried in
    // either position. Neither call may use up a slot, or the loop below would not start at slot
    // 0.
    EXPECT_EQ(ShaderLibrary::AddAlias(over.c_str(), "Plain"), -1);
    EXPECT_EQ(ShaderLibrary::AddAlias("Long", over.c_str()), -1);
    for (int i = 0; i < ShaderLibrary::kAliases; ++i) {
        const std::string alias = "A" + std::to_string(i);
        // Slots are handed out in order from 0. Entry 15 gets the longest target that fits, to
        // show below that it comes back uncut.
        ASSERT_EQ(ShaderLibrary::AddAlias(alias.c_str(), i == 15 ? max.c_str() : "T"), i);
    }
    // Every slot is taken by now, so a short and otherwise acceptable alias is refused too. The
    // count stays at kAliases, and looking up A16 gives A16 itself.
    EXPECT_EQ(ShaderLibrary::AddAlias("A16", "T"), -1);
    EXPECT_EQ(ShaderLibrary::ms_AliasCount, ShaderLibrary::kAliases);
    EXPECT_EQ(ShaderLibrary::ResolveAlias("A15"), max);
    EXPECT_STREQ(ShaderLibrary::ResolveAlias("A16"), "A16");
}

// An instance is identified by its template, its texture names and its group. Asking again with
// the same three returns the existing shader; a change in the names or the group makes a new one
// with the next number in its name.
TEST_F(ShaderLibraryTest, TemplatesMakeOneInstancePerTexturesAndGroup) {
    ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", "InGame"));
    // Instances take over the ordinal of their template, so it is kept here for the comparison
    // below.
    const std::int16_t ordinal = ShaderLibrary::ms_Templates[0]->m_Ordinal;
    // The names are handed to the passes in order: Red replaces Body, Stripe replaces Trim and
    // Seven replaces Number.
    Shader* red = ShaderLibrary::GetShader("Kit", "kits", {"Red", "Stripe", "Seven"}, 0);
    ASSERT_NE(red, nullptr);
    EXPECT_STREQ(red->GetName(), "Ti1_Kit");
    EXPECT_EQ(red->m_NameLength, 7);
    EXPECT_EQ(red->m_Ordinal, ordinal);
    EXPECT_EQ(red->m_Group, 0);
    // The same pointer is expected, not just an equal shader: a repeated request must not build a
    // second instance.
    EXPECT_EQ(ShaderLibrary::GetShader("Kit", "kits", {"Red", "Stripe", "Seven"}, 0), red);
    EXPECT_EQ(ShaderLibrary::GetShader("Kit", "kits", {nullptr, "Stripe", nullptr}, 0), red);  // null matches any
    // The textures are the same but the group is 4 instead of 0, which is enough for a new
    // instance.
    Shader* other = ShaderLibrary::GetShader("Kit", "kits", {"Red", "Stripe", "Seven"}, 4);
    EXPECT_STREQ(Name(other), "Ti2_Kit");
    EXPECT_EQ(other->m_Group, 4);  // no GROUP: the caller's
    // One name is given for three passes. Blue differs from Red, so this is a third instance, and
    // its other two passes get no name.
    EXPECT_STREQ(Name(ShaderLibrary::GetShader("Kit", "kits", {"Blue"}, 0)), "Ti3_Kit");
    // GROUP given: it wins over the caller's; a long name is kept whole.
    Shader* badge = ShaderLibrary::GetShader("Badge_Of_The_Club_With_The_Longest_Name", "kits", {"Lion"}, 7);
    ASSERT_NE(badge, nullptr);
    // The template's GROUP of 2 is used and the 7 from the call is ignored, unlike Kit above,
    // which has no GROUP and takes the caller's.
    EXPECT_EQ(badge->m_Group, 2);
    // Neither a template nor an alias has this name, so nothing is built.
    EXPECT_EQ(ShaderLibrary::GetShader("Nothing", "kits", {"Red"}, 0), nullptr);
    // Instances can also be found by their generated name, like shaders read directly from a file.
    EXPECT_EQ(ShaderLibrary::FindShader("Ti1_Kit"), red);
    // SortAndIndexShaders has not been called in this test, so the index is still 0.
    EXPECT_EQ(red->m_Index, 0);

    // Texture names run on over the stages; a stage without passes adds nothing.
    ASSERT_EQ(red->m_Stages.size(), 2u);
    // Kit has three RENDER_STAGE elements, but the empty one makes no stage. The third element is
    // therefore m_Stages[1], and its pass takes the third name, Seven.
    ASSERT_EQ(red->m_Stages[0]->m_Passes.size(), 2u);
    EXPECT_EQ(red->m_Stages[0]->m_Passes[0]->m_TextureName, "Red");
    // The path is the directory of the GetShader call and the texture name, joined by a slash.
    EXPECT_EQ(red->m_Stages[0]->m_Passes[0]->m_TexturePath, "kits/Red");
    EXPECT_EQ(red->m_Stages[0]->m_Passes[1]->m_TextureName, "Stripe");
    EXPECT_EQ(red->m_Stages[1]->m_Passes[0]->m_TextureName, "Seven");
    // The last stage decides the translucency.
    EXPECT_EQ(red->m_TranslucencyFlags, Shader::kFullyTrans);
    // Stage 1's FBA is undone after the stage; stage 2 changes nothing.
    EXPECT_NE(red->m_Stages[0]->m_pRestorePass, nullptr);
    // The pass of the second stage only gives a texture and a translucency, and neither leaves a
    // register to put back, so no restore pass is made.
    EXPECT_EQ(red->m_Stages[1]->m_pRestorePass, nullptr);
    Shader* blue = ShaderLibrary::FindShader("Ti3_Kit");
    EXPECT_TRUE(blue->m_Stages[1]->m_Passes[0]->m_TextureName.empty());  // no name supplied: no texture

    // Releasing the files drops the templates; the instances stay.
    ShaderLibrary::ReleaseShaderFiles();
    // Instances do not depend on the file they came from and keep their address when it is
    // released.
    EXPECT_EQ(ShaderLibrary::FindShader("Ti1_Kit"), red);
    // GetShader needs the template and gives null once it is gone, while FindShader still reaches
    // the instance by its name.
    EXPECT_EQ(ShaderLibrary::GetShader("Kit", "kits", {"Red"}, 0), nullptr);
}

// The draw order is by group first, lowest number first, and within a group by translucency:
// opaque, fully transparent, semi-transparent.
TEST_F(ShaderLibraryTest, SortingOrdersByGroupThenTranslucency) {
    const std::string xml = R"(<MESH>
      <SHADER><PLABEL>Semi1</PLABEL><GROUP>1</GROUP><RENDER_PASS><TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY>
        </RENDER_PASS></SHADER>
      <SHADER><PLABEL>Opaque1</PLABEL><GROUP>1</GROUP><RENDER_PASS/></SHADER>
      <SHADER><PLABEL>Semi0</PLABEL><RENDER_PASS><TRANSLUCENCY><TYPE>SemiTrans</TYPE><TYPE>FullyTrans</TYPE>
        </TRANSLUCENCY></RENDER_PASS></SHADER>
      <SHADER><PLABEL>Fully0</PLABEL><RENDER_PASS><TRANSLUCENCY><TYPE>FullyTrans</TYPE></TRANSLUCENCY></RENDER_PASS>
        </SHADER>
      <SHADER><PLABEL>Opaque0</PLABEL><RENDER_PASS><TEXTURE><SYMBOLIC_FILE>X</SYMBOLIC_FILE></TEXTURE></RENDER_PASS>
        </SHADER>
      <SHADER><PLABEL>Low</PLABEL><GROUP>-1</GROUP><RENDER_PASS/></SHADER>
    </MESH>)";
    std::vector<std::uint8_t> image = testsupport::CompileXml(xml);
    XmlFile file;
    ASSERT_TRUE(file.Attach(image.data(), image.size()));
    // A mesh description's shaders go to the front, templates or not.
    ShaderLibrary::LoadShadersForMesh(file.RootNode(), "meshes", "InGame");
    // Opaque0 counts here although its texture has a SYMBOLIC_FILE. In a shader file that would
    // make it a template, but from a mesh description it becomes an ordinary shader.
    ASSERT_EQ(ShaderLibrary::ms_Shaders.size(), 6u);
    // Low is the last element of the description and ends up first, as each shader is put in front
    // of the ones before it.
    EXPECT_STREQ(ShaderLibrary::ms_Shaders[0]->GetName(), "Low");
    EXPECT_TRUE(ShaderLibrary::ms_Templates.empty());

    ShaderLibrary::SortAndIndexShaders();
    std::vector<std::string> order;
    for (const Shader* s : ShaderLibrary::ms_Shaders) order.push_back(s->GetName());
    // Low is in group -1 and comes before the shaders without GROUP, which count as group 0. Semi0
    // names both SemiTrans and FullyTrans and sorts behind Fully0, which is FullyTrans alone.
    // Group 1 follows as a whole, so Opaque1 comes after the semi-transparent shader of group 0.
    EXPECT_EQ(order, (std::vector<std::string>{"Low", "Opaque0", "Fully0", "Semi0", "Opaque1", "Semi1"}));
    for (std::size_t i = 0; i < ShaderLibrary::ms_Shaders.size(); ++i)
        EXPECT_EQ(ShaderLibrary::ms_Shaders[i]->m_Index, i);
    EXPECT_EQ(ShaderLibrary::ms_SortedCount, 6u);
}

// Instances are matched by the texture a name leads to, not by its spelling, and the sort places
// shaders without a texture before textured ones of the same group.
TEST_F(ShaderLibraryTest, TexturesDecideInstanceMatchesAndTheUntexturedGoFirst) {
    auto* image = new BitMap;
    image->m_Width = image->m_Height = 8;
    image->AllocateTextureData();
    // Registers the picture as "Red", so the passes below find it by name without reading a file.
    // The returned index is 0 or more on success and is what GetTexture takes.
    const int red = TexManager::AddTex(image, "Red", Texture::kStreamed, Texture::kStreamed, nullptr, false);
    ASSERT_GE(red, 0);
    ASSERT_TRUE(ShaderLibrary::LoadShaderFile("shaders.xml", "resources\\", "InGame"));
    // Only Red is registered. S and N name no known picture, but the instance is made all the
    // same.
    Shader* kit = ShaderLibrary::GetShader("Kit", "kits", {"Red", "S", "N"}, 0);
    // Another spelling of the same texture is the same instance.
    EXPECT_EQ(ShaderLibrary::GetShader("Kit", "kits", {"RED", "S", "N"}, 0), kit);
    // Blue leads to another texture than Red, so this call adds Ti2_Kit, which appears in the
    // order at the end.
    EXPECT_NE(ShaderLibrary::GetShader("Kit", "kits", {"Blue", "S", "N"}, 0), kit);
    EXPECT_EQ(kit->m_Stages[0]->m_Passes[0]->m_pTexture, TexManager::GetTexture(red));

    // The two shaders pull in opposite directions: Textured is opaque but has a texture, Bare is
    // semi-transparent but has none. Their order shows that the texture counts before the
    // translucency.
    const std::string xml = R"(<MESH>
      <SHADER><PLABEL>Textured</PLABEL><RENDER_PASS><TEXTURE><LOAD_FILE>Red</LOAD_FILE></TEXTURE>
        <TRANSLUCENCY><TYPE>Opaque</TYPE></TRANSLUCENCY></RENDER_PASS></SHADER>
      <SHADER><PLABEL>Bare</PLABEL><RENDER_PASS><TRANSLUCENCY><TYPE>SemiTrans</TYPE></TRANSLUCENCY></RENDER_PASS>
        </SHADER>
    </MESH>)";
    std::vector<std::uint8_t> image2 = testsupport::CompileXml(xml);
    XmlFile file;
    ASSERT_TRUE(file.Attach(image2.data(), image2.size()));
    ShaderLibrary::LoadShadersForMesh(file.RootNode(), "meshes", nullptr);
    // All seven shaders are in group 0. Bare follows the three opaque shaders without a texture
    // and still comes before Textured. The Kit instances take FullyTrans from their last stage, so
    // they follow Textured, which is opaque.
    ShaderLibrary::SortAndIndexShaders();
    std::vector<std::string> order;
    for (const Shader* s : ShaderLibrary::ms_Shaders) order.push_back(s->GetName());
    // Group 0: the untextured (opaque, then semi-transparent), then the textured.
    EXPECT_EQ(order,
              (std::vector<std::string>{"Plain", "InGameOnly", "Always", "Bare", "Textured", "Ti1_Kit", "Ti2_Kit"}));
}

// ReadShaderRef gives the shader name, the group and one texture name per TEX_REF, in one list
// that runs on over the stages. That is the form in which GetShader takes names.
TEST_F(ShaderLibraryTest, ShaderReferencesListTheirTextures) {
    const std::string xml = R"(<SCENE>
      <SHADER_REF><SHADER_NAME>Kit</SHADER_NAME><SHADER_GROUP>3</SHADER_GROUP>
        <RENDER_STAGE><TEX_REF><FILENAME>Default</FILENAME></TEX_REF><TEX_REF><FILENAME>None</FILENAME></TEX_REF>
        </RENDER_STAGE>
        <RENDER_STAGE><TEX_REF><FILENAME>Number7</FILENAME></TEX_REF></RENDER_STAGE>
      </SHADER_REF>
      <SHADER_REF><SHADER_NAME>Plain</SHADER_NAME><RENDER_STAGE><TEX_REF><FILENAME>A</FILENAME></TEX_REF>
        </RENDER_STAGE><RENDER_STAGE/></SHADER_REF>
      <SHADER_REF><SHADER_NAME>Flat</SHADER_NAME><TEX_REF><FILENAME>B</FILENAME></TEX_REF></SHADER_REF>
    </SCENE>)";
    std::vector<std::uint8_t> image = testsupport::CompileXml(xml);
    XmlFile file;
    ASSERT_TRUE(file.Attach(image.data(), image.size()));
    const XmlNode* ref = file.RootNode()->FirstChild();
    const char* name = nullptr;
    // The group and the list start with values no result should have, so the checks show that the
    // call sets the group and clears old names.
    int group = -1;
    ShaderTextureNames names{"stale"};
    EXPECT_TRUE(ReadShaderRef(ref, "Home", &name, names, &group));
    EXPECT_STREQ(name, "Kit");
    EXPECT_EQ(group, 3);
    ASSERT_EQ(names.size(), 3u);
    // "Default" is replaced by the name passed in, here Home, and "None" becomes a null entry. The
    // null keeps its place, so Number7 still lines up with the third pass.
    EXPECT_STREQ(names[0], "Home");
    EXPECT_EQ(names[1], nullptr);
    EXPECT_STREQ(names[2], "Number7");

    ref = ref->NextSibling();
    EXPECT_FALSE(ReadShaderRef(ref, "Home", &name, names, &group));  // the last stage has none
    // This reference has no SHADER_GROUP, so the group goes from 3 back to 0. The name list is
    // filled even though the call returns false: it holds the A of the first stage.
    EXPECT_EQ(group, 0);
    EXPECT_EQ(names.size(), 1u);
    // The TEX_REF stands directly below the reference, without a RENDER_STAGE, and is read all the
    // same. A null group pointer is allowed when the caller does not need the group.
    EXPECT_TRUE(ReadShaderRef(ref->NextSibling(), "Home", &name, names, nullptr));
    EXPECT_STREQ(names.at(0), "B");

    // The marker is looked for inside the name, and its case matters.
    EXPECT_TRUE(IsTwoRgbaShaderName("Crowd_2RGBA_Lit"));
    EXPECT_FALSE(IsTwoRgbaShaderName("Crowd_2rgba"));
}

}  // namespace

namespace {

constexpr std::uint64_t kAlphaDefault = GsStateTracker::kDefaultAlpha;

// The demo disc's test-card shader file.
class TestCardShaders : public ::testing::Test {
protected:
    void TearDown() override {
        ShaderLibrary::DeleteAllShaders();
        ShaderLibrary::ReleaseShaderFiles();
        TexManager::RemoveAllTextures();  // the passes' textures, loaded or not
    }
};

// Lists the register writes of a pass's packet. The size counts 16-byte units: the first holds the
// VIF codes, the second the GIF tag, and each one after that holds a value in its low 8 bytes and
// the register number in the high 8. A missing pass or packet gives an empty list.
std::vector<RegWrite> Writes(const ShaderPass* pass) {
    std::vector<RegWrite> out;
    if (pass == nullptr || pass->m_pPacket == nullptr) return out;
    for (int i = 2; i < pass->m_PacketSize; ++i) {
        std::uint64_t value, reg;
        std::memcpy(&value, pass->m_pPacket + i * 16, 8);
        std::memcpy(&reg, pass->m_pPacket + i * 16 + 8, 8);
        out.push_back({static_cast<int>(reg), value});
    }
    return out;
}

TEST_F(TestCardShaders, TheCardsShadersLoadAsDrawn) {
    // The real file is read from the source tree and put into a pack, so the test fails when the
    // demo data and the loader no longer agree.
    const std::vector<std::uint8_t> xml =
        testsupport::ReadFile(testsupport::SourcePath("data/demo/pack_ee/resources/testcard.xml"));
    ASSERT_FALSE(xml.empty());
    testsupport::TestPack pack({{"resources/testcard.xml", std::string(xml.begin(), xml.end())}});
    ASSERT_TRUE(pack.Mounted());
    ASSERT_TRUE(ShaderLibrary::LoadShaderFile("testcard.xml", "resources\\", "InGame"));
    EXPECT_EQ(ShaderLibrary::ms_Shaders.size(), 11u);
    ASSERT_EQ(ShaderLibrary::ms_Templates.size(), 1u);

    // The first row: nearest, decal, unblended, unfogged sprites, streamed.
    for (const char* name :
         {"Card_Stripes_CT32", "Card_Stripes_CT24", "Card_Stripes_CT16", "Card_Stripes_T8", "Card_Stripes_T4"}) {
        const Shader* s = ShaderLibrary::FindShader(name);
        ASSERT_NE(s, nullptr) << name;
        const ShaderPass& p = *s->m_Stages.at(0)->m_Passes.at(0);
        // Zero in the low bits means nearest filtering for both magnifying and minifying. The K
        // field in bits 32 to 43 is 0xF50, which is -176 in sixteenths, or -11.0.
        EXPECT_EQ(p.m_Tex1Bits, 0xF5000000000ull) << name;
        // Bit 34 makes the texture supply alpha as well as colour, and the 1 in the field from bit
        // 35 selects decal.
        EXPECT_EQ(p.m_Tex0Bits, 1ull << 34 | 1ull << 35) << name;
        // Type 6 is a sprite; bits 3, 4 and 8 turn on Gouraud shading, texturing and UV
        // coordinates. The fog and blending bits, 5 and 6, stay clear.
        EXPECT_EQ(p.m_PrimBits, 6 | 1 << 3 | 1 << 4 | 1 << 8) << name;
        EXPECT_EQ(p.m_StreamingMode, 1) << name;
        // A search with rfind from position 0 can only match at the start, so this checks a
        // prefix. The backslash of the load directory and the joining slash both remain in the
        // path.
        EXPECT_EQ(p.m_TexturePath.rfind("resources\\/testcard/stripes_", 0), 0u) << p.m_TexturePath;
        EXPECT_EQ(s->m_TranslucencyFlags, Shader::kOpaque) << name;
    }
    // Both names lead to the same Shader object, not to two equal ones.
    EXPECT_EQ(ShaderLibrary::FindShader("Card_Default"), ShaderLibrary::FindShader("Card_Stripes_CT32"));

    const ShaderPass& net = *ShaderLibrary::FindShader("Card_Net_T4")->m_Stages[0]->m_Passes[0];
    // The low 12 bits hold the alpha test: enabled, greater-or-equal, reference 64. The mask
    // leaves out the fields above them. ZBUF's bit 32 stops depth writes.
    EXPECT_EQ(net.m_TestBits & 0xFFF, 1u | 5 << 1 | 64 << 4);
    EXPECT_EQ(net.m_ZbufBits, 1ull << 32);
    // U uses region clamp between texels 16 and 47, V plain clamp.
    EXPECT_EQ(Writes(ShaderLibrary::FindShader("Card_Region_CT32")->m_Stages[0]->m_Passes[0]),
              (std::vector<RegWrite>{{KVO_GS_CLAMP_1, 2 | 1 << 2 | 16 << 4 | 47 << 14}}));

    // The three passes: pass 1 puts back what pass 3 leaves, the restore
    // pass the same after the stage.
    const RenderStage& three = *ShaderLibrary::FindShader("Card_ThreePass")->m_Stages.at(0);
    ASSERT_EQ(three.m_Passes.size(), 3u);
    // This is (Cs - Cd) * Fix + Cd with a Fix of 64. The GS counts 128 as 1.0, so source and
    // destination are mixed half and half.
    const std::uint64_t fixHalf = 1 << 2 | 2 << 4 | 1 << 6 | 64ull << 32;
    // Pass 1 first writes its own FBA_1 and then the defaults for CLAMP_1 and ALPHA_1, which pass
    // 3 of the previous object has changed.
    EXPECT_EQ(Writes(three.m_Passes[0]),
              (std::vector<RegWrite>{{KVO_GS_FBA_1, 1}, {KVO_GS_CLAMP_1, 0}, {KVO_GS_ALPHA_1, kAlphaDefault}}));
    EXPECT_EQ(Writes(three.m_Passes[2]),
              (std::vector<RegWrite>{{KVO_GS_CLAMP_1, 3 | 15 << 4}, {KVO_GS_ALPHA_1, fixHalf}}));
    EXPECT_EQ(Writes(three.m_pRestorePass),
              (std::vector<RegWrite>{{KVO_GS_CLAMP_1, 0}, {KVO_GS_ALPHA_1, kAlphaDefault}}));

    // The one template of the file is instantiated with a directory that has no trailing
    // separator, and the path gets its slash from the join.
    Shader* tinted = ShaderLibrary::GetShader("Card_Tinted", "resources\\testcard", {"cluts_t8.pim"}, 0);
    ASSERT_NE(tinted, nullptr);
    EXPECT_STREQ(tinted->GetName(), "Ti1_Card_Tinted");
    EXPECT_EQ(tinted->m_Stages[0]->m_Passes[0]->m_TexturePath, "resources\\testcard/cluts_t8.pim");
}

}  // namespace
