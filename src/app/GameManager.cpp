#include "app/GameManager.h"

#include "app/Main.h"
#include "online/QandrimexClients.h"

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
    if (bits == m_State) return;
    m_PreviousState = m_State;
    m_RequestedState = bits;
    m_ChangePending = 1;
}

void GameManager::Update() {
    // The pause, replay and restart inputs come with the match tasks.
    if (m_ChangePending) {
        std::uint32_t old = m_State;
        m_State = m_RequestedState;
        m_ChangePending = 0;
        // Every task of a match process is a Task: only those are appended.
        ForEachTask([&](TaskBase* task) { static_cast<Task*>(task)->OnGameStateChange(m_State, old); });
    }
    UpdateAll();
}

void GameManager::PostFrame() {}
