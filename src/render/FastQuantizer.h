// Reduces a 24-bit picture (red, green, blue bytes) to a palette of at most
// a given number of colours.
//
// This first version keeps the most frequent colours, each channel cut to
// the given bits (ties go to the lower colour value, so a picture always
// gives the same palette), and maps every pixel to the nearest of them.
#pragma once

#include <cstdint>
#include <vector>

class CFastQuantizer {
public:
    CFastQuantizer(int colourCount, int bits);

    void ProcessImage(const std::uint8_t* rgb, int width, int height);
    // Writes GetColorCount() entries of red, green, blue and alpha 128.
    void GetColorTable(std::uint8_t (*palette)[4]) const;
    int GetColorCount() const { return int(m_Colours.size()); }
    // The palette index of each of the pixels; only the first colourCount
    // palette entries are used.
    void ReduceColours(const std::uint8_t* rgb, int pixels, std::uint8_t* out, int colourCount) const;

private:
    int m_MaxColours;
    int m_Shift;
    std::vector<std::uint32_t> m_Colours;  // 0xRRGGBB
};
