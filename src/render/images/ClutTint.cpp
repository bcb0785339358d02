/*
 * Recolours a 256-entry colour table in place. TintClutByWeather unpacks each entry to three
 * channels, RgbToHls converts them, lightness and saturation are scaled, and HlsToRgb converts
 * back before the entry is repacked with its top bits kept. The arithmetic is integer, with 4096
 * standing for 1.0.
 */
#include "render/images/ClutTint.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFull = 0x168000;   // 360 degrees
constexpr int kSixty = 0x3C000;   // 60
constexpr int k120 = 0x78000;

// Follows one channel round the hue circle: it climbs from m1 to m2 over the first 60 degrees,
// holds m2 up to 180, falls back by 240 and stays at m1. A single wrap is enough because callers
// shift a hue of 0 to 360 by at most 120.
int Channel(int m1, int m2, int h) {
    if (h < 0) h += kFull;
    if (h >= kFull) h -= kFull;
    if (h < kSixty) return m1 + static_cast<int>(static_cast<long long>(m2 - m1) * h / kSixty);
    if (h < 0xB4000) return m2;
    if (h < 0xF0000) return m1 + static_cast<int>(static_cast<long long>(m2 - m1) * (0xF0000 - h) / kSixty);
    return m1;
}

}  // namespace

void RgbToHls(int r, int g, int b, int* hue, int* lightness, int* saturation) {
    r = r * 4096 / 255, g = g * 4096 / 255, b = b * 4096 / 255;
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const int l = (mx + mn) >> 1;
    *lightness = l;
    // Grey has no hue, and d would be zero as a divisor below.
    if (mx == mn) {
        *hue = 0, *saturation = 0;
        return;
    }
    const int d = mx - mn;
    *saturation = l <= 2048 ? d * 4096 / (mx + mn) : d * 4096 / (8192 - (mx + mn));
    int h;
    if (r == mx)
        h = (g - b) * 4096 / d;
    else if (g == mx)
        h = (b - r) * 4096 / d + 8192;
    else
        h = (r - g) * 4096 / d + 16384;
    // h counts sixths of a turn until here. Pure green gives 8192, times 60 is 0x78000, or 120
    // degrees.
    h *= 60;
    if (h < 0) h += kFull;
    *hue = h;
}

void HlsToRgb(int hue, int lightness, int saturation, int* r, int* g, int* b) {
    if (saturation == 0) {
        *r = *g = *b = lightness * 255 >> 12;
        return;
    }
    // m2 is the strongest channel and m1 the weakest. Pure red has lightness 2048 and saturation
    // 4096, so m2 is 4096 and m1 is 0.
    const int m2 = lightness <= 2048 ? lightness * (saturation + 4096) >> 12
                                     : lightness + saturation - (lightness * saturation >> 12);
    const int m1 = 2 * lightness - m2;
    *r = Channel(m1, m2, hue + k120) * 255 >> 12;
    *g = Channel(m1, m2, hue) * 255 >> 12;
    *b = Channel(m1, m2, hue - k120) * 255 >> 12;
}

void TintClutByWeather(std::uint8_t* clut, int format, const ClutTint& tint) {
    if (clut == nullptr || (format != 1024 && format != 512)) return;
    for (int i = 0; i < 256; ++i) {
        int c[3];
        std::uint32_t entry = 0;
        if (format == 1024) {
            std::memcpy(&entry, clut + i * 4, 4);
            for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(entry >> (8 * k) & 0xFF);
        } else {
            std::uint16_t e;
            std::memcpy(&e, clut + i * 2, 2);
            entry = e;
            // Five-bit channels are widened by 8, so 31 enters as 248; packing shifts the three
            // bits out again.
            for (int k = 0; k < 3; ++k) c[k] = static_cast<int>(entry >> (5 * k) & 0x1F) * 8;
        }
        int h, l, s;
        RgbToHls(c[0], c[1], c[2], &h, &l, &s);
        l = std::min(l * tint.lightness >> 7, 4096);
        s = std::min(s * tint.saturation >> 7, 4096);
        HlsToRgb(h, std::max(l, 0), std::max(s, 0), &c[0], &c[1], &c[2]);
        // The clamp also keeps a channel from spilling into its neighbour's bits when packed.
        for (int& v : c) v = std::clamp(v + tint.offset, 0, 255);
        if (format == 1024) {
            entry = (entry & 0xFF000000u) | static_cast<std::uint32_t>(c[0]) | static_cast<std::uint32_t>(c[1]) << 8 |
                    static_cast<std::uint32_t>(c[2]) << 16;
            std::memcpy(clut + i * 4, &entry, 4);
        } else {
            const auto e = static_cast<std::uint16_t>((entry & 0x8000u) | static_cast<std::uint32_t>(c[0] >> 3) |
                                                      static_cast<std::uint32_t>(c[1] >> 3) << 5 |
                                                      static_cast<std::uint32_t>(c[2] >> 3) << 10);
            std::memcpy(clut + i * 2, &e, 2);
        }
    }
}
