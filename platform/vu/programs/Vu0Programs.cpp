#include "platform/vu/programs/Vu0Programs.h"

#include "platform/vu/Vu0.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vu0Programs {
namespace {

constexpr std::uint32_t kQuadwords = KVO_VU0_DATA_SIZE / 16;

struct V3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// p times joint j's rows (w is 1 for a point, 0 for a direction); false for
// a joint beyond those given.
bool Apply(const KvoVuCall& call, std::uint32_t joint, const V3& p, float w, V3& out) {
    const std::uint32_t joints = kvoVu0GetVi(1);
    if (joint >= joints || 4 * joint + 3 >= kQuadwords) return false;
    float m[16];
    std::memcpy(m, call.data + std::size_t{joint} * 64, 64);
    out.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + w * m[12];
    out.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + w * m[13];
    out.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + w * m[14];
    return true;
}

std::int16_t Fixed(float v, float scale) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v * scale), -32768L, 32767L));
}

// A vertex's blend of its joints, written as its 12 output bytes.
void Skin(const KvoVuCall& call, const std::uint8_t* joints, const float* weights, int count, const V3& position,
          const V3& normal, bool draw, std::uint8_t* out) {
    V3 p, n;
    float total = 0.0f;
    for (int k = 0; k < count; ++k) {
        if (weights[k] <= 0.0f) continue;
        V3 pk, nk;
        if (!Apply(call, joints[k], position, 1.0f, pk) || !Apply(call, joints[k], normal, 0.0f, nk)) continue;
        p.x += weights[k] * pk.x;
        p.y += weights[k] * pk.y;
        p.z += weights[k] * pk.z;
        n.x += weights[k] * nk.x;
        n.y += weights[k] * nk.y;
        n.z += weights[k] * nk.z;
        total += weights[k];
    }
    if (total <= 0.0f) {
        p = position;
        n = normal;
    } else if (std::fabs(total - 1.0f) > 1e-4f) {
        p = V3{p.x / total, p.y / total, p.z / total};
        n = V3{n.x / total, n.y / total, n.z / total};
    }
    const std::int16_t values[6] = {Fixed(n.x, 4096.0f), Fixed(n.y, 4096.0f),
                                    static_cast<std::int16_t>((Fixed(n.z, 4096.0f) & ~1) | (draw ? 1 : 0)),
                                    Fixed(p.x, 16.0f),   Fixed(p.y, 16.0f),  Fixed(p.z, 16.0f)};
    std::memcpy(out, values, 12);
}

std::uint8_t* Record(const KvoVuCall& call, std::uint32_t quadwords) {
    if (call.itops + quadwords > kQuadwords) return nullptr;
    return call.data + std::size_t{call.itops} * 16;
}

void Layout0(const KvoVuCall& call, void*) {
    std::uint8_t* r = Record(call, 5);
    if (r == nullptr) return;
    float f[16];
    std::memcpy(f, r + 16, 64);
    const std::uint8_t ja[2] = {r[0], r[1]}, jb[2] = {r[2], r[3]};
    const float wa[2] = {r[4] / 255.0f, r[5] / 255.0f}, wb[2] = {r[6] / 255.0f, r[7] / 255.0f};
    std::uint8_t out[24];
    Skin(call, ja, wa, 2, V3{f[0], f[1], f[2]}, V3{f[4], f[5], f[6]}, f[7] != 0.0f, out);
    Skin(call, jb, wb, 2, V3{f[8], f[9], f[10]}, V3{f[12], f[13], f[14]}, f[15] != 0.0f, out + 12);
    std::memcpy(r, out, 24);
}

void Layout2(const KvoVuCall& call, void*) {
    std::uint8_t* r = Record(call, 3);
    if (r == nullptr) return;
    std::uint16_t w[8];
    std::memcpy(w, r + 16, 16);
    std::uint8_t out[24];
    for (int v = 0; v < 2; ++v) {
        const std::uint8_t* q = r + (v == 0 ? 0 : 32);
        std::int16_t s[6];
        std::memcpy(s, q + 4, 12);
        float weights[4];
        for (int k = 0; k < 4; ++k) weights[k] = w[4 * v + k] / 65535.0f;
        Skin(call, q, weights, 4, V3{s[0] / 16.0f, s[1] / 16.0f, s[2] / 16.0f},
             V3{s[3] / 4096.0f, s[4] / 4096.0f, s[5] / 4096.0f}, (s[5] & 1) != 0, out + 12 * v);
    }
    std::memcpy(r, out, 24);
}

// 11 and 12: is any part of the box inside every plane?
void BoxTest(const KvoVuCall& call, bool moved) {
    float planes[5][4], points[8][4];
    std::memcpy(planes, call.data, sizeof planes);
    std::memcpy(points, call.data + 10 * 16, sizeof points);
    if (moved) {
        float rows[4][4];
        for (int r = 0; r < 4; ++r) kvoVu0GetVf(4 + r, rows[r]);
        for (float* p : points) {
            const float x = p[0], y = p[1], z = p[2];
            for (int k = 0; k < 3; ++k) p[k] = x * rows[0][k] + y * rows[1][k] + z * rows[2][k] + rows[3][k];
        }
    }
    std::uint16_t visible = 1;
    for (const float* n : planes) {
        int outside = 0;
        for (const float* p : points) outside += n[0] * p[0] + n[1] * p[1] + n[2] * p[2] + n[3] > 0.0f;
        if (outside == 8) visible = 0;
    }
    kvoVu0SetVi(6, visible);
}

void BoxWithMatrix(const KvoVuCall& call, void*) { BoxTest(call, true); }
void BoxNoMatrix(const KvoVuCall& call, void*) { BoxTest(call, false); }

// 2 and 3: one batch of particles steps by the frame's time.
void ParticleStep(const KvoVuCall& call, bool randomForce) {
    float head[4], knobs[4];
    std::memcpy(head, call.data + kParticleConstants * 16, 16);
    std::memcpy(knobs, call.data + (kParticleConstants + 1) * 16, 16);
    std::uint32_t count = 0, seed = 0;
    std::memcpy(&count, call.data + (kParticleConstants + 1) * 16 + 8, 4);
    std::memcpy(&seed, call.data + (kParticleConstants + 1) * 16 + 12, 4);
    if (count > static_cast<std::uint32_t>(kParticleBatch)) count = kParticleBatch;
    const float dt = head[3], force = knobs[0];
    const float ageScale = randomForce ? 1.0f : 60.0f * dt;
    // The unit's own generator: 23-bit uniform values from a state seeded per batch.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        std::uint32_t bits = (seed & 0x7FFFFFu) | 0x3F800000u;
        float f;
        std::memcpy(&f, &bits, 4);
        return 2.0f * (f - 1.0f) - 1.0f;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        float pos[4], vel[4];
        std::uint8_t* const pAt = call.data + (kParticlePositions + i) * 16;
        std::uint8_t* const vAt = call.data + (kParticleVelocities + i) * 16;
        std::memcpy(pos, pAt, 16);
        std::memcpy(vel, vAt, 16);
        for (int k = 0; k < 3; ++k) pos[k] += vel[k] * dt;
        for (int k = 0; k < 3; ++k) vel[k] += head[k] * dt;
        if (randomForce) {
            const float a = next(), b = next();
            vel[0] += a * force;
            vel[2] += b * force;
        }
        pos[3] += vel[3] * ageScale;
        std::memcpy(pAt, pos, 16);
        std::memcpy(vAt, vel, 16);
    }
    std::memcpy(call.data + (kParticleConstants + 1) * 16 + 12, &seed, 4);
}

void ParticlePlain(const KvoVuCall& call, void*) { ParticleStep(call, false); }
void ParticleRandom(const KvoVuCall& call, void*) { ParticleStep(call, true); }

}  // namespace

KvoVuRoutine Routine(int id) {
    switch (id) {
    case kParticleIntegrate: return &ParticlePlain;
    case kParticleIntegrateRandom: return &ParticleRandom;
    case kBoxWithMatrix: return &BoxWithMatrix;
    case kBoxNoMatrix: return &BoxNoMatrix;
    case kLayout0Even: case kLayout0Odd: return &Layout0;
    case kLayout2Even: case kLayout2Odd: return &Layout2;
    default: return nullptr;
    }
}

}  // namespace Vu0Programs
