// VU0's box tests (programs 11 and 12) against a reference worked in double
// precision over random boxes, matrices and view volumes, and boxes that
// touch a plane.
#include "platform/vu/Vu0.h"
#include "platform/vu/VuMemory.h"
#include "platform/vu/programs/Vu0Programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

struct Planes {
    float n[5][4];
};

// Unit normals pointing out of a view pyramid along +z from the origin,
// with a near plane, from a random eye.
Planes Frustum(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<float> half(0.2f, 1.2f);
    const float eye[3] = {u(rng) * 500.0f, u(rng) * 500.0f, u(rng) * 500.0f};
    const float a = half(rng), b = half(rng);
    const float raw[5][3] = {{-1, 0, -a}, {1, 0, -a}, {0, -1, -b}, {0, 1, -b}, {0, 0, -1}};
    Planes p{};
    for (int i = 0; i < 5; ++i) {
        const float len = std::sqrt(raw[i][0] * raw[i][0] + raw[i][1] * raw[i][1] + raw[i][2] * raw[i][2]);
        for (int k = 0; k < 3; ++k) p.n[i][k] = raw[i][k] / len;
        // The side planes pass through the eye, the near plane 10 in front.
        const float at[3] = {eye[0], eye[1], eye[2] + (i == 4 ? 10.0f : 0.0f)};
        p.n[i][3] = -(p.n[i][0] * at[0] + p.n[i][1] * at[1] + p.n[i][2] * at[2]);
    }
    return p;
}

struct Box {
    float pt[8][4];
};

Box RandomBox(std::mt19937& rng) {
    std::uniform_real_distribution<float> c(-3000.0f, 3000.0f), s(1.0f, 400.0f);
    const float x = c(rng), y = c(rng), z = c(rng), w = s(rng), h = s(rng), d = s(rng);
    Box b{};
    for (int i = 0; i < 8; ++i) {
        b.pt[i][0] = x + (i & 1 ? w : -w);
        b.pt[i][1] = y + (i & 2 ? h : -h);
        b.pt[i][2] = z + (i & 4 ? d : -d);
        b.pt[i][3] = 1.0f;
    }
    return b;
}

// A rotation about z and y with a translation, as rows.
void RandomMatrix(std::mt19937& rng, float m[4][4]) {
    std::uniform_real_distribution<float> ang(-3.1f, 3.1f), t(-800.0f, 800.0f);
    const float a = ang(rng), b = ang(rng);
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const float rows[4][4] = {{ca * cb, sa * cb, -sb, 0},
                              {-sa, ca, 0, 0},
                              {ca * sb, sa * sb, cb, 0},
                              {t(rng), t(rng), t(rng), 1}};
    std::memcpy(m, rows, sizeof rows);
}

// Outside when all eight moved corners lie outside one plane.
bool ReferenceVisible(const Planes& p, const Box& b, const float (*m)[4]) {
    for (const auto& n : p.n) {
        int outside = 0;
        for (const auto& q : b.pt) {
            double v[3] = {q[0], q[1], q[2]};
            if (m) {
                for (int k = 0; k < 3; ++k)
                    v[k] = double{q[0]} * m[0][k] + double{q[1]} * m[1][k] + double{q[2]} * m[2][k] + m[3][k];
            }
            outside += n[0] * v[0] + n[1] * v[1] + n[2] * v[2] + n[3] > 1e-3;
        }
        if (outside == 8) return false;
    }
    return true;
}

class Vu0BoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvoVuReset(0);
        kvoVu0Reset();
        kvoVuClearRoutines();
        for (int id : {Vu0Programs::kBoxWithMatrix, Vu0Programs::kBoxNoMatrix}) {
            kvoVuRegisterRoutine(0, 1, id, Vu0Programs::Routine(id));
            const std::uint64_t marker = kvoVuMarker(0, 1, id);
            std::memcpy(kvoVuMicroMemory(0) + Entry(id) * 8, &marker, 8);
        }
    }
    void TearDown() override { kvoVuClearRoutines(); }
    static std::uint32_t Entry(int id) { return id == Vu0Programs::kBoxWithMatrix ? 0x40 : 0x80; }

    // Runs the program over the planes, the box and (for 11) the matrix.
    bool Run(const Planes& p, const Box& b, const float (*m)[4]) {
        std::memcpy(kvoVu0DataMemory(), p.n, sizeof p.n);
        std::memcpy(kvoVu0UncachedDataMemory() + 10 * 16, b.pt, sizeof b.pt);
        if (m)
            for (int r = 0; r < 4; ++r) kvoVu0SetVf(4 + r, m[r]);
        kvoVu0SetVi(6, 0xBEEF);
        std::string error;
        const int id = m ? Vu0Programs::kBoxWithMatrix : Vu0Programs::kBoxNoMatrix;
        EXPECT_TRUE(kvoVuStart(0, Entry(id), 0, false, &error)) << error;
        const std::uint16_t vi6 = kvoVu0GetVi(6);
        EXPECT_TRUE(vi6 == 0 || vi6 == 1) << vi6;
        return vi6 != 0;
    }
};

TEST_F(Vu0BoxTest, BothProgramsAgreeWithTheReferenceOverRandomBoxesAndViews) {
    std::mt19937 rng(70);
    int culled = 0, kept = 0;
    for (int i = 0; i < 4000; ++i) {
        const Planes p = Frustum(rng);
        const Box b = RandomBox(rng);
        float m[4][4];
        RandomMatrix(rng, m);
        const bool withMatrix = i % 2 == 0;
        const bool want = ReferenceVisible(p, b, withMatrix ? m : nullptr);
        EXPECT_EQ(Run(p, b, withMatrix ? m : nullptr), want) << "case " << i;
        (want ? kept : culled)++;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(culled, 400);
    EXPECT_GT(kept, 400);
}

TEST_F(Vu0BoxTest, ABoxTouchingAPlaneFromOutsideIsNeverCulled) {
    // The view: the half space x <= 0 (the other planes far away).
    Planes p{};
    const float planes[5][4] = {{1, 0, 0, 0}, {0, 1, 0, -1e6f}, {0, -1, 0, -1e6f}, {0, 0, 1, -1e6f}, {0, 0, -1, -1e6f}};
    std::memcpy(p.n, planes, sizeof planes);
    struct Case {
        float x1, x2;
        bool visible;
    };
    const Case cases[] = {{0.0f, 10.0f, true}, {-10.0f, 0.0f, true}, {0.5f, 10.0f, false}, {-10.0f, -1.0f, true}};
    for (const Case& c : cases) {
        Box b{};
        for (int i = 0; i < 8; ++i) {
            const float pt[4] = {i & 1 ? c.x2 : c.x1, i & 2 ? 5.0f : -5.0f, i & 4 ? 5.0f : -5.0f, 1.0f};
            std::memcpy(b.pt[i], pt, sizeof pt);
        }
        EXPECT_EQ(Run(p, b, nullptr), c.visible) << c.x1 << ".." << c.x2;
        // Moved by a translation onto the plane from x = 100.
        float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-100, 0, 0, 1}};
        Box moved = b;
        for (auto& q : moved.pt) q[0] += 100.0f;
        EXPECT_EQ(Run(p, moved, m), c.visible) << "moved " << c.x1 << ".." << c.x2;
    }
}

}  // namespace
