// ".pim" images: each input is a whole file. A file the reader takes must
// keep its CLUTs, texels and mip levels inside the data; the image's
// layout, register packet and edits then run over what it holds.
#include "render/images/BitMap.h"
#include "render/images/VramImage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

volatile std::uint32_t g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 22)) return 0;
    // A block of exactly the input's size, so reading past it is caught.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(copy, data, size);
    {
        BitMap image(false);
        if (image.InitFromPimData(copy, static_cast<std::uint32_t>(size))) {
            std::uint32_t sum = 0;
            for (std::uint32_t i = 0; i < image.TexelBlockBytes(); ++i) sum += image.m_pTexels[i];
            for (std::uint32_t i = 0; i < image.m_ClutSize; ++i) sum += image.m_pClut[i];
            const VramImage registers(image, nullptr, 0);
            sum += registers.m_Layout.m_PageCount + static_cast<std::uint32_t>(registers.Tex0());
            image.MirrorHalf(0);
            image.CorrectIdtex8Csm1Cluts();
            if (image.m_MipLevels == 0) image.BuildMipMaps(2);
            g_Sink = sum;
        }
    }
    std::free(copy);
    return 0;
}
