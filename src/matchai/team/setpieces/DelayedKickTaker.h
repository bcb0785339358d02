// The taker of a throw-in or goal kick: he takes his time before the
// computer's kick, which is his restart's own.
#pragma once

#include "matchai/team/setpieces/PrRestartTaker.h"

class PrDelayedKickTaker : public PrSetPieceTaker {
public:
    // The computer kicks once the role is this old.
    static constexpr float kThinkDelay = 4.5f;

    explicit PrDelayedKickTaker(AiCharacter* owner) : PrSetPieceTaker(owner) {}
    // Phase 2 lets the input go; otherwise the aim, the brain and readiness
    // and, once the role is older than kThinkDelay and he may kick,
    // DecideDelayedKick, tried each frame until one starts (the pass to the
    // nearest team-mate after kFallbackDelay).
    void Update() override;
    // The restart's kick; 1 when it started (phase 1 then).
    virtual int DecideDelayedKick() = 0;
    // The human's timeout and a taker without icons play the restart's
    // own kick too.
    int DecideComputerKick() override { return DecideDelayedKick(); }
};
