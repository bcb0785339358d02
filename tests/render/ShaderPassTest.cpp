// Shader passes: the register packets and test bits each key gives, the
// tracker's restores across passes and stages, and what the emitters add
// to a draw list (checked on the GS the chain reaches).
#include "RenderFixture.h"

#include "foundation/XmlFile.h"
#include "render/frame/DrawList.h"
#include "render/images/BitMap.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/scene/FogSettings.h"
#include "render/shaders/GsStateTracker.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderPass.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// The value that a later pass or the restore pass writes to undo a change to ALPHA_1.
constexpr std::uint64_t kAlphaDefault = GsStateTracker::kDefaultAlpha;

// A SHADER element compiled in memory and built into a shader.
class BuiltShader {
public:
    // Wraps the body in the elements a shader file would have, compiles it and builds the shader
    // from the first child of the root. The shader gets "dir" as its directory and no texture
    // names, so a pass has a texture only if its XML names a file.
    explicit BuiltShader(const std::string& shaderBody) {
        m_Image =
            testsupport::CompileXml("<SHADERS><SHADER><PLABEL>Test</PLABEL>" + shaderBody + "</SHADER></SHADERS>");
        m_File.Attach(m_Image.data(), m_Image.size());
        const XmlNode* root = m_File.RootNode();
        m_pShader = std::make_unique<Shader>(root ? root->FirstChild() : nullptr, "dir", m_Tracker, 0, nullptr, 0, 0);
    }
    Shader& operator*() { return *m_pShader; }
    Shader* operator->() { return m_pShader.get(); }
    // Both lookups use at(), so a stage or pass that was not built throws and fails the test
    // instead of reading past the vector.
    ShaderPass& Pass(int stage, int pass) { return *m_pShader->m_Stages.at(stage)->m_Passes.at(pass); }
    // Public, so that a test can ask whether the build left any register changed. As the first
    // member it is destroyed last, after the shader that was built with it.
    GsStateTracker m_Tracker;

private:
    std::vector<std::uint8_t> m_Image;
    XmlFile m_File;
    // Declared after the image and the file, so the shader is destroyed before the data it was
    // built from.
    std::unique_ptr<Shader> m_pShader;
};

std::string OnePass(const std::string& passBody) { return "<RENDER_PASS>" + passBody + "</RENDER_PASS>"; }

// The register writes of a pass's packet, after checking its framing.
std::vector<RegWrite> PacketWrites(const ShaderPass* pass) {
    // One write makes a packet of 3 units of 16 bytes: VIF codes, GIF tag, write. Then n is 2,
    // which is the count in the DIRECT code, the tag's loop count is 1, and the write's value is
    // at byte 32 with its register at byte 40.
    std::vector<RegWrite> out;
    if (pass == nullptr || pass->m_pPacket == nullptr) return out;
    const std::uint8_t* p = pass->m_pPacket;
    std::uint32_t codes[4];
    std::memcpy(codes, p, 16);
    std::uint64_t tag;
    std::memcpy(&tag, p + 16, 8);
    const std::uint32_t n = pass->m_PacketSize - 1u;
    EXPECT_EQ(codes[2], kVifFlush);
    EXPECT_EQ(codes[3], kVifDirect | n);
    EXPECT_EQ(tag & 0x7FFF, n - 1);
    // The DMA address of each packet must be a multiple of 64.
    EXPECT_EQ(DmaAddressOf(p) % 64, 0u);
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        std::uint64_t value, reg;
        std::memcpy(&value, p + 32 + i * 16, 8);
        std::memcpy(&reg, p + 40 + i * 16, 8);
        out.push_back({static_cast<int>(reg), value});
    }
    return out;
}

// Fix counts 128 as 1.0 and stops at 255, so 2.0 and 1e30 both give 255; without FIX it is 0x40.
// It is stored only when the formula uses it: the one with Ad drops the 0.5. Clamp limits keep 10
// bits, so 1100 becomes 76 and -1 becomes 0x3FF, and they are written only for region modes. Fog
// colours are scaled by 255 and cut, so 0.5 is 127. Any FBA value but "On" writes 0.
TEST(ShaderPassTest, KeysBecomeRegisterWritesInPacketOrder) {
    const struct {
        const char* body;
        // The order is that of the packet, not of the XML: the last case gives fba before clamp,
        // yet CLAMP_1 is written first. That case also shows that tag names may be in lower case.
        std::vector<RegWrite> writes;
    } cases[] = {
        {"", {}},
        {"<ALPHA_BLEND><FORMULA>C = (( Cs - Cd ) * Fix ) + Cd</FORMULA><FIX>2.0</FIX></ALPHA_BLEND>",
         {{KVO_GS_ALPHA_1, 0x64 | 255ull << 32}}},
        {"<ALPHA_BLEND><FORMULA>C = (( Cs - Cd ) * Fix ) + Cd</FORMULA></ALPHA_BLEND>",
         {{KVO_GS_ALPHA_1, 0x64 | 0x40ull << 32}}},
        {"<ALPHA_BLEND><FORMULA>C = (( Cd - 0 ) * Ad ) + Cs</FORMULA><FIX>0.5</FIX></ALPHA_BLEND>",
         {{KVO_GS_ALPHA_1, 0x19}}},
        {"<CLAMP><WMS>Region_Clamp</WMS><WMT>Clamp</WMT><MIN_U>8</MIN_U><MAX_U>1100</MAX_U><MIN_V>5</MIN_V></CLAMP>",
         {{KVO_GS_CLAMP_1, 2 | 1 << 2 | 8 << 4 | (1100 & 0x3FF) << 14}}},
        {"<CLAMP><WMT>Region_Repeat</WMT><MIN_V>3</MIN_V><MAX_V>9</MAX_V></CLAMP>",
         {{KVO_GS_CLAMP_1, 3 << 2 | 3ull << 24 | 9ull << 34}}},
        {"<DEPTH_CUE><FAR_COLOUR>1.0, 0.5, 0.0</FAR_COLOUR></DEPTH_CUE>", {{KVO_GS_FOGCOL, 0xFF | 127 << 8}}},
        {"<ALPHA_BLEND><FORMULA>C = (( Cs - Cd ) * Fix ) + Cd</FORMULA><FIX>1e30</FIX></ALPHA_BLEND>",
         {{KVO_GS_ALPHA_1, 0x64 | 255ull << 32}}},
        {"<CLAMP><WMS>Region_Repeat</WMS><MIN_U>-1</MIN_U><MAX_U>99999999999999999999999</MAX_U></CLAMP>",
         {{KVO_GS_CLAMP_1, 3 | 0x3FF << 4 | 0x3FFull << 14}}},
        {"<FBA>On</FBA>", {{KVO_GS_FBA_1, 1}}},
        {"<FBA>Yes</FBA>", {{KVO_GS_FBA_1, 0}}},
        {"<fba>On</fba><clamp><wms>Clamp</wms></clamp>", {{KVO_GS_CLAMP_1, 1}, {KVO_GS_FBA_1, 1}}},
    };
    for (const auto& c : cases) {
        BuiltShader s(OnePass(c.body));
        EXPECT_EQ(PacketWrites(&s.Pass(0, 0)), c.writes) << c.body;
        // A pass without writes has no packet at all, so its size is 0 and not that of an empty
        // frame.
        EXPECT_EQ(s.Pass(0, 0).m_PacketSize == 0, c.writes.empty()) << c.body;
    }
}

// TEST holds the alpha test in bits 0 to 13, the destination alpha test in 14 and 15 and the depth
// test from 16 on. AREF counts 128 as 1.0 and is held between 0 and 255: 0.5 gives 64, 2.0 gives
// 255 and -3 gives 0. An unknown ATST leaves its field 0. Turning DEPTH_TEST off keeps the test
// enabled as "always" and sets ZBUF's bit 32, so nothing is rejected and no depth is written.
TEST(ShaderPassTest, TestsSetTheirBitsAndPresence) {
    const struct {
        const char* body;
        std::uint64_t test, zbuf;
        // These record that the pass states a test, which is not the same as the test being on. An
        // ALPHA_TEST that is Off still counts as given, a DEST_ALPHA_TEST that is Off does not,
        // and neither does a DEPTH_TEST with an unknown mode.
        bool alpha, destAlpha, depth;
    } cases[] = {
        {"<ALPHA_TEST><STATE>On</STATE><ATST>GreaterEqual</ATST><AREF>0.5</AREF><AFAIL>FbOnly</AFAIL></ALPHA_TEST>",
         1 | 5 << 1 | 64 << 4 | 1 << 12, 0, true, false, false},
        {"<ALPHA_TEST><STATE>On</STATE><ATST>Sometimes</ATST><AREF>2.0</AREF></ALPHA_TEST>", 1 | 255 << 4, 0, true,
         false, false},
        {"<ALPHA_TEST><STATE>Off</STATE><AREF>0.5</AREF></ALPHA_TEST>", 0, 0, true, false, false},
        {"<ALPHA_TEST><STATE>On</STATE><AREF>-3</AREF></ALPHA_TEST>", 1, 0, true, false, false},
        {"<DEST_ALPHA_TEST><STATE>On</STATE><MODE>Pass1</MODE></DEST_ALPHA_TEST>", 0xC000, 0, false, true, false},
        {"<DEST_ALPHA_TEST><STATE>Off</STATE><MODE>Pass1</MODE></DEST_ALPHA_TEST>", 0, 0, false, false, false},
        {"<DEPTH_TEST>Off</DEPTH_TEST>", 1 << 16 | 1 << 17, 1ull << 32, false, false, true},
        {"<DEPTH_TEST>GreaterZWriteOff</DEPTH_TEST>", 1 << 16 | 3 << 17, 1ull << 32, false, false, true},
        {"<DEPTH_TEST>GreaterEqual</DEPTH_TEST>", 1 << 16 | 2 << 17, 0, false, false, true},
        {"<DEPTH_TEST>Sideways</DEPTH_TEST>", 1 << 16, 0, false, false, false},
    };
    for (const auto& c : cases) {
        BuiltShader s(OnePass(c.body));
        const ShaderPass& p = s.Pass(0, 0);
        EXPECT_EQ(p.m_TestBits, c.test) << c.body;
        EXPECT_EQ(p.m_ZbufBits, c.zbuf) << c.body;
        EXPECT_EQ(p.m_AlphaTest, c.alpha) << c.body;
        EXPECT_EQ(p.m_DestAlphaTest, c.destAlpha) << c.body;
        EXPECT_EQ(p.m_DepthTest, c.depth) << c.body;
        // One given test is enough to make the emitters write TEST and ZBUF for the pass.
        EXPECT_EQ(p.m_NeedsTestAndZBuffer, c.alpha || c.destAlpha || c.depth) << c.body;
        EXPECT_EQ(p.m_pPacket, nullptr) << c.body;  // tests go in through the emitters, not the packet
    }
}

// Without FILTER both filters are linear, with the nearest mipmap (0x120); an empty FILTER
// switches both to nearest but leaves K at -11.0. K is in sixteenths, so 1.5 is 24 and -1 is
// 0xFF0, while 1e30 ends as 0. L has two bits: 6 gives 2. TCC and TFX values are case-sensitive,
// and an unknown one sets no bits.
TEST(ShaderPassTest, TextureFilterAndFunctionBits) {
    const struct {
        const char* texture;
        std::uint64_t tex1, tex0;
    } cases[] = {
        {"", 0xF5000000120ull, 1ull << 34},
        {"<FILTER/>", 0xF5000000000ull, 1ull << 34},
        {"<FILTER><MAG_FILTER>Linear</MAG_FILTER><MIN_FILTER>Linear_Mipmap_Linear</MIN_FILTER><L>6</L><K>1.5</K>"
         "<LOD_CONTROL>Any</LOD_CONTROL></FILTER>",
         1 << 5 | 5 << 6 | 2 << 19 | 24ull << 32, 1ull << 34},
        {"<FILTER><MIN_FILTER>Nearest_Mipmap_Linear</MIN_FILTER><K>-1</K></FILTER><TCC>Rgb</TCC><TFX>Decal</TFX>",
         3 << 6 | 0xFF0ull << 32, 1ull << 35},
        {"<TCC>Rgba</TCC><TFX>Highlight2</TFX>", 0xF5000000120ull, 1ull << 34 | 3ull << 35},
        {"<FILTER><K>1e30</K><L>99999999999999999999</L></FILTER>", 3 << 19, 1ull << 34},
        {"<TCC>rgba</TCC><TFX>Glow</TFX>", 0xF5000000120ull, 0},
    };
    for (const auto& c : cases) {
        BuiltShader s(OnePass(std::string("<TEXTURE>") + c.texture + "</TEXTURE>"));
        EXPECT_EQ(s.Pass(0, 0).m_Tex1Bits, c.tex1) << c.texture;
        EXPECT_EQ(s.Pass(0, 0).m_Tex0Bits, c.tex0) << c.texture;
        // Neither a file nor a supplied name: no texture.
        EXPECT_TRUE(s.Pass(0, 0).m_TextureName.empty());
        EXPECT_EQ(s.Pass(0, 0).m_pTexture, nullptr);
    }
}

// The default 0x7C is a triangle strip (4) with shading, texture, fog and blending on, bits 3 to
// 6. An unknown PRIM leaves type 0 with those bits, 0x78.
TEST(ShaderPassTest, PrimFlagsFlatColourAndFrameMask) {
    const struct {
        // The same body gives different flags by position. With ABE Off and AA1 On, pass 1 gets
        // bit 7 and no blending, while pass 2 gets blending, bit 6, and no anti-aliasing.
        const char* second;  // the body of pass 2 (pass 1 is the same)
        std::uint16_t prim1, prim2;
    } cases[] = {
        {"", 0x7C, 0x7C},
        {"<PRIM_FLAGS><PRIM>Sprite</PRIM></PRIM_FLAGS>", 0x7E, 0x7E},
        {"<PRIM_FLAGS><PRIM>Triangle</PRIM><IIP>Flat</IIP><TME>Off</TME><FGE>Off</FGE><ABE>Off</ABE><AA1>On</AA1>"
         "<FST>UV</FST><DRAW_CONTEXT>Context2</DRAW_CONTEXT></PRIM_FLAGS>",
         3 | 1 << 7 | 1 << 8 | 1 << 9, 3 | 1 << 6 | 1 << 8 | 1 << 9},
        {"<PRIM_FLAGS><PRIM>Hexagon</PRIM></PRIM_FLAGS>", 0x78, 0x78},
    };
    for (const auto& c : cases) {
        BuiltShader s(OnePass(c.second) + OnePass(c.second));
        EXPECT_EQ(s.Pass(0, 0).m_PrimBits, c.prim1) << c.second;
        EXPECT_EQ(s.Pass(0, 1).m_PrimBits, c.prim2) << c.second;
    }

    BuiltShader flat(
        OnePass("<FLAT_COLOUR>10, 20,300</FLAT_COLOUR><FRAME_BUFFER_MASK>ff, 0, 0, 80</FRAME_BUFFER_MASK>") +
        OnePass("<FLAT_COLOUR>1, 2, 3, 4</FLAT_COLOUR>") + OnePass("<FLAT_COLOUR>1, 2</FLAT_COLOUR>"));
    // Three numbers are a colour with alpha 0x80, four include the alpha, and two are not accepted
    // and leave all zero. Values keep their low byte, so 300 becomes 44.
    const std::uint8_t three[4] = {10, 20, 300 & 0xFF, 0x80}, four[4] = {1, 2, 3, 4}, none[4] = {0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(flat.Pass(0, 0).m_FlatColour, three, 4), 0);
    EXPECT_EQ(std::memcmp(flat.Pass(0, 1).m_FlatColour, four, 4), 0);
    EXPECT_EQ(std::memcmp(flat.Pass(0, 2).m_FlatColour, none, 4), 0);
    EXPECT_TRUE(flat.Pass(0, 0).m_FrameMaskGiven);
    // The mask's bytes are hexadecimal and come lowest first: ff, 0, 0, 80 gives 0x800000FF.
    // Whether a mask was given is kept apart from its value, so a mask of 0 can be told from none.
    EXPECT_EQ(flat.Pass(0, 0).m_FrameMask, 0x800000FFu);
    EXPECT_FALSE(flat.Pass(0, 1).m_FrameMaskGiven);
}

// The RENDERER name of a pass and the GFX_RESOURCE name of the shader are looked up in separate
// tables. Without a name the result is 0.
TEST(ShaderPassTest, RendererAndNodeClassTables) {
    const struct {
        const char* body;
        int renderer, nodeClass;
    } cases[] = {
        {"", 0, 0},
        {"<GFX_RESOURCE>Lit_Tex_Rsm</GFX_RESOURCE><RENDER_PASS><RENDERER>Vu1_TriStrip_Lit_Tex_Fog</RENDERER></"
         "RENDER_PASS>",
         5, 6},
        {"<GFX_RESOURCE>PreLit_Tex_Crowd_Rsm</"
         "GFX_RESOURCE><RENDER_PASS><RENDERER>Vu1_Crowd_TriStrip_PreLit_Tex_Scissor_"
         "Fog_SphereCulling</RENDERER></RENDER_PASS>",
         16, 19},
        {"<GFX_RESOURCE>Teapot_Rsm</GFX_RESOURCE><RENDER_PASS><RENDERER>Vu1_Teapot</RENDERER></RENDER_PASS>", 17, 20},
    };
    for (const auto& c : cases) {
        // A body without a pass gets an empty one, since the checks read the pass at 0, 0.
        BuiltShader s(std::string(c.body) + (std::strstr(c.body, "RENDER_PASS") ? "" : OnePass("")));
        EXPECT_EQ(s.Pass(0, 0).m_Renderer, c.renderer) << c.body;
        EXPECT_EQ(s->m_NodeClass, c.nodeClass) << c.body;
        // Neither TRANSLUCENCY nor a texture: drawn with the opaque half.
        EXPECT_EQ(s->m_TranslucencyFlags, Shader::kOpaque) << c.body;
    }
}

const char kAlphaBlend[] = "<ALPHA_BLEND><FORMULA>C = (( Cs - Cd ) * Fix ) + Cd</FORMULA><FIX>1.0</FIX></ALPHA_BLEND>";
// The formula gives 0x64, and a FIX of 1.0 is 128. Tests below compare against this to tell the
// pass's own write from a restored default.
constexpr std::uint64_t kAlphaOwn = 0x64 | 128ull << 32;

// Each pass writes its own registers first and then the defaults of those that other passes left
// changed. With several passes, the first is built again after the last, since it follows that
// last pass when the next object is drawn.
TEST(ShaderPassTest, LaterPassesRestoreWhatEarlierOnesChanged) {
    // Pass 2 sets nothing: it writes ALPHA_1's default, the rebuilt pass 1
    // its own, and nothing is left for a restore pass.
    BuiltShader two(OnePass(kAlphaBlend) + OnePass(""));
    EXPECT_EQ(PacketWrites(&two.Pass(0, 1)), (std::vector<RegWrite>{{KVO_GS_ALPHA_1, kAlphaDefault}}));
    EXPECT_EQ(PacketWrites(&two.Pass(0, 0)), (std::vector<RegWrite>{{KVO_GS_ALPHA_1, kAlphaOwn}}));
    // Pass 2 has already put ALPHA_1 back, so the stage ends with nothing changed and needs no
    // restore pass.
    EXPECT_EQ(two->m_Stages[0]->m_pRestorePass, nullptr);

    // Pass 2 sets CLAMP_1: pass 1 must undo it for the next object, and the
    // restore pass after the stage does the same.
    BuiltShader clamp(OnePass(kAlphaBlend) + OnePass("<CLAMP><WMS>Clamp</WMS></CLAMP>"));
    EXPECT_EQ(PacketWrites(&clamp.Pass(0, 1)),
              (std::vector<RegWrite>{{KVO_GS_CLAMP_1, 1}, {KVO_GS_ALPHA_1, kAlphaDefault}}));
    // On its first build pass 1 had nothing to undo. The CLAMP_1 write comes from the second
    // build, which sees what pass 2 left.
    EXPECT_EQ(PacketWrites(&clamp.Pass(0, 0)),
              (std::vector<RegWrite>{{KVO_GS_ALPHA_1, kAlphaOwn}, {KVO_GS_CLAMP_1, 0}}));
    EXPECT_EQ(PacketWrites(clamp->m_Stages[0]->m_pRestorePass), (std::vector<RegWrite>{{KVO_GS_CLAMP_1, 0}}));

    // One pass: built once; the restore pass puts back what it set.
    BuiltShader one(OnePass(kAlphaBlend + std::string("<FBA>On</FBA>")));
    // With one pass there is no second build: the next object's pass 1 would write the same
    // registers again anyway.
    EXPECT_EQ(PacketWrites(&one.Pass(0, 0)), (std::vector<RegWrite>{{KVO_GS_ALPHA_1, kAlphaOwn}, {KVO_GS_FBA_1, 1}}));
    EXPECT_EQ(PacketWrites(one->m_Stages[0]->m_pRestorePass),
              (std::vector<RegWrite>{{KVO_GS_ALPHA_1, kAlphaDefault}, {KVO_GS_FBA_1, 0}}));
    // The restore pass comes from no XML element and carries the default primitive flags.
    EXPECT_EQ(one->m_Stages[0]->m_pRestorePass->m_PrimBits, ShaderPass::kDefaultPrim);
}

TEST(ShaderPassTest, ThreePassesBuildPassOneAgainstTheLastPassState) {
    // Each pass changes a different register, so each write below shows which pass set it and
    // which one undid it.
    BuiltShader s(OnePass("<FBA>On</FBA>") + OnePass(kAlphaBlend) + OnePass("<CLAMP><WMT>Clamp</WMT></CLAMP>"));
    ASSERT_EQ(s->m_Stages[0]->m_Passes.size(), 3u);
    // FBA_1 is put back here, directly after the pass that set it. Pass 3 therefore has only
    // ALPHA_1 to undo and does not write FBA_1 again.
    EXPECT_EQ(PacketWrites(&s.Pass(0, 1)), (std::vector<RegWrite>{{KVO_GS_ALPHA_1, kAlphaOwn}, {KVO_GS_FBA_1, 0}}));
    EXPECT_EQ(PacketWrites(&s.Pass(0, 2)),
              (std::vector<RegWrite>{{KVO_GS_CLAMP_1, 4}, {KVO_GS_ALPHA_1, kAlphaDefault}}));
    // Built a second time after pass 3, pass 1 also puts CLAMP_1 back.
    EXPECT_EQ(PacketWrites(&s.Pass(0, 0)), (std::vector<RegWrite>{{KVO_GS_FBA_1, 1}, {KVO_GS_CLAMP_1, 0}}));
    // Of the three registers only CLAMP_1 is still changed after the last pass, so the restore
    // pass writes just that one.
    EXPECT_EQ(PacketWrites(s->m_Stages[0]->m_pRestorePass), (std::vector<RegWrite>{{KVO_GS_CLAMP_1, 0}}));
    // The restore pass left the shared tracker clean for the next stage.
    EXPECT_TRUE(s.m_Tracker.IsClean());
}

// Set notes which pass changed a register and to what. Rewind restarts the scan, and each
// NextReset gives the next register that a different pass has changed, with its default value,
// until it returns false.
TEST(ShaderPassTest, TrackerKeepsTextureRegistersAndSkipsItsOwnPass) {
    GsStateTracker t;
    t.Set(1, KVO_GS_TEX0_1, 0x1234);
    t.Set(1, KVO_GS_ALPHA_1, 0x42);
    EXPECT_FALSE(t.IsClean());
    std::uint64_t reg = 0, value = 0;
    t.Rewind();
    // A pass must not undo what it has just set, so its own tag is skipped and ALPHA_1 stays
    // marked as changed.
    EXPECT_FALSE(t.NextReset(1, &reg, &value));  // its own pass restores nothing
    t.Rewind();
    ASSERT_TRUE(t.NextReset(2, &reg, &value));
    EXPECT_EQ(reg, static_cast<std::uint64_t>(KVO_GS_ALPHA_1));
    EXPECT_EQ(value, kAlphaDefault);
    EXPECT_FALSE(t.NextReset(2, &reg, &value));  // TEX0_1 is never restored
    // Handing out the reset also clears the mark on ALPHA_1. TEX0_1 still has a value but does not
    // count, because it is outside the restoring.
    EXPECT_TRUE(t.IsClean());
    t.Set(300, KVO_GS_FBA_1, 1);  // tags keep the pass's low 8 bits
    // The pass number 300 is stored as 44.
    EXPECT_EQ(t.Find(KVO_GS_FBA_1)->m_PassTag, 300 & 0xFF);
    t.Reset();
    // Reset does not leave the tracker clean. It sets FBA_1's value back to 0 and marks it
    // changed, while TEX0_1 keeps its state of not being restored.
    EXPECT_EQ(t.Find(KVO_GS_FBA_1)->m_State, GsStateTracker::kChanged);
    EXPECT_EQ(t.Find(KVO_GS_FBA_1)->m_Value, 0u);
    EXPECT_EQ(t.Find(KVO_GS_TEX0_1)->m_State, GsStateTracker::kNeverRestored);
}

// Emitters: the draw list's chain is sent to the GS, whose registers show
// what arrived.
class ShaderEmitters : public RenderTest {
protected:
    static constexpr std::uint64_t kDefaultTest = 0x30000 | 0x0001;  // ATE, ZTE, ZTST Always
    static constexpr std::uint64_t kDefaultZbuf = 0x0100000123ull;

    // The list's defaults stand for what the frame would set up. Five registers get a marker value
    // beforehand, so a test can tell a register that was written from one the list did not touch.
    void SetUp() override {
        RenderTest::SetUp();
        m_List.BeginOnDrawHeap();
        m_List.m_DefaultTest = kDefaultTest;
        m_List.m_DefaultZbuf = kDefaultZbuf;
        for (int reg : {KVO_GS_TEST_1, KVO_GS_ZBUF_1, KVO_GS_FRAME_1, KVO_GS_ALPHA_1, KVO_GS_FOGCOL})
            Gs::Instance().WriteRegister(reg, kUntouched);
    }
    // Sends the list and reads the registers back.
    std::uint64_t Send(int reg) {
        // Only the first call ends the list and sends it; later calls just read registers.
        // Everything a test wants to see must be added before its first Send.
        if (m_Handle == nullptr) {
            m_Handle = m_List.End();
            SendChainOnVif1(DmaChainStart(m_Handle));
            EXPECT_TRUE(kvoDmaLastError(KVO_DMA_VIF1).empty()) << kvoDmaLastError(KVO_DMA_VIF1);
        }
        return Gs::Instance().ReadRegister(reg);
    }
    // The FRAME value of the screen buffer being drawn to, which is what the emitters should
    // combine a mask with or put back.
    static std::uint64_t ViewFrame() { return View::m_instance.GetFrameValue(View::m_instance.CurrentBuffer()); }

    static constexpr std::uint64_t kUntouched = 0xDEADull;
    DrawList m_List;
    std::uint8_t* m_Handle = nullptr;
};

// The state added before drawing is the pass's packet, then FRAME with the mask, then TEST and
// ZBUF.
TEST_F(ShaderEmitters, BeforeDrawingThePacketMaskAndTestsArrive) {
    BuiltShader s(OnePass(std::string(kAlphaBlend) +
                          "<FRAME_BUFFER_MASK>0, 0, 0, ff</FRAME_BUFFER_MASK>"
                          "<ALPHA_TEST><STATE>On</STATE><ATST>Greater</ATST><AREF>0.25</AREF>"
                          "</ALPHA_TEST><DEPTH_TEST>AlwaysZWriteOff</DEPTH_TEST>"));
    s.Pass(0, 0).AddGsStateWithFrameMask(m_List);
    EXPECT_EQ(Send(KVO_GS_ALPHA_1), kAlphaOwn);
    // FRAME holds the mask in its upper 32 bits. The lower half must stay that of the current
    // buffer, or the pass would draw somewhere else.
    EXPECT_EQ(Send(KVO_GS_FRAME_1), 0xFF000000ull << 32 | (ViewFrame() & 0xFFFFFFFF));
    // Greater is 6, and an AREF of 0.25 gives 32. AlwaysZWriteOff keeps the depth test enabled
    // with "always", which is the 1 at bit 17.
    EXPECT_EQ(Send(KVO_GS_TEST_1), 1 | 6 << 1 | 32 << 4 | 1 << 16 | 1 << 17);
    EXPECT_EQ(Send(KVO_GS_ZBUF_1), kDefaultZbuf | 1ull << 32);
}

// The call after drawing writes no state of the pass itself. It puts back the registers the pass
// has changed: fog colour, frame, and TEST with ZBUF.
TEST_F(ShaderEmitters, AfterDrawingFogFrameAndTestsGoBack) {
    SetFogColour(12, 34, 56, 0x80);
    BuiltShader s(
        OnePass("<DEPTH_CUE><FAR_COLOUR>0.0, 1.0, 0.0, 1.0</FAR_COLOUR></DEPTH_CUE>"
                "<FRAME_BUFFER_MASK>ff, ff, ff, ff</FRAME_BUFFER_MASK><DEPTH_TEST>Never</DEPTH_TEST>"));
    s.Pass(0, 0).AddGsStateWithTestAndZBuffer(m_List);
    // The scene's fog colour comes back, not a fixed default and not the green of the pass. The
    // 0x80 is not part of this register value.
    EXPECT_EQ(Send(KVO_GS_FOGCOL), 12u | 34u << 8 | 56u << 16);
    EXPECT_EQ(Send(KVO_GS_FRAME_1), ViewFrame());
    EXPECT_EQ(Send(KVO_GS_TEST_1), kDefaultTest);
    EXPECT_EQ(Send(KVO_GS_ZBUF_1), kDefaultZbuf);
    // The fog colour is global, so it is set to black again for the tests that follow.
    SetFogColour(0, 0, 0, 0x80);
}

TEST_F(ShaderEmitters, InsideARenderTargetTheMaskAndItsRestoreKeepTheTargetsFrame) {
    // A pass drawn from a render target's draw call-back writes into the
    // target, not the screen; once the screen's layer resumes, the screen.
    RenderTarget target("masked", 32, 32, KVO_GS_PSMCT32, 0, false);
    VramArena arena{0x300000, 0x300000, 0x3F0000, 0x300000};
    // The target must have its place in video memory before its frame value can be compared.
    target.PlaceInArena(arena);
    ASSERT_TRUE(target.IsPlaced());
    BuiltShader s(OnePass("<FRAME_BUFFER_MASK>0, 0, 0, ff</FRAME_BUFFER_MASK>"));
    // The call-back is a plain function with a user pointer, so this carries the pass in and the
    // observed frame value out.
    struct Drawing {
        ShaderPass* pass;
        std::uint64_t masked = 0;
    } drawing{&s.Pass(0, 0)};
    target.SetDrawCallback(
        [](void* user, RenderTarget&, DrawList& list, TextureList*) {
            auto* d = static_cast<Drawing*>(user);
            d->pass->AddGsStateWithFrameMask(list);
            // Taken between the two emitters, while the mask is in force. The list's current frame
            // must still be the target's plain value, since that is what the second emitter puts
            // back.
            d->masked = list.CurrentFrameValue();
            d->pass->AddGsStateWithTestAndZBuffer(list);
        },
        &drawing);
    // Runs the call-back inside the target's own layer and then returns to the screen's.
    target.AddDrawPackets(m_List, nullptr);
    const std::uint64_t frame = target.m_Buffer.GetFrameValue(0);
    EXPECT_EQ(drawing.masked, frame);
    EXPECT_EQ(m_List.CurrentFrameValue(), ViewFrame());
    std::vector<std::uint64_t> frames;
    // The chain is decoded here instead of sent, because the GS would only show the last FRAME
    // write and the order of them is what counts.
    m_Handle = m_List.End();
    for (const RegWrite& w : ChainRegisterWrites(DmaChainStart(m_Handle)))
        if (w.reg == KVO_GS_FRAME_1) frames.push_back(w.value);
    // The mask on the target's frame, then the target's frame back.
    const std::uint64_t mask = 0xFF000000ull << 32 | (frame & 0xFFFFFFFF);
    const auto at = std::find(frames.begin(), frames.end(), mask);
    // Both iterators are checked before they are used: the masked write must exist and another
    // must follow it.
    ASSERT_NE(at, frames.end());
    ASSERT_NE(at + 1, frames.end());
    EXPECT_EQ(*(at + 1), frame);
    EXPECT_EQ(frames.back(), ViewFrame());
}

// A shader that is both opaque and semi-transparent is drawn in both halves, with an alpha test
// that gives each pixel to one of them. 0x5060B passes alpha of 96 and more in the opaque half,
// 0x50605 passes alpha below 96 in the translucent half. Both use depth test greater-or-equal.
TEST_F(ShaderEmitters, OpaqueAndSemiTransparentShadersCutOutByHalf) {
    BuiltShader both(OnePass("<TRANSLUCENCY><TYPE>Opaque</TYPE><TYPE>SemiTrans</TYPE></TRANSLUCENCY>"));
    ShaderPass& pass = both.Pass(0, 0);
    EXPECT_EQ(pass.m_pPacket, nullptr);
    // No test is given in the XML. The two TYPE entries alone make the pass need TEST and ZBUF.
    EXPECT_TRUE(pass.m_NeedsTestAndZBuffer);
    // The list's current half picks the value, so the same pass object gives both without being
    // rebuilt.
    m_List.m_TranslucentPass = 1;
    EXPECT_EQ(pass.TestValue(m_List), 0x50605u);
    m_List.m_TranslucentPass = 0;
    pass.AddGsStateWithFrameMask(m_List);
    EXPECT_EQ(Send(KVO_GS_TEST_1), 0x5060Bu);
    EXPECT_EQ(Send(KVO_GS_ZBUF_1), kDefaultZbuf);
    // No mask was given, so FRAME is left alone and still has the marker.
    EXPECT_EQ(Send(KVO_GS_FRAME_1), kUntouched);
}

TEST_F(ShaderEmitters, APassWithNothingToSayAddsNothing) {
    BuiltShader plain(OnePass("<TRANSLUCENCY><TYPE>Opaque</TYPE></TRANSLUCENCY>"));
    // The size is compared before and after, which would also show a tag without any data behind
    // it.
    const std::uint32_t before = m_List.BytesUsed();
    plain.Pass(0, 0).AddGsStateWithFrameMask(m_List);
    plain.Pass(0, 0).AddGsStateWithTestAndZBuffer(m_List);
    plain.Pass(0, 0).AddGsStateRef(m_List);
    EXPECT_EQ(m_List.BytesUsed(), before);

    BuiltShader blend(OnePass(kAlphaBlend));
    blend.Pass(0, 0).AddGsStateRef(m_List);
    // The packet itself is not copied: 16 bytes are the tag that refers to it, 32 the tag and the
    // closing GIF tag behind it. The pass must therefore stay alive until the list has been sent.
    EXPECT_EQ(m_List.BytesUsed(), before + 16 + 32);  // the REF tag, a CNT with the closing tag
    EXPECT_EQ(Send(KVO_GS_ALPHA_1), kAlphaOwn);
    EXPECT_EQ(Send(KVO_GS_TEST_1), kUntouched);
}

// These variants unpack the same register blocks into VU1 memory instead of sending them straight
// to the GS. They return the number of bytes taken there, so the caller knows where free memory
// begins.
TEST_F(ShaderEmitters, Vu1VariantsUnpackTheRegisterBlocks) {
    BuiltShader s(OnePass(std::string(kAlphaBlend) + "<DEPTH_TEST>Greater</DEPTH_TEST>"));
    const ShaderPass& pass = s.Pass(0, 0);
    // Kept before the call, so that the two DMA tags it writes can be read back from here.
    const std::uint8_t* at = m_List.m_pWrite;
    // The packet's GIF tag and one write, then TEST/ZBUF (3) and the closing tag.
    EXPECT_EQ(pass.AddGsStateWithFrameMaskToVu1(m_List, 100, 1), (2 + 4) * 16);
    std::uint32_t ref[4], cnt[4];
    std::memcpy(ref, at, 16);
    std::memcpy(cnt, at + 16, 16);
    EXPECT_EQ(ref[0] & 0xFFFF, 2u);
    // The reference starts 16 bytes into the packet, behind its own VIF codes, since the unpack
    // code in the tag takes their place.
    EXPECT_EQ(ref[1], DmaAddressOf(pass.m_pPacket + 16));
    EXPECT_EQ(ref[3], VifUnpackV4_32(2, 100));
    EXPECT_EQ(cnt[0] & 0xFFFF, 4u);
    EXPECT_EQ(cnt[2], kVifStcycl11);
    // The second block starts at 102, directly after the two quadwords unpacked at 100, so the GIF
    // tag and its data follow each other without a gap.
    EXPECT_EQ(cnt[3], VifUnpackV4_32(4, 102));
    // The pass changes neither fog nor frame, so only the three quadwords for TEST and ZBUF are
    // added.
    EXPECT_EQ(pass.AddGsStateWithTestAndZBufferToVu1(m_List, 200, 0), 3 * 16);
}

// Passes bind the texture manager's textures: the registered texture or a
// variant of it with the pass's settings, or, for a file that cannot be
// read, the placeholder.
class ShaderTextures : public RenderTest {
protected:
    // The texture manager is set up after the base fixture, and one 8 by 8 picture is registered
    // as "Ball". Its transparency kind is set because a shader without TRANSLUCENCY takes it over.
    void SetUp() override {
        RenderTest::SetUp();
        TexManager::Init(0x200000, 0x300000, 0x100000);
        auto* image = new BitMap;
        image->m_Width = image->m_Height = 8;
        image->m_PixelFormat = KVO_GS_PSMCT32;
        image->m_TransparencyKind = Shader::kSemiTrans;
        image->AllocateTextureData();
        m_Ball = TexManager::AddTex(image, "Ball", Texture::kStreamed, Texture::kStreamed, nullptr, false);
    }
    void TearDown() override {
        // The textures go before the base fixture is taken down, the reverse of the order in
        // SetUp.
        TexManager::RemoveAllTextures();
        RenderTest::TearDown();
    }
    int m_Ball = -1;
};

TEST_F(ShaderTextures, PassesTakeTheTextureOrAVariantWithTheirSettings) {
    const std::string nearest = "<FILTER><MAG_FILTER>Nearest</MAG_FILTER></FILTER>";
    // The three shaders name the same picture in different ways: with a backslash, with a slash
    // and capitals, and without a directory. All must reach the registered Ball, so the directory
    // and the case are ignored in the lookup.
    BuiltShader own(OnePass("<TEXTURE><LOAD_FILE>balls\\Ball</LOAD_FILE></TEXTURE>"));
    BuiltShader sharp(OnePass("<TEXTURE><LOAD_FILE>balls/BALL</LOAD_FILE>" + nearest +
                              "<STREAMING_CONTEXT>CONTEXT2</STREAMING_CONTEXT></TEXTURE>"));
    BuiltShader again(OnePass("<TEXTURE><LOAD_FILE>ball</LOAD_FILE>" + nearest + "</TEXTURE>"));
    Texture* first = TexManager::GetTexture(m_Ball);
    // The default settings are the texture's own.
    EXPECT_EQ(own.Pass(0, 0).m_pTexture, first);
    // The name loses its directory but keeps its spelling, while the path keeps the separator as
    // written behind "dir/".
    EXPECT_EQ(own.Pass(0, 0).m_TextureName, "Ball");
    EXPECT_EQ(own.Pass(0, 0).m_TexturePath, "dir/balls\\Ball");
    // Other settings make one variant, shared by the next pass that asks.
    Texture* variant = sharp.Pass(0, 0).m_pTexture;
    ASSERT_NE(variant, nullptr);
    EXPECT_NE(variant, first);
    EXPECT_EQ(again.Pass(0, 0).m_pTexture, variant);
    // A variant is identified by the base texture and the pass's TEX1 and TEX0 bits. Filling these
    // in by hand finds the same object that the passes share.
    ShaderTexEnvAttribs env;
    env.m_Tex1 = sharp.Pass(0, 0).m_Tex1Bits;
    env.m_Tex0 = sharp.Pass(0, 0).m_Tex0Bits;
    EXPECT_EQ(TexManager::FindTexVariant(m_Ball, &env), variant);
    // The second context is kept once given.
    EXPECT_EQ(variant->m_StreamingArea, 1);
    // The context belongs to the variant alone. The later pass that names none leaves it at 1, and
    // the registered texture stays at 0.
    EXPECT_EQ(first->m_StreamingArea, 0);
    // Without TRANSLUCENCY the shader takes the picture's.
    EXPECT_EQ(own->m_TranslucencyFlags, Shader::kSemiTrans);

    // A picture that cannot be read draws as the placeholder.
    BuiltShader missing(OnePass("<TEXTURE><LOAD_FILE>nowhere/none.pim</LOAD_FILE></TEXTURE>"));
    // A pass that names a file gets a texture object even when the file cannot be read, either the
    // placeholder or a texture without a picture.
    const Texture* none = missing.Pass(0, 0).m_pTexture;
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none == TexManager::GetPlaceholder() || !none->HasPicture());
}

}  // namespace
