// The replay ring over the objects the demo match registers (the drawn ball
// and the HUD's team-shape values), their states moving every frame:
// recording one frame and playing one frame back at most 0.02 ms each, a
// rewind over 300 recorded frames at most 2 ms.
#include "foundation/MatchPlayTime.h"
#include "presentation/replay/ReplayBuffer.h"
#include "presentation/replay/TeamShapeReplay.h"
#include "render/scene/Replayable.h"
#include "stadium/ball/BallNode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

float s_ShapeFrame = 0.0f;
float BenchShape(int team) { return std::sin(s_ShapeFrame * 0.01f + float(team)); }

// The demo match's replayables over a buffer of their own.
struct ReplayBenchWorld {
    ReplayBenchWorld() {
        Replayable::FreeSnapshotBuffers();
        Replayable::ClearRegistry();
        ball = std::make_unique<BallNode>();
        TeamShapeReplay::ms_Source = &BenchShape;
        shape = std::make_unique<TeamShapeReplay>();
        Replayable::AllocateSnapshotBuffers();
        buffer = std::make_unique<ReplayBuffer>();
    }
    ~ReplayBenchWorld() {
        buffer.reset();
        shape.reset();
        ball.reset();
        TeamShapeReplay::ms_Source = nullptr;
        Replayable::FreeSnapshotBuffers();
        Replayable::ClearRegistry();
    }
    // The ball in flight and spinning, the shape values drifting.
    void Step() {
        const float t = float(frame++);
        ball->m_Position = Vec4{100.0f * std::sin(t * 0.013f) * 40.0f, 20.0f + 300.0f * std::fabs(std::sin(t * 0.05f)),
                                1500.0f * std::cos(t * 0.007f), 1.0f};
        ball->m_Velocity = Vec4{12.0f * std::cos(t * 0.013f), 3.0f, -4.0f, 0.0f};
        ball->m_AngularVelocity = Vec4{0.0f, 40.0f, 3.0f * std::sin(t), 0.0f};
        ball->m_Orientation = BallQuatSpin(ball->m_Orientation, Vec4{0.0f, 0.8f, 0.06f, 0.0f});
        ball->m_Speed = 12.0f + std::sin(t);
        s_ShapeFrame = t;
        gMatchPlayTime += ReplayBuffer::kFrame;
        buffer->RecordFrame();
    }
    std::unique_ptr<BallNode> ball;
    std::unique_ptr<TeamShapeReplay> shape;
    std::unique_ptr<ReplayBuffer> buffer;
    unsigned frame = 0;
};

void BM_ReplayRecordFrame(benchmark::State& state) {
    ReplayBenchWorld world;
    for (auto _ : state) world.Step();
    state.counters["largest_frame_bytes"] = world.buffer->GetLargestFrame();
}
BENCHMARK(BM_ReplayRecordFrame)->Unit(benchmark::kMicrosecond);

void BM_ReplayPlayFrame(benchmark::State& state) {
    ReplayBenchWorld world;
    for (int i = 0; i < 400; ++i) world.Step();
    world.buffer->Advance(-300 * ReplayBuffer::kFrame);
    float speed = 0.8f;
    for (auto _ : state) {
        // Forwards at the director's speed, back again from the end.
        const int result = world.buffer->Play(speed, nullptr);
        if (result == 0 && speed > 0.0f) speed = -0.8f;
        if (world.buffer->GetCursorTime() <= world.buffer->GetNewestTime() - 299 * ReplayBuffer::kFrame) speed = 0.8f;
    }
}
BENCHMARK(BM_ReplayPlayFrame)->Unit(benchmark::kMicrosecond);

void BM_ReplayRewind300(benchmark::State& state) {
    ReplayBenchWorld world;
    for (int i = 0; i < 400; ++i) world.Step();
    for (auto _ : state) {
        world.buffer->Advance(-300 * ReplayBuffer::kFrame);
        state.PauseTiming();
        world.buffer->SkipToEnd();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplayRewind300)->Unit(benchmark::kMillisecond);

}  // namespace
