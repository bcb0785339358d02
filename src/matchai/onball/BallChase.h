// The chase for a loose ball: which player of each team goes for it, and
// which one is the active chaser.
//
// This first version never runs a chase: its flag word stays 0, so the
// engine's frame never runs its update, and nobody is a chaser. It counts
// what the ball asks of it (starts, ends, players taking the ball).
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiCharacter;
class AiPlayer;

class BallChase {
public:
    static constexpr std::uint32_t kRunning = 1u << 1;

    // Makes the singleton on the match engine's heap (null without room).
    static BallChase* Create();
    static void Destroy();
    static BallChase* Instance() { return ms_pInstance; }

    // Slot 1: the per-frame update, run while kRunning is set.
    void Update() {}
    // Slot 2: back to no chase.
    void Reset();
    // Slot 5: the player is pushed aside and stops chasing.
    void ReleaseChaser(AiPlayer* player, int flag);
    // Start a chase for the loose ball, or refresh the running one.
    void StartOrRefresh();
    // The chase ends: nobody chases.
    void End();
    // The match flow's names for the calls above: every slot released (End),
    // a re-plan after a ball event (StartOrRefresh), and the player's slot
    // released, his role refreshed with the flag (ReleaseChaser).
    void Clear() { End(); }
    void OnBallEvent() { StartOrRefresh(); }
    void ReleasePlayer(AiPlayer* player, int refresh) { ReleaseChaser(player, refresh); }
    // The player takes the ball (firstTime: nobody owned its flight).
    void TakeBall(AiPlayer* player, int firstTime);

    // Whether the character takes part in either team's chase.
    static int IsParticipant(const AiCharacter* character);
    // The player of the active chase, null when none.
    static AiPlayer* GetActiveChaser();
    // The chasing player of that team, null when none.
    static AiPlayer* GetTeamChaser(int team);
    // The active chase's meeting point and its time; false (nothing
    // written) while nothing is chased.
    static bool GetActiveMeetingPoint(Vec4* point, float* time);
    // Whether the ball is in a state in which a ball user can act: not while
    // a running chase has the ball in its flight state 1.
    static bool CanBallUserAct();

    std::uint32_t flags = 0;
    AiPlayer* activeChaser = nullptr;
    AiPlayer* teamChasers[2] = {nullptr, nullptr};
    // Where and when the active chaser meets the ball.
    Vec4 meetingPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float meetingTime = 9e20f;
    float dueTime = 9e20f;
    // 1 while the chased ball is in a flight no ball user can play.
    int flightState = 0;
    // The earliest match time at which a chase may start (-9e20: at once).
    float startTime = -9e20f;
    int startCount = 0;
    int endCount = 0;
    int takeCount = 0;
    AiPlayer* lastTaker = nullptr;
    int lastTakeFirstTime = 0;

private:
    static BallChase* ms_pInstance;
};

// Six slots of a player and two times, made once per run.
class BallChaseTimingTable {
public:
    struct Slot {
        AiPlayer* player = nullptr;
        float times[2] = {0.0f, 0.0f};
    };
    static constexpr int kSlots = 6;

    static BallChaseTimingTable* Create();
    static void Destroy();
    static BallChaseTimingTable* Instance() { return ms_pInstance; }

    Slot slots[kSlots];

private:
    static BallChaseTimingTable* ms_pInstance;
};
