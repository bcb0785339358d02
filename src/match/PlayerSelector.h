// The chooser of the player each human pad of a team controls: a candidate
// entry per player and, per pad, the times of its last switches.
//
// This first version keeps the candidate list and resets the scores and
// switch times; the automatic switching comes with the player selector.
#pragma once

#include "match/AiVector.h"

class AiPlayer;
class AiTeam;

class PlayerSelector {
public:
    static constexpr int kPads = 8;

    explicit PlayerSelector(AiTeam* owner) : team(owner) {}

    // Every team role's entry: scores and per-pad switch times back to 0.
    void Reset();
    // One candidate per player of the team.
    void RebuildCandidates();
    // The per-frame automatic switching (none yet).
    void Update() {}
    // The player who should receive a human pad now; none yet.
    AiPlayer* SwitchPlayer() { return nullptr; }

    AiTeam* team;
    AiVector<AiPlayer*> candidates;
    float switchTimes[kPads] = {};
    int resets = 0;
};
