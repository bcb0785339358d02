// The player role of the dead ball: every player walks calmly to a place
// that suits the coming restart (the taker to the ball, attackers and
// defenders in front of the goal at a corner, the keeper to his goal-kick
// spot...) and stands facing the ball there. During a change of taker the
// two takers swap places and everybody else stays put.
#pragma once

#include "matchai/team/flow/PrCutscene.h"

inline constexpr WalkPace kDeadBallPace{0.5f, 1.2f, 0.5f, 1.2f, 0.4f, 1.5f};

class PrDeadBall : public AiPlayerRole, public CalmWalk {
public:
    static constexpr int kClassId = AiClassId::PRDEADBALL;
    // The old taker walks off this far turned from the line to the new one.
    static constexpr float kSwapTurn = 0.1745f;

    explicit PrDeadBall(AiCharacter* owner);

    void Enter() override;
    // The calm walk; nothing at the match-start dead ball.
    void Update() override;
    int UpdateControlled() override { return 0; }
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    int ShouldHoldBall() override { return 0; }
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // He stands turned towards the ball seen.
    int OnMotionPlanEnded(int flag) override;

    // The target for the pending restart (public for the tests).
    void ChooseTarget(int restartId);
    // The two takers of a taker change swap places.
    void SwapTakers(class GsDeadBall* deadBall);

private:
    AiPlayer* Player() const;
    void CornerTarget();
    void FreeKickTarget();
    void PenaltyTarget();
    void ShootoutTarget();
    void GoalKickTarget();
    void ThrowInTarget();
};
