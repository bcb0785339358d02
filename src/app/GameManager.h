// The match process: holds the game-state bits and carries out requested
// changes at the start of its update, so that every task hears of a change
// in list order and already runs under the new bits in that frame.
//
// This is the frame of the match process only: loading the match and
// building its tasks come with the match itself.
#pragma once

#include "app/TaskProcess.h"

#include <cstdint>

class GameManager : public TaskProcess {
public:
    GameManager();
    ~GameManager() override;

    void Update() override;

    // A match process holds Tasks only: every one hears the state changes.
    bool Append(Task* task) { return TaskProcess::Append(task); }

    // Asks for a change of game state, carried out at the next update; a
    // request for the current state changes nothing.
    void RequestState(std::uint32_t bits);

    // The main loop's hook after the clock tick.
    void PostFrame();

    std::uint32_t GetState() const { return m_State; }

    std::uint32_t m_State;          // game-state bits, 1 after construction
    std::uint32_t m_PreviousState;  // the state when the last change was requested
    int m_ChangePending;
    std::uint32_t m_RequestedState;
    int m_Restart;  // set by the challenge result screen to play the match again
};
