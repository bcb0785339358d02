// The cut-scenes: a frame of the walk-out's line-up (25 actors posed from
// the part's own animation pack), the parse of the largest demo part, and
// the pick of a goal celebration from the demo's scripts. The part files
// are read from the build's cut-scene data (GAME_CUTSCENE_DIR, by default
// "data/cutscenes" below the build folder) and the player skeleton from its
// animation data (GAME_ANIM_DIR, "data/anim"); skipped when missing.
#include "BenchDisc.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/SkeletonFileCache.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "people/PlayerModel.h"
#include "presentation/CutsceneDatabase.h"
#include "presentation/CutscenePart.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The folder comes from the environment variable when it is set, otherwise from the fallback,
// which is relative to the working directory. A file that cannot be opened gives an empty vector
// and no error, so callers test for emptiness.
std::vector<std::uint8_t> ReadDataFile(const char* variable, const char* fallback, const std::string& name)
{
    const char* dir = std::getenv(variable);
    std::ifstream in(std::string(dir != nullptr ? dir : fallback) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A part file in a 64-byte aligned block, as the part buffer holds it.
struct PartImage {
    explicit PartImage(const std::string& name)
    {
        const auto bytes = ReadDataFile("GAME_CUTSCENE_DIR", "data/cutscenes", "resources/cutscenes/PAL/" + name);
        size = bytes.size();
        // aligned_alloc wants a size that is a multiple of the alignment. The sum rounds up past
        // the next multiple even when the size already is one: 0 gives 64, 100 gives 128 and 128
        // gives 192. The block is therefore never empty and has at least one spare byte behind the
        // data.
        data = static_cast<std::uint8_t*>(std::aligned_alloc(64, (size + 64) & ~std::size_t{63}));
        if (size > 0) std::memcpy(data, bytes.data(), size);
        ok = size > 0 && doc.Attach(data, size);
    }
    ~PartImage()
    {
        // The document is a member and is destroyed only after this body has run, so it has to let
        // go of the block before the block is freed.
        doc.Detach();
        std::free(data);
    }
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool ok = false;
    XmlDocument doc;
};

// Every role is played by the next model of the table.
class BenchPeople : public Cutscene::PeopleLink {
public:
    // Only a reference to the table is kept, so the vector must outlive this object.
    explicit BenchPeople(std::vector<std::unique_ptr<PlayerModel>>& models) : m_Models(models) {}
    // The role is ignored and the models are handed out in table order. Once all are taken the
    // answer is null. The slot is set to -1 in either case.
    PlayerModel* ModelForRole(int, int, int&, int&, int& slot) override
    {
        slot = -1;
        return m_Next < m_Models.size() ? m_Models[m_Next++].get() : nullptr;
    }
    // This is the only place where the table is rewound. Without it, a second part asking for 25
    // models after the first had used them would get null for each.
    void ForgetCasting() override { m_Next = 0; }
    void HideMatchPeople(bool) override {}

private:
    std::vector<std::unique_ptr<PlayerModel>>& m_Models;
    std::size_t m_Next = 0;
};

void BM_CutsceneFrame(benchmark::State& state)
{
    const auto hir = ReadDataFile("GAME_ANIM_DIR", "data/anim", "animation/PLAYER01_SKEL.hir");
    SkeletonHierarchy hierarchy;
    PartImage image("lineup_1_1.pcl");
    // All the data is checked before the pools and models are made, so a skipped run has nothing
    // of theirs to give back.
    if (hir.empty() || !image.ok || !hierarchy.Parse(nullptr, hir.data(), static_cast<std::uint32_t>(hir.size()))) {
        state.SkipWithError("no cut-scene data (set GAME_CUTSCENE_DIR and GAME_ANIM_DIR)");
        return;
    }
    IAL0_CreatePools();
    std::vector<std::unique_ptr<PlayerModel>> models;
    for (int i = 0; i < 25; ++i) {
        IAL0_AnimatedSkeleton* skeleton = IAL0_AnimatedSkeleton::Create();
        skeleton->SetHierarchy(&hierarchy);
        models.push_back(std::make_unique<PlayerModel>(skeleton));
    }
    BenchPeople people(models);
    Cutscene::ActorSlot slots[Cutscene::kMaxActors];
    // Makes a part that is ready to step. Parse does its work in portions and returns true when
    // finished, hence the empty loop; Begin comes only after that. The slots and the people are
    // shared by successive parts.
    const auto make = [&] {
        auto part = std::make_unique<Cutscene::CutscenePart>(image.doc.RootNode(), "lineup_1_1.pcl", -1, 0, nullptr, 0);
        while (!part->Parse(slots, &people, 0)) {
        }
        part->Begin();
        return part;
    };
    auto part = make();
    for (auto _ : state) {
        IAL0_BeginFrame();
        // A true result means that the part has come to its end. A new one is then parsed outside
        // the measured time and stepped once, so the pass still covers a playing frame.
        if (part->Step()) {
            state.PauseTiming();
            part = make();
            state.ResumeTiming();
            part->Step();
        }
        IAL0_EndFrame();
        benchmark::DoNotOptimize(models.front()->GetSkeleton()->root);
    }
    // The item rate is given in actors, 25 to each frame.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 25);
    // The part goes first, while the models and skeletons it was cast with still exist.
    part.reset();
    for (auto& m : models) m->ReleaseSkeleton();
}
BENCHMARK(BM_CutsceneFrame)->Unit(benchmark::kMicrosecond);

void BM_CutscenePartParse(benchmark::State& state)
{
    // The largest demo part.
    const char* dir = std::getenv("GAME_CUTSCENE_DIR");
    const std::filesystem::path folder = std::filesystem::path(dir != nullptr ? dir : "data/cutscenes") / "resources/cutscenes/PAL";
    std::string largest;
    std::uintmax_t most = 0;
    std::error_code ec;
    // With the error code a missing folder gives an empty walk where the plain form would throw.
    // The name then stays empty and the benchmark is skipped below. An empty file is never chosen,
    // as its size must exceed zero.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.file_size() > most) {
            most = entry.file_size();
            largest = entry.path().filename().string();
        }
    }
    PartImage image(largest);
    if (largest.empty() || !image.ok) {
        state.SkipWithError("no cut-scene data (set GAME_CUTSCENE_DIR)");
        return;
    }
    IAL0_CreatePools();
    Cutscene::ActorSlot slots[Cutscene::kMaxActors];
    for (auto _ : state) {
        // Construction, the whole parse and destruction are all measured. No people are supplied,
        // so no models are cast.
        Cutscene::CutscenePart part(image.doc.RootNode(), largest.c_str(), -1, 0, nullptr, 0);
        while (!part.Parse(slots, nullptr, 0)) {
        }
        benchmark::DoNotOptimize(part.Actors().size());
    }
    state.SetLabel(largest);
}
BENCHMARK(BM_CutscenePartParse)->Unit(benchmark::kMicrosecond);

// Takes the place of the loader: a queued part is only added to a sum. One is added to the index
// so that part 0 counts as well; parts 0, 1 and 2 give 6.
class NullSink : public Cutscene::PartSink {
public:
    void QueuePartLoad(const char*, int partIndex, const Cutscene::SceneDesc*, int) override { parts += partIndex + 1; }
    int parts = 0;
};

void BM_CutscenePick(benchmark::State& state)
{
    // The demo disc's scripts and scenes.
    Cutscene::Situation s;
    Cutscene::CutsceneDatabase db;
    // The disc must be mounted before the scripts can be read from it; the short circuit keeps
    // that order.
    if (!MountBenchDisc() || !db.Load("/cutscene/scripts.xml", "/cutscene/scenes.xml", s)) {
        state.SkipWithError("no demo disc (set GAME_DISC_DIR)");
        return;
    }
    NullSink sink;
    int zone = 0;
    for (auto _ : state) {
        // The zone runs through 0 to 6 and starts again, so that the picks do not all answer the
        // same situation.
        s.incidentZone = zone++ % 7;
        benchmark::DoNotOptimize(db.Play(30, s, sink));
    }
}
BENCHMARK(BM_CutscenePick)->Unit(benchmark::kMicrosecond);

}  // namespace
