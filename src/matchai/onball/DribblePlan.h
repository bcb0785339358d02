// Dribble directions for the ball-user brain: a short reach (3.6 m just
// ahead of the ball) kept away from what lies behind the player, from the
// line straight at the goal's centre and from the opponents who can get to
// it; the brain makes one beat-player option per proposal.
#pragma once

#include "matchai/onball/PlayPlan.h"

class BallUserBrain;

class DribblePlan : public PlayPlanBase {
public:
    static constexpr int kMaxProposals = 2;

    explicit DribblePlan(BallUserBrain* owner);
    ~DribblePlan() override;

    void Build() override;
    void MakeProposals() override;
    Vec4 GetTarget() const override { return reach.centre; }
    float ReachScale(const AiPlayer* player) const override;
    // The memory's scratch block for the player, else its estimate 0.3 s
    // ahead.
    void Prepare(AiPlayer* player, Vec4& position, Vec4& velocity) override;

    void SetUpOrigin();
    void BlockBehind();
    void BlockStraightAtGoal();
    void BlockNearOpponents();
    void DestroyProposals();

    int ProposalCount() const { return proposalCount; }
    PlanProposal* GetProposal(int index) const
    {
        return index >= 0 && index < proposalCount ? proposals[index] : nullptr;
    }

    BallUserBrain* brain = nullptr;
    Vec4 target{0.0f, 0.0f, 0.0f, 1.0f};
    PlanProposal* proposals[kMaxProposals] = {};
    int proposalCount = 0;
    float dribbleAngle = 0.0f;
};
