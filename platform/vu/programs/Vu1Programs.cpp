#include "platform/vu/programs/Vu1Programs.h"

#include "platform/kernel/Kernel.h"
#include "platform/vu/Vif.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace Vu1Programs {
namespace {

KickSink s_Kick = &kvoVu1Kick;

struct V4 {
    float x, y, z, w;
};

const std::uint8_t* Qw(const KvoVuCall& call, std::uint32_t address) {
    return call.data + static_cast<std::size_t>(address % (KVO_VU1_DATA_SIZE / 16)) * 16;
}
std::uint8_t* QwMut(const KvoVuCall& call, std::uint32_t address) {
    return call.data + static_cast<std::size_t>(address % (KVO_VU1_DATA_SIZE / 16)) * 16;
}
V4 LoadFloats(const KvoVuCall& call, std::uint32_t address) {
    V4 v;
    std::memcpy(&v, Qw(call, address), 16);
    return v;
}
void LoadInts(const KvoVuCall& call, std::uint32_t address, std::int32_t out[4]) {
    std::memcpy(out, Qw(call, address), 16);
}
void StoreWords(const KvoVuCall& call, std::uint32_t address, const std::uint32_t w[4]) {
    std::memcpy(QwMut(call, address), w, 16);
}
constexpr std::uint64_t GifTagLowBits(std::uint32_t nloop) { return (nloop & 0x7FFF) | 1ull << 15; }
std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

enum Kind { kUntextured, kTextured, kBackFace, kSphere, kLit, kDoubled };

// Outcode bits of a vertex: 1-8 the guard window's sides, 16 behind the near plane.
constexpr int kBehind = 16;

struct Vertex {
    std::uint32_t st[4];
    std::uint32_t rgba[4];
    std::uint32_t xyzf[4];
    float sx = 0.0f, sy = 0.0f;
    int outcode = 0;
    bool draw = true;
};

// Four rows of VU memory, read once per batch.
struct Rows {
    V4 r[4];
    void Load(const KvoVuCall& call, std::uint32_t at) {
        for (std::uint32_t i = 0; i < 4; ++i) r[i] = LoadFloats(call, at + i);
    }
    // p x the rows.
    V4 Mul(const V4& p) const {
        return V4{p.x * r[0].x + p.y * r[1].x + p.z * r[2].x + p.w * r[3].x,
                  p.x * r[0].y + p.y * r[1].y + p.z * r[2].y + p.w * r[3].y,
                  p.x * r[0].z + p.y * r[1].z + p.z * r[2].z + p.w * r[3].z,
                  p.x * r[0].w + p.y * r[1].w + p.z * r[2].w + p.w * r[3].w};
    }
    // The dot products of p with the rows (a transposed matrix).
    V4 Dot(const V4& p) const {
        auto dot = [&](const V4& q) { return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w; };
        return V4{dot(r[0]), dot(r[1]), dot(r[2]), dot(r[3])};
    }
};

// What the transform reads of VU memory, the same for every vertex of a batch.
struct Constants {
    Rows screen, clip, guard, lightVectors, lightColours;
    std::int32_t offset[4];
    V4 fog, ambient;
    explicit Constants(const KvoVuCall& call) {
        screen.Load(call, kAddrObjectToScreen);
        clip.Load(call, kAddrObjectToClip);
        guard.Load(call, kAddrGuardWindow);
        lightVectors.Load(call, kAddrLightVectors);
        lightColours.Load(call, kAddrLightColours);
        LoadInts(call, kAddrScreenOffset, offset);
        fog = LoadFloats(call, kAddrFog);
        ambient = LoadFloats(call, kAddrAmbient);
    }
};

// One input vertex through the transform, the fog and the colour; a lit
// vertex's normal from `second` (x 127) unless it is given.
void Transform(const Constants& k, Kind kind, const std::int32_t st[2], const std::int32_t second[4],
               const V4& position, Vertex& out, const V4* normal = nullptr) {
    const V4 screen = k.screen.Mul(position);
    const V4 clip = k.clip.Mul(position);
    const V4 guard = k.guard.Dot(clip);
    out.outcode = 0;
    if (guard.x > guard.w) out.outcode |= 1;
    if (guard.x < -guard.w) out.outcode |= 2;
    if (guard.y > guard.w) out.outcode |= 4;
    if (guard.y < -guard.w) out.outcode |= 8;
    if (clip.z < -clip.w || screen.w <= 0.0f) out.outcode |= kBehind;
    const float w = screen.w > 1e-6f ? screen.w : 1e-6f;
    const float q = 1.0f / w;
    float x = screen.x * q + static_cast<float>(k.offset[0]);
    float y = screen.y * q + static_cast<float>(k.offset[1]);
    float z = screen.z * q;
    out.sx = x;
    out.sy = y;
    x = std::clamp(x, 0.0f, 65535.0f);
    y = std::clamp(y, 0.0f, 65535.0f);
    z = std::clamp(z, 0.0f, 16777215.0f);
    const V4& fog = k.fog;
    const float f = std::clamp((fog.w - screen.w) * fog.x, std::min(fog.y, fog.z), std::max(fog.y, fog.z));

    out.st[0] = Bits(static_cast<float>(st[0]) / 4096.0f * q);
    out.st[1] = Bits(static_cast<float>(st[1]) / 4096.0f * q);
    out.st[2] = Bits(q);
    out.st[3] = 0;
    if (kind == kLit) {
        const V4 n = normal != nullptr ? *normal : V4{second[0] / 127.0f, second[1] / 127.0f, second[2] / 127.0f, 0.0f};
        const V4 dots = k.lightVectors.Mul(n);
        const V4 lit{std::max(dots.x, 0.0f), std::max(dots.y, 0.0f), std::max(dots.z, 0.0f), std::max(dots.w, 0.0f)};
        const V4 diffuse = k.lightColours.Mul(lit);
        const V4& ambient = k.ambient;
        const float c[3] = {ambient.x + 128.0f * diffuse.x, ambient.y + 128.0f * diffuse.y,
                            ambient.z + 128.0f * diffuse.z};
        for (int i = 0; i < 3; ++i) out.rgba[i] = static_cast<std::uint32_t>(std::clamp(c[i], 0.0f, 255.0f));
        out.rgba[3] = 0x80;
    } else {
        for (int i = 0; i < 4; ++i) out.rgba[i] = static_cast<std::uint32_t>(second[i]) & 0xFF;
    }
    out.draw = (second[2] & 1) != 0;
    out.xyzf[0] = static_cast<std::uint32_t>(x);
    out.xyzf[1] = static_cast<std::uint32_t>(y);
    out.xyzf[2] = static_cast<std::uint32_t>(z) << 4;
    out.xyzf[3] = static_cast<std::uint32_t>(f) << 4;
}

// Whether the sphere at `at` lies wholly outside the clip window.
bool SphereOutside(const KvoVuCall& call, std::uint32_t at) {
    std::uint32_t radiusBits;
    std::memcpy(&radiusBits, Qw(call, at) + 12, 4);
    if (radiusBits & 1) return false;
    const V4 s = LoadFloats(call, at);
    const V4 c{s.x, s.y, s.z, 1.0f};
    V4 rows[4];
    for (int i = 0; i < 4; ++i) rows[i] = LoadFloats(call, kAddrObjectToClip + static_cast<std::uint32_t>(i));
    auto column = [&](int j) {
        auto pick = [&](const V4& r) { return j == 0 ? r.x : j == 1 ? r.y : j == 2 ? r.z : r.w; };
        return V4{pick(rows[0]), pick(rows[1]), pick(rows[2]), pick(rows[3])};
    };
    const V4 cx = column(0), cy = column(1), cz = column(2), cw = column(3);
    const V4 planes[5] = {
        {cx.x - cw.x, cx.y - cw.y, cx.z - cw.z, cx.w - cw.w},     {-cx.x - cw.x, -cx.y - cw.y, -cx.z - cw.z, -cx.w - cw.w},
        {cy.x - cw.x, cy.y - cw.y, cy.z - cw.z, cy.w - cw.w},     {-cy.x - cw.x, -cy.y - cw.y, -cy.z - cw.z, -cy.w - cw.w},
        {-cz.x - cw.x, -cz.y - cw.y, -cz.z - cw.z, -cz.w - cw.w},
    };
    for (const V4& p : planes) {
        const float value = c.x * p.x + c.y * p.y + c.z * p.z + p.w;
        const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (value > s.w * length) return true;
    }
    return false;
}

// Sends the batch's vertices through the transform in place: the culling
// of each triangle as it closes and the ADC bit of those not drawn. `cl`
// is the vertex stride, `out` the quadwords written per vertex (ST, RGBAQ,
// XYZF2 or XYZF2 alone).
class VertexEmitter {
public:
    VertexEmitter(const KvoVuCall& call, Kind kind, std::uint32_t out) : m_Call(call), m_Kind(kind), m_Out(out) {}
    // Writing into `buffer` (quadword `at` from its start) in place of VU memory.
    VertexEmitter(const KvoVuCall& call, Kind kind, std::uint32_t out, std::uint32_t* buffer)
        : m_Call(call), m_Kind(kind), m_Out(out), m_pBuffer(buffer) {}
    void Emit(std::uint32_t at, Vertex& v) {
        Vertex& a = m_Ring[(m_Count + 1) % 3];  // two back
        Vertex& b = m_Ring[(m_Count + 2) % 3];  // one back
        bool draw = v.draw;
        if (m_Count >= 2 && draw) {
            if ((a.outcode & b.outcode & v.outcode & 15) != 0) draw = false;
            if ((a.outcode | b.outcode | v.outcode) & kBehind) draw = false;
            if (draw && m_Kind == kBackFace) {
                const float area = (b.sx - a.sx) * (v.sy - a.sy) - (b.sy - a.sy) * (v.sx - a.sx);
                if ((m_Count % 2 == 0 ? area : -area) > 0.0f) draw = false;
            }
        }
        if (!draw) v.xyzf[3] |= 1u << 15;
        m_Ring[m_Count % 3] = v;
        ++m_Count;
        if (m_pBuffer != nullptr) {
            std::uint32_t* q = m_pBuffer + static_cast<std::size_t>(at) * 4;
            if (m_Out == 3) {
                std::memcpy(q, v.st, 16);
                q += 4;
            }
            if (m_Out >= 2) {
                std::memcpy(q, v.rgba, 16);
                q += 4;
            }
            std::memcpy(q, v.xyzf, 16);
            return;
        }
        if (m_Out == 1) {
            StoreWords(m_Call, at, v.xyzf);
            return;
        }
        if (m_Out == 3) StoreWords(m_Call, at++, v.st);
        StoreWords(m_Call, at++, v.rgba);
        StoreWords(m_Call, at, v.xyzf);
    }

private:
    const KvoVuCall& m_Call;
    Kind m_Kind;
    std::uint32_t m_Out;
    Vertex m_Ring[3];
    std::uint32_t m_Count = 0;
    std::uint32_t* m_pBuffer = nullptr;
};

void RunBatch(const KvoVuCall& call, Kind kind) {
    const std::uint32_t top = call.itops;
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top), 8);
    const std::uint32_t nloop = static_cast<std::uint32_t>(tag & 0x7FFF);
    std::uint32_t nreg = static_cast<std::uint32_t>(tag >> 60);
    if (nreg == 0) nreg = 16;
    const bool textured = kind != kUntextured;
    const std::uint32_t cl = kind == kDoubled ? 6 : textured ? 3 : 2;
    const std::uint32_t inputs = kind == kDoubled ? nloop / 2 : nloop;
    // The whole batch must lie inside its buffer.
    if (1 + inputs * cl + 1 > static_cast<std::uint32_t>(kBufferSize)) return;
    if (kind == kSphere || kind == kDoubled) {
        const std::uint32_t streams = kind == kDoubled ? 3 : nreg;
        const std::uint32_t sphere = top + 1 + (kind == kDoubled ? 2 * inputs * streams : inputs * streams);
        if (SphereOutside(call, sphere)) return;
    }
    const V4 crowd = LoadFloats(call, kAddrCrowdOffset);
    const Constants k(call);
    VertexEmitter emitter(call, kind, textured ? 3 : 2);
    for (std::uint32_t i = 0; i < inputs; ++i) {
        const std::uint32_t at = top + 1 + i * cl;
        std::int32_t st[4] = {0, 0, 0, 0}, second[4], pos[4];
        if (textured) LoadInts(call, at, st);
        LoadInts(call, at + (textured ? 1 : 0), second);
        LoadInts(call, at + (textured ? 2 : 1), pos);
        const V4 p{static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2]), 1.0f};
        Vertex v;
        Transform(k, kind, st, second, p, v);
        emitter.Emit(at, v);
        if (kind == kDoubled) {
            Vertex moved;
            Transform(k, kind, st, second, V4{p.x + crowd.x, p.y + crowd.y, p.z + crowd.z, 1.0f}, moved);
            emitter.Emit(at + 3, moved);
        }
    }
    s_Kick(Qw(call, top), 1 + static_cast<std::size_t>(nloop) * nreg);
}

// ---- the people's programs

// The joint count the set-up programs took from ITOP, by program (0 the
// ordinary, 1 the shadow).
std::uint32_t s_SkinJoints[2] = {0, 0};

template <int Which>
void SkinSetup(const KvoVuCall&, void*) {
    s_SkinJoints[Which] = kvoVifRead(1, KVO_VIF_ITOP) & 0x3FF;
}

// The joint matrices of a batch, each read from VU memory when first used.
class JointCache {
public:
    JointCache(const KvoVuCall& call, std::uint32_t at, std::uint32_t count) : m_Call(call), m_At(at), m_Count(count) {}
    // The joint's rows, null for one beyond the count.
    const Rows* Get(std::uint32_t joint) {
        if (joint >= m_Count || joint >= kMax) return nullptr;
        if (!(m_Loaded[joint / 64] >> (joint % 64) & 1)) {
            m_Rows[joint].Load(m_Call, m_At + 4 * joint);
            m_Loaded[joint / 64] |= 1ull << (joint % 64);
        }
        return &m_Rows[joint];
    }

private:
    static constexpr std::uint32_t kMax = 128;
    const KvoVuCall& m_Call;
    std::uint32_t m_At, m_Count;
    std::uint64_t m_Loaded[2] = {0, 0};
    Rows m_Rows[kMax];
};

// The batch programs work on the batch of each MSCNT; entered by MSCAL
// (program 1 jumping to them after the set-up) they wait for the first.
//
// Program 27: hard-skinned vertices {ST V2-16, normal V3-8, position V4-32
// with the joint's index in w}, each moved by its joint (from 36) and then
// lit and transformed as the lit path does.
void HardSkinBatch(const KvoVuCall& call, void*) {
    // Entered through program 1 it only waits for its first batch.
    if (!call.resumed) return;
    const std::uint32_t top = call.itops;
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top), 8);
    const std::uint32_t nloop = static_cast<std::uint32_t>(tag & 0x7FFF);
    if (1 + nloop * 3 > static_cast<std::uint32_t>(kHardBufferSize)) return;
    JointCache joints(call, kAddrHardJoints, s_SkinJoints[0]);
    const Constants k(call);
    VertexEmitter emitter(call, kLit, 3);
    for (std::uint32_t i = 0; i < nloop; ++i) {
        const std::uint32_t at = top + 1 + i * 3;
        std::int32_t st[4], normal[4];
        LoadInts(call, at, st);
        LoadInts(call, at + 1, normal);
        V4 p = LoadFloats(call, at + 2);
        const auto joint = static_cast<std::uint32_t>(p.w < 0.0f ? 0.0f : p.w);
        V4 n{normal[0] / 127.0f, normal[1] / 127.0f, normal[2] / 127.0f, 0.0f};
        p.w = 1.0f;
        if (const Rows* m = joints.Get(joint)) {
            p = m->Mul(p);
            n = m->Mul(n);
        }
        const std::int32_t second[4] = {0, 0, normal[2] & 1, 0};
        Vertex v;
        Transform(k, kLit, st, second, V4{p.x, p.y, p.z, 1.0f}, v, &n);
        emitter.Emit(at, v);
    }
    s_Kick(Qw(call, top), 1 + static_cast<std::size_t>(nloop) * 3);
}

// Program 36: the projected shadow of hard-skinned positions {V4-32, w the
// joint's index, plus 256 for a vertex that closes no triangle}: each moved
// by its joint (from 30) and sent through the shadow matrices at 5-12 as
// XYZF2 alone (the colour was set before).
void HardShadowBatch(const KvoVuCall& call, void*) {
    if (!call.resumed) return;
    const std::uint32_t top = call.itops;
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top), 8);
    const std::uint32_t nloop = static_cast<std::uint32_t>(tag & 0x7FFF);
    if (1 + nloop > static_cast<std::uint32_t>(kHardBufferSize)) return;
    JointCache joints(call, kAddrShadowJoints, s_SkinJoints[1]);
    const Constants k(call);
    VertexEmitter emitter(call, kTextured, 1);
    for (std::uint32_t i = 0; i < nloop; ++i) {
        const std::uint32_t at = top + 1 + i;
        V4 p = LoadFloats(call, at);
        float w = p.w < 0.0f ? 0.0f : p.w;
        const bool draw = w < 256.0f;
        if (!draw) w -= 256.0f;
        const auto joint = static_cast<std::uint32_t>(w);
        p.w = 1.0f;
        if (const Rows* m = joints.Get(joint)) p = m->Mul(p);
        const std::int32_t st[2] = {0, 0};
        const std::int32_t second[4] = {0, 0, draw ? 1 : 0, 0};
        Vertex v;
        Transform(k, kTextured, st, second, V4{p.x, p.y, p.z, 1.0f}, v);
        emitter.Emit(at, v);
    }
    s_Kick(Qw(call, top), 1 + static_cast<std::size_t>(nloop));
}

// Program 28: soft-skinned vertices {ST V2-16, normal V3-16 (x 4096, the
// draw flag in bit 0 of z), position V3-16 (x 16)}, as VU0 left them, lit
// and transformed as the lit path does.
void SoftSkinBatch(const KvoVuCall& call, void*) {
    if (!call.resumed) return;
    const std::uint32_t top = call.itops;
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top), 8);
    const std::uint32_t nloop = static_cast<std::uint32_t>(tag & 0x7FFF);
    if (1 + nloop * 3 > static_cast<std::uint32_t>(kBufferSize)) return;
    const Constants k(call);
    VertexEmitter emitter(call, kLit, 3);
    for (std::uint32_t i = 0; i < nloop; ++i) {
        const std::uint32_t at = top + 1 + i * 3;
        std::int32_t st[4], normal[4], pos[4];
        LoadInts(call, at, st);
        LoadInts(call, at + 1, normal);
        LoadInts(call, at + 2, pos);
        const V4 n{normal[0] / 4096.0f, normal[1] / 4096.0f, normal[2] / 4096.0f, 0.0f};
        const std::int32_t second[4] = {0, 0, normal[2] & 1, 0};
        Vertex v;
        Transform(k, kLit, st, second, V4{pos[0] / 16.0f, pos[1] / 16.0f, pos[2] / 16.0f, 1.0f}, v, &n);
        emitter.Emit(at, v);
    }
    s_Kick(Qw(call, top), 1 + static_cast<std::size_t>(nloop) * 3);
}

void Nothing(const KvoVuCall&, void*) {}

// ---- the blend of two key frames

// Program 44's set-up: the fog quadword the draw uploaded to 145 becomes
// the batches' fog. Continued (MSCNT) it has nothing more to do.
void MorphSetup(const KvoVuCall& call, void*) {
    if (call.resumed) return;
    std::memcpy(QwMut(call, kAddrFog), Qw(call, kAddrMorphFog), 16);
}

// Program 45: a batch of two frames, each {ST V2-16, colour V4-8, position
// V3-16} at TOPS+1+3i and TOPS+161+3i; the position drawn is
// (1 - w) x the first + w x the second with {1 - w, w} from 36, the ST and
// colour the first's, transformed as the textured path does.
void MorphBatch(const KvoVuCall& call, void*) {
    if (!call.resumed) return;
    const std::uint32_t top = call.itops;
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top), 8);
    const std::uint32_t nloop = static_cast<std::uint32_t>(tag & 0x7FFF);
    if (1 + nloop * 3 > static_cast<std::uint32_t>(kMorphSecondFrame)) return;
    const V4 weights = LoadFloats(call, kAddrMorphWeights);
    const Constants k(call);
    VertexEmitter emitter(call, kTextured, 3);
    for (std::uint32_t i = 0; i < nloop; ++i) {
        const std::uint32_t at = top + 1 + i * 3;
        std::int32_t st[4], colour[4], a[4], b[4];
        LoadInts(call, at, st);
        LoadInts(call, at + 1, colour);
        LoadInts(call, at + 2, a);
        LoadInts(call, top + kMorphSecondFrame + i * 3 + 2, b);
        const V4 p{weights.x * static_cast<float>(a[0]) + weights.y * static_cast<float>(b[0]),
                   weights.x * static_cast<float>(a[1]) + weights.y * static_cast<float>(b[1]),
                   weights.x * static_cast<float>(a[2]) + weights.y * static_cast<float>(b[2]), 1.0f};
        Vertex v;
        Transform(k, kTextured, st, colour, p, v);
        emitter.Emit(at, v);
    }
    s_Kick(Qw(call, top), 1 + static_cast<std::size_t>(nloop) * 3);
}

// ---- the two-pass programs

// The second passes work out their own texture coordinates; the object's
// upright (y) is the lathed models' axis, so the direction from it stands in
// for the normal that pre-lit vertices do not carry.
enum class EnvMap { kViewNormal, kSphere, kPlanar };

// Whether a batch of qwc quadwords at `top` lies within one two-pass buffer
// and within data memory (it is read and sent as one block).
bool TwoPassBatchFits(std::uint32_t top, std::uint32_t qwc) {
    return qwc <= static_cast<std::uint32_t>(kTwoPassBufferSize) &&
           top + qwc <= static_cast<std::uint32_t>(KVO_VU1_DATA_SIZE / 16);
}

// Program 15, 16 or 17: a pre-lit textured batch {ST, colour, position} drawn
// with the ST of its environment map: the view-space normal's x and y
// (15), the sphere map of the view ray reflected about it (16), or the
// world position's x and z over 512 units (17).
void EnvMapBatch(const KvoVuCall& call, EnvMap map) {
    const std::uint32_t top = call.itops;
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top), 8);
    const std::uint32_t nloop = static_cast<std::uint32_t>(tag & 0x7FFF);
    if (!TwoPassBatchFits(top, 1 + nloop * 3)) return;
    const Constants k(call);
    Rows view, world;
    view.Load(call, kAddrTwoPassView);
    world.Load(call, kAddrTransform);
    VertexEmitter emitter(call, kTextured, 3);
    for (std::uint32_t i = 0; i < nloop; ++i) {
        const std::uint32_t at = top + 1 + i * 3;
        std::int32_t st[4], colour[4], pos[4];
        LoadInts(call, at, st);
        LoadInts(call, at + 1, colour);
        LoadInts(call, at + 2, pos);
        const V4 p{static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2]), 1.0f};
        float u = 0.5f, v = 0.5f;
        if (map == EnvMap::kPlanar) {
            const V4 w = world.Mul(p);
            u = w.x / 512.0f;
            v = w.z / 512.0f;
        } else {
            const float radial = std::sqrt(p.x * p.x + p.z * p.z);
            const V4 objectNormal = radial > 1e-6f ? V4{p.x / radial, 0.0f, p.z / radial, 0.0f} : V4{0, 1, 0, 0};
            V4 n = view.Mul(objectNormal);
            const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (nl > 1e-6f) n = V4{n.x / nl, n.y / nl, n.z / nl, 0.0f};
            if (map == EnvMap::kViewNormal) {
                u = 0.5f + 0.5f * n.x;
                v = 0.5f - 0.5f * n.y;
            } else {
                V4 e = view.Mul(p);
                const float el = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
                if (el > 1e-6f) e = V4{e.x / el, e.y / el, e.z / el, 0.0f};
                const float d = 2.0f * (n.x * e.x + n.y * e.y + n.z * e.z);
                const V4 r{e.x - d * n.x, e.y - d * n.y, e.z - d * n.z, 0.0f};
                const float m = 2.0f * std::sqrt(r.x * r.x + r.y * r.y + (r.z - 1.0f) * (r.z - 1.0f));
                if (m > 1e-6f) {
                    u = 0.5f + r.x / m;
                    v = 0.5f - r.y / m;
                }
            }
        }
        const std::int32_t mapped[2] = {static_cast<std::int32_t>(u * 4096.0f), static_cast<std::int32_t>(v * 4096.0f)};
        Vertex out;
        Transform(k, kTextured, mapped, colour, p, out);
        emitter.Emit(at, out);
    }
    s_Kick(Qw(call, top), 1 + static_cast<std::size_t>(nloop) * 3);
}

template <EnvMap M>
void EnvMapProgram(const KvoVuCall& call, void*) {
    EnvMapBatch(call, M);
}

// Program 14: the first pass, the pre-lit textured path within the two-pass
// buffers.
void FirstPassBatch(const KvoVuCall& call, void*) {
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, call.itops), 8);
    if (!TwoPassBatchFits(call.itops, 1 + static_cast<std::uint32_t>(tag & 0x7FFF) * 3)) return;
    RunBatch(call, kTextured);
}

// Runs the resident batch program at a micro address on the current batch
// without making it the program that MSCNT continues.
void CallBatchProgram(const KvoVuCall& call, std::uint32_t microAddress) {
    const std::size_t at = (static_cast<std::size_t>(microAddress) * 8) % kvoVuMicroSize(1);
    std::uint64_t word;
    std::memcpy(&word, kvoVuMicroMemory(1) + at, 8);
    if ((word & 0xFFFFFFFFu) != KVO_VU_MARKER_MAGIC || ((word >> 32) & 0xFF) != 1) return;
    const int id = static_cast<int>(word >> 48);
    KvoVuRoutine routine = id != kTwoPassProgram ? Routine(id) : nullptr;
    if (routine == nullptr) return;
    KvoVuCall inner = call;
    inner.id = id;
    inner.entry = microAddress;
    inner.resumed = true;
    routine(inner, nullptr);
}

// Sends the GS register block from `from` up to (not including) `to`.
void KickGsBlock(const KvoVuCall& call, std::uint32_t from, std::uint32_t to) {
    const std::uint32_t limit = static_cast<std::uint32_t>(KVO_VU1_DATA_SIZE / 16);
    if (to <= from || to > limit) return;
    s_Kick(Qw(call, from), to - from);
}

// Program 2, the two-pass runner: each batch (MSCNT) is drawn twice, first
// with the GS state from 436 to E1 by the first pass's batch program (14
// word 1), then, from the same input but with the tag's PRE cleared (the
// second state ends with its pass's PRIM), with the state from 629 to E2
// by the second pass's (32 word 0). E1 and E2 are words 0 and 1 of 31.
void TwoPassRunner(const KvoVuCall& call, void*) {
    if (!call.resumed) return;
    std::uint32_t jump[4], params[4], second[4];
    std::memcpy(jump, Qw(call, kAddrJump), 16);
    std::memcpy(params, Qw(call, kAddrTwoPassParams), 16);
    std::memcpy(second, Qw(call, kAddrTwoPassParams + 1), 16);
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, call.itops), 8);
    const std::uint32_t qwc = 1 + static_cast<std::uint32_t>(tag & 0x7FFF) * 3;
    if (!TwoPassBatchFits(call.itops, qwc)) return;
    std::uint8_t input[kTwoPassBufferSize * 16];
    std::memcpy(input, Qw(call, call.itops), qwc * 16);
    KickGsBlock(call, kTwoPassFirstState, params[0]);
    CallBatchProgram(call, jump[1]);
    std::memcpy(QwMut(call, call.itops), input, qwc * 16);
    // The second state sets its own PRIM (blending, as a rule): the tag's is
    // the first pass's.
    tag &= ~(1ull << 46);
    std::memcpy(QwMut(call, call.itops), &tag, 8);
    KickGsBlock(call, kTwoPassSecondState, params[1]);
    CallBatchProgram(call, second[0]);
}

// Runs the program whose micro address the caller put in quadword 14.
void RunProgramAt(const KvoVuCall& call, void*) {
    std::uint32_t address;
    std::memcpy(&address, call.data + kAddrJump * 16, 4);
    std::string error;
    if (!kvoVuStart(1, address, call.itops, false, &error)) kvoPrintf("VU1 program 1: %s\n", error.c_str());
}

template <Kind K>
void Batch(const KvoVuCall& call, void*) {
    RunBatch(call, K);
}

// Program 42: the menus' vector fan (the batch layout in the header).
void FanBatch(const KvoVuCall& call, void*) {
    const std::uint32_t top = call.itops;
    const V4 m = LoadFloats(call, top);
    const V4 o = LoadFloats(call, top + 1);
    std::uint32_t flags;
    std::memcpy(&flags, Qw(call, top + 1) + 12, 4);
    std::int32_t count[4];
    LoadInts(call, top + 3, count);
    if (count[0] < 1 || count[0] > kMaxFanVertices) return;
    const auto n = static_cast<std::uint32_t>(count[0]);
    const bool perVertex = (flags & 1) != 0;
    struct Out {
        std::uint32_t rgba[4];
        std::uint32_t xyz[4];
    };
    Out out[kMaxFanVertices];
    for (std::uint32_t i = 0; i < n; ++i) {
        const V4 p = LoadFloats(call, top + 4 + i);
        std::int32_t c[4];
        LoadInts(call, top + 4 + n + (perVertex ? i : 0), c);
        for (int k = 0; k < 4; ++k) out[i].rgba[k] = static_cast<std::uint32_t>(std::clamp(c[k], 0, 255));
        const float x = o.x + m.x * p.x + m.z * p.y, y = o.y + m.y * p.x + m.w * p.y;
        out[i].xyz[0] = static_cast<std::uint32_t>(std::clamp(x, 0.0f, 65535.0f));
        out[i].xyz[1] = static_cast<std::uint32_t>(std::clamp(y, 0.0f, 65535.0f));
        out[i].xyz[2] = static_cast<std::uint32_t>(std::clamp(o.z, 0.0f, 16777215.0f));
        out[i].xyz[3] = 0;
    }
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top + 2), 8);
    tag = (tag & ~0x7FFFull) | n | 1ull << 15;
    std::memcpy(QwMut(call, top + 2), &tag, 8);
    for (std::uint32_t i = 0; i < n; ++i) {
        StoreWords(call, top + 3 + 2 * i, out[i].rgba);
        StoreWords(call, top + 4 + 2 * i, out[i].xyz);
    }
    s_Kick(Qw(call, top + 2), 1 + 2 * static_cast<std::size_t>(n));
}

// 40: particles as camera-facing sprites or as streaks.
void ParticleBatch(const KvoVuCall& call, void*) {
    const std::uint32_t top = call.itops;
    std::int32_t head[4];
    LoadInts(call, top, head);
    const auto count =
        static_cast<std::uint32_t>(std::clamp(head[0], 0, static_cast<std::int32_t>(kParticleBatchMax)));
    const bool line = head[1] == 0;
    const V4 start = LoadFloats(call, top + 1), diff = LoadFloats(call, top + 2), radius = LoadFloats(call, top + 3);
    const V4 plane = LoadFloats(call, top + 4), right = LoadFloats(call, top + 5), up = LoadFloats(call, top + 6);
    const bool clipped = (head[3] & 1) != 0;
    Rows screen;
    screen.Load(call, kAddrObjectToScreen);
    std::int32_t offset[4];
    LoadInts(call, kAddrScreenOffset, offset);
    // The packet goes out of a buffer of its own: the particles stay as they came.
    std::uint32_t out[(1 + kParticleBatchMax * 5) * 4];
    std::uint32_t n = 0;
    auto project = [&](const V4& p, float& x, float& y, float& z) {
        const V4 s = screen.Mul(p);
        if (s.w <= 1e-3f) return false;
        const float q = 1.0f / s.w;
        x = s.x * q + static_cast<float>(offset[0]);
        y = s.y * q + static_cast<float>(offset[1]);
        z = s.z * q;
        return x > -4096.0f && x < 69632.0f && y > -4096.0f && y < 69632.0f;
    };
    auto fixed = [](float v, float high) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, high)); };
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = top + kParticleHeader + i * 3;
        V4 p = LoadFloats(call, at);
        const V4 v = LoadFloats(call, at + 1), st = LoadFloats(call, at + 2);
        const float age = std::clamp(p.w, 0.0f, 1.0f);
        p.w = 1.0f;
        if (clipped && plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < 0.0f) continue;
        float x0 = 0.0f, y0 = 0.0f, z0 = 0.0f;
        if (!project(p, x0, y0, z0)) continue;
        std::uint32_t rgba[4];
        const float c[4] = {start.x + diff.x * age, start.y + diff.y * age, start.z + diff.z * age,
                            start.w + diff.w * age};
        for (int k = 0; k < 4; ++k) rgba[k] = fixed(c[k], 255.0f);
        std::uint32_t* q = out + 4 + n * (line ? 16 : 20);
        float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
        if (line) {
            // A streak back along the velocity over the streak's seconds.
            const V4 tail{p.x - v.x * radius.z, p.y - v.y * radius.z, p.z - v.z * radius.z, 1.0f};
            if (!project(tail, x1, y1, z1)) continue;
            const std::uint32_t w[16] = {rgba[0], rgba[1], rgba[2], rgba[3] / 2, fixed(x1, 65535.0f),
                                         fixed(y1, 65535.0f), fixed(z1, 16777215.0f) << 4, 255u << 4,
                                         rgba[0], rgba[1], rgba[2], rgba[3], fixed(x0, 65535.0f),
                                         fixed(y0, 65535.0f), fixed(z0, 16777215.0f) << 4, 255u << 4};
            std::memcpy(q, w, sizeof w);
        } else {
            const float r = radius.x + radius.y * age;
            const V4 edge{p.x + (right.x + up.x) * r, p.y + (right.y + up.y) * r, p.z + (right.z + up.z) * r, 1.0f};
            if (!project(edge, x1, y1, z1)) continue;
            // Half the side in 12.4 pixels, at least half a pixel.
            const float h = std::max(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)), 8.0f);
            const std::uint32_t zz = fixed(z0, 16777215.0f) << 4;
            const std::uint32_t w[20] = {rgba[0], rgba[1], rgba[2], rgba[3],
                                         Bits(st.x), Bits(st.y), Bits(1.0f), 0,
                                         fixed(x0 - h, 65535.0f), fixed(y0 - h, 65535.0f), zz, 255u << 4,
                                         Bits(st.z), Bits(st.w), Bits(1.0f), 0,
                                         fixed(x0 + h, 65535.0f), fixed(y0 + h, 65535.0f), zz, 255u << 4};
            std::memcpy(q, w, sizeof w);
        }
        ++n;
    }
    if (n == 0) return;
    // Streaks untextured lines; tiles sprites with the shader's other bits.
    const auto primBits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(head[2]) & 0x7F8u);
    const std::uint64_t prim = line ? ((primBits & ~0x10ull) | 1u) : (primBits | 6u);
    const std::uint64_t nreg = line ? 4 : 5;
    const std::uint64_t regs = line ? 0x4141ull : 0x42421ull;
    const std::uint64_t tag = n | 1ull << 15 | 1ull << 46 | prim << 47 | nreg << 60;
    std::memcpy(out, &tag, 8);
    std::memcpy(out + 2, &regs, 8);
    s_Kick(out, 1 + static_cast<std::size_t>(n) * nreg);
}

// 24 (continued) and 25: one grass batch drawn as layered shells (the
// layout in the header). The packet of each layer goes out of a buffer of
// its own, so the batch stays as it came for the next layer.
void GrassBatch(const KvoVuCall& call, void*) {
    const std::uint32_t top = call.itops;
    std::uint64_t tag;
    std::memcpy(&tag, Qw(call, top), 8);
    const std::uint32_t n = static_cast<std::uint32_t>(tag & 0x7FFF);
    if (n == 0 || n > static_cast<std::uint32_t>(kGrassBatchMax)) return;
    const V4 offsets = LoadFloats(call, kAddrGrassLayers);
    std::int32_t layerWords[4];
    LoadInts(call, kAddrGrassLayers, layerWords);
    const int layers = std::clamp(layerWords[3], 0, static_cast<std::int32_t>(kGrassMaxLayers));
    const Constants k(call);
    const std::uint64_t prim = tag >> 47 & 0x7FF;
    std::uint32_t out[(1 + kGrassBatchMax * 3) * 4];
    const std::uint64_t outTag = GifTagLowBits(n) | 1ull << 46 | prim << 47 | 3ull << 60;
    const std::uint64_t regs = 0x412;
    for (int layer = 0; layer < layers; ++layer) {
        const float f = static_cast<float>(layer);
        VertexEmitter emitter(call, kTextured, 3, out + 4);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t at = top + 1 + i * 3;
            std::int32_t st[4], colour[4], pos[4];
            LoadInts(call, at, st);
            LoadInts(call, at + 1, colour);
            LoadInts(call, at + 2, pos);
            // 8.8 pattern coordinates into the 4.12 the transform reads.
            const std::int32_t st412[2] = {st[0] * 16, st[1] * 16};
            const V4 p{static_cast<float>(pos[0]) + offsets.x * f, static_cast<float>(pos[1]) + offsets.y * f,
                       static_cast<float>(pos[2]) + offsets.z * f, 1.0f};
            Vertex v;
            Transform(k, kTextured, st412, colour, p, v);
            emitter.Emit(i * 3, v);
        }
        std::memcpy(out, &outTag, 8);
        std::memcpy(out + 2, &regs, 8);
        s_Kick(out, 1 + static_cast<std::size_t>(n) * 3);
    }
}

void GrassLayers(const KvoVuCall& call, void* user) {
    // Started by the draw it only takes the constants; each batch resumes it.
    if (call.resumed) GrassBatch(call, user);
}

}  // namespace

void SetKickSink(KickSink sink) { s_Kick = sink != nullptr ? sink : &kvoVu1Kick; }

KvoVuRoutine Routine(int id) {
    switch (id) {
    case 0: case 3: case 4: case 6: case 8: case 11: return &Nothing;
    case 1: return &RunProgramAt;
    case 5: return &Batch<kUntextured>;
    case 7: return &Batch<kBackFace>;
    case 9: return &Batch<kTextured>;
    case 10: return &Batch<kSphere>;
    case 12: return &Batch<kLit>;
    case 2: return &TwoPassRunner;
    case 13: return &Nothing;
    case 14: return &FirstPassBatch;
    case 15: return &EnvMapProgram<EnvMap::kViewNormal>;
    case 16: return &EnvMapProgram<EnvMap::kSphere>;
    case 17: return &EnvMapProgram<EnvMap::kPlanar>;
    case 26: return &SkinSetup<0>;
    case 35: return &SkinSetup<1>;
    case 27: return &HardSkinBatch;
    case 28: return &SoftSkinBatch;
    case 29: return &Nothing;
    case 36: return &HardShadowBatch;
    case 44: return &MorphSetup;
    case 45: return &MorphBatch;
    case 49: return &Batch<kDoubled>;
    case kFanProgram: return &FanBatch;
    case kParticleProgram: case kGlowProgram: return &ParticleBatch;
    case kGrassLayersProgram: return &GrassLayers;
    case kGrassBatchProgram: return &GrassBatch;
    default: return nullptr;
    }
}

}  // namespace Vu1Programs
