// The player roles of everybody but the taker at a restart: the generic
// role (stands on his place, re-positions now and then), the involved
// player of a routine (runs, attacks, stands or keeps a post), the marker
// of the defending side and the keeper.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"

class TrSetPiece;

class PrSetPiece : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRSETPIECE;
    // A target nearer than this (squared ground distance) to the present one
    // is not taken.
    static constexpr float kTolerance = 0.66f;
    // Idle players check their stand on every this-many-th frame.
    static constexpr int kStandCheckFrames = 20;

    explicit PrSetPiece(AiCharacter* owner);

    // Early in the restart: the player goes once to his own target, kept on
    // the pitch and clear of the other records.
    void Enter() override;
    // A human holds once the role is older than a frame.
    int UpdateControlled() override;
    // The computer's positioning.
    void Update() override;
    // The pad left: back to his own target.
    void ReleaseInput() override;
    int OnMotionPlanEnded(int flag) override;
    // The restart's team role answers the stick question.
    int GetStickDistance(const Vec4& direction, float* distance) override;
    // His formation's target.
    Vec4 GetOwnerTargetPosition() override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    // A varied target around his own target: 2 m (8 m once the ball is
    // played) either way, at least sqrt(3) m from where he stands when three
    // draws allow, on the pitch.
    Vec4 JitterPosition();
    // Steps 1 to 3 of the positioning: nothing before the team role has
    // run, the ordered move, the 20th-frame stand check. Answers 1 when the
    // frame's positioning is done.
    int PositionFirstSteps(float mustMoveSpeed);
    // The idle re-positioning: with weight w (percent a frame, after 2 s
    // since the last motion) a new jittered target, else one only when the
    // present target is off the pitch.
    void IdleReposition(int weight);
    // The re-positioning weight: 100 offside, else by phase (1 ready, 2
    // played, 0 otherwise).
    int RepositionWeight();
    // Walks to the point when it differs from his target by more than the
    // tolerance.
    void MoveTo(const Vec4& point, float speed);

    TrSetPiece* SetPieceRole() const;
    // The restart role's limits on where he stands (the pitch without one).
    int ClampTarget(Vec4& position, int adjust) const;
    int Phase() const;
    float TeamRoleTime() const;

    int mustMove = 0;
    int moving = 0;
};

class PrSetPeiceInvolved : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRSETPEICEINVOLVED;
    enum Mode { kNoMode = -1, kRun = 0, kRunOn = 1, kAttack = 2, kStand = 3, kPost = 4 };

    explicit PrSetPeiceInvolved(AiCharacter* owner);
    void Enter() override;
    void Update() override;
    int OnMotionPlanEnded(int flag) override;
    // His slot's position (varied by his positioning while he runs), else
    // his formation's target.
    Vec4 GetOwnerTargetPosition() override;

    // The runs give him a mode with a new target to go to.
    void SetRunMode(int m)
    {
        mode = m;
        newTarget = 1;
    }
    // The mode of a placing code.
    static int ModeOfPlacing(int placeCode);

    Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
    int mode = kNoMode;
    int newTarget = 0;
    float leaveTimer = -1.0f;
};

class PrSetPeiceMarker : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRSETPEICEMARKER;
    explicit PrSetPeiceMarker(AiCharacter* owner);
    // Takes his slot's mark in restart mode and stands on his marking
    // point facing the ball.
    void Enter() override;
    void Update() override;
    // A stand facing his mark (or his marking point).
    int OnMotionPlanEnded(int flag) override;
    // Only the defending side's restart role.
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    float leaveTimer = -1.0f;
};

class PrSetPeiceKeeper : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRSETPEICEKEEPER;
    explicit PrSetPeiceKeeper(AiCharacter* owner);
    // Early in the restart he is placed on his position facing the ball.
    void Enter() override;
    // A pad never moves him.
    int UpdateControlled() override { return 0; }
    void Update() override {}
    int OnMotionPlanEnded(int flag) override;
};
