/*
 * Checks when a task runs and in what order a process handles its tasks. Tasks that write their
 * name and event into a shared log are appended to a plain process or a match process, and the
 * whole log is compared, so an extra call fails as surely as a missing one. A requested state
 * waits for the next update, which first switches the tasks affected and then updates the active
 * ones. A process deletes the tasks it still holds, so the log has to outlive it.
 */
#include "app/GameManager.h"
#include "app/ProgramManager.h"
#include "app/Task.h"
#include "app/TaskProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A task that writes what happens to it into a shared log.
class LoggingTask : public Task {
public:
    // The bits give the state at construction and the mask the states in which the task is active.
    LoggingTask(Log* log, const char* name, std::uint32_t bits, std::uint32_t mask)
        : Task(bits, mask), m_pLog(log), m_Name(name) {}
    ~LoggingTask() override { m_pLog->push_back(m_Name + ":delete"); }
    void Update() override { m_pLog->push_back(m_Name + ":update"); }
    void Activate() override {
        m_pLog->push_back(m_Name + ":activate");
        // The base call changes the active flag. Without it the switch would be logged but the
        // task would still not be updated.
        Task::Activate();
    }
    void Deactivate() override {
        m_pLog->push_back(m_Name + ":deactivate");
        Task::Deactivate();
    }

private:
    // Not owned. The destructor still writes to it, so it must outlive the task.
    Log* m_pLog;
    std::string m_Name;
};

TEST(Task, MaskDecidesTheActiveFlagAtConstruction) {
    Log log;
    LoggingTask all(&log, "all", GAMESTATE_PLAY, TASK_ALL_STATES);
    LoggingTask play(&log, "play", GAMESTATE_PLAY, GAMESTATE_PLAY | GAMESTATE_NETWORK_CLIENT);
    LoggingTask paused(&log, "paused", GAMESTATE_PLAY, GAMESTATE_PAUSED);
    EXPECT_EQ(all.m_Active, 1);
    EXPECT_EQ(play.m_Active, 1);
    EXPECT_EQ(paused.m_Active, 0);
    EXPECT_TRUE(log.empty());
}

TEST(Task, AllStatesTaskNeverChanges) {
    Log log;
    LoggingTask all(&log, "all", GAMESTATE_PLAY, TASK_ALL_STATES);
    std::uint32_t old = GAMESTATE_PLAY;
    // Walks through the seven single-bit states 1, 2, 4 up to 64, passing the one before as the
    // old state.
    for (std::uint32_t bits = 1; bits <= 64; bits <<= 1) {
        all.OnGameStateChange(bits, old);
        old = bits;
        EXPECT_EQ(all.m_Active, 1);
    }
    EXPECT_TRUE(log.empty());
}

TEST(TaskProcess, UpdatesActiveTasksInListOrderAndDeletesInListOrder) {
    Log log;
    {
        TaskProcess process;
        EXPECT_EQ(process.m_Active, 1);
        ASSERT_TRUE(process.Append(new LoggingTask(&log, "a", 1, 1)));
        ASSERT_TRUE(process.Append(new LoggingTask(&log, "b", 1, 64)));  // built inactive
        ASSERT_TRUE(process.Append(new LoggingTask(&log, "c", 1, TASK_ALL_STATES)));
        EXPECT_EQ(process.GetCount(), 3u);
        process.Update();
        EXPECT_EQ(log, (Log{"a:update", "c:update"}));

        log.clear();
        process.Deactivate();
        process.Activate();
        // Both calls reach every task whatever its flag, so the inactive "b" is logged too.
        EXPECT_EQ(log, (Log{"a:deactivate", "b:deactivate", "c:deactivate", "a:activate", "b:activate",
                            "c:activate"}));
        log.clear();
    }
    EXPECT_EQ(log, (Log{"a:delete", "b:delete", "c:delete"}));
}

TEST(TaskProcess, EmptyProcessUpdatesNothing) {
    TaskProcess process;
    process.Update();
    process.DeleteAll();
    EXPECT_EQ(process.GetCount(), 0u);
}

TEST(TaskProcess, RemoveTakesATaskOutWithoutDeletingIt) {
    Log log;
    TaskProcess process;
    LoggingTask* a = new LoggingTask(&log, "a", 1, 1);
    process.Append(a);
    process.Append(new LoggingTask(&log, "b", 1, 1));
    EXPECT_TRUE(process.Remove(a));
    EXPECT_FALSE(process.Remove(a));
    EXPECT_EQ(process.GetCount(), 1u);
    process.Update();
    EXPECT_EQ(log, (Log{"b:update"}));
    // Remove hands ownership back, so the test has to delete the task itself.
    delete a;
}

// Builds a match process with none of its own tasks.
class NoMatchSteps : public ProgramServices {
public:
    // With this step empty, the logs hold only the tasks the fixture appends.
    void BuildMatchStep(GameManager&, int) override {}
};

// A match process whose tasks log their state changes and updates.
class GameStateChange : public ::testing::Test {
protected:
    void SetUp() override {
        m_pManager = new GameManager(&m_Services);
        m_pManager->Append(new LoggingTask(&m_Log, "play1", GAMESTATE_PLAY, GAMESTATE_PLAY));
        m_pManager->Append(new LoggingTask(&m_Log, "pause1", GAMESTATE_PLAY, GAMESTATE_PAUSED));
        m_pManager->Append(new LoggingTask(&m_Log, "always", GAMESTATE_PLAY, TASK_ALL_STATES));
        m_pManager->Append(new LoggingTask(&m_Log, "play2", GAMESTATE_PLAY, GAMESTATE_PLAY));
        m_pManager->Append(new LoggingTask(&m_Log, "pause2", GAMESTATE_PLAY, GAMESTATE_PAUSED));
    }
    // Deletes the tasks while m_Log still exists, as their destructors write to it.
    void TearDown() override { delete m_pManager; }

    NoMatchSteps m_Services;
    GameManager* m_pManager = nullptr;
    Log m_Log;
};

TEST_F(GameStateChange, SameStateIsNoChange) {
    EXPECT_EQ(m_pManager->GetState(), GAMESTATE_PLAY);
    m_pManager->RequestState(GAMESTATE_PLAY);
    EXPECT_EQ(m_pManager->m_ChangePending, 0);
    m_pManager->Update();
    EXPECT_EQ(m_Log, (Log{"play1:update", "always:update", "play2:update"}));
}

TEST_F(GameStateChange, PauseSwapsTasksInListOrderInTheSameFrame) {
    m_pManager->RequestState(GAMESTATE_PAUSED);
    EXPECT_EQ(m_pManager->GetState(), GAMESTATE_PLAY);  // carried out at the next update
    EXPECT_EQ(m_pManager->m_PreviousState, GAMESTATE_PLAY);
    m_pManager->Update();
    EXPECT_EQ(m_pManager->GetState(), GAMESTATE_PAUSED);
    EXPECT_EQ(m_pManager->m_ChangePending, 0);
    // One pass over the list switches tasks both ways, so "pause1" starts before "play2" stops.
    // Updates begin only after that pass, and the new tasks already run in this frame.
    EXPECT_EQ(m_Log, (Log{"play1:deactivate", "pause1:activate", "play2:deactivate", "pause2:activate",
                          "pause1:update", "always:update", "pause2:update"}));

    m_Log.clear();
    m_pManager->RequestState(GAMESTATE_PLAY);
    m_pManager->Update();
    EXPECT_EQ(m_Log, (Log{"play1:activate", "pause1:deactivate", "play2:activate", "pause2:deactivate",
                          "play1:update", "always:update", "play2:update"}));
}

TEST_F(GameStateChange, LaterRequestBeforeTheUpdateReplacesTheFirst) {
    m_pManager->RequestState(GAMESTATE_INSTANT_REPLAY);
    // Only one request is kept, so the replay state is never entered.
    m_pManager->RequestState(GAMESTATE_PAUSED);
    m_pManager->Update();
    EXPECT_EQ(m_pManager->GetState(), GAMESTATE_PAUSED);
}

}  // namespace
