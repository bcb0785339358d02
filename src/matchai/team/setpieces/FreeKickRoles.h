// The free kick: both sides' team role (how many players each commits, the
// defending side's wall, the step limiter that keeps defenders 9.144 m and
// attackers 4.572 m from the ball, the human's wall inputs and the
// computer's jump call) and its player roles: the taker (a direct shot or
// a pass), the wall member, the committed attacker, the marker and the
// keeper who stands off his line and shuffles with the wall.
#pragma once

#include "match/InputEventHandler.h"
#include "matchai/onball/Assessment.h"
#include "matchai/team/setpieces/FreeKickWall.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include <cstdint>

class InputTrigger;

class TrFreeKick : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRFREEKICK;
    static constexpr float kDefenderRadius = 9.144f;
    static constexpr float kAttackerRadius = 4.572f;
    // Strategy 4 is all-out attack.
    static constexpr int kAllOutAttack = 4;
    // Where the team role lets its players stand: defenders this far from
    // the ball, attackers this far, nobody this near the wall's middle.
    static constexpr float kDefenderKeepOff = 10.0f;
    static constexpr float kAttackerKeepOff = 5.0f;
    static constexpr float kWallReach = 2.5f;
    // The record kind of a marker.
    static constexpr int kMarkerRecord = 5;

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
    // The pitch, then the free kick's own limits: defenders 10 m and
    // attackers 5 m from the ball, nobody more than 0.2 m beyond the
    // opponents' restart line, nobody within 2.5 m of the wall's middle.
    int ClampPosition(Vec4& position, int adjust) override;
    // The records walk the third past the players standing in the wall.
    void AssignPositions(SetPiecePositionList& list) override;
    // The limits above for a ball at `ball`: keepOff metres, the opponents'
    // line at lineX with their goal at the sign lineSign (0 for no line),
    // the wall's middle slot (null without a wall). With adjust the
    // position is moved out to the circle, back onto the line and out of
    // the wall's reach. Answers 1 when none was broken.
    static int ClampFreeKickPosition(Vec4& position, int adjust, const Vec4& ball, float keepOff, float lineX,
                                     float lineSign, const Vec4* wallMiddle);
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
    // The run-up: this far behind the ball plus up to the spread, the line
    // turned by up to this many radians either way.
    static constexpr float kRunUpDistance = 0.5f;
    static constexpr float kRunUpSpread = 2.0f;
    static constexpr float kRunUpTurn = 0.0436f;
    static constexpr int kRunUpVariant = 13;
    static constexpr float kPenaltyAreaWidth = 39.7656f;
    // A human's direct shot is fully charged after this long.
    static constexpr float kFullCharge = 0.25f;
    // The computer passes only to a team-mate the assessment rates above
    // this; a nearer one than kGroundPassRange gets a ground pass.
    static constexpr float kMinPassRating = 0.05f;
    static constexpr float kGroundPassRange = 20.0f;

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
    // The run-up point: behind the ball on the line from the aim point (the
    // attacked goal's centre, or the penalty spot's x for a kick far into
    // the attacking half and wide), the line turned by `turn` radians and
    // `distance` metres from the ball.
    static Vec4 RunUpPoint(const Vec4& ball, const Vec4& aim, float turn, float distance);
    Vec4 GetOwnerTargetPosition() override;
    // To the run-up point facing the ball (stand variant 13).
    void PlaceForKick() override;
    // A human starts with the aim arrow.
    void OnReady() override;
    // The zone set of the spot (0-2, -1 none in shooting range) and the
    // shift of set 1 along x, from x the spot's distance into the attacking
    // half and wide whether it lies wider than half the penalty area.
    static int ZoneSetFor(float x, bool wide, float* shift);
    void FillZones(SetPieceTargetIconSet& set) override;
    int IsPlayerTargetable(const AiPlayer* player) override { return IsFitAndOnside(player); }
    float RateIconPlayer(const AiPlayer* player) override { return RateNearModelPlayer(player); }
    void GetInitialAim(Vec4& direction, Vec4& second) override;
    // The human's charged direct shot ("SHOT" with the direct-shot flag):
    // the press starts the charge, the release fires it, a charge held to
    // its full time fires by itself.
    int UpdateControlled() override;
    void RegisterInputEvents(InputBinding* binding) override;
    int OnShotKey(int eventKind);
    // The direct shot at the charge (0..1, 1 for the computer).
    int FireChargedShot(float charge);
    // The computer's pass: the team-mate the free-kick assessment rates
    // best (a ground pass to a near one, in the air farther), null when
    // nobody rates.
    AiPlayer* ChoosePassTarget();
    int PassToRatedMate();
    // The direct shot's target in the goal (line x, width, height) for the
    // spot, the taker's abilities and the draws.
    // The direct shot's two curl terms (side spin, the curl's height) for
    // the taker's ShootingAccuracy and foot.
    static void ShotCurl(float shootingAccuracy, bool rightFooted, float* side, float* curl);
    // ShotCurl for this taker: the computer's shot and the human's charged
    // one curl alike.
    void TakerCurl(float* side, float* curl);
    static Vec4 ChooseShotTarget(const Vec4& spot, float goalLineX, float goalWidth, float goalHeight,
                                 float setPieceShooting, float shootingAccuracy);

    // The computer's choice: a direct shot or the pass. Answers 1 when a
    // kick started.
    int TakeComputerKick();
    int Shoot();

    int directShot = 0;
    int decided = 0;
    int shotTaken = 0;
    int shotKeyDown = 0;
    Vec4 runUp{9e20f, 0.0f, 0.0f, 1.0f};
};

// A team-mate as a free kick's pass target: 0 his distance to his nearest
// opponent, 1 his ground distance to the centre of the goal under attack,
// 2 his ground distance to the taker; 0 x 1, then 2. The taker's set-piece
// passing is the skill.
class AttackingFreeKickPassAssessment : public Assessment {
public:
    static constexpr int kCriteria = 3;
    static constexpr int kSetPiecePassing = 34;
    AttackingFreeKickPassAssessment(const AiPlayer* taker, const AiPlayer* mate) : m_taker(taker), m_mate(mate) {}
    float Evaluate() override;
    RatingCurve* const* GetCriteria() const override { return ms_Criteria; }
    float GetInput(int criterion) override;
    float GetParameter(int criterion) override;
    static void Load(const XmlNode* group);
    static RatingCurve* ms_Criteria[kCriteria];

private:
    const AiPlayer* m_taker;
    const AiPlayer* m_mate;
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
// Registers "AttackingFreeKickPassAssessment".
void RegisterFreeKickTunables();
