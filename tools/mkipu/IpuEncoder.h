// Encoder of the image unit's picture stream (.ipm, tools/common/
// DataFormats.h): RGB pictures to intra-coded macroblocks. Header-only so
// that the tests and benchmarks can make pictures without running the tool.
#pragma once

#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ipuenc {

// Turns RGB pictures into a bit stream of intra macroblocks. EncodeMovie writes a header, then
// passes one BitWriter through EncodePicture for the pictures in turn, with a start code after
// each. EncodePicture converts 16 x 16 pixels at a time to luma and half-resolution chroma,
// transforms and quantises the 8 x 8 blocks, and codes the results with Ue and Se. Bits reach the
// byte vector eight at a time, so Align must run before Bytes is read.
class BitWriter {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_Acc = static_cast<std::uint8_t>(m_Acc << 1 | ((value >> i) & 1));
            if (++m_Count == 8) Flush();
        }
    }
    // Exp-Golomb code: as many zeros as v + 1 has bits after its leading one, then v + 1 itself.
    // For v = 3, x is 4 (binary 100), giving 00100.
    void Ue(std::uint64_t v) {
        const std::uint64_t x = v + 1;
        int bits = 0;
        while ((x >> bits) > 1) ++bits;
        Put(0, bits);
        for (int i = bits; i >= 0; --i) Put(static_cast<std::uint32_t>((x >> i) & 1), 1);
    }
    // Interleaves the signs for Ue: 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4.
    void Se(std::int64_t v) { Ue(v > 0 ? static_cast<std::uint64_t>(2 * v - 1) : static_cast<std::uint64_t>(-2 * v)); }
    void Align() {
        while (m_Count != 0) Put(0, 1);
    }
    std::vector<std::uint8_t>& Bytes() { return m_Bytes; }

private:
    void Flush() {
        m_Bytes.push_back(m_Acc);
        m_Acc = 0;
        m_Count = 0;
    }
    std::vector<std::uint8_t> m_Bytes;
    std::uint8_t m_Acc = 0;
    int m_Count = 0;
};

struct Options {
    int dcPrecision = 0;        // 0-3
    bool alternateScan = false;
    bool dctTypeBit = false;    // write a DCT-type bit (always frame DCT)
    bool nonLinearScale = false;
};

// One picture of width x height pixels (multiples of 16), RGB triplets row by
// row, appended to w: its control byte, macroblocks and the end bit.
inline void EncodePicture(BitWriter& w, const std::uint8_t* rgb, int width, int height, const Options& o) {
    namespace F = DataFormat::Ipm;
    const std::uint8_t control = static_cast<std::uint8_t>(
        (o.dcPrecision & 3) | (o.dctTypeBit ? F::kControlDctType : 0) | (o.alternateScan ? F::kControlAlternateScan : 0) |
        (o.nonLinearScale ? F::kControlNonLinearScale : 0));
    w.Put(control, 8);
    const int scale = o.nonLinearScale ? F::kNonLinearScale[1] : 2;
    const int dcMult = 8 >> o.dcPrecision;
    const int dcMax = (256 << o.dcPrecision) - 1;
    // Mid-grey start, local to the call, so no picture depends on another. A flat block of 128 has
    // coef[0] = 1024, which at precision 0 gives dc 128 and a difference of 0.
    int pred[3] = {128 << o.dcPrecision, 128 << o.dcPrecision, 128 << o.dcPrecision};
    const std::uint8_t* scan = o.alternateScan ? F::kAlternate : F::kZigZag;
    double c[8][8];
    // The factors make the basis orthonormal, so the double sum below needs no further scaling.
    for (int x = 0; x < 8; ++x)
        for (int u = 0; u < 8; ++u)
            c[x][u] = (u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 * std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16.0);
    auto block = [&](const double* s, int comp) {
        double coef[64];
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) sum += c[x][u] * c[y][v] * s[y * 8 + x];
                coef[v * 8 + u] = sum;
            }
        const int dc = std::clamp(static_cast<int>(std::lround(coef[0] / dcMult)), 0, dcMax);
        w.Se(dc - pred[comp]);
        // Keeps the rounded, clamped value, the one a decoder can rebuild, so errors do not build
        // up.
        pred[comp] = dc;
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            const int at = scan[k];
            // With a matrix entry of 16 and scale 2, a coefficient of 100 gives 3200 / 64 = level
            // 50.
            const long level = std::lround(coef[at] * 32.0 / (2.0 * F::kIntraMatrix[at] * scale));
            if (level == 0) {
                ++run;
                continue;
            }
            // The run goes out plus one because 0 is the end-of-block code; trailing zeros are
            // simply left out.
            w.Ue(static_cast<std::uint64_t>(run + 1));
            w.Se(level);
            run = 0;
        }
        w.Ue(0);
    };
    for (int my = 0; my < height / 16; ++my)
        for (int mx = 0; mx < width / 16; ++mx) {
            w.Put(1, 1);
            if (o.dctTypeBit) w.Put(0, 1);
            // Chroma must start at zero, since four pixels each add a quarter to one sample.
            double y[256], cb[64] = {}, cr[64] = {};
            for (int py = 0; py < 16; ++py)
                for (int px = 0; px < 16; ++px) {
                    const std::uint8_t* p = rgb + ((my * 16 + py) * width + mx * 16 + px) * 3;
                    const double r = p[0], g = p[1], b = p[2];
                    y[py * 16 + px] = 16 + 0.2568 * r + 0.5041 * g + 0.0979 * b;
                    cb[(py / 2) * 8 + px / 2] += (128 - 0.1482 * r - 0.2910 * g + 0.4392 * b) / 4;
                    cr[(py / 2) * 8 + px / 2] += (128 + 0.4392 * r - 0.3678 * g - 0.0714 * b) / 4;
                }
            // Bit 1 of b picks the lower half, bit 0 the right; b = 2 starts at y[128].
            for (int b = 0; b < 4; ++b) {
                double s[64];
                for (int r = 0; r < 8; ++r)
                    for (int q = 0; q < 8; ++q) s[r * 8 + q] = y[((b >> 1) * 8 + r) * 16 + (b & 1) * 8 + q];
                block(s, 0);
            }
            block(cb, 1);
            block(cr, 2);
        }
    // A 0 where a macroblock's leading 1 would stand ends the picture; aligning then puts the
    // start code on a byte boundary.
    w.Put(0, 1);
    w.Align();
}

inline void PutStartCode(BitWriter& w, std::uint32_t code) { w.Put(code, 32); }

// A whole movie file: header, the pictures (each width x height x 3 bytes)
// with their start codes.
inline std::vector<std::uint8_t> EncodeMovie(const std::vector<std::vector<std::uint8_t>>& pictures, int width,
                                             int height, const Options& o) {
    namespace F = DataFormat::Ipm;
    BitWriter w;
    for (char ch : F::kMagic) w.Put(static_cast<std::uint8_t>(ch), 8);
    // Put sends high bits first, so little-endian fields go byte by byte: 256 becomes 0, 1.
    w.Put(static_cast<std::uint32_t>(width & 0xFF), 8);
    w.Put(static_cast<std::uint32_t>(width >> 8 & 0xFF), 8);
    w.Put(static_cast<std::uint32_t>(height & 0xFF), 8);
    w.Put(static_cast<std::uint32_t>(height >> 8 & 0xFF), 8);
    const std::uint32_t n = static_cast<std::uint32_t>(pictures.size());
    for (int i = 0; i < 4; ++i) w.Put(n >> (8 * i) & 0xFF, 8);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EncodePicture(w, pictures[i].data(), width, height, o);
        PutStartCode(w, i + 1 < pictures.size() ? F::kStartCodePicture : F::kStartCodeEnd);
    }
    return std::move(w.Bytes());
}

}  // namespace ipuenc
