// The goal kick. The kicking side's keeper takes it from the front corner of
// his goal area; until the kick nobody stands in the kicking side's penalty
// area, and a player in the ball's half cannot step within half a metre of
// it. The computer kicks long towards the opponents' goal.
#pragma once

#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/DelayedKickTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"

class PitchPenaltyArea;

class TrGoalKick : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRGOALKICK;
    // Placements inside the area go this far in front of its line.
    static constexpr float kOutsideArea = 0.2f;
    // The stick stops a step this far outside the area.
    static constexpr float kStepMargin = 0.5f;

    explicit TrGoalKick(AiTeam* owner);

    // The base entry; the kicking side chooses its taker.
    void Enter() override;
    // The taker his role until the ball is played, everybody else the keeper
    // role or the goal kick's generic role.
    int ChoosePlayerRole(AiPlayer* player) override;
    int GetTakerRoleId() const override { return AiClassId::PRGOALKICKTAKER; }
    int GetGenericRoleId() const override { return AiClassId::PRGOALKICK; }
    // A goal kick has no set positions.
    int GetSlotPosition(const AiPlayer* player, Vec4& out) override
    {
        (void)player;
        (void)out;
        return 0;
    }
    // Before the ball is played a player in the ball's half stops half a
    // metre outside the kicking side's penalty area.
    int FilterStickMovement(AiPlayer* player, Vec4& direction, float* length) override;
    // On the pitch and, with adjust, out of the kicking side's penalty area.
    int ClampPosition(Vec4& position, int adjust) override;
    // The keeper when he can take it, else the first listed player who can.
    void ChooseTaker() override;

    // The kicking side's penalty area, null without a pitch.
    const PitchPenaltyArea* KickingArea() const;
    // The step limit on the target point (the player's position plus his
    // step) against an area line at |x| = front and half-width half.
    // Answers whether the point moved.
    static bool LimitStep(Vec4& target, float front, float half);
};

// The keeper (or whoever takes it): stands at his run-up point and kicks
// towards the opponents' goal.
class PrGoalKickTaker : public PrDelayedKickTaker {
public:
    static constexpr int kClassId = AiClassId::PRGOALKICKTAKER;
    // The run-up's turn off the line to the centre spot and its spread
    // (radians), its distance and the distance's spread (metres).
    static constexpr float kRunUpTurn = 0.6109f;
    static constexpr float kSpread = 0.17453f;
    static constexpr float kRunUpDistance = 3.5f;
    static constexpr float kRunUpExtra = 2.0f;
    // The placing motion's stand variant.
    static constexpr int kRunUpVariant = 13;

    explicit PrGoalKickTaker(AiCharacter* owner);
    // The run-up point, then the base entry, which sends him there.
    void Enter() override;
    Vec4 GetOwnerTargetPosition() override { return runUp; }
    // Only the goal kick's team role.
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    void PlaceForKick() override;
    PaPass* MakeAirPass() override;
    int DecideDelayedKick() override { return KickTowardsGoal(); }
    // For a pad: the arrow first.
    void OnReady() override;
    // The icon owner: fit, onside team-mates; the goal kick's zones; the
    // base icons' near-player rating; the arrow starts towards the
    // attacked goal.
    int IsPlayerTargetable(const AiPlayer* player) override { return IsFitAndOnside(player); }
    void FillZones(SetPieceTargetIconSet& set) override;
    float RateIconPlayer(const AiPlayer* player) override { return RateNearModelPlayer(player); }
    void GetInitialAim(Vec4& direction, Vec4& second) override;

    // The point he runs up from.
    Vec4 ChooseRunUp();
    // The kick towards the attacked goal, turned by up to 10 degrees either
    // way; answers 1 when it started (phase 1 then).
    int KickTowardsGoal();

    Vec4 runUp{0.0f, 0.0f, 0.0f, 1.0f};
    // The direction of the computer's kick, once chosen.
    Vec4 kickDirection{0.0f, 0.0f, 0.0f, 0.0f};
};

// Everybody else at a goal kick may leave for open play at once.
class PrGoalKick : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRGOALKICK;
    explicit PrGoalKick(AiCharacter* owner) : PrSetPiece(owner) { SetClass(kClassId); }
};
