// Two roles other machinery hands a player for a while: the runner
// (PRRUNNER), an attacker off the ball making the run his attacking
// movement chose, and the effect role (PREFFECT), held while the ball chase
// drives the player to the ball.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "matchai/onball/TeamMateAvoid.h"

class PrRunner : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRRUNNER;
    explicit PrRunner(AiCharacter* owner);

    void Enter() override;
    void Exit() override;
    // A human-controlled runner goes back to his team role's choice.
    int UpdateControlled() override;
    // Think.
    void Update() override;
    // The motion ended: code 0 records the stop. (also: RequestIdleMotion)
    int OnMotionPlanEnded(int code) override;
    // (also: MayLeave)
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    // (also: AcceptsTeamRole)
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    void SetUpRun();
    void StartRunMotion();
    void ClampTarget();
    bool IsRunning() const { return standingSince >= -0.00001f && standingSince <= 0.00001f; }

    float standingSince = 0.0f;
    TeamMateAvoid avoid;
    Vec4 runTarget{0.0f, 0.0f, 0.0f, 1.0f};

private:
    // The avoidance on the player's destination; a refresh when it acts.
    void RefreshIfAvoiding();
};

class PrEffect : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PREFFECT;
    explicit PrEffect(AiCharacter* owner);

    int UpdateControlled() override { return 1; }
    // (also: OnPadAttached)
    void RebindInput() override;
    // (also: RequestIdleMotion)
    int OnMotionPlanEnded(int code) override;
    // (also: MayLeave)
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    // (also: MayBeReplacedBy)
    int AllowsRoleChange(int classId) override;
    // (also: AcceptsTeamRole)
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // The chase let the player go.
    void ClearChaseLink();

    int chaseLink = 0;
    // The answer of the last release on a pad's attachment.
    int lastRelease = 0;

private:
    void ReleaseFromChase();
};
