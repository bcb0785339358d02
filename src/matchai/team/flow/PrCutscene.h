// The player roles of the cut-scene states: each footballer eases off from
// his running, then walks calmly to a target that the concrete role
// chooses, and stands facing the ball once he is there. The period roles
// are here too: the line-up at the start of a period (PRSTARTOFPERIOD), the
// walk off at the end of a period and before the match (PRENDOFPERIOD) and
// the walk off at the end of the match (PRENDOFMATCH).
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"

class AiPlayer;

// The pace of a calm walk: the pause after easing off (0.1 s + a draw in
// [0, range) x scale, once standing and once far from the ball), the
// locomotion factor while easing off from a run (the cap above it, else
// 0.15) and how near the target a player stands facing the ball.
struct WalkPace {
    float standRange;
    float standScale;
    float farRange;
    float farScale;
    float easeCap;
    float arrival;
};

// The two-phase walk of the stoppages' roles: phase A eases off from the
// player's running until he is settled, phase B walks him to his target,
// turning at most 10 degrees per update, and stands him facing the ball
// seen once he is there.
class CalmWalk {
public:
    static constexpr float kNever = 9e20f;
    static constexpr float kTurnStep = 0.1745f;  // 10 degrees

    // Where his running would take him, kept 2 m inside the pitch.
    void ChooseFirstPoint(AiPlayer* player);
    // Phase A until settled, then phase B once the start delay is over.
    void Step(AiPlayerRole& role, AiPlayer* player, const WalkPace& pace);
    void EaseOff(AiPlayerRole& role, AiPlayer* player, const WalkPace& pace);
    void Walk(AiPlayerRole& role, AiPlayer* player, const WalkPace& pace, bool forced);
    // 1 while the player's active behaviour is his role (he runs no action
    // of his own): only then may a walker leave for another team role.
    static int RunsNoOwnAction(const AiPlayer* player);

    Vec4 ballSeen{0.0f, 0.0f, 0.0f, 1.0f};
    float startDelay = 0.0f;
    float speedFactor = 0.15f;
    Vec4 towards{kNever, 0.0f, 0.0f, 1.0f};
    int walkStarted = 0;
    int settled = 0;
    Vec4 walkTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 firstPoint{0.0f, 0.0f, 0.0f, 1.0f};
};

// The player's DecisionMaking attribute (0 without attributes).
float DecisionMaking(const AiPlayer* player);
// The speed factor of an outfield player's calm walk: 0.4 when a draw in
// [0, DecisionMaking) exceeds 40, else 0.15 (always 0.15 for a keeper).
float CalmWalkSpeed(const AiPlayer* player);

inline constexpr WalkPace kCutscenePace{0.5f, 0.8f, 0.4f, 0.8f, 0.8f, 4.0f};

class PrCutscene : public AiPlayerRole, public CalmWalk {
public:
    static constexpr float kArrival = 4.0f;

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
    void EaseOff() { CalmWalk::EaseOff(*this, Player(), kCutscenePace); }
    void Walk(bool forced) { CalmWalk::Walk(*this, Player(), kCutscenePace, forced); }

    int actorSlot = -1;

protected:
    AiPlayer* Player() const;
    // 0.4 when a draw in [0, DecisionMaking) exceeds the threshold, else
    // 0.15.
    float JogOrWalk(float threshold) const;
};

// The whole frames the role has been active.
long ActiveFrames(const AiBehaviour& role);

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
