// Pass plans: where a pass to a receiver can go. The receiver's reach is
// stretched along the pass, cut to the passer's window and the pitch, and
// the opponents' reach and passing lanes are taken out; an open-angle set
// seen from the kick point cuts the directions the ball cannot get through.
// Made by the ball-user brain for its running plan and by the pass actions;
// the set-piece pass plan serves the team AI's set-piece takers.
#pragma once

#include "matchai/onball/OpenAngleSet.h"
#include "matchai/onball/PlayPlan.h"
#include "match/SkillParam.h"

class BallUserBrain;
class PaPass;

class PassPlayPlan : public PlayPlan {
public:
    // The brain that owns the plan; null for a pass action's own plan.
    explicit PassPlayPlan(BallUserBrain* owner = nullptr);

    // For a pass action: its receiver, lofted unless it is a ground pass.
    void Init(AiPlayer* player, PaPass* action, float value);
    // The team AI's entry: Init, the aim, and with an action the travel
    // time and a refresh.
    void Evaluate(AiPlayer* player, PaPass* action, float value, const Vec4& aimDirection, float aimHalfWidth);
    // Kick point, range and target from the action (or the brain's memory),
    // then the plan started for the player with the look-ahead value.
    void StartFor(AiPlayer* player, int flag, float value);
    void SetKickPoint();
    // Limits the pass to half-width either side of the direction; pi less
    // one unit (3.1415925) means no limit.
    void SetAim(const Vec4& direction, float halfWidth);
    void TakeChance(int flag);
    bool PointsForward() const;
    // -1: the memory's own look-ahead; below 0.2 s: the player's distance to
    // the ball over 13 m/s, at least 0.2 s.
    void SetLookAhead(float value);
    virtual void SetPassHeight(int flag) { passHeightMode = flag != 0 ? 2 : 0; }
    virtual void Retarget(const Vec4& point, const Vec4* aimPoint, float value);
    Vec4 BestTarget();
    virtual Vec4 ClampTarget(const Vec4& point);
    bool InSavedReach(const Vec4& point) const;
    bool InKickRange(const Vec4& point) const;
    virtual bool SubjectAvailable() const;
    // The target a pass along the direction aims at.
    Vec4 AimPointForDirection(const Vec4& direction);
    // Pulls p forward to where the receiver can meet a lead pass; false
    // (p unchanged) when he cannot get there first.
    bool LeadPointFor(Vec4& p);
    // How far along the line from start the opponent can reach the runner's
    // path first (9e20 never).
    static float InterceptDistanceOnLine(const Vec4& start, const Vec4& opponent, const Vec4& direction,
                                         float runnerSpeed, float opponentSpeed);
    // Where the subject can meet the ball played to the point.
    Vec4 MeetPoint(const Vec4& point) const;
    Vec4 MeetingPlace(const Vec4& point, float lookAheadTime, float reaction, float time) const;

    // ---- plan slots
    void Build() override;
    void BuildCommon();
    void Refresh();
    void StartHook() override;
    float ReactionTime(const AiPlayer* player) const override;
    void SetUpPlayerReach(AiPlayer* player, const Vec4& position, const Vec4& velocity, float t, float f,
                          ReachCircle& out) override;
    void Prepare(AiPlayer* player, Vec4& position, Vec4& velocity) override;
    bool IsPlayerRelevant(const AiPlayer* player) const override;
    float ReachScale(const AiPlayer* player) const override;
    const AiPlayer* GetKicker() const override;
    PlanProposal* MakeProposal(const AngleInterval& arc, int kind, bool useComputedAngle, float marginDegrees) override;
    Vec4 PointAtAngle(float angle, int kind) override;
    void MakeReachProposals() override;
    PlanProposal* MakeLeadProposal(const AngleInterval& arc) override;

    // ---- build steps
    void PrepareFromAction();
    void LimitByPlayers();
    bool BlockArc(const AngleInterval& arc, float value);
    void ApplyBlockedArcs();
    void FillProposalArcs();
    void FirstWindowCut(const Vec4& point, const AngleInterval& window, const float range[2]);
    void CutByWindowA(const Vec4& point, const AngleInterval& window, const float range[2]);
    void CutByWindowB(const Vec4& point, const AngleInterval& window, const float range[2]);
    void CutByAllowedArc();
    void ThroughBallStep();
    PlanProposal* DirectProposal();
    PlanProposal* FallbackProposal();
    // 1 inside the max circle, 0 pulled back onto it, 2 no proposal.
    int CheckLeadReach(Vec4& point) const;

    // The receiver's reaction time: OffensivePositioning, 0.1 to 0.3 s.
    static SkillParam ms_ReactionTime;

    OpenAngleSet openAngles;
    BallUserBrain* brain = nullptr;
    float lookAhead = 0.0f;
    PaPass* passAction = nullptr;
    AngleInterval aimWindow = AngleInterval::Full();
    float aimRange[2] = {0.0f, 9e20f};
    Vec4 kickPoint{0.0f, 0.0f, 0.0f, 1.0f};
    AngleInterval allowedArc = AngleInterval::Full();
    ReachCircle savedReach;
    // Per team and player index: whether the player is considered; null
    // considers everyone.
    const std::uint8_t (*relevance)[11] = nullptr;

protected:
    bool ServesThroughPass() const;
    // Variant B of the window cut: through balls, lead and return passes.
    bool UsesRayCut() const;
    const AiPlayer* Passer() const;
    float AttackSign() const;
};

// The set-piece takers' pass plan: the common build alone, and only when
// the receiver is available.
class SetPiecePassPlan : public PassPlayPlan {
public:
    using PassPlayPlan::PassPlayPlan;

    void SetPassHeight(int flag) override { passHeightMode = flag != 0 ? 1 : -1; }
    void Build() override;
    void Retarget(const Vec4& point, const Vec4* aimPoint, float value) override;
    Vec4 ClampTarget(const Vec4& point) override
    {
        (void)point;
        return BestTarget();
    }
    bool SubjectAvailable() const override;
};
