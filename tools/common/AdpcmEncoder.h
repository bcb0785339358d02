// The sound sample encoder: 16-bit mono PCM into the 4-bit ADPCM blocks of
// DataFormat::Adpcm. Each block takes the predictor and shift whose decoded
// samples come closest to the input, decoded exactly as the player decodes
// them, so the predictor's history never drifts from the player's.
#pragma once

#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace AdpcmEncoder {

struct History {
    int s1 = 0;
    int s2 = 0;
};

// Encodes one block of 28 samples (missing ones read as 0) with the given
// flags; updates the history as the player's would be. A block where a loop
// starts is played after different samples each time round, so it takes
// predictor 0, which looks at none.
inline void EncodeBlock(const std::int16_t* pcm, std::size_t count, std::uint8_t flags, History* history,
                        std::uint8_t out[DataFormat::Adpcm::kBlockBytes]) {
    const int predictors = flags & DataFormat::Adpcm::kFlagLoopStart ? 1 : DataFormat::Adpcm::kPredictors;
    using namespace DataFormat::Adpcm;
    int best[kBlockSamples] = {};
    History bestHistory = *history;
    long long bestError = std::numeric_limits<long long>::max();
    int bestShift = 0, bestPredictor = 0;
    for (int predictor = 0; predictor < predictors; ++predictor) {
        for (int shift = 0; shift <= kMaxShift; ++shift) {
            History h = *history;
            int nibbles[kBlockSamples];
            long long error = 0;
            for (int i = 0; i < kBlockSamples; ++i) {
                const int want = i < static_cast<int>(count) ? pcm[i] : 0;
                const int predicted = (h.s1 * kPredictor[predictor][0] + h.s2 * kPredictor[predictor][1] + 32) >> 6;
                // The nibble whose decoded value lies nearest to the wanted one.
                const int scale = 1 << (12 - shift);  // one nibble step, before the shift
                const int residual = want - predicted;
                int n = (residual >= 0 ? residual + scale / 2 : residual - scale / 2) / scale;
                n = std::clamp(n, -8, 7);
                const int sample = std::clamp(((n << 12) >> shift) + predicted, -32768, 32767);
                nibbles[i] = n;
                error += static_cast<long long>(sample - want) * (sample - want);
                h.s2 = h.s1;
                h.s1 = sample;
                if (error >= bestError) break;
            }
            if (error < bestError) {
                bestError = error;
                bestShift = shift;
                bestPredictor = predictor;
                std::copy(nibbles, nibbles + kBlockSamples, best);
                bestHistory = h;
            }
        }
    }
    out[0] = static_cast<std::uint8_t>(bestShift | (bestPredictor << 4));
    out[1] = flags;
    for (int i = 0; i < kBlockSamples; i += 2)
        out[2 + i / 2] = static_cast<std::uint8_t>((best[i] & 0xF) | ((best[i + 1] & 0xF) << 4));
    *history = bestHistory;
}

// A whole sound: the last block has the end flag; a looped sound has the
// loop-start flag on its first block and the loop flag on its last.
inline std::vector<std::uint8_t> Encode(const std::int16_t* pcm, std::size_t count, bool loop = false) {
    using namespace DataFormat::Adpcm;
    const std::size_t blocks = std::max<std::size_t>(1, (count + kBlockSamples - 1) / kBlockSamples);
    std::vector<std::uint8_t> out(blocks * kBlockBytes);
    History history;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t flags = 0;
        if (loop && b == 0) flags |= kFlagLoopStart;
        if (b + 1 == blocks) flags |= loop ? kFlagEnd | kFlagLoop : kFlagEnd;
        const std::size_t at = b * kBlockSamples;
        EncodeBlock(pcm + std::min(at, count), at < count ? count - at : 0, flags, &history, out.data() + b * kBlockBytes);
    }
    return out;
}

inline std::vector<std::uint8_t> Encode(const std::vector<std::int16_t>& pcm, bool loop = false) {
    return Encode(pcm.data(), pcm.size(), loop);
}

}  // namespace AdpcmEncoder
