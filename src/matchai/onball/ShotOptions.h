// The shot as an option of the computer ball user: a normal shot (kind 1)
// or a lob (kind 2) at an aim point in the goal, rated by the shot group's
// criteria (how far, how much of the goal mouth is open, how wide the open
// gap is, the angle, the keeper's advance, the tactics) times its kind's
// group (distance against the shooter's accuracy, the keeper's advance).
//
// Inputs this game chooses where the design leaves them open:
// - the distance criteria's parameter is the shooter's KickPower;
// - the keeper's advance counts from difficulty 1 up; without it the kind
//   criteria 1 to 4 read the shooter's ability 13.
#pragma once

#include "match/AngleInterval.h"
#include "matchai/onball/BallUserOption.h"

class ShotOption : public BallUserOption {
public:
    static constexpr int kCriteria = 6;

    // kind 1 or 2; the goal mouth seen from the ball-use point, the open
    // gap chosen in it and the aim point.
    ShotOption(BallUserBrain* owner, int shotKind, const AngleInterval& goalMouth, const AngleInterval& open,
               const Vec4& aim);

    RatingCurve* const* GetCriteria() const override;
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;
    Vec4 GetTargetPoint() const override { return target; }
    void ComputeReward() override;
    void ComputeRisk() override;
    float GetFactorA() override { return ms_CategoryImportance; }
    float GetFactorB() override;

    // The keeper's advance (0 at difficulty 0): how far his attributes let
    // the shooter's run take him on.
    float KeeperAdvance() const;
    bool HasKeeperAdvance() const;
    float GoalDistance() const;

    static void LoadShot(const XmlNode* group);
    static void LoadNormal(const XmlNode* group);
    static void LoadLob(const XmlNode* group);
    static RatingCurve* ms_Shot[kCriteria];
    static RatingCurve* ms_Normal[kCriteria];
    static RatingCurve* ms_Lob[kCriteria];
    static float ms_CategoryImportance;
    static float ms_DefaultRisk;
    static float ms_NormalImportance;
    static float ms_LobImportance;

    AngleInterval goalMouth;
    AngleInterval openInterval;
    Vec4 target;
    // Which group the criteria come from while rating: 0 the shot's, 1 the
    // kind's.
    int stage = 0;
};
