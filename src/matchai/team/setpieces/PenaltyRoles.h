// The penalty kick: the nine shot zones of the goal mouth, both sides' team
// role (one taker, everybody else outside the area and 9.144 m from the
// spot), the taker (a power meter and the stick for a human, a zone drawn
// by his abilities for the computer), the keeper (a shuffle along his line
// for a human, a guess and a dive as the ball is struck) and the other
// players' roles.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "match/InputEventHandler.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/TrSetPiece.h"

class PaSetPieceShot;
class InputTrigger;

// One shot zone, for a kick at the goal at +x: the aim range across the
// goal at a height, how a miss goes wide or over, and where the keeper
// dives for it.
struct PenaltyShotZone {
    enum Miss { kOver = 0, kWideLeft = 1, kWideLeftOver = 2, kWideRight = 3, kWideRightOver = 4 };
    float z0;
    float z1;
    float height;
    int miss;
    float diveZ;
    float diveHeight;
};

// Zones 0-8 (a zone outside is clamped).
const PenaltyShotZone& GetPenaltyShotZone(int zone);
// The zone the stick points at: 1 in the dead zone, else by its angle.
int StickToShotZone(const Vec4& stick);
// The zone groups: centre 0-2, left 3-5, right 6-8.
inline bool IsCentralZone(int zone) { return zone >= 0 && zone < 3; }
inline bool IsLeftZone(int zone) { return zone >= 3 && zone <= 5; }
inline bool IsRightZone(int zone) { return zone >= 6 && zone <= 8; }

class TrPenalty : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRPENALTY;
    static constexpr int kMaxSlots = 6;
    static constexpr float kSpotDistance = 9.144f;
    static constexpr float kMoveOutTo = 9.6012f;

    explicit TrPenalty(AiTeam* owner);
    void Enter() override;
    int ChoosePlayerRole(AiPlayer* player) override;
    int SelectPlayerRole(AiPlayer* player) override;
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
    int GetSlotPosition(const AiPlayer* player, Vec4& out) override;
    void ChooseTaker() override;
    void UpdateTaken() override { UpdateRuns(); }
    int GetRoutineRoleId() const override { return AiClassId::PRPENALTYINVOLVED; }
    int GetTakerRoleId() const override { return AiClassId::PRPENALTYTAKER; }
    int GetGenericRoleId() const override { return AiClassId::PRPENALTY; }

    // Keeps a position out of the penalty area (front edge x, signed, and
    // side edge |z|) and off the arc round the spot (x signed); with adjust
    // it is moved 0.2 m outside the front edge, or straight out from the
    // spot to 9.6012 m. Answers 1 when it was on the pitch, outside the
    // area and clear of the arc.
    static int ClampOutsideArea(Vec4& position, int adjust, float frontX, float sideZ, float spotX);
    // ClampOutsideArea for the area of the end where the kick is taken.
    int ClampToPenaltyArea(Vec4& position, int adjust) const;

    int m_ShotZone = -1;
    int m_ShotMissed = 0;
};

class PrPenaltyTaker : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRPENALTYTAKER;
    static constexpr float kUnsetAccuracy = 9e20f;
    static constexpr float kShotSpeed = 23.5f;
    static constexpr float kThinkDelay = 4.0f;
    // The computer waits for a keeper walking back to his line, up to this
    // old a role.
    static constexpr float kKeeperWaitLimit = 20.0f;
    static constexpr float kHumanDelay = 1.0f;
    // In a network match a taker who has not shot this long after his role
    // started (a pad-less one after the shorter time) misses down the
    // middle with this error.
    static constexpr float kPadTimeOut = 10.0f;
    static constexpr float kPadlessTimeOut = 3.0f;
    static constexpr float kTimeOutAccuracy = 0.5f;
    // m_Flags: bit 0 ready, bit 1 the kick is committed.
    static constexpr int kKicked = 2;

    explicit PrPenaltyTaker(AiCharacter* owner);

    void Enter() override;
    void Exit() override;
    // The human: the meter runs; "SHOT" shoots.
    int UpdateControlled() override;
    // The computer shoots after 4 s.
    void Update() override;
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    Vec4 GetOwnerTargetPosition() override;
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    void RegisterInputEvents(InputBinding* binding) override;
    static int OnShot(InputEventHandler* listener, const InputTrigger& trigger);

    // The meter's band and speed from the taker's composure and accuracy,
    // the match's skill level and whether the keeper is human.
    void SetUpMeter(float composure, float shootingAccuracy, int skillLevel, bool humanKeeper);
    // One frame of the needle.
    void MoveNeedle(float frameTime);
    // The accuracy of a shot at the needle's value v: 1 at the band's
    // centre, 0 at its edges; outside the band a miss whose error runs from
    // 0 on the edge to 1 at the meter's end.
    static float MeterAccuracy(float v, float low, float high, int* missed);
    // The zone and miss draws of the computer (four and one uniform draws
    // in [0, 100)).
    static int DrawZone(float penaltyFlair);
    static int DrawMiss(float shootingAccuracy, float kickPower, float composure, float decisionMaking);
    // The human's shot: the stick's zone and the meter.
    int Shoot(const Vec4& stick);
    void ChooseShot();
    // The kick at the chosen zone; accuracy unset for the computer.
    PaSetPieceShot* MakeShot(float accuracy);
    // The target of a kick at the zone at the goal (line x, width, height)
    // with r the error share and zFraction the aim's share along the zone.
    static Vec4 ZoneTarget(int zone, int missed, float r, float zFraction, float goalLineX, float goalWidth,
                           float goalHeight, float heightScale);
    void PublishAim();
    float GetMeterValue() const { return m_MeterValue; }
    // Network matches: the taker's time is up.
    bool HasTimedOut() const;
    void ShowMeter(int show);
    void Commit();

    int m_Flags = 0;
    float m_MeterValue = 0.0f;
    float m_BandLow = 45.0f;
    float m_BandHigh = 55.0f;
    float m_MeterSpeed = 1.0f;
    float m_MeterDirection = 1.0f;
    float m_PreviousMeterValue = 0.0f;
    int m_ShotZone = -1;
    int m_Missed = 0;
    int m_MeterShown = 0;
};

class PrPenaltyKeeper : public PrSetPeiceKeeper {
public:
    static constexpr int kClassId = AiClassId::PRPENALTYKEEPER;
    static constexpr float kReaction = 0.081f;
    static constexpr float kWalkDistance = 1.0f;

    explicit PrPenaltyKeeper(AiCharacter* owner);
    void Enter() override;
    int UpdateControlled() override;
    void Update() override;
    // A stand with stand variant 3.
    int OnMotionPlanEnded(int flag) override;
    int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time) override;
    int AllowsRoleChange(int classId) override;
    void RegisterInputEvents(InputBinding* binding) override;
    static int OnSave(InputEventHandler* listener, const InputTrigger& trigger);

    // The shuffle direction the stick asks (-1 none, 0 or 1), held within
    // 0.6 m of his line's centre G unless it takes him back.
    static int SidestepDirection(float stickX, const Vec4& keeper, const Vec4& goalCentre);
    // One frame of the human's shuffle; answers the direction under way.
    int Sidestep(float stickX, float now);
    // Before the kick, a keeper more than kWalkDistance from the centre of
    // his line (open play may have left him anywhere) walks back to it.
    void WalkToLine();
    // Still on his way, farther than kWalkDistance from it.
    bool IsWalkingToLine() const;
    bool IsOffLine() const;
    void DecideDive();
    // A human's guess: answers whether it is right; sets the dive zone.
    int MatchStickZone(const Vec4& stick);
    void ChooseWrongDive();
    Vec4 GetDivePoint() const;
    bool IsCommittedDive() const;

    Vec4 m_Target{0.0f, 0.0f, 0.0f, 1.0f};
    int m_Armed = 0;
    int m_GuessedRight = 0;
    int m_DiveZone = 1;
    Vec4 m_Stick{0.0f, 0.0f, 0.0f, 0.0f};
    int m_StepDirection = -1;
    int m_ShotZone = -1;
    int m_ShotMissed = 0;
    float m_StepTime = 0.0f;
    float m_KickSeenTime = 9e20f;
    int m_Walking = 0;
};

class PrPenalty : public PrSetPiece {
public:
    static constexpr int kClassId = AiClassId::PRPENALTY;
    explicit PrPenalty(AiCharacter* owner);
    void Enter() override;
    int UpdateControlled() override;
    void Update() override {}
    int AcceptsTeamRoleChange(const AiClassInfo*, float) override { return 1; }
};

class PrPenaltyInvolved : public PrSetPeiceInvolved {
public:
    static constexpr int kClassId = AiClassId::PRPENALTYINVOLVED;
    explicit PrPenaltyInvolved(AiCharacter* owner);
    int UpdateControlled() override;
    void Update() override {}
    int AcceptsTeamRoleChange(const AiClassInfo*, float) override { return 1; }
};

void RegisterPenaltyClasses();
