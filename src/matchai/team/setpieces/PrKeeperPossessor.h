// The goalkeeper's role while he holds the ball in his hands
// (PRKEEPERPOSSESSOR): he settles, walks out in front of his goal and, under
// computer control, kicks the ball out; a human throws it ("THROWOUT"),
// drops it to his feet ("DROPTOFEET") or punts it with the team's power
// meter ("PUNT").
#pragma once

#include "matchai/onball/PrPossessor.h"

class InputTrigger;
class PaPass;

class PrKeeperPossessor : public PrPossessor {
public:
    static constexpr int kClassId = AiClassId::PRKEEPERPOSSESSOR;
    // Hold states.
    enum { kFarOut = 0, kWalkFar = 1, kFromCross = 2, kNearSpot = 3, kSettled = 4 };
    // Under computer control the ball goes after this long at the latest;
    // a human's releases wait this long first.
    static constexpr float kKickOutSeconds = 10.0f;
    // The walk with the ball after the catch: metres away from goal, and the
    // least distance inside his goal line where it ends.
    static constexpr float kHoldWalk = 2.5f;
    static constexpr float kHoldInside = 2.0f;
    static constexpr float kHumanWait = 0.5f;
    // The power meter's full time (seconds).
    static constexpr float kMeterFull = 1.0f;
    // The human inputs.
    enum Input { kThrowOut = 0, kDropToFeet = 1, kPunt = 2 };

    explicit PrKeeperPossessor(AiCharacter* owner);

    // The hold state on taking the ball: 0 far out of the area, 2 from a
    // cross, 3 near the penalty spot, else 1 or 2 by the roll (0 gives 1).
    static int HoldStateFor(bool farOut, bool fromCross, bool nearSpot, int roll);

    void Enter() override;
    void Exit() override;
    // (also: UpdateHuman)
    int UpdateControlled() override;
    // (also: Think)
    void Update() override;
    // Keeping the ball (event 1) changes nothing.
    void OnPossessionChange(int gained) override;
    void RegisterInputEvents(InputBinding* binding) override;
    // The hold check: any open-play team role keeps him holding; when play
    // stops (a dead ball or a cut-scene) he lets the ball go once he has
    // held it a second, unless a save of his still runs.
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    // A human input of the kind (trigger stage: 1 press, 2 short press,
    // 4 long press, 8 held, 16 release); true when a release started.
    bool OnHumanInput(int input, int kind);
    // The computer's clearance: a long kick away from his goal.
    bool ReleaseByKick();
    // Makes, sets up and starts a keeper pass; false (nothing left behind)
    // when it cannot be set up.
    bool Release(bool air, float minRange, float maxRange, float power, int style, const Vec4& target, bool toPoint);

    int releaseStarted = 0;
    int humanPending = 0;
    int holdState = kFromCross;
    int autoRelease = 0;

private:
    void KeepBallInHands();
    bool MayReleaseForHuman() const;
    // The point in front of his goal he walks to while settling.
    void WalkOut();
    // The target of a throw: the team-mate within 5 to 30 m with the most
    // room from the opponents, else 20 m straight up the pitch.
    Vec4 ThrowTarget() const;
    float AttackSign() const;
};
