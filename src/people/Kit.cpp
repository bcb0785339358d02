/*
 * Turns kit layer colours into textures and average colours, and scores how alike two kits look.
 * CreateKitPart reduces a kit to a mean colour and a layer count, and KitsDistance combines two
 * such parts per side, using the counts as weights. Cleared layers are left out throughout.
 */
#include "people/Kit.h"

#include "gamedata/StaticTeamData.h"
#include "gamedata/StatsRecords.h"

#include <initializer_list>

namespace {

bool Cleared(const LayerData& layer) {
    // Black with a non-zero id still counts as a layer; only id and colour all zero is cleared.
    return layer.m_Id == 0 && layer.m_Red == 0 && layer.m_Green == 0 && layer.m_Blue == 0;
}

}  // namespace

// The texture is newly allocated and no pointer to it is kept here, so it passes to the caller.
LayerTexture* LayerTexture::ComposeLayers(const LayerData* layers, int count, const void*, int width, int height) {
    auto* texture = new LayerTexture;
    texture->m_Width = width > 0 ? width : 0;
    texture->m_Height = height > 0 ? height : 0;
    texture->m_Pixels.assign(std::size_t(texture->m_Width) * std::size_t(texture->m_Height) * 3, 0);
    count = layers == nullptr ? 0 : count < 0 ? 0 : count > 8 ? 8 : count;
    for (int i = 0; i < count; ++i) {
        if (Cleared(layers[i])) continue;
        // Layer 0 fills the whole height and later layers paint one eighth each over it: at height
        // 128, layer 3 covers rows 48 to 63. Below 8 rows some bands are empty but still counted.
        const int top = i == 0 ? 0 : i * texture->m_Height / 8;
        const int bottom = i == 0 ? texture->m_Height : (i + 1) * texture->m_Height / 8;
        const std::uint8_t rgb[3] = {layers[i].m_Red, layers[i].m_Green, layers[i].m_Blue};
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < texture->m_Width; ++x)
                for (int c = 0; c < 3; ++c)
                    texture->m_Pixels[(std::size_t(y) * std::size_t(texture->m_Width) + std::size_t(x)) * 3 +
                                      std::size_t(c)] = rgb[c];
        ++texture->m_Layers;
    }
    return texture;
}

namespace Kit {

LayerTexture* CreateKitPart(const SingleKitData& kit, const void*, int) {
    auto* part = new LayerTexture;
    int sum[3] = {};
    for (const auto& group : kit.m_Layers)
        for (const LayerData& layer : group) {
            if (Cleared(layer)) continue;
            sum[0] += layer.m_Red;
            sum[1] += layer.m_Green;
            sum[2] += layer.m_Blue;
            ++part->m_Layers;
        }
    // With no layers the loop is skipped, which avoids dividing by zero and leaves the default
    // colour.
    for (int c = 0; c < 3 && part->m_Layers > 0; ++c) part->m_Rgb[c] = std::uint8_t(sum[c] / part->m_Layers);
    return part;
}

namespace {

void Mean(const LayerTexture* a, const LayerTexture* b, std::uint8_t (&rgb)[3]) {
    int sum[3] = {}, n = 0;
    for (const LayerTexture* p : {a, b}) {
        if (p == nullptr || p->m_Layers == 0) continue;
        // Weighting by layers: 100 over three layers and 200 over one give 500 / 4 = 125.
        for (int c = 0; c < 3; ++c) sum[c] += p->m_Rgb[c] * p->m_Layers;
        n += p->m_Layers;
    }
    for (int c = 0; c < 3; ++c) rgb[c] = n > 0 ? std::uint8_t(sum[c] / n) : 0;
}

}  // namespace

int KitsDistance(const LayerTexture* a0, const LayerTexture* a1, const LayerTexture* b0, const LayerTexture* b1, int,
                 bool) {
    std::uint8_t a[3], b[3];
    Mean(a0, a1, a);
    Mean(b0, b1, b);
    const int contrast = KitColourDistance(a, b);
    // Inverted and held at 0: the greater the contrast, the smaller the result.
    return contrast >= kMaxDistance ? 0 : kMaxDistance - contrast;
}

}  // namespace Kit
