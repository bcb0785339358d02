// Font files (".fnt"): each input is a whole file, read kerned and, when
// refused, without kerning. A font the reader takes must keep every glyph's
// sheet rectangle inside its sheet: texts in every character are then
// measured and written as sprites, on their side and into a bitmap.
#include "foundation/MemPool.h"
#include "foundation/UnicodeString.h"
#include "render/images/BitMap.h"
#include "render/text/FontManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

volatile int g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 22)) return 0;
    // A block of exactly the input's size, so reading past it is caught.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(copy, data, size);
    FontManager& fm = FontManager::m_fm;
    if (fm.BuildSlot(2, "fuzz", copy, size, FontManager::kFontColour, true) ||
        fm.BuildSlot(2, "fuzz", copy, size, FontManager::kFontColour, false)) {
        // Every character once, built in one piece.
        static unsigned short s_Units[224 + 3 + 1];
        for (int c = 32; c < 256; ++c) s_Units[c - 32] = static_cast<unsigned short>(c);
        s_Units[224] = 0x3042;
        s_Units[225] = 0x2122;
        s_Units[226] = 0x4E00;
        const UnicodeString text(s_Units);
        int width = 0, top = 0, above = 0, below = 0, spare = 0, length = 0;
        text.GetDimensions(2, 1.5f, 0.75f, &width, &top);
        text.GetBitmapDimensions(2, 16, &width, &above, &below, true, 1.0f, 1.0f);
        std::vector<std::uint64_t> packet(2 * std::size_t(6 + 4 * text.GetLength()));
        int sum = text.AddToTextQueue(packet.data(), 2, 100, 100, 1, 0x80808080u, &width, 1.0f, 1.0f, &spare);
        sum += text.AddToVerticalTextQueue(0, packet.data(), 2, 100, 100, 1, 0x80808080u, 1.0f, 1.0f, &spare, &length);
        BitMap bitmap(false);
        bitmap.m_Width = 63;  // an odd width: the last column has no byte
        bitmap.m_Height = 20;
        bitmap.m_PixelFormat = 20;
        bitmap.AllocateTextureData();
        bitmap.ClearTexels();
        text.DrawIntoBitmap(bitmap, 2, -3, 12, 8);
        g_Sink = sum + width + top + above + below + length + bitmap.m_pTexels[0];
    }
    fm.EmptySlot(2);
    // Picture blocks are released a frame later, as the display would.
    CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
    std::free(copy);
    return 0;
}
