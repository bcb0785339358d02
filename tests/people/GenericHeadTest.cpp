#include "people/appearance/GenericHead.h"

#include "platform/gs/GsMemory.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"
#include "render/images/BmpImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct LayerNames {
    char image[128] = {}, palette[128] = {}, tone1[128] = {}, tone2[128] = {};
};

TEST(GenericHead, NamesFollowTheTables) {
    GenericHeadInfo white;
    white.m_Face = 7;
    white.m_HeadShape = 7;
    white.m_HairStyle = 3;
    white.m_HairColour = 3;  // grey: the black picture, the grey table
    LayerNames face, hair, tmpl;
    ASSERT_TRUE(GetGenericHeadLayerNames(white, 0, face.image, face.palette, face.tone1, face.tone2));
    EXPECT_STREQ(face.image, "W/Faces/W_FACE07.BMP");
    EXPECT_STREQ(face.palette, "W/Faces/M/W_M_FACE07.ACT");
    ASSERT_TRUE(GetGenericHeadLayerNames(white, 2, hair.image, hair.palette, hair.tone1, hair.tone2));
    EXPECT_STREQ(hair.image, "W/Hair/W_HAIR01_BLACK.BMP");
    EXPECT_STREQ(hair.palette, "W/Hair/M/W_M_HAIR01_GREY.ACT");
    EXPECT_STREQ(hair.tone1, "W/Hair/M/W_M_HAIR01_BLACK.BMP");
    ASSERT_TRUE(GetGenericHeadLayerNames(white, 3, tmpl.image, tmpl.palette, tmpl.tone1, tmpl.tone2));
    EXPECT_STREQ(tmpl.image, "W/Templates/W_TEMPLATE.BMP");

    // Brown hair of the first colour group is painted from the black picture.
    white.m_HairColour = 1;
    ASSERT_TRUE(GetGenericHeadLayerNames(white, 2, hair.image, hair.palette, hair.tone1, hair.tone2));
    EXPECT_STREQ(hair.image, "W/Hair/W_HAIR01_BLACK.BMP");
    EXPECT_STREQ(hair.palette, "W/Hair/M/W_M_HAIR01_BROWN.ACT");

    // No facial hair, a style without a hair texture: no layers.
    white.m_HairStyle = 0;
    EXPECT_FALSE(GetGenericHeadLayerNames(white, 1, hair.image, hair.palette, hair.tone1, hair.tone2));
    EXPECT_FALSE(GetGenericHeadLayerNames(white, 2, hair.image, hair.palette, hair.tone1, hair.tone2));

    char name[96] = {};
    white.m_HairStyle = 1;
    struct Model {
        FileType type;
        int variant;
        bool hair, compressed;
        const char* expected;  // null: no file
    };
    for (const Model& m : {Model{FILE_HEAD_MODEL, HEAD_HIGH, false, false, "SoftSkin_Heads/G1_07_HIGH4n.ssm"},
                           Model{FILE_HEAD_MODEL, HEAD_MID, false, true, "HardSkin_Heads/COMP_G1_07_MID.hsm2"},
                           Model{FILE_HEAD_MODEL, HEAD_HIGH, false, true, "SoftSkin_Heads/G1_07_HIGH4n.ssm"},
                           Model{FILE_SKELETON, HEAD_HIGH, false, false, "Face_Skeletons/G1_07.hir"},
                           Model{FILE_FACE_CURVES, HEAD_HIGH, false, false, "Face_Skeletons/G1_07.fcv3"},
                           Model{FILE_SKELETON, HEAD_MID, false, false, nullptr},
                           Model{FILE_HAIR_MODEL, HEAD_HIGH, false, false, nullptr},
                           Model{FILE_HAIR_MODEL, HAIR_HIGH, true, false, "SoftSkin_Hair/G1_07_MIDCURLY_HIGH4n.ssm"},
                           Model{FILE_HAIR_MODEL, HAIR_MENU, true, true, "HardSkin_Hair/COMP_G1_07_MIDCURLY_MID.hsm2"}}) {
        std::strcpy(name, "-");
        const bool made = m.hair ? GetGenericHeadModelFilenames(white, m.type, HairType(m.variant), name, m.compressed)
                                 : GetGenericHeadModelFilenames(white, m.type, HeadType(m.variant), name, m.compressed);
        EXPECT_EQ(made, m.expected != nullptr) << m.type << " " << m.variant;
        EXPECT_STREQ(name, m.expected ? m.expected : "-");
    }
    // The white race has 30 head shapes: shape 30 has no files.
    white.m_HeadShape = 30;
    EXPECT_FALSE(GetGenericHeadModelFilenames(white, FILE_HEAD_MODEL, HEAD_HIGH, name, false));

    GenericHeadInfo oriental;
    oriental.m_Race = RACE_ORIENTAL;
    oriental.m_HairStyle = 1;
    EXPECT_TRUE(GetAlphaHairTexFilename(oriental, name));
    EXPECT_STREQ(name, "ALPHA1_BLACK.PIM");
    oriental.m_HairStyle = 4;
    EXPECT_FALSE(GetAlphaHairTexFilename(oriental, name));
    EXPECT_EQ(GetNumHairStyles(RACE_BLACK), 14);
    EXPECT_EQ(GetNumHeadShapes(RACE_ORIENTAL), 18);
    EXPECT_EQ(GetNumFaces(RACE_DBLACK), 9);
    EXPECT_EQ(GetNumFaces(Race(9)), -1);
    EXPECT_EQ(GetHairStyleName(RACE_WHITE, 13), nullptr);
    EXPECT_STREQ(GetHairStyleName(RACE_BLACK, 13), "OLDDORRANT");
    EXPECT_STREQ(GetEyeTextureFilename(EYE_DARKBROWN), "EYE_DARKBROWN.pim");
}

// Layers registered in the stores as the chunk lists do: plain 8-bit BMPs
// and ACT tables, written here.
class FaceLayers : public ::testing::Test {
protected:
    static constexpr int kW = 16, kH = 8;
    void SetUp() override { CreateResourceRegistries(); }
    void TearDown() override {
        BmpResourceType::m_pInstance->ReleaseDependants("Test");
        ActResourceType::m_pInstance->ReleaseDependants("Test");
    }

    // A picture whose texel at (x, y) is index(x, y), with `colours` colours.
    using Colour = std::array<std::uint8_t, 3>;
    void AddBmp(const std::string& name, int colours, const std::function<int(int, int)>& index,
                const std::function<Colour(int)>& palette = [](int) { return Colour{0, 0, 0}; }) {
        const int w = kW;
        const std::uint32_t offset = kBmpHeadersSize + 256 * 4, row = (std::uint32_t(w) + 3) & ~3u;
        std::vector<std::uint8_t> bytes(offset + row * kH);
        BmpFileHeader file;
        file.m_Type = 0x4D42;
        file.m_FileSize = std::uint32_t(bytes.size());
        file.m_PixelDataOffset = offset;
        BmpInfoHeader info;
        info.m_HeaderSize = 40;
        info.m_Width = w;
        info.m_Height = kH;
        info.m_Planes = 1;
        info.m_BitsPerPixel = 8;
        info.m_ColoursUsed = std::uint32_t(colours);
        WriteBmpHeaders(bytes.data(), file, info);
        for (int i = 0; i < 256; ++i) {
            const Colour c = palette(i);
            bytes[kBmpHeadersSize + std::size_t(i) * 4] = c[2];
            bytes[kBmpHeadersSize + std::size_t(i) * 4 + 1] = c[1];
            bytes[kBmpHeadersSize + std::size_t(i) * 4 + 2] = c[0];
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < w; ++x) bytes[offset + std::uint32_t(kH - 1 - y) * row + std::uint32_t(x)] = std::uint8_t(index(x, y));
        auto* data = new std::uint8_t[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        m_Blocks.emplace_back(data);
        ASSERT_NE(BmpResourceType::m_pInstance->CreateFromData(data, Named(name), "Test", std::uint32_t(bytes.size()), false),
                  nullptr);
    }
    // A table of `colours` entries: entry i is colour(i).
    void AddAct(const std::string& name, int colours, const std::function<std::array<std::uint8_t, 3>(int)>& colour) {
        auto* data = new std::uint8_t[std::size_t(colours) * 3];
        for (int i = 0; i < colours; ++i) std::memcpy(data + i * 3, colour(i).data(), 3);
        m_Blocks.emplace_back(data);
        if (!m_Rename.empty() && !m_Rename.count(name)) return;  // a tone the queue does not read
        ASSERT_NE(ActResourceType::m_pInstance->CreateFromData(data, Named(name), "Test", std::uint32_t(colours) * 3, false),
                  nullptr);
    }
    static std::array<std::uint8_t, 3> Black() { return {0, 0, 0}; }

    static void MakeOutput(BitMap& out, int w = kW) {
        out.m_Width = std::uint16_t(w);
        out.m_Height = kH;
        out.m_PixelFormat = KVO_GS_PSMT8;
        out.m_ClutFormat = KVO_GS_PSMCT32;
        out.AllocateTextureData();
        out.m_TexelSize = MemBytes(std::uint32_t(w), kH, KVO_GS_PSMT8);
        out.m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
        std::memset(out.m_pTexels, 0xEE, out.m_TexelSize);
        std::memset(out.m_pClut, 0, out.m_ClutSize);
    }
    // The colour shown at (x, y): the CLUT is kept in CSM1 order.
    static std::array<int, 3> Shown(const BitMap& b, int x, int y) {
        const int i = b.m_pTexels[y * b.m_Width + x], k = i & 31;
        const int at = (i & ~31) | (k >= 8 && k < 16 ? k + 8 : k >= 16 && k < 24 ? k - 8 : k);
        return {b.m_pClut[at * 4], b.m_pClut[at * 4 + 1], b.m_pClut[at * 4 + 2]};
    }

    // The four layers of a white face 7 with grey hair of style 3 and a
    // beard; the skin table per tone is (100 + 50 x tone, 0, 0).
    // With `queued` the layers are registered as the people-asset queue
    // registers them for person 5 (the middle tone's tables only).
    void AddWhiteFace(bool withHair, bool queued = false) {
        const std::string dir = "/Resources/Generic_Head_Textures/W/";
        if (queued) {
            m_Rename = {{dir + "Templates/W_TEMPLATE.BMP", "Template_5"}, {dir + "Templates/M/W_M_TEMPLATE.ACT", "Template_5"},
                        {dir + "Faces/W_FACE07.BMP", "Face_5"},         {dir + "Faces/M/W_M_FACE07.ACT", "Face_5"},
                        {dir + "Facial_Hair/W_BEARD_BLACK.BMP", "Facial_5"},
                        {dir + "Facial_Hair/M/W_M_BEARD_BLACK.ACT", "Facial_5"},
                        {dir + "Hair/W_HAIR01_BLACK.BMP", "Hair_5"},   {dir + "Hair/M/W_M_HAIR01_GREY.ACT", "Hair_5"}};
        }
        // Template: skin index 1 on the right half, 2 on the left (which the
        // mirror overwrites).
        AddBmp(dir + "Templates/W_TEMPLATE.BMP", 128, [](int x, int) { return x >= kW / 2 ? 1 : 2; });
        for (int tone = 0; tone < 3; ++tone)
            AddAct(dir + "Templates/" + "LMD"[tone] + "/W_" + "LMD"[tone] + "_TEMPLATE.ACT", 128, [tone](int i) {
                return i == 1 ? std::array<std::uint8_t, 3>{std::uint8_t(100 + 50 * tone), 0, 0}
                     : i == 2 ? std::array<std::uint8_t, 3>{9, 9, 9} : Black();
            });
        // Face: an eye (index 64) at (3, 3), not mirrored.
        AddBmp(dir + "Faces/W_FACE07.BMP", 128, [](int x, int y) { return x == 3 && y == 3 ? 64 : 0; });
        AddAct(dir + "Faces/M/W_M_FACE07.ACT", 128,
               [](int i) { return i == 64 ? std::array<std::uint8_t, 3>{0, 200, 0} : Black(); });
        // Facial hair: the bottom row on the right.
        AddBmp(dir + "Facial_Hair/W_BEARD_BLACK.BMP", 32, [](int x, int y) { return y == kH - 1 && x >= kW / 2 ? 1 : 0; });
        AddAct(dir + "Facial_Hair/M/W_M_BEARD_BLACK.ACT", 32,
               [](int i) { return i == 1 ? std::array<std::uint8_t, 3>{0, 0, 90} : Black(); });
        if (!withHair) return;
        // Hair: the top row on the right.
        AddBmp(dir + "Hair/W_HAIR01_BLACK.BMP", 64, [](int x, int y) { return y == 0 && x >= kW / 2 ? 1 : 0; });
        AddAct(dir + "Hair/M/W_M_HAIR01_GREY.ACT", 64,
               [](int i) { return i == 1 ? std::array<std::uint8_t, 3>{150, 150, 150} : Black(); });
    }

    static GenericHeadInfo WhiteFace() {
        GenericHeadInfo info;
        info.m_Face = 7;
        info.m_HairStyle = 3;
        info.m_HairColour = 3;
        info.m_FacialHair = 1;
        return info;
    }

    const char* Named(const std::string& name) const {
        const auto it = m_Rename.find(name);
        return it != m_Rename.end() ? it->second.c_str() : name.c_str();
    }

    std::vector<std::unique_ptr<std::uint8_t[]>> m_Blocks;
    std::map<std::string, std::string> m_Rename;
};

TEST_F(FaceLayers, APlayersFaceIsTheTemplateMirroredWithFaceAndHairOnTop) {
    AddWhiteFace(true);
    GenericHeadInfo info = WhiteFace();
    info.m_Tone = 0;  // composed as the middle tone, and given back
    BitMap out(true);
    MakeOutput(out);
    ASSERT_TRUE(CreatePlayerFace(info, out));
    EXPECT_EQ(info.m_Tone, 0);
    using C = std::array<int, 3>;
    EXPECT_EQ(Shown(out, 1, 4), (C{150, 0, 0}));      // skin, mirrored from the right
    EXPECT_EQ(Shown(out, 12, 4), (C{150, 0, 0}));
    EXPECT_EQ(Shown(out, 3, 3), (C{0, 200, 0}));      // the eye, on the left only
    EXPECT_EQ(Shown(out, 12, 3), (C{150, 0, 0}));
    EXPECT_EQ(Shown(out, 2, 0), (C{150, 150, 150}));  // hair, mirrored
    EXPECT_EQ(Shown(out, 13, 0), (C{150, 150, 150}));
    EXPECT_EQ(Shown(out, 1, kH - 1), (C{0, 0, 90}));  // beard
}

TEST_F(FaceLayers, AMissingLayerFailsButTheRestIsComposed) {
    AddWhiteFace(false);
    GenericHeadInfo info = WhiteFace();
    // The darkest tone of race 3 is composed from the middle tone's tables,
    // which this race does not have here: the template is missing.
    GenericHeadInfo dark = info;
    dark.m_Race = RACE_DBLACK;
    dark.m_Tone = 2;
    BitMap out(true);
    MakeOutput(out);
    EXPECT_FALSE(CreatePlayerFace(dark, out));
    EXPECT_EQ(dark.m_Tone, 2);
    EXPECT_EQ(out.m_pTexels[0], 0xEE) << "the output stays untouched without a template";

    // Without the hair layer: false, with skin, eye and beard in place.
    EXPECT_FALSE(CreatePlayerFace(info, out));
    EXPECT_EQ(Shown(out, 3, 3), (std::array<int, 3>{0, 200, 0}));
    EXPECT_EQ(Shown(out, 2, 0), (std::array<int, 3>{150, 0, 0}));

    // An output of another size is refused and left alone.
    BitMap wide(true);
    MakeOutput(wide, kW * 2);
    EXPECT_FALSE(CreatePlayerFace(info, wide));
    EXPECT_EQ(wide.m_pTexels[0], 0xEE);
}

// During a match the set-up's layers are gone: a face queued then is
// composed from the layers read for that person alone, which then leave
// the stores (the next person's may take their names).
TEST_F(FaceLayers, AFaceQueuedInTheMatchIsComposedFromItsOwnLayersWhichThenGo) {
    AddWhiteFace(false, true);
    BitMap out(true);
    MakeOutput(out);
    EXPECT_TRUE(ComposeQueuedFace(5, out)) << "no hair was queued for him: his face is whole without it";
    EXPECT_EQ(Shown(out, 1, 4), (std::array<int, 3>{150, 0, 0}));  // skin of the middle tone, mirrored
    EXPECT_EQ(Shown(out, 3, 3), (std::array<int, 3>{0, 200, 0}));  // the eye
    EXPECT_EQ(Shown(out, 1, kH - 1), (std::array<int, 3>{0, 0, 90}));  // the beard

    BitMap other(true);
    MakeOutput(other);
    EXPECT_FALSE(ComposeQueuedFace(6, other));
    EXPECT_EQ(other.m_pTexels[0], 0xEE) << "another person's layers are not his";

    ForgetQueuedFaceLayers(5);
    for (const char* name : {"Template_5", "Face_5", "Facial_5"}) {
        EXPECT_EQ(BmpResourceType::m_pInstance->FindBmp(name), nullptr) << name;
        EXPECT_EQ(ActResourceType::m_pInstance->FindAct(name), nullptr) << name;
    }
}

TEST_F(FaceLayers, AManagersHeadTakesOnlyTheLayersHisLookNames) {
    const std::string dir = "resources/head/managers/textures/MANAGER_03_";
    // Base and face share the base's colours: 1 skin, 64 the mouth; hair
    // and beard bring one colour each.
    auto base = [](int i) { return i == 1 ? Colour{200, 150, 120} : i == 64 ? Colour{150, 40, 40} : Colour{0, 0, 0}; };
    auto hair = [](int i) { return i == 1 ? Colour{60, 40, 20} : Colour{0, 0, 0}; };
    AddBmp(dir + "BALD.bmp", 128, [](int, int) { return 1; }, base);
    AddBmp(dir + "FACE.bmp", 128, [](int x, int y) { return x == 5 && y == 5 ? 64 : 0; }, base);
    AddBmp(dir + "FULL.bmp", 32, [](int x, int y) { return y == 0 && x > 10 ? 1 : 0; }, hair);
    AddBmp(dir + "BEARD.bmp", 32, [](int x, int y) { return y == kH - 1 && x > 10 ? 1 : 0; }, hair);
    ManagerAppearance look;
    look.m_Values[0] = 2;
    BitMap out(true);
    MakeOutput(out);
    ASSERT_TRUE(GenerateManagerHeadTexture(look, &out));
    const std::array<int, 3> skin = Shown(out, 0, 0);
    EXPECT_NE(Shown(out, 5, 5), skin);
    EXPECT_EQ(Shown(out, 12, 0), skin) << "hair style 0 lays no hair";
    EXPECT_EQ(Shown(out, 12, kH - 1), skin);

    look.m_Values[1] = 2;  // full hair
    look.m_Values[2] = 2;  // a beard
    ASSERT_TRUE(GenerateManagerHeadTexture(look, &out));
    EXPECT_NE(Shown(out, 12, 0), Shown(out, 8, 4));
    EXPECT_NE(Shown(out, 12, kH - 1), Shown(out, 8, 4));
    EXPECT_EQ(Shown(out, 3, 0), skin) << "only the base is mirrored";

    look.m_Values[0] = 7;  // no layers for model 8
    std::memset(out.m_pTexels, 0xEE, out.m_TexelSize);
    EXPECT_FALSE(GenerateManagerHeadTexture(look, &out));
    EXPECT_EQ(out.m_pTexels[0], 0xEE);
}

}  // namespace
