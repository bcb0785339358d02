// The default player roles: the outfield players' in defence and attack
// (PRDEFAULTDEF, PRDEFAULTATT). A default
// player walks to his formation target; an attacker may start a run, a
// defender tackles and marks first.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "matchai/onball/TeamMateAvoid.h"

class PrDefault : public AiPlayerRole {
public:
    explicit PrDefault(AiCharacter* owner);

    void Enter() override;
    // A human-controlled player gets no automatic movement.
    int UpdateControlled() override { return 1; }
    // Think: moves to the target while the move-now flag is set.
    void Update() override;
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
    Vec4 GetOwnerTargetPosition() override;
    // After a goal kick by the keeper, keeps the movement out of the
    // penalty area (enlarged by 0.5 m) in the ball's half. (also:
    // FilterStickMovement)
    int GetStickDistance(const Vec4& direction, float* distance) override;
    // Requests a move to the target, bent by the team-mate avoidance; nothing
    // when it lies within 1 m of the last target requested.
    virtual void MoveTo(const Vec4& target);

    // The goal-kick area rule on a wanted offset; true when the offset was
    // changed (written back as its length and unit direction).
    bool FilterOffset(Vec4& offset) const;
    // The player's formation target (his position while he has none).
    static Vec4 FormationTarget(const AiPlayer* player);
    // The speed factor and full-speed option of a move of d metres in the
    // avoidance state.
    static float MoveSpeedFactor(int avoidState, float d);
    // Whether the game is in a dead-ball or a cutscene state.
    static bool IsDeadBallOrCutscene();

    float lastRefreshTime = -1.0f;
    int moveNow = 1;
    Vec4 lastRequested{-9e20f, 0.0f, -9e20f, 1.0f};
    TeamMateAvoid avoid;

protected:
    // Whether the team may take the player from this role now (not while
    // the ball is loose in open play).
    int MayLeaveWhileLoose() const;
};

class PrDefaultDef : public PrDefault {
public:
    static constexpr int kClassId = AiClassId::PRDEFAULTDEF;
    explicit PrDefaultDef(AiCharacter* owner);

    void Enter() override;
    void Exit() override;
    // Think: tackle, mark or move.
    void Update() override;
    int AcceptsTeamRoleChange(const AiClassInfo*, float) override { return MayLeaveWhileLoose(); }
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // The defensive stance. (also: SetUpStickPlan, AcceptsStickPlan)
    void AdjustStickPlan(MotionUnit::CServerSidePlan* plan) override;
    int AcceptsRunningPlan(MotionUnit::CServerSidePlan* plan) override;
    void RegisterInputEvents(InputBinding* binding) override;

    // Whether the player takes the defensive stance on his way to the
    // target (decided once a frame).
    bool WantsStance(const Vec4& target);
    // A tackle button: starts the tackle action of the class; 1 when it
    // started.
    int OnTackleButton(int classId);
    // Whether the ball's state lets a press start a tackle: a ball user can
    // act, or the ball's latest touch is a control in its first touch.
    static bool BallAllowsTackle();
    // The time by which a remote pad's press is late, seconds (0 for a pad
    // of this console).
    static float PadTimeOffset(const AiPlayer* player);

    int stance = 0;
    float stanceTime = -1.0f;
    // 1: a press is accepted only during a collision response.
    int inputState = 0;
};

class PrDefaultAtt : public PrDefault {
public:
    static constexpr int kClassId = AiClassId::PRDEFAULTATT;
    explicit PrDefaultAtt(AiCharacter* owner);

    // Think: the refresh gate, a run, else the move.
    void Update() override;
    int AcceptsTeamRoleChange(const AiClassInfo*, float) override { return MayLeaveWhileLoose(); }
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // The refresh gate: true when the role recomputes this frame.
    bool RefreshGate();
};
