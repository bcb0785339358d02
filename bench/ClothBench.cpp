// The cloths' frame step: 50 flag cloths of 5 x 5, each pinned along its
// pole edge, stepped once by the VU0 cloth program with the results
// carried back (budget 0.5 ms).
#include "BenchView.h"
#include "QuietDebug.h"
#include "foundation/MemPool.h"
#include "render/nodes/ClothGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

void BM_ClothUpdateAll(benchmark::State& state) {
    SetUpBenchView(false);
    VuMicrocodeManager::CreateResidencyCaches();
    const KvoDebugSink previous = kvoSetDebugSink(&QuietDebugSink, nullptr);
    ClothGrid::ClearRegistry();
    // The block holds 50 matrices while the loops index it up to kMaxCloths, so the two numbers
    // must be kept in step.
    auto* poles = static_cast<Matrix44*>(MemAlign(64, 50 * sizeof(Matrix44)));
    std::vector<std::unique_ptr<ClothGridNode>> cloths;
    for (int i = 0; i < ClothGrid::kMaxCloths; ++i) {
        Matrix44& m = poles[i];
        // The memory comes raw from the pool: the matrix is zeroed first, then given its unit
        // diagonal and its place. Cloth 3, for example, stands at x = 300, y = 150.
        m = Matrix44{};
        for (int k = 0; k < 4; ++k) m.m[k][k] = 1.0f;
        m.m[3][0] = 100.0f * static_cast<float>(i);
        m.m[3][1] = 150.0f;
        auto c = std::make_unique<ClothGridNode>("FLAG.pim", "", 5, 5, nullptr, nullptr, 7.6f, 7.6f);
        // The linesman's flag's physics, without the disc.
        c->m_vNodeMass.x = 8.0f;
        c->m_vGravityStep.y *= 8.0f;
        c->m_bPhysicsLoaded = 1;
        // The five pinned vertices are one whole edge of the 5 x 5 grid.
        for (int r = 0; r < 5; ++r) c->PinVertex(0, r);
        c->SetAttachMatrix(&m);
        c->SettleVertices(m);
        c->m_bActive = 1;
        cloths.push_back(std::move(c));
    }
    kvoSetDebugSink(previous, nullptr);
    int frame = 0;
    for (auto _ : state) {
        // The poles swing by up to half a radian either way, about 63 frames to a full swing;
        // frame 1 gives roughly 0.05. Only the four rotation terms are rewritten below, so each
        // pole turns about its y axis and stays in its place.
        const float a = 0.5f * std::sin(0.1f * static_cast<float>(++frame));
        for (int i = 0; i < ClothGrid::kMaxCloths; ++i) {
            poles[i].m[0][0] = poles[i].m[2][2] = std::cos(a);
            poles[i].m[0][2] = -std::sin(a);
            poles[i].m[2][0] = std::sin(a);
        }
        ClothGrid::UpdateAll();
        benchmark::DoNotOptimize(cloths[0]->Positions()[24].y);
    }
    // The cloths go before the matrices, because each was given the address of its pole.
    cloths.clear();
    Free(poles);
    VuMicrocodeManager::DestroyResidencyCaches();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
}
BENCHMARK(BM_ClothUpdateAll)->Unit(benchmark::kMicrosecond);

}  // namespace
