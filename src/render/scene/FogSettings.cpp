/*
 * Holds the match's fog values and turns them into VU1 and GS packets, along with the opaque and
 * translucent drawing states. The setters only store; the numbers are worked out when an upload is
 * added to a list, so a change shows from the next upload on and leaves packets already built as
 * they are. Selecting a state writes the GS registers and also records them in the draw list,
 * whose flag the render graph's leaves read to decide on sorting. The fog layer works apart from
 * the vertex fog, blending the fog colour over a finished picture by its depth.
 */
#include "render/scene/FogSettings.h"

#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/nodes/RenderNode.h"

#include <cstring>

FogSettings gFogSettings;

void SetFogEnabled(bool enabled) { gFogSettings.m_Enabled = enabled; }

void SetFogRange(float nearDistance, float farDistance) {
    gFogSettings.m_Near = nearDistance;
    gFogSettings.m_Far = farDistance;
}

void SetFogAmounts(float nearAmount, float farAmount) {
    gFogSettings.m_NearAmount = nearAmount;
    gFogSettings.m_FarAmount = farAmount;
}

// Each component keeps its low 8 bits, so 256 becomes 0 and -1 becomes 255. The packets built here
// take only red, green and blue from the stored colour.
void SetFogColour(int r, int g, int b, int a) {
    gFogSettings.m_Colour[0] = static_cast<std::uint8_t>(r);
    gFogSettings.m_Colour[1] = static_cast<std::uint8_t>(g);
    gFogSettings.m_Colour[2] = static_cast<std::uint8_t>(b);
    gFogSettings.m_Colour[3] = static_cast<std::uint8_t>(a);
}

// Gives slope, lower limit, upper limit and far distance. With near 100, far 600 and amounts 0 and
// 0.5 the result is {0.51, 127.5, 255, 600}: distance 100 gives 500 x 0.51 = 255, and distance 350
// already reaches the lower limit of 127.5, which then holds to the far distance and beyond.
void FogQuadword(float out[4]) {
    const FogSettings& f = gFogSettings;
    // With both amounts 0 the two limits are 255, so the clamp yields the vertex's own colour
    // whatever the range.
    const float a = f.m_Enabled ? f.m_NearAmount : 0.0f, b = f.m_Enabled ? f.m_FarAmount : 0.0f;
    const float range = f.m_Far - f.m_Near;
    out[0] = range > 0.0f ? (1.0f - a) * 255.0f / range : 0.0f;
    out[1] = (1.0f - b) * 255.0f;
    out[2] = (1.0f - a) * 255.0f;
    out[3] = f.m_Far;
}

void ApplySceneFog(DrawList& list) {
    float q[4];
    FogQuadword(q);
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(1, 13));
    list.AppendBytes(q, 16);
    list.CloseTag();
    const std::uint8_t* c = gFogSettings.m_Colour;
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    // FOGCOL has no alpha field. It is written with fog off too, where a factor of 255 keeps the
    // colour from showing.
    list.AppendAd(KVO_GS_FOGCOL, std::uint64_t(c[0]) | std::uint64_t(c[1]) << 8 | std::uint64_t(c[2]) << 16);
    list.CloseTag();
}

void UploadFogParameters(DrawList& list) {
    float q[4] = {255.0f, 255.0f, 255.0f, 16777216.0f};
    if (gFogSettings.m_Enabled) FogQuadword(q);
    list.OpenCnt(kVifStcycl11, VifUnpackV4_32(1, 145));
    list.AppendBytes(q, 16);
    list.CloseTag();
}

namespace {

// Writes both GS contexts, so a draw in either one meets the same tests.
void SelectDrawState(DrawList& list, const VramBuffer* target, std::uint64_t test, bool translucent) {
    const VramBuffer& buffer = target ? *target : static_cast<const VramBuffer&>(View::m_instance);
    const bool depth = target == nullptr || target->m_ZTest != 0;
    // Bit 32 is the depth write mask.
    const std::uint64_t zbuf = buffer.GetZbufValue() | (translucent ? 1ull << 32 : 0);
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    // The count must equal the number of AppendAd calls below: four with a depth buffer, two
    // without.
    list.AppendGifTag(depth ? 4 : 2, true, 0, 1, kGifRegsAd);
    if (depth) {
        list.AppendAd(KVO_GS_ZBUF_1, zbuf);
        list.AppendAd(KVO_GS_ZBUF_2, zbuf);
    }
    list.AppendAd(KVO_GS_TEST_1, test);
    list.AppendAd(KVO_GS_TEST_2, test);
    list.CloseTag();
    // Kept in step with the registers just written, so that code restoring the list's defaults
    // returns to this pass's state.
    list.m_DefaultTest = test;
    list.m_DefaultZbuf = zbuf;
    list.m_TranslucentPass = translucent ? 1 : 0;
}

}  // namespace

void SelectOpaqueDrawState(DrawList& list, const VramBuffer* target) { SelectDrawState(list, target, kOpaqueTest, false); }

void SelectTranslucentDrawState(DrawList& list, const VramBuffer* target) {
    SelectDrawState(list, target, kTranslucentTest, true);
}

// Nodes keep their order in the vector within each pass, and null entries are not allowed.
void DrawNodesByTranslucency(const Camera& camera, DrawList& list, TextureList* textures,
                             const std::vector<RenderNode*>& nodes, const DrawContext* context,
                             const VramBuffer* target) {
    SelectOpaqueDrawState(list, target);
    for (RenderNode* n : nodes)
        if (n->IsOpaque()) n->Draw(camera, list, textures, context);
    SelectTranslucentDrawState(list, target);
    for (RenderNode* n : nodes)
        if (n->IsSemiTransparent()) n->Draw(camera, list, textures, context);
    SelectOpaqueDrawState(list, target);
}

// ------------------------------------------------------------ FogLayerNode

FogLayerNode::FogLayerNode() {
    m_TextureId = TexManager::GetTexId(kTextureName);
    if (m_TextureId < 0) m_TextureId = TexManager::LoadNamedTexture(kTextureName, kTextureName);
}

FogLayerNode::~FogLayerNode() {
    if (m_TextureId >= 0) TexManager::RemoveTex(m_TextureId);
}

// The registers set here stay set and the list's recorded defaults are not updated, so later draws
// need a state selected again. The depth has to be copied into the alpha first, because the blend
// reads it from there.
void AddFogLayerPackets(DrawList& list, const VramBuffer& target, int colourBuffer) {
    target.CopyDepthToAlpha(list);
    const std::uint64_t fbp = target.GetFrameValue(colourBuffer) & 0x1FF;
    const std::uint64_t w = target.m_Width, h = target.m_Height;
    const std::uint64_t cx = Camera::kCentre, cy = Camera::kCentre;
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(5, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, fbp | (w / 64) << 16);
    list.AppendAd(KVO_GS_ZBUF_1, std::uint64_t(target.m_ZPage) | 0x31ull << 24 | 1ull << 32);
    // Depth test on with "greater", alpha test off: a sprite pixel passes only where its depth of
    // 0x7FFF exceeds the stored one.
    list.AppendAd(KVO_GS_TEST_1, 0x70000);
    // The offset of this buffer's screen centred on the drawing centre.
    list.AppendAd(KVO_GS_XYOFFSET_1, (cx - 8 * w) | (cy - 8 * h) << 32);
    // (Cd - Cs) Ad + Cs: a destination alpha of 0x80 keeps the picture, 0 gives the pure fog
    // colour.
    list.AppendAd(KVO_GS_ALPHA_1, 0x11);
    list.CloseTag();
    // Strips are 32 pixels wide, 512 in 12.4 units. A width of 512 gives 16 strips and a count of
    // 2 + 32 = 34 register writes; the division rounds down, so the width should be a multiple of
    // 32.
    const std::uint32_t strips = static_cast<std::uint32_t>(w / 32);
    const std::uint8_t* c = gFogSettings.m_Colour;
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(2 + 2 * strips, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_PRIM, 0x46);
    list.AppendAd(KVO_GS_RGBAQ, std::uint64_t(c[0]) | std::uint64_t(c[1]) << 8 | std::uint64_t(c[2]) << 16 |
                                    0x80ull << 24 | 0x3F800000ull << 32);
    const std::uint64_t top = cy - 8 * h, bottom = cy + 8 * h;
    for (std::uint32_t s = 0; s < strips; ++s) {
        const std::uint64_t x = cx - 8 * w + 512ull * s;
        list.AppendAd(KVO_GS_XYZ2, x | top << 16 | 0x7FFFull << 32);
        list.AppendAd(KVO_GS_XYZ2, (x + 512) | bottom << 16 | 0x7FFFull << 32);
    }
    list.CloseTag();
}

void FogLayerNode::Draw(const Camera& camera, DrawList& list) const {
    const VramBuffer& target = camera.m_pLayer ? camera.m_pLayer->m_Target : static_cast<const VramBuffer&>(View::m_instance);
    AddFogLayerPackets(list, target, target.CurrentBuffer());
}
