// The shot (PASHOT): the one-touch action that shoots at the attacked goal.
// It plans its contact on the ball's flight like every one-touch action,
// decides where in the goal the ball goes, how fast and how high it leaves
// the foot and with how much spin, spoils all of that by the shooter's
// accuracy, builds the kick motion and launches the ball at the contact.
//
// A human's shot is aimed by his stick with a charged power (PlanShot); a
// computer's finds its target in the open angles between the ball and the
// goal mouth (PlanAutoShot). After the launch the shot tells the shot-event
// list and keeps four quality factors that the outcome record reports.
#pragma once

#include "foundation/MathUtil.h"
#include "match/BallLaunch.h"
#include "matchai/onball/PaOneTime.h"

#include <cstdint>

class AiPlayer;
class AiTeam;
class ShotTarget;
struct KeeperReach;

class PaShot : public PaOneTime {
public:
    // What the shot-event list hears when a shot is struck.
    struct ShotEvent {
        std::int32_t motionCode = 11;
        std::int16_t shooterId = -1;
        std::int16_t padding = 0;
        std::int32_t team = -1;
        // Whole metres from the ball-use point to the nearest opponent the
        // shooter's memory knows (0 for a penalty taker).
        std::int32_t nearestOpponent = 0;
        std::int32_t zero = 0;
        Vec4 contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
        Vec4 endPoint{0.0f, 0.0f, 0.0f, 1.0f};
        std::int16_t none = -1;
        float speed = 0.0f;
    };

    // Shots launched in this run of the program, and the last one's plan
    // (for the tools and the match log).
    static int ms_Launches;

    explicit PaShot(AiCharacter* owner);
    ~PaShot() override;

    // ---- AiPlayerAction / PaOneTime
    void Enter() override;
    void Exit() override;
    void SetKind(int kind) override;
    void BuildPrediction() override;
    void LaunchBall() override;
    void AfterLaunch() override;

    // ---- the interception listener
    int EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                          Plan** trial) override;
    void FillCandidateMotion(Plan* chosen) override;

    // ---- the planning entries
    // The aimed shot: the stick's direction, relative to the pitch or to
    // the line to the goal, and the charge 0..1.
    bool PlanShot(const Vec4& stickDirection, int aimOnPitch, float charge);
    // The computer's shot; noTarget: the request named no target (a lob
    // when the ball user may act).
    bool PlanAutoShot(int noTarget);
    bool PlanContact();

    // A shot of the player made, planned and started: by the stick and its
    // charge, or the computer's way. False, with nothing started, when the
    // player cannot shoot now.
    static bool StartAimedShot(AiPlayer* player, const Vec4& stickDirection, int aimOnPitch, float charge);
    static bool StartComputerShot(AiPlayer* player, int noTarget);

        // ---- speeds and factors
    // 24 m/s at 5 m or closer up to lerp (28, 35, skill) at 25 m or farther.
    static float ShotSpeed(float distance, float skill);
    float DefaultShotSpeed() const;
    float SkillSpeed(float low, float high) const;
    // 0..1 of the kick: 14.112 m/s gives 0, 35 m/s 1.
    float Power() const;
    // The power of a skill speed a limited by the planned speed.
    static float PowerOf(float a, float plannedSpeed);
    float FootFactor() const;
    float AngleFactor() const;
    float SpeedFactor() const;
    float CrossBallFactor() const;
    float QualityProduct(float out[4]) const;

    // ---- the steps
    void AimFromStick();
    void ComputeAccuracy();
    void SetAimedPower(float charge);
    void SetComputerSpeed();
    void ChooseTarget();
    void SetComputerHeight();
    int ChooseHeightBand();
    // The band for a shot over d metres: 0 low, 1 middle, 2 high; no low
    // shot at a keeper on the ground, no high one when the keeper stands
    // more than 3 m off the shot line.
    static int HeightBandFor(float d, bool keeperOnGround, float keeperOffLine);
    bool RollOverBar();
    void ApplyDirectionError();
    // Where a shot from `from` along the heading meets the goal line at x
    // (clamped inside the pitch's half width W), or a point wide of the
    // posts when it heads away from the line.
    static float GoalLineZ(const Vec4& from, float goalX, float heading, float halfWidth);
    // A ball in front of the goal mouth is aimed straight along the pitch.
    void ApplyGoalMouthOverride();
    void ApplySetPieceWindow();
    void DecideRising();
    void FillLaunch();
    // The launch record of the flight from the ball through the launch
    // target at the shot's speed (and elevation, when set).
    void FillFlight(const Vec4& ball);
    void BuildSpin();
    Vec4 LaunchVelocity() const;
    void PlaceAgainstKeeper(const KeeperReach& reach, const AiCharacter* keeper);
    // The height at which the flight from `from` towards `target` at
    // elevation and speed crosses the plane through the point with the
    // normal.
    static float HeightAtPlane(const Vec4& from, const Vec4& target, const Vec4& normal, const Vec4& planePoint,
                               float elevation, float speed);
    int BuildStandingKickMotion();
    int BuildKickMotion();
    // 0 a lob, 2 a target at least 1.05 m high, else 1.
    int HeightClass() const;
    void SendShotEvent();
    void RecordQuality();
    bool CheckShotRange(const Vec4& point) const;

    // ---- who and where
    AiPlayer* GetShooter() const;
    float Base(int ability) const;
    // The attacked goal's centre on its line.
    Vec4 GoalCentre() const;
    // The brain memory's ball-use point (the shooter's position without a
    // brain).
    Vec4 BallUsePoint() const;
    AiPlayer* OpposingKeeper() const;

    // ---- fields
    Vec4 spin{0.0f, 0.0f, 0.0f, 1.0f};
    float speed = -1.0f;
    float powerFactor = 1.0f;
    float elevation = -1.0f;
    Vec4 requestedDirection{1.0f, 0.0f, 0.0f, 0.0f};
    int lob = 0;
    int rising = 0;
    int fieldAim = 0;
    int kickStyle = 11;
    float accuracy = -9e20f;
    float quality[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float kindRange[2] = {0.0f, 0.0f};
    BallLaunch launchRecord;
    bool hasLaunchRecord = false;
    ShotTarget* shotTarget = nullptr;
    int motionCode = 11;
    Vec4 keeperTarget{0.0f, 0.0f, 0.0f, 1.0f};
    int keeperPlaced = 0;
};

// Installs the shot's factory in the class table.
void RegisterShotClasses();
