// Recolouring 256-entry colour tables for the weather: colours to hue,
// lightness and saturation in 4096 fixed point, scaled, and back.
#pragma once

#include <cstdint>

// Hue in degrees x 4096 (0 to 0x168000), lightness and saturation 0..4096;
// channels 0..255.
void RgbToHls(int r, int g, int b, int* hue, int* lightness, int* saturation);
void HlsToRgb(int hue, int lightness, int saturation, int* r, int* g, int* b);

// Scales (128 = 1.0) and the offset added to each channel.
struct ClutTint {
    int lightness = 128;
    int saturation = 128;
    int offset = 0;
};
// Re-tints the 256 entries of `clut` in place: `format` 1024 for 32-bit
// entries (alpha kept), 512 for 16-bit ones (bit 15 kept); any other
// format leaves it alone. Channels stay within 0..255.
void TintClutByWeather(std::uint8_t* clut, int format, const ClutTint& tint);
