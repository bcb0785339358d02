/*
 * Fills a bitmap's palette and texels from three of the appearance values, by arithmetic alone, so
 * equal values give equal pictures.
 */
#include "people/ManagerHead.h"

#include "render/images/BitMap.h"

void GenerateManagerHeadTexture(const ManagerAppearance& appearance, BitMap& bitmap) {
    // The unsigned conversion keeps a negative value in range as an index: -1 gives skin 0 and
    // hair 1.
    const unsigned skin = unsigned(appearance.m_Values[1]) % 3u, hair = unsigned(appearance.m_Values[2]) % 2u;
    const unsigned base[3][3] = {{236, 188, 160}, {198, 134, 92}, {110, 70, 44}};
    // A 256-entry CLUT in plain order: the face is a working surface.
    if (bitmap.m_pClut == nullptr || bitmap.m_pTexels == nullptr) return;
    for (int i = 0; i < 256; ++i) {
        // Entry 0 is black and entry 255 the full tone; for skin 0, red at entry 128 is 236 * 128
        // / 255 = 118.
        for (int c = 0; c < 3; ++c) bitmap.m_pClut[i * 4 + c] = std::uint8_t(base[skin][c] * unsigned(i) / 255u);
        bitmap.m_pClut[i * 4 + 3] = 128;
    }
    const unsigned face = unsigned(appearance.m_Values[0]);
    // With hair, the top quarter takes the dark entry 16. Elsewhere the face shifts the gradient
    // by 7: face 1 at x 10, y 40 gives 57.
    for (int y = 0; y < bitmap.m_Height; ++y)
        for (int x = 0; x < bitmap.m_Width; ++x)
            bitmap.m_pTexels[std::size_t(y) * std::size_t(bitmap.m_Width) + std::size_t(x)] =
                std::uint8_t(hair && y < bitmap.m_Height / 4 ? 16u : (unsigned(x) + unsigned(y) + face * 7u) & 255u);
}
