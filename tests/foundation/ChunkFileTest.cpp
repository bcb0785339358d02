// Chunk files made by mkchunk, loaded through the pack, and the resource
// registry.
#include "foundation/ChunkFile.h"
#include "foundation/MemPool.h"
#include "foundation/ResourceRegistry.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/kernel/Kernel.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// What one handler call saw. The bytes are copied, because the loaded block is freed before some
// tests look at the log.
struct Dispatch {
    std::string name;
    std::string data;
    std::string folder;
    std::uint32_t publishedAtDispatch;
};

std::mutex s_Mutex;
std::vector<Dispatch> s_Log;
// How much of the data file the step hook has let through so far; Record notes it at the moment of
// each dispatch.
std::atomic<std::uint32_t> s_Published{0};

void Record(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder) {
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Log.push_back({entry.Name(), std::string(static_cast<const char*>(data), size), folder, s_Published.load()});
}

// Handlers stay registered for the whole run, so the static initialiser registers them on the
// first call and later SetUps do nothing.
void RegisterOnce() {
    static bool done = [] {
        ChunkFile::RegisterHandler(ChunkFile::Tag(".pim"), Record);
        ChunkFile::RegisterHandler(ChunkFile::Tag(".bmp"), Record);
        ChunkFile::RegisterHandler(ChunkFile::Tag("mxml"), Record);
        return true;
    }();
    (void)done;
}

// The bytes climb from the seed and repeat every 13, so data read from a wrong offset differs
// unless the shift is a multiple of 13.
std::string Bytes(std::size_t n, char seed) {
    std::string s(n, seed);
    for (std::size_t i = 0; i < n; ++i) s[i] = char(seed + i % 13);
    return s;
}

// Chunk files made by mkchunk from (tag, name, bytes) entries.
std::map<std::string, std::string> MakeChunk(const std::string& name,
                                             const std::vector<std::vector<std::string>>& entries) {
    // The tool leaves a table (.cft) and a data file (.cnk) in a temporary folder. Both are read
    // into strings before the folder object goes out of scope; if the tool fails, the map is
    // empty.
    testsupport::TempDir dir;
    std::vector<std::string> args = {dir.Path("out")};
    int i = 0;
    for (const auto& e : entries) {
        args.insert(args.end(), {"--tag", e[0], "--name", e[1], dir.Write("f" + std::to_string(i++), e[2])});
    }
    if (!testsupport::RunToolOk("mkchunk", args)) return {};
    auto text = [&](const char* f) {
        auto b = dir.Read(f);
        return std::string(b.begin(), b.end());
    };
    return {{"chunks/" + name + ".cft", text("out.cft")}, {"chunks/" + name + ".cnk", text("out.cnk")}};
}

class Chunk : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterOnce();
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Log.clear();
    }
    // The hook holds a pointer to a Gate on a test's stack, so it must be gone even when an
    // assertion ends the test early.
    void TearDown() override {
        IopPackSetStepHook(nullptr, nullptr);
        IopPackSetTransferStep(0);
    }
    std::vector<Dispatch> Log() {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return s_Log;
    }
};

// Lets a step be published only once the loader has dispatched every entry
// that the step before made complete.
struct Gate {
    std::vector<std::uint32_t> ends;  // of the data file's entries; the last is its size
    bool timedOut = false;
};

// Counts the entries that end within what is already published and waits until that many are
// logged, then publishes the new amount. With 100 published, the step to 120 waits for the first
// entry, which therefore records 100. The wait is bounded, so a loader that dispatches late sets
// timedOut instead of hanging the test.
void GateHook(std::uint32_t arrived, std::uint32_t size, void* user) {
    auto* gate = static_cast<Gate*>(user);
    if (size != gate->ends.back()) return;  // the table's read
    std::size_t due = std::count_if(gate->ends.begin(), gate->ends.end(),
                                    [](std::uint32_t e) { return e <= s_Published.load(); });
    for (int i = 0; i < 20000; ++i) {
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            if (s_Log.size() >= due) break;
        }
        if (i == 19999) gate->timedOut = true;
        kvoDelayThread(100);
    }
    s_Published = arrived;
}

}  // namespace

TEST_F(Chunk, EntriesAreDispatchedAsTheirBytesArrive) {
    auto files = MakeChunk("kit", {{".pim", "shirt", Bytes(100, 'a')},
                                   {".bmp", "badge", Bytes(5000, 'b')},
                                   {".pim", "socks", Bytes(20, 'c')}});
    testsupport::TestPack pack(std::map<std::string, std::string>(files.begin(), files.end()));
    ASSERT_TRUE(pack.Mounted());
    // The ends are running sums: 100, 100 + 5000 and 5100 + 20. Each is a multiple of the transfer
    // step of 20, so every entry is completed exactly at a step and the expected amounts are
    // exact.
    Gate gate{{100, 5100, 5120}};
    s_Published = 0;
    IopPackSetTransferStep(20);
    IopPackSetStepHook(GateHook, &gate);
    void* data = ChunkFile::Load("kit");
    IopPackSetStepHook(nullptr, nullptr);
    EXPECT_FALSE(gate.timedOut);
    std::vector<Dispatch> log = Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "shirt");
    EXPECT_EQ(log[0].publishedAtDispatch, 100u);
    EXPECT_EQ(log[1].publishedAtDispatch, 5100u);
    EXPECT_EQ(log[2].publishedAtDispatch, 5120u);
    EXPECT_EQ(log[1].data, Bytes(5000, 'b'));
    EXPECT_EQ(log[2].data, Bytes(20, 'c'));
    EXPECT_EQ(log[2].folder, "chunks/");
    Free(data);
}

// The skipped entry's two bytes still count towards the offset, or "three" would start with "22".
// The folder reaches the handler as the caller wrote it, although the pack finds the files under
// "chunks/".
TEST_F(Chunk, UnknownTagsArePassedOver) {
    auto files = MakeChunk("menu", {{".pim", "one", "1111"}, {"zzzz", "skip", "22"}, {"mxml", "three", "333"}});
    testsupport::TestPack pack(std::map<std::string, std::string>(files.begin(), files.end()));
    ASSERT_TRUE(pack.Mounted());
    Free(ChunkFile::LoadImpl("menu", "CHUNKS\\"));
    std::vector<Dispatch> log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].data, "1111");
    EXPECT_EQ(log[1].name, "three");
    EXPECT_EQ(log[1].data, "333");
    EXPECT_EQ(log[1].folder, "CHUNKS\\");
}

TEST_F(Chunk, TablesAndDataAreBoundedBySize) {
    auto files = MakeChunk("a", {{".pim", "one", Bytes(300, 'a')}, {".pim", "two", Bytes(200, 'b')},
                                 {".pim", "three", Bytes(10, 'c')}});
    std::string table = files["chunks/a.cft"], data = files["chunks/a.cnk"];
    // A table entry takes 104 bytes. Overwriting the first 96 leaves its name without a
    // terminating zero.
    std::string unnamed = table.substr(0, 104);
    std::fill(unnamed.begin(), unnamed.begin() + 96, 'n');
    struct Case {
        const char* what;
        std::string cft, cnk;
        std::vector<std::string> dispatched;
    };
    const Case cases[] = {
        {"table without its end entry", table.substr(0, 2 * 104), data, {"one", "two"}},
        {"table cut inside an entry", table.substr(0, 104 + 50), data, {"one"}},
        {"table shorter than an entry", table.substr(0, 50), data, {}},
        {"entry without a name end", unnamed + table, data, {}},
        {"data shorter than the entries", table, data.substr(0, 450), {"one"}},
        {"no data file", table, "", {}},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> pakFiles = {{"chunks/a.cft", c.cft}};
        // Empty data means that the file is left out of the pack altogether. Load still returns a
        // block, which the test frees.
        if (!c.cnk.empty()) pakFiles["chunks/a.cnk"] = c.cnk;
        testsupport::TestPack pack(pakFiles);
        ASSERT_TRUE(pack.Mounted()) << c.what;
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            s_Log.clear();
        }
        void* block = ChunkFile::Load("a");
        EXPECT_NE(block, nullptr) << c.what;
        Free(block);
        std::vector<std::string> names;
        for (const Dispatch& d : Log()) names.push_back(d.name);
        EXPECT_EQ(names, c.dispatched) << c.what;
    }
    testsupport::TestPack none({{"other.bin", "x"}});
    ASSERT_TRUE(none.Mounted());
    Free(ChunkFile::Load("a"));
    EXPECT_TRUE(Log().empty());
}

namespace {

// Records the objects instead of freeing them, since the tests register addresses of local
// variables.
class CountingRegistry : public ResourceRegistry {
public:
    void DestroyResource(void* object) override { destroyed.push_back(object); }
    std::vector<void*> destroyed;
};

}  // namespace

// Names are compared without regard to case or slash direction and with ".." resolved, so the
// second name equals the first. Register answers 0 when either the name or the object is already
// known, and the refused object b stays unknown to Unregister.
TEST(ResourceRegistry, RegistersByCanonicalName) {
    CountingRegistry r;
    int a, b, c;
    EXPECT_EQ(r.Register(&a, "Textures\\Kits\\Home.pim", "kits", 7), 1);
    EXPECT_EQ(r.Register(&b, "textures/kits/../kits/home.pim", "kits", 8), 0);  // the name is taken
    EXPECT_EQ(r.Register(&a, "other.pim", "kits", 9), 0);                       // the object is known
    EXPECT_EQ(r.Find("TEXTURES/KITS/HOME.PIM"), &a);
    EXPECT_EQ(r.RegistrationValue(&a), 7);
    EXPECT_EQ(r.Register(&c, "c.pim", nullptr, 1), 1);
    EXPECT_EQ(r.Count(), 2);
    EXPECT_EQ(r.Unregister(&b), 0);
    EXPECT_EQ(r.Unregister(nullptr), 0);
    EXPECT_EQ(r.ReleaseByName("textures\\kits\\home.pim"), 1);
    EXPECT_EQ(r.destroyed, std::vector<void*>{&a});
    EXPECT_EQ(r.Find("textures/kits/home.pim"), nullptr);
    EXPECT_EQ(r.RegistrationValue(&a), 0);  // no stale value for a reused address
    EXPECT_EQ(r.ReleaseByName("textures/kits/home.pim"), 0);
}

TEST(ResourceRegistry, ReleasesDependantsOnceEach) {
    CountingRegistry r;
    int objects[6];
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(r.Register(&objects[i], ("res" + std::to_string(i)).c_str(), i % 2 ? "Stadium/A" : "stadium/b", i), 1);
    // The odd indices 1, 3 and 5 share the owner "Stadium/A". The result says whether anything was
    // released, not how many: 1 for three objects, then 0.
    EXPECT_EQ(r.ReleaseDependants("STADIUM\\A"), 1);
    std::set<void*> gone(r.destroyed.begin(), r.destroyed.end());
    EXPECT_EQ(r.destroyed.size(), 3u);
    EXPECT_EQ(gone, (std::set<void*>{&objects[1], &objects[3], &objects[5]}));
    EXPECT_EQ(r.ReleaseDependants("stadium/a"), 0);
    EXPECT_EQ(r.Find("res0"), &objects[0]);

    void* block = MemAlign(64, 256);
    EXPECT_EQ(r.AddOwnedBlock(block), 1);
    EXPECT_EQ(r.Clear(), 1);
    // Clear destroys the three remaining objects, which makes six. The owned block does not pass
    // through DestroyResource.
    EXPECT_EQ(r.destroyed.size(), 6u);
    EXPECT_EQ(r.Count(), 0);
    EXPECT_EQ(r.Find("res0"), nullptr);
}
