// ".lyr2" layered templates: each input is a whole template file, painted
// with layers like the demo kits' (base, patterns, trims, collars, socks and
// the number print) in every output mode. Offsets, tables and mask streams
// must stay inside the data and the texture.
#include "people/appearance/LayerTexture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

volatile std::uint32_t g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 21)) return 0;
    // A block of exactly the input's size, so reading past it is caught.
    auto* copy = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(copy, data, size);
    const int numbers = NumberIdsInTemplate(copy, size, 0);
    LayerInfoType layers[] = {{0, 0, 200, 20, 20, nullptr},  {0, 7, 250, 250, 250, nullptr},
                              {0, 30, 0, 0, 0, nullptr},     {1, 0, 10, 10, 120, nullptr},
                              {2, 3, 255, 255, 255, nullptr}, {1, 2, 0, 90, 0, nullptr},
                              {0, numbers - 1, 1, 2, 3, nullptr}};
    const int count = int(sizeof layers / sizeof layers[0]);
    for (int i = 0; i + 1 < count; ++i) layers[i].m_pNext = &layers[i + 1];
    std::uint32_t sum = std::uint32_t(numbers + NumberIdsInTemplate(copy, size, 1));
    for (int mode : {LayerTexture::kModeMipped, LayerTexture::kModePalette, LayerTexture::kModeRgb}) {
        LayerTexture texture(copy, size, layers, mode);
        if (texture.Empty()) continue;
        for (int i = 0; i < texture.m_TexelCount * 3; i += 97) sum += texture.m_pOutput[i];
    }
    g_Sink = sum;
    std::free(copy);
    return 0;
}
