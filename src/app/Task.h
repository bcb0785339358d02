// Units of per-frame work. A task has an active flag and an Update; a match
// task also carries the set of game states in which it runs.
#pragma once

#include <cstdint>

// Game-state bits of a match process: exactly one is set at a time.
enum GameStateBits : std::uint32_t {
    GAMESTATE_PLAY = 1,
    GAMESTATE_INSTANT_REPLAY = 2,
    GAMESTATE_AUTO_REPLAY = 4,
    GAMESTATE_NETWORK_CLIENT = 8,
    GAMESTATE_NETWORK_CLIENT_IDLE = 16,  // set by the network game; the match engine does not run
    GAMESTATE_NETWORK_WAIT = 32,
    GAMESTATE_PAUSED = 64,  // paused, or the in-game menu is open
};

// Mask of a task that runs in every game state.
constexpr std::uint32_t TASK_ALL_STATES = 0xFFFFFFFFu;

class TaskBase {
public:
    explicit TaskBase(int active = 0) : m_Active(active) {}
    virtual ~TaskBase() = default;
    virtual void Update() {}
    virtual void Activate() { m_Active = 1; }
    virtual void Deactivate() { m_Active = 0; }

    bool IsActive() const { return m_Active != 0; }

    int m_Active;  // 0 or 1

    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;
};

class Task : public TaskBase {
public:
    // Active when the current game state meets the mask.
    Task(std::uint32_t currentBits, std::uint32_t mask)
        : TaskBase((currentBits & mask) != 0 ? 1 : 0), m_Mask(mask) {}

    // A change of game state: when the task's wish to run changes, its own
    // Activate or Deactivate runs (through the virtual slots, so the concrete
    // task starts or stops its work there). The old bits are for overrides.
    virtual void OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits);

    std::uint32_t m_Mask;
};
