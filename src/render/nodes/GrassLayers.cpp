/*
 * Draws grass as layers over a base mesh, from settings read out of an XML file. Building turns
 * the mesh's VIF packets into blocks, cuts these into batches the VU1 program can hold and writes
 * them as one chain that ends in a return tag. Drawing uploads the layer constants, starts the
 * program and calls that chain. The pattern's origin and scale, the colours and the layer count go
 * into the chain when it is built, so a change to them needs a rebuild; the offsets and mipmap
 * values are read at each draw.
 */
#include "render/nodes/GrassLayers.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/Texture.h"
#include "render/nodes/RenderNode.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"

#include <cmath>
#include <vector>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

GrassSettings gGrassSettings;
bool gGrassConfigRead = false;
// Starts set, so DrawGrassLayers draws nothing until this is cleared.
bool gGrassSuspended = true;

namespace {

enum GrassValueType { kGrassBool, kGrassFloat, kGrassInt, kGrassByte, kGrassColour };

struct GrassKey {
    const char* name;
    GrassValueType type;
    void* value;
};

const XmlNode* GrassChild(const XmlNode* node, const char* name) {
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && std::strcmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// A node without text gives its integer value. Text is read as decimal up to the first character
// that does not fit, so "12abc" gives 12, and text without a leading number gives the fallback.
long GrassInteger(const XmlNode* node, long fallback) {
    const char* text = node->NodeStringValue();
    if (text == nullptr) return node->NodeIntValue();
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    return end != text ? v : fallback;
}

// Keeps the low eight bits and does not clamp: 300 becomes 44 and -1 becomes 255.
std::uint8_t GrassByte(long v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

// Settings the file does not name keep their present values, elements with unknown names are
// passed over, and the last of several elements with one name wins. The range checks run after the
// whole file is read, whether or not it named those settings.
void ReadGrassConfig(const XmlNode* root) {
    if (root == nullptr) return;
    GrassSettings& s = gGrassSettings;
    // The setting is stored in sixteenths but the file gives a plain number. Starting from the
    // stored value lets a file without MipmapK leave it unchanged.
    float mipmapK = float(s.m_MipmapK16) / 16.0f;
    const GrassKey keys[] = {
        {"DebugDisableLayeredGrass", kGrassBool, &s.m_DebugDisableLayeredGrass},
        {"GrassAlpha", kGrassByte, &s.m_GrassAlpha},
        {"NumLayers", kGrassInt, &s.m_NumLayers},
        {"MipmapL", kGrassByte, &s.m_MipmapL},
        {"MipmapK", kGrassFloat, &mipmapK},
        {"XOffsetPerLayer", kGrassFloat, &s.m_XOffsetPerLayer},
        {"YOffsetPerLayer", kGrassFloat, &s.m_YOffsetPerLayer},
        {"ZOffsetPerLayer", kGrassFloat, &s.m_ZOffsetPerLayer},
        {"Colour", kGrassColour, s.m_Colour},
        {"UseBaseMeshColours", kGrassBool, &s.m_UseBaseMeshColours},
        {"PitchWidthScale", kGrassFloat, &s.m_PitchWidthScale},
        {"PitchHeightScale", kGrassFloat, &s.m_PitchHeightScale},
    };
    for (const XmlNode* child = root->FirstChild(); child != nullptr; child = child->NextSibling()) {
        const char* name = child->NodeName();
        if (name == nullptr) continue;
        for (const GrassKey& k : keys) {
            if (std::strcmp(name, k.name) != 0) continue;
            switch (k.type) {
            case kGrassBool: {
                // Text other than "true" or "false", in any mix of capitals, leaves the setting
                // alone.
                const char* text = child->NodeStringValue();
                if (text != nullptr && strcasecmp(text, "true") == 0) *static_cast<bool*>(k.value) = true;
                if (text != nullptr && strcasecmp(text, "false") == 0) *static_cast<bool*>(k.value) = false;
                break;
            }
            case kGrassFloat: *static_cast<float*>(k.value) = child->NodeFloatValue(); break;
            case kGrassInt:
                *static_cast<std::int32_t*>(k.value) =
                    static_cast<std::int32_t>(GrassInteger(child, *static_cast<std::int32_t*>(k.value)));
                break;
            case kGrassByte:
                *static_cast<std::uint8_t*>(k.value) = GrassByte(GrassInteger(child, *static_cast<std::uint8_t*>(k.value)));
                break;
            case kGrassColour: {
                auto* c = static_cast<std::uint8_t*>(k.value);
                const char* parts[3] = {"red", "green", "blue"};
                // A missing component keeps its present value, while the fourth byte is set to 128
                // in either case.
                for (int i = 0; i < 3; ++i)
                    if (const XmlNode* p = GrassChild(child, parts[i])) c[i] = GrassByte(GrassInteger(p, c[i]));
                c[3] = 128;
                break;
            }
            }
            break;
        }
    }
    // A file's values the layers cannot use are brought into range.
    if (!(mipmapK > -128.0f && mipmapK < 128.0f)) mipmapK = -9.5f;
    // The limits above keep the product between -2048 and 2048, which fits the signed 12-bit K
    // field of TEX1; -9.5 is stored as -152.
    s.m_MipmapK16 = static_cast<std::int32_t>(mipmapK * 16.0f);
    if (s.m_NumLayers < 0 || s.m_NumLayers > kMaxGrassLayers) {
        kvoPrintf("grass: %d layers asked for, %d drawn\n", s.m_NumLayers, std::clamp(s.m_NumLayers, 0, kMaxGrassLayers));
        s.m_NumLayers = std::clamp(s.m_NumLayers, 0, kMaxGrassLayers);
    }
    // The pattern coordinates are divided by these two, so they must be above zero. Writing the
    // test as a negated comparison also catches a NaN.
    for (float* scale : {&s.m_PitchWidthScale, &s.m_PitchHeightScale})
        if (!(*scale > 0.0f) || *scale > 1.0e6f) *scale = scale == &s.m_PitchWidthScale ? 70.0f : 60.0f;
}

bool LoadGrassConfig(const char* path) {
    XmlFile file(path);
    if (file.RootNode() == nullptr) {
        kvoPrintf("grass: %s did not load; the default settings stand\n", path);
        return false;
    }
    ReadGrassConfig(file.RootNode());
    gGrassConfigRead = true;
    return true;
}

// ------------------------------------------------------------ the layers chain

namespace {

// Flag bits in the immediate of a VIF UNPACK code. Bit 15 adds TOPS to the address, so a batch
// lands in the current half of VU1's double buffer; bit 14 extends narrow values with zeros
// instead of their sign.
constexpr std::uint32_t kTopsRelative = 1u << 15;
constexpr std::uint32_t kUnsigned = 1u << 14;
// One quadword is written, then two are skipped. Three unpacks starting at 1, 2 and 3 thus
// interleave coordinates, colours and positions into three quadwords per vertex.
constexpr std::uint32_t kVifStcycl13 = 0x01000103u;  // CL 3, WL 1
constexpr std::uint32_t kVifMscnt = 0x17000000u;
constexpr std::uint32_t kChainScratchpad = 16 * 1024;
// The pattern's coordinates are 8.8: a batch spans at most this many
// repeats from its lowest one.
constexpr float kPatternSpan = 100.0f;

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One vertex of a block as the chain carries it.
struct GrassVertex {
    std::int16_t pos[3];
    std::uint8_t colour[4];
};

// A block's positions and colours, read within its records.
struct GrassBlock {
    std::vector<GrassVertex> vertices;
};

// Reads the blocks: for each, the V3-16 positions (0x69) and the first V4-8
// colours (0x6E) if any. Stops where the data stops being whole.
std::vector<GrassBlock> ReadBlocks(const std::uint8_t* packets, std::uint32_t bytes, int blockCount) {
    std::vector<GrassBlock> blocks;
    const std::uint8_t* p = packets;
    const std::uint8_t* const end = packets != nullptr ? packets + bytes : nullptr;
    // Only blocks that yield positions count towards blockCount. A pass either consumes at least
    // one record or ends the loop, so damaged data cannot keep it running.
    while (p != nullptr && static_cast<int>(blocks.size()) < blockCount && end - p >= 4) {
        std::uint32_t first = 0;
        const std::uint8_t *positions = nullptr, *colours = nullptr;
        std::uint32_t positionCount = 0, colourCount = 0;
        bool broken = false;
        int streams = 0;
        while (end - p >= 4) {
            const std::uint32_t word = Load32(p);
            const std::uint32_t cmd = word >> 24;
            // Blocks carry no separator: the next one begins where the command of this block's
            // first record turns up again.
            if (streams > 0 && cmd == first) break;
            const std::uint32_t num = word >> 16 & 0xFF;
            // Anything but an UNPACK ends the reading, and so does a count of 0, which the VIF
            // itself would take as 256.
            if ((cmd & 0x60) != 0x60 || num == 0 || UnpackElementBytes(cmd) == 0) {
                broken = true;
                break;
            }
            const std::uint32_t recordBytes = UnpackRecordBytes(word);
            if (static_cast<std::size_t>(end - p) < recordBytes) {
                broken = true;
                break;
            }
            if (streams == 0) first = cmd;
            ++streams;
            if (cmd == 0x69 && positions == nullptr) {
                positions = p + 4;
                positionCount = num;
            } else if (cmd == 0x6E && colours == nullptr) {
                colours = p + 4;
                colourCount = num;
            }
            p += recordBytes;
        }
        // Positions read before the data broke off still make a block; the loop stops only after
        // adding it.
        if (positions != nullptr) {
            GrassBlock block;
            block.vertices.resize(positionCount);
            for (std::uint32_t i = 0; i < positionCount; ++i) {
                GrassVertex& v = block.vertices[i];
                std::memcpy(v.pos, positions + i * 6, 6);
                // No colour of its own: drawn, in white.
                const std::uint8_t white[4] = {0x80, 0x80, 0x81, 0x80};
                // The low bit of blue is a flag, set when the vertex closes a triangle of the
                // strip. The white used here has it set (0x81).
                std::memcpy(v.colour, i < colourCount ? colours + i * 4 : white, 4);
            }
            blocks.push_back(std::move(block));
        }
        if (broken || streams == 0) break;
    }
    return blocks;
}

// The pattern coordinate of a position, in repeats.
float PatternU(float x) { return (x - gGrassSettings.m_PatternX0) / gGrassSettings.m_PitchWidthScale; }
float PatternV(float z) { return (z - gGrassSettings.m_PatternZ0) / gGrassSettings.m_PitchHeightScale; }

// 1.5 repeats become 384. Values beyond the signed range are clamped instead of wrapping: 200
// would be 51200 and becomes 32767.
std::int16_t Fixed88(float repeats) {
    return static_cast<std::int16_t>(std::clamp(std::lround(repeats * 256.0f), -32768l, 32767l));
}

// One batch: vertices [first, first + n) of a block.
void AppendBatch(DmaStream& s, const GrassVertex* v, std::uint32_t n, std::uint64_t prim) {
    const GrassSettings& g = gGrassSettings;
    float lo[3] = {32767.0f, 32767.0f, 32767.0f};
    for (std::uint32_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], static_cast<float>(v[i].pos[a]));
    // Taking off whole repeats does not move a repeating pattern, yet keeps the coordinates small.
    // The lowest position gives the lowest coordinate because the scales are positive.
    const float baseU = std::floor(PatternU(lo[0])), baseV = std::floor(PatternV(lo[2]));
    s.OpenCnt(kVifStcycl13, VifUnpackV4_32(1, 0) | kTopsRelative);
    // The settings are global and can be changed without passing through ReadGrassConfig, so the
    // count is clamped here again.
    const int layers = std::clamp(g.m_NumLayers, 0, kMaxGrassLayers);
    // Bit 46 makes the GIF tag set PRIM, whose 11 bits start at bit 47.
    s.AppendQuadword(GifTagLow(n, true, 0, layers) | 1ull << 46 | prim << 47, 0x412);
    // The lowest corner goes behind the vertices. With n = 3 the tag is at 0, the vertices fill 1
    // to 9 and the corner stands at 10.
    s.AppendWord(VifUnpackV4_32(1, 1 + 3 * n) | kTopsRelative);
    const float corner[4] = {lo[0], lo[1], lo[2], 1.0f};
    s.AppendBytes(corner, 16);
    // The pattern's coordinates from the positions.
    s.AppendWord(0x65000000u | n << 16 | 1u | kTopsRelative);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The base is at most one repeat below the lowest vertex, so a span under 100 stays under
        // 101, within the 127.99 that 8.8 can hold.
        const std::int16_t st[2] = {Fixed88(PatternU(v[i].pos[0]) - baseU), Fixed88(PatternV(v[i].pos[2]) - baseV)};
        s.AppendBytes(st, 4);
    }
    s.AppendWord(0x6E000000u | n << 16 | 2u | kTopsRelative | kUnsigned);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint8_t c[4];
        if (g.m_UseBaseMeshColours) {
            std::memcpy(c, v[i].colour, 4);
        } else {
            c[0] = g.m_Colour[0];
            c[1] = g.m_Colour[1];
            // The strip flag in blue's low bit has to survive the fixed colour: a blue of 0x7F is
            // sent as 0x7E for a vertex whose flag is clear.
            c[2] = static_cast<std::uint8_t>((g.m_Colour[2] & 0xFE) | (v[i].colour[2] & 1));
            c[3] = g.m_GrassAlpha;
        }
        s.AppendBytes(c, 4);
    }
    s.AppendWord(0x69000000u | n << 16 | 3u | kTopsRelative);
    // V3-16 data of an odd count ends on a half word: the codes after it
    // stand on the next word.
    std::uint8_t positions[Vu1Programs::kGrassBatchMax * 6 + 2] = {};
    for (std::uint32_t i = 0; i < n; ++i) std::memcpy(positions + i * 6, v[i].pos, 6);
    // Three vertices take 18 bytes and are sent as 20; the two spare bytes of the array hold the
    // zero padding.
    s.AppendBytes(positions, (n * 6 + 3) & ~3u);
    // MSCNT resumes the program where it last stopped, so it must follow the batch's data, and
    // DrawGrassLayers must have started the program before the chain is called.
    s.AppendWord(kVifMscnt);
    s.PadTo16();
    s.CloseTag();
}

// Whether adding vertex v keeps a batch's pattern span and size.
struct SpanTracker {
    float lo[2] = {0, 0}, hi[2] = {0, 0};
    std::uint32_t n = 0;
    // Only of use once a vertex has been added, since an empty tracker still has its bounds at 0.
    bool Fits(const GrassVertex& v) const {
        if (n >= static_cast<std::uint32_t>(Vu1Programs::kGrassBatchMax)) return false;
        const float u = PatternU(v.pos[0]), w = PatternV(v.pos[2]);
        return std::max(hi[0], u) - std::min(lo[0], u) < kPatternSpan &&
               std::max(hi[1], w) - std::min(lo[1], w) < kPatternSpan;
    }
    void Add(const GrassVertex& v) {
        const float u = PatternU(v.pos[0]), w = PatternV(v.pos[2]);
        // The first vertex sets both bounds; otherwise the initial zeros would count as part of
        // the span.
        if (n == 0) {
            lo[0] = hi[0] = u;
            lo[1] = hi[1] = w;
        }
        lo[0] = std::min(lo[0], u);
        hi[0] = std::max(hi[0], u);
        lo[1] = std::min(lo[1], w);
        hi[1] = std::max(hi[1], w);
        ++n;
    }
};

}  // namespace

// Frees what out held before, so out must be empty or own its chain. A false return leaves it
// empty. The packets are only read during the call, as the chain carries copies of their data.
bool BuildGrassLayersChain(GrassLayersChain& out, const std::uint8_t* packets, std::uint32_t bytes, int blockCount) {
    FreeGrassLayersChain(out);
    const std::vector<GrassBlock> blocks = ReadBlocks(packets, bytes, blockCount);
    Shader* shader = ShaderLibrary::FindShader("GrassLayersShader");
    if (shader == nullptr) {
        kvoPrintf("grass: no shader \"GrassLayersShader\"; no layers\n");
        return false;
    }
    shader->FirstStage();
    const ShaderPass* pass = shader->FirstStagePass();
    if (pass == nullptr) return false;
    // The mask keeps the value to PRIM's 11 bits, so that it cannot spill into the tag's fields
    // above bit 57.
    const std::uint64_t prim = pass->m_PrimBits & 0x7FF;
    // The batches: each block cut where a batch is full or its pattern span
    // would grow too wide (a batch takes three vertices at least). The next
    // batch starts two vertices back, so that no triangle is lost, unless
    // the vertex it starts with closes none (a strip starting again).
    struct Range {
        const GrassVertex* first;
        std::uint32_t n;
    };
    std::vector<Range> ranges;
    for (const GrassBlock& block : blocks) {
        const std::uint32_t count = static_cast<std::uint32_t>(block.vertices.size());
        std::uint32_t start = 0;
        while (start < count) {
            // The first three vertices are taken without the span test, so a cut always lies at
            // least three past the start and stepping back two still moves forward.
            SpanTracker span;
            std::uint32_t i = start;
            while (i < count && (span.n < 3 || span.Fits(block.vertices[i]))) span.Add(block.vertices[i++]);
            ranges.push_back({block.vertices.data() + start, i - start});
            if (i >= count) break;
            // If the cut falls at vertex 60 and that vertex closes a triangle, the next batch
            // starts at 58 and draws 58, 59, 60 again as its first.
            start = (block.vertices[i].colour[2] & 1) ? i - 2 : i;
        }
    }
    if (ranges.empty()) return false;
    std::uint32_t need = 32;
    // An upper bound: a vertex takes 4 + 4 + 6 = 14 bytes, and the rest covers tags, codes, corner
    // and padding. Three vertices are counted as 154 bytes.
    for (const Range& r : ranges) need += 16 * 5 + r.n * 14 + 32;
    const std::uint32_t blockBytes = (need + 63) & ~63u;
    auto* chain = static_cast<std::uint8_t*>(MemAlign(64, blockBytes));
    if (chain == nullptr) return false;
    // A chain that fits is put together in the scratchpad and copied out afterwards; a larger one
    // is written straight into its final block.
    const bool inScratchpad = need + 16 <= kChainScratchpad;
    std::uint8_t* area = inScratchpad ? kvoScratchpad() : chain;
    DmaStream s;
    s.Open(area, inScratchpad ? kChainScratchpad : blockBytes + 16, nullptr);
    for (const Range& r : ranges) {
        AppendBatch(s, r.first, r.n, prim);
        // Vertices repeated at a cut are counted in both batches.
        out.m_Vertices += static_cast<int>(r.n);
    }
    // The chain is entered through a call tag, and this return tag takes the DMA back to the draw
    // list.
    s.AppendTag(kDmaTagRet, 0, 0, kVifNop, kVifNop);
    const bool overflowed = s.Overflowed();
    out.m_Bytes = s.BytesUsed();
    s.CloseAsDmaAddress();
    if (overflowed) {
        Free(chain);
        out = GrassLayersChain{};
        return false;
    }
    // The first wait lets an earlier transfer finish. The second holds the function until the copy
    // is complete, so the chain is whole when it is handed out. The size is rounded up to
    // quadwords: 100 bytes make 7.
    if (inScratchpad) {
        ScratchpadChannel::Wait();
        ScratchpadChannel::Start(area, (out.m_Bytes + 15) / 16, chain);
        ScratchpadChannel::Wait();
    }
    out.m_pChain = chain;
    out.m_Batches = static_cast<int>(ranges.size());
    return true;
}

// Resetting the record makes a second call harmless. A draw list holds only the chain's address,
// so a list that calls it must have been processed first.
void FreeGrassLayersChain(GrassLayersChain& chain) {
    if (chain.m_pChain != nullptr) Free(chain.m_pChain);
    chain = GrassLayersChain{};
}

// Returns true only when the layers went into the list. The tests for settings, shader, pass and
// program come before the first layer constants, so a refusal leaves no half-written draw behind.
bool DrawGrassLayers(const GrassLayersChain& chain, DrawList& list, const Camera& camera, TextureList* textures,
                     const DrawContext* context) {
    const GrassSettings& g = gGrassSettings;
    if (g.m_DebugDisableLayeredGrass || gGrassSuspended || chain.m_pChain == nullptr) return false;
    Shader* shader = ShaderLibrary::FindShader("GrassLayersShader");
    if (shader == nullptr) return false;
    shader->FirstStage();
    ShaderPass* pass = shader->FirstStagePass();
    VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    if (pass == nullptr || set == nullptr) return false;
    std::uint32_t program = set->MicroAddress(Vu1Programs::kGrassLayersProgram);
    // The program is uploaded only when it has no address in VU1 program memory yet; if there is
    // still none afterwards, nothing can be started.
    if (program == kVuNoneMicroAddress) program = set->AddProgramUpload(list, Vu1Programs::kGrassLayersProgram);
    if (program == kVuNoneMicroAddress) return false;
    // The layer constants, the program's start, the transform.
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(3, Vu1Programs::kAddrGrassLayers));
    // The constants must come to exactly the 48 bytes of the three quadwords announced by the
    // unpack, or the VIF would take the codes behind them for data.
    const float offsets[3] = {g.m_XOffsetPerLayer, g.m_YOffsetPerLayer, g.m_ZOffsetPerLayer};
    list.AppendBytes(offsets, 12);
    const std::int32_t layers = std::clamp(g.m_NumLayers, 0, kMaxGrassLayers);
    list.AppendBytes(&layers, 4);
    const float eye[4] = {camera.position.x, camera.position.y, camera.position.z, 1.0f};
    list.AppendBytes(eye, 16);
    const float alpha[3] = {10000000.0f, 1.0f, static_cast<float>(g.m_GrassAlpha) / 10000000.0f};
    list.AppendBytes(alpha, 12);
    const std::int32_t alphaWord = g.m_GrassAlpha;
    list.AppendBytes(&alphaWord, 4);
    list.AppendWord(kVifMscal | program);
    list.PadTo16();
    list.CloseTag();
    if (Texture* t = pass->m_pTexture) {
        const std::uint64_t tex1 = t->m_Registers.Tex1();
        // L takes bits 19-20 and K bits 32-43 of TEX1. A K of -152 is masked to 0xF68, its 12-bit
        // two's complement. The register is changed before the texture's Draw so that the new
        // value is the one in place, and it stays changed afterwards.
        const std::uint64_t lk = static_cast<std::uint64_t>(g.m_MipmapL & 3) << 19 |
                                 (static_cast<std::uint64_t>(static_cast<std::uint32_t>(g.m_MipmapK16)) & 0xFFF) << 32;
        t->m_Registers.SetTex1((tex1 & ~(3ull << 19 | 0xFFFull << 32)) | lk);
        t->Draw(list, textures);
    }
    RenderNode::AddTransformUpload(camera, list, context);
    pass->AddGsStateWithFrameMask(list);
    // The state sent above must be in force before the batches arrive, and the calls below follow
    // once the chain has returned.
    list.AppendTag(kDmaTagCall, 0, DmaAddressOf(chain.m_pChain), kVifNop, kVifNop);
    pass->AddGsStateWithTestAndZBuffer(list);
    if (!shader->m_Stages.empty() && shader->m_Stages[0]->m_pRestorePass != nullptr)
        shader->m_Stages[0]->m_pRestorePass->AddGsStateRef(list);
    return true;
}
