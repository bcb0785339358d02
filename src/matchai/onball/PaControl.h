// The ball-control action (PACONTROL): a player takes the ball under
// control. It is the first touch of a player who reaches a loose ball or
// receives a pass, and every dribbling touch of a possessor.
//
// It is made directly (not through the class registry) by the ball chase,
// the possessor role and the receiver role, set up and started by them:
//   - mode 1, a planned touch: the contact is found along the ball's
//     predicted flight by the one-touch contact search, whose candidates
//     this class tests itself (EvaluateCandidate);
//   - mode 2, an immediate control: the ball is taken where it is
//     (StartImmediate, used by the chase's hand-over).
// The touch itself plays the ball a short way ahead along the direction of
// the player's motion and keeps it his: the ball reports the control as
// keeping the ball, so its touch makes him the possessor.
//
// Normal play reads one bit of the control's second flag word: kPending,
// set while the touch is still to come.
#pragma once

#include "match/BallInterception.h"
#include "matchai/onball/PaOneTime.h"

#include <cstdint>

class PrBallUser;

class PaControl : public PaOneTime {
public:
    static constexpr int kClassId = 131;
    // The control's own kick kind.
    static constexpr int kControlKick = 52;

    // controlFlags (the second flag word) bits.
    static constexpr std::uint64_t kHasBall = std::uint64_t(1) << 32;
    static constexpr std::uint64_t kSprintTouch = std::uint64_t(1) << 33;
    static constexpr std::uint64_t kTouchFromRequest = std::uint64_t(1) << 34;
    static constexpr std::uint64_t kSteered = std::uint64_t(1) << 35;
    static constexpr std::uint64_t kDribbleVariant = std::uint64_t(1) << 36;
    static constexpr std::uint64_t kFollowUpReported = std::uint64_t(1) << 37;
    static constexpr std::uint64_t kFollowUpChecked = std::uint64_t(1) << 38;
    // The control's touch is still to come.
    static constexpr std::uint64_t kPending = std::uint64_t(1) << 39;
    static constexpr std::uint64_t kPushAccepted = std::uint64_t(1) << 40;
    // A follow-up touch of the best quality. Nothing sets it yet.
    static constexpr std::uint64_t kFollowUpQuality5 = std::uint64_t(1) << 41;
    static constexpr std::uint64_t kDowngraded = std::uint64_t(1) << 43;

    // oneTimeFlags bits only the control and its makers use.
    static constexpr std::uint64_t kOwnFollowUpContact = 0x4000;
    static constexpr std::uint64_t kTimedKick = 0x8000;
    static constexpr std::uint64_t kTakenOver = 0x10000000;
    static constexpr std::uint64_t kAcceptedInTime = 0x40000000;

    // The control types of the ball-control event, by contact kind.
    static int ControlTypeOf(int contactKind);
    // The skill band (0..4) of a weighted control score, and its value.
    static int SkillBandOf(float score, float* value);
    // The touch quality (0..2) of a first touch at height h for a player of
    // control skill s (0..1).
    static int HeightQuality(float height, float skill);

    explicit PaControl(AiCharacter* owner);
    ~PaControl() override;

    // The player takes the ball where it is: an immediate control, set up
    // and started. Null when it could not be made.
    static PaControl* TakeBallNow(AiPlayer* player);

    // ---- set-up
    // hasBall, bit (the interception kind-4 flag), mode (1 touch, 2
    // immediate) and kind (the contact kind when non-zero); false when no
    // contact could be planned (and always in mode 2, which the caller
    // starts itself).
    bool Setup(int hasBall, int bit, int mode, int kind);
    // The chase's hand-over: the ball is taken at once.
    void StartImmediate();
    void SetDribbleVariant(int on, int bit);
    // Acts once per control: direction, sprint and power give the touch
    // direction, the contact kind and the push weight.
    void SetTouchFromRequest(const Vec4& direction, int sprint, float power);
    // The pad's stick steers the touch once the plan reported a follow-up.
    void ApplySteering();
    // A mode-1 kind-4 control not yet downgraded becomes kind 3 (touch
    // delay 0.8); whether it did.
    bool Downgrade();
    // Seconds of the re-planned contact, or -1.
    float ReplanTouch(int mode);
    // The control's state before its touch.
    void PrepareState(int steered);

    // ---- AiPlayerAction / PaOneTime
    void Enter() override;
    void Update() override;
    void OnPossessionChange(int gained) override;
    int KickWithoutContact() override;
    // The contact is planned on the ball's current flight prediction.
    void BuildPrediction() override;
    void LaunchBall() override;
    int EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                          Plan** trial) override;
    void FillCandidateMotion(Plan* chosen) override;

    // The animation's contact record of a touch.
    struct ContactRecord {
        struct Touch {
            float length = 0.0f;
            float angle = 0.0f;
            float height = 0.0f;
            float time = 0.0f;
        };
        Touch touches[2];
        float groundOffset[2] = {0.0f, 0.0f};
        int marks[2] = {0, 0};
        float angle = 0.0f;
    };
    // The touch from the animation's contact event.
    void EventTouch(const ContactRecord& record);

    // The requested kick of the player's ball-user role replaces the
    // control's touch; true when it did.
    bool TakeOverRequestedKick();

    // Whether the follow-up of this control may still be played by the
    // chase: a kind-4 control with fewer than two touches.
    bool AcceptsFollowUp() const { return contactKind == 4 && touchCount < 2; }
    bool IsPending() const { return (controlFlags & kPending) != 0; }
    void SetPending(bool on) { controlFlags = on ? (controlFlags | kPending) : (controlFlags & ~kPending); }
    bool Has(std::uint64_t bits) const { return (controlFlags & bits) != 0; }

    // The touch-time factor of the data (computed once).
    float TouchDelay();
    // The skill band from the player's control bytes.
    void ComputeSkillBand();

    // ---- fields
    int controlMode = 2;
    // 0 none, 1, 2, 3 (a downgraded 4), 4 (a first touch a second may
    // follow).
    int contactKind = 0;
    float touchDelay = -1.0f;
    int skillBand = 2;
    float bandValue = 0.65f;
    float plannedTouchTime = 9e20f;
    float timedEnd = -1.0f;
    Vec4 steerDirection{0.0f, 0.0f, 0.0f, 0.0f};
    int steerFlag = 0;
    float steerTime = -1.0f;
    float steerWeight = 0.0f;
    // The ground direction in which the touch plays the ball.
    Vec4 controlDirection{1.0f, 0.0f, 0.0f, 0.0f};
    float pushWeight = 0.0f;
    float bestMismatch = 9e20f;
    std::uint64_t controlFlags = 0;
    // The immediate control's state (1 at the hand-over).
    int controlState = 0;
    int touchCount = 0;
    float recordAngle = 0.0f;
    // The touch quality and control type of the last touch.
    int lastQuality = -1;
    int lastControlType = -1;
    // The requested kick that took the touch over (one reference held).
    PaOneTime* takenOver = nullptr;

    // Within this reach (m) and height (m) of the player a planned control
    // touches the ball when the motion has given no contact event; this
    // long after the planned contact time it gives up.
    static constexpr float kTouchReach = 1.2f;
    // A dropping ball is met with the chest or the head.
    static constexpr float kTouchHeight = StraightRunQuery::kReachHeight;
    static constexpr float kLateTouch = 0.5f;
    // Nor a ball faster than this (m/s), nor one he played himself this
    // recently (s).
    static constexpr float kTouchSpeed = 25.0f;
    static constexpr float kOwnKickSeconds = 0.5f;

private:
    // The nearest opponent's tackle brain is told of a sharply turning
    // control (none is armed yet).
    void ArmFooledTackles();
    // The planned touch once the ball is in reach; true when the control
    // ended.
    bool PlannedTouchFallsDue();
    // A chaser holding this control lets it go and runs on for the ball.
    void ReleaseChaser();
    // The plan of an immediate control (motion kind 4 to the control point).
    void BuildImmediatePlan();
    // Plans the contact (mode 1, or mode 2 with the ball); false without a
    // plan.
    bool PlanContact();
    // The touch's ball flight to launchTarget over the delay.
    void LaunchTouch(float delay, bool firstVectorTouch);
    // The ball-control event and the touch count.
    void AfterTouch();
    // The player's ball-user role: his role, else his pending one.
    PrBallUser* BallUserRole() const;
};
