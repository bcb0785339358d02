/*
 * Builds a layered template as one byte vector: header, base picture, then for each group a table
 * of mask offsets followed by its masks. WriteLayerTemplate reserves the offset slots as zeros and
 * fills each one when the vector's size tells where its target begins, so the parts must be
 * appended in this order. EncodeLayerMask packs each mask into runs and closes it with an end
 * marker.
 */
#include "people/appearance/LayerTemplateWriter.h"

#include <cstddef>

namespace {

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> EncodeLayerMask(const LayerTemplateMask& mask, int width) {
    std::vector<std::uint8_t> texels = mask.coverage;
    const std::size_t n = texels.size();
    if (mask.transpose && width > 0 && n == std::size_t(width) * std::size_t(width)) {
        const std::size_t side = std::size_t(width);
        for (std::size_t y = 0; y < side; ++y)
            for (std::size_t x = 0; x < side; ++x) texels[x * side + y] = mask.coverage[y * side + x];
    }
    std::vector<std::uint8_t> out{std::uint8_t(mask.transpose ? 1 : 0)};
    for (std::size_t t = 0; t < n;) {
        // Runs stop at 0xFFFE because value 0 with count 0xFFFF is the end marker.
        std::size_t run = 1;
        while (t + run < n && texels[t + run] == texels[t] && run < 0xFFFE) ++run;
        // A run record takes four bytes, so up to three equal non-zero texels are shorter as plain
        // bytes. A zero texel needs a record even when alone, since a zero byte opens one.
        if (texels[t] != 0 && run < 4) {
            for (std::size_t k = 0; k < run; ++k) out.push_back(texels[t]);
        } else {
            out.insert(out.end(), {0, texels[t], std::uint8_t(run), std::uint8_t(run >> 8)});
        }
        t += run;
    }
    out.insert(out.end(), {0, 0, 0xFF, 0xFF});
    return out;
}

std::vector<std::uint8_t> WriteLayerTemplate(const LayerTemplateSource& source) {
    const std::size_t groups = source.groups.size();
    const std::size_t header = 16 + 4 * groups;
    std::vector<std::uint8_t> out(header, 0);
    out[0] = 'L';
    out[1] = 'Y';
    out[2] = 'R';
    out[3] = '2';
    out[4] = std::uint8_t(source.width);
    out[5] = std::uint8_t(source.width >> 8);
    out[6] = std::uint8_t(source.height);
    out[7] = std::uint8_t(source.height >> 8);
    // The base picture starts where the header ends: with two groups, at 16 + 4 * 2 = 24.
    Put32(out, 8, std::uint32_t(out.size()));
    out.insert(out.end(), source.base.begin(), source.base.end());
    for (std::size_t g = 0; g < groups; ++g) {
        const auto& variants = source.groups[g];
        const std::size_t table = out.size();
        Put32(out, 16 + 4 * g, std::uint32_t(table));
        out.resize(table + 4 + 4 * variants.size(), 0);
        Put32(out, table, std::uint32_t(variants.size()));
        for (std::size_t v = 0; v < variants.size(); ++v) {
            Put32(out, table + 4 + 4 * v, std::uint32_t(out.size()));
            const std::vector<std::uint8_t> mask = EncodeLayerMask(variants[v], source.width);
            out.insert(out.end(), mask.begin(), mask.end());
        }
    }
    return out;
}
