// Menu animations and movies: one update of a screenful of animations (300
// over 100 graphics: moves, fades and scales that never end, as a busy
// front-end screen has), and the test movie of every shape kind read from
// memory into a graphic list.
#include "BenchDisc.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/swf/SwfReader.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_MenuAnimUpdate(benchmark::State& state) {
    MenuGraphicList screen;
    MenuAnimManager manager;
    std::vector<MenuRect*> rects;
    for (int i = 0; i < 100; ++i) {
        auto* r = new MenuRect;
        r->SetWH(0.05f, 0.05f);
        screen.Add(r);
        rects.push_back(r);
    }
    for (int i = 0; i < 100; ++i) {
        MenuRect* r = rects[std::size_t(i)];
        auto* move = new MenuMoveAnim(r, 0, 50, NDCPoint(0.0f, 0.01f * float(i)), NDCPoint(0.9f, 0.01f * float(i)));
        move->SetFlags(kAnimPingPong);
        manager.Add(move);
        auto* fade = new MenuAlphaAnim(r, 0, 30, 255, 40);
        fade->SetFlags(kAnimLoop);
        manager.Add(fade);
        auto* scale = new MenuScaleAnim(r, 0, 40, 1.0f, 1.5f);
        scale->SetFlags(kAnimLoop);
        manager.Add(scale);
    }
    for (auto _ : state) {
        manager.Update();
        benchmark::DoNotOptimize(rects.front()->m_Position.x);
    }
    manager.KillAll();
}
BENCHMARK(BM_MenuAnimUpdate)->Unit(benchmark::kMicrosecond);

static void BM_SwfReadImage(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    std::uint32_t size = 0;
    void* movie = LoadFile_func(nullptr, "menus/swf/test_shapes.swf", &size);
    if (movie == nullptr || size == 0) {
        state.SkipWithError("no test_shapes.swf");
        return;
    }
    for (auto _ : state) {
        MenuGraphicList list;
        benchmark::DoNotOptimize(SwfReadImage(&list, movie, size, "test_shapes"));
    }
    Free(movie);
}
BENCHMARK(BM_SwfReadImage)->Unit(benchmark::kMicrosecond);
