/*
 * Draws one picture several times at small offsets, each pass adding a share of its light, so that
 * the sum looks blurred. Draw first lays a black backdrop with the usual menu blend, then switches
 * the GS blend register to adding, draws the grid of passes and switches back. The backdrop takes
 * away the part of the background that the passes fill: at alpha 64 it leaves half, and the passes
 * together add about half of the picture.
 */
#include "menuframework/special/MenuMultiPassBitmap.h"

#include "platform/gs/Gs.h"
#include "render/frame/DrawList.h"
#include "render/nodes/SpritePackets.h"

#include <algorithm>

namespace {

// The blend the menus draw with otherwise: (Cs - Cd) As + Cd.
constexpr std::uint64_t kMenuBlend = 0x44;

void WriteMultiPassAlpha(DrawList& list, std::uint64_t value) {
    // The flush lets drawing already under way finish, so that earlier primitives keep the old
    // blend.
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_ALPHA_1, value);
    list.CloseTag();
}

}  // namespace

MenuMultiPassBitmap::MenuMultiPassBitmap(int flag) {
    (void)flag;
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kMultiPassBitmap);
}

std::uint64_t MenuMultiPassBitmap::PassBlend(int alpha, int passesX, int passesY) {
    const int passes = std::max(1, passesX * passesY);
    // The division rounds down: alpha 128 over 2 x 2 passes gives 32 each, a quarter of the GS's
    // 128 for one, while three passes get 42 each, 126 in all.
    const std::uint64_t fix = static_cast<std::uint64_t>(std::clamp(alpha / passes, 0, 255));
    // A = Cs, B = 0, C = FIX, D = Cd.
    return 0u | 2u << 2 | 2u << 4 | 1u << 6 | fix << 32;
}

float MenuMultiPassBitmap::PassOffset(int i, int count, float step) {
    // The step is the whole spread, not the gap between passes: three passes over 0.02 stand at 0,
    // 0.01 and 0.02. A single pass stays in place, which avoids dividing by zero.
    return count > 1 ? float(i) / float(count - 1) * step : 0.0f;
}

void MenuMultiPassBitmap::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    if (m_pStore == nullptr || m_pStore->m_pTexture == nullptr) {
        if (viewport) viewport->LogOnce("no picture for bitmap", m_Name);
        return;
    }
    const std::uint32_t alpha = TransformedColour() >> 24;
    {
        MenuRect backdrop(m_Width + m_PassStepX, m_Height + m_PassStepY);
        backdrop.SetPosition(m_Position.x + m_TopLeft.x, m_Position.y + m_TopLeft.y);
        backdrop.m_Depth = m_TopLeft.z;
        backdrop.SetParent(m_pParent);
        backdrop.m_Colour = alpha << 24;
        backdrop.SetFlag(kRefresh);
        backdrop.MenuRect::Draw(viewport, list, textures);
    }
    m_pStore->Draw(list, textures);
    WriteMultiPassAlpha(list, PassBlend(int(alpha), m_PassCountX, m_PassCountY));
    float px = 0.0f, py = 0.0f;
    MenuDrawPlace(*this, px, py);
    const MenuShapeTransform t(*this, px, py, true);
    const std::uint32_t colour = 128u | 128u << 8 | 128u << 16 | alpha << 24;
    for (int i = 0; i < m_PassCountX; ++i) {
        for (int j = 0; j < m_PassCountY; ++j) {
            const float ox = PassOffset(i, m_PassCountX, m_PassStepX), oy = PassOffset(j, m_PassCountY, m_PassStepY);
            const NDCPoint tl(m_TopLeft.x + ox, m_TopLeft.y + oy), br(m_BottomRight.x + ox, m_BottomRight.y + oy);
            const NDCPoint corners[4] = {tl, NDCPoint(br.x, tl.y), NDCPoint(tl.x, br.y), br};
            QuadCorner quad[4];
            for (int k = 0; k < 4; ++k)
                quad[k] = {MenuScreenX(t.X(corners[k]), viewport), MenuScreenY(t.Y(corners[k]), viewport)};
            AddSpritePacket(list, QuadPacketSt(SpritePrim::kBlended, colour, quad, MenuScreenZ(0.5f + m_Depth)));
        }
    }
    // The register keeps its value, so without this the next menu graphics would be added to the
    // screen too.
    WriteMultiPassAlpha(list, kMenuBlend);
    if (viewport)
        viewport->ReportBox(*this, "bitmap", px + m_TopLeft.x, py + m_TopLeft.y, px + m_BottomRight.x,
                            py + m_BottomRight.y);
}
