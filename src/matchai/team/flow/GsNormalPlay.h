// Open play: the teams' roles follow possession, and every ball event
// re-plans the chase for the ball.
#pragma once

#include "match/AiBehaviourBases.h"

class GsNormalPlay : public AiGameState {
public:
    static constexpr int kClassId = AiClassId::GSNORMALPLAY;

    explicit GsNormalPlay(AiGame* owner);
    // A throw-in taken back into the pitch: the queued motions of every
    // player but the thrower are cancelled.
    void Update() override;
    // The team with the ball attacks, the other defends; with the ball loose
    // the first role flips (any other first role: the team keeps its role,
    // null).
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    // A control still to come clears the chase; otherwise the tackle system
    // hears of the possession change and the chase re-plans.
    void UpdateWorld(void* word) override;
    // The ball's possessor, else its holder.
    AiCharacter* GetFocusCharacter() override;
};

// A new normal play with the match-start settings' option; null when it
// cannot be made.
AiGameState* MakeNormalPlay(AiGame* game);
