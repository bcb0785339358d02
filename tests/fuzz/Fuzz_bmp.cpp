// BMP layers and ACT colour tables: the first byte chooses what the rest is
// read as (0 a BMP file, 1 an ACT table, 2 a ".cml" image of resource-list
// elements). A BMP is attached, decoded when it is RLE-compressed (directly
// and through the bitmap store) and taken into a BitMap; a table is read to
// its colour count; a list registers its (missing) files.
#include "foundation/MemPool.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "platform/gs/GsMemory.h"
#include "render/ResourceTypes.h"
#include "render/images/ActColourTable.h"
#include "render/images/BitMap.h"
#include "render/images/BmpImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

volatile std::uint32_t g_Sink;

void TakeIntoBitMap(const BmpImage& bmp) {
    BitMap image(true);
    image.InitFromBmp(bmp, true);
    std::uint32_t sum = 0;
    const std::uint32_t row = std::uint32_t(image.m_Width) * bmp.m_BitsPerPixel / 8;
    if (image.m_pTexels != nullptr)
        for (std::uint32_t i = 0; i < row * image.m_Height; ++i) sum += image.m_pTexels[i];
    g_Sink = sum;
}

void Bmp(std::uint8_t* data, std::uint32_t size) {
    BmpImage image(data, size, false);
    if (BmpImage* copy = image.Decompress()) {
        // The copy's rows are all inside its data.
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < copy->m_ImageSize; ++i) sum += copy->m_pPixels[i];
        g_Sink = sum;
        TakeIntoBitMap(*copy);
        delete copy;
    }
    TakeIntoBitMap(image);
    BmpResourceType store;
    BmpImage* registered = store.CreateFromData(data, "fuzz/layer.bmp", "Fuzz", size, false);
    if (BmpImage* decoded = store.LoadBmp(registered)) {
        TakeIntoBitMap(*decoded);
        store.Unregister(decoded);
    }
    store.Clear();
}

void Act(std::uint8_t* data, std::uint32_t size) {
    const ActColourTable table(data, size, false);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < table.m_ColourCount * 3; ++i) sum += table.m_pData[i];
    ActResourceType store;
    if (ActColourTable* registered = store.CreateFromData(data, "fuzz/team.act", "Fuzz", size, false)) {
        BitMap image(true);
        image.m_PixelFormat = sum & 1 ? KVO_GS_PSMT4 : KVO_GS_PSMT8;
        image.m_ClutFormat = KVO_GS_PSMCT32;
        std::vector<std::uint8_t> clut(1024);
        image.m_pClut = clut.data();
        image.SetClutFromAct(*registered);
        image.m_pClut = nullptr;
    }
    store.Clear();
    g_Sink = sum;
}

void List(std::uint8_t* data, std::uint32_t size) {
    XmlDocument doc;
    if (!doc.Attach(data, size)) return;
    CreateResourceRegistries();
    for (const XmlNode* n = doc.RootNode()->FirstChild(); n != nullptr; n = n->NextSibling())
        ReadImageResourceElement(n, "fuzz/");
    g_Sink = std::uint32_t(BmpResourceType::m_pInstance->Count() + ActResourceType::m_pInstance->Count());
    BmpResourceType::m_pInstance->Clear();
    ActResourceType::m_pInstance->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    // A block of exactly the rest's size, so reading past it is caught.
    const std::uint32_t rest = std::uint32_t(size - 1);
    auto* copy = static_cast<std::uint8_t*>(std::malloc(rest == 0 ? 1 : rest));
    if (rest != 0) std::memcpy(copy, data + 1, rest);
    switch (data[0] % 3) {
    case 0: Bmp(copy, rest); break;
    case 1: Act(copy, rest); break;
    default: List(copy, rest); break;
    }
    std::free(copy);
    // BitMap blocks are released a few frames late, and no frame passes
    // here.
    CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
    return 0;
}
