// The goalkeeper's receiving role (PRKEEPERRCV): the ball chase hands it to
// a keeper who goes for the loose ball. This first version runs as any
// receiver and never handles the ball.
#pragma once

#include "matchai/onball/PrReceiver.h"

class PrKeeperRcv : public PrReceiver {
public:
    static constexpr int kClassId = AiClassId::PRKEEPERRCV;

    explicit PrKeeperRcv(AiCharacter* owner);

    // Whether the keeper may take the ball in his hands now.
    bool MayHandleBall() const { return false; }
    // Whether he gave up the ball (the chase lets him go then).
    bool HasGivenUpBall() const { return false; }
};
