#include "render/FastQuantizer.h"

#include <algorithm>
#include <map>

CFastQuantizer::CFastQuantizer(int colourCount, int bits)
    : m_MaxColours(std::clamp(colourCount, 1, 256)), m_Shift(8 - std::clamp(bits, 1, 8)) {}

void CFastQuantizer::ProcessImage(const std::uint8_t* rgb, int width, int height) {
    m_Colours.clear();
    if (rgb == nullptr || width <= 0 || height <= 0) return;
    std::map<std::uint32_t, int> counts;
    const int pixels = width * height;
    for (int i = 0; i < pixels; ++i) {
        std::uint32_t colour = 0;
        for (int c = 0; c < 3; ++c) colour = colour << 8 | std::uint32_t(rgb[3 * i + c] >> m_Shift << m_Shift);
        ++counts[colour];
    }
    std::vector<std::pair<int, std::uint32_t>> byCount;
    for (const auto& [colour, count] : counts) byCount.emplace_back(-count, colour);
    std::sort(byCount.begin(), byCount.end());
    for (int i = 0; i < int(byCount.size()) && i < m_MaxColours; ++i) m_Colours.push_back(byCount[i].second);
}

void CFastQuantizer::GetColorTable(std::uint8_t (*palette)[4]) const {
    for (std::size_t i = 0; i < m_Colours.size(); ++i) {
        palette[i][0] = std::uint8_t(m_Colours[i] >> 16);
        palette[i][1] = std::uint8_t(m_Colours[i] >> 8);
        palette[i][2] = std::uint8_t(m_Colours[i]);
        palette[i][3] = 128;
    }
}

void CFastQuantizer::ReduceColours(const std::uint8_t* rgb, int pixels, std::uint8_t* out, int colourCount) const {
    const int usable = std::min(colourCount, GetColorCount());
    for (int i = 0; i < pixels; ++i) {
        int best = 0, bestDistance = 1 << 30;
        for (int k = 0; k < usable; ++k) {
            int distance = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = int(rgb[3 * i + c]) - int(m_Colours[k] >> (16 - 8 * c) & 0xff);
                distance += d * d;
            }
            if (distance < bestDistance) bestDistance = distance, best = k;
        }
        out[i] = std::uint8_t(best);
    }
}
