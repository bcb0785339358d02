/*
 * Composes a picture by painting coloured layers over a template's base picture, and holds helpers
 * for palettes, mip levels and template queries. The constructor checks the header, copies the
 * base, then for each requested layer finds the mask, decodes it into one shared coverage buffer
 * and paints it. Layers are painted in list order, so a later one covers an earlier one. The
 * finished picture is then copied to the output, where mip levels or a starting palette are added
 * according to the mode.
 */
#include "people/appearance/LayerTexture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr int kMaxSide = 2048;

// A debug build says why a layer or template was left off.
void DebugPrintf([[maybe_unused]] const char* format, ...) {
#ifndef NDEBUG
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
#endif
}

std::uint32_t Read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Memory from here must go back through FreeAligned, because an aligned allocation needs the
// matching aligned delete. A size of zero still yields a block of one byte.
std::uint8_t* AlignedBytes(std::size_t n) {
    return static_cast<std::uint8_t*>(::operator new(n == 0 ? 1 : n, std::align_val_t(16)));
}
void FreeAligned(void* p) {
    if (p) ::operator delete(p, std::align_val_t(16));
}

int IntegerSquareRoot(int n) {
    int r = 0;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r;
}

// The offset of variant v's mask in group g, or 0 when the tables do not
// reach it.
std::size_t MaskOffset(const std::uint8_t* data, std::size_t size, int group, int variant) {
    if (group < 0 || variant < 0 || group > 255) return 0;
    const std::size_t entry = 16 + 4 * std::size_t(group);
    if (entry + 4 > size) return 0;
    const std::size_t table = Read32(data + entry);
    if (table == 0 || table + 4 > size) return 0;
    const std::uint32_t count = Read32(data + table);
    if (std::uint32_t(variant) >= count) return 0;
    const std::size_t slot = table + 4 + 4 * std::size_t(variant);
    if (slot + 4 > size) return 0;
    const std::size_t mask = Read32(data + slot);
    // Zero can mean "no mask" because offset 0 is the file's own header. The offset is checked
    // only for its start; DecodeMask checks the rest of the stream as it reads.
    return mask != 0 && mask < size ? mask : 0;
}

}  // namespace

bool LayerTexture::DecodeMask(const std::uint8_t* data, std::size_t size, std::size_t offset, int texels,
                              std::uint8_t* coverage) {
    if (offset >= size || texels <= 0) return false;
    std::memset(coverage, 0, std::size_t(texels));
    const bool transpose = data[offset] != 0;
    std::size_t pos = offset + 1;
    std::size_t t = 0;
    const std::size_t n = std::size_t(texels);
    for (;;) {
        if (pos >= size) return false;
        const std::uint8_t b = data[pos];
        if (b != 0) {
            if (t >= n) return false;
            coverage[t++] = b;
            ++pos;
            continue;
        }
        // A run record is four bytes: the zero, the value and a 16-bit count. For example 0, 200,
        // 5, 0 writes five texels of 200.
        if (pos + 4 > size) return false;
        const std::uint8_t value = data[pos + 1];
        const std::size_t count = Read16(data + pos + 2);
        pos += 4;
        if (value == 0 && count == 0xFFFF) break;
        // Comparing with the room left keeps t at or below n, so the subtraction cannot wrap. A
        // stream that ends early is accepted, and the texels it did not reach stay zero from the
        // memset.
        if (count > n - t) return false;
        if (value != 0) std::memset(coverage + t, value, count);
        t += count;
    }
    if (t > 0 && coverage[t - 1] == 0) coverage[t - 1] = 1;
    // Swapping only the pairs above the diagonal transposes in place; visiting all pairs would
    // swap each one back.
    if (transpose) {
        const int side = IntegerSquareRoot(texels);
        if (side * side != texels) return false;
        for (int y = 0; y < side; ++y)
            for (int x = y + 1; x < side; ++x)
                std::swap(coverage[y * side + x], coverage[x * side + y]);
    }
    return true;
}

LayerTexture::LayerTexture(const char* templ, std::size_t templSize, const LayerInfoType* layers, int mode,
                           char* buffer) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(templ);
    if (data == nullptr || templSize < 20) return;
    const int width = Read16(data + 4), height = Read16(data + 6);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    const std::size_t base = Read32(data + 8);
    // The order of the tests matters: base must be known to be at most templSize before it is
    // subtracted, or the unsigned difference would wrap to a huge value.
    if (base < 16 || base > templSize || templSize - base < n * 3) {
        DebugPrintf("layered texture: the base picture lies outside the template\n");
        return;
    }
    m_Width = width;
    m_Height = height;
    // The base stays in the caller's memory and is not copied here, so the template must remain
    // valid while m_pBase is read.
    m_pBase = data + base;
    m_pCoverage = AlignedBytes(n);
    m_pPicture = AlignedBytes(n * 3);
    std::memcpy(m_pPicture, m_pBase, n * 3);

    for (const LayerInfoType* layer = layers; layer != nullptr; layer = layer->m_pNext) {
        const std::size_t mask = MaskOffset(data, templSize, layer->m_Group, layer->m_Variant);
        if (mask == 0) {
            DebugPrintf("layered texture: no mask for group %d variant %d\n", int(layer->m_Group),
                        int(layer->m_Variant));
            continue;
        }
        // A failed decode may leave part of a mask in the coverage buffer. That does no harm,
        // because the layer is skipped and the next decode that gets as far as writing clears the
        // buffer first.
        if (!DecodeMask(data, templSize, mask, int(n), m_pCoverage)) {
            DebugPrintf("layered texture: broken mask for group %d variant %d\n", int(layer->m_Group),
                        int(layer->m_Variant));
            continue;
        }
        Paint(*layer);
    }

    // Room for the picture and two levels of a quarter and a sixteenth of its texels: 64 x 64
    // gives 4096 + 1024 + 256 = 5376 texels, or 16128 bytes.
    const std::size_t outTexels = mode == kModeMipped ? n + n / 4 + n / 16 : n;
    m_TexelCount = int(outTexels);
    if (buffer) {
        m_pOutput = reinterpret_cast<std::uint8_t*>(buffer);
    } else {
        m_pOutput = AlignedBytes(outTexels * 3);
        m_OwnsOutput = true;
    }
    std::memcpy(m_pOutput, m_pPicture, n * 3);
    if (mode == kModeMipped) {
        if (width == height) {
            BuildMipLevels(m_pOutput, width, 2);
        } else {
            std::memset(m_pOutput + n * 3, 0, (outTexels - n) * 3);
        }
    } else if (mode == kModePalette) {
        m_pPalette = new Rgba32[256];
        for (int i = 0; i < 256; ++i) m_pPalette[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 128};
    }
}

LayerTexture::~LayerTexture() {
    FreeAligned(m_pCoverage);
    if (m_OwnsOutput) FreeAligned(m_pOutput);
    delete[] m_pPalette;
    FreeAligned(m_pPicture);
}

void LayerTexture::Paint(const LayerInfoType& layer) {
    const std::size_t n = std::size_t(m_Width) * std::size_t(m_Height);
    const int rgb[3] = {layer.m_Red, layer.m_Green, layer.m_Blue};
    for (std::size_t t = 0; t < n; ++t) {
        const int e = m_pCoverage[t];
        if (e == 0) continue;
        const std::uint8_t* b = m_pBase + t * 3;
        // Brightness comes from the untouched base, not from the picture, so a layer painted over
        // another still shows the template's own shading. With colour 200, brightness 128 gives
        // 100, and brightness 224 gives 175 + 6 = 181.
        const int f = (b[0] + b[1] + b[2]) / 3;
        std::uint8_t* p = m_pPicture + t * 3;
        for (int c = 0; c < 3; ++c) {
            const int shaded = Shade(rgb[c], f);
            // The weights add up to 255 but the shift divides by 256, so full coverage is handled
            // apart to keep the exact colour. At coverage 128, old value 200 and shaded value 100
            // give (25400 + 12800) >> 8 = 149.
            p[c] = e == 255 ? std::uint8_t(shaded) : std::uint8_t((p[c] * (255 - e) + e * shaded) >> 8);
        }
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) p[0] = p[1] = p[2] = 1;
    }
}

int NumberIdsInTemplate(const char* templ, std::size_t templSize, int group) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(templ);
    if (data == nullptr || group < 0 || group > 255) return 0;
    const std::size_t entry = 16 + 4 * std::size_t(group);
    if (entry + 4 > templSize) return 0;
    const std::size_t table = Read32(data + entry);
    if (table == 0 || table + 4 > templSize) return 0;
    const std::uint32_t count = Read32(data + table);
    // Only variants whose offsets lie inside the file count.
    const std::size_t room = (templSize - table - 4) / 4;
    return int(std::min<std::size_t>(count, room));
}

void ProcessClut(const Rgba32* reference, int refIndex, Rgba32* palette, int index, bool darken) {
    const Rgba32& r = reference[refIndex];
    const Rgba32& p = palette[index];
    // The differences are taken before the loop because the loop also rewrites palette[index]. If
    // the reference red is 120 and the entry's is 100, every red rises by 20 and 245 stops at 255.
    int d[3] = {r.r - p.r, r.g - p.g, r.b - p.b};
    if (darken)
        for (int& v : d) v -= 25;
    for (int i = 0; i < 256; ++i) {
        palette[i].r = std::uint8_t(std::clamp(palette[i].r + d[0], 0, 255));
        palette[i].g = std::uint8_t(std::clamp(palette[i].g + d[1], 0, 255));
        palette[i].b = std::uint8_t(std::clamp(palette[i].b + d[2], 0, 255));
    }
}

int ObtainModa(const unsigned char* picture, int stride, int, int x, int y, int w, int h) {
    int counts[256] = {};
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) ++counts[picture[std::size_t(row) * std::size_t(stride) + col]];
    int best = 0;
    for (int v = 1; v < 256; ++v)
        if (counts[v] > counts[best]) best = v;
    // Within each block of 32, value 10 becomes 18 and 18 becomes 10; 40 lies at position 8 of the
    // second block and becomes 48. An empty rectangle gives 0.
    const int k = best & 31;
    if (k >= 8 && k < 16) return best + 8;
    if (k >= 16 && k < 24) return best - 8;
    return best;
}

void BuildMipLevels(std::uint8_t* picture, int side, int levels) {
    std::uint8_t* src = picture;
    for (int level = 0; level < levels && side >= 2; ++level) {
        // Each level is written straight after the one it is made from: for side 64 the first
        // starts at byte 12288 and the second at 15360. An odd side loses its last row and column.
        std::uint8_t* dst = src + std::size_t(side) * std::size_t(side) * 3;
        const int half = side / 2;
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 3; ++c) {
                    const auto at = [&](int xx, int yy) { return src[(std::size_t(yy) * side + xx) * 3 + c]; };
                    dst[(std::size_t(y) * half + x) * 3 + c] = std::uint8_t(
                        (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) >>
                        2);
                }
        src = dst;
        side = half;
    }
}
