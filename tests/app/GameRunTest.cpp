// The game run headless on the demo disc through the application state
// machine: the idle front end ends at the inactivity limit, and the debug
// hook takes the program into a match and out of it.
#include "app/FrontEndManager.h"
#include "app/GameManager.h"
#include "app/Main.h"
#include "app/ProgramManager.h"
#include "app/StaticInitialisers.h"
#include "foundation/Clock.h"
#include "foundation/DllManager.h"
#include "foundation/VBlank.h"
#include "gamedata/MatchData.h"
#include "menuframework/Menu.h"
#include "people/skinned/SkinnedFrame.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/View.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> s_RelaunchArgv;
struct Relaunched {};

void RecordExec(const char*, int argc, char** argv) {
    s_RelaunchArgv.assign(argv, argv + argc);
    throw Relaunched{};
}

void Capture(const char* text, std::size_t length, void* user) {
    static_cast<std::string*>(user)->append(text, length);
}

// Ends what an earlier run in this process left, so that the start-up asks
// for a new front end.
void ResetProgram() {
    gProgramManager.DeleteMatch();
    if (FrontEndManager* frontEnd = gProgramManager.m_pFrontEnd) {
        gProgramManager.Remove(frontEnd);
        delete frontEnd;
        gProgramManager.m_pFrontEnd = nullptr;
    }
    DllManager::UnloadMenusModule();
    // Leaving a match ends the program with the transition call-back on.
    while (IsVBlankCallbackRegistered(1, &View::FlipOnVBlank)) RemoveVBlankCallback(1, &View::FlipOnVBlank);
    gProgramManager.m_State = PROGRAM_NONE;
    gProgramManager.m_Request = PROGRAM_NONE;
    gInactivityQuit = 0;
    Menu::ms_InactivityFrames = 0;
    // The relaunch replaces the process: the meshes the skinned managers
    // keep for the run go with it.
    SkinnedManagers::Destroy();
}

// Runs the game's entry until it relaunches the launcher; returns the debug
// output and the main-loop frames it ran.
std::string RunGame(std::vector<std::string> args, std::uint32_t* frames) {
    RunStaticInitialisers();
    ResetProgram();
    // A run with --minutes-per-half sets the match length; later tests get it back.
    const std::uint8_t minutesPerHalf = gMatchData.m_MinutesPerHalf;
    const std::uint32_t ticks = Clock::m_Instance.GetFrameCount();
    const char* disc = std::getenv("GAME_DISC_DIR");
    args.insert(args.begin() + 1, {"--headless", "--disc", disc ? disc : "."});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string debug;
    s_RelaunchArgv.clear();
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
    GetHostConfig() = HostConfig{};
    EXPECT_TRUE(relaunched);
    *frames = Clock::m_Instance.GetFrameCount() - ticks;
    ResetProgram();
    gMatchData.m_MinutesPerHalf = minutesPerHalf;
    return debug;
}

// The lines appear in this order (others may come between them).
void ExpectInOrder(const std::string& debug, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = debug.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" missing after offset " << at << " in:\n" << debug;
        at = found + line.size();
    }
}

TEST(GameRun, TheIdleFrontEndEndsAtTheDefaultInactivityLimit) {
    std::uint32_t frames = 0;
    const std::string debug = RunGame({"game"}, &frames);
    EXPECT_EQ(frames, 30u * 50u);  // the launcher's default of 30 seconds
    ExpectInOrder(debug, {"ProgramManager: front end\n", "Menu: 1500 frames without input"});
    EXPECT_EQ(debug.find("ProgramManager: match"), std::string::npos);
    EXPECT_EQ(s_RelaunchArgv, (std::vector<std::string>{"game", "0", "0", "0", "30", "0"}));
}

// A suite of its own, so that CTest runs it beside the idle front end. The
// match's cut-scenes end at once and it plays no replays (the runner's tests
// play both): the whole drawn match stays affordable under the sanitizers.
TEST(GameRunDebugHook, PlaysAMatchAndLeavingItEndsTheProgram) {
    std::uint32_t frames = 0;
    const std::string debug =
        RunGame({"game", "--debug-match", "10", "--minutes-per-half", "1", "--cutscenes", "0", "--replays", "0"}, &frames);
    ExpectInOrder(debug, {"ProgramManager: front end\n", "MainMenu: debug hook: a match after 10 frames\n",
                          "Match set-up: home ", "ProgramManager: match\n", "AiTask::AiTask\n",
                          "GameManager: debug hook: leaving the match 2 s after its end\n", "Profile: save: ",
                          "ProgramManager: leaving the match\n", "Match summary: frames ",
                          " blocks 0 state GSENDOFMATCH digest "});
    // Ten front-end frames, the match to two seconds after its end; the
    // next frame ends the program.
    const std::size_t at = debug.find("Match summary: frames ");
    ASSERT_NE(at, std::string::npos);
    const unsigned long matchFrames = std::stoul(debug.substr(at + 22));
    // One minute a half: about 6,000 frames of play and breaks, some more
    // while the referee waits to end a half of live play (three would take
    // 18,000).
    EXPECT_GT(matchFrames, 100u);
    EXPECT_LT(matchFrames, 12000u);
    EXPECT_EQ(frames, 10u + matchFrames);
    EXPECT_EQ(debug.find("frames without input"), std::string::npos);
    EXPECT_EQ(s_RelaunchArgv, (std::vector<std::string>{"game", "0", "0", "0", "30", "0"}));
}

}  // namespace
