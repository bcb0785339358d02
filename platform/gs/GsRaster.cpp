#include "platform/gs/GsRaster.h"

#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace gsraster {
namespace {

constexpr std::uint32_t kMemMask = KVO_GS_MEMORY_BYTES - 1;
constexpr int kFrac = 16;  // fraction bits of the plane equations
constexpr std::int64_t kGradLimit = std::int64_t{1} << 47;

std::uint32_t Pack16(std::uint32_t c) {
    return ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10) | ((c >> 31) << 15);
}
int Ch(std::uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 0xFF); }
int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// floor() of a float as an integer, without undefined behaviour on NaN or
// overflow.
[[gnu::always_inline]] inline std::int32_t FloorToInt(float v) {
    if (!(v > -1073741824.0f)) return v == v ? -1073741824 : 0;
    if (v >= 1073741824.0f) return 1073741824;
    const std::int32_t i = static_cast<std::int32_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
}

// FloorToInt of the two low lanes at once: the same clamps (NaN gives 0),
// with the truncation's correction as a lane mask.
[[gnu::always_inline]] inline void FloorToInt2(__m128 v, std::int32_t* lo, std::int32_t* hi) {
    const __m128 ordered = _mm_cmpord_ps(v, v);
    const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
    __m128i i = _mm_cvttps_epi32(c);
    i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), c)));
    i = _mm_and_si128(i, _mm_castps_si128(ordered));
    *lo = _mm_cvtsi128_si32(i);
    *hi = _mm_cvtsi128_si32(_mm_srli_si128(i, 4));
}

// Bilinear weights in 1/16 for each channel: (top * (16 - fy) + bottom *
// fy) >> 8 with top and bottom weighted by fx; in 16-bit lanes, where no
// value exceeds 65,280.
[[gnu::always_inline]] inline std::uint32_t Bilinear(std::uint32_t t00, std::uint32_t t10, std::uint32_t t01,
                                                     std::uint32_t t11, int fx, int fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(t10), static_cast<int>(t00)), zero);
    const __m128i bot = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(t11), static_cast<int>(t01)), zero);
    const short wl = static_cast<short>(16 - fx), wr = static_cast<short>(fx);
    const __m128i wx = _mm_set_epi16(wr, wr, wr, wr, wl, wl, wl, wl);
    __m128i a = _mm_mullo_epi16(top, wx), b = _mm_mullo_epi16(bot, wx);
    a = _mm_add_epi16(a, _mm_srli_si128(a, 8));
    b = _mm_add_epi16(b, _mm_srli_si128(b, 8));
    const __m128i r = _mm_add_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(static_cast<short>(16 - fy))),
                                    _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(fy))));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(r, 8), zero)));
}

// log2 of |q| in 1/16 steps from the float's exponent and top mantissa bits.
[[gnu::always_inline]] inline int Log2Fixed(float q) {
    std::uint32_t bits;
    std::memcpy(&bits, &q, 4);
    const int exp = static_cast<int>((bits >> 23) & 0xFF);
    if (exp == 0) return -4096;
    if (exp == 255) return 4096;
    return (exp - 127) * 16 + static_cast<int>((bits >> 19) & 15);
}

[[gnu::always_inline]] inline int Wrap(int c, int size, int mode, int mn, int mx) {
    switch (mode) {
    case 0: return c & (size - 1);
    case 1: return std::clamp(c, 0, size - 1);
    case 2: return mn <= mx ? std::clamp(c, mn, mx) : mn;
    default: return (c & mn) | mx;
    }
}

// A plane equation: value at pixel (px, py) = c + gx * px + gy * py, with
// kFrac fraction bits.
struct Plane {
    std::int64_t c = 0, gx = 0, gy = 0;
    std::int64_t At(int px, int py) const { return c + gx * px + gy * py; }
};

// The gradient num * 16 * 2^kFrac / area2 (area2 as its reciprocal),
// truncated toward zero and clamped to the limit. Double precision keeps
// the error far below the fraction's last bit.
[[gnu::always_inline]] inline std::int64_t Gradient(std::int64_t num, double inverseArea) {
    // Scaling by a power of two is exact, so the scale may go with the
    // reciprocal (one product a triangle) without changing the result.
    const double g = static_cast<double>(num) * (inverseArea * static_cast<double>(16 << kFrac));
    if (!(g < static_cast<double>(kGradLimit))) return g != g ? 0 : kGradLimit;
    if (!(g > -static_cast<double>(kGradLimit))) return -kGradLimit;
    return static_cast<std::int64_t>(g);
}

// Attribute a at pixel (px, py) from its values at the three vertices;
// a0..a2 are at most 32 bits, so the cross products fit 64 bits.
[[gnu::always_inline]] inline Plane MakePlane(const Vertex* v, double inverseArea, std::int64_t a0, std::int64_t a1,
                                              std::int64_t a2) {
    const std::int64_t dx1 = v[1].x - v[0].x, dy1 = v[1].y - v[0].y;
    const std::int64_t dx2 = v[2].x - v[0].x, dy2 = v[2].y - v[0].y;
    const std::int64_t da1 = a1 - a0, da2 = a2 - a0;
    Plane p;
    if (da1 == 0 && da2 == 0) {  // flat: what the general case gives, without the arithmetic
        p.c = (a0 << kFrac) + (1 << (kFrac - 1));
        return p;
    }
    p.gx = Gradient(da1 * dy2 - da2 * dy1, inverseArea);
    p.gy = Gradient(da2 * dx1 - da1 * dx2, inverseArea);
    // Half a unit of bias keeps the vertices' own values whole. Positions
    // are under 2^16 in magnitude, so below 2^46 the products fit 64 bits.
    constexpr std::int64_t kNarrow = std::int64_t{1} << 46;
    std::int64_t atVertex;
    if (p.gx > -kNarrow && p.gx < kNarrow && p.gy > -kNarrow && p.gy < kNarrow)
        atVertex = (p.gx * v[0].x + p.gy * v[0].y) >> 4;
    else
        atVertex = static_cast<std::int64_t>((static_cast<__int128>(p.gx) * v[0].x + static_cast<__int128>(p.gy) * v[0].y) >> 4);
    p.c = (a0 << kFrac) + (1 << (kFrac - 1)) - atVertex;
    return p;
}

struct FloatPlane {
    float c = 0, gx = 0, gy = 0;
    // The row's part first, so that a walk can keep it per row.
    float Row(int py) const { return c + gy * static_cast<float>(py); }
    float At(int px, int py) const { return Row(py) + gx * static_cast<float>(px); }
};

[[gnu::always_inline]] inline FloatPlane MakeFloatPlane(const Vertex* v, double inverseArea, float a0, float a1, float a2) {
    const double dx1 = v[1].x - v[0].x, dy1 = v[1].y - v[0].y;
    const double dx2 = v[2].x - v[0].x, dy2 = v[2].y - v[0].y;
    const double da1 = static_cast<double>(a1) - a0, da2 = static_cast<double>(a2) - a0;
    const double gx = (da1 * dy2 - da2 * dy1) * (16.0 * inverseArea);  // as in Gradient
    const double gy = (da2 * dx1 - da1 * dx2) * (16.0 * inverseArea);
    FloatPlane p;
    p.gx = static_cast<float>(gx);
    p.gy = static_cast<float>(gy);
    p.c = static_cast<float>(a0 - (gx * v[0].x + gy * v[0].y) * 0.0625);
    return p;
}

// A triangle's edge functions and attribute planes.
struct TriangleSetup {
    // Edge i runs from vertex i to vertex i+1; E = A px + B py + C, positive
    // inside. Pixels on an edge belong to it when it is a top or left edge.
    struct Edge {
        std::int64_t a, b, c;
        std::int64_t At(int px, int py) const { return a * px + b * py + c; }
    } e[3];
    Plane pr, pg, pb, pa, pz, pf, pu, pv;
    FloatPlane pS, pt, pq;

    // The planes a walk with these switches reads; colour planes only when
    // Gouraud shaded, fog only when fogged.
    template <bool Tme, bool Iip, bool Fge>
    void Make(const Vertex* v, bool fst) {
        const std::int64_t area2 = static_cast<std::int64_t>(v[1].x - v[0].x) * (v[2].y - v[0].y) -
                                   static_cast<std::int64_t>(v[2].x - v[0].x) * (v[1].y - v[0].y);
        const std::int64_t sign = area2 > 0 ? 1 : -1;
        for (int i = 0; i < 3; ++i) {
            const Vertex& p = v[i];
            const Vertex& q = v[(i + 1) % 3];
            const std::int64_t ex = q.x - p.x, ey = q.y - p.y;
            // E(X, Y) = (X - px) * ey - (Y - py) * ex, at X = 16 px, Y = 16 py,
            // negated so that the triangle's inside is positive.
            e[i].a = -16 * ey * sign;
            e[i].b = 16 * ex * sign;
            e[i].c = -(-static_cast<std::int64_t>(p.x) * ey + static_cast<std::int64_t>(p.y) * ex) * sign;
            const bool topLeft = e[i].a > 0 || (e[i].a == 0 && e[i].b > 0);
            if (!topLeft) e[i].c -= 1;
        }
        const double inverseArea = 1.0 / static_cast<double>(area2);
        if (Iip) {
            pr = MakePlane(v, inverseArea, Ch(v[0].rgba, 0), Ch(v[1].rgba, 0), Ch(v[2].rgba, 0));
            pg = MakePlane(v, inverseArea, Ch(v[0].rgba, 1), Ch(v[1].rgba, 1), Ch(v[2].rgba, 1));
            pb = MakePlane(v, inverseArea, Ch(v[0].rgba, 2), Ch(v[1].rgba, 2), Ch(v[2].rgba, 2));
            pa = MakePlane(v, inverseArea, Ch(v[0].rgba, 3), Ch(v[1].rgba, 3), Ch(v[2].rgba, 3));
        }
        pz = MakePlane(v, inverseArea, v[0].z, v[1].z, v[2].z);
        if (Fge) pf = MakePlane(v, inverseArea, v[0].f, v[1].f, v[2].f);
        if (Tme) {
            if (fst) {
                pu = MakePlane(v, inverseArea, v[0].u, v[1].u, v[2].u);
                pv = MakePlane(v, inverseArea, v[0].v, v[1].v, v[2].v);
            } else {
                pS = MakeFloatPlane(v, inverseArea, v[0].s, v[1].s, v[2].s);
                pt = MakeFloatPlane(v, inverseArea, v[0].t, v[1].t, v[2].t);
                pq = MakeFloatPlane(v, inverseArea, v[0].q, v[1].q, v[2].q);
            }
        }
    }
};

// What a pixel carries into the pipeline.
struct Frag {
    std::uint32_t z;
    int r, g, b, a, f;
    std::int32_t u16, v16;  // texel coordinates in 1/16
    int lod16;
    int px = 0, py = 0;  // the pixel, for the dither matrix of 16-bit frames
};

// The state a triangle's pixels read, copied into the walk so that the
// frame and Z writes (through bytes, which may alias anything) do not make
// the compiler load it again at every pixel.
struct PixelState {
    const DrawState* full;
    const TexLevel* levels;
    std::uint32_t fbmsk, zmax, fogcol;
    int fbits, zbits, ztst, atst, aref, afail;
    int blendA, blendB, blendC, blendD, fix;
    int tfx, mmag, mmin, mxl;
    int wms, wmt, minu, maxu, minv, maxv;
    bool zRead, zWrite, ate, date, datm, colclamp, fba, tcc, dthe;
    explicit PixelState(const DrawState& s)
        : full(&s), levels(s.levels), fbmsk(s.fbmsk), zmax(s.zmax), fogcol(s.fogcol), fbits(s.fbits),
          zbits(s.zbits), ztst(s.ztst), atst(s.atst), aref(s.aref), afail(s.afail), blendA(s.blendA),
          blendB(s.blendB), blendC(s.blendC), blendD(s.blendD), fix(s.fix), tfx(s.tfx), mmag(s.mmag),
          mmin(s.mmin), mxl(s.mxl), wms(s.wms), wmt(s.wmt), minu(s.minu), maxu(s.maxu), minv(s.minv),
          maxv(s.maxv), zRead(s.zRead), zWrite(s.zWrite), ate(s.ate), date(s.date), datm(s.datm),
          colclamp(s.colclamp), fba(s.fba), tcc(s.tcc), dthe(s.dthe) {}
};
inline const DrawState& Full(const DrawState& s) { return s; }
inline const DrawState& Full(const PixelState& s) { return *s.full; }

// The common frame set-up: a 32-bit frame, no frame mask, no alpha or
// destination alpha test; walks for it drop those checks.
bool PlainFrame(const DrawState& s) {
    return s.fbits == 32 && s.fbmsk == 0 && (!s.ate || s.atst == 1) && !s.date;
}

// The frames the span walk draws: 32-bit, no destination alpha test (a
// frame mask and an alpha test it applies itself).
bool SpanFrame(const DrawState& s) { return s.fbits == 32 && !s.date; }

// ---------------------------------------------------------------- sampling
template <bool Fast, class S = DrawState>
struct Sampler {
    const GsMemory& mem;
    const S& s;

    std::uint32_t Texel(const TexLevel& l, int x, int y, int minu, int maxu, int minv, int maxv) const {
        x = Wrap(x, l.w, s.wms, minu, maxu);
        y = Wrap(y, l.h, s.wmt, minv, maxv);
        if (Fast && l.decoded && static_cast<unsigned>(x) < static_cast<unsigned>(l.w) &&
            static_cast<unsigned>(y) < static_cast<unsigned>(l.h))
            return l.decoded[(y << l.wLog) + x];
        return Rasterizer::ReadTexel(mem, Full(s), l, x, y);
    }

    [[gnu::always_inline]] std::uint32_t Level(int level, std::int32_t u16, std::int32_t v16, bool bilinear) const {
        const TexLevel& l = s.levels[level];
        u16 >>= level;
        v16 >>= level;
        // Region bounds follow the level's size.
        int minu = s.minu, maxu = s.maxu, minv = s.minv, maxv = s.maxv;
        if (s.wms == 2) { minu >>= level; maxu >>= level; }
        if (s.wmt == 2) { minv >>= level; maxv >>= level; }
        if (Fast && l.decoded && s.wms < 2 && s.wmt < 2) {
            // Repeat and clamp stay inside the decoded level.
            auto wx = [&](int c) __attribute__((always_inline)) { return s.wms == 0 ? c & (l.w - 1) : std::clamp(c, 0, l.w - 1); };
            auto wy = [&](int c) __attribute__((always_inline)) { return s.wmt == 0 ? c & (l.h - 1) : std::clamp(c, 0, l.h - 1); };
            if (!bilinear) return l.decoded[(wy(v16 >> 4) << l.wLog) + wx(u16 >> 4)];
            u16 -= 8;
            v16 -= 8;
            const int x0 = wx(u16 >> 4), x1 = wx((u16 >> 4) + 1);
            const std::uint32_t* r0 = l.decoded + (wy(v16 >> 4) << l.wLog);
            const std::uint32_t* r1 = l.decoded + (wy((v16 >> 4) + 1) << l.wLog);
            return Bilinear(r0[x0], r0[x1], r1[x0], r1[x1], u16 & 15, v16 & 15);
        }
        if (!bilinear) return Texel(l, u16 >> 4, v16 >> 4, minu, maxu, minv, maxv);
        u16 -= 8;
        v16 -= 8;
        const int x0 = u16 >> 4, y0 = v16 >> 4;
        return Bilinear(Texel(l, x0, y0, minu, maxu, minv, maxv), Texel(l, x0 + 1, y0, minu, maxu, minv, maxv),
                        Texel(l, x0, y0 + 1, minu, maxu, minv, maxv), Texel(l, x0 + 1, y0 + 1, minu, maxu, minv, maxv),
                        u16 & 15, v16 & 15);
    }

    [[gnu::always_inline]] std::uint32_t Sample(std::int32_t u16, std::int32_t v16, int lod16) const {
        if (lod16 <= 0) return Level(0, u16, v16, s.mmag != 0);
        switch (s.mmin) {
        case 1: return Level(0, u16, v16, true);
        case 2: case 4: {
            const int level = std::min((lod16 + 8) >> 4, s.mxl);
            return Level(level, u16, v16, s.mmin == 4);
        }
        case 3: case 5: {
            int level = lod16 >> 4, frac = lod16 & 15;
            if (level >= s.mxl) {
                level = s.mxl;
                frac = 0;
            }
            const bool bi = s.mmin == 5;
            const std::uint32_t c0 = Level(level, u16, v16, bi);
            if (frac == 0) return c0;
            const std::uint32_t c1 = Level(level + 1, u16, v16, bi);
            std::uint32_t out = 0;
            for (int i = 0; i < 4; ++i)
                out |= static_cast<std::uint32_t>(Ch(c0, i) + (((Ch(c1, i) - Ch(c0, i)) * frac) >> 4)) << (8 * i);
            return out;
        }
        default: return Level(0, u16, v16, false);
        }
    }
};

// ---------------------------------------------------------------- pixels
[[gnu::always_inline]] inline std::uint32_t ReadWord(const std::uint8_t* mem, std::uint32_t a, int bits) {
    if (bits == 16) {
        std::uint16_t h;
        std::memcpy(&h, mem + a, 2);
        return h;
    }
    std::uint32_t w;
    std::memcpy(&w, mem + a, 4);
    return w;
}

// The pipeline after coverage: texture, fog, alpha test, destination alpha
// test, Z test, blend, masks, writes. fa and za are byte addresses.
// Plain: the walk's state passes PlainFrame.
template <bool Fast, bool Tme, bool Fge, bool Abe, bool Plain = false, class S = DrawState>
[[gnu::always_inline]] inline void Shade(const S& s, const GsMemory& memory, std::uint8_t* mem, const Frag& fr,
                                         std::uint32_t fa, std::uint32_t za) {
    int r = fr.r, g = fr.g, b = fr.b, a = fr.a;
    if (Tme) {
        const Sampler<Fast, S> sampler{memory, s};
        const std::uint32_t t = sampler.Sample(fr.u16, fr.v16, fr.lod16);
        const int tr = Ch(t, 0), tg = Ch(t, 1), tb = Ch(t, 2), ta = Ch(t, 3);
        if (s.tfx == 1) {
            r = tr; g = tg; b = tb;
            if (s.tcc) a = ta;
        } else {
            const int add = s.tfx >= 2 ? a : 0;
            r = std::min(255, ((tr * r) >> 7) + add);
            g = std::min(255, ((tg * g) >> 7) + add);
            b = std::min(255, ((tb * b) >> 7) + add);
            if (s.tcc) a = s.tfx == 0 ? std::min(255, (ta * a) >> 7) : s.tfx == 2 ? std::min(255, ta + a) : ta;
        }
    }
    if (Fge) {
        const int f = fr.f, nf = 255 - f;
        r = (f * r + nf * Ch(s.fogcol, 0)) >> 8;
        g = (f * g + nf * Ch(s.fogcol, 1)) >> 8;
        b = (f * b + nf * Ch(s.fogcol, 2)) >> 8;
    }
    bool writeFrame = true, writeZ = s.zWrite;
    std::uint32_t keepMask = Plain ? 0 : s.fbmsk;
    const int fbits = Plain ? 32 : s.fbits;
    const bool date = !Plain && s.date;
    if (!Plain && s.ate) {
        bool pass;
        switch (s.atst) {
        case 0: pass = false; break;
        case 1: pass = true; break;
        case 2: pass = a < s.aref; break;
        case 3: pass = a <= s.aref; break;
        case 4: pass = a == s.aref; break;
        case 5: pass = a >= s.aref; break;
        case 6: pass = a > s.aref; break;
        default: pass = a != s.aref; break;
        }
        if (!pass) {
            switch (s.afail) {
            case 0: return;
            case 1: writeZ = false; break;
            case 2: writeFrame = false; break;
            default:
                writeZ = false;
                keepMask |= 0xFF000000u;
                break;
            }
        }
    }
    const std::uint32_t dst = (date || Abe || keepMask) && writeFrame ? ReadWord(mem, fa, fbits) : 0;
    if (date && fbits != 24) {
        const std::uint32_t d = date && !writeFrame ? ReadWord(mem, fa, fbits) : dst;
        const bool bit = fbits == 16 ? (d & 0x8000) != 0 : (d & 0x80000000u) != 0;
        if (bit != s.datm) return;
    }
    const std::uint32_t z = std::min(fr.z, s.zmax);
    if (s.zRead) {
        const std::uint32_t zd = ReadWord(mem, za, s.zbits) & s.zmax;
        if (s.ztst == 0 || (s.ztst == 2 && z < zd) || (s.ztst == 3 && z <= zd)) return;
    }
    if (writeZ) {
        if (s.zbits == 16) {
            const std::uint16_t h = static_cast<std::uint16_t>(z);
            std::memcpy(mem + za, &h, 2);
        } else if (s.zbits == 24) {
            std::uint32_t w;
            std::memcpy(&w, mem + za, 4);
            w = (w & 0xFF000000u) | (z & 0xFFFFFFu);
            std::memcpy(mem + za, &w, 4);
        } else {
            std::memcpy(mem + za, &z, 4);
        }
    }
    if (!writeFrame || keepMask == 0xFFFFFFFFu) return;
    const std::uint32_t d32 = fbits == 16 ? Expand16(dst) : fbits == 24 ? (dst & 0xFFFFFFu) | 0x80000000u : dst;
    if (Abe) {
        const int cs[3] = {r, g, b}, cd[3] = {Ch(d32, 0), Ch(d32, 1), Ch(d32, 2)};
        const int c = s.blendC == 0 ? a : s.blendC == 1 ? Ch(d32, 3) : s.fix;
        int out[3];
        for (int i = 0; i < 3; ++i) {
            const int av = s.blendA == 0 ? cs[i] : s.blendA == 1 ? cd[i] : 0;
            const int bv = s.blendB == 0 ? cs[i] : s.blendB == 1 ? cd[i] : 0;
            const int dv = s.blendD == 0 ? cs[i] : s.blendD == 1 ? cd[i] : 0;
            const int v = (((av - bv) * c) >> 7) + dv;
            out[i] = s.colclamp ? Clamp255(v) : (v & 0xFF);
        }
        r = out[0]; g = out[1]; b = out[2];
    }
    if (!Plain && s.dthe) {
        // A 16-bit frame keeps 5 bits a channel: the matrix's offset first.
        const int d = Full(s).dimx[fr.py & 3][fr.px & 3];
        r = s.colclamp ? Clamp255(r + d) : ((r + d) & 0xFF);
        g = s.colclamp ? Clamp255(g + d) : ((g + d) & 0xFF);
        b = s.colclamp ? Clamp255(b + d) : ((b + d) & 0xFF);
    }
    if (s.fba) a |= 0x80;
    const std::uint32_t colour = static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
                                 (static_cast<std::uint32_t>(b) << 16) | (static_cast<std::uint32_t>(a) << 24);
    const std::uint32_t merged = (colour & ~keepMask) | (d32 & keepMask);
    if (fbits == 16) {
        const std::uint16_t h = static_cast<std::uint16_t>(Pack16(merged));
        std::memcpy(mem + fa, &h, 2);
    } else if (fbits == 24) {
        const std::uint32_t w = (dst & 0xFF000000u) | (merged & 0xFFFFFFu);
        std::memcpy(mem + fa, &w, 4);
    } else {
        std::memcpy(mem + fa, &merged, 4);
    }
}

// Shade with the texture, fog and blend switches taken from the state.
template <bool Fast>
void ShadeAny(const DrawState& s, const GsMemory& memory, std::uint8_t* mem, const Frag& fr, std::uint32_t fa,
              std::uint32_t za) {
    switch ((s.tme ? 1 : 0) | (s.fge ? 2 : 0) | (s.abe ? 4 : 0)) {
    case 0: Shade<Fast, false, false, false>(s, memory, mem, fr, fa, za); break;
    case 1: Shade<Fast, true, false, false>(s, memory, mem, fr, fa, za); break;
    case 2: Shade<Fast, false, true, false>(s, memory, mem, fr, fa, za); break;
    case 3: Shade<Fast, true, true, false>(s, memory, mem, fr, fa, za); break;
    case 4: Shade<Fast, false, false, true>(s, memory, mem, fr, fa, za); break;
    case 5: Shade<Fast, true, false, true>(s, memory, mem, fr, fa, za); break;
    case 6: Shade<Fast, false, true, true>(s, memory, mem, fr, fa, za); break;
    default: Shade<Fast, true, true, true>(s, memory, mem, fr, fa, za); break;
    }
}

// Addresses of a buffer's pixels, row by row through the format's page
// table (the arrangement repeats every page).
struct RowAddress {
    const std::uint32_t* table = nullptr;
    std::uint32_t rowBase = 0;
    int pageShift = 5;  // page heights are powers of two
    std::uint32_t bp = 0, ppr = 1;
    void Init(int psm, std::uint32_t bpIn, std::uint32_t bw) {
        const GsPsmInfo* p = GsGetPsmInfo(psm);
        if (!p) p = GsGetPsmInfo(psm = KVO_GS_PSMCT32);
        Set(GsMemory::PageTable(psm), p->pageHeight, bpIn, bw);
    }
    void Set(const std::uint32_t* t, int ph, std::uint32_t bpIn, std::uint32_t bw) {
        table = t;
        pageShift = __builtin_ctz(static_cast<unsigned>(ph));
        bp = bpIn;
        ppr = bw ? bw : 1;
    }
    [[gnu::always_inline]] const std::uint32_t* Row(int y) {
        const std::uint32_t uy = static_cast<std::uint32_t>(y);  // rows of a walk are never negative
        rowBase = bp * KVO_GS_BLOCK_BYTES + (uy >> pageShift) * ppr * KVO_GS_PAGE_BYTES;
        return table + (uy & ((1u << pageShift) - 1)) * 64;
    }
    [[gnu::always_inline]] std::uint32_t At(const std::uint32_t* row, int x) const {
        return (rowBase + static_cast<std::uint32_t>(x >> 6) * KVO_GS_PAGE_BYTES + row[x & 63]) & kMemMask;
    }
};

}  // namespace

std::uint32_t Expand16(std::uint32_t v) {
    return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) | ((v & 0x8000) ? 0x80000000u : 0);
}

// ------------------------------------------------------------- texels
namespace {

// A stored value as the texture unit sees it: through the CLUT or TEXA.
std::uint32_t TexelFromRaw(const DrawState& s, std::uint32_t raw) {
    switch (s.psm) {
    case KVO_GS_PSMCT32: case KVO_GS_PSMZ32:
        return raw;
    case KVO_GS_PSMCT24: case KVO_GS_PSMZ24:
        return raw | ((s.aem && raw == 0) ? 0 : s.ta0 << 24);
    case KVO_GS_PSMCT16: case KVO_GS_PSMCT16S: case KVO_GS_PSMZ16: case KVO_GS_PSMZ16S: {
        const std::uint32_t a = (raw & 0x8000) ? s.ta1 : ((s.aem && (raw & 0x7FFF) == 0) ? 0 : s.ta0);
        return (Expand16(raw) & 0xFFFFFF) | (a << 24);
    }
    default:
        return s.clut[raw & 0xFF];
    }
}

}  // namespace

std::uint32_t Rasterizer::ReadTexel(const GsMemory& memory, const DrawState& s, const TexLevel& level, int x, int y) {
    return TexelFromRaw(
        s, memory.ReadPixel(s.psm, level.tbp, level.tbw, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
}

namespace {

// A level of a format other than CT32 decoded row by row: each row's page
// base and line of the page table once, each texel's value read as
// GsMemory::ReadPixel reads it and seen through the CLUT or TEXA as
// TexelFromRaw sees it.
template <int Store, int Kind>
void DecodeRows(const std::uint8_t* mem, const DrawState& s, const TexLevel& l, std::uint32_t* out) {
    const GsPsmInfo* p = GsGetPsmInfo(s.psm);
    const std::uint32_t shift = static_cast<std::uint32_t>(p->valueShift), mask = p->valueMask;
    const std::uint32_t ta0 = s.ta0 << 24, ta1 = s.ta1 << 24;
    const bool aem = s.aem;
    GsRowAddress row;
    for (int y = 0; y < l.h; ++y) {
        row.Start(s.psm, l.tbp, l.tbw, static_cast<std::uint32_t>(y));
        for (int x = 0; x < l.w; ++x, ++out) {
            const std::uint32_t a = row.At(static_cast<std::uint32_t>(x));
            std::uint32_t raw;
            if constexpr (Store == 4) {
                raw = (mem[a >> 1] >> ((a & 1) * 4)) & 0xF;
            } else if constexpr (Store == 8) {
                raw = mem[a];
            } else if constexpr (Store == 16) {
                std::uint16_t h;
                std::memcpy(&h, mem + a, 2);
                raw = h;
            } else {
                std::uint32_t w;
                std::memcpy(&w, mem + a, 4);
                raw = (w >> shift) & mask;
            }
            if constexpr (Kind == 0) {  // indexed
                *out = s.clut[raw & 0xFF];
            } else if constexpr (Kind == 16) {
                const std::uint32_t alpha = (raw & 0x8000) ? ta1 : ((aem && (raw & 0x7FFF) == 0) ? 0 : ta0);
                *out = (Expand16(raw) & 0xFFFFFF) | alpha;
            } else if constexpr (Kind == 24) {
                *out = raw | ((aem && raw == 0) ? 0 : ta0);
            } else {
                *out = raw;
            }
        }
    }
}

void DecodeLevel(const std::uint8_t* mem, const DrawState& s, const TexLevel& l, std::uint32_t* out) {
    switch (s.psm) {
    case KVO_GS_PSMCT32: case KVO_GS_PSMZ32: DecodeRows<32, 32>(mem, s, l, out); break;
    case KVO_GS_PSMCT24: case KVO_GS_PSMZ24: DecodeRows<32, 24>(mem, s, l, out); break;
    case KVO_GS_PSMCT16: case KVO_GS_PSMCT16S: case KVO_GS_PSMZ16: case KVO_GS_PSMZ16S:
        DecodeRows<16, 16>(mem, s, l, out);
        break;
    case KVO_GS_PSMT8: DecodeRows<8, 0>(mem, s, l, out); break;
    case KVO_GS_PSMT4: DecodeRows<4, 0>(mem, s, l, out); break;
    default: DecodeRows<32, 0>(mem, s, l, out); break;  // T8H, T4HL, T4HH
    }
}

}  // namespace

// ------------------------------------------------------------- the cache
template <class F>
void TextureCache::ForEachPage(std::uint32_t tbp, std::uint32_t tbw, int psm, int w, int h, F&& f) {
    const GsPsmInfo* p = GsGetPsmInfo(psm);
    std::uint32_t ppr = tbw * 64 / static_cast<std::uint32_t>(p->pageWidth);
    if (ppr == 0) ppr = 1;
    const int cols = (w + p->pageWidth - 1) / p->pageWidth, rows = (h + p->pageHeight - 1) / p->pageHeight;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const std::uint32_t start = tbp * KVO_GS_BLOCK_BYTES + (static_cast<std::uint32_t>(r) * ppr + static_cast<std::uint32_t>(c)) * KVO_GS_PAGE_BYTES;
            f((start >> 13) & 511);
            if (start & 8191) f(((start >> 13) + 1) & 511);
        }
}

std::uint64_t TextureCache::Stamp(std::uint32_t tbp, std::uint32_t tbw, int psm, int w, int h) const {
    std::uint64_t sum = 0;
    ForEachPage(tbp, tbw, psm, w, h, [&](std::uint32_t page) { sum += m_PageGen[page]; });
    return sum;
}

void TextureCache::MarkPages(std::uint32_t firstByte, std::uint32_t bytes) {
    if (bytes == 0) return;
    const std::uint32_t first = firstByte >> 13;
    const std::uint32_t count = std::min<std::uint32_t>(512, ((firstByte + bytes - 1) >> 13) - first + 1);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t page = (first + i) & 511;
        ++m_PageGen[page];
        if (m_TexturePage[page]) ++m_TextureWrites;
    }
}

void TextureCache::MarkRect(int psm, std::uint32_t bp, std::uint32_t bw, int x0, int y0, int x1, int y1) {
    const GsPsmInfo* p = GsGetPsmInfo(psm);
    if (!p) return;
    MarkPageRect(bp, bw * 64 / static_cast<std::uint32_t>(p->pageWidth), p->pageWidth, p->pageHeight, x0, y0, x1, y1);
}

void TextureCache::MarkPageRect(std::uint32_t bp, std::uint32_t ppr, int pageWidth, int pageHeight, int x0, int y0,
                                int x1, int y1) {
    if (x1 < x0 || y1 < y0) return;
    if (ppr == 0) ppr = 1;
    // Coordinates wrap at 2048; a rectangle reaching past it marks everything.
    if (x1 > 2047 || y1 > 2047 || x0 < 0 || y0 < 0) {
        MarkPages(0, KVO_GS_MEMORY_BYTES);
        return;
    }
    // Page sizes are powers of two.
    const int hs = __builtin_ctz(static_cast<unsigned>(pageHeight)), ws = __builtin_ctz(static_cast<unsigned>(pageWidth));
    const std::uint32_t r0 = static_cast<std::uint32_t>(y0) >> hs, r1 = static_cast<std::uint32_t>(y1) >> hs;
    const std::uint32_t c0 = static_cast<std::uint32_t>(x0) >> ws, c1 = static_cast<std::uint32_t>(x1) >> ws;
    for (std::uint32_t r = r0; r <= r1; ++r)
        MarkPages(bp * KVO_GS_BLOCK_BYTES + (r * ppr + c0) * KVO_GS_PAGE_BYTES, (c1 - c0 + 1) * KVO_GS_PAGE_BYTES);
}

void TextureCache::Clear() {
    m_Entries.clear();
    std::memset(m_TexturePage, 0, sizeof m_TexturePage);
    ++m_Epoch;
}

// Up to 32 pages (a quarter of a megabyte) are kept for the comparison.
constexpr std::size_t kKeptPagesMax = 32;

void TextureCache::KeepPages(Entry& e) const {
    std::size_t count = 0;
    ForEachPage(e.tbp, e.tbw, e.psm, e.w, e.h, [&](std::uint32_t) { ++count; });
    if (count > kKeptPagesMax) {
        e.pages.clear();
        return;
    }
    e.pages.resize(count * KVO_GS_PAGE_BYTES);
    std::uint8_t* out = e.pages.data();
    const std::uint8_t* mem = m_Memory.Data();
    ForEachPage(e.tbp, e.tbw, e.psm, e.w, e.h, [&](std::uint32_t page) {
        std::memcpy(out, mem + page * KVO_GS_PAGE_BYTES, KVO_GS_PAGE_BYTES);
        out += KVO_GS_PAGE_BYTES;
    });
}

// Every page the entry's level lies in holds the bytes it was decoded from.
bool TextureCache::SamePages(const Entry& e) const {
    if (e.pages.empty()) return false;
    const std::uint8_t* kept = e.pages.data();
    const std::uint8_t* mem = m_Memory.Data();
    bool same = true;
    ForEachPage(e.tbp, e.tbw, e.psm, e.w, e.h, [&](std::uint32_t page) {
        if (same && std::memcmp(kept, mem + page * KVO_GS_PAGE_BYTES, KVO_GS_PAGE_BYTES) != 0) same = false;
        kept += KVO_GS_PAGE_BYTES;
    });
    return same;
}

std::uint64_t TextureCache::LevelStamp(const DrawState& s, int level) const {
    const TexLevel& l = s.levels[level];
    return Stamp(l.tbp, l.tbw, s.psm, l.w, l.h);
}

const std::uint32_t* TextureCache::Level(const DrawState& s, int level, std::uint64_t* stampOut) {
    const TexLevel& l = s.levels[level];
    const bool indexed = GsTransferBits(s.psm) <= 8;
    const bool usesTexa = !indexed && GsTransferBits(s.psm) < 32;
    const std::uint64_t stamp = Stamp(l.tbp, l.tbw, s.psm, l.w, l.h);
    *stampOut = stamp;
    ++m_Use;
    Entry* found = nullptr;
    for (auto& e : m_Entries) {
        if (e->tbp != l.tbp || e->tbw != l.tbw || e->psm != s.psm || e->w != l.w || e->h != l.h) continue;
        if (usesTexa && (e->ta0 != s.ta0 || e->ta1 != s.ta1 || e->aem != s.aem)) continue;
        if (indexed && std::memcmp(e->clut, s.clut, sizeof s.clut) != 0) continue;
        found = e.get();
        break;
    }
    if (!found) {
        constexpr std::size_t kMaxEntries = 48;
        if (m_Entries.size() >= kMaxEntries) {
            auto oldest = std::min_element(m_Entries.begin(), m_Entries.end(),
                                           [](const auto& a, const auto& b) { return a->lastUse < b->lastUse; });
            m_Entries.erase(oldest);
            ++m_Evictions;
        }
        m_Entries.push_back(std::make_unique<Entry>());
        found = m_Entries.back().get();
        found->tbp = l.tbp;
        found->tbw = l.tbw;
        found->psm = s.psm;
        found->w = l.w;
        found->h = l.h;
        found->ta0 = s.ta0;
        found->ta1 = s.ta1;
        found->aem = s.aem;
        std::memcpy(found->clut, s.clut, sizeof s.clut);
        found->epoch = 0;
    }
    found->lastUse = m_Use;
    if ((found->epoch != m_Epoch || found->stamp != stamp) && found->epoch != 0 && SamePages(*found)) {
        found->epoch = m_Epoch;
        found->stamp = stamp;
    }
    if (found->epoch != m_Epoch || found->stamp != stamp) {
        found->texels.resize(static_cast<std::size_t>(l.w) * static_cast<std::size_t>(l.h));
        if (s.psm == KVO_GS_PSMCT32) {
            // 32-bit texels are the words themselves: read row by row
            // through the page table (a movie picture is one of these each
            // frame).
            const std::uint8_t* mem = m_Memory.Data();
            const std::uint32_t* table = GsMemory::PageTable(KVO_GS_PSMCT32);
            const std::uint32_t ppr = l.tbw ? l.tbw : 1;
            std::uint32_t* out = found->texels.data();
            for (int y = 0; y < l.h; ++y) {
                const std::uint32_t yy = static_cast<std::uint32_t>(y) & 2047;
                const std::uint32_t rowBase = l.tbp * KVO_GS_BLOCK_BYTES + (yy >> 5) * ppr * KVO_GS_PAGE_BYTES;
                const std::uint32_t* row = table + (yy & 31) * 64;
                for (int x = 0; x < l.w; ++x, ++out) {
                    const std::uint32_t xx = static_cast<std::uint32_t>(x) & 2047;
                    std::memcpy(out, mem + ((rowBase + (xx >> 6) * KVO_GS_PAGE_BYTES + row[xx & 63]) & kMemMask), 4);
                }
            }
        } else if (GsIsValidPsm(s.psm)) {
            DecodeLevel(m_Memory.Data(), s, l, found->texels.data());
        } else {
            std::fill(found->texels.begin(), found->texels.end(), TexelFromRaw(s, 0));
        }
        found->epoch = m_Epoch;
        found->stamp = stamp;
        KeepPages(*found);
        ForEachPage(l.tbp, l.tbw, s.psm, l.w, l.h, [&](std::uint32_t page) { m_TexturePage[page] = true; });
    }
    return found->texels.data();
}

// ------------------------------------------------------------- span walk
namespace {

int FixedLevel(const DrawState& s, int lod, bool* bilinear);

// The level and filter every pixel of a primitive samples, when its state
// fixes them: -1 when the LOD picks between levels or filters per pixel,
// or when two levels are blended.
int StaticLevel(const DrawState& s, bool* bilinear) {
    const bool minBilinear = s.mmin == 1 || s.mmin == 4 || s.mmin == 5;
    if (!s.fixedLod) {
        // Magnified or minified, one level and one filter.
        if (s.mxl != 0 && s.mmin >= 2 && s.mmin <= 5) return -1;
        if (minBilinear != (s.mmag != 0)) return -1;
        *bilinear = minBilinear;
        return 0;
    }
    return FixedLevel(s, s.lodK, bilinear);
}

// The level and filter of a LOD fixed at lod (1/16 levels): -1 when two
// levels are blended.
int FixedLevel(const DrawState& s, int lod, bool* bilinear) {
    if (lod <= 0) {
        *bilinear = s.mmag != 0;
        return 0;
    }
    *bilinear = s.mmin == 1 || s.mmin == 4 || s.mmin == 5;
    switch (s.mmin) {
    case 2: case 4: return std::min((lod + 8) >> 4, s.mxl);
    case 3: case 5: {
        const int level = lod >> 4;
        if (level >= s.mxl) return s.mxl;
        return (lod & 15) == 0 ? level : -1;
    }
    default: return 0;
    }
}

// The level a span walk samples: one fixed level, decoded, repeated or
// clamped; -1 when the primitive needs the general sampler.
int SpanLevel(const DrawState& s, bool* bilinear) {
    if (s.wms >= 2 || s.wmt >= 2) return -1;
    const int level = StaticLevel(s, bilinear);
    return level >= 0 && s.levels[level].decoded ? level : -1;
}

// The same for a sprite with UV coordinates: its pixels all sample at the
// LOD of K alone.
int SpriteLevel(const DrawState& s, bool* bilinear) {
    if (s.wms >= 2 || s.wmt >= 2) return -1;
    const int level = FixedLevel(s, s.lodK, bilinear);
    return level >= 0 && s.levels[level].decoded ? level : -1;
}

// The bytes a buffer's rows y0..y1, columns x0..x1 may occupy: one run
// from the first page to past the last (before wrapping at the end of
// memory).
struct ByteRun {
    std::uint32_t start, length;
};
ByteRun BufferRun(std::uint32_t bp, std::uint32_t bw, int pageHeight, int x0, int y0, int x1, int y1) {
    const std::uint32_t ppr = bw ? bw : 1;
    const int hs = __builtin_ctz(static_cast<unsigned>(pageHeight));  // a power of two
    const std::uint32_t first = bp * KVO_GS_BLOCK_BYTES +
                                ((static_cast<std::uint32_t>(y0) >> hs) * ppr + static_cast<std::uint32_t>(x0 >> 6)) * KVO_GS_PAGE_BYTES;
    const std::uint32_t last = bp * KVO_GS_BLOCK_BYTES +
                               ((static_cast<std::uint32_t>(y1) >> hs) * ppr + static_cast<std::uint32_t>(x1 >> 6) + 1) * KVO_GS_PAGE_BYTES;
    return {first & kMemMask, last - first};
}
bool RunsMeet(ByteRun a, ByteRun b) {
    if (a.length >= KVO_GS_MEMORY_BYTES || b.length >= KVO_GS_MEMORY_BYTES) return true;
    return ((b.start - a.start) & kMemMask) < a.length || ((a.start - b.start) & kMemMask) < b.length;
}

// Sixteen-bit lanes holding four values (lanes 0-3) spread so that each
// pixel's value fills its four channel lanes: pixels 0 and 1, then 2 and 3.
[[gnu::always_inline]] inline void Spread16(__m128i p, __m128i* lo, __m128i* hi) {
    const __m128i q = _mm_unpacklo_epi16(p, p);
    *lo = _mm_unpacklo_epi32(q, q);
    *hi = _mm_unpackhi_epi32(q, q);
}

// floor() of four floats with FloorToInt's clamps.
[[gnu::always_inline]] inline __m128i Floor4(__m128 v) {
    const __m128 ordered = _mm_cmpord_ps(v, v);
    const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
    __m128i i = _mm_cvttps_epi32(c);
    i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), c)));
    return _mm_and_si128(i, _mm_castps_si128(ordered));
}

// Texel coordinates of a level: repeat masks, clamp holds to 0..size-1.
[[gnu::always_inline]] inline __m128i WrapLanes(__m128i c, bool repeat, __m128i sizeLess1) {
    if (repeat) return _mm_and_si128(c, sizeLess1);
    c = _mm_andnot_si128(_mm_srai_epi32(c, 31), c);
    const __m128i over = _mm_cmpgt_epi32(c, sizeLess1);
    return _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, sizeLess1));
}

// (x * y) >> 7 of sixteen-bit lanes whose product needs 17 bits and whose
// result fits 16.
[[gnu::always_inline]] inline __m128i MulShift7(__m128i x, __m128i y) {
    return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(x, y), 9), _mm_srli_epi16(_mm_mullo_epi16(x, y), 7));
}

[[gnu::always_inline]] inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

[[gnu::always_inline]] inline __m128i Lanes(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return _mm_set_epi32(static_cast<int>(d), static_cast<int>(c), static_cast<int>(b), static_cast<int>(a));
}

// 32-bit lanes times a small count, modulo 2^32.
[[gnu::always_inline]] inline __m128i MulLanes(__m128i v, std::uint32_t n) {
    const __m128i m = _mm_set1_epi32(static_cast<int>(n));
    const __m128i even = _mm_mul_epu32(v, m), odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), m);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Unsigned minimum of 32-bit lanes (SSE2 has only the signed compare).
[[gnu::always_inline]] inline __m128i MinU32(__m128i v, __m128i limit) {
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    const __m128i over = _mm_cmpgt_epi32(_mm_xor_si128(v, bias), _mm_xor_si128(limit, bias));
    return Select(over, limit, v);
}

// The sampled level, its filter and its wrap, fixed for a primitive.
struct SpanTexture {
    const std::uint32_t* texels;
    int level;
    bool repeatU, repeatV;
    __m128i wLess1, hLess1, shift;
};

// Texels of four pixels at 1/16 texel coordinates of level 0, filtered,
// as RGBA in sixteen-bit lanes (pixels 0 and 1 in lo, 2 and 3 in hi).
template <bool Bilinear>
[[gnu::always_inline]] inline void SampleLanes(const SpanTexture& t, __m128i u16, __m128i v16, __m128i* lo, __m128i* hi) {
    const __m128i levelShift = _mm_cvtsi32_si128(t.level);
    u16 = _mm_sra_epi32(u16, levelShift);
    v16 = _mm_sra_epi32(v16, levelShift);
    const __m128i zero = _mm_setzero_si128();
    const std::uint32_t* tx = t.texels;
    if (!Bilinear) {
        const __m128i x = WrapLanes(_mm_srai_epi32(u16, 4), t.repeatU, t.wLess1);
        const __m128i y = WrapLanes(_mm_srai_epi32(v16, 4), t.repeatV, t.hLess1);
        alignas(16) std::int32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), _mm_add_epi32(_mm_sll_epi32(y, t.shift), x));
        const __m128i texels = Lanes(tx[i[0]], tx[i[1]], tx[i[2]], tx[i[3]]);
        *lo = _mm_unpacklo_epi8(texels, zero);
        *hi = _mm_unpackhi_epi8(texels, zero);
        return;
    }
    u16 = _mm_sub_epi32(u16, _mm_set1_epi32(8));
    v16 = _mm_sub_epi32(v16, _mm_set1_epi32(8));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i cu = _mm_srai_epi32(u16, 4), cv = _mm_srai_epi32(v16, 4);
    const __m128i xa = WrapLanes(cu, t.repeatU, t.wLess1), xb = WrapLanes(_mm_add_epi32(cu, one), t.repeatU, t.wLess1);
    const __m128i ra = _mm_sll_epi32(WrapLanes(cv, t.repeatV, t.hLess1), t.shift);
    const __m128i rb = _mm_sll_epi32(WrapLanes(_mm_add_epi32(cv, one), t.repeatV, t.hLess1), t.shift);
    // Each pixel's left and right texels of a row in one load, where they
    // are neighbours in the level (all but its last column).
    alignas(16) std::int32_t top[4], bottom[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(top), _mm_add_epi32(ra, xa));
    _mm_store_si128(reinterpret_cast<__m128i*>(bottom), _mm_add_epi32(rb, xa));
    const bool neighbours = _mm_movemask_epi8(_mm_cmpeq_epi32(xb, _mm_add_epi32(xa, one))) == 0xFFFF;
    alignas(16) std::int32_t right[4];
    if (!neighbours) _mm_store_si128(reinterpret_cast<__m128i*>(right), _mm_sub_epi32(xb, xa));
    auto pair = [&](int k, const std::int32_t* at) __attribute__((always_inline)) {
        const std::uint32_t* r = tx + at[k];
        if (neighbours) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r));
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r[0])), _mm_cvtsi32_si128(static_cast<int>(r[right[k]])));
    };
    const __m128i fifteen = _mm_set1_epi32(15), sixteen = _mm_set1_epi16(16);
    const __m128i f = _mm_packs_epi32(_mm_and_si128(u16, fifteen), _mm_and_si128(v16, fifteen));  // fx 0-3, fy 4-7
    __m128i fxLo, fxHi, fyLo, fyHi;
    Spread16(f, &fxLo, &fxHi);
    Spread16(_mm_srli_si128(f, 8), &fyLo, &fyHi);
    // (top * (16 - fy) + bottom * fy) >> 8, top and bottom weighted by fx.
    auto filter = [&](int k, __m128i fx, __m128i fy) __attribute__((always_inline)) {
        // Left texels of pixels k and k+1, then their right texels.
        const __m128i up = _mm_shuffle_epi32(_mm_unpacklo_epi64(pair(k, top), pair(k + 1, top)), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i down = _mm_shuffle_epi32(_mm_unpacklo_epi64(pair(k, bottom), pair(k + 1, bottom)), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i wx = _mm_sub_epi16(sixteen, fx), wy = _mm_sub_epi16(sixteen, fy);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(up, zero), wx),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(up, zero), fx));
        const __m128i b = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(down, zero), wx),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(down, zero), fx));
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, wy), _mm_mullo_epi16(b, fy)), 8);
    };
    *lo = filter(0, fxLo, fyLo);
    *hi = filter(2, fxHi, fyHi);
}

}  // namespace

// Calls f.operator()<B0, B1, B2, B3>() with the four low bits of key.
template <class F>
void WithSwitches(int key, F& f) {
    switch (key & 15) {
    case 0: f.template operator()<false, false, false, false>(); break;
    case 1: f.template operator()<true, false, false, false>(); break;
    case 2: f.template operator()<false, true, false, false>(); break;
    case 3: f.template operator()<true, true, false, false>(); break;
    case 4: f.template operator()<false, false, true, false>(); break;
    case 5: f.template operator()<true, false, true, false>(); break;
    case 6: f.template operator()<false, true, true, false>(); break;
    case 7: f.template operator()<true, true, true, false>(); break;
    case 8: f.template operator()<false, false, false, true>(); break;
    case 9: f.template operator()<true, false, false, true>(); break;
    case 10: f.template operator()<false, true, false, true>(); break;
    case 11: f.template operator()<true, true, false, true>(); break;
    case 12: f.template operator()<false, false, true, true>(); break;
    case 13: f.template operator()<true, false, true, true>(); break;
    case 14: f.template operator()<false, true, true, true>(); break;
    default: f.template operator()<true, true, true, true>(); break;
    }
}

// The frame and Z byte addresses of the four pixels from px: within a page
// the row's offsets from one base.
[[gnu::always_inline]] inline void GroupAddresses(const RowAddress& fRow, const std::uint32_t* fr32, const RowAddress& zRow,
                                                  const std::uint32_t* zr32, int px, std::uint32_t* fa, std::uint32_t* za) {
    const int column = px & 63;
    if (column <= 60) {
        const std::uint32_t fp = fRow.At(fr32, px & ~63) - fr32[0], zp = zRow.At(zr32, px & ~63) - zr32[0];
        _mm_store_si128(reinterpret_cast<__m128i*>(fa),
                        _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fr32 + column)),
                                      _mm_set1_epi32(static_cast<int>(fp))));
        _mm_store_si128(reinterpret_cast<__m128i*>(za),
                        _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zr32 + column)),
                                      _mm_set1_epi32(static_cast<int>(zp))));
    } else {
        for (int k = 0; k < 4; ++k) {
            fa[k] = fRow.At(fr32, px + k);
            za[k] = zRow.At(zr32, px + k);
        }
    }
}

// What a group of four pixels goes through after coverage, for the span and
// sprite walks: Z test, texture, fog, alpha test, blend, masks and writes
// of a 32-bit frame, in SSE2 lanes. The state's values are copied in: the
// walk's stores may alias the state.
template <bool Tme, bool Fge, bool Abe, bool Bilinear>
struct GroupShade {
    bool zRead, zWrite, zGreater, tcc, colclamp, alphaTest;
    int zbits, tfx, atst, afail, blendA, blendB, blendC, blendD;
    std::uint32_t fbmsk;
    SpanTexture tex{};
    __m128i aref, laneBits, alphaLanes, zero, c255, fogColour, fix, fba, zmax, zBias, flat;

    [[gnu::always_inline]] GroupShade(const DrawState& s, int level, std::uint32_t flatRgba)
        : zRead(s.zRead), zWrite(s.zWrite), zGreater(s.ztst == 3), tcc(s.tcc), colclamp(s.colclamp),
          alphaTest(s.ate && s.atst != 1), zbits(s.zbits), tfx(s.tfx), atst(s.atst), afail(s.afail),
          blendA(s.blendA), blendB(s.blendB), blendC(s.blendC), blendD(s.blendD), fbmsk(s.fbmsk) {
        if (Tme) {
            const TexLevel& l = s.levels[level];
            tex.texels = l.decoded;
            tex.level = level;
            tex.repeatU = s.wms == 0;
            tex.repeatV = s.wmt == 0;
            tex.wLess1 = _mm_set1_epi32(l.w - 1);
            tex.hLess1 = _mm_set1_epi32(l.h - 1);
            tex.shift = _mm_cvtsi32_si128(l.wLog);
        }
        aref = _mm_set1_epi32(s.aref);
        laneBits = _mm_set_epi32(8, 4, 2, 1);
        alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        zero = _mm_setzero_si128();
        c255 = _mm_set1_epi16(255);
        fogColour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s.fogcol)), zero);
        fix = _mm_set1_epi16(static_cast<short>(s.fix));
        fba = _mm_set1_epi32(s.fba ? INT32_MIN : 0);
        zmax = _mm_set1_epi32(static_cast<int>(s.zmax));
        zBias = _mm_set1_epi32(INT32_MIN);
        flat = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(flatRgba)), zero);
    }

    // pass: the covered lanes; zs: their Z (within zmax); fog: their fog
    // in 32-bit lanes with kFrac fraction bits; fa, za: their byte
    // addresses. fragment(lo, hi, u16, v16) gives the colour (flat unless
    // it changes it) and the texel coordinates of lanes that pass Z.
    template <class Fragment>
    [[gnu::always_inline]] void Draw(std::uint8_t* mem, unsigned pass, __m128i zs, __m128i fog, const std::uint32_t* fa,
                                     const std::uint32_t* za, Fragment&& fragment) const {
        auto pick = [](int sel, __m128i cs, __m128i cd) __attribute__((always_inline)) {
            return sel == 0 ? cs : sel == 1 ? cd : _mm_setzero_si128();
        };
        if (zRead) {
            __m128i zd;
            if (zbits == 16) {
                std::uint16_t h[4];
                for (int k = 0; k < 4; ++k) std::memcpy(&h[k], mem + za[k], 2);
                zd = Lanes(h[0], h[1], h[2], h[3]);
            } else if (zbits == 32) {
                // Pixels 2k and 2k + 1 are neighbouring words.
                zd = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + za[0])),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + za[2])));
            } else {
                std::uint32_t w[4];
                for (int k = 0; k < 4; ++k) std::memcpy(&w[k], mem + za[k], 4);
                zd = _mm_and_si128(Lanes(w[0], w[1], w[2], w[3]), zmax);
            }
            const __m128i zsb = _mm_xor_si128(zs, zBias), zdb = _mm_xor_si128(zd, zBias);
            // GEQUAL fails where the buffer's Z is greater, GREATER also where equal.
            __m128i fail = _mm_cmpgt_epi32(zdb, zsb);
            if (zGreater) fail = _mm_or_si128(fail, _mm_cmpeq_epi32(zdb, zsb));
            pass &= ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(fail)));
        }
        if (pass) {
            __m128i lo = flat, hi = flat, u16 = zero, v16 = zero;
            // The fragment colour, RGBA in sixteen-bit lanes, and its texel coordinates.
            fragment(lo, hi, u16, v16);
            if (Tme) {
                __m128i tLo, tHi;
                SampleLanes<Bilinear>(tex, u16, v16, &tLo, &tHi);
                auto combine = [&](__m128i t, __m128i c) __attribute__((always_inline)) {
                    const __m128i ca = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
                    const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(t, c), 7);
                    __m128i rgb, alpha;
                    switch (tfx) {
                    case 0:  // modulate
                        rgb = _mm_min_epi16(m, c255);
                        alpha = tcc ? rgb : c;
                        break;
                    case 1:  // decal
                        rgb = t;
                        alpha = tcc ? t : c;
                        break;
                    case 2:  // highlight
                        rgb = _mm_min_epi16(_mm_add_epi16(m, ca), c255);
                        alpha = tcc ? _mm_min_epi16(_mm_add_epi16(t, c), c255) : c;
                        break;
                    default:  // highlight 2
                        rgb = _mm_min_epi16(_mm_add_epi16(m, ca), c255);
                        alpha = tcc ? t : c;
                        break;
                    }
                    return Select(alphaLanes, alpha, rgb);
                };
                lo = combine(tLo, lo);
                hi = combine(tHi, hi);
            }
            if (Fge) {
                // (f * c + (255 - f) * fog colour) >> 8; alpha kept.
                const __m128i f = _mm_srai_epi32(fog, kFrac);
                __m128i fLo, fHi;
                Spread16(_mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(f, f), zero), c255), &fLo, &fHi);
                auto mix = [&](__m128i c, __m128i w) __attribute__((always_inline)) {
                    const __m128i m = _mm_add_epi16(_mm_mullo_epi16(w, c), _mm_mullo_epi16(_mm_sub_epi16(c255, w), fogColour));
                    return Select(alphaLanes, c, _mm_srli_epi16(m, 8));
                };
                lo = mix(lo, fLo);
                hi = mix(hi, fHi);
            }
            // The alpha test on the fragment's alpha: lanes that fail
            // write what the fail mode leaves them.
            unsigned zPass = pass, framePass = pass, keepAlpha = 0;
            if (alphaTest) {
                const __m128i a = _mm_srli_epi32(_mm_packus_epi16(lo, hi), 24);
                const __m128i lt = _mm_cmplt_epi32(a, aref), eq = _mm_cmpeq_epi32(a, aref);
                unsigned ok;
                switch (atst) {
                case 0: ok = 0; break;
                case 2: ok = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lt))); break;
                case 3: ok = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(lt, eq)))); break;
                case 4: ok = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(eq))); break;
                case 5: ok = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lt))) & 15u; break;
                case 6: ok = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(lt, eq)))) & 15u; break;
                default: ok = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(eq))) & 15u; break;
                }
                const unsigned failed = pass & ~ok;
                switch (afail) {
                case 0: zPass = framePass = pass & ok; break;        // keep: nothing written
                case 1: zPass = pass & ok; break;                    // frame only
                case 2: framePass = pass & ok; break;                // Z only
                default: zPass = pass & ok; keepAlpha = failed; break;  // colour without alpha, no Z
                }
            }
            // A whole group's frame words as two pairs of neighbours.
            // A group's frame words as two pairs of neighbours, read whole
            // (the lanes left out are written back as they were).
            const bool wholeFrame = framePass == 15;
            __m128i dst = zero;
            const bool keeps = fbmsk != 0 || keepAlpha != 0;
            if (Abe || keeps || (framePass != 0 && !wholeFrame))
                dst = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[2])));
            if (Abe) {
                // ((A - B) * C >> 7) + D on colour; the source alpha kept.
                auto blend = [&](__m128i cs, __m128i cd) __attribute__((always_inline)) {
                    const __m128i as = _mm_shufflehi_epi16(_mm_shufflelo_epi16(cs, 0xFF), 0xFF);
                    const __m128i ad = _mm_shufflehi_epi16(_mm_shufflelo_epi16(cd, 0xFF), 0xFF);
                    const __m128i c = blendC == 0 ? as : blendC == 1 ? ad : fix;
                    const __m128i diff = _mm_sub_epi16(pick(blendA, cs, cd), pick(blendB, cs, cd));
                    __m128i out = _mm_add_epi16(MulShift7(diff, c), pick(blendD, cs, cd));
                    out = colclamp ? _mm_min_epi16(_mm_max_epi16(out, zero), c255) : _mm_and_si128(out, c255);
                    return Select(alphaLanes, cs, out);
                };
                lo = blend(lo, _mm_unpacklo_epi8(dst, zero));
                hi = blend(hi, _mm_unpackhi_epi8(dst, zero));
            }
            // The frame mask's bits, and the alpha of lanes whose alpha
            // test keeps it, from the old words.
            __m128i colours = _mm_or_si128(_mm_packus_epi16(lo, hi), fba);
            if (keeps) {
                const __m128i keepLanes = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(keepAlpha)), laneBits),
                                                          laneBits);
                const __m128i keep = _mm_or_si128(_mm_set1_epi32(static_cast<int>(fbmsk)),
                                                  _mm_and_si128(keepLanes, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
                colours = _mm_or_si128(_mm_andnot_si128(keep, colours), _mm_and_si128(dst, keep));
            }
            alignas(16) std::uint32_t zv[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(zv), zs);
            // Frame and Z share no page row, so their writes may go in
            // either order.
            unsigned zLanes = zWrite ? zPass : 0u;
            if (framePass != 0) {
                if (!wholeFrame) {
                    const __m128i written = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(framePass)), laneBits),
                                                            laneBits);
                    colours = Select(written, colours, dst);
                }
                _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[0]), colours);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[2]), _mm_unpackhi_epi64(colours, colours));
            }
            if (zLanes == 15 && zbits == 32) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + za[0]), zs);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + za[2]), _mm_unpackhi_epi64(zs, zs));
                zLanes = 0;
            }
            for (unsigned m = zLanes; m; m &= m - 1) {
                const int k = __builtin_ctz(m);
                if (zLanes >> k & 1u) {
                    if (zbits == 16) {
                        const std::uint16_t h = static_cast<std::uint16_t>(zv[k]);
                        std::memcpy(mem + za[k], &h, 2);
                    } else if (zbits == 24) {
                        std::uint32_t w;
                        std::memcpy(&w, mem + za[k], 4);
                        w = (w & 0xFF000000u) | (zv[k] & 0xFFFFFFu);
                        std::memcpy(mem + za[k], &w, 4);
                    } else {
                        std::memcpy(mem + za[k], &zv[k], 4);
                    }
                }
            }
        }
    }
};

// The common triangle, a row at a time as spans, four pixels at a time in
// SSE2 lanes: a 32-bit frame (with its mask and alpha test, without the
// destination alpha test), a Z buffer that shares no page row with the frame, and (when
// textured) one decoded level with one filter, repeated or clamped. False
// (nothing drawn) when its Z plane leaves the range the lanes hold exactly.
template <bool Tme, bool Iip, bool Fge, bool Abe, bool Bilinear>
bool Rasterizer::SpanWalk(const DrawState& s, const Vertex* v, int x0, int y0, int x1, int y1, int level) {
    TriangleSetup setup;
    setup.Make<Tme, Iip, Fge>(v, s.fst);
    const TriangleSetup::Edge* e = setup.e;
    const Plane &pr = setup.pr, &pg = setup.pg, &pb = setup.pb, &pa = setup.pa, &pz = setup.pz, &pf = setup.pf;
    const Plane &pu = setup.pu, &pv = setup.pv;
    const FloatPlane &pS = setup.pS, &pt = setup.pt, &pq = setup.pq;
    // Z in 64-bit lanes shifted down to 32 bits: the other walks' clamps
    // change nothing while the plane stays in [0, 2^48) over the box.
    constexpr std::int64_t kZLimit = std::int64_t{1} << 48;
    for (const std::int64_t z : {pz.At(x0, y0), pz.At(x1, y0), pz.At(x0, y1), pz.At(x1, y1)})
        if (z < 0 || z >= kZLimit) return false;
    // Colour and fog need no such check: 8-bit values interpolated inside
    // the triangle stay within a few units of 0..255 << kFrac, so 32-bit
    // lanes with wrapping adds hold them exactly at every covered pixel.

    std::uint8_t* const mem = m_Memory.Data();
    const bool fst = s.fst;
    const int zbits = s.zbits;
    const GroupShade<Tme, Fge, Abe, Bilinear> group(s, level, v[2].rgba);
    const __m128 tw16 = _mm_set1_ps(static_cast<float>(16 * s.levels[0].w));
    const __m128 th16 = _mm_set1_ps(static_cast<float>(16 * s.levels[0].h));
    const __m128 one = _mm_set1_ps(1.0f), four = _mm_set1_ps(4.0f);
    const __m128i lane = _mm_set_epi32(3, 2, 1, 0);
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255);
    const __m128i zmax = _mm_set1_epi32(static_cast<int>(s.zmax));
    auto low32 = [](std::int64_t x) { return static_cast<std::uint32_t>(x); };
    // Colour: the four channels of a pixel side by side in 32-bit lanes,
    // stepped from pixel to pixel.
    const __m128i colourGx = Lanes(low32(pr.gx), low32(pg.gx), low32(pb.gx), low32(pa.gx));
    const __m128i colourGx4 = _mm_slli_epi32(colourGx, 2);
    const std::uint32_t fogGx = low32(pf.gx);
    const __m128i fogSteps = Lanes(0, fogGx, 2 * fogGx, 3 * fogGx);
    const __m128i fogGx4 = _mm_set1_epi32(static_cast<int>(4 * fogGx));
    const std::int64_t gz = pz.gx;
    const __m128i zGx4 = _mm_set1_epi64x(4 * gz);

    RowAddress fRow, zRow;
    fRow.Set(s.fTable, s.fPageHeight, s.fbp, s.fbw);
    zRow.Set(s.zTable, s.zPageHeight, s.zbp, s.fbw);

    // Coverage of narrow boxes: the edge functions of eight pixels at a
    // time in 32-bit lanes, when their values over the box fit.
    const int width = x1 - x0 + 1, chunks = (width + 7) >> 3;
    bool narrow = chunks <= 4;
    __m128i edgeLo[3], edgeHi[3], edgeGy[3], edgeGx8[3];
    for (int i = 0; i < 3 && narrow; ++i) {
        const std::int64_t at = e[i].At(x0, y0);
        const std::int64_t bound = std::llabs(at) + std::llabs(e[i].a) * (8 * chunks) + std::llabs(e[i].b) * (y1 - y0);
        if (bound > INT32_MAX) {
            narrow = false;
            break;
        }
        const std::uint32_t a32 = low32(e[i].a), at32 = low32(at);
        edgeLo[i] = Lanes(at32, at32 + a32, at32 + 2 * a32, at32 + 3 * a32);
        edgeHi[i] = _mm_add_epi32(edgeLo[i], _mm_set1_epi32(static_cast<int>(4 * a32)));
        edgeGy[i] = _mm_set1_epi32(static_cast<int>(low32(e[i].b)));
        edgeGx8[i] = _mm_set1_epi32(static_cast<int>(8 * a32));
    }
    const unsigned widthMask = width >= 32 ? ~0u : (1u << width) - 1;

    // Plane values at x0 of the row, stepped row by row (32-bit lanes wrap
    // exactly as the 64-bit values do).
    __m128i colourRow = Lanes(low32(pr.At(x0, y0)), low32(pg.At(x0, y0)), low32(pb.At(x0, y0)), low32(pa.At(x0, y0)));
    const __m128i colourGy = Lanes(low32(pr.gy), low32(pg.gy), low32(pb.gy), low32(pa.gy));
    std::uint32_t fogRow = low32(pf.At(x0, y0));
    const std::uint32_t fogGy = low32(pf.gy);
    std::int64_t zRowValue = pz.At(x0, y0) - pz.gy;
    colourRow = _mm_sub_epi32(colourRow, colourGy);
    fogRow -= fogGy;
    for (int py = y0; py <= y1; ++py) {
        colourRow = _mm_add_epi32(colourRow, colourGy);
        fogRow += fogGy;
        zRowValue += pz.gy;
        // The row's covered span: an interval, the three edges being straight.
        int xa = x0, xb = x1;
        if (narrow) {
            unsigned covered = 0;
            __m128i w0 = edgeLo[0], w1 = edgeLo[1], w2 = edgeLo[2];
            __m128i h0 = edgeHi[0], h1 = edgeHi[1], h2 = edgeHi[2];
            for (int c = 0; c < chunks; ++c) {
                const unsigned outside =
                    static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(w0, w1), w2)))) |
                    static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(h0, h1), h2)))) << 4;
                covered |= (~outside & 0xFFu) << (8 * c);
                w0 = _mm_add_epi32(w0, edgeGx8[0]);
                w1 = _mm_add_epi32(w1, edgeGx8[1]);
                w2 = _mm_add_epi32(w2, edgeGx8[2]);
                h0 = _mm_add_epi32(h0, edgeGx8[0]);
                h1 = _mm_add_epi32(h1, edgeGx8[1]);
                h2 = _mm_add_epi32(h2, edgeGx8[2]);
            }
            for (int i = 0; i < 3; ++i) {
                edgeLo[i] = _mm_add_epi32(edgeLo[i], edgeGy[i]);
                edgeHi[i] = _mm_add_epi32(edgeHi[i], edgeGy[i]);
            }
            covered &= widthMask;
            if (!covered) continue;
            xa = x0 + __builtin_ctz(covered);
            xb = x0 + 31 - __builtin_clz(covered);
        } else {
            for (int i = 0; i < 3 && xa <= xb; ++i) {
                const std::int64_t a = e[i].a, e0 = e[i].b * py + e[i].c;  // E at px = 0
                if (a > 0) {
                    // px >= ceil(-e0 / a)
                    const std::int64_t n = -e0;
                    const std::int64_t lo = n >= 0 ? (n + a - 1) / a : -((-n) / a);
                    if (lo > xa) xa = lo > x1 ? x1 + 1 : static_cast<int>(lo);
                } else if (a < 0) {
                    // px <= floor(e0 / -a)
                    const std::int64_t d = -a;
                    const std::int64_t hi = e0 >= 0 ? e0 / d : -((-e0 + d - 1) / d);
                    if (hi < xb) xb = hi < x0 ? x0 - 1 : static_cast<int>(hi);
                } else if (e0 < 0) {
                    xb = xa - 1;
                }
            }
            if (xa > xb) continue;
        }

        // Groups of four start on a multiple of four, so that each pair
        // of a group's pixels are neighbouring words of a 32-bit buffer;
        // the lanes before xa are left out. Values at the first group's
        // first pixel, from the row's values at x0 (stepping back from x0
        // wraps as stepping on does).
        const int first = xa & ~3;
        unsigned lead = (1u << (xa - first)) - 1;
        const std::int64_t skip = first - x0;
        const std::uint32_t skip32 = static_cast<std::uint32_t>(skip);
        __m128i colour = zero, fog = zero;
        if (Iip) colour = _mm_add_epi32(colourRow, MulLanes(colourGx, skip32));
        if (Fge) fog = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(fogRow + skip32 * fogGx)), fogSteps);
        const std::int64_t z = zRowValue + skip * gz;
        __m128i z01 = _mm_set_epi64x(z + gz, z), z23 = _mm_set_epi64x(z + 3 * gz, z + 2 * gz);
        std::int64_t u = 0, vt = 0;
        if (Tme && fst) {
            u = pu.At(first, py);
            vt = pv.At(first, py);
        }
        __m128 fx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first), lane));
        const __m128 sRow = _mm_set1_ps(pS.Row(py)), tRow = _mm_set1_ps(pt.Row(py)), qRow = _mm_set1_ps(pq.Row(py));
        const __m128 sGx = _mm_set1_ps(pS.gx), tGx = _mm_set1_ps(pt.gx), qGx = _mm_set1_ps(pq.gx);
        const std::uint32_t* fr32 = fRow.Row(py);
        const std::uint32_t* zr32 = zRow.Row(py);

        for (int px = first; px <= xb; px += 4) {
            unsigned pass = ((1u << std::min(4, xb - px + 1)) - 1) & ~lead;
            lead = 0;
            // Addresses: within a page the row's offsets from one base.
            alignas(16) std::uint32_t za[4], fa[4];
            GroupAddresses(fRow, fr32, zRow, zr32, px, fa, za);
            __m128i zs = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_srli_epi64(z01, kFrac)),
                                                         _mm_castsi128_ps(_mm_srli_epi64(z23, kFrac)), _MM_SHUFFLE(2, 0, 2, 0)));
            if (zbits != 32) zs = MinU32(zs, zmax);
            group.Draw(mem, pass, zs, fog, fa, za, [&](__m128i& lo, __m128i& hi, __m128i& u16, __m128i& v16) __attribute__((always_inline)) {
            // The fragment colour: Gouraud or flat, RGBA in sixteen-bit lanes.
            if (Iip) {
                const __m128i c1 = _mm_add_epi32(colour, colourGx), c2 = _mm_add_epi32(c1, colourGx);
                const __m128i c3 = _mm_add_epi32(c2, colourGx);
                lo = _mm_packs_epi32(_mm_srai_epi32(colour, kFrac), _mm_srai_epi32(c1, kFrac));
                hi = _mm_packs_epi32(_mm_srai_epi32(c2, kFrac), _mm_srai_epi32(c3, kFrac));
                lo = _mm_min_epi16(_mm_max_epi16(lo, zero), c255);
                hi = _mm_min_epi16(_mm_max_epi16(hi, zero), c255);
            }
                if (Tme) {
                    if (fst) {
                        std::int32_t uu[4], vv[4];
                        for (int k = 0; k < 4; ++k) {
                            uu[k] = static_cast<std::int32_t>((u + k * pu.gx) >> kFrac);
                            vv[k] = static_cast<std::int32_t>((vt + k * pv.gx) >> kFrac);
                        }
                        u16 = Lanes(static_cast<std::uint32_t>(uu[0]), static_cast<std::uint32_t>(uu[1]),
                                    static_cast<std::uint32_t>(uu[2]), static_cast<std::uint32_t>(uu[3]));
                        v16 = Lanes(static_cast<std::uint32_t>(vv[0]), static_cast<std::uint32_t>(vv[1]),
                                    static_cast<std::uint32_t>(vv[2]), static_cast<std::uint32_t>(vv[3]));
                    } else {
                        // (row + gx * x) / q * size, each step rounded as in the other walks.
                        const __m128 iq = _mm_div_ps(one, _mm_add_ps(qRow, _mm_mul_ps(qGx, fx)));
                        u16 = Floor4(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(sRow, _mm_mul_ps(sGx, fx)), iq), tw16));
                        v16 = Floor4(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(tRow, _mm_mul_ps(tGx, fx)), iq), th16));
                    }
                }
            });
            if (Iip) colour = _mm_add_epi32(colour, colourGx4);
            if (Fge) fog = _mm_add_epi32(fog, fogGx4);
            z01 = _mm_add_epi64(z01, zGx4);
            z23 = _mm_add_epi64(z23, zGx4);
            if (Tme && fst) {
                u += 4 * pu.gx;
                vt += 4 * pv.gx;
            }
            fx = _mm_add_ps(fx, four);
        }
    }
    return true;
}

// ------------------------------------------------------------- primitives
Rasterizer::Rasterizer(GsMemory& memory) : m_Memory(memory), m_Cache(memory) {}

void Rasterizer::PrepareTexture(DrawState& s) {
    if (!s.tme || m_Reference) {
        for (TexLevel& l : s.levels) l.decoded = nullptr;
        return;
    }
    const int last = s.mmin >= 2 && s.mmin <= 5 ? s.mxl : 0;
    // Nothing written into any texture page since the last look: as it was.
    if (s.levels[last].decoded && s.cacheGeneration == m_Cache.Generation() && s.textureWrites == m_Cache.TextureWrites())
        return;
    // A lookup may evict a copy an earlier level of this state holds; the
    // second pass then finds every level resident.
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint64_t generation = m_Cache.Generation();
        for (int i = 0; i <= last; ++i) {
            TexLevel& l = s.levels[i];
            if (!l.decoded || s.cacheGeneration != generation || m_Cache.LevelStamp(s, i) != l.stamp)
                l.decoded = m_Cache.Level(s, i, &l.stamp);
        }
        if (m_Cache.Generation() == generation) break;
        for (TexLevel& l : s.levels) l.decoded = nullptr;
    }
    s.cacheGeneration = m_Cache.Generation();
    s.textureWrites = m_Cache.TextureWrites();
}

void Rasterizer::MarkDrawn(const DrawState& s, int x0, int y0, int x1, int y1) {
    if (s.fbmsk != 0xFFFFFFFFu) m_Cache.MarkRows(s.fbp, s.fbw, s.fPageHeight, x0, y0, x1, y1);
    if (s.zWrite) m_Cache.MarkRows(s.zbp, s.fbw, s.zPageHeight, x0, y0, x1, y1);
}

void Rasterizer::Point(DrawState& s, const Vertex& a) {
    const int px = (a.x + 8) >> 4, py = (a.y + 8) >> 4;
    if (px < s.sx0 || px > s.sx1 || py < s.sy0 || py > s.sy1) return;
    Frag fr{a.z, Ch(a.rgba, 0), Ch(a.rgba, 1), Ch(a.rgba, 2), Ch(a.rgba, 3), a.f, 0, 0, s.lodK, px, py};
    PrepareTexture(s);
    const DrawState& st = s;
    if (s.tme) {
        if (s.fst) {
            fr.u16 = a.u;
            fr.v16 = a.v;
        } else {
            fr.u16 = FloorToInt(a.s / a.q * static_cast<float>(16 * s.levels[0].w));
            fr.v16 = FloorToInt(a.t / a.q * static_cast<float>(16 * s.levels[0].h));
            fr.lod16 = -Log2Fixed(a.q) * (1 << s.lodL) + s.lodK;
        }
    }
    MarkDrawn(s, px, py, px, py);
    const std::uint32_t fa = GsMemory::PixelAddress(s.fpsm, s.fbp, s.fbw, static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
    const std::uint32_t za = GsMemory::PixelAddress(s.zpsm, s.zbp, s.fbw, static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py));
    if (m_Reference) ShadeAny<false>(st, m_Memory, m_Memory.Data(), fr, fa, za);
    else ShadeAny<true>(st, m_Memory, m_Memory.Data(), fr, fa, za);
}

// Lines: one pixel per step of the major axis, from the first vertex up to
// but not including the second, so that strips draw each joint once.
void Rasterizer::Line(DrawState& s, const Vertex& a, const Vertex& b) {
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0 && dy == 0) return;
    PrepareTexture(s);
    const DrawState& st = s;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major0 = xMajor ? a.x : a.y, major1 = xMajor ? b.x : b.y;
    const std::int64_t dMajor = major1 - major0, dMinor = xMajor ? dy : dx;
    const std::int64_t minor0 = xMajor ? a.y : a.x;
    const int step = dMajor > 0 ? 1 : -1;
    // Pixels whose centre lies in [start, end) along the direction of travel.
    std::int64_t p0, p1;
    if (step > 0) {
        p0 = (major0 + 15) >> 4;
        p1 = ((major1 + 15) >> 4) - 1;
    } else {
        p0 = major0 >> 4;
        p1 = (major1 >> 4) + 1;
    }
    const float w16 = static_cast<float>(16 * s.levels[0].w), h16 = static_cast<float>(16 * s.levels[0].h);
    auto lerp = [&](std::int64_t from, std::int64_t to, std::int64_t num) {
        return static_cast<std::int64_t>(from + static_cast<__int128>(to - from) * num / dMajor);
    };
    auto lerpU = [&](std::uint32_t from, std::uint32_t to, std::int64_t num) {
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(from) +
                                          static_cast<__int128>(static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from)) * num / dMajor);
    };
    const std::uint32_t flat = b.rgba;
    {
        const int bx0 = static_cast<int>(std::min(a.x, b.x) >> 4), bx1 = static_cast<int>((std::max(a.x, b.x) + 15) >> 4);
        const int by0 = static_cast<int>(std::min(a.y, b.y) >> 4), by1 = static_cast<int>((std::max(a.y, b.y) + 15) >> 4);
        if (bx1 < s.sx0 || bx0 > s.sx1 || by1 < s.sy0 || by0 > s.sy1) return;
        MarkDrawn(s, std::clamp(bx0, s.sx0, s.sx1), std::clamp(by0, s.sy0, s.sy1), std::clamp(bx1, s.sx0, s.sx1),
                  std::clamp(by1, s.sy0, s.sy1));
    }
    for (std::int64_t p = p0; step > 0 ? p <= p1 : p >= p1; p += step) {
        const std::int64_t num = p * 16 - major0;  // 12.4 distance along the major axis
        const std::int64_t minor = minor0 + static_cast<std::int64_t>(static_cast<__int128>(dMinor) * num / dMajor);
        const std::int64_t q = (minor + 8) >> 4;
        const std::int64_t px = xMajor ? p : q, py = xMajor ? q : p;
        if (px < s.sx0 || px > s.sx1 || py < s.sy0 || py > s.sy1) continue;
        Frag fr{};
        fr.px = static_cast<int>(px);
        fr.py = static_cast<int>(py);
        fr.z = lerpU(a.z, b.z, num);
        for (int i = 0; i < 4; ++i) {
            const int c = s.iip ? static_cast<int>(lerp(Ch(a.rgba, i), Ch(b.rgba, i), num)) : Ch(flat, i);
            (i == 0 ? fr.r : i == 1 ? fr.g : i == 2 ? fr.b : fr.a) = Clamp255(c);
        }
        fr.f = Clamp255(static_cast<int>(lerp(a.f, b.f, num)));
        fr.lod16 = s.lodK;
        if (s.tme) {
            if (s.fst) {
                fr.u16 = static_cast<std::int32_t>(lerp(a.u, b.u, num));
                fr.v16 = static_cast<std::int32_t>(lerp(a.v, b.v, num));
            } else {
                const float t = static_cast<float>(num) / static_cast<float>(dMajor);
                const float ss = a.s + (b.s - a.s) * t, tt = a.t + (b.t - a.t) * t, qq = a.q + (b.q - a.q) * t;
                fr.u16 = FloorToInt(ss / qq * w16);
                fr.v16 = FloorToInt(tt / qq * h16);
                fr.lod16 = -Log2Fixed(qq) * (1 << s.lodL) + s.lodK;
            }
        }
        const std::uint32_t ux = static_cast<std::uint32_t>(px), uy = static_cast<std::uint32_t>(py);
        const std::uint32_t fa = GsMemory::PixelAddress(s.fpsm, s.fbp, s.fbw, ux, uy);
        const std::uint32_t za = GsMemory::PixelAddress(s.zpsm, s.zbp, s.fbw, ux, uy);
        if (m_Reference) ShadeAny<false>(st, m_Memory, m_Memory.Data(), fr, fa, za);
        else ShadeAny<true>(st, m_Memory, m_Memory.Data(), fr, fa, za);
    }
}

void Rasterizer::Sprite(DrawState& s, const Vertex& a, const Vertex& b) {
    std::int32_t x0 = a.x, x1 = b.x, y0 = a.y, y1 = b.y;
    float s0 = a.s, s1 = b.s, t0 = a.t, t1 = b.t, q0 = a.q, q1 = b.q;
    std::int32_t u0 = a.u, u1 = b.u, v0 = a.v, v1 = b.v;
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(u0, u1);
        std::swap(s0, s1);
        std::swap(q0, q1);
    }
    if (y0 > y1) {
        std::swap(y0, y1);
        std::swap(v0, v1);
        std::swap(t0, t1);
    }
    // Pixel centres at whole coordinates, covered when start <= centre < end.
    const int px0 = std::max((x0 + 15) >> 4, s.sx0), px1 = std::min(((x1 + 15) >> 4) - 1, s.sx1);
    const int py0 = std::max((y0 + 15) >> 4, s.sy0), py1 = std::min(((y1 + 15) >> 4) - 1, s.sy1);
    if (px0 > px1 || py0 > py1) return;
    PrepareTexture(s);
    const DrawState& st = s;
    MarkDrawn(s, px0, py0, px1, py1);
    const std::int64_t dxs = std::max(1, x1 - x0), dys = std::max(1, y1 - y0);
    const double tw16 = 16.0 * s.levels[0].w, th16 = 16.0 * s.levels[0].h;
    Frag fr{b.z, Ch(b.rgba, 0), Ch(b.rgba, 1), Ch(b.rgba, 2), Ch(b.rgba, 3), b.f, 0, 0, s.lodK, 0, 0};
    std::uint8_t* mem = m_Memory.Data();
    RowAddress fRow, zRow;
    fRow.Init(s.fpsm, s.fbp, s.fbw);
    zRow.Init(s.zpsm, s.zbp, s.fbw);
    // A texture copied as it is (a movie picture): UV coordinates, decal with
    // the texture's alpha, one level sampled nearest, no fog, blend, tests,
    // Z or mask, a 32-bit frame. Each pixel is then its texel, as the
    // shading below would make it.
    const TexLevel& l0 = s.levels[0];
    if (!m_Reference && s.tme && s.fst && s.tfx == 1 && s.tcc && s.mmag == 0 && s.mmin == 0 && l0.decoded &&
        s.wms < 2 && s.wmt < 2 && !s.fge && !s.abe && (!s.ate || s.atst == 1) && !s.date && !s.zRead &&
        !s.zWrite && s.fpsm == KVO_GS_PSMCT32 && s.fbmsk == 0 && !s.fba) {
        const auto wrap = [](int c, int size, int mode) { return mode == 0 ? c & (size - 1) : std::clamp(c, 0, size - 1); };
        // A column's texel is the same in every row.
        const int columns = px1 - px0 + 1;
        m_SpriteU.resize(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) {
            const std::int64_t unum = static_cast<std::int64_t>(px0 + i) * 16 - x0;
            const std::int32_t u16 = static_cast<std::int32_t>(u0 + (static_cast<std::int64_t>(u1 - u0) * unum) / dxs);
            m_SpriteU[std::size_t(i)] = wrap(u16 >> 4, l0.w, s.wms);
        }
        const std::int32_t* colU = m_SpriteU.data();
        for (int y = py0; y <= py1; ++y) {
            const std::int64_t vnum = static_cast<std::int64_t>(y) * 16 - y0;
            const std::int32_t v16 = static_cast<std::int32_t>(v0 + (static_cast<std::int64_t>(v1 - v0) * vnum) / dys);
            const std::uint32_t* texels = l0.decoded + (wrap(v16 >> 4, l0.h, s.wmt) << l0.wLog);
            const std::uint32_t* fr32 = fRow.Row(y);
            for (int i = 0; i < columns; ++i) std::memcpy(mem + fRow.At(fr32, px0 + i), &texels[colU[i]], 4);
        }
        return;
    }
    if (m_Reference) {
        for (int y = py0; y <= py1; ++y) {
            const double fy = (static_cast<double>(y) * 16 - y0) / static_cast<double>(dys);
            const std::int64_t vnum = static_cast<std::int64_t>(y) * 16 - y0;
            for (int x = px0; x <= px1; ++x) {
                if (s.tme) {
                    const std::int64_t unum = static_cast<std::int64_t>(x) * 16 - x0;
                    if (s.fst) {
                        fr.u16 = static_cast<std::int32_t>(u0 + (static_cast<std::int64_t>(u1 - u0) * unum) / dxs);
                        fr.v16 = static_cast<std::int32_t>(v0 + (static_cast<std::int64_t>(v1 - v0) * vnum) / dys);
                    } else {
                        const double fx = static_cast<double>(unum) / static_cast<double>(dxs);
                        const double q = q0 + (q1 - q0) * fx;
                        fr.u16 = FloorToInt(static_cast<float>((s0 + (s1 - s0) * fx) / q * tw16));
                        fr.v16 = FloorToInt(static_cast<float>((t0 + (t1 - t0) * fy) / q * th16));
                        fr.lod16 = -Log2Fixed(static_cast<float>(q)) * (1 << s.lodL) + s.lodK;
                    }
                }
                const std::uint32_t ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
                fr.px = x;
                fr.py = y;
                ShadeAny<false>(st, m_Memory, mem, fr, GsMemory::PixelAddress(s.fpsm, s.fbp, s.fbw, ux, uy),
                                GsMemory::PixelAddress(s.zpsm, s.zbp, s.fbw, ux, uy));
            }
        }
        return;
    }
    // The common sprite four pixels at a time in SSE2 lanes, through the span
    // walk's group shading: a 32-bit frame without the destination alpha
    // test, flat colour, Z and fog, UV coordinates on one decoded level,
    // and a Z buffer that shares no page row with the frame.
    if (SpanFrame(s) && (!s.tme || s.fst)) {
        bool bilinear = false;
        const int level = s.tme ? SpriteLevel(s, &bilinear) : 0;
        const bool zApart = (!s.zRead && !s.zWrite) ||
                            !RunsMeet(BufferRun(s.fbp, s.fbw, s.fPageHeight, px0, py0, px1, py1),
                                      BufferRun(s.zbp, s.fbw, s.zPageHeight, px0, py0, px1, py1));
        if (level >= 0 && zApart) {
            // Lane j holds column first + j; columns outside the sprite
            // repeat its first one (any value samples safely).
            const int first = px0 & ~3, groups = (px1 - first + 4) >> 2;
            m_SpriteU.resize(static_cast<std::size_t>(groups) * 4);
            for (int j = 0; j < groups * 4; ++j) {
                const int x = std::clamp(first + j, px0, px1);
                const std::int64_t unum = static_cast<std::int64_t>(x) * 16 - x0;
                m_SpriteU[std::size_t(j)] = s.tme ? static_cast<std::int32_t>(u0 + (static_cast<std::int64_t>(u1 - u0) * unum) / dxs) : 0;
            }
            auto walk = [&]<bool Tme, bool Fge, bool Abe, bool Bilinear>() {
                const GroupShade<Tme, Fge, Abe, Bilinear> group(s, level, b.rgba);
                const __m128i zs = _mm_set1_epi32(static_cast<int>(std::min(b.z, s.zmax)));
                const __m128i fog = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(b.f) << kFrac));
                const std::int32_t* colU = m_SpriteU.data();
                const unsigned lead = (1u << (px0 - first)) - 1;
                for (int y = py0; y <= py1; ++y) {
                    const std::int64_t vnum = static_cast<std::int64_t>(y) * 16 - y0;
                    const __m128i v16 = _mm_set1_epi32(Tme ? static_cast<std::int32_t>(v0 + (static_cast<std::int64_t>(v1 - v0) * vnum) / dys) : 0);
                    const std::uint32_t* fr32 = fRow.Row(y);
                    const std::uint32_t* zr32 = zRow.Row(y);
                    for (int j = 0; j < groups; ++j) {
                        const int px = first + 4 * j;
                        const unsigned pass = ((1u << std::min(4, px1 - px + 1)) - 1) & ~(j == 0 ? lead : 0u);
                        alignas(16) std::uint32_t fa[4], za[4];
                        GroupAddresses(fRow, fr32, zRow, zr32, px, fa, za);
                        const __m128i u16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colU + 4 * j));
                        group.Draw(mem, pass, zs, fog, fa, za, [&](__m128i&, __m128i&, __m128i& u, __m128i& v) __attribute__((always_inline)) {
                            u = u16;
                            v = v16;
                        });
                    }
                }
            };
            WithSwitches((s.tme ? 1 : 0) | (s.fge ? 2 : 0) | (s.abe ? 4 : 0) | (s.tme && bilinear ? 8 : 0), walk);
            return;
        }
    }
    // The same pixels with the shading's switches fixed for the sprite, the
    // state copied into the walk, and what each row or column shares worked
    // out once: a column's U (and with STQ its Q and level) is the same in
    // every row.
    const int columns = px1 - px0 + 1;
    if (s.tme) {
        m_SpriteU.resize(static_cast<std::size_t>(columns));
        if (!s.fst) {
            m_SpriteQ.resize(static_cast<std::size_t>(columns));
            m_SpriteLod.resize(static_cast<std::size_t>(columns));
        }
        const int lodScale = 1 << s.lodL, lodK = s.lodK;
        for (int i = 0; i < columns; ++i) {
            const std::int64_t unum = static_cast<std::int64_t>(px0 + i) * 16 - x0;
            if (s.fst) {
                m_SpriteU[std::size_t(i)] = static_cast<std::int32_t>(u0 + (static_cast<std::int64_t>(u1 - u0) * unum) / dxs);
            } else {
                const double fx = static_cast<double>(unum) / static_cast<double>(dxs);
                const double q = q0 + (q1 - q0) * fx;
                m_SpriteQ[std::size_t(i)] = q;
                m_SpriteU[std::size_t(i)] = FloorToInt(static_cast<float>((s0 + (s1 - s0) * fx) / q * tw16));
                m_SpriteLod[std::size_t(i)] = -Log2Fixed(static_cast<float>(q)) * lodScale + lodK;
            }
        }
    }
    auto rows = [&]<bool Tme, bool Fge, bool Abe, bool Plain>() {
        const PixelState ps(s);
        const bool fst = s.fst;
        const std::int32_t* colU = m_SpriteU.data();
        const double* colQ = m_SpriteQ.data();
        const int* colLod = m_SpriteLod.data();
        Frag f = fr;
        for (int y = py0; y <= py1; ++y) {
            const double fy = (static_cast<double>(y) * 16 - y0) / static_cast<double>(dys);
            const std::int64_t vnum = static_cast<std::int64_t>(y) * 16 - y0;
            const std::uint32_t* fr32 = fRow.Row(y);
            const std::uint32_t* zr32 = zRow.Row(y);
            if (Tme && fst) f.v16 = static_cast<std::int32_t>(v0 + (static_cast<std::int64_t>(v1 - v0) * vnum) / dys);
            const double tRow = t0 + (t1 - t0) * fy;
            for (int i = 0; i < columns; ++i) {
                const int x = px0 + i;
                if (Tme) {
                    f.u16 = colU[i];
                    if (!fst) {
                        f.v16 = FloorToInt(static_cast<float>(tRow / colQ[i] * th16));
                        f.lod16 = colLod[i];
                    }
                }
                f.px = x;
                f.py = y;
                Shade<true, Tme, Fge, Abe, Plain>(ps, m_Memory, mem, f, fRow.At(fr32, x), zRow.At(zr32, x));
            }
        }
    };
    const bool plain = PlainFrame(s);
    WithSwitches((s.tme ? 1 : 0) | (s.fge ? 2 : 0) | (s.abe ? 4 : 0) | (plain ? 8 : 0), rows);
}

void Rasterizer::Triangle(DrawState& s, const Vertex& a, const Vertex& b, const Vertex& c) {
    const Vertex v[3] = {a, b, c};
    const std::int64_t area2 = static_cast<std::int64_t>(b.x - a.x) * (c.y - a.y) - static_cast<std::int64_t>(c.x - a.x) * (b.y - a.y);
    if (area2 == 0) return;
    const int minx = std::min({a.x, b.x, c.x}), maxx = std::max({a.x, b.x, c.x});
    const int miny = std::min({a.y, b.y, c.y}), maxy = std::max({a.y, b.y, c.y});
    const int x0 = std::max((minx + 15) >> 4, s.sx0), x1 = std::min(maxx >> 4, s.sx1);
    const int y0 = std::max((miny + 15) >> 4, s.sy0), y1 = std::min(maxy >> 4, s.sy1);
    if (x0 > x1 || y0 > y1) return;
    MarkDrawn(s, x0, y0, x1, y1);
    PrepareTexture(s);
    using Walk = void (Rasterizer::*)(const DrawState&, const Vertex*, int, int, int, int);
    // Walks specialised on the reference flag, texture, Gouraud, fog, blend
    // and (fast walks only) the plain frame set-up.
    static constexpr Walk kWalks[64] = {
#define KVO_WALK(k)                                                                                              \
    &Rasterizer::TriangleWalk<((k) & 16) == 0, ((k) & 1) != 0, ((k) & 2) != 0, ((k) & 4) != 0, ((k) & 8) != 0, \
                              ((k) & 16) == 0 && ((k) & 32) != 0>
#define KVO_WALK8(k) KVO_WALK(k), KVO_WALK(k + 1), KVO_WALK(k + 2), KVO_WALK(k + 3), KVO_WALK(k + 4), \
                     KVO_WALK(k + 5), KVO_WALK(k + 6), KVO_WALK(k + 7)
        KVO_WALK8(0), KVO_WALK8(8), KVO_WALK8(16), KVO_WALK8(24), KVO_WALK8(32), KVO_WALK8(40), KVO_WALK8(48),
        KVO_WALK8(56),
#undef KVO_WALK8
#undef KVO_WALK
    };
    const bool plain = PlainFrame(s);
    const int key = (s.tme ? 1 : 0) | (s.iip ? 2 : 0) | (s.fge ? 4 : 0) | (s.abe ? 8 : 0);
    if (!m_Reference && SpanFrame(s)) {
        bool bilinear = false;
        const int level = s.tme ? SpanLevel(s, &bilinear) : 0;
        const bool zApart = (!s.zRead && !s.zWrite) ||
                            !RunsMeet(BufferRun(s.fbp, s.fbw, s.fPageHeight, x0, y0, x1, y1),
                                      BufferRun(s.zbp, s.fbw, s.zPageHeight, x0, y0, x1, y1));
        using Span = bool (Rasterizer::*)(const DrawState&, const Vertex*, int, int, int, int, int);
        static constexpr Span kSpans[32] = {
#define KVO_SPAN(k) &Rasterizer::SpanWalk<((k) & 1) != 0, ((k) & 2) != 0, ((k) & 4) != 0, ((k) & 8) != 0, ((k) & 16) != 0>
#define KVO_SPAN8(k) KVO_SPAN(k), KVO_SPAN(k + 1), KVO_SPAN(k + 2), KVO_SPAN(k + 3), KVO_SPAN(k + 4), \
                     KVO_SPAN(k + 5), KVO_SPAN(k + 6), KVO_SPAN(k + 7)
            KVO_SPAN8(0), KVO_SPAN8(8), KVO_SPAN8(16), KVO_SPAN8(24),
#undef KVO_SPAN8
#undef KVO_SPAN
        };

        if (level >= 0 && zApart && (this->*kSpans[key | (bilinear ? 16 : 0)])(s, v, x0, y0, x1, y1, level)) return;
    }
    (this->*kWalks[key | (m_Reference ? 16 : 0) | (plain ? 32 : 0)])(s, v, x0, y0, x1, y1);
}

template <bool Fast, bool Tme, bool Iip, bool Fge, bool Abe, bool Plain>
void Rasterizer::TriangleWalk(const DrawState& s, const Vertex* v, int x0, int y0, int x1, int y1) {
    const PixelState ps(s);
    const bool fst = s.fst, fixedLod = s.fixedLod;
    const int lodL = s.lodL, lodK = s.lodK;
    TriangleSetup setup;
    setup.Make<Tme, Iip, Fge>(v, fst);
    const TriangleSetup::Edge* e = setup.e;
    const Plane &pr = setup.pr, &pg = setup.pg, &pb = setup.pb, &pa = setup.pa, &pz = setup.pz, &pf = setup.pf,
                &pu = setup.pu, &pv = setup.pv;
    const FloatPlane &pS = setup.pS, &pt = setup.pt, &pq = setup.pq;
    constexpr bool gouraud = Iip;
    auto chan = [&](int i) { return Ch(v[2].rgba, i); };
    const float tw16 = static_cast<float>(16 * s.levels[0].w), th16 = static_cast<float>(16 * s.levels[0].h);
    const __m128 size16 = _mm_set_ps(0.0f, 0.0f, th16, tw16);
    const __m128 stGx = _mm_set_ps(0.0f, 0.0f, pt.gx, pS.gx);
    const std::int64_t zmaxFixed = static_cast<std::int64_t>(0xFFFFFFFFu);
    std::uint8_t* mem = m_Memory.Data();
    const int flatR = chan(0), flatG = chan(1), flatB = chan(2), flatA = chan(3);
    auto toInt = [](std::int64_t v, std::int64_t mx) {
        const std::int64_t i = v >> kFrac;
        return i < 0 ? 0 : i > mx ? mx : i;
    };

    // Values at one pixel, from the planes (fast: running values stepped by adds).
    struct Run {
        std::int64_t r, g, b, a, z, f, u, v;
        float sRow, tRow, qRow;  // the float planes' row parts
    };
    auto start = [&](int px, int py) __attribute__((always_inline)) {
        return Run{gouraud ? pr.At(px, py) : 0, gouraud ? pg.At(px, py) : 0, gouraud ? pb.At(px, py) : 0,
                   gouraud ? pa.At(px, py) : 0, pz.At(px, py), Fge ? pf.At(px, py) : 0,
                   Tme && fst ? pu.At(px, py) : 0, Tme && fst ? pv.At(px, py) : 0,
                   Tme && !fst ? pS.Row(py) : 0.0f, Tme && !fst ? pt.Row(py) : 0.0f, Tme && !fst ? pq.Row(py) : 0.0f};
    };
    auto shade = [&](const Run& rv, int px, int py, std::uint32_t fa, std::uint32_t za) __attribute__((always_inline)) {
        Frag fr;
        fr.px = px;
        fr.py = py;
        if (gouraud) {
            fr.r = static_cast<int>(toInt(rv.r, 255));
            fr.g = static_cast<int>(toInt(rv.g, 255));
            fr.b = static_cast<int>(toInt(rv.b, 255));
            fr.a = static_cast<int>(toInt(rv.a, 255));
        } else {
            fr.r = flatR; fr.g = flatG; fr.b = flatB; fr.a = flatA;
        }
        fr.z = static_cast<std::uint32_t>(toInt(rv.z, zmaxFixed));
        fr.f = Fge ? static_cast<int>(toInt(rv.f, 255)) : 0;
        fr.lod16 = lodK;
        if (Tme) {
            if (fst) {
                fr.u16 = static_cast<std::int32_t>(rv.u >> kFrac);
                fr.v16 = static_cast<std::int32_t>(rv.v >> kFrac);
            } else {
                const float fx = static_cast<float>(px);
                const float q = rv.qRow + pq.gx * fx, iq = 1.0f / q;
                // S and T side by side: (row + gx * x) / q * size, each step rounded as alone.
                const __m128 st = _mm_add_ps(_mm_set_ps(0.0f, 0.0f, rv.tRow, rv.sRow), _mm_mul_ps(stGx, _mm_set1_ps(fx)));
                FloorToInt2(_mm_mul_ps(_mm_mul_ps(st, _mm_set1_ps(iq)), size16), &fr.u16, &fr.v16);
                if (!fixedLod) fr.lod16 = -Log2Fixed(q) * (1 << lodL) + lodK;
            }
        } else {
            fr.u16 = fr.v16 = 0;
        }
        Shade<Fast, Tme, Fge, Abe, Plain>(ps, m_Memory, mem, fr, fa, za);
    };

    if (!Fast) {
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                if (e[0].At(px, py) < 0 || e[1].At(px, py) < 0 || e[2].At(px, py) < 0) continue;
                const std::uint32_t ux = static_cast<std::uint32_t>(px), uy = static_cast<std::uint32_t>(py);
                shade(start(px, py), px, py, GsMemory::PixelAddress(s.fpsm, s.fbp, s.fbw, ux, uy),
                      GsMemory::PixelAddress(s.zpsm, s.zbp, s.fbw, ux, uy));
            }
        return;
    }

    RowAddress fRow, zRow;
    fRow.Set(s.fTable, s.fPageHeight, s.fbp, s.fbw);
    zRow.Set(s.zTable, s.zPageHeight, s.zbp, s.fbw);
    // Small triangles: the bounding box row by row, edges stepped.
    if ((x1 - x0) < 16 && (y1 - y0) < 16) {
        for (int py = y0; py <= y1; ++py) {
            std::int64_t w0 = e[0].At(x0, py), w1 = e[1].At(x0, py), w2 = e[2].At(x0, py);
            int px = x0;
            // Up to the first covered pixel, with no attributes.
            while (px <= x1 && (w0 | w1 | w2) < 0) {
                w0 += e[0].a;
                w1 += e[1].a;
                w2 += e[2].a;
                ++px;
            }
            if (px > x1) continue;
            Run rv = start(px, py);
            const std::uint32_t* fr32 = fRow.Row(py);
            const std::uint32_t* zr32 = zRow.Row(py);
            for (; px <= x1 && (w0 | w1 | w2) >= 0; ++px) {
                shade(rv, px, py, fRow.At(fr32, px), zRow.At(zr32, px));
                w0 += e[0].a;
                w1 += e[1].a;
                w2 += e[2].a;
                rv.r += pr.gx; rv.g += pg.gx; rv.b += pb.gx; rv.a += pa.gx;
                rv.z += pz.gx; rv.f += pf.gx; rv.u += pu.gx; rv.v += pv.gx;
            }
        }
        return;
    }
    for (int ty = y0 & ~7; ty <= y1; ty += 8) {
        const int ry0 = std::max(ty, y0), ry1 = std::min(ty + 7, y1);
        for (int tx = x0 & ~7; tx <= x1; tx += 8) {
            const int rx0 = std::max(tx, x0), rx1 = std::min(tx + 7, x1);
            bool outside = false, inside = true;
            for (int i = 0; i < 3; ++i) {
                const TriangleSetup::Edge& ed = e[i];
                const std::int64_t c00 = ed.At(rx0, ry0), c10 = ed.At(rx1, ry0), c01 = ed.At(rx0, ry1), c11 = ed.At(rx1, ry1);
                const std::int64_t lo = std::min({c00, c10, c01, c11}), hi = std::max({c00, c10, c01, c11});
                if (hi < 0) outside = true;
                if (lo < 0) inside = false;
            }
            if (outside) continue;
            for (int py = ry0; py <= ry1; ++py) {
                std::int64_t w0 = e[0].At(rx0, py), w1 = e[1].At(rx0, py), w2 = e[2].At(rx0, py);
                Run rv = start(rx0, py);
                const std::uint32_t* fr32 = fRow.Row(py);
                const std::uint32_t* zr32 = zRow.Row(py);
                for (int px = rx0; px <= rx1; ++px) {
                    if (inside || (w0 >= 0 && w1 >= 0 && w2 >= 0)) shade(rv, px, py, fRow.At(fr32, px), zRow.At(zr32, px));
                    w0 += e[0].a;
                    w1 += e[1].a;
                    w2 += e[2].a;
                    rv.r += pr.gx; rv.g += pg.gx; rv.b += pb.gx; rv.a += pa.gx;
                    rv.z += pz.gx; rv.f += pf.gx; rv.u += pu.gx; rv.v += pv.gx;
                }
            }
        }
    }
}

}  // namespace gsraster

