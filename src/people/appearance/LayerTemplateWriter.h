// Writes ".lyr2" layered templates (see LayerTexture.h for the layout): the
// data tools make the disc's kit and flag templates with it.
#pragma once

#include <cstdint>
#include <vector>

struct LayerTemplateMask {
    std::vector<std::uint8_t> coverage;  // one byte per texel, row order
    bool transpose = false;              // stored transposed (square masks)
};

struct LayerTemplateSource {
    int width = 0, height = 0;
    std::vector<std::uint8_t> base;                       // width x height x 3
    std::vector<std::vector<LayerTemplateMask>> groups;  // per group, per variant
};

// The run-length stream of a mask, its transpose flag first.
std::vector<std::uint8_t> EncodeLayerMask(const LayerTemplateMask& mask, int width);
std::vector<std::uint8_t> WriteLayerTemplate(const LayerTemplateSource& source);
