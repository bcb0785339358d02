// The player roles of the cut-scene states: each footballer eases off from
// his running, then walks calmly to a target that the concrete role
// chooses, and stands facing the ball once he is there. The period roles
// are here too: the line-up at the start of a period (PRSTARTOFPERIOD), the
// walk off at the end of a period and before the match (PRENDOFPERIOD) and
// the walk off at the end of the match (PRENDOFMATCH).
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"

class PrCutscene : public AiPlayerRole {
public:
    static constexpr float kNever = 9e20f;
    static constexpr float kArrival = 4.0f;
    static constexpr float kTurnStep = 0.1745f;  // 10 degrees

    explicit PrCutscene(AiCharacter* owner);

    void Enter() override;
    // Phase A (easing off) until settled, then phase B (walking).
    void Update() override;
    // A human cannot steer during a cut-scene.
    int UpdateControlled() override { return 0; }
    // Only while the player runs no action of his own.
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    int ShouldHoldBall() override { return 0; }
    // He keeps this role under another cut-scene team role.
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // Sets the target and the speed factor (and may change the start delay
    // or the towards point).
    virtual void ChooseCutsceneTarget() = 0;

    // The two phases of the walk (public for the tests).
    void EaseOff();
    void Walk(bool forced);

    Vec4 ballSeen{0.0f, 0.0f, 0.0f, 1.0f};
    float startDelay = 0.0f;
    float speedFactor = 0.15f;
    int actorSlot = -1;
    Vec4 towards{kNever, 0.0f, 0.0f, 1.0f};
    int walkStarted = 0;
    int settled = 0;
    Vec4 walkTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 firstPoint{0.0f, 0.0f, 0.0f, 1.0f};

protected:
    AiPlayer* Player() const;
    // 0.4 when a draw in [0, DecisionMaking) exceeds the threshold, else
    // 0.15.
    float JogOrWalk(float threshold) const;
    // The whole frames the role has been active.
    long ActiveFrames() const;
};

class PrStartOfPeriod : public PrCutscene {
public:
    static constexpr int kClassId = AiClassId::PRSTARTOFPERIOD;
    explicit PrStartOfPeriod(AiCharacter* owner);
    // Half-time recovery, then the player is placed on his kick-off line and
    // stays there (start delay never).
    void Enter() override;
    void ChooseCutsceneTarget() override {}

    // The distance of the player's kick-off line from the centre: by his
    // formation line 30, 20, 10, else 0; a keeper 45.
    static float LineDistance(int line, bool keeper);
};

class PrEndOfPeriod : public PrCutscene {
public:
    static constexpr int kClassId = AiClassId::PRENDOFPERIOD;
    explicit PrEndOfPeriod(AiCharacter* owner);
    // Half time or the end of the match: the tunnel; before a shoot-out a
    // point around the centre spot; before extra time his line in his half.
    void ChooseCutsceneTarget() override;
};

class PrEndOfMatch : public PrCutscene {
public:
    static constexpr int kClassId = AiClassId::PRENDOFMATCH;
    explicit PrEndOfMatch(AiCharacter* owner);
    // The walk until the end-of-match cut-scene plays (or none runs); then
    // every player below x 80 is sent out of view.
    void Update() override;
    // The tunnel.
    void ChooseCutsceneTarget() override;
};
