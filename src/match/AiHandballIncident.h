// The ball contacts the referee judges: a player handling the ball, and an
// opponent touching a goalkeeper's kick too soon after it.
#pragma once

#include "match/AiIncident.h"

class AiHandballIncident : public AiPlayerIncident {
public:
    static constexpr float kDelay = 0.75f;

    AiHandballIncident(AiPlayer* other, AiPlayer* handler);

    // Dropped while the ball is out of play; else only while fouls are
    // judged.
    int CheckAdmissible() override;
    // One in five goes unseen.
    int Assess() override;
    float GetDelay() const override { return kDelay; }
    int DecideCard() override;
    int GetEventKind() const override { return 6; }

    // The card for the handler's state: in his own penalty area or as a
    // keeper a booking (none when booked); elsewhere by strictness.
    static int CardFor(int inOwnAreaOrKeeper, int strictness, int discipline);
};

class AiKeeperKickIncident : public AiPlayerIncident {
public:
    static constexpr float kDelay = 0.75f;

    AiKeeperKickIncident(AiPlayer* other, AiPlayer* toucher);

    int CheckAdmissible() override;
    // Accepted at once.
    int Assess() override { return kGoOn; }
    float GetDelay() const override { return kDelay; }
    // No card; no advantage either.
    int DecideCard() override;
    int GetEventKind() const override { return 8; }
};
