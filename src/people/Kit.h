// The kit compositor: a kit's part (0 shirt and shorts, 1 sleeves and
// socks) rendered from its layers into a layered texture, and the distance
// between two rendered kits (lower is the better contrast).
//
// This first version renders no picture: a part is the mean colour of the
// kit's layers that are not cleared (the layer file is not read), and the
// distance falls as the colour distance between the two kits' mean colours
// grows. A part with no colour (the blank stand-in) takes no part in the
// mean.
#pragma once

#include <cstdint>
#include <vector>

struct LayerData;
struct SingleKitData;

class LayerTexture {
public:
    LayerTexture() = default;
    ~LayerTexture() = default;

    // Composes up to eight layers into a width x height picture of red,
    // green and blue bytes. Until the layer file's shapes are read, the first
    // layer fills the picture and layer i covers the i-th of eight
    // horizontal bands; a cleared layer (id and colour 0) covers nothing.
    static LayerTexture* ComposeLayers(const LayerData* layers, int count, const void* layerFile, int width,
                                       int height);

    // The mean colour, with the number of layers that gave it.
    std::uint8_t m_Rgb[3] = {};
    int m_Layers = 0;
    // A composed picture: width * height * 3 bytes.
    int m_Width = 0, m_Height = 0;
    std::vector<std::uint8_t> m_Pixels;
};

namespace Kit {

// The largest distance: two kits of one colour.
constexpr int kMaxDistance = 200000;

LayerTexture* CreateKitPart(const SingleKitData& kit, const void* layerFile, int part);
int KitsDistance(const LayerTexture* a0, const LayerTexture* a1, const LayerTexture* b0, const LayerTexture* b1,
                 int test, bool flag);

}  // namespace Kit
