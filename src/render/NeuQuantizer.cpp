#include "render/NeuQuantizer.h"

#include "render/FastQuantizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int kNetSize = 256;
constexpr int kMaxRad = 32;

struct NeuQuantState {
    // c0, c1, c2 (scaled by 16 while learning, 0-255 after), the neuron's
    // number before sorting.
    int network[kNetSize][4];
    int freq[kNetSize];
    int bias[kNetSize];
    int radpower[kMaxRad];
    int netindex[kNetSize];
    const std::uint8_t* picture;
    int lengthCount;
    int sampleFactor;
    int alphadec;
};

NeuQuantState gNeuQuant;

void Initialise(const std::uint8_t* picture, int length, int factor) {
    NeuQuantState& s = gNeuQuant;
    s.picture = picture;
    s.lengthCount = length;
    s.sampleFactor = factor;
    s.alphadec = 30 + (factor - 1) / 3;
    for (int i = 0; i < kNetSize; ++i) {
        s.network[i][0] = s.network[i][1] = s.network[i][2] = i * 4096 / kNetSize;
        s.network[i][3] = 0;
        s.freq[i] = 65536 / kNetSize;
        s.bias[i] = 0;
    }
}

// The network while it learns, one array per value so that the contest
// runs over all neurons at once (copied in before learning and back after,
// as the console kept it in the scratchpad).
struct LearningNet {
    alignas(64) int c[3][kNetSize];
};

LearningNet gLearning;

// Four lanes of 32-bit integers (the compiler's vector extension).
using Lanes = int __attribute__((vector_size(16)));

Lanes LoadLanes(const int* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Lanes Abs(Lanes v) {
    const Lanes sign = v >> 31;
    return (v ^ sign) - sign;
}

// The smallest value's lowest number over the lanes' firsts of their
// smallest.
int LowestOfSmallest(Lanes best, Lanes at) {
    int value = best[0], position = at[0];
    for (int lane = 1; lane < 4; ++lane)
        if (best[lane] < value || (best[lane] == value && at[lane] < position)) value = best[lane], position = at[lane];
    return position;
}

// The neuron that wins pixel u, with the bias that spreads the wins: the
// smallest distance less bias (ties to the lower number); every neuron's
// frequency decays and the nearest one's grows. Four neurons at a time,
// each lane keeping the first of its smallest.
int Contest(const int* u) {
    NeuQuantState& s = gNeuQuant;
    const LearningNet& n = gLearning;
    const Lanes u0 = {u[0], u[0], u[0], u[0]}, u1 = {u[1], u[1], u[1], u[1]}, u2 = {u[2], u[2], u[2], u[2]};
    const Lanes four = {4, 4, 4, 4};
    Lanes index = {0, 1, 2, 3};
    Lanes bestDist = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, bestBiased = bestDist;
    Lanes distAt = index, biasedAt = index;
    for (int i = 0; i < kNetSize; i += 4, index += four) {
        const Lanes d = Abs(LoadLanes(n.c[0] + i) - u0) + Abs(LoadLanes(n.c[1] + i) - u1) + Abs(LoadLanes(n.c[2] + i) - u2);
        Lanes bias = LoadLanes(s.bias + i), freq = LoadLanes(s.freq + i);
        const Lanes biased = d - (bias >> 12);
        const Lanes betafreq = freq >> 10;
        freq -= betafreq;
        bias += betafreq << 10;
        std::memcpy(s.freq + i, &freq, sizeof freq);
        std::memcpy(s.bias + i, &bias, sizeof bias);
        const Lanes nearer = d < bestDist;
        bestDist = nearer ? d : bestDist;
        distAt = nearer ? index : distAt;
        const Lanes better = biased < bestBiased;
        bestBiased = better ? biased : bestBiased;
        biasedAt = better ? index : biasedAt;
    }
    const int bestpos = LowestOfSmallest(bestDist, distAt);
    s.freq[bestpos] += 64;
    s.bias[bestpos] -= 65536;
    return LowestOfSmallest(bestBiased, biasedAt);
}

// Steps a to d of one pixel: the winner moves toward it by alpha, its
// neighbours within rad by radpower.
void Learn(const std::uint8_t* pixel, int alpha, int rad) {
    NeuQuantState& s = gNeuQuant;
    LearningNet& n = gLearning;
    const int u[3] = {pixel[0] << 4, pixel[1] << 4, pixel[2] << 4};
    const int w = Contest(u);
    for (int c = 0; c < 3; ++c) n.c[c][w] -= (alpha * (n.c[c][w] - u[c])) >> 10;
    if (rad <= 0) return;
    const int hi = std::min(kNetSize, w + rad), lo = std::max(w - rad, -1);
    for (int j = w + 1, k = w - 1, m = 1; j < hi || k > lo; ++m) {
        const int a = s.radpower[m];
        if (j < hi) {
            for (int c = 0; c < 3; ++c) n.c[c][j] -= (a * (n.c[c][j] - u[c])) >> 18;
            ++j;
        }
        if (k > lo) {
            for (int c = 0; c < 3; ++c) n.c[c][k] -= (a * (n.c[c][k] - u[c])) >> 18;
            --k;
        }
    }
}

struct Schedule {
    int alpha = 1024;
    int radius = 2048;  // 32 with 6 fractional bits
    int rad = 32;
    int delta = 1;
    // Every delta samples: alpha, radius and the neighbours' rates decay.
    void Step(int j) {
        if (j % delta != 0) return;
        alpha -= alpha / gNeuQuant.alphadec;
        radius -= radius / 30;
        rad = radius >> 6;
        if (rad <= 1) rad = 0;
        for (int i = 0; i < rad; ++i) gNeuQuant.radpower[i] = alpha * ((1024 - i * i) * 256 / 1024);
    }
};

void LearnPicture(const NeuQuantRegion* regions, int pixelCount) {
    NeuQuantState& s = gNeuQuant;
    Schedule schedule;
    for (int i = 0; i < kMaxRad; ++i) s.radpower[i] = ((1024 - i * i) * 256 / 1024) * 1024;
    const int length = s.lengthCount;
    const int step = NeuQuantSampleStep(length);
    const int samples = length / (3 * s.sampleFactor);
    // Fewer than 100 samples still decay (after every sample).
    schedule.delta = std::max(samples / 100, 1);
    for (int i = 0; i < kNetSize; ++i)
        for (int c = 0; c < 3; ++c) gLearning.c[c][i] = s.network[i][c];
    int p = 0;
    int j = 0;
    for (; j < samples; ++j) {
        Learn(s.picture + p, schedule.alpha, schedule.rad);
        p += step;
        while (p >= length) p -= length;
        schedule.Step(j);
    }
    // The regions' pixels train on with the schedule running on.
    for (const NeuQuantRegion* r = regions; r != nullptr; r = r->next) {
        int pixel = r->firstPixel;
        for (int row = 0; row < r->rows; ++row, pixel += r->skip)
            for (int x = 0; x < r->width; ++x, ++pixel) {
                if (pixel < 0 || pixel >= pixelCount) continue;
                Learn(s.picture + 3 * pixel, schedule.alpha, schedule.rad);
                schedule.Step(j++);
            }
    }
    for (int i = 0; i < kNetSize; ++i)
        for (int c = 0; c < 3; ++c) s.network[i][c] = gLearning.c[c][i];
}

void Unbias() {
    for (int i = 0; i < kNetSize; ++i) {
        int* n = gNeuQuant.network[i];
        for (int c = 0; c < 3; ++c) n[c] = NeuQuantUnbias(n[c]);
        n[3] = i;
    }
}

void BuildIndex() {
    NeuQuantState& s = gNeuQuant;
    int q = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i) {
        int smallest = i;
        for (int j = i + 1; j < kNetSize; ++j)
            if (s.network[j][1] < s.network[smallest][1]) smallest = j;
        if (smallest != i) std::swap(s.network[i], s.network[smallest]);
        const int c1 = s.network[i][1];
        if (c1 != q) {
            s.netindex[q] = (start + i) / 2;
            for (int k = q; k < kNetSize - 1; ++k) s.netindex[k] = i;
            q = c1;
            start = i;
        }
    }
    s.netindex[q] = (start + kNetSize - 1) / 2;
    if (q < kNetSize - 1)
        for (int k = q; k < kNetSize - 1; ++k) s.netindex[k] = kNetSize - 1;
}

int Search(const std::uint8_t* pixel) {
    const NeuQuantState& s = gNeuQuant;
    const int u0 = pixel[0], u1 = pixel[1], u2 = pixel[2];
    int best = 1000, result = -1;
    int i = s.netindex[u1], j = i - 1;
    while (i < kNetSize || j >= 0) {
        if (i < kNetSize) {
            const int* n = s.network[i];
            int dist = n[1] - u1;
            if (dist >= best) {
                i = kNetSize;
            } else {
                ++i;
                dist = std::abs(dist) + std::abs(n[0] - u0);
                if (dist < best) {
                    dist += std::abs(n[2] - u2);
                    if (dist < best) best = dist, result = n[3];
                }
            }
        }
        if (j >= 0) {
            const int* n = s.network[j];
            int dist = u1 - n[1];
            if (dist >= best) {
                j = -1;
            } else {
                --j;
                dist = std::abs(dist) + std::abs(n[0] - u0);
                if (dist < best) {
                    dist += std::abs(n[2] - u2);
                    if (dist < best) best = dist, result = n[3];
                }
            }
        }
    }
    return result;
}

}  // namespace

int NeuQuantSampleStep(int byteLength) {
    for (int prime : {499, 491, 487})
        if (byteLength % prime != 0) return 3 * prime;
    return 3 * 503;
}

int NeuQuantUnbias(int value) { return std::clamp((value + 8) >> 4, 0, 255); }

NeuQuantizer::NeuQuantizer(int colours, int) : m_Colours(std::clamp(colours, 1, kNetSize)) {}

void NeuQuantizer::Quantize(const std::uint8_t* pixels, int pixelCount, int samplingFactor,
                            const NeuQuantRegion* regions) {
    CheckQuantizerThread();
    if (pixels == nullptr || pixelCount <= 0) pixelCount = 0;
    Initialise(pixels, 3 * pixelCount, std::clamp(samplingFactor, 1, 30));
    if (pixelCount > 0) LearnPicture(regions, pixelCount);
    Unbias();
    BuildIndex();
}

void NeuQuantizer::GetPalette(std::uint8_t (*palette)[4]) const {
    for (int i = 0; i < m_Colours; ++i) {
        const int* n = gNeuQuant.network[i];
        std::uint8_t* out = palette[n[3]];
        out[0] = std::uint8_t(n[0]);
        out[1] = std::uint8_t(n[1]);
        out[2] = std::uint8_t(n[2]);
        out[3] = 128;
    }
}

void NeuQuantizer::MapPixels(const std::uint8_t* pixels, std::uint8_t* out, int count) const {
    CheckQuantizerThread();
    // A pixel like the one before it takes its index (read before out[k]
    // may overwrite the pixel's first byte).
    int previous = -1, index = 0;
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* p = pixels + 3 * k;
        const int colour = p[0] | p[1] << 8 | p[2] << 16;
        if (colour != previous) index = Search(p), previous = colour;
        out[k] = std::uint8_t(index);
    }
}
