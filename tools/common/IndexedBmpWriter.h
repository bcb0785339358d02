// Writers of the paletted layers kits and heads are composed from: Windows
// BMP images (8 or 4 bits, uncompressed or run-length encoded, rows bottom
// up, a 40-byte information header) and ACT colour tables (red, green, blue
// triples). Shared by the data tools that make such layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace IndexedBmp {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

inline void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One row of palette indices run-length encoded, RLE8 or RLE4 (nibbles):
// runs of one index as (count, value), stretches without runs of three as
// absolute runs padded to an even byte count.
inline void EncodeRleRow(const std::vector<int>& row, bool four, std::vector<std::uint8_t>& out) {
    const std::size_t w = row.size();
    auto runAt = [&](std::size_t i) {
        std::size_t n = 1;
        while (i + n < w && n < 255 && row[i + n] == row[i]) ++n;
        return n;
    };
    auto byteOf = [&](int v) { return std::uint8_t(four ? (v << 4 | v) : v); };
    std::size_t i = 0;
    while (i < w) {
        const std::size_t run = runAt(i);
        if (run >= 3) {
            out.insert(out.end(), {std::uint8_t(run), byteOf(row[i])});
            i += run;
            continue;
        }
        std::size_t end = i;
        while (end < w && end - i < 255 && runAt(end) < 3) ++end;
        const std::size_t n = end - i;
        if (n < 3) {
            for (; i < end; ++i) out.insert(out.end(), {1, byteOf(row[i])});
            continue;
        }
        out.insert(out.end(), {0, std::uint8_t(n)});
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < n; k += four ? 2 : 1, ++bytes)
            out.push_back(four ? std::uint8_t(row[i + k] << 4 | (k + 1 < n ? row[i + k + 1] : 0)) : std::uint8_t(row[i + k]));
        if (bytes & 1) out.push_back(0);
        i = end;
    }
}

// A BMP of width x height indices (rows from the top), bits 8 or 4,
// compression 0 (none), 1 (RLE8) or 2 (RLE4). The palette is written whole
// (256 or 16 entries, padded with black); coloursUsed goes into the header
// (0: all of them).
inline std::vector<std::uint8_t> EncodeBmp(int width, int height, int bits, int compression,
                                           const std::vector<int>& indices, std::vector<Rgb> palette,
                                           std::uint32_t coloursUsed = 0) {
    const std::size_t entries = bits == 8 ? 256 : 16;
    palette.resize(entries);
    std::vector<std::uint8_t> pixels;
    for (int y = height - 1; y >= 0; --y) {
        std::vector<int> row(indices.begin() + std::ptrdiff_t(y) * width, indices.begin() + std::ptrdiff_t(y + 1) * width);
        if (compression == 0) {
            const std::size_t start = pixels.size();
            for (int x = 0; x < width; x += bits == 8 ? 1 : 2)
                pixels.push_back(bits == 8 ? std::uint8_t(row[std::size_t(x)])
                                           : std::uint8_t(row[std::size_t(x)] << 4 | (x + 1 < width ? row[std::size_t(x) + 1] : 0)));
            while ((pixels.size() - start) % 4 != 0) pixels.push_back(0);
        } else {
            EncodeRleRow(row, bits == 4, pixels);
            pixels.insert(pixels.end(), {0, std::uint8_t(y == 0 ? 1 : 0)});
        }
    }
    const std::uint32_t offset = 54 + std::uint32_t(entries) * 4;
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, offset + std::uint32_t(pixels.size()));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(height));
    Put16(out, 1);
    Put16(out, unsigned(bits));
    Put32(out, std::uint32_t(compression));
    Put32(out, std::uint32_t(pixels.size()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, coloursUsed);
    Put32(out, 0);
    for (const Rgb& c : palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// An ACT colour table: the entries as red, green, blue triples.
inline std::vector<std::uint8_t> EncodeAct(const std::vector<Rgb>& palette) {
    std::vector<std::uint8_t> out;
    for (const Rgb& c : palette) out.insert(out.end(), {c.r, c.g, c.b});
    return out;
}

}  // namespace IndexedBmp
