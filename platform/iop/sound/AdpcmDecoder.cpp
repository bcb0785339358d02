/*
 * Expands one ADPCM block into samples, each the shifted nibble plus a prediction from the two
 * samples before it, which history carries into the next block.
 */
#include "platform/iop/sound/AdpcmDecoder.h"

#include "tools/common/DataFormats.h"

#include <algorithm>

void AdpcmDecodeBlock(const std::uint8_t* block, AdpcmHistory* history, std::int16_t out[kAdpcmBlockSamples]) {
    using namespace DataFormat::Adpcm;
    static_assert(kBlockSamples == kAdpcmBlockSamples && kBlockBytes == kAdpcmBlockBytes);
    const int shift = std::min<int>(block[0] & 0x0F, kMaxShift);
    int predictor = block[0] >> 4;
    if (predictor >= kPredictors) predictor = 0;
    const int k0 = kPredictor[predictor][0];
    const int k1 = kPredictor[predictor][1];
    int s1 = history->s1, s2 = history->s2;
    for (int i = 0; i < kBlockSamples; ++i) {
        const int byte = block[2 + i / 2];
        // The nibble sign-extended.
        const int nibble = ((i & 1 ? byte >> 4 : byte) & 0x0F) ^ 0x08;
        // The xor and the subtraction together restore the sign: a nibble of 15 becomes 7, then
        // -1, and is scaled to -4,096 before the shift.
        const int value = (nibble - 8) * 4096;
        const int sample = std::clamp((value >> shift) + ((s1 * k0 + s2 * k1 + 32) >> 6), -32768, 32767);
        out[i] = static_cast<std::int16_t>(sample);
        s2 = s1;
        s1 = sample;
    }
    history->s1 = s1;
    history->s2 = s2;
}
