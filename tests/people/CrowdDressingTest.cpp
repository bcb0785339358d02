// Crowd figures' dressing: which items the forcing and the weather let a
// figure choose, the conditional children's order, each sub-mesh textured
// once, colour codes and neutral colours in the texture names, dynamic
// textures by side, and dressing files the rules cannot resolve.
#include "people/crowd/CrowdFigure.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "render/PresentationRandom.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct Dressing {
    std::vector<std::uint8_t> image;
    XmlFile file;
    explicit Dressing(const std::string& xml) : image(testsupport::CompileXml(xml)) { file.Attach(image.data(), image.size()); }
    CrowdDressResult Dress(int index, int side = 0, int weather = 0, int group = 1) {
        CrowdDressResult r;
        DressCrowdFigureFrom(file.RootNode(), nullptr, group, index, side, weather, &r);
        return r;
    }
};

std::string Item(const CrowdDressResult& r, const char* type) {
    for (int i = 0; i < r.clothingCount; ++i)
        if (std::string(r.clothingTypes[i]) == type) return r.clothingItems[i] != nullptr ? r.clothingItems[i] : "";
    return "?";
}

std::string TextureOf(const CrowdDressResult& r, const char* subMesh) {
    for (int i = 0; i < r.subMeshCount; ++i)
        if (std::string(r.subMeshNames[i]) == subMesh) return r.subMeshTextureNames[i];
    return "?";
}

// The items a figure can choose over many draws.
std::set<std::string> Choices(Dressing& d, int index, int weather, const char* type) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        PresentationRandom::SetSeed(std::uint32_t(i * 7919 + 1));
        seen.insert(Item(d.Dress(index, 0, weather), type));
    }
    return seen;
}

}  // namespace

TEST(CrowdDressing, ForcedWearByIndexAndWeather) {
    Dressing d(R"(<R><CLOTHING_TYPES>
      <TOP FORCE_WEAR_INDEX="3" FORCE_WEAR_MAX="6">
        <I><NAME>KIT</NAME><FORCE_WEAR>1</FORCE_WEAR></I>
        <I><NAME>TSHIRT</NAME></I>
        <I><NAME>RAINCOAT</NAME><WEATHER TYPE="RAIN"/></I>
      </TOP>
      <HAT FORCE_WEAR_INDEX="0"><I><NAME>CAP</NAME><FORCE_WEAR>1</FORCE_WEAR></I><I><NAME>NONE</NAME></I></HAT>
    </CLOTHING_TYPES></R>)");
    struct Case {
        int index, weather;
        std::set<std::string> tops;
    };
    const Case cases[] = {
        {0, 0, {"KIT"}},          {2, 2, {"KIT"}},  {3, 0, {"KIT", "TSHIRT"}}, {5, 2, {"KIT", "TSHIRT", "RAINCOAT"}},
        {6, 0, {"TSHIRT"}},       {7, 2, {"TSHIRT", "RAINCOAT"}},  {4, 1, {"KIT", "TSHIRT"}},
        {4, 3, {"KIT", "TSHIRT"}}, {4, 9, {"KIT", "TSHIRT"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Choices(d, c.index, c.weather, "TOP"), c.tops) << c.index << " " << c.weather;
    // Without a forcing index every figure chooses among all.
    EXPECT_EQ(Choices(d, 0, 0, "HAT"), (std::set<std::string>{"CAP", "NONE"}));
    EXPECT_EQ(Choices(d, 7, 0, "HAT"), (std::set<std::string>{"CAP", "NONE"}));
}

TEST(CrowdDressing, EmptyCandidateListChoosesNothing) {
    // A rain-only list in clear weather, and an empty type.
    Dressing d(R"(<R><CLOTHING_TYPES><TOP><I><NAME>RAINCOAT</NAME><WEATHER TYPE="RAIN"/></I></TOP><HAT/></CLOTHING_TYPES></R>)");
    const CrowdDressResult r = d.Dress(0, 0, 0);
    ASSERT_EQ(r.clothingCount, 2);
    EXPECT_EQ(r.clothingItems[0], nullptr);
    EXPECT_EQ(r.clothingItems[1], nullptr);
}

TEST(CrowdDressing, ConditionalChildrenInOrder) {
    // HAT's condition names TOP (chosen before it); TOP's names HAT (later:
    // it never applies while the types are chosen, but does in the meshes).
    Dressing d(R"(<R><CLOTHING_TYPES>
      <TOP><CLOTHING_IF TYPE="HAT" NAME="CAP"><I><NAME>NEVER</NAME></I></CLOTHING_IF><I><NAME>COAT</NAME></I></TOP>
      <HAT><CLOTHING_IF TYPE="TOP" NAME="COAT"><I><NAME>CAP</NAME></I></CLOTHING_IF><I><NAME>PLAIN</NAME></I></HAT>
    </CLOTHING_TYPES>
    <HSM_STRUCTURE><HSM_Group>
      <CLOTHING_IF TYPE="HAT" NAME="CAP"><M><NAME>CAPMESH</NAME><SUB_MESH NAME="CAPPED"/></M></CLOTHING_IF>
      <M><NAME>PLAIN</NAME><SUB_MESH NAME="PLAIN"/></M>
    </HSM_Group></HSM_STRUCTURE>
    <TEXTURE_GROUPS><TEXTURES LABEL="CAPPED" PATH="p"><C NAME="CAPTEX"/></TEXTURES></TEXTURE_GROUPS></R>)");
    for (int i = 0; i < 20; ++i) {
        PresentationRandom::SetSeed(std::uint32_t(i + 1));
        const CrowdDressResult r = d.Dress(i % 8);
        EXPECT_EQ(Item(r, "TOP"), "COAT");
        // The matching condition comes first: the plain item after it is not collected.
        EXPECT_EQ(Item(r, "HAT"), "CAP");
        ASSERT_EQ(r.subMeshCount, 1);
        EXPECT_STREQ(r.subMeshNames[0], "CAPPED");
        EXPECT_EQ(TextureOf(r, "CAPPED"), "CAPTEX.pim");
    }
}

TEST(CrowdDressing, SubMeshTexturedOnceByItsFirstOccurrence) {
    Dressing d(R"(<R><HSM_STRUCTURE>
      <HSM_Group><M><NAME>A</NAME><SUB_MESH NAME="SKIN"/>
        <HSM_Group><M><NAME>B</NAME><SUB_MESH NAME="SKIN"/><SUB_MESH NAME="TOP"/></M></HSM_Group></M></HSM_Group>
    </HSM_STRUCTURE><TEXTURE_GROUPS>
      <TEXTURES LABEL="skin" PATH="s" ETHNIC_GROUPING="1"><C NAME="SKIN"/></TEXTURES>
      <TEXTURES LABEL="TOP" PATH="t"><C NAME="TOP" NUMBER="3"/></TEXTURES>
    </TEXTURE_GROUPS></R>)");
    const CrowdDressResult r = d.Dress(0, 0, 0, 5);
    ASSERT_EQ(r.subMeshCount, 2);
    EXPECT_STREQ(r.subMeshNames[0], "SKIN");
    EXPECT_STREQ(r.subMeshNames[1], "TOP");
    // The ethnic group names the folder and the prefix.
    EXPECT_EQ(TextureOf(r, "SKIN"), "G5_SKIN.pim");
    const std::string top = TextureOf(r, "TOP");
    EXPECT_TRUE(top == "TOP_01.pim" || top == "TOP_02.pim" || top == "TOP_03.pim") << top;
    EXPECT_EQ(CrowdEthnicGroup(3), 5);
    EXPECT_EQ(CrowdEthnicGroup(12), 1);
    EXPECT_EQ(CrowdEthnicGroup(-1), 1);
}

TEST(CrowdDressing, ColourCodesAndNeutralColours) {
    const std::string head = R"(<R><COLOUR_GROUPS>
        <COLOUR CODE="A" R="60" G="60" B="60"/><COLOUR CODE="B" R="60" G="60" B="60"/>
        <COLOUR CODE="FAR" R="255" G="255" B="255"/></COLOUR_GROUPS>
      <NEUTRAL_COLOURS><COLOUR ID="2" NAME="N2"/><COLOUR ID="1" NAME="N1"/><COLOUR ID="9" NAME="BAD"/></NEUTRAL_COLOURS>
      <HSM_STRUCTURE><HSM_Group><M><NAME>M</NAME><SUB_MESH NAME="S"/></M></HSM_Group></HSM_STRUCTURE>
      <TEXTURE_GROUPS><TEXTURES LABEL="S" PATH="p">)";
    const std::string tail = "</TEXTURES></TEXTURE_GROUPS></R>";
    for (int seed = 1; seed < 30; ++seed) {
        PresentationRandom::SetSeed(std::uint32_t(seed));
        // "ALL": equal distances, the one listed first wins.
        Dressing all(head + R"(<C NAME="T" COLOURS="ALL"/>)" + tail);
        EXPECT_EQ(TextureOf(all.Dress(0), "S"), "T_A.pim");
        // An unknown code is skipped; a list with no code nearer than 255
        // takes its first known code.
        Dressing listed(head + R"(<C NAME="T" COLOURS="X,B,A"/>)" + tail);
        EXPECT_EQ(TextureOf(listed.Dress(0), "S"), "T_B.pim");
        Dressing unknown(head + R"(<C NAME="T" COLOURS="X,Y"/>)" + tail);
        EXPECT_EQ(TextureOf(unknown.Dress(0), "S"), "T.pim");
        // Neutral lists: the id 9 of a list of three names nothing; an id
        // not the figure's own takes the listed one.
        Dressing neutral(head + R"(<C NAME="T" NEUTRAL_COLOURS="2"/>)" + tail);
        EXPECT_EQ(TextureOf(neutral.Dress(0), "S"), "T_N2.pim");
        Dressing any(head + R"(<C NAME="T" NEUTRAL_COLOURS="ALL"/>)" + tail);
        const std::string t = TextureOf(any.Dress(0), "S");
        EXPECT_TRUE(t == "T_N1.pim" || t == "T_N2.pim" || t == "T.pim") << t;
        Dressing none(head + R"(<C NAME="T" NUMBER="0" NEUTRAL_COLOURS="7"/>)" + tail);
        EXPECT_EQ(TextureOf(none.Dress(0), "S"), "T.pim");
    }
}

TEST(CrowdDressing, DynamicTexturesBySideAndRefusedFormats) {
    auto file = [](const char* name, const char* subMesh = "S") {
        return std::string(R"(<R><HSM_STRUCTURE><HSM_Group><M><NAME>M</NAME><SUB_MESH NAME=")") + subMesh +
               R"("/></M></HSM_Group></HSM_STRUCTURE>
          <TEXTURE_GROUPS><TEXTURES LABEL="S"><C NAME=")" + name + R"("><DYNAMIC_TEXTURE/></C></TEXTURES>
          <TEXTURES LABEL="L"><LINK>S</LINK></TEXTURES></TEXTURE_GROUPS></R>)";
    };
    Dressing d(file("_kit%d_socks.pim"));
    EXPECT_EQ(TextureOf(d.Dress(0, 0), "S"), "_kit0_socks.pim");
    EXPECT_EQ(TextureOf(d.Dress(0, 1), "S"), "_kit2_socks.pim");
    // A link standing as a choice of its own, and one inside a choice.
    Dressing linked(file("_kit%d_shirt.pim", "L"));
    EXPECT_EQ(TextureOf(linked.Dress(0, 1), "L"), "_kit2_shirt.pim");
    Dressing inner(R"(<R><HSM_STRUCTURE><HSM_Group><M><NAME>M</NAME><SUB_MESH NAME="L"/></M></HSM_Group></HSM_STRUCTURE>
      <TEXTURE_GROUPS><TEXTURES LABEL="S"><C NAME="k%d.pim"><DYNAMIC_TEXTURE/></C></TEXTURES>
      <TEXTURES LABEL="L"><C><LINK>S</LINK></C></TEXTURES></TEXTURE_GROUPS></R>)");
    EXPECT_EQ(TextureOf(inner.Dress(0, 0), "L"), "k0.pim");
    Dressing i(file("k%i.pim"));
    EXPECT_EQ(TextureOf(i.Dress(0, 1), "S"), "k2.pim");
    for (const char* bad : {"%s.pim", "%d%d.pim", "plain.pim", "%d%%.pim", "%n", "%08d"}) {
        Dressing refused(file(bad));
        const CrowdDressResult r = refused.Dress(0, 1);
        EXPECT_EQ(TextureOf(r, "S"), "") << bad;
        EXPECT_EQ(r.subMeshTextures[0], nullptr);
    }
}

TEST(CrowdDressing, FullScratchBlockStopsFilling) {
    std::string xml = "<R><COLOUR_GROUPS>";
    for (int i = 0; i < 1000; ++i) xml += "<COLOUR CODE=\"C" + std::to_string(i) + "\" R=\"1\" G=\"2\" B=\"3\"/>";
    xml += "</COLOUR_GROUPS><NEUTRAL_COLOURS><COLOUR ID=\"1\" NAME=\"N\"/></NEUTRAL_COLOURS>"
           "<HSM_STRUCTURE><HSM_Group><M><NAME>M</NAME><SUB_MESH NAME=\"S\"/></M></HSM_Group></HSM_STRUCTURE></R>";
    Dressing d(xml);
    const CrowdDressResult r = d.Dress(0);
    EXPECT_TRUE(r.scratchFull);
    EXPECT_EQ(r.subMeshCount, 0);
}

TEST(CrowdDressing, ResolvesNothingFromBrokenStructure) {
    // A link loop, a sub-mesh without its textures, an empty group.
    Dressing d(R"(<R><HSM_STRUCTURE><HSM_Group/><HSM_Group><M><NAME>M</NAME><SUB_MESH NAME="S"/><SUB_MESH NAME="Q"/></M></HSM_Group></HSM_STRUCTURE>
      <TEXTURE_GROUPS><TEXTURES LABEL="S"><LINK>S</LINK></TEXTURES><TEXTURES LABEL="E"/></TEXTURE_GROUPS></R>)");
    const CrowdDressResult r = d.Dress(0);
    EXPECT_EQ(r.subMeshCount, 2);
    EXPECT_EQ(r.subMeshTextures[0], nullptr);
    EXPECT_EQ(r.subMeshTextures[1], nullptr);
}
