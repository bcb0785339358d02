#include "app/FrontEndManager.h"
#include "app/GameManager.h"
#include "app/ProgramManager.h"
#include "app/SoundTask.h"
#include "app/StaticInitialisers.h"
#include "menuframework/Menu.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProgramManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunStaticInitialisers();
        m_SavedLimit = gInactivityLimit;
        gInactivityLimit = 1000;
        gInactivityQuit = 0;
        kvoSetDebugSink(&Capture, &m_Debug);
    }
    void TearDown() override {
        kvoSetDebugSink(nullptr, nullptr);
        gInactivityLimit = m_SavedLimit;
        gInactivityQuit = 0;
    }
    static void Capture(const char* text, std::size_t length, void* user) {
        static_cast<std::string*>(user)->append(text, length);
    }

    // The processes of the list, in order, by kind.
    static std::vector<std::string> Kinds(ProgramManager& manager) {
        std::vector<std::string> kinds;
        manager.ForEachTask([&](TaskBase* task) {
            if (task == manager.m_pSoundTask)
                kinds.push_back("sound");
            else if (task == manager.m_pFrontEnd)
                kinds.push_back("frontend");
            else if (task == manager.m_pMatch)
                kinds.push_back("match");
            else
                kinds.push_back("other");
        });
        return kinds;
    }

    std::string m_Debug;
    std::uint16_t m_SavedLimit = 0;
};

TEST_F(ProgramManagerTest, FirstUpdateBuildsTheSoundTaskFirst) {
    ProgramManager manager;
    EXPECT_EQ(manager.m_State, PROGRAM_NONE);
    EXPECT_EQ(manager.GetCount(), 0u);
    manager.Update();
    EXPECT_EQ(Kinds(manager), (std::vector<std::string>{"sound"}));
    EXPECT_EQ(m_Debug, "SoundTask::SoundTask\n");

    manager.m_Request = PROGRAM_FRONT_END;
    manager.Update();
    EXPECT_EQ(manager.m_State, PROGRAM_FRONT_END);
    EXPECT_EQ(manager.m_Request, PROGRAM_NONE);
    EXPECT_EQ(Kinds(manager), (std::vector<std::string>{"sound", "frontend"}));
}

TEST_F(ProgramManagerTest, FrontEndIsReplacedNeverDoubled) {
    ProgramManager manager;
    manager.m_Request = PROGRAM_REBUILD_FRONT_END;  // with no front end: builds one
    manager.Update();
    FrontEndManager* first = manager.m_pFrontEnd;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager.m_State, PROGRAM_REBUILD_FRONT_END);

    // A front-end request while a front end exists replaces it.
    manager.m_Request = PROGRAM_FRONT_END;
    manager.Update();
    EXPECT_EQ(Kinds(manager), (std::vector<std::string>{"sound", "frontend"}));

    manager.m_Request = PROGRAM_REBUILD_FRONT_END;
    manager.Update();
    EXPECT_EQ(Kinds(manager), (std::vector<std::string>{"sound", "frontend"}));
}

TEST_F(ProgramManagerTest, MatchReplacesTheFrontEnd) {
    ProgramManager manager;
    manager.m_Request = PROGRAM_FRONT_END;
    manager.Update();
    manager.m_Request = PROGRAM_MATCH;
    manager.Update();
    EXPECT_EQ(manager.m_pFrontEnd, nullptr);
    ASSERT_NE(manager.m_pMatch, nullptr);
    EXPECT_EQ(manager.m_pMatch->GetState(), GAMESTATE_PLAY);
    EXPECT_EQ(Kinds(manager), (std::vector<std::string>{"sound", "match"}));
}

TEST_F(ProgramManagerTest, IdleFrontEndRaisesTheInactivityExitAtTheLimit) {
    ProgramManager manager;
    manager.m_Request = PROGRAM_FRONT_END;
    gInactivityLimit = 3;
    std::uint32_t before = Menu::ms_InactivityFrames;
    Menu::ms_InactivityFrames = 0;
    manager.Update();
    manager.Update();
    EXPECT_EQ(gInactivityQuit, 0);
    manager.Update();
    EXPECT_EQ(gInactivityQuit, 1);
    Menu::ms_InactivityFrames = before;
}

TEST_F(ProgramManagerTest, ZeroLimitQuitsAtTheFirstFrontEndFrame) {
    ProgramManager manager;
    manager.m_Request = PROGRAM_FRONT_END;
    gInactivityLimit = 0;
    manager.Update();
    EXPECT_EQ(gInactivityQuit, 1);
}

}  // namespace
