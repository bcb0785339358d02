#include "app/Main.h"
#include "app/StaticInitialisers.h"
#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "platform/host/HostConfig.h"
#include "render/ResourceTypes.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/kernel/Kernel.h"
#include "support/PackDamage.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the relaunch was asked to run. The hook throws so that the program
// (which never returns from its start) comes back to the test.
struct Relaunch {
    std::string path;
    std::vector<std::string> argv;
};
Relaunch s_Relaunch;
struct Relaunched {};

void RecordExec(const char* path, int argc, char** argv) {
    s_Relaunch.path = path;
    s_Relaunch.argv.assign(argv, argv + argc);
    throw Relaunched{};
}

void Capture(const char* text, std::size_t length, void* user) {
    static_cast<std::string*>(user)->append(text, length);
}

// Runs the game binary's entry with a command line; returns the debug output
// and the number of main-loop frames (clock ticks) it ran.
std::string RunGame(std::vector<std::string> args, std::uint32_t* frames) {
    // Built now, so that the run's own (second) pass leaves the clock alone.
    RunStaticInitialisers();
    std::uint32_t ticks = Clock::m_Instance.GetFrameCount();
    const char* disc = std::getenv("GAME_DISC_DIR");
    args.insert(args.begin() + 1, {"--headless", "--disc", disc ? disc : "."});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string debug;
    s_Relaunch = Relaunch{};
    KvoExecHook previousHook = kvoSetExecHook(&RecordExec);
    kvoSetDebugSink(&Capture, &debug);
    bool relaunched = false;
    try {
        GameMain(static_cast<int>(args.size()), argv.data());
    } catch (const Relaunched&) {
        relaunched = true;
    }
    kvoSetDebugSink(nullptr, nullptr);
    kvoSetExecHook(previousHook);
    GetHostConfig() = HostConfig{};  // no frame limit left for other tests
    EXPECT_TRUE(relaunched);
    *frames = Clock::m_Instance.GetFrameCount() - ticks;
    return debug;
}

// The boot movie's sound goes through the sound driver's mix into --wav: a
// whole WAV file, a vertical blank 3,840 bytes, the movie's sound in it and
// silence before it.
void ExpectBootMovieSound(const std::string& wav) {
    std::vector<std::uint8_t> w(64u << 20);
    std::FILE* f = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    w.resize(std::fread(w.data(), 1, w.size(), f));
    std::fclose(f);
    ASSERT_GT(w.size(), 44u);
    auto u32 = [&](std::size_t at) { return w[at] | w[at + 1] << 8 | w[at + 2] << 16 | std::uint32_t(w[at + 3]) << 24; };
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), w.size() - 8);
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(40), w.size() - 44);
    EXPECT_EQ((w.size() - 44) % 3840, 0u);
    // The sound starts with the movie, after the silent intro pages, and
    // is loud enough to hear.
    std::size_t first = 0;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t at = 44; at + 1 < w.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(w[at] | w[at + 1] << 8);
        if (sample != 0 && first == 0) first = at;
        if (first != 0 && at - first < 48000 * 4 * 5) {
            sum += double(sample) * sample;
            ++count;
        }
        if (first != 0 && at - first >= 48000 * 4 * 5) break;
    }
    ASSERT_NE(first, 0u) << "the WAV is silent";
    EXPECT_GT((first - 44) / 3840, 50u);
    EXPECT_GT(std::sqrt(sum / double(count)), 300.0);
}

TEST(HeadlessBoot, RunsFramesThenQuitsThroughTheLauncher) {
    std::uint32_t frames = 0;
    testsupport::TempDir dir;
    const std::string wav = dir.Path("boot.wav");
    std::string debug = RunGame({"game", "--frames", "5", "--wav", wav, "--", "1", "2", "0", "30", "5"}, &frames);
    kvoSoundOutputCloseWav();
    EXPECT_EQ(frames, 5u);
    // The movie plays in the start-up, before the main loop's frames.
    ExpectBootMovieSound(wav);
    EXPECT_EQ(s_Relaunch.path, "cdrom0:\\QDOR_DD\\QDOR_DD.ELF;1");
    EXPECT_EQ(s_Relaunch.argv, (std::vector<std::string>{"game", "1", "2", "0", "30", "5"}));
    EXPECT_NE(debug.find("Exception Handler not enabled\n"), std::string::npos);
    // Every start-up step is named, in order.
    std::size_t at = 0;
    for (int step = 1; step <= 33; ++step) {
        const std::string line = "main: start-up step " + std::to_string(step) + ": ";
        std::size_t found = debug.find(line, at);
        EXPECT_NE(found, std::string::npos) << line;
        if (found != std::string::npos) at = found;
    }
    EXPECT_NE(debug.find("main: start-up step 3: resource registries\n"), std::string::npos);
    // Step 3's registries exist, empty; step 17's handlers hear the match.
    ASSERT_NE(BmpResourceType::m_pInstance, nullptr);
    ASSERT_NE(ActResourceType::m_pInstance, nullptr);
    ASSERT_NE(RunStreamFileManager::m_pInstance, nullptr);
    EXPECT_EQ(BmpResourceType::m_pInstance->Count() + ActResourceType::m_pInstance->Count() +
                  RunStreamFileManager::m_pInstance->Count(),
              0);
    for (const HandlerList* list : {&gEventManager.m_BallControlEvents, &gEventManager.m_KickEvents,
                                    &gEventManager.m_TackleEvents, &gEventManager.m_PlayerStateEvents,
                                    &gEventManager.m_StopEvents})
        EXPECT_EQ(list->GetCount(), 1);
    // The side list: the pads' vibration and the walla's goals.
    EXPECT_EQ(gEventManager.m_SideEvents.GetCount(), 2);
}

TEST(HeadlessBoot, ModeOneEndsRightAfterTheIntro) {
    std::uint32_t frames = 0;
    RunGame({"game", "--", "0", "0", "1", "30", "0"}, &frames);
    EXPECT_EQ(frames, 0u);  // no frame of the main loop
    EXPECT_EQ(s_Relaunch.path, "cdrom0:\\QDOR_DD\\QDOR_DD.ELF;1");
    EXPECT_EQ(s_Relaunch.argv, (std::vector<std::string>{"game", "0", "0", "1", "30", "0"}));
}

TEST(HeadlessBoot, HelpAndUnknownOptionsEndAtOnce) {
    char help[] = "--help";
    char bogus[] = "--no-such-option";
    char name[] = "game";
    char* helpArgv[] = {name, help, nullptr};
    char* bogusArgv[] = {name, bogus, nullptr};
    EXPECT_EQ(GameMain(2, helpArgv), 0);
    EXPECT_EQ(GameMain(2, bogusArgv), 2);
}

// A disc whose pack index is damaged: the game names the bad entry and ends
// with status 1 (the program itself, run as a player runs it).
TEST(HeadlessBoot, ADamagedPackIndexEndsWithStatusOne) {
    testsupport::TempDir dir;
    for (const auto& [name, data] : testsupport::DamagePackFiles()) dir.Write("src/" + name, data);
    ASSERT_TRUE(testsupport::RunToolOk("mkpak", {dir.Path("src"), dir.Path("disc/KOBROOT/pack_ee.pak")}));
    dir.Write("disc/SKU.TXT", testsupport::ReadFile(testsupport::DiscDir() + "/SKU.TXT"));
    dir.MakeDir("disc/KOBROOT/MODULES");
    std::vector<std::uint8_t> pak = dir.Read("disc/KOBROOT/pack_ee.pak");
    const testsupport::PackIndexDamage damage = testsupport::PackIndexDamages()[0];  // keys out of order
    damage.apply(pak, testsupport::PackIndexOf(pak));
    dir.Write("disc/KOBROOT/pack_ee.pak", pak);
    testsupport::ToolResult r = testsupport::RunTool("../game", {"--headless", "--disc", dir.Path("disc"), "--frames", "5"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(damage.said), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("cannot be read"), std::string::npos) << r.output;
}

}  // namespace
