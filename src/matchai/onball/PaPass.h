// The pass actions (PAPASS and its family): a one-touch contact that plays
// the ball to a team-mate or a point. The pass builds its kick motion,
// keeps its receiver informed (his role and his run), registers itself
// with its team's pass tracker and launches the ball at the contact.
// Where the ball goes and who receives it is planned and re-aimed by the
// targeting operations (PassTargeting.cpp): planned once by one entry,
// re-aimed at the receiver checks until the kick, corrected once at the
// launch.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AngleInterval.h"
#include "match/BallLaunch.h"
#include "matchai/onball/PaOneTime.h"

#include <cstdint>

class PitchPenaltyArea;
class BallTrajectory;
class PlayPlan;
class PassPlayPlan;

class PaPass : public PaOneTime {
public:
    // Passes launched in this run of the program (the match log's count).
    static int ms_Launches;

    // passFlags bits.
    static constexpr std::uint32_t kPlanned = 0x1;
    static constexpr std::uint32_t kRegistered = 0x2;
    static constexpr std::uint32_t kWaits = 0x4;
    static constexpr std::uint32_t kAnnounced = 0x8;
    static constexpr std::uint32_t kReturnPass = 0x10;
    static constexpr std::uint32_t kEndedWithoutKick = 0x20;
    static constexpr std::uint32_t kRoleGiven = 0x40;
    static constexpr std::uint32_t kReceiverReleased = 0x80;
    static constexpr std::uint32_t kMotionReplaced = 0x100;

    // receiverMode bits.
    static constexpr int kModeLookAgain = 2;
    static constexpr int kModeFixed = 4;
    static constexpr int kModeFollowPlan = 8;
    static constexpr int kModeReaim = 16;

    // A time argument with this value stands for the look-ahead.
    static constexpr float kLookAheadTime = 9e20f;
    // Receiver checks: every 0.15 s for kick kind 2, 0.3 s for the others.
    static constexpr float kCheckIntervalKind2 = 0.15f;
    static constexpr float kCheckInterval = 0.3f;
    // Direction scatter of a computer passer by difficulty level (degrees).
    static constexpr float kDirectionScatter[4] = {30.0f, 10.0f, 0.1f, 0.1f};

    explicit PaPass(AiCharacter* owner);
    ~PaPass() override;

    // ---- AiPlayerAction / PaOneTime
    void Enter() override;
    void Exit() override;
    int Step() override;
    void FinishWithoutKick() override;
    void SetNoContact(int on) override;
    void OnFollowUp() override;
    void LaunchBall() override;
    void AfterLaunch() override;
    void BuildPrediction() override;
    // Play stopped: in a dead ball or a cut-scene the receiver is let go.
    void OnPositionNotice(const Vec4& position, float value) override;

    // ---- the interception listener
    // A contact candidate: refused within 0.15 s, else a trial kick motion
    // there that the player can reach in time (answer 3).
    int EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                          Plan** trial) override;
    void FillCandidateMotion(Plan* chosen) override;

    // ---- the pass family's operations
    // Planning along a direction (targeting).
    virtual int PlanPass(const Vec4& direction, float power);
    // Builds the kick motion; 1 when a valid one is held. The base builds
    // the ground kick (motion kind 1).
    virtual int BuildKickMotion(float time);
    // The member's distance for a distance range, its distance range for a
    // direction.
    virtual float DistanceForRange(const float range[2]) const;
    virtual void RangeForDirection(const Vec4& direction, float out[2]) const;
    virtual void SetAimSpread(float power);
    virtual int ReplanForReceiver(float time);
    virtual void SteerClear();
    virtual float FlightTimeFor(float distance);
    virtual void StepPass();
    virtual void ComputeLaunch(BallLaunch& record);
    virtual void ChooseTarget(Vec4& out, Vec4 direction);
    // 0 at the feet (air), 1 along the ground, 2 to the head.
    virtual int HeightClass() const { return 1; }
    // The ball's travel time over the ground distance.
    virtual float TravelTime(float distance);
    virtual bool StopsShort() const { return false; }
    virtual int MakePlayPlan(float time);
    virtual void ReadSkill();

    // ---- targeting entries (1 when planned)
    int PlanToTeamMate(AiPlayer* mate, float power);
    int PlanToReceiver(AiPlayer* mate, const Vec4& point, float power);
    int PlanToPoint(AiPlayer* mate, const Vec4& point);
    int PlanReturnPass(AiPlayer* mate, const Vec4& point);
    int PlanInDirection(const Vec4& direction);

    int PlanContact();
    void CreatePlayPlan();
    int TakePlanTarget(int refresh, float time);
    int TakeTargetFrom(Vec4& out, PlayPlan* from, int refresh, float time) const;
    int RefreshTarget(int force, float time);
    int RefreshPlanTarget(int force, float time);
    int RefreshReturnPassTarget(float time);
    void ReaimWithoutPlan(float time);
    int ApplyNewTarget(const Vec4& q, AiPlayer* r, PlayPlan* p, float time);
    // The receiver check's dispatch after its throttle.
    void CheckReceiver(float time);
    void AfterKick();
    void SetTravelTime();
    void ReceiverArrivalTime();
    void PrepareKick();
    Vec4 LaunchVelocity() const;
    void PerturbAim(const Vec4& ideal);
    void SetReferencePoint();
    Vec4 PassOrigin() const;
    float LookAhead() const;
    bool UsesPlayPlan() const;
    void MarkReturnPass(AiPlayer* from);
    void SetLeadFlag(const Vec4& direction, float power);
    // Turns angle a towards the attack by at most m.
    void TurnTowardsAttack(float& a, float m) const;
    float PassErrorFactor() const;
    // Whether the re-aiming operations may act: a receiver role record is
    // held, or the contact still lies ahead of a kick motion that has not
    // reached its contact.
    bool ReaimGateOpen() const;

    // ---- the receiver
    void Announce(int index, int wait);
    void Register();
    void ReleaseReceiver();
    bool IsReceiverValid();
    bool CanGiveReceiverRole() const;
    void GiveReceiverRole();
    void UpdateReceiver();
    // Whether a receiver check is due (and not suppressed) now.
    bool ThrottleReceiverCheck() const;
    void UpdateReceiverRun(float time);
    void SendReceiverRun(float time, const Vec4& destination);
    // Seconds until the kick; 9e20 without a plan that reports the contact.
    float TimeToKick() const;
    // The pass is told to give up before its kick.
    void Abort() override;
    bool HasKicked() const { return (oneTimeFlags & kKicked) != 0; }

    // Keeps a run's point p (from f, for the player) onside: beyond the
    // opponents' line less 1 m towards his own goal it becomes the crossing
    // of the line from f through p with that line (f mirrored over it when
    // it lies beyond too). Answers 1 when the point moved.
    static int KeepOnside(Vec4& p, Vec4 f, const AiPlayer* player);

    // The player who passes (the owner).
    AiPlayer* GetPasser() const;
    // The passer's attack direction along x: +1 or -1.
    float AttackSign() const;
    // Whether the current game state is a restart.
    static bool IsOpenPlay();

    // ---- the first versions' travel-time and spin model
    // The travel time for a pass over the ground distance (seconds). Base:
    // the member's TravelTime.
    virtual float GetTravelTime(float distance) { return TravelTime(distance); }
    // Fills the spin vector. Base: no spin.
    virtual void SetSpin();
    // The ball's flight: the travel time for the ground distance from the
    // contact point to the target is chosen and stored, the spin set, and
    // the flight predicted to reach the target in that time.
    bool PlanFlight(BallLaunch& launch, BallTrajectory& body);
    // The pass's flight to launchTarget at travelTime through the flight
    // models (the air models for the air passes).
    bool PredictFlight(BallLaunch& launch, BallTrajectory& body);

    // ---- fields
    std::uint32_t passFlags = 0;
    // The high word of the pass flags.
    std::uint32_t returnPlan = 0;
    int leadPass = 0;
    float receiverReaction = 9e20f;
    float receiverCheckTime = 9e20f;
    float kickSpeed = 0.0f;
    BallLaunch launch;
    float announceTime = 0.0f;
    float travelTime = 0.0f;
    // The play plan the pass follows; deleted by the pass when it made it.
    PlayPlan* playPlan = nullptr;
    bool ownsPlayPlan = false;
    int passIndex = -1;
    float minTravelTime = -1.0f;
    float targetRange[2] = {-9e20f, -9e20f};
    float secondRange[2] = {-9e20f, -9e20f};
    Vec4 aimDirection{-9e20f, -9e20f, -9e20f, 1.0f};
    Vec4 referencePoint{-9e20f, -9e20f, -9e20f, 1.0f};
    float aimSpread = 3.14159265f;
    float passTime = -9e20f;
    Vec4 passerVector{-9e20f, -9e20f, -9e20f, 1.0f};
    int receiverMode = -1;
    int motionCode = -1;
    float skillFactor = 0.0f;
    Vec4 spin{0.0f, 0.0f, 0.0f, 0.0f};
    // The kick motion's reach arc of directions (the full circle while the
    // motion engine reports none) and its contact-height range (unset while
    // the low end lies above the high end).
    AngleInterval kickArc = AngleInterval::Full();
    float aimHeightRange[2] = {1.0f, 0.0f};
    // one-touch flag: the candidate's kick is in time.
    static constexpr std::uint64_t kKickInTime = 0x8000;

    // 1 once SteerClear found a player in the ball's way, and the angle it
    // turned the target by (radians).
    int steered = 0;
    float steerTurn = 0.0f;

    // A target inside the area moves along the direction from `from` to 1 m
    // beyond the area's edge (the nearer of its front and side lines).
    static void PushOutOfArea(const PitchPenaltyArea& area, const Vec4& from, Vec4& target);

protected:
    void SetPlayPlan(PlayPlan* next, bool owned);
    // The common start of the receiver entries: receiver and reaction.
    void TakeReceiver(AiPlayer* mate);
    // Step 8 of the planning: the slow-prediction flag turns the search
    // into kind 4.
    void ApplyInterceptionKindRule();
    bool IsAnnounced() const { return (passFlags & kAnnounced) != 0; }
    bool IsThroughPass() const;
    bool IsAirPass() const;
    bool IsCross() const;
    // Detaches the receiver's role from this pass.
    void DetachReceiverRole();
};

// The receiver's reaction time for a newly chosen receiver (0.1 to 0.3 s by
// his "OffensivePositioning").
float ReceiverReactionFor(const AiPlayer* player);
// The scatter of an air pass's target (1 to 2 by "PassingAccuracy").
float AirScatterFor(const AiPlayer* player);
