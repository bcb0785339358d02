// A player kicked the ball while a team-mate stood in an offside position.
// The offside waits until one of the players who stood offside is involved
// in play (he receives the ball, or goes for it), and is then given against
// his team unless he was level within the tolerance.
#pragma once

#include "match/AiIncident.h"
#include "match/AiVector.h"

class AiOffsideIncident : public AiIncident {
public:
    // A player offside at the kick: how far beyond the line, and where.
    struct Record {
        AiPlayer* player;
        float margin;
        Vec4 position;
    };
    static constexpr float kTolerance = 0.2f;

    explicit AiOffsideIncident(int kickingTeam);
    ~AiOffsideIncident() override;

    // Records every team-mate of the kicker who stands offside now; dropped
    // when there is none, or when a set-piece taker kicked a goal kick,
    // corner or throw-in.
    int CheckAdmissible() override;
    // Finds the involved player (see the cpp); accepted beyond the
    // tolerance.
    int Assess() override;
    // The random delay while the ball was touched less than 2 s ago.
    float GetDelay() const override;
    // A free kick for the defending side behind a dead ball.
    void Execute() override;
    // Executed only.
    void Report(int dropped) override;

    // The record of the player, null when he was not offside at the kick.
    const Record* FindRecord(const AiPlayer* player) const;

    int teamIndex;
    AiVector<Record> records;
    int involved = -1;  // index into records
    float randomDelay = 0.0f;
    int kickWasShot = 0;
    float lastTouchTime = -9e20f;
    float createdTime = 0.0f;
};
