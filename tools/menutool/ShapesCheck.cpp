// menutool shapes: the disc's test layout "menus/layouts/shapes.xml" read
// as a menu graphic list (one graphic of each kind, and its texts), drawn
// once into a view port on the software graphics path. Prints "graphic NAME
// KIND X0 Y0 X1 Y1" (screen box in pixels) for each graphic drawn, the
// pieces of the edge lists, and writes DIR/shapes.png.
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/SpritePackets.h"
#include "render/text/FontManager.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The layout's texts: "|" in TEXT breaks a line.
void ReadLayoutStrings(const XmlNode* strings, MenuGraphicList& list) {
    for (const XmlNode* e = strings ? strings->FirstChild() : nullptr; e != nullptr; e = e->NextSibling()) {
        const char* kind = e->NodeName();
        MenuString* text = nullptr;
        MenuGraphic* graphic = nullptr;
        if (std::strcmp(kind, "BOXEDSTRING") == 0) {
            auto* boxed = new BoxedMenuString;
            boxed->Read(e);
            text = &boxed->GetString();
            graphic = boxed;
        } else {
            text = std::strcmp(kind, "MULTILINESTRING") == 0 ? new MenuMultiLineString : new MenuString;
            text->Read(e);
            if (std::strcmp(kind, "VSTRING") == 0) text->SetFlag(MenuGraphic::kVertical);
            graphic = text;
        }
        const XmlNode* value = MenuChildNamed(e, graphic == text ? "TEXT" : "TEXTVALUE");
        std::string s = value ? value->NodeValue() : "";
        for (char& c : s)
            if (c == '|') c = '\n';
        text->Append(s.c_str());
        char name[64];
        if (MenuGraphic::ReadValue(e, "NAME", name, sizeof name)) {
            graphic->SetLabel(name);
            text->SetLabel(name);
        }
        graphic->Setup();
        list.Add(graphic);
    }
}

}  // namespace

void DrawMenuBackground(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    View& view = View::m_instance;
    DrawList background;
    background.BeginOnDrawHeap();
    background.OpenCnt(kVifFlush, kVifDirect);
    background.OpenDirect();
    background.AppendGifTag(6, true, 0, 1, kGifRegsAd);
    background.AppendAd(KVO_GS_FRAME_1, view.GetFrameValue(view.CurrentBuffer()));
    background.AppendAd(KVO_GS_ZBUF_1, view.GetZbufValue() | 1ull << 32);
    background.AppendAd(KVO_GS_TEST_1, 0x30000);
    background.AppendAd(KVO_GS_SCISSOR_1, 511ull << 16 | 511ull << 48);
    background.AppendAd(KVO_GS_XYOFFSET_1, 0);
    // Blended graphics mix with what is behind them (source alpha over
    // the frame).
    background.AppendAd(KVO_GS_ALPHA_1, 0x44);
    background.CloseTag();
    AddSpritePacket(background, FlatSpritePacket(0, 0, 0, 512 * 16, 512 * 16, 0, r, g, b, 0x80));
    view.SendFrameAndFlip(background.End(), nullptr, 1);
}

int DrawMenuList(MenuGraphicList& list, bool report, std::uint32_t* fbp) {
    View& view = View::m_instance;
    // The background, then the view port's list.
    DrawMenuBackground(0x30, 0x30, 0x38);

    ViewPort port(view);
    if (report) port.m_pReport = stdout;
    list.DrawToViewPort(port);
    if (port.m_pChain[0] != nullptr) view.SendFrameAndFlip(port.m_pChain[0], nullptr, 1);
    port.EmptySlots();
    int failures = 0;
    if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
        std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
        ++failures;
    }
    *fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    return failures;
}

int ShapesCheck(const std::string& dir) {
    std::filesystem::create_directories(dir);
    FontManager::m_fm.LoadMenuFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    // The layout's picture, registered as the menu loader registers its stores.
    const int texture = TexManager::LoadNamedTexture("menus/shapes_test.pim", "shapes_testpim", Texture::kStreamed, Texture::kStreamed);
    BitMapStore store(texture >= 0 ? TexManager::GetTexture(texture) : nullptr);
    if (texture >= 0) MenuReferences().AddReference("shapes_testpim", &store, kMenuPictureReference);
    else std::printf("error: menus/shapes_test.pim is missing\n");
    TexManager::UploadPendingTextures();

    XmlFile layout;
    if (!layout.Load("menus/layouts/shapes.xml")) {
        std::printf("error: menus/layouts/shapes.xml is missing or damaged\n");
        return 1;
    }
    MenuGraphicList list;
    list.Read(layout.RootNode());
    ReadLayoutStrings(MenuChildNamed(layout.RootNode(), "STRINGS"), list);
    list.CalcWH();
    std::printf("layout: %d graphics, %.3f x %.3f\n", list.Count(), double(list.Width()), double(list.Height()));
    for (const char* name : {"curved", "gradient"})
        if (const auto* edges = dynamic_cast<const MenuEdgeList*>(list.FindLabelled(name)))
            std::printf("edge list %s: %zu points in %d convex pieces\n", name, edges->Segments().size(),
                        edges->Count());

    std::uint32_t fbp = 0;
    int failures = DrawMenuList(list, true, &fbp);
    // The curved edge list is one colour throughout: its convex pieces
    // neither overlap (a seam blended twice) nor leave gaps.
    if (const MenuGraphic* curved = list.FindLabelled("curved")) {
        GsMemory& mem = Gs::Instance().Memory();
        const int x0 = int(curved->m_Position.x * 512) + 2, y0 = int(curved->m_Position.y * 512) + 2;
        std::uint32_t first = 0;
        int inside = 0, other = 0;
        // The part of the shape left of its notch: a 60 x 30 pixel block.
        for (int y = y0; y < y0 + 30; ++y)
            for (int x = x0; x < x0 + 60; ++x) {
                const std::uint32_t c = mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, std::uint32_t(x), std::uint32_t(y)) & 0xFFFFFF;
                if (inside++ == 0) first = c;
                else if (c != first) ++other;
            }
        std::printf("curved fill: %d pixels, %d differ from 0x%06x\n", inside, other, first);
        if (other != 0) ++failures;
    }
    const std::string png = dir + "/shapes.png";
    if (!kvoGsDumpVram(png, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    MenuReferences().Clear();
    std::printf("wrote %s\n%s\n", png.c_str(), failures ? "shapes FAILED" : "shapes done");
    return failures ? 1 : 0;
}
