/*
 * Builds off-screen pictures, gives them video-memory addresses and writes the packets that draw
 * them. Build lays out level 0, the mip levels and the Z buffer as one run of pages, then sets up
 * buffers and layers that draw into it. The placement methods change only the base address, which
 * the two update methods then patch into those buffers and layers. At drawing time the callback's
 * packets are wrapped in the target's environment, the levels are shrunk from the result, and
 * another layer's environment is put back.
 */
#include "render/images/RenderTarget.h"

#include "foundation/XmlNode.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/SpritePackets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

RenderLayer* (*gCurrentCameraLayer)() = nullptr;

namespace {

constexpr std::uint32_t kTargetPage = 8192;
constexpr int kPrimCentre = 0x8000;  // the primitive coordinate centre, 2048 in 12.4

// A format other than PSMCT32 and PSMCT24 counts as two bytes.
std::uint32_t TargetBytesPerPixel(int psm) { return psm == KVO_GS_PSMCT32 ? 4 : psm == KVO_GS_PSMCT24 ? 3 : 2; }

std::uint8_t TargetZFormat(int psm) { return psm == KVO_GS_PSMCT32 || psm == KVO_GS_PSMCT16S ? 48 : 50; }

// Points a buffer and the frame packets of a layer over it at new pages.
void PointTargetBufferAt(VramBuffer& buffer, RenderLayer* layer, std::uint32_t framePage, std::uint32_t zPage) {
    buffer.SetBasePages(framePage, zPage);
    if (layer == nullptr) return;
    // The layer's ready-made packets carry the page as well, so changing the buffer alone would
    // leave drawing at the old place. Only the low nine bits of words 2 and 4 are replaced; byte
    // address 0x40000, for example, is page 32.
    for (RenderLayer::Block& b : layer->m_Blocks)
        for (std::uint64_t* packet : {b.frame, b.frame2})
            for (int i : {2, 4}) packet[i] = (packet[i] & ~0x1FFull) | (framePage & 0x1FF);
}

// TEXFLUSH makes the graphics chip drop its cached texels, so pixels just drawn are seen when the
// same memory is next sampled as a texture.
void AppendTargetTexFlush(DrawList& list) {
    list.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_TEXFLUSH, 0);
}

// The child element of that name, compared without case.
const XmlNode* TargetChild(const XmlNode* node, const char* name) {
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && strcasecmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// A decimal size from a child's text; false when absent or not a number.
bool TargetNumber(const XmlNode* node, const char* name, long* out) {
    const XmlNode* c = TargetChild(node, name);
    const char* text = c != nullptr ? c->NodeStringValue() : nullptr;
    if (text == nullptr) return false;
    char* end = nullptr;
    *out = std::strtol(text, &end, 10);
    // No digits leaves end at the start of the text, which counts as failure. Trailing text is
    // accepted, so "64px" reads as 64.
    return end != text;
}

}  // namespace

// Halves the shorter side while it is above 8, up to six times. For 64 x 256 it goes 64, 32, 16
// and stops at 8, giving 3 levels.
int MaxRenderTargetMipLevels(unsigned int width, unsigned int height) {
    int levels = 0;
    for (unsigned int s = std::min(width, height); s > 8 && levels < 6; s /= 2) ++levels;
    return levels;
}

// Names longer than 31 characters are cut. The 32 x 32 image is only a starting state, which Build
// replaces with the real layout.
RenderTarget::RenderTarget(const char* name) {
    std::snprintf(m_Name, sizeof m_Name, "%s", name != nullptr ? name : "");
    m_Image = VramImage(32, 32, kNone, KVO_GS_PSMCT16, kNone, KVO_GS_PSMCT32, 0, 0, 0x80, 0);
}

RenderTarget::RenderTarget(const char* name, unsigned int height, unsigned int width, int pixelFormat,
                           int mipLevels, bool useZ)
    : RenderTarget(name) {
    Build(height, width, pixelFormat, mipLevels, useZ);
}

RenderTarget::~RenderTarget() {
    // Only while the id is still this target's (textures may have gone first).
    if (m_TextureId >= 0)
        if (Texture* t = TexManager::GetTexture(m_TextureId); t != nullptr && t->GetRenderTarget() == this)
            TexManager::RemoveTex(m_TextureId);
    FreeMipLevels();
    delete m_pLayer;
}

// Height comes before width in the parameters. The order of steps matters: the layout supplies the
// Z offset and the level positions, the buffer must be initialised before the layer is made over
// it, and the addresses come last because they are patched into all of these.
void RenderTarget::Build(unsigned int height, unsigned int width, int pixelFormat, int mipLevels, bool useZ) {
    m_Height = height;
    m_Width = width;
    m_PixelFormat = static_cast<std::uint8_t>(pixelFormat);
    m_MipLevels = std::max(mipLevels, 0);
    m_UseZ = useZ;
    m_ByteSize += width * height * TargetBytesPerPixel(pixelFormat);
    if (useZ) m_ZFormat = TargetZFormat(pixelFormat);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // 1, 4. The image slot: every level and the Z buffer in its pages.
    m_Image.m_Layout.Compute(w, h, pixelFormat, m_MipLevels, KVO_GS_PSMCT32, useZ ? m_ZFormat : 0xFF);
    m_Image.m_TexelBlock = m_Image.m_ClutBlock = VramImage::kNoneBlock;
    m_Image.BuildRegisters(w, h, m_MipLevels, pixelFormat, KVO_GS_PSMCT32, pixelFormat == KVO_GS_PSMCT24 ? 0x80 : 0,
                           0, 0x80, nullptr);
    // 2.
    if (useZ)
        m_Buffer.Init(0, w, h, pixelFormat, m_ZFormat, 2, 0, 0);
    else
        m_Buffer.Init(0, w, h, pixelFormat, 0, 0, 0, 0);
    // 3.
    delete m_pLayer;
    m_pLayer = new RenderLayer(m_Buffer);
    m_pLayer->SetClearColour(0, 0, 0, 0);
    m_pLayer->SetFrameMask(0);
    // 5.
    BuildMipLevels(1);
    // Both updates also run while the target is unplaced; the buffers then point at page 0 until a
    // placement method supplies an address.
    UpdateBufferAddresses();
    UpdateMipLevelAddresses();
}

// Relies on m_MipLevels still being the count the layer array was allocated with. The pointers are
// cleared so that a second call, or the destructor after it, frees nothing twice.
void RenderTarget::FreeMipLevels() {
    if (m_pLevelLayers != nullptr)
        for (int i = 0; i < m_MipLevels; ++i) delete m_pLevelLayers[i];
    delete[] m_pLevelLayers;
    delete[] m_pLevelBuffers;
    delete m_pMipChain;
    m_pLevelLayers = nullptr;
    m_pLevelBuffers = nullptr;
    m_pMipChain = nullptr;
}

// Level 0 is drawn through m_pLayer, so the arrays hold levels 1 and up at index i - 1. Earlier
// levels are freed first.
int RenderTarget::BuildMipLevels(int flag) {
    if (m_MipLevels == 0) return 1;
    FreeMipLevels();
    const int w0 = static_cast<int>(m_Width), h0 = static_cast<int>(m_Height), psm = m_PixelFormat;
    m_pLevelBuffers = new VramBuffer[std::size_t(m_MipLevels)];
    m_pLevelLayers = new RenderLayer*[std::size_t(m_MipLevels)]();
    // The slot the levels are drawn from: level 0, sampled as it stands.
    m_pMipChain = new VramImage;
    // With the flag the chain describes level 0 alone, so sampling it for a smaller level cannot
    // pick one of the levels still being drawn.
    const int chainLevels = flag ? 0 : m_MipLevels;
    m_pMipChain->m_Layout.Compute(w0, h0, psm, chainLevels, psm, 0xFF);
    m_pMipChain->BuildRegisters(w0, h0, chainLevels, psm, psm, psm == 1 ? 128 : 0, 0, 128, nullptr);
    if (m_pMipChain->m_Tex0 >= 0) {
        std::uint64_t& tex0 = m_pMipChain->m_Packet[m_pMipChain->m_Tex0][0];
        // Bits 35 and 36 of TEX0 select the texture function; with 1 the texel's colour is used
        // without being multiplied by the sprite's vertex colour.
        tex0 = (tex0 & ~(3ull << 35)) | 1ull << 35;  // DECAL
    }
    int w = w0, h = h0;
    for (int i = 1; i <= m_MipLevels; ++i) {
        w /= 2;
        h /= 2;
        const VramLayout::Level& level = m_Image.m_Layout.m_Levels[std::size_t(i)];
        // The buffer takes the level's texture buffer width, counted in units of 64 pixels, rather
        // than its picture width. Rows drawn here must fall where the texture unit later reads
        // them. The layer then starts at the level's own X and Y inside that buffer.
        m_pLevelBuffers[i - 1].Init(0, level.m_Tbw * 64, h, psm, 0, 0, 0, 0);
        RenderLayer* layer = new RenderLayer(m_pLevelBuffers[i - 1], level.m_X, level.m_Y, w, h);
        layer->SetClearColour(0, 0, 0, 0);
        layer->SetFrameMask(0);
        m_pLevelLayers[i - 1] = layer;
    }
    return m_MipLevels + 1;
}

// Checks run in order: required elements, size, format, then mip levels. The target comes back
// neither registered nor placed, so the caller still has to call RegisterTexture.
RenderTarget* RenderTarget::CreateFromXml(const XmlNode* node) {
    if (node == nullptr) return nullptr;
    const XmlNode* nameNode = TargetChild(node, "NAME");
    const char* name = nameNode != nullptr ? nameNode->NodeStringValue() : nullptr;
    const XmlNode* formatNode = TargetChild(node, "PIXEL_FORMAT");
    const char* format = formatNode != nullptr ? formatNode->NodeStringValue() : nullptr;
    long width = 0, height = 0;
    if (name == nullptr || format == nullptr || !TargetNumber(node, "WIDTH", &width) ||
        !TargetNumber(node, "HEIGHT", &height)) {
        kvoPrintf("render target %s: NAME, WIDTH, HEIGHT and PIXEL_FORMAT are needed\n", name != nullptr ? name : "?");
        return nullptr;
    }
    if (width < kMinSize || width > kMaxSize || height < kMinSize || height > kMaxSize) {
        kvoPrintf("render target %s: size %ld x %ld is outside 8..1024\n", name, width, height);
        return nullptr;
    }
    // An unlisted format name, KVO_GS_PSMCT24 included, gives a PSMCT16 target rather than a
    // refusal.
    int psm = KVO_GS_PSMCT16;
    if (std::strcmp(format, "KVO_GS_PSMCT32") == 0) psm = KVO_GS_PSMCT32;
    else if (std::strcmp(format, "KVO_GS_PSMCT16S") == 0) psm = KVO_GS_PSMCT16S;
    long mips = 0;
    if (!TargetNumber(node, "MIPMAP_LEVELS", &mips) || mips < 0) mips = 0;
    // A 128 x 64 target asking for 5 levels gets 3, since the shorter side sets the limit.
    const int allowed = MaxRenderTargetMipLevels(unsigned(width), unsigned(height));
    if (mips > allowed) {
        kvoPrintf("render target %s: %ld mip levels cut to %d\n", name, mips, allowed);
        mips = allowed;
    }
    auto* target = new RenderTarget(name);
    // Only the presence of USE_Z_BUFFER counts; its text is not read, so an element containing 0
    // still asks for a Z buffer.
    target->Build(unsigned(height), unsigned(width), psm, int(mips), TargetChild(node, "USE_Z_BUFFER") != nullptr);
    return target;
}

void RenderTarget::RegisterTexture() {
    char name[40];
    std::snprintf(name, sizeof name, "%s.pim", m_Name);
    // Streamed; a target larger than half a streaming area could never be
    // placed there and is kept resident instead.
    const StreamingArea& area = TexManager::GetStreamingArea(0);
    // The end is stored one too high, hence the subtraction. An area of 0x80000 bytes has a half
    // of 0x40000, or 32 pages, so a target of 33 pages becomes resident. An unusable area gives 0
    // and makes the target resident too. The choice is made once, from area 0 as it stands now.
    const std::uint32_t half = area.Usable() ? (area.m_EndPlus1 - 1 - area.m_Start) / 2 : 0;
    const auto kind = std::uint32_t(m_Image.m_Layout.m_PageCount) * kTargetPage <= half ? Texture::kStreamed
                                                                                       : Texture::kResident;
    m_TextureId = TexManager::AddRenderTargetTex(*this, name, kind, kind, nullptr);
}

// Zero does not stop the target from being drawn: the flag only decides whether BeginDraw may
// clear the picture first.
void RenderTarget::SetLayerEnabled(int flag) { m_pLayer->m_Clear = flag != 0 ? 1 : 0; }

void RenderTarget::SetClearColour(int r, int g, int b, int a) { m_pLayer->SetClearColour(r, g, b, a); }

void RenderTarget::SetFrameMask(std::uint32_t mask) { m_pLayer->SetFrameMask(mask); }

// Takes whole pages: with m_Next at 0x5000 and a 3-page layout the picture starts at 0x6000 and
// m_Next becomes 0xC000. Past the limit the address becomes kNone, which makes IsPlaced false.
void RenderTarget::PlaceInArena(VramArena& arena) {
    m_Placement[0] = m_Placement[1] = 0;
    std::uint32_t texel = (arena.m_Next + kTargetPage - 1) & ~(kTargetPage - 1);
    arena.m_Next = texel + std::uint32_t(m_Image.m_Layout.m_PageCount) * kTargetPage;
    if (arena.m_Limit < arena.m_Next) texel = kNone;
    m_TexelAddress = texel;
    m_ClutAddress = kNone;
    m_Image.SetTexelAddress(texel);
    UpdateBufferAddresses();
    UpdateMipLevelAddresses();
}

void RenderTarget::PlaceInStreamingArea(StreamingArea& area, std::uint32_t pages) {
    m_Placement[0] = m_Placement[1] = 0;
    // New pages hold whatever was there: the picture is drawn again.
    m_DrawnFrame = kNotDrawn;
    m_TexelAddress = area.Allocate(pages * kTargetPage);
    m_ClutAddress = kNone;
    m_Image.SetTexelAddress(m_TexelAddress);
    UpdateBufferAddresses();
    UpdateMipLevelAddresses();
}

void RenderTarget::ForgetPlacement() {
    m_Placement[0] = m_Placement[1] = 0;
    // Its pages are another picture's now: placed again, it is drawn again.
    m_DrawnFrame = kNotDrawn;
    m_TexelAddress = m_ClutAddress = kNone;
    m_Image.SetTexelAddress(kNone);
    UpdateBufferAddresses();
    UpdateMipLevelAddresses();
}

// The Z buffer lies in the same run of pages, m_ExtraOffset bytes after the texels. With texels at
// 0x40000 and an offset of 0x20000, colour is at page 32 and Z at page 48.
void RenderTarget::UpdateBufferAddresses() {
    const std::uint32_t texel = IsPlaced() ? m_TexelAddress : 0;
    const std::uint32_t zPage = m_UseZ ? (texel + m_Image.m_Layout.m_ExtraOffset) / kTargetPage : 0;
    PointTargetBufferAt(m_Buffer, m_pLayer, texel / kTargetPage, zPage);
}

void RenderTarget::UpdateMipLevelAddresses() {
    if (m_MipLevels == 0 || m_pMipChain == nullptr) return;
    m_pMipChain->SetTexelAddress(m_TexelAddress);
    const std::uint32_t texel = IsPlaced() ? m_TexelAddress : 0;
    const std::vector<VramLayout::Level>& levels = m_Image.m_Layout.m_Levels;
    for (int i = 1; i <= m_MipLevels; ++i) {
        // Only the base of the level's page group goes in here; its position inside the group was
        // given to the layer when BuildMipLevels made it.
        const std::uint32_t page =
            std::size_t(i) < levels.size() ? (texel + levels[std::size_t(i)].m_GroupBase) / kTargetPage : 0;
        PointTargetBufferAt(m_pLevelBuffers[i - 1], m_pLevelLayers[i - 1], page, 0);
    }
}

void RenderTarget::AddUploadPackets(DmaStream& stream, int flag) const {
    if (!flag) return;
    stream.OpenCnt(kVifNop, kVifNop);
    stream.AppendGifTag(0, true, 0, 1, 0xF);
    stream.CloseTag();
}

// The first tag is closed before the callback runs, so the callback can open tags of its own. The
// clear happens only when both the caller and the layer ask for it. The closing flush lets the
// finished picture be sampled.
void RenderTarget::BeginDraw(DrawList& list, TextureList* textures, int clear) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    m_pLayer->AddDrawEnvironment(list, clear != 0 && m_pLayer->m_Clear != 0, false);
    list.CloseTag();
    if (m_pDrawCallback != nullptr) m_pDrawCallback(m_pDrawUser, *this, list, textures);
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    AppendTargetTexFlush(list);
    list.CloseTag();
}

void RenderTarget::DrawMipLevels(DrawList& list, int flag) {
    if (m_MipLevels == 0 || m_pMipChain == nullptr) return;
    // The wait goes ahead of Select, so level 0 is finished before it becomes the source texture.
    list.OpenCnt(kVifFlush, kVifNop);
    list.CloseTag();
    m_pMipChain->Select(list, TexEnv::kViaVif1);
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    // Texture and primitive coordinates have four fraction bits, hence the factor 16. Every level
    // samples the full level 0 picture, not the level before it. A level 64 pixels wide is 1024
    // units, so its sprite starts at 0x8000 - 512.
    const int u = static_cast<int>(m_Width) * 16, v = static_cast<int>(m_Height) * 16;
    for (int i = 0; i < m_MipLevels; ++i) {
        RenderLayer& layer = *m_pLevelLayers[i];
        layer.AddDrawEnvironment(list, false, false);
        // The level's rectangle about the layer's centre, sampling the
        // whole picture.
        const int w = layer.m_Width * 16, h = layer.m_Height * 16;
        const SpritePacketFlags sprite(flag == 0 ? 512 : 0, 128, 128, 128, kPrimCentre - w / 2, kPrimCentre - h / 2, w,
                                       h, 0, 0, 0, u, v);
        list.AppendBytes(&sprite, sizeof sprite);
    }
    AppendTargetTexFlush(list);
    list.CloseTag();
}

RenderLayer* RenderTarget::LayerToResume() const {
    if (m_pResumeLayer != nullptr) return m_pResumeLayer;
    if (gCurrentCameraLayer != nullptr)
        if (RenderLayer* layer = gCurrentCameraLayer()) return layer;
    return View::m_instance.GetMainLayer();
}

void RenderTarget::AddDrawPackets(DrawList& list, TextureList* textures) {
    // Chosen before the callback runs, so nothing the callback does to the current camera changes
    // which layer is resumed.
    RenderLayer* resume = LayerToResume();
    BeginDraw(list, textures, 1);
    if (m_MipLevels != 0) DrawMipLevels(list, 1);
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    AppendTargetTexFlush(list);
    // Without this, later packets in the list would go on drawing into the target. No clear is
    // asked for, so what the resumed layer already holds is kept.
    if (resume != nullptr) resume->AddDrawEnvironment(list, false, false);
    list.CloseTag();
}

void RenderTarget::AddDrawPacketsOncePerFrame(DrawList& list, TextureList* textures) {
    if (m_DrawnFrame == View::m_instance.m_FramesSent) return;
    // The frame is noted before drawing, so a callback that leads back to this target returns at
    // once instead of recursing.
    m_DrawnFrame = View::m_instance.m_FramesSent;
    AddDrawPackets(list, textures);
}
