/*
 * Turns the XML description of one drawing pass into GS register writes and appends them to draw
 * lists. Construction collects the fixed writes in a Builder, and Finish adds the registers to be
 * reset after earlier passes and copies the result to a packet that lists refer to by address.
 * Frame mask, alpha test and depth settings depend on the list, so they are written into it at
 * each use. The AddGsState methods send all this straight to the GIF or unpack it into VU1 memory;
 * the TestAndZBuffer pair puts the list's defaults back after drawing.
 */
#include "render/shaders/ShaderPass.h"


#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlNode.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/scene/FogSettings.h"
#include "render/shaders/GsStateTracker.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderXml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using ShaderXml::Child;
using ShaderXml::ChildText;
using ShaderXml::Is;
using ShaderXml::Lookup;

namespace {

// A pass writes at most four registers of its own and restores at most the
// three tracked ones it does not write.
constexpr int kMaxPacketQuadwords = 16;

// memcpy lets the packet bytes be written as wider words without breaking aliasing or alignment
// rules.
void Store64(std::uint8_t* at, std::uint64_t v) { std::memcpy(at, &v, 8); }
void Store32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }

// The integer part of value x 128 as an 8-bit GS fraction (1.0 is 128).
std::uint64_t Fraction128(float value) {
    const float scaled = value * 128.0f;
    // Written as a negated comparison so that NaN also gives 0. 0.5 gives 64, and 2.0 would be 256
    // and is held at 255.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::uint64_t>(scaled);
}

// Here 1.0 is 255, not 128 as in Fraction128. The fraction is cut off, so 0.5 gives 127.
std::uint64_t ColourByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : static_cast<std::uint64_t>(scaled);
}

// Integers of the file, read without overflow (out-of-range text saturates).
long TextInt(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }

// Up to n comma-separated numbers of a value such as "1, 2, 3"; the count
// read. Read with strtol/strtof, so that text out of range saturates.
template <typename T, typename Parse>
int ReadList(const char* text, T* out, int n, Parse parse) {
    // Stops at the first thing that is not a number or not followed by a comma: "1 2" and "1,,2"
    // both give a count of 1. Entries past the count keep what the caller put there, which is how
    // callers supply defaults.
    int count = 0;
    while (text && count < n) {
        char* end = nullptr;
        const T v = parse(text, &end);
        if (end == text) break;
        out[count++] = v;
        text = end;
        while (*text == ' ' || *text == '\t') ++text;
        if (*text != ',') break;
        ++text;
    }
    return count;
}
int ReadInts(const char* text, long* out, int n, int base = 10) {
    return ReadList(text, out, n, [base](const char* t, char** e) { return std::strtol(t, e, base); });
}
int ReadFloats(const char* text, float* out, int n) {
    return ReadList(text, out, n, [](const char* t, char** e) { return std::strtof(t, e); });
}

// K: the integer part of value x 16, in the 12 bits of TEX1's K field.
std::uint64_t LodK(float value) {
    // The cast cuts toward zero and the mask keeps negatives in two's complement: 1.5 becomes 24,
    // or 0x018, and -11 becomes -176, or 0xF50. The range check comes first because converting NaN
    // or a huge float to an integer is undefined.
    const float scaled = value * 16.0f;
    if (!(scaled > -1.0e9f && scaled < 1.0e9f)) return 0;  // NaN or far out of range
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)) & 0xFFF;
}


constexpr std::uint64_t kTestBitsAlpha = 0x3FFF;      // ATE, ATST, AREF, AFAIL
constexpr std::uint64_t kTestBitsDestAlpha = 0xC000;  // DATE, DATM
constexpr std::uint64_t kTestBitsDepth = 0x70000;     // ZTE, ZTST
constexpr std::uint64_t kZbufZmsk = 1ull << 32;

// Opaque and semi-transparent at once: the cut-out test of the two halves
// of a node list (ATE, AREF 0x60, ZTE, ZTST GreaterEqual; alpha Less in the
// translucent half, GreaterEqual in the opaque one).
constexpr std::uint64_t kTestTranslucentHalf = 0x50605;
// The two values differ only in the low digit: 0x5 is ATE plus Less (2) shifted up by one, 0xB is
// ATE plus GreaterEqual (5) shifted up by one. Together the halves draw each pixel once.
constexpr std::uint64_t kTestOpaqueHalf = 0x5060B;

}  // namespace

// The packet being built: the header quadword, the GIF tag, the writes.
class ShaderPass::Builder {
public:
    // The first two quadwords are left for the VIF header and the GIF tag that Finish fills in, so
    // the third write lands at byte 64. Each write is an address-and-data pair: the value in the
    // low eight bytes, the register number in the high eight.
    void Add(int reg, std::uint64_t value) {
        if (m_Writes >= kMaxPacketQuadwords - 2) return;  // cannot happen: see kMaxPacketQuadwords
        std::uint8_t* at = m_Data + (2 + m_Writes) * 16;
        Store64(at, value);
        Store64(at + 8, static_cast<std::uint64_t>(reg));
        ++m_Writes;
    }
    int m_Writes = 0;
    alignas(16) std::uint8_t m_Data[kMaxPacketQuadwords * 16] = {};
};

ShaderPass::ShaderPass(Shader* shader, const XmlNode* element, const char* directory, GsStateTracker& tracker,
                       int passNumber, const char* textureName)
    : m_pShader(shader) {
    Builder out;
    // The element is read first so that the tracker knows what this pass writes before Finish asks
    // it what is left to reset.
    ReadElement(element, directory, tracker, passNumber, textureName, out);
    Finish(tracker, passNumber, out);
}

// A pass without an element writes nothing of its own; its packet holds just the resets the
// tracker asks for, if any.
ShaderPass::ShaderPass(Shader* shader, GsStateTracker& tracker, int passNumber) : m_pShader(shader) {
    Builder out;
    Finish(tracker, passNumber, out);
}

// Draw lists refer to the packet by address, so a pass must outlive the sending of any list it was
// added to.
ShaderPass::~ShaderPass() { Free(m_pPacket); }

void ShaderPass::ReadElement(const XmlNode* e, const char* directory, GsStateTracker& tracker, int passNumber,
                             const char* textureName, Builder& out) {
    static const char* const kRenderers[] = {"None",
                                             "Vu1_TriStrip_PreLit_Scissor_Fog",
                                             "Vu1_TriStrip_PreLit_Tex_BackFace_Fog",
                                             "Vu1_TriStrip_PreLit_Tex_Scissor_Fog",
                                             "Vu1_TriStrip_PreLit_Tex_Scissor_Fog_SphereCulling",
                                             "Vu1_TriStrip_Lit_Tex_Fog",
                                             "Vu1_TriStrip_PreLit_Tex_1stPass_Fog",
                                             "Vu1_TriStrip_PreLit_Tex_2ndPass_ViewNormEnvMap_Fog",
                                             "Vu1_TriStrip_PreLit_Tex_2ndPass_SphereEnvMap_Fog",
                                             "Vu1_TriStrip_PreLit_Tex_2ndPass_PlanarRefMap_Fog",
                                             "Vu1_TriStrip_Lit_Tex_1stPass_Fog",
                                             "Vu1_TriStrip_Lit_Tex_2ndPass_Non_Proc",
                                             "Vu1_TriStrip_Lit_Tex_2ndPass_ViewNormEnvMap_Fog",
                                             "Vu1_TriStrip_Lit_Tex_2ndPass_Shadow",
                                             "Vu1_TriStrip_Lit_Tex_3rdPass_Shine",
                                             "Vu1_TriStrip_PreLit_Tex_Scissor_Layers",
                                             "Vu1_Crowd_TriStrip_PreLit_Tex_Scissor_Fog_SphereCulling"};
    // The position in the table is the number stored, so reordering the names would change the
    // renderer chosen. The 17 lies one past the last entry, apart from the number of any listed
    // renderer.
    if (const XmlNode* r = Child(e, "RENDERER"))
        m_Renderer = static_cast<std::uint8_t>(Lookup(r->NodeStringValue(), kRenderers, 17));

    if (const XmlNode* t = Child(e, "TEXTURE")) ReadTexture(t, directory, textureName);

    if (const XmlNode* c = Child(e, "CLAMP")) {
        static const char* const kWrap[] = {"Repeat", "Clamp", "Region_Clamp", "Region_Repeat"};
        const int wms = Lookup(ChildText(c, "WMS"), kWrap, 0);
        const int wmt = Lookup(ChildText(c, "WMT"), kWrap, 0);
        std::uint64_t v = static_cast<std::uint64_t>(wms) | static_cast<std::uint64_t>(wmt) << 2;
        // Each limit is cut to the ten bits of its field, and is used just for the region modes, 2
        // and 3. Region_Clamp in WMS with MIN_U 8 and MAX_U 63, and Repeat in WMT, gives 2 | 0x80
        // | 0xFC000 = 0xFC082.
        auto limit = [&](const char* name) { return static_cast<std::uint64_t>(TextInt(ChildText(c, name)) & 0x3FF); };
        if (wms >= 2) v |= limit("MIN_U") << 4 | limit("MAX_U") << 14;
        if (wmt >= 2) v |= limit("MIN_V") << 24 | limit("MAX_V") << 34;
        out.Add(KVO_GS_CLAMP_1, v);
        // The tracker gets the same value as the packet, so that a later pass which does not set
        // the register can reset it.
        tracker.Set(passNumber, KVO_GS_CLAMP_1, v);
    }

    if (const XmlNode* a = Child(e, "ALPHA_BLEND")) {
        char op[4][4] = {};
        // Operands are read up to the next blank, so the spaces around them matter. "Cv = (( Cs -
        // Cd ) * As ) + Cd" gives the indices 0, 1, 0, 1 and the value 1 << 2 | 1 << 6 = 0x44.
        // Three characters and the terminator fill each op entry.
        if (const char* formula = ChildText(a, "FORMULA"))
            std::sscanf(formula, "%*s = (( %3s - %3s ) * %3s ) + %3s", op[0], op[1], op[2], op[3]);
        static const char* const kColour[] = {"Cs", "Cd", "0"};
        static const char* const kFactor[] = {"As", "Ad", "Fix"};
        const int third = Lookup(op[2], kFactor, 0);
        std::uint64_t v = static_cast<std::uint64_t>(Lookup(op[0], kColour, 0)) |
                          static_cast<std::uint64_t>(Lookup(op[1], kColour, 0)) << 2 |
                          static_cast<std::uint64_t>(third) << 4 |
                          static_cast<std::uint64_t>(Lookup(op[3], kColour, 0)) << 6;
        if (third == 2) {
            // Without a FIX element the factor is 0x40, which is 0.5 on the scale where 128 is
            // one.
            const XmlNode* fix = Child(a, "FIX");
            v |= (fix ? Fraction128(fix->NodeFloatValue()) : 0x40) << 32;
        }
        out.Add(KVO_GS_ALPHA_1, v);
        tracker.Set(passNumber, KVO_GS_ALPHA_1, v);
    }

    if (const XmlNode* d = Child(e, "DEPTH_CUE")) {
        if (const char* far = ChildText(d, "FAR_COLOUR")) {
            float c[4] = {0, 0, 0, 1.0f};
            // Three components are required; a fourth is read but not used. "1, 0.5, 0" packs to
            // 255 | 127 << 8 = 0x7FFF.
            if (ReadFloats(far, c, 4) >= 3) {
                out.Add(KVO_GS_FOGCOL, ColourByte(c[0]) | ColourByte(c[1]) << 8 | ColourByte(c[2]) << 16);
                // Fog colour is not given to the tracker. This flag makes AppendRestores write the
                // global fog colour back instead.
                m_OwnFogColour = true;
            }
        }
    }

    if (const XmlNode* f = Child(e, "FBA")) {
        const std::uint64_t v = Is(f->NodeStringValue(), "On") ? 1 : 0;
        out.Add(KVO_GS_FBA_1, v);
        tracker.Set(passNumber, KVO_GS_FBA_1, v);
    }

    if (const char* flat = ChildText(e, "FLAT_COLOUR")) {
        long c[4] = {0, 0, 0, 0x80};
        // With three numbers alpha stays 0x80; with fewer the flat colour is left as it was. Each
        // number keeps its low byte, so 256 becomes 0.
        if (ReadInts(flat, c, 4) >= 3)
            for (int i = 0; i < 4; ++i) m_FlatColour[i] = static_cast<std::uint8_t>(c[i]);
    }

    if (const XmlNode* a = Child(e, "ALPHA_TEST")) {
        // Set whatever the STATE: a test that is not "On" leaves the alpha bits zero, and
        // TestValue then turns the list's own alpha test off for this pass.
        m_AlphaTest = true;
        m_TestBits &= ~kTestBitsAlpha;
        if (Is(ChildText(a, "STATE"), "On")) {
            static const char* const kTests[] = {"Never", "Always",       "Less",    "LessEqual",
                                                 "Equal", "GreaterEqual", "Greater", "NotEqual"};
            static const char* const kFail[] = {"Keep", "FbOnly", "ZbOnly", "RgbOnly"};
            const XmlNode* aref = Child(a, "AREF");
            // GreaterEqual with AREF 0.5 and Keep gives 1 | 5 << 1 | 64 << 4 = 0x40B. A missing
            // AREF compares against 0.
            m_TestBits |= 1 | static_cast<std::uint64_t>(Lookup(ChildText(a, "ATST"), kTests, 0)) << 1 |
                          (aref ? Fraction128(aref->NodeFloatValue()) : 0) << 4 |
                          static_cast<std::uint64_t>(Lookup(ChildText(a, "AFAIL"), kFail, 0)) << 12;
        }
    }

    if (const XmlNode* d = Child(e, "DEST_ALPHA_TEST")) {
        m_TestBits &= ~kTestBitsDestAlpha;
        // Unlike ALPHA_TEST, a state other than "On" leaves the flag false, so the list's default
        // destination test stays in force.
        m_DestAlphaTest = Is(ChildText(d, "STATE"), "On");
        if (m_DestAlphaTest) m_TestBits |= 1ull << 14 | (Is(ChildText(d, "MODE"), "Pass1") ? 1ull << 15 : 0);
    }

    if (const XmlNode* d = Child(e, "DEPTH_TEST")) {
        struct DepthMode {
            const char* name;
            std::uint64_t ztst, zmsk;
        };
        // Each name stands for a depth comparison and a write mask, where 1 stops depth writes.
        // "Off" keeps the test enabled but lets every pixel pass without writing depth.
        static const DepthMode kModes[] = {{"Never", 0, 0},
                                           {"Always", 1, 0},
                                           {"GreaterEqual", 2, 0},
                                           {"Greater", 3, 0},
                                           {"AlwaysZWriteOff", 1, 1},
                                           {"GreaterEqualZWriteOff", 2, 1},
                                           {"GreaterZWriteOff", 3, 1},
                                           {"Off", 1, 1}};
        m_TestBits |= 1ull << 16;
        const char* value = d->NodeStringValue();
        for (int i = 7; i >= 0; --i)
            if (Is(value, kModes[i].name)) {
                // GreaterEqualZWriteOff gives 1 << 16 | 2 << 17 = 0x50000 in the depth bits of
                // TEST and sets bit 32 of ZBUF. An unlisted name leaves m_DepthTest as it was.
                m_TestBits = (m_TestBits & ~(3ull << 17)) | kModes[i].ztst << 17;
                m_ZbufBits = (m_ZbufBits & ~kZbufZmsk) | kModes[i].zmsk << 32;
                m_DepthTest = true;
                break;
            }
    }

    if (const char* mask = ChildText(e, "FRAME_BUFFER_MASK")) {
        long b[4] = {0, 0, 0, 0};
        // The numbers are hexadecimal, lowest byte first: "FF, 0, 0, 80" gives 0x800000FF. Missing
        // ones stay 0, and the GS protects the bits that are set, so a missing byte is written
        // normally.
        ReadInts(mask, b, 4, 16);
        m_FrameMask =
            static_cast<std::uint32_t>((b[3] & 0xFF) << 24 | (b[2] & 0xFF) << 16 | (b[1] & 0xFF) << 8 | (b[0] & 0xFF));
        m_FrameMaskGiven = true;
    }

    if (const XmlNode* p = Child(e, "PRIM_FLAGS")) {
        static const char* const kPrims[] = {"Point",          "Line",         "Line_Strip", "Triangle",
                                             "Triangle_Strip", "Triangle_Fan", "Sprite"};
        // TME, FGE and ABE count as on when left out, while AA1 and FST must be named. An empty
        // PRIM_FLAGS therefore gives a Gouraud, textured, fogged, blended triangle strip: 4 | 8 |
        // 0x10 | 0x20 | 0x40 = 0x7C.
        auto onOrAbsent = [&](const char* name) {
            const char* v = ChildText(p, name);
            return v == nullptr || Is(v, "On");
        };
        const char* prim = ChildText(p, "PRIM");
        std::uint16_t bits = static_cast<std::uint16_t>(prim ? Lookup(prim, kPrims, 0) : 4);
        if (Is(ChildText(p, "DRAW_CONTEXT"), "Context2")) bits |= 1 << 9;
        const char* iip = ChildText(p, "IIP");
        if (iip == nullptr || Is(iip, "Gouraud_Shading")) bits |= 1 << 3;
        if (onOrAbsent("TME")) bits |= 1 << 4;
        if (onOrAbsent("FGE")) bits |= 1 << 5;
        if (onOrAbsent("ABE")) bits |= 1 << 6;
        if (Is(ChildText(p, "AA1"), "On")) bits |= 1 << 7;
        if (Is(ChildText(p, "FST"), "UV")) bits |= 1 << 8;
        m_PrimBits = bits;
    }
    // Later passes draw over the first: always blended, never antialiased.
    if (passNumber != 1) m_PrimBits = static_cast<std::uint16_t>((m_PrimBits | 1 << 6) & ~(1 << 7));
}

// Filter and texture function bits are worked out before the name, because BindTexture uses them
// to choose the variant of the picture.
void ShaderPass::ReadTexture(const XmlNode* t, const char* directory, const char* textureName) {
    if (const XmlNode* f = Child(t, "FILTER")) {
        static const char* const kMag[] = {"Nearest", "Linear"};
        static const char* const kMin[] = {"Nearest",
                                           "Linear",
                                           "Nearest_Mipmap_Nearest",
                                           "Nearest_Mipmap_Linear",
                                           "Linear_Mipmap_Nearest",
                                           "Linear_Mipmap_Linear"};
        // Linear with Linear_Mipmap_Linear gives 1 << 5 | 5 << 6 = 0x160. Without a K element the
        // field gets 0xF50, the value LodK gives for -11.
        std::uint64_t v = static_cast<std::uint64_t>(Lookup(ChildText(f, "MAG_FILTER"), kMag, 0)) << 5 |
                          static_cast<std::uint64_t>(Lookup(ChildText(f, "MIN_FILTER"), kMin, 0)) << 6;
        v |= static_cast<std::uint64_t>(TextInt(ChildText(f, "L")) & 3) << 19;
        const XmlNode* k = Child(f, "K");
        const std::uint64_t kBits = k ? LodK(k->NodeFloatValue()) : 0xF50;
        m_Tex1Bits = v | kBits << 32;
    }
    {
        static const char* const kTcc[] = {"Rgb", "Rgba"};
        static const char* const kTfx[] = {"Modulate", "Decal", "Highlight", "Highlight2"};
        const char* tcc = ChildText(t, "TCC");
        // A missing TCC means Rgba, so the texture's alpha is used unless the file says Rgb.
        const std::uint64_t tccBit = tcc ? static_cast<std::uint64_t>(Lookup(tcc, kTcc, 0)) : 1;
        m_Tex0Bits = tccBit << 34 | static_cast<std::uint64_t>(Lookup(ChildText(t, "TFX"), kTfx, 0)) << 35;
    }

    const std::string dir = directory ? directory : "";
    // A file named in the element wins over the caller's textureName.
    if (const char* file = ChildText(t, "LOAD_FILE"); file && *file) {
        const char* slash = std::strrchr(file, '/');
        const char* back = std::strrchr(file, '\\');
        // The later separator of either kind ends the folder part. Directory "data" with
        // "walls/brick.pim" gives the name "brick.pim" and the path "data/walls/brick.pim"; the
        // texture manager is then asked for the bare name.
        const char* base = slash > back ? slash : back;
        m_TextureName = base ? base + 1 : file;
        m_TexturePath = dir + "/" + file;
    } else if (textureName && *textureName) {
        m_TextureName = textureName;
        m_TexturePath = dir + "/" + textureName;
    } else {
        return;  // nothing names a texture: the pass draws without one
    }
    // A leading plus sign replaces both name and path and fixes the streaming mode, so
    // STREAMING_MODE is not read. An empty name, from text ending in a slash, reads its terminator
    // here and takes the other branch.
    if (m_TextureName[0] == '+') {
        m_TextureName = "ShaderOverrideTex.pim";
        m_TexturePath = "\\resources\\/" + m_TextureName;
        m_StreamingMode = 1;
    } else {
        const char* mode = ChildText(t, "STREAMING_MODE");
        m_StreamingMode = Is(mode, "PATH2") ? 2 : Is(mode, "PATH3") ? 1 : 0;
    }
    m_StreamingContext = Is(ChildText(t, "STREAMING_CONTEXT"), "CONTEXT2") ? 1 : 0;
    BindTexture();
}

void ShaderPass::BindTexture() {
    ShaderTexEnvAttribs env;
    env.m_Tex1 = m_Tex1Bits;
    env.m_Tex0 = m_Tex0Bits;
    const char* name = m_TextureName.c_str();
    const int id = TexManager::GetTexId(name);
    if (id == -1) {
        // A missing file is merely reported; the load below is still tried.
        if (!m_TexturePath.empty() && Exists(m_TexturePath.c_str()) == 0) {
            // Named as the pack names it: one "/" between folders.
            std::string shown;
            for (char c : m_TexturePath) {
                const char d = c == '\\' ? '/' : c;
                // Drops leading and doubled separators: "\resources\/ShaderOverrideTex.pim" is
                // shown as "resources/ShaderOverrideTex.pim".
                if (d == '/' && (shown.empty() || shown.back() == '/')) continue;
                shown += d;
            }
            kvoPrintf("shader %s: no picture %s\n", m_pShader ? m_pShader->GetName() : "?", shown.c_str());
        }
        const auto mode = static_cast<Texture::StreamingClassification>(m_StreamingMode);
        m_pTexture =
            TexManager::GetTexture(TexManager::LoadNamedTexture(m_TexturePath.c_str(), name, mode, mode, &env, 0));
    } else {
        // The picture is already loaded, so look for a variant with the same register bits and add
        // one if there is none. Passes with equal settings can thus share a variant.
        m_pTexture = TexManager::FindTexVariant(id, &env);
        if (m_pTexture == nullptr) m_pTexture = TexManager::AddTexVariant(id, &env);
    }
    if (m_pTexture == nullptr) {
        // A picture that could not be read draws as the placeholder.
        m_pTexture = TexManager::GetNamedTexture(name);
        // Leaves before the streaming area is set, so this pass does not change the placeholder's.
        return;
    }
    // Textures can be shared between passes. Once one has put a texture in area 1, a later pass
    // with area 0 does not move it back.
    if (m_pTexture->m_StreamingArea != 1) m_pTexture->m_StreamingArea = m_StreamingContext;
}

std::uint8_t ShaderPass::TextureTransparencyKind() const {
    return m_pTexture && m_pTexture->m_pImage ? m_pTexture->m_pImage->m_TransparencyKind : 0;
}

int ShaderPass::TextureIdOf(const char* name) { return TexManager::GetTexId(name); }

// Lays out the packet as a VIF header, a GIF tag and the writes. Three writes give n = 4: DIRECT
// covers four quadwords, the GIF tag announces three, and the packet takes 80 bytes, or five
// quadwords.
void ShaderPass::Finish(GsStateTracker& tracker, int passNumber, Builder& out) {
    std::uint64_t reg, value;
    // The tracker is shared by the passes, so its walk over the registers must start again for
    // each one.
    tracker.Rewind();
    while (tracker.NextReset(passNumber, &reg, &value)) out.Add(static_cast<int>(reg), value);
    if (out.m_Writes == 0) return;  // nothing to write: no packet
    const auto n = static_cast<std::uint32_t>(out.m_Writes + 1);
    Store32(out.m_Data + 0, kVifNop);
    Store32(out.m_Data + 4, kVifNop);
    // FLUSH waits until VU1 and its drawing are done before the registers change. DIRECT sits in
    // the last word so that its data starts on the next quadword.
    Store32(out.m_Data + 8, kVifFlush);
    Store32(out.m_Data + 12, kVifDirect | n);
    // The end-of-packet bit stays clear, so whoever sends this must follow it with a GIF tag that
    // has it set.
    Store64(out.m_Data + 16, GifTagLow(n - 1, false, 0, 1));
    Store64(out.m_Data + 24, kGifRegsAd);
    const std::size_t bytes = (n + 1) * 16;
    m_pPacket = static_cast<std::uint8_t*>(MemAlign(64, bytes));
    // When memory runs out the pass keeps no packet, and the methods below leave out its fixed
    // writes.
    if (m_pPacket == nullptr) return;
    std::memcpy(m_pPacket, out.m_Data, bytes);
    m_PacketSize = static_cast<std::uint8_t>(n + 1);
}

// The append methods read the stored m_NeedsTestAndZBuffer rather than calling this, so that field
// has to agree with the result when the pass is drawn.
bool ShaderPass::NeedsTestAndZBuffer() const {
    const bool both = m_pShader && m_pShader->IsOpaque() && m_pShader->IsSemiTrans();
    return both || m_AlphaTest || m_DestAlphaTest || m_DepthTest;
}

std::uint64_t ShaderPass::TestValue(const DrawList& list) const {
    // A shader that is both opaque and semi-transparent uses the cut-out test, and the pass's own
    // test elements are ignored.
    if (m_pShader && m_pShader->IsOpaque() && m_pShader->IsSemiTrans())
        return list.m_TranslucentPass ? kTestTranslucentHalf : kTestOpaqueHalf;
    std::uint64_t test = list.m_DefaultTest;
    // Each group of bits replaces the list's default only if the pass set it. A default of 0x50000
    // with alpha bits 0x40B gives 0x5040B, keeping the default depth test.
    if (m_AlphaTest) test = (test & ~kTestBitsAlpha) | (m_TestBits & kTestBitsAlpha);
    if (m_DestAlphaTest) test = (test & ~kTestBitsDestAlpha) | (m_TestBits & kTestBitsDestAlpha);
    if (m_DepthTest) test = (test & ~kTestBitsDepth) | (m_TestBits & kTestBitsDepth);
    return test;
}

std::uint64_t ShaderPass::ZbufValue(const DrawList& list) const {
    std::uint64_t zbuf = list.m_DefaultZbuf;
    const bool both = m_pShader && m_pShader->IsOpaque() && m_pShader->IsSemiTrans();
    // Only the write mask is taken from the pass; the buffer's address and format stay the list's.
    // Cut-out shaders keep the default mask too.
    if (!both && m_DepthTest) zbuf = (zbuf & ~kZbufZmsk) | (m_ZbufBits & kZbufZmsk);
    return zbuf;
}

int ShaderPass::AddTestAndZBuffer(DrawList& list) const {
    list.AppendGifTag(2, false, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_TEST_1, TestValue(list));
    list.AppendAd(KVO_GS_ZBUF_1, ZbufValue(list));
    // One GIF tag and two register writes, of 16 bytes each.
    return 48;
}

void ShaderPass::AppendMaskAndTests(DrawList& list) const {
    if (m_FrameMaskGiven) {
        list.AppendGifTag(1, false, 0, 1, kGifRegsAd);
        // FRAME holds the mask in its high half and the buffer's address, width and format in the
        // low half. The low half is taken from the list at this moment, because the register can
        // only be written whole.
        list.AppendAd(KVO_GS_FRAME_1,
                      static_cast<std::uint64_t>(m_FrameMask) << 32 | (list.CurrentFrameValue() & 0xFFFFFFFFull));
    }
    if (m_NeedsTestAndZBuffer) AddTestAndZBuffer(list);
}

// Undoes what the tracker does not cover: fog colour, frame mask, test and depth. CLAMP, ALPHA and
// FBA are reset through the packets built by Finish.
void ShaderPass::AppendRestores(DrawList& list) const {
    if (m_OwnFogColour) {
        const std::uint8_t* c = gFogSettings.m_Colour;
        list.AppendGifTag(1, false, 0, 1, kGifRegsAd);
        list.AppendAd(KVO_GS_FOGCOL,
                      c[0] | static_cast<std::uint64_t>(c[1]) << 8 | static_cast<std::uint64_t>(c[2]) << 16);
    }
    if (m_FrameMaskGiven) {
        list.AppendGifTag(1, false, 0, 1, kGifRegsAd);
        list.AppendAd(KVO_GS_FRAME_1, list.CurrentFrameValue());
    }
    if (m_NeedsTestAndZBuffer) {
        list.AppendGifTag(2, false, 0, 1, kGifRegsAd);
        list.AppendAd(KVO_GS_TEST_1, list.m_DefaultTest);
        list.AppendAd(KVO_GS_ZBUF_1, list.m_DefaultZbuf);
    }
}

void ShaderPass::AddGsStateWithFrameMask(DrawList& list) const {
    if (m_pPacket) list.AppendTag(kDmaRef, m_PacketSize, DmaAddressOf(m_pPacket), kVifNop, kVifNop);
    // A pass with a packet must go on even without mask or tests, because its GIF packet is still
    // open and the empty tag below closes it.
    if (!m_pPacket && !m_FrameMaskGiven && !m_NeedsTestAndZBuffer) return;
    // The pass's own packet begins with a FLUSH; without one, this tag has to do the waiting.
    list.OpenCnt(m_pPacket ? kVifNop : kVifFlush, kVifDirect);
    list.OpenDirect();
    AppendMaskAndTests(list);
    list.AppendGifTag(0, true, 0, 1, kGifRegsAd);
    list.CloseTag();
}

void ShaderPass::AddGsStateWithTestAndZBuffer(DrawList& list) const {
    if (!m_OwnFogColour && !m_FrameMaskGiven && !m_NeedsTestAndZBuffer) return;
    // Drawing with the pass's state must finish before the defaults return, hence the FLUSH.
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    AppendRestores(list);
    list.AppendGifTag(0, true, 0, 1, kGifRegsAd);
    list.CloseTag();
}

// Sends the fixed writes alone, leaving out mask and tests. The empty tag again closes the GIF
// packet that the reference left open.
void ShaderPass::AddGsStateRef(DrawList& list) const {
    if (!m_pPacket) return;
    list.AppendTag(kDmaRef, m_PacketSize, DmaAddressOf(m_pPacket), kVifNop, kVifNop);
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(0, true, 0, 1, kGifRegsAd);
    list.CloseTag();
}

namespace {

// Closes a CNT tag opened with STCYCL and a zero UNPACK: the UNPACK gets the
// quadwords written since as its count. Returns the bytes unpacked.
int CloseUnpack(DrawList& list, std::uint8_t* tag, std::uint32_t vuAddress) {
    if (tag == nullptr) return 0;
    // Takes off one quadword for the DMA tag itself. A mask (two quadwords) and the tests (three)
    // after the tag make 96 bytes, so the count is 5 and 80 is returned.
    const auto qwc = static_cast<std::uint32_t>((list.m_pWrite - tag) / 16 - 1);
    // The UNPACK is the second VIF word, in the last four bytes of the DMA tag, and was opened
    // with a count of 0.
    Store32(tag + 12, VifUnpackV4_32(qwc, vuAddress));
    list.CloseTag();
    return static_cast<int>(qwc * 16);
}

}  // namespace

int ShaderPass::AddGsStateWithFrameMaskToVu1(DrawList& list, std::uint32_t vuAddress, int last) const {
    int bytes = 0;
    if (m_pPacket) {
        const std::uint32_t qwc = m_PacketSize - 1u;  // the GIF tag and its writes
        // Skips the VIF header, since the data goes to VU1 memory and needs no DIRECT. A packet
        // with three writes unpacks four quadwords, and the address, counted in quadwords, moves
        // on by 4.
        list.AppendTag(kDmaRef, qwc, DmaAddressOf(m_pPacket + 16), kVifStcycl11, VifUnpackV4_32(qwc, vuAddress));
        bytes += static_cast<int>(qwc * 16);
        vuAddress += qwc;
    }
    // With last set, the closing GIF tag is needed even if there is nothing else to add.
    if (!last && !m_FrameMaskGiven && !m_NeedsTestAndZBuffer) return bytes;
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(0, vuAddress));
    std::uint8_t* tag = list.m_pOpenTag;
    AppendMaskAndTests(list);
    if (last) list.AppendGifTag(0, true, 0, 1, kGifRegsAd);
    // The sum counts unpacked data, not DMA tags, so the caller can find the next free VU1 address
    // by dividing by 16.
    return bytes + CloseUnpack(list, tag, vuAddress);
}

int ShaderPass::AddGsStateWithTestAndZBufferToVu1(DrawList& list, std::uint32_t vuAddress, int last) const {
    // With nothing to restore the result is 0 and no closing tag is written, even with last set.
    if (!m_OwnFogColour && !m_FrameMaskGiven && !m_NeedsTestAndZBuffer) return 0;
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(0, vuAddress));
    std::uint8_t* tag = list.m_pOpenTag;
    AppendRestores(list);
    if (last) list.AppendGifTag(0, true, 0, 1, kGifRegsAd);
    return CloseUnpack(list, tag, vuAddress);
}
