// Directions for an off-ball run of the attacking movement: the runner's
// reach is a fixed circle around him that shrinks as he runs, kept within
// a distance range of the reference player (the ball holder); team-mates
// take space of their own.
#pragma once

#include "matchai/onball/PlayPlan.h"

class RunPlayPlan : public PlayPlan {
public:
    // The reference player and the target at his feet; the runner's circle
    // 7.5 m around him.
    void StartRun(AiPlayer* reference, AiPlayer* runner, int flag);
    // The circle shrinks by the share of its radius the runner has covered
    // since the start; false when he has hardly moved, ran beyond it, or it
    // has shrunk away.
    bool ShrinkReach();
    // The follow-up: the shrunk circle, a new reference (when given), the
    // plan restarted with the aim (for a runner) and the mode.
    bool Continue(AiPlayer* reference, const Vec4& aimPoint, int mode);

    void Build() override;
    void StartHook() override;
    void SetUpRecordReach(PlanPlayerRecord& record) override;
    void SetPlayerRadius(const AiPlayer* player, ReachCircle& circle, float radius) override;
    float EndLimit(int sign) const override;
    const AiPlayer* GetKicker() const override { return runRef; }

    float runRadius = 7.5f;
    float runScale = 1.0f;
    AiPlayer* runRef = nullptr;

private:
    bool IsTeamMate(const AiPlayer* player) const;
};
