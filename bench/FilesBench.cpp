// Speed of the file paths: opening a 2,000-file pack, resolving every name
// in it, and loading and reading a compiled XML file of 10,000 nodes. The
// data is made with the data tools (found beside this program's build, or
// in GAME_TOOLS_DIR) in a temporary folder.
#include "QuietDebug.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "foundation/XmlFile.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program; it is passed on so that the tools
// inherit the environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Without the variable, the folder is found from the running program's own path:
// /build/bench/files leads to /build/tools. The link under /proc exists on Linux only.
std::string ToolsDir() {
    if (const char* dir = std::getenv("GAME_TOOLS_DIR")) return dir;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools").string();
}

// Runs a tool and waits for it. The argument pointers point into the strings of args, so the
// program name is inserted before any pointer is taken; a later insertion could move the strings.
// The list ends with a null, as posix_spawn requires.
bool Run(const std::string& tool, std::vector<std::string> args) {
    std::string program = ToolsDir() + "/" + tool;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a normal exit with code 0 counts as success; a tool ended by a signal has failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a tool reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// The benchmark's disc: 2,000 files in folders of several depths and a
// compiled XML file of 10,000 nodes; mounted once.
struct Disc {
    fs::path root;
    std::vector<std::string> names;
    bool ok = false;

    // Each early return leaves ok false, which the benchmarks test before they use the disc. The
    // destructor still runs after such a return and removes whatever had been written.
    Disc() {
        kvoSetDebugSink(QuietDebugSink, nullptr);
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/game-bench-files-XXXXXX";
        if (!mkdtemp(dir)) return;
        root = dir;
        const char* kinds[] = {".pim", ".xml", ".bin", ".hir", ".fcv", ".lyr2"};
        // 1,999 files are written here; the compiled squads file below makes the 2,000.
        for (int i = 0; i < 1999; ++i) {
            std::string name = "stadium/area" + std::to_string(i % 17) + "/set" + std::to_string(i % 5) + "/board_" +
                               std::to_string(i) + kinds[i % 6];
            // Every sixth name is replaced whole: file 7 becomes config/7/camera7.cml, while file
            // 8 stays stadium/area8/set3/board_8.bin.
            if (i % 6 == 1) name = "config/" + std::to_string(i) + "/camera" + std::to_string(i) + ".cml";
            names.push_back(name);
            // Sizes run from 1 to 300 bytes and then start again: file 299 has 300 bytes, file 300
            // has one.
            WriteText(root / "src" / name, std::string(std::size_t(i % 300 + 1), char('a' + i % 26)));
        }
        // 10,000 nodes: 2,000 players of an element, two attributes and two
        // value children.
        std::string xml = "<SQUADS>";
        for (int i = 0; i < 2000; ++i)
            xml += "<PLAYER ID=\"" + std::to_string(i) + "\" POS=\"" + std::to_string(i % 11) + "\"><NAME>Player " +
                   std::to_string(i) + "</NAME><RATING>" + std::to_string(40 + i % 60) + ".5</RATING></PLAYER>";
        xml += "</SQUADS>";
        WriteText(root / "big.xml", xml);
        names.push_back("stats/squads.cml");
        fs::create_directories(root / "src/stats");
        fs::create_directories(root / "host");
        // The XML is compiled first because the packer takes the src folder as it finds it. The
        // source text lies outside that folder and so stays out of the pack.
        if (!Run("cmlc", {"-o", (root / "src/stats/squads.cml").string(), (root / "big.xml").string()})) return;
        if (!Run("mkpak", {"--checksums", (root / "src").string(), (root / "disc/KOBROOT/pack_ee.pak").string()}))
            return;
        // The folders are set before the modules are registered and the file system is started,
        // and the pack is opened last.
        GetHostConfig().discDir = (root / "disc").string();
        GetHostConfig().hostDir = (root / "host").string();
        IopPackModuleRegister();
        IopStreamModuleRegister();
        if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                               nullptr) != 0)
            return;
        ok = OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
    }
    ~Disc() {
        // The error code form keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

// Built on first use and shared by the three benchmarks. A disc that could not be made is not
// tried again; each benchmark then reports an error.
Disc& TheDisc() {
    static Disc disc;
    return disc;
}

void BM_OpenPack2000Files(benchmark::State& state) {
    Disc& disc = TheDisc();
    if (!disc.ok) return state.SkipWithError("the benchmark disc could not be made");
    // The constructor has opened this pack already, so each pass measures opening it again.
    for (auto _ : state) benchmark::DoNotOptimize(OpenPackFile("\\KOBROOT\\pack_ee.pak"));
}
BENCHMARK(BM_OpenPack2000Files)->Unit(benchmark::kMillisecond);

void BM_ResolveEveryName(benchmark::State& state) {
    Disc& disc = TheDisc();
    if (!disc.ok) return state.SkipWithError("the benchmark disc could not be made");
    std::int64_t resolved = 0;
    for (auto _ : state) {
        for (const std::string& name : disc.names) {
            // A missing name ends the benchmark at once, so the rate never includes failed
            // lookups.
            if (!PackFindFile(name.c_str())) return state.SkipWithError(("not found: " + name).c_str());
            ++resolved;
        }
    }
    state.counters["names/s"] = benchmark::Counter(double(resolved), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResolveEveryName)->Unit(benchmark::kMicrosecond);

void BM_LoadAndReadLargeCml(benchmark::State& state) {
    Disc& disc = TheDisc();
    if (!disc.ok) return state.SkipWithError("the benchmark disc could not be made");
    std::int64_t nodes = 0;
    for (auto _ : state) {
        // The name asked for ends in .xml, while the pack holds the compiled stats/squads.cml. The
        // file object is made afresh in each pass, so loading and release are measured along with
        // the reading.
        XmlFile file("stats/squads.xml");
        XmlNode* root = file.RootNode();
        if (!root) return state.SkipWithError("the large file did not load");
        ++nodes;
        float sum = 0;
        for (XmlNode* player = root->FirstChild(); player; player = player->NextSibling()) {
            sum += float(player->GetAttribute("id")->AttributeIntValue());
            sum += float(player->GetAttribute("pos")->AttributeIntValue());
            benchmark::DoNotOptimize(player->SelectSingleNode("NAME")->NodeValue());
            sum += player->SelectSingleNode("RATING")->NodeFloatValue();
            // A player counts as five nodes: the element, two attributes and two value children.
            // With the root that makes 10,001 a pass.
            nodes += 5;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadAndReadLargeCml)->Unit(benchmark::kMillisecond);

}  // namespace
