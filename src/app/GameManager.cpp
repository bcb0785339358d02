#include "app/GameManager.h"

#include "app/Main.h"
#include "online/QandrimexClients.h"
#include "render/IPUManager.h"

GameManager::GameManager()
    : m_State(GAMESTATE_PLAY), m_PreviousState(0), m_ChangePending(0), m_RequestedState(0), m_Restart(0) {
    gMatchPlayTime = 0;
}

GameManager::~GameManager() {
    m_State = 0;
    DeleteAll();
    QandrimexClients::DiscardAllClients();
}

void GameManager::RequestState(std::uint32_t bits) {
    IPUManager::Reset();
    // replays: a request for 2 with fewer than 2 recorded frames does nothing.
    if (bits != m_State) {
        m_PreviousState = m_State;
        m_RequestedState = bits;
        m_ChangePending = 1;
    }
    // controllers: the newly pressed and released words of all eight
    // cleared, so that the input that caused the change is not seen again.
}

void GameManager::Update() {
    // 1.-3. The crowd's event inputs, the restart and the pause and replay
    //       inputs come with the match.
    // 4.
    if (m_ChangePending) {
        std::uint32_t old = m_State;
        m_State = m_RequestedState;
        m_ChangePending = 0;
        // Only Tasks are appended to a match process.
        ForEachTask([&](TaskBase* task) { static_cast<Task*>(task)->OnGameStateChange(m_State, old); });
    }
    // 5. (The render graphs, skinned models and animation frame come with
    //    the match.)
    UpdateAll();
    // 6. The frame's draw list comes with the renderer.
}

void GameManager::PostFrame() {}
