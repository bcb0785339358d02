// A team's marking table: which opponent each of its players marks.
//
// This first version binds the table to the players it marks and assigns
// nobody.
#pragma once

#include "match/AiVector.h"

#include <cstddef>

class AiPlayer;
class AiTeam;

class TeamMarking {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    explicit TeamMarking(AiTeam* owner) : team(owner) {}

    // The table follows the opponents' players again.
    void BindPlayers(AiTeam* opponents);
    // The per-frame step.
    void Update() {}
    // Every player's marking and the table start again (the defending and
    // set-piece team roles' entry).
    void Restart()
    {
        defensiveAssist = false;
        ++restarts;
    }
    // The defending team role ends.
    void Exit() { defensiveAssist = false; }
    // A human asks for (or lets go of) a team-mate's help on the ball
    // holder.
    void SetDefensiveAssist(bool on) { defensiveAssist = on; }

    AiTeam* team;
    AiVector<AiPlayer*> marked;
    bool defensiveAssist = false;
    int restarts = 0;
};

// The pass a team has in flight, and its receiver.
//
// This first version follows no pass.
class TeamPassTracker {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // A character touched the ball.
    void Update(class AiCharacter* toucher) { (void)toucher; }
    void Clear(int flag)
    {
        (void)flag;
        trackedReceiver = nullptr;
        trackedIndex = -1;
    }

    AiPlayer* trackedReceiver = nullptr;
    int trackedIndex = -1;
};
