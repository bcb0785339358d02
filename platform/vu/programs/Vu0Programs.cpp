/*
 * Does on the host the work of several VU0 programs: skinning vertex pairs, stepping cloth and
 * particles, and testing a box against planes. Routine gives the function for a program id, and
 * kvoVuStart calls it once registered. Inputs come from the unit's data memory and, for some
 * programs, VU0 registers, so these must be filled before the start. A skin record or cloth grid
 * that does not fit the memory is left untouched, with no error reported.
 */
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
    // A matrix fills four quadwords, so joint 63 is the last that fits (4 x 63 + 3 = 255),
    // whatever count VI01 holds.
    if (joint >= joints || 4 * joint + 3 >= kQuadwords) return false;
    float m[16];
    std::memcpy(m, call.data + std::size_t{joint} * 64, 64);
    out.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + w * m[12];
    out.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + w * m[13];
    out.z = p.x * m[2] + p.y * m[6] + p.z * m[10] + w * m[14];
    return true;
}

// Rounds to the nearest step and saturates instead of wrapping: at scale 4096, 1.0 gives 4096 and
// 8.0 gives 32767.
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
        // A joint without a matrix adds nothing to total either, so the division below spreads its
        // weight over the remaining joints.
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
    // The draw flag replaces the lowest bit of the normal's z: 1.0 becomes 4096, stored as 4097
    // when the flag is set.
    const std::int16_t values[6] = {Fixed(n.x, 4096.0f), Fixed(n.y, 4096.0f),
                                    static_cast<std::int16_t>((Fixed(n.z, 4096.0f) & ~1) | (draw ? 1 : 0)),
                                    Fixed(p.x, 16.0f),   Fixed(p.y, 16.0f),  Fixed(p.z, 16.0f)};
    std::memcpy(out, values, 12);
}

// Null when the record would pass quadword 255: one of 5 quadwords can start no later than 251.
std::uint8_t* Record(const KvoVuCall& call, std::uint32_t quadwords) {
    if (call.itops + quadwords > kQuadwords) return nullptr;
    return call.data + std::size_t{call.itops} * 16;
}

// The output replaces the joints and weights at the record's start, so the record must be uploaded
// again before another run.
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
        // Only a single plane with all eight points outside hides the box; four outside one plane
        // and four outside another leave it visible.
        if (outside == 8) visible = 0;
    }
    kvoVu0SetVi(6, visible);
}

void BoxWithMatrix(const KvoVuCall& call, void*) { BoxTest(call, true); }

// 4: the cloth step over the layout in the header. A grid whose arrays do
// not fit the data memory is left as it is.
void ClothStep(const KvoVuCall& call, void*) {
    std::int32_t head[4], bands[4];
    float gravity[4], spacing[4];
    std::memcpy(head, call.data, 16);
    std::memcpy(gravity, call.data + 16, 16);
    std::memcpy(spacing, call.data + 32, 16);
    std::memcpy(bands, call.data + 48, 16);
    std::int32_t strip;
    std::memcpy(&strip, call.data + 28, 4);
    const std::int32_t n = head[0], columns = head[1], rows = head[2];
    if (n <= 0 || columns <= 0 || rows <= 0 || n != columns * rows || strip < 0) return;
    // An 8 x 8 grid with a strip count of 108 needs 12 + 128 + 108 = 248 quadwords. The test also
    // holds n to 122, within the size of world.
    if (12 + 2 * static_cast<std::int64_t>(n) + strip > static_cast<std::int64_t>(kQuadwords)) return;
    float kappa, damping, scale;
    std::memcpy(&kappa, call.data + 12, 4);
    std::memcpy(&damping, call.data + 40, 4);
    std::memcpy(&scale, call.data + 56, 4);
    float attach[16];
    std::memcpy(attach, call.data + 8 * 16, 64);
    auto* current = reinterpret_cast<ClothVertex*>(call.data + 12 * 16);
    auto* previous = current + n;
    ClothVertex world[kQuadwords];
    // Pinned vertices are brought to world space first because the springs join them to free ones.
    // The previous array is only read, so preparing it for the next step is the caller's job.
    for (std::int32_t i = 0; i < n; ++i) {
        if (IsPinned(current[i])) {
            world[i] = ClothToWorld(current[i], attach);
        } else {
            world[i] = current[i];
            ClothIntegrateVertex(world[i], previous[i], gravity, damping);
        }
    }
    for (int pass = 0; pass < kClothRelaxPasses; ++pass) ClothRelax(world, n, rows, spacing[0], spacing[1], kappa);
    for (std::int32_t i = 0; i < n; ++i)
        if (!IsPinned(current[i])) current[i] = ClothVertex{world[i].x, world[i].y, world[i].z, 0};
    // The strip, band by band.
    const int length = ClothStripLength(columns, rows);
    const int count = ClothBandCount(length);
    // A mismatch skips only the strip, as the new positions are already stored. A strip of 106
    // makes two bands, of 60 and 48 vertices, so its count must be 108.
    if (bands[0] != count || strip != length + 2 * (count - 1)) return;
    auto* out = reinterpret_cast<std::int32_t*>(call.data + (12 + 2 * static_cast<std::size_t>(n)) * 16);
    for (int b = 0; b < count; ++b) {
        const int first = b * (kClothBandVertices - 2);
        const int size = std::min(kClothBandVertices, length - first);
        for (int k = 0; k < size; ++k) {
            const ClothVertex& v = world[ClothStripElement(first + k, columns, rows)];
            std::int32_t* q = out + 4 * (b * kClothBandVertices + k);
            q[0] = ClothStripCoordinate(v.x, scale);
            q[1] = ClothStripCoordinate(v.y, scale);
            q[2] = ClothStripCoordinate(v.z, scale);
        }
    }
}
void BoxNoMatrix(const KvoVuCall& call, void*) { BoxTest(call, false); }

// 2 and 3: one batch of particles steps by the frame's time.
void ParticleStep(const KvoVuCall& call, bool randomForce) {
    float head[4], knobs[4];
    std::memcpy(head, call.data + kParticleConstants * 16, 16);
    std::memcpy(knobs, call.data + (kParticleConstants + 1) * 16, 16);
    std::uint32_t count = 0, seed = 0;
    std::memcpy(&count, call.data + (kParticleConstants + 1) * 16 + 8, 4);
    std::memcpy(&seed, call.data + (kParticleConstants + 1) * 16 + 12, 4);
    // A larger count would run from the positions at 8-67 into the velocities.
    if (count > static_cast<std::uint32_t>(kParticleBatch)) count = kParticleBatch;
    const float dt = head[3], force = knobs[0];
    const float ageScale = randomForce ? 1.0f : 60.0f * dt;
    // The unit's own generator: 23-bit uniform values from a state seeded per batch.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The low 23 bits become the mantissa of a float in [1, 2), then stretched to [-1, 1):
        // bits 0x400000 give 1.5, which returns 0.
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
        // The position moves by the old velocity, so this loop must stay ahead of the next.
        for (int k = 0; k < 3; ++k) pos[k] += vel[k] * dt;
        for (int k = 0; k < 3; ++k) vel[k] += head[k] * dt;
        if (randomForce) {
            // Two draws per particle, a before b; another order would change the sequence for a
            // given seed.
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

// Each pair of neighbouring columns takes 2 x rows - 1 vertices, alternating between the two
// columns, and odd pairs run the rows backwards so the strip stays connected. A 3 x 3 grid gives
// elements 0, 3, 1, 4, 2, 5, 8, 4, 7, 3, 6. rows must be at least 1.
int ClothStripElement(int d, int columns, int rows) {
    (void)columns;
    const int j = 2 * rows - 1;
    const int s = d / j, w = d % j;
    const int row = s % 2 == 0 ? w / 2 : (rows - 1) - w / 2;
    const int column = s + (d + s % 2) % 2;
    return column * rows + row;
}

int ClothStripLength(int columns, int rows) { return columns < 2 || rows < 1 ? 0 : (columns - 1) * (2 * rows - 1) + 1; }

int ClothBandCount(int stripLength) {
    if (stripLength <= kClothBandVertices) return 1;
    constexpr int step = kClothBandVertices - 2;
    // Rounds up in steps of 58: 61 to 118 vertices take two bands, 119 takes three.
    return 1 + (stripLength - kClothBandVertices + step - 1) / step;
}

// The velocity is the distance moved since previous, so gravity must already be scaled to one
// step. Pins are not checked; callers skip pinned vertices.
void ClothIntegrateVertex(ClothVertex& v, const ClothVertex& previous, const float gravity[3], float damping) {
    const float x = v.x + (v.x - previous.x) * damping + gravity[0];
    float y = v.y + (v.y - previous.y) * damping + gravity[1];
    const float z = v.z + (v.z - previous.z) * damping + gravity[2];
    if (y < 0.5f) y = 0.5f;
    v.x = x;
    v.y = y;
    v.z = z;
}

// Works in place, so later vertices see earlier corrections and index order shapes the result. A
// spring between two free vertices is handled twice a pass, once from each end.
void ClothRelax(ClothVertex* v, int count, int rows, float spacingX, float spacingY, float kappa) {
    if (rows <= 0) return;
    for (int i = 0; i < count; ++i) {
        if (IsPinned(v[i])) continue;
        // -1 marks a missing neighbour. With 3 rows, vertex 3 starts a column, so vertex 2 is not
        // its neighbour. Even slots lie within a column and use spacingY; odd ones cross columns.
        const int neighbours[4] = {i % rows != 0 ? i - 1 : -1, i + rows < count ? i + rows : -1,
                                   (i + 1) % rows != 0 && i + 1 < count ? i + 1 : -1, i - rows >= 0 ? i - rows : -1};
        for (int k = 0; k < 4; ++k) {
            const int m = neighbours[k];
            if (m < 0) continue;
            const float rest = k % 2 == 0 ? spacingY : spacingX;
            const float dx = v[i].x - v[m].x, dy = v[i].y - v[m].y, dz = v[i].z - v[m].z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Coincident vertices give no direction and would divide by zero; the negated test
            // also skips NaN.
            if (!(length > 0.0f)) continue;
            // Length 12, rest 10 and kappa 1 give f = 2 / 24, so each free end moves by 1 and the
            // stretch is gone.
            const float f = kappa * (length - rest) / (2.0f * length);
            const float cx = dx * f, cy = dy * f, cz = dz * f;
            if (IsPinned(v[m])) {
                v[i].x -= 2.0f * cx;
                v[i].y -= 2.0f * cy;
                v[i].z -= 2.0f * cz;
            } else {
                v[i].x -= cx;
                v[i].y -= cy;
                v[i].z -= cz;
                v[m].x += cx;
                v[m].y += cy;
                v[m].z += cz;
                v[m].pin = 0;
            }
        }
        v[i].pin = 0;
    }
}

std::int32_t ClothStripCoordinate(float v, float scale) {
    // A double holds both 32-bit limits exactly, while a float would round 2147483647 up past the
    // range of the cast.
    const double x = static_cast<double>(v) * static_cast<double>(scale);
    if (!(x == x)) return 0;
    return static_cast<std::int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
}

ClothVertex ClothToWorld(const ClothVertex& v, const float m[16]) {
    // The pin is carried over because ClothRelax must still see which vertices are fixed.
    return ClothVertex{v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12], v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13],
                       v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14], v.pin};
}

// kvoVuStart calls whatever pointer was registered, so a null result must not be registered.
KvoVuRoutine Routine(int id) {
    switch (id) {
    case kClothStep: return &ClothStep;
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
