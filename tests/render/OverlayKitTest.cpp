// The value read-out's bar colours and extents, the frame-buffer image set
// on the display's pages, and the layered grass's settings as a file gives
// them.
#include "RenderFixture.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/frame/DrawList.h"
#include "render/nodes/FrameBufferImages.h"
#include "render/nodes/GrassLayers.h"
#include "render/nodes/SpritePackets.h"
#include "render/nodes/ValueReadout.h"
#include "support/TestFiles.h"

#include <array>
#include <cstring>
#include <string>

namespace {

TEST(ValueReadouts, TheBarEndsInTheSecondColourPastTheThresholdAndBetweenThemBelowIt) {
    ValueReadout r;
    r.m_Colour1 = 0x80000000u;
    r.m_Colour2 = 0x80C80064u;
    r.m_Threshold = 50.0f;
    struct Case {
        float value;
        std::uint32_t end;
    };
    // k = (threshold - |value|) / threshold of the way from the first.
    const Case cases[] = {{60.0f, 0x80C80064u}, {-60.0f, 0x80C80064u}, {25.0f, 0x80640032u},
                          {-25.0f, 0x80640032u}, {50.0f, 0x80000000u}, {0.0f, 0x80C80064u}};
    // For 25 against 50, k is 0.5 and the bytes of the second colour are halved: C8 gives 64 and
    // 64 gives 32. At exactly 50, k is 0 and the first colour stands; anything past it jumps to
    // the second. At 0, k is 1.
    for (const Case& c : cases) {
        r.m_Value = c.value;
        EXPECT_EQ(r.EndColour(), c.end) << c.value;
    }
    // A threshold of 0 would make the formula divide by zero, and the value 0 does not lie past it
    // either; the second colour has to come out regardless.
    r.m_Threshold = 0.0f;
    r.m_Value = 0.0f;
    EXPECT_EQ(r.EndColour(), r.m_Colour2);
}

class ValueReadoutDrawing : public RenderTest {};

TEST_F(ValueReadoutDrawing, TheBarIsWholePixelsLongAndATickMarksTheSecondValue) {
    ValueReadout r;
    r.m_Scale = 10.0f;
    r.m_Y = 160;
    struct Case {
        float value;
        int left, width;  // 12.4 units; width 0: no bar
    };
    // The length is value x scale cut down to a multiple of 16: 10 x 10 = 100 gives 96, and 1 x 10
    // = 10 gives no bar. A negative value grows to the left, so its bar starts at 320 - 96 = 224
    // with a positive width. The huge value is held at 65520, the largest multiple of 16 that fits
    // in 16 bits.
    const Case cases[] = {{10.0f, 320, 96}, {-10.0f, 320 - 96, 96}, {1.0f, 0, 0}, {1.0e30f, 320, 65520 & ~15}};
    for (const Case& c : cases) {
        r.m_Value = c.value;
        DrawList list;
        list.BeginOnDrawHeap();
        std::uint8_t* from = list.m_pWrite;
        const int bytes = r.Draw(list, 320);
        EXPECT_EQ(bytes, static_cast<int>(list.m_pWrite - from));
        // Bars only without the game font: a gradient and a tick, each in a
        // block of its own (a tag, then the packet).
        const int tick = 16 + static_cast<int>(sizeof(FlatSpritePacket));
        const int bar = 16 + static_cast<int>(sizeof(GradientQuadPacket));
        // A bar of no length leaves out its tag as well as its packet, while the tick is drawn in
        // either case.
        EXPECT_EQ(bytes, c.width ? bar + tick : tick) << c.value;
        if (c.width) {
            // The bar's block comes first, so its packet starts just after the 16-byte tag. The
            // height of 64 is four pixels.
            const GradientQuadPacket expected(c.left, 160, 0, std::array<std::uint32_t, 4>{r.m_Colour1, r.EndColour(),
                                                                                         r.m_Colour1, r.EndColour()}
                                                                  .data(),
                                              c.width, 64);
            EXPECT_EQ(std::memcmp(from + 16, &expected, sizeof expected), 0) << c.value;
        }
        list.End();
    }
}

TEST_F(ValueReadoutDrawing, FrameBufferImagesLieOnBothDisplayBuffersAndTimerOneCountsLines) {
    // Cleared first so that the mode read back below is known to have been set by the constructor.
    kvoSetTimerMode(1, 0);
    {
        FrameBufferImages images;
        EXPECT_EQ(gpFrameBufferImages, &images);
        const std::uint32_t pages = images.m_Buffer.GetPageCount();
        EXPECT_EQ(pages, 8u * 16u);  // 512 x 512 at 32 bits: 64 x 32 pixels a page
        for (int i = 0; i < 4; ++i) {
            // Images 0 and 1 share the first buffer, 2 and 3 the second. Addresses count blocks,
            // 32 to a page, so the second buffer starts at 128 x 32 = 4096.
            EXPECT_EQ(images.Image(i).m_TexelBlock, (i < 2 ? 0u : pages * 32u)) << i;
            EXPECT_EQ(images.Image(i).Psm(), i % 2 == 0 ? KVO_GS_PSMCT32 : KVO_GS_PSMCT24) << i;
        }
        EXPECT_EQ(kvoGetTimerMode(1), 0x4AFu);
        EXPECT_EQ(kvoReadTimerCount(1), 0u);  // a stepped frame stands at its start
    }
    EXPECT_EQ(gpFrameBufferImages, nullptr);
}

// Starts from fresh defaults, so a key that children leaves out shows its default value. A failed
// ASSERT_TRUE leaves this helper but not the calling test, which goes on with its checks.
void ReadGrass(const std::string& children) {
    std::vector<std::uint8_t> image = testsupport::CompileXml("<GrassConfig>" + children + "</GrassConfig>");
    XmlDocument doc;
    ASSERT_TRUE(doc.Attach(image.data(), image.size()));
    gGrassSettings = GrassSettings{};
    ReadGrassConfig(doc.RootNode());
}

TEST(GrassConfig, WithoutAFileTheDefaultsStand) {
    gGrassSettings = GrassSettings{};
    gGrassConfigRead = false;
    EXPECT_FALSE(LoadGrassConfig("resources/no-such-grassconfig.xml"));
    EXPECT_FALSE(gGrassConfigRead);
    const GrassSettings& s = gGrassSettings;
    EXPECT_EQ(s.m_NumLayers, 4);
    EXPECT_EQ(s.m_YOffsetPerLayer, 0.3f);
    EXPECT_EQ(s.m_MipmapK16, -152);
    EXPECT_EQ(s.m_PitchWidthScale, 70.0f);
    EXPECT_EQ(s.m_PitchHeightScale, 60.0f);
    EXPECT_EQ(s.m_GrassAlpha, 20);
    EXPECT_EQ(s.m_Colour[0], 198);
    EXPECT_EQ(s.m_Colour[3], 128);
    EXPECT_TRUE(gGrassSuspended);
}

TEST(GrassConfig, KeysAreReadByTheirTypeAndUnusableValuesBroughtIntoRange) {
    ReadGrassConfig(nullptr);
    ReadGrass("<DebugDisableLayeredGrass>TRUE</DebugDisableLayeredGrass><GrassAlpha>300</GrassAlpha>"
              "<NumLayers>6</NumLayers><MipmapK>-4.25</MipmapK><YOffsetPerLayer>0.5</YOffsetPerLayer>"
              "<Colour><red>10</red><green>20</green><blue>30</blue></Colour><UseBaseMeshColours>maybe"
              "</UseBaseMeshColours><numlayers>2</numlayers><Unknown>1</Unknown>");
    const GrassSettings& s = gGrassSettings;
    EXPECT_TRUE(s.m_DebugDisableLayeredGrass);
    // The value is cut to its low byte, so 300 becomes 44 and is not held at 255.
    EXPECT_EQ(s.m_GrassAlpha, 300 & 0xFF);
    EXPECT_EQ(s.m_NumLayers, 6);  // names compare exactly: "numlayers" is skipped
    // Stored as signed sixteenths: -4.25 x 16 = -68, just as the default of -152 stands for -9.5.
    EXPECT_EQ(s.m_MipmapK16, -68);
    EXPECT_EQ(s.m_YOffsetPerLayer, 0.5f);
    EXPECT_EQ(s.m_Colour[0], 10);
    EXPECT_EQ(s.m_Colour[1], 20);
    EXPECT_EQ(s.m_Colour[2], 30);
    // The Colour element gives no fourth part, so the default stays.
    EXPECT_EQ(s.m_Colour[3], 128);
    EXPECT_FALSE(s.m_UseBaseMeshColours);  // other text leaves the value
    // Layer counts the vector unit cannot hold, and divisors of 0.
    ReadGrass("<NumLayers>100000</NumLayers><PitchWidthScale>0</PitchWidthScale>"
              "<PitchHeightScale>-3</PitchHeightScale>");
    // A bad layer count moves to the nearest limit, 100000 to kMaxGrassLayers and -1 to 0, whereas
    // scales of 0 and -3 fall back to their defaults.
    EXPECT_EQ(gGrassSettings.m_NumLayers, kMaxGrassLayers);
    EXPECT_EQ(gGrassSettings.m_PitchWidthScale, 70.0f);
    EXPECT_EQ(gGrassSettings.m_PitchHeightScale, 60.0f);
    ReadGrass("<NumLayers>-1</NumLayers>");
    EXPECT_EQ(gGrassSettings.m_NumLayers, 0);
    // The settings are global, so the defaults are put back for whatever runs next.
    gGrassSettings = GrassSettings{};
}

}  // namespace
