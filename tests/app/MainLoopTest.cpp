#include "app/GameManager.h"
#include "presentation/replay/ReplayBuffer.h"
#include "app/Main.h"
#include "app/ProgramManager.h"
#include "app/StaticInitialisers.h"
#include "menuframework/Menu.h"
#include "foundation/Clock.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "render/frame/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        kvoSetVBlankMode(KvoVBlankMode::Stepped);
        GetHostConfig().frames = -1;
        RunStaticInitialisers();
        // A front end left by another test must not end the program.
        m_SavedLimit = gInactivityLimit;
        gInactivityLimit = 0xFFFF;
        Menu::ms_InactivityFrames = 0;
        gInactivityQuit = 0;
    }
    void TearDown() override {
        gInactivityLimit = m_SavedLimit;
        // Leave no match behind: the state machine would end the program on
        // the next front-end request.
        gProgramManager.DeleteMatch();
        gProgramManager.m_State = PROGRAM_NONE;
    }

    std::uint16_t m_SavedLimit = 0;
};

TEST_F(MainLoop, EveryFrameWaitsFlipsAndTicks) {
    // A frame that comes late does not wait (blanks stepped since the last
    // frame count for it); from the next one on each frame waits one blank.
    RunMainLoopFrame();
    std::uint32_t frames = Clock::m_Instance.GetFrameCount();
    std::uint32_t flips = View::m_instance.m_Flips;
    std::uint64_t blanks = kvoVBlankCount();
    RunMainLoopFrame();
    RunMainLoopFrame();
    EXPECT_EQ(Clock::m_Instance.GetFrameCount(), frames + 2);
    EXPECT_EQ(View::m_instance.m_Flips, flips + 2);
    EXPECT_EQ(kvoVBlankCount(), blanks + 2);
}

TEST_F(MainLoop, MatchPlayTimeStandsStillWhenPausedOrInInstantReplay) {
    gProgramManager.m_Request = PROGRAM_MATCH;
    RunMainLoopFrame();
    GameManager* match = gProgramManager.m_pMatch;
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(gMatchPlayTime, 0x1000u);  // reset by the new match, then one frame of play

    struct Step {
        std::uint32_t state;
        std::uint32_t advance;
    };
    const Step steps[] = {
        {GAMESTATE_PAUSED, 0},
        {GAMESTATE_PLAY, 0x1000},
        {GAMESTATE_INSTANT_REPLAY, 0},
        {GAMESTATE_AUTO_REPLAY, 0x1000},
        {GAMESTATE_NETWORK_CLIENT, 0x1000},
        {GAMESTATE_NETWORK_CLIENT_IDLE, 0x1000},
        {GAMESTATE_NETWORK_WAIT, 0x1000},
        {GAMESTATE_PAUSED, 0},
    };
    for (const Step& step : steps) {
        // An instant replay needs two recorded frames (the kick-off that is
        // about to restart play keeps starting the record afresh).
        if (step.state == GAMESTATE_INSTANT_REPLAY) {
            match->GetReplayBuffer()->RecordFrame();
            match->GetReplayBuffer()->RecordFrame();
        }
        match->RequestState(step.state);
        std::uint32_t before = gMatchPlayTime;
        RunMainLoopFrame();  // the change is carried out inside the frame
        EXPECT_EQ(match->GetState(), step.state);
        EXPECT_EQ(gMatchPlayTime - before, step.advance) << "state " << step.state;
    }
}

// The module loads handed to the pack file system, in their order, with
// the USB driver's argument block, each retried until it loads.
TEST(IopModules, LoadedInOrderAndRetriedUntilTheyLoad) {
    kvoIopClearLog();
    kvoIopFailNextAttempts(2);
    EXPECT_GE(LoadBaseIopModules(), 0);
    EXPECT_GE(LoadStreamIopModules(), 0);

    std::vector<KvoIopLogEntry> log = kvoIopLog();
    ASSERT_EQ(log.size(), 12u);
    EXPECT_FALSE(log[0].succeeded);
    EXPECT_FALSE(log[1].succeeded);
    std::vector<std::string> loaded;
    for (const KvoIopLogEntry& entry : log) {
        EXPECT_EQ(entry.kind, KvoIopLogEntry::Load);
        if (entry.succeeded) loaded.push_back(entry.path);
    }
    EXPECT_EQ(log[0].path, "cdrom0:\\KOBROOT\\MODULES\\SIO2MAN.IRX;1");
    EXPECT_EQ(loaded, (std::vector<std::string>{
                          "cdrom0:\\KOBROOT\\MODULES\\SIO2MAN.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\MTAPMAN.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\MCMAN.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\MCSERV.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\PADMAN.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\LIBSD.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\SDRDRV.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\USBD.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\CDVDSTM.IRX;1",
                          "cdrom0:\\KOBROOT\\MODULES\\STREAM.IRX;1",
                      }));
    const char usbd[] = "dev=5\0ed=32\0gtd=64\0itd=64\0ioreq=128\0conf=512\0hub=1\0port=8\0reportd=0";
    const KvoIopLogEntry& usbdEntry = log[9];
    ASSERT_EQ(usbdEntry.path, "cdrom0:\\KOBROOT\\MODULES\\USBD.IRX;1");
    EXPECT_EQ(usbdEntry.args, std::vector<std::uint8_t>(usbd, usbd + sizeof usbd));
    EXPECT_EQ(usbdEntry.args.size(), 68u);
    for (const KvoIopLogEntry& entry : log) {
        if (entry.path != usbdEntry.path) {
            EXPECT_TRUE(entry.args.empty()) << entry.path;
        }
    }
}

// A module that never loads stops the start-up with a message instead of
// retrying for ever.
TEST(IopModulesDeathTest, AModuleThatNeverLoadsEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kvoIopFailNextAttempts(1 << 30);
            LoadStreamIopModules();
        },
        ::testing::ExitedWithCode(1), "STREAM.IRX;1 did not load after 1000 tries");
}

}  // namespace
