// The kits' very-low-detail texture, heads from records and the skin and
// name helpers the dressing of footballers and officials uses.
#include "people/appearance/Heads.h"
#include "people/models/Dressing.h"
#include "people/models/PeopleSetup.h"

#include "platform/gs/GsMemory.h"
#include "render/RenderFixture.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An 8-bit image whose texels are their column's palette index (column x
// of a row takes entry x % 2 of a two-colour palette) and palette entry 0
// and 1 the colours given, in the stored order.
BitMap* TwoColourImage(int w, int h, const std::uint8_t (&c0)[3], const std::uint8_t (&c1)[3]) {
    auto* image = new BitMap(true);
    image->m_Width = std::uint16_t(w);
    image->m_Height = std::uint16_t(h);
    image->m_PixelFormat = KVO_GS_PSMT8;
    image->m_ClutFormat = KVO_GS_PSMCT32;
    // The call takes no arguments, so size and formats have to be in the fields before it.
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(w, h, KVO_GS_PSMT8);
    image->m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
    // Clearing first leaves entries 2 to 255 at zero, and the alpha of entries 0 and 1 too, since
    // only three bytes are copied into each below. An alpha of 128 in a shrunk result therefore
    // does not come from this palette.
    std::memset(image->m_pClut, 0, image->m_ClutSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image->m_pTexels[y * w + x] = std::uint8_t(x % 2);
    std::memcpy(image->m_pClut, c0, 3);
    // Palette entries are four bytes apart, so entry 1 starts at byte 4.
    std::memcpy(image->m_pClut + 4, c1, 3);
    return image;
}

// Reads one texel of a 32-bit image; the 8-bit images made above hold one index byte per texel and
// cannot be read this way. Red is the lowest byte and alpha the highest, so 0x800000C8 is red 200
// with alpha 128.
std::uint32_t Texel(const BitMap& image, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, image.m_pTexels + (y * image.m_Width + x) * 4, 4);
    return v;
}

class PeopleDressingTest : public RenderTest {
protected:
    // Takes down the names the tests register or cause to be made, so that none finds a texture
    // left by an earlier one. The lookup gives a negative id for an absent name, so a test need
    // only register those it uses.
    void TearDown() override {
        for (const char* name : {"_kit0_shirt.pim", "_kit0_socks.pim", "_kit0_low.pim", "W_M_SKIN.pim", "D_B_SKIN.pim",
                                 "_skin1.pim", "_skin2.pim", "_skin3.pim", "_skin4.pim"})
            if (const int id = TexManager::GetTexId(name); id >= 0) TexManager::RemoveTex(id);
        RenderTest::TearDown();
    }
};

}  // namespace

TEST_F(PeopleDressingTest, ShrinkingHalvesEachChannelBeforeAdding) {
    const std::uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    BitMap* image = TwoColourImage(4, 2, white, black);
    // The accepted call writes two texels, 8 bytes. The refused one asks for eight texels, 32
    // bytes, which is more than this buffer holds, so the refusal has to come before any writing.
    std::uint8_t out[4 * 4] = {};
    ASSERT_TRUE(ShrinkToTexture(out, *image, 2, 1));
    // (255 >> 1) + (0 >> 1) per pair, then the two rows alike: 127 >> 1 twice.
    EXPECT_EQ(out[0], 126);
    EXPECT_EQ(out[3], 128) << "alpha is the GS's opaque";
    EXPECT_FALSE(ShrinkToTexture(out, *image, 8, 1)) << "no growing";
    delete image;
}

TEST_F(PeopleDressingTest, TheLowKitTextureIsClearedWhereNothingFillsIt) {
    // Even channel values survive halving and adding of equal texels: 200 is 100 + 100. The shirt
    // is red in both columns and keeps 200 (0xC8), while the socks' blue and red columns first
    // give 100 (0x64) in each channel and then stay there as 50 + 50.
    const std::uint8_t red[3] = {200, 0, 0}, blue[3] = {0, 0, 200};
    TexManager::AddTex(TwoColourImage(256, 256, red, red), "_kit0_shirt.pim");
    TexManager::AddTex(TwoColourImage(256, 256, blue, red), "_kit0_socks.pim");
    // No skin and no very-low boot texture are registered.
    MakeLowKitTexture(0);
    const Texture* low = TexManager::GetPotentiallyNullNamedTexture("_kit0_low.pim");
    ASSERT_NE(low, nullptr);
    const BitMap& t = *low->GetBitMap();
    ASSERT_EQ(t.m_Width, 4);
    EXPECT_EQ(Texel(t, 0, 0), 0x800000C8u) << "the shirt's red";
    EXPECT_EQ(Texel(t, 1, 1), 0x800000C8u);
    EXPECT_EQ(Texel(t, 0, 2), 0x80640064u) << "the socks: blue and red halved and added";
    // Zero includes the alpha byte, which tells a cleared texel from one filled with opaque black,
    // 0x80000000.
    for (const auto& [x, y] : {std::pair{2, 0}, {2, 1}, {3, 0}, {3, 1}}) EXPECT_EQ(Texel(t, x, y), 0u) << x << "," << y;
    // Again with the skin: texel (2, 0) takes it, (3, 0) stays clear.
    const std::uint8_t skin[3] = {220, 180, 140};
    TexManager::AddTex(TwoColourImage(128, 128, skin, skin), "W_M_SKIN.pim");
    // The second call has to fill the texture anew although _kit0_low.pim is already registered.
    // The result is looked up by name again instead of read through the earlier reference, so the
    // check holds whether or not the old texture is reused.
    MakeLowKitTexture(0);
    const BitMap& again = *TexManager::GetPotentiallyNullNamedTexture("_kit0_low.pim")->GetBitMap();
    // From the low byte up: 0xDC is 220, 0xB4 is 180, 0x8C is 140, the skin's three channels
    // unchanged.
    EXPECT_EQ(Texel(again, 2, 0), 0x808CB4DCu);
    EXPECT_EQ(Texel(again, 3, 0), 0u);
}

TEST_F(PeopleDressingTest, HeadFieldsComeFromTheRecordsBits) {
    struct Case {
        std::uint8_t bytes[4];
        int race, face, shape, hair, facial, facialColour, style, eyes;
    };
    // The second row, traced: 0x32 gives race 2 from the low half and face 3 from the high; 0xA5
    // gives shape 5 from the low five bits and hair colour 5 from the top three; 0x1C gives facial
    // hair 4 from the low three bits and its colour 3 from the next three; 0x27 gives style 7 and
    // eyes 2. The last row fills the face, shape, hair and style fields to their largest values.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0, 0, 0, 0, 0},
        {{0x32, 0xA5, 0x1C, 0x27}, 2, 3, 5, 5, 4, 3, 7, 2},
        {{0xF4, 0xFF, 0x3F, 0x4F}, 4, 15, 31, 7, 7, 7, 15, 4},
    };
    for (const Case& c : cases) {
        GenericHeadInfo info;
        FillGenericHeadInfo(c.bytes, 12, 345, info);
        EXPECT_EQ(int(info.m_Race), c.race);
        EXPECT_EQ(info.m_Face, c.face);
        EXPECT_EQ(info.m_HeadShape, c.shape);
        EXPECT_EQ(info.m_HairColour, c.hair);
        EXPECT_EQ(info.m_FacialHair, c.facial);
        EXPECT_EQ(info.m_FacialHairColour, c.facialColour);
        EXPECT_EQ(info.m_HairStyle, c.style);
        EXPECT_EQ(int(info.m_EyeColour), c.eyes);
        EXPECT_EQ(info.m_UniqueHead, 12);
        // The tone is 1 for races 0, 2 and 4 alike, so it is not taken from the race bits.
        EXPECT_EQ(info.m_Tone, 1);
        EXPECT_EQ(info.m_Label, 345);
    }
    EXPECT_FALSE(HasUniqueHeadFiles(0));
    EXPECT_FALSE(HasUniqueHeadFiles(-3));
}

TEST_F(PeopleDressingTest, SkinTakesItsBaseByToneAndIsMadeOnce) {
    const std::uint8_t light[3] = {220, 180, 140}, dark[3] = {110, 70, 50};
    TexManager::AddTex(TwoColourImage(128, 128, light, light), "W_M_SKIN.pim");
    TexManager::AddTex(TwoColourImage(128, 128, dark, dark), "D_B_SKIN.pim");
    // Tones 1 and 4 start from the light base, 2 and 3 from the dark one. The reds 220 and 110
    // tell which was used, and with no face given the base colour comes through unaltered.
    for (const auto& [tone, red] : {std::pair{1, 220}, {2, 110}, {3, 110}, {4, 220}}) {
        const std::string name = "_skin" + std::to_string(tone) + ".pim";
        Texture* skin = MakeSkinTexture(name.c_str(), nullptr, tone);
        ASSERT_NE(skin, nullptr) << tone;
        EXPECT_EQ(skin->GetBitMap()->m_pClut[0], red) << "tone " << tone;
        EXPECT_EQ(MakeSkinTexture(name.c_str(), nullptr, tone), skin) << "a second model finds it";
    }
    // With a face the skin takes the face's tone at its sample area.
    const std::uint8_t tan[3] = {180, 120, 90};
    BitMap* face = TwoColourImage(256, 128, tan, tan);
    // A name not used before is needed, because a registered name gives back the earlier texture,
    // as the loop above checks. The face differs from the light base in all three channels and is
    // one colour throughout, so the result does not depend on where it is sampled.
    Texture* matched = MakeSkinTexture("_skin9.pim", face, 1);
    ASSERT_NE(matched, nullptr);
    EXPECT_EQ(matched->GetBitMap()->m_pClut[0], 180);
    EXPECT_EQ(matched->GetBitMap()->m_pClut[1], 120);
    EXPECT_EQ(matched->GetBitMap()->m_pClut[2], 90);
    // This name is not in the list that TearDown goes through, so the test removes it itself.
    if (const int id = TexManager::GetTexId("_skin9.pim"); id >= 0) TexManager::RemoveTex(id);
    delete face;
}

TEST_F(PeopleDressingTest, NamesOfTheKitsGlovesBootsAndNumbers) {
    EXPECT_STREQ(OfficialsKitColourName(4), "VIOLET");
    EXPECT_STREQ(OfficialsKitColourName(0), "BLACK");
    char glove[16];
    GloveTextureName(glove, 6);
    EXPECT_STREQ(glove, "GLOVE02.pim");
    EXPECT_STREQ(BootTextureName(8), "BOOT_ORANGE.pim");
    EXPECT_STREQ(BootTextureName(9), "BOOT_BLACK.pim");
    EXPECT_EQ(ShirtNumberSize(7), 0);
    EXPECT_EQ(ShirtNumberSize(10), 64);
}

// A shirt print is a picture of its own on the font's canvas: the font's
// size and palette, texels apart, and not the font's place in video memory
// (it is placed, and so uploaded, when first drawn). Asked again, the
// registered one; no font, none; taken down with the others.
TEST_F(PeopleDressingTest, AShirtPrintIsItsOwnPictureUploadedWhenFirstDrawn) {
    auto* font = new BitMap(true);
    font->m_Width = 64;
    font->m_Height = 64;
    font->m_PixelFormat = KVO_GS_PSMT4;
    font->m_ClutFormat = KVO_GS_PSMCT32;
    font->AllocateTextureData();
    font->m_TexelSize = MemBytes(64, 64, KVO_GS_PSMT4);
    font->m_ClutSize = ClutMemBytes(KVO_GS_PSMT4, KVO_GS_PSMCT32);
    // Two texels share a byte in this format, so 0x11 sets every texel to index 1.
    std::memset(font->m_pTexels, 0x11, font->m_TexelSize);
    // Neighbouring bytes differ, so a palette copied with an offset would fail the comparison
    // below.
    for (std::uint32_t i = 0; i < font->m_ClutSize; ++i) font->m_pClut[i] = std::uint8_t(i);
    font->m_TexelVramAddress = 0x1000;  // the font's own place
    Texture* print = ShirtPrintTexture("_number0_7.pim", font, 7, nullptr);
    ASSERT_NE(print, nullptr);
    EXPECT_FALSE(print->IsPlaced());
    const BitMap* image = print->GetBitMap();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_Width, 64);
    EXPECT_EQ(image->m_PixelFormat, KVO_GS_PSMT4);
    EXPECT_EQ(image->m_TexelSize, MemBytes(64, 64, KVO_GS_PSMT4));
    EXPECT_NE(image->m_pTexels, font->m_pTexels);
    EXPECT_NE(image->m_TexelVramAddress, font->m_TexelVramAddress);
    EXPECT_EQ(std::memcmp(image->m_pClut, font->m_pClut, font->m_ClutSize), 0);
    // With a null font the registered print still comes back, so the name is looked up before the
    // font is needed. The next call has neither a registered name nor a font and gets null.
    EXPECT_EQ(ShirtPrintTexture("_number0_7.pim", nullptr, 7, nullptr), print);
    EXPECT_EQ(ShirtPrintTexture("_number0_8.pim", nullptr, 8, nullptr), nullptr);
    ReleaseShirtTextures();
    EXPECT_LT(TexManager::GetTexId("_number0_7.pim"), 0);
    delete font;
}
