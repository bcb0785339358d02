#include "render/NeuQuantizer.h"

#include "render/FastQuantizer.h"

#include <algorithm>
#include <cstdlib>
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

// The neuron that wins pixel u, with the bias that spreads the wins.
int Contest(const int* u) {
    NeuQuantState& s = gNeuQuant;
    int bestd = 0x7FFFFFFF, bestbiasd = 0x7FFFFFFF, bestpos = 0, bestbiaspos = 0;
    for (int i = 0; i < kNetSize; ++i) {
        const int* n = s.network[i];
        const int dist = std::abs(n[0] - u[0]) + std::abs(n[1] - u[1]) + std::abs(n[2] - u[2]);
        if (dist < bestd) bestd = dist, bestpos = i;
        const int biasdist = dist - (s.bias[i] >> 12);
        if (biasdist < bestbiasd) bestbiasd = biasdist, bestbiaspos = i;
        const int betafreq = s.freq[i] >> 10;
        s.freq[i] -= betafreq;
        s.bias[i] += betafreq << 10;
    }
    s.freq[bestpos] += 64;
    s.bias[bestpos] -= 65536;
    return bestbiaspos;
}

// Steps a to d of one pixel: the winner moves toward it by alpha, its
// neighbours within rad by radpower.
void Learn(const std::uint8_t* pixel, int alpha, int rad) {
    NeuQuantState& s = gNeuQuant;
    const int u[3] = {pixel[0] << 4, pixel[1] << 4, pixel[2] << 4};
    const int w = Contest(u);
    int* n = s.network[w];
    for (int c = 0; c < 3; ++c) n[c] -= (alpha * (n[c] - u[c])) >> 10;
    if (rad <= 0) return;
    const int hi = std::min(kNetSize, w + rad), lo = std::max(w - rad, -1);
    for (int j = w + 1, k = w - 1, m = 1; j < hi || k > lo; ++m) {
        const int a = s.radpower[m];
        if (j < hi) {
            int* p = s.network[j++];
            for (int c = 0; c < 3; ++c) p[c] -= (a * (p[c] - u[c])) >> 18;
        }
        if (k > lo) {
            int* p = s.network[k--];
            for (int c = 0; c < 3; ++c) p[c] -= (a * (p[c] - u[c])) >> 18;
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
    for (int k = 0; k < count; ++k) out[k] = std::uint8_t(Search(pixels + 3 * k));
}
