// The sound driver's sample decoder: one 16-byte ADPCM block (the layout of
// DataFormat::Adpcm) into 28 samples, carrying the predictor's history from
// block to block. Every byte value decodes to something: hostile shifts and
// predictors are read as the layout says.
#pragma once

#include <cstdint>

struct AdpcmHistory {
    int s1 = 0;
    int s2 = 0;
};

constexpr int kAdpcmBlockSamples = 28;
constexpr std::uint32_t kAdpcmBlockBytes = 16;

void AdpcmDecodeBlock(const std::uint8_t* block, AdpcmHistory* history, std::int16_t out[kAdpcmBlockSamples]);
