// A goal's cloth net in motion: the net of the demo stadium's size (about
// 500 nodes, a 30 cm grid over back, roof and sides) struck by a shot, then
// one step and the mesh write per iteration (struck again whenever it comes
// to rest).
#include "stadium/nets/GoalNetCloth.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_GoalNetStep(benchmark::State& state) {
    NetPhysics& p = GetNetPhysics();
    p = NetPhysics{};
    p.kappa = 600.0f;
    p.lambda = 0.9f;
    p.stringKappa = 150.0f;
    p.tension = 20.0f;
    p.gravity.y = -981.0f;
    const float line = 5190.0f, back = line + 200.0f;
    GoalNetCloth net(line, -1.0f, line);
    const int nz = 25, ny = 9, nx = 8;
    std::vector<std::vector<int>> backIds(nz, std::vector<int>(ny)), roofIds(nz, std::vector<int>(nx));
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < ny; ++j)
            backIds[i][j] = net.AddNode({back, 244.0f * j / (ny - 1), -366.0f + 732.0f * i / (nz - 1), j == 0 || j == ny - 1 ? 1.0f : 0.0f});
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j)
            roofIds[i][j] = j == nx - 1 ? backIds[i][ny - 1]
                                        : net.AddNode({line + 200.0f * j / (nx - 1), 244.0f, -366.0f + 732.0f * i / (nz - 1), j == 0 ? 1.0f : 0.0f});
    auto join = [&](const std::vector<std::vector<int>>& ids, int ni, int nj) {
        for (int i = 0; i < ni; ++i)
            for (int j = 0; j < nj; ++j) {
                if (i + 1 < ni) net.AddNeighbour(ids[i][j], ids[i + 1][j], 29.0f);
                if (j + 1 < nj) net.AddNeighbour(ids[i][j], ids[i][j + 1], 29.0f);
            }
    };
    join(backIds, nz, ny);
    join(roofIds, nz, nx);
    // Every node's vertex twice, as the strips repeat them.
    std::vector<std::int16_t> mesh(static_cast<std::size_t>(net.GetCount()) * 2 * 3);
    for (int i = 0; i < net.GetCount(); ++i) {
        net.MapVertex(&mesh[static_cast<std::size_t>(i) * 6], i);
        net.MapVertex(&mesh[static_cast<std::size_t>(i) * 6 + 3], i);
    }
    net.MakeRest();
    const NetVec ball{back - 40.0f, 100.0f, 0.0f, 1.0f};
    for (auto _ : state) {
        if (!net.IsMoving()) {
            net.Reset();
            net.BallContact({back - 50.0f, 100.0f, 0.0f, 1.0f}, {50.0f, 0.0f, 0.0f, 0.0f}, nullptr);
        }
        net.Step(ball);
        net.WriteMesh();
        benchmark::DoNotOptimize(mesh.data());
    }
    state.counters["nodes"] = net.GetCount();
}
BENCHMARK(BM_GoalNetStep);

}  // namespace
