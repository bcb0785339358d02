// The free kick: both sides' team role (how many players each commits, the
// defending side's wall, the step limiter that keeps defenders 9.144 m and
// attackers 4.572 m from the ball, the human's wall inputs and the
// computer's jump call) and its player roles: the taker (a direct shot or
// a pass), the wall member, the committed attacker, the marker and the
// keeper who stands off his line and shuffles with the wall.
#pragma once

#include "match/InputEventHandler.h"
#include "matchai/team/setpieces/FreeKickWall.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <cstdint>

struct InputTrigger;

class TrFreeKick : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRFREEKICK;
    static constexpr float kDefenderRadius = 9.144f;
    static constexpr float kAttackerRadius = 4.572f;
    // Strategy 4 is all-out attack.
    static constexpr int kAllOutAttack = 4;

    explicit TrFreeKick(AiTeam* owner);
    ~TrFreeKick() override;

    void Enter() override;
    void Exit() override;
    void Update() override;
    int SelectPlayerRole(AiPlayer* player) override;
    int GetTakerRoleId() const override { return AiClassId::PRFREEKICKTAKER; }
    int GetGenericRoleId() const override { return AiClassId::PRFREEKICK; }
    int GetRoutineRoleId() const override { return AiClassId::PRFREEKICKINVOLVED; }
    int FilterStickMovement(AiPlayer* player, Vec4& direction, float* length) override;
    Vec4 GetDefaultAim() override;
    void ChooseTaker() override;
    int WallCount() const override { return wall != nullptr ? wall->Size() : 0; }
    void UpdateSetUp() override;
    void UpdateTaking() override;
    void UpdateTaken() override;
    void OnBallPlayed() override;
    // "MOVEWALLLEFT", "MOVEWALLRIGHT" and "JUMP" after the team role's own.
    void RegisterRoleInputEvents(InputBinding* binding) override;

    // How many players a side commits: x the spot's distance into the
    // attacking half (metres), count the players wanted, inThird the players
    // in the side's attack (defence) third, missing the players it is short,
    // listed its players, wallSize the wall's.
    static int CountSetPiecePlayers(float x, int count, bool attacking, int inThird, int missing, int strategy,
                                    int listed, int wallSize);
    // The step limiter: a step (unit direction, length) from `from` that
    // would end nearer the ball than r ends on the circle of radius r (a
    // player already inside it steps out). Answers 1 when unchanged.
    static int LimitStep(const Vec4& from, const Vec4& ball, float r, Vec4& direction, float* length);
    // The computer's call whether the wall jumps, made as the taker's kick
    // starts: right with probability 0.5 + 0.5 x the wall's mean
    // DecisionMaking; right is to jump at a restart shot aimed above
    // 1.4 m. Answers the decision.
    static int DecideWallJump(bool shotAboveWall, float meanDecisionMaking);

    // The input handlers.
    static int OnMoveWallLeft(InputEventHandler* listener, const InputTrigger& trigger);
    static int OnMoveWallRight(InputEventHandler* listener, const InputTrigger& trigger);
    static int OnJump(InputEventHandler* listener, const InputTrigger& trigger);

    // x of the spot into the attacking half of this role's attacking side.
    float SpotIntoAttack() const;

    FreeKickWall* wall = nullptr;
    std::int16_t setPieceCount = 0;
    int wallDirection = -1;
    int jumpDecided = 0;

private:
    void BuildWall();
    void DeleteWall();
};

class PrFreeKickTaker : public PrSetPieceTaker {
public:
    static constexpr int kClassId = AiClassId::PRFREEKICKTAKER;
    // The computer kicks once his role is this old.
    static constexpr float kThinkDelay = 4.0f;
    static constexpr float kShotSpeed = 29.0f;

    explicit PrFreeKickTaker(AiCharacter* owner);
    void Enter() override;
    void Update() override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;

    // The pass chance in percent: d the spot's distance to the goal line
    // along the pitch, setPieceShooting the taker's, theta the angle of the
    // line to the goal centre from the pitch's axis (folded to pi/2).
    static float PassChance(float d, float setPieceShooting, float theta);
    // The four target weights (near side low, near high, far low, far high
    // of the -z post first) for the share r of the spot's distance on the
    // -z side.
    static void TargetWeights(float r, float out[4]);
    static float ShotSpeed(float kickPower) { return (kickPower * 0.125f + 0.875f) * kShotSpeed; }
    // The direct shot's target in the goal (line x, width, height) for the
    // spot, the taker's abilities and the draws.
    static Vec4 ChooseShotTarget(const Vec4& spot, float goalLineX, float goalWidth, float goalHeight,
                                 float setPieceShooting, float shootingAccuracy);

    // The computer's choice: a direct shot or the pass. Answers 1 when a
    // kick started.
    int TakeComputerKick();
    int Shoot();

    int directShot = 0;
    int decided = 0;
    int shotTaken = 0;
};

class PrFreeKick : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRFREEKICK;
    explicit PrFreeKick(AiCharacter* owner);
    void Enter() override;
    void Exit() override;
    void Update() override;
    int UpdateControlled() override;
    int AllowsRoleChange(int classId) override;
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;

    FreeKickWall* Wall() const;
    int placedAt = -1;
};

class PrFreeKickInvolved : public PrSetPeiceInvolved {
public:
    static constexpr int kClassId = AiClassId::PRFREEKICKINVOLVED;
    explicit PrFreeKickInvolved(AiCharacter* owner);
    void Enter() override;
    void Update() override;
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    float holdTimer = 0.0f;
};

class PrFreeKickMarker : public PrSetPeiceMarker {
public:
    static constexpr int kClassId = AiClassId::PRFREEKICKMARKER;
    explicit PrFreeKickMarker(AiCharacter* owner) : PrSetPeiceMarker(owner) { SetClass(kClassId); }
};

class PrFreeKickKeeper : public PrSetPeiceKeeper {
public:
    static constexpr int kClassId = AiClassId::PRFREEKICKKEEPER;
    explicit PrFreeKickKeeper(AiCharacter* owner);
    // Goes a metre off his line; the shared shuffle direction starts
    // afresh.
    void Enter() override;
    void Update() override;
    // Shuffles with the human's wall: at most every 0.2 s, only on a
    // change of direction.
    void Shuffle(int direction);
    // Where he waits for the kick: a metre in front of his line (goal line
    // x, ball and goal width given).
    static Vec4 WaitingPoint(float goalLineX, const Vec4& ball, float goalWidth);

    float timer = 0.0f;
    float lastShuffle = -9e20f;
    int placed = 0;
};

void RegisterFreeKickClasses();
