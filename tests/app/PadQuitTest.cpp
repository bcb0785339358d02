// Start and Select held together on controller 1 or 2 end the program from
// the main loop, through Quit; the pads come from a pads script.
#include "app/Main.h"
#include "app/StaticInitialisers.h"
#include "foundation/Clock.h"
#include "foundation/Controller.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/PadHost.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Relaunched {};

void ThrowOnExec(const char*, int, char**) { throw Relaunched{}; }

void Discard(const char*, std::size_t, void*) {}

// Runs the game headless over a pads script with a frame limit; returns the
// main-loop frames it ran before it relaunched the launcher.
std::uint32_t RunWithPads(const std::string& script, int frameLimit) {
    testsupport::TempDir dir;
    std::string pads = dir.Write("pads.txt", script);
    RunStaticInitialisers();
    std::uint32_t ticks = Clock::m_Instance.GetFrameCount();
    std::string disc = testsupport::DiscDir();
    std::vector<std::string> args = {"game", "--headless", "--disc", disc, "--pads", pads, "--frames",
                                     std::to_string(frameLimit), "--", "0", "0", "0", "600", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    KvoExecHook previousHook = kvoSetExecHook(&ThrowOnExec);
    kvoSetDebugSink(&Discard, nullptr);
    bool relaunched = false;
    try {
        GameMain(static_cast<int>(args.size()), argv.data());
    } catch (const Relaunched&) {
        relaunched = true;
    }
    kvoSetDebugSink(nullptr, nullptr);
    kvoSetExecHook(previousHook);
    GetHostConfig() = HostConfig{};
    EXPECT_TRUE(relaunched);
    // A detached device keeps its last buttons, and the script's source would
    // go on holding them: start the next run, or test, clean.
    for (int i = 0; i < ControllerTable::kDevices; ++i)
        if (PadDevice* device = gController[i]) device->Clear();
    PadHostSetSource(nullptr);
    return Clock::m_Instance.GetFrameCount() - ticks;
}

TEST(PadQuit, StartAndSelectOnControllerOneOrTwoEndTheProgram) {
    struct Case {
        const char* what;
        const char* script;
        bool quits;
    };
    // Held from the first blank: the main loop sees them in its first frames.
    const Case cases[] = {
        {"controller 1", "pad 0 0 pressure\nhold 0 0 START SELECT\n", true},
        {"controller 2", "multitap 0 on\npad 0 1 digital\nhold 0 1 SELECT START\n", true},
        {"controller 3", "multitap 0 on\npad 0 2 analog\nhold 0 2 START SELECT\n", false},
        {"one each", "pad 0 0 analog\nhold 0 0 START\nmultitap 0 on\npad 0 1 analog\nhold 0 1 SELECT\n", false},
        {"controller 5", "pad 1 0 analog\nhold 1 0 START SELECT\n", false},
    };
    const int limit = 60;
    for (const Case& c : cases) {
        std::uint32_t frames = RunWithPads(c.script, limit);
        if (c.quits) {
            EXPECT_LT(frames, 10u) << c.what;
        } else {
            EXPECT_EQ(frames, static_cast<std::uint32_t>(limit)) << c.what;
        }
    }
}

}  // namespace
