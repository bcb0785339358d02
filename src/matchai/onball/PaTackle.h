// The tackles (PATACKLE and its kinds PADELIBERATEFOUL, PABLOCKTACKLE,
// PAHOOKTACKLE, PASLIDETACKLE, PAKEEPERGRAB, PAKEEPERKNOCKAWAY): a defender
// goes in on the player with the ball, or on the ball itself.
//
// A tackle asks the animation engine for a tackle motion (kind 11), plays
// the ball when the motion reaches it, and decides once whether it won the
// ball cleanly, fouled the opponent or missed. A struck opponent gets his
// reaction through the tackle system; a foul files the referee's foul
// incident and may injure the fouled player.
//
// Who starts one: the computer's tackle brain creates a kind by index and
// calls Prepare(0) (deleting the action when it refuses), or AimAt for a
// last-ditch block or a lunge; a human defender's role creates the kind
// from the pad and calls SetUpFromPad, which runs the human aiming step.
#pragma once

#include "match/SkillParam.h"
#include "matchai/onball/PaOneTime.h"

#include <cstdint>

class AiPlayer;
class AiTeam;
class XmlNode;

// The defensive stance a defender's role held when he pressed a tackle
// button: the frame's decision and when it was made.
struct TackleStance {
    int stance = 0;
    float time = -1.0f;
};

// The tunables every tackle shares (group "PaTackle"); angles in radians.
struct TackleTunables {
    float tacklerTimeBeforePwbThreshold = 0.0f;
    float maxTimeToTackle = 0.0f;
    float defaultBlockDist = 0.0f;
    float easiestStickAngle = 0.0f;
    float hardestStickAngle = 0.0f;
    float minTacklingStat = 0.0f;
    float maxTacklingStat = 0.0f;
    // 1 / (max - min tackling stat); 0 when they are equal.
    float invTacklingStatRange = 0.0f;
    float lastDitchBlockRadius = 0.0f;
    float lastDitchKnockAwayRadius = 0.0f;
    float lastDitchBlockDistance = 0.0f;
    float lastDitchKnockAwayDistance = 0.0f;
    int framesWhenFacingForDefaultBlock = 0;
    int framesWhenFacingForDefaultSlide = 0;
    float cpuMaxRangeScaler = 0.0f;
    float minSpeedForScaling = 0.0f;
    float maxSpeedForScaling = 0.0f;
    float lowerBoundForMinScaling = 0.0f;
    float lowerBoundForMaxScaling = 0.0f;
    // 1 / (max - min speed for scaling); 0 when they are equal or missing,
    // and then no range scaling is done.
    float invSpeedScalingRange = 0.0f;
};

// A kind's own tunables (groups "PaBlockTackle" ...).
struct TackleCones {
    float slowMirroredAngle = 0.0f;
    float fastMirroredAngle = 0.0f;
};
struct TackleDistances {
    float slowMin = 0.0f;
    float slowMax = 0.0f;
    float fastMin = 0.0f;
    float fastMax = 0.0f;
};
struct TackleKindTunables {
    SkillParam maxTimeAfterReceiver;
    TackleCones cones;
    TackleDistances distances;
};

// What decides a tackle's outcome, gathered over its life.
struct TackleOutcomeInputs {
    bool foulFlag = false;           // the contact is a foul whatever the timing
    bool ballTouched = false;
    bool ballTouchEnough = false;    // the keeper kinds: a touch alone wins
    bool struck = false;             // an opponent was struck
    bool tacklerFirst = false;       // the limb test found the tackler first
    float contactTime = -9e20f;
    float ballTouchTime = -9e20f;
    float cleanMargin = -0.1f;       // -0.2 for the hook
};

class PaTackle : public PaOneTime {
public:
    static constexpr int kClassId = 132;
    // How long a pad's tackle is planned to last, seconds.
    static constexpr float kDuration = 0.5f;
    static constexpr float kUnsetTime = -9e20f;

    enum Kind { kDeliberateFoul = 0, kBlock = 1, kHook = 2, kSlide = 3, kKeeperGrab = 4, kKeeperKnockAway = 5 };
    static constexpr int kKindCount = 6;
    enum Outcome { kUndecided = -1, kAbandoned = 0, kClean = 1, kFoul = 2, kMiss = 3 };
    // The touch kind of the ball-touched flag.
    enum TouchKind { kNoTouch = 0, kTouchByTackle = 1, kTouchByCollision = 2 };

    PaTackle(AiCharacter* owner, AiPlayer* tackleTarget);
    // Whether the tackle has struck its opponent, and whether its motion
    // was requested (the tackle system reads both).
    bool HasStruck() const { return contact; }
    bool IsMotionRequested() const { return motionRequested; }
    ~PaTackle() override;

    // The kind of the index (0..5) made for the player, not prepared; null
    // for another index. The brains create their tackles through it.
    static PaTackle* CreateKind(int kindIndex, AiPlayer* player, AiPlayer* target);
    // The registry's class id of a kind index; -1 outside 0..5.
    static int ClassIdOfKind(int kindIndex);

    // ---- starting
    // Plans the tackle against the target (or the ball); false when no
    // deadline or contact plan can be made: the creator deletes it.
    using PaOneTime::Prepare;
    virtual bool Prepare(bool noContact);
    // The aimed start: the tackle motion at the point with the time to
    // contact (seconds, -1 the motion's own); false when the direction to
    // the point lies outside the tackle's angle window or no motion fits.
    bool AimAt(const Vec4& point, float time);
    // The human aiming step: the stick's direction and strength (0..1), the
    // tackle's planned duration and whether it is a last-ditch block.
    bool AimFromStick(const Vec4& stickDirection, float stickStrength, float duration, bool lastDitch);
    // The set-up of a tackle from the pad: the role's input-state word, the
    // tackle's class, the role's stance and a time offset (a remote pad's
    // latency, seconds; 0 otherwise). True when the tackle may start.
    bool SetUpFromPad(int inputWord, int classId, const TackleStance& roleStance, float timeOffset);

    // ---- AiPlayerAction / one-touch overrides
    void Enter() override;
    void Exit() override;
    void Update() override;
    int OnCharacterCollision(AiCharacter* other) override;
    int OnMotionPlanEnded(int flag) override;
    // The ball-touch handler: the tackle system passes every touch on.
    void OnBallTouchedByOther(AiCharacter* character) override;
    void SetNoContact(int on) override;
    void BuildPrediction() override;
    BallInterception* CreateInterception() override;
    void FinishWithoutKick() override;
    void LaunchBall() override { PlayBall(); }
    // A pad attached to the tackler: the running tackle is abandoned.
    void RebindInput() override;
    int EvaluateCandidate(const BallInterception& search, const Vec4& point, float timeFromNow, int entry,
                          Plan** trial) override;
    void FillCandidateMotion(Plan* chosen) override;

    // ---- the tackle's own operations
    // New ball velocity when the ball strikes the tackler outside the
    // tackle's own contact (eventKind the motion's current event).
    virtual Vec4 OnBallContact(const Vec4& velocity, int eventKind);
    // The limb test against the opponent (sets tacklerFirst, separation).
    virtual bool TestBodyContact(AiCharacter* opponent);
    // Seconds from the start to the planned contact (9e20 none planned,
    // -9e20 when the start is unset).
    float GetTimeToContact() const;
    virtual int GetKindIndex() const = 0;
    virtual float GetMaxTimeAfterReceiver() const;
    virtual bool IsFoulReaction() const;
    virtual bool AlwaysFouls() const { return false; }
    virtual bool BallTouchIsEnough() const { return false; }
    virtual bool IsContactEvent(int eventKind) const;
    // The motion type code (parameter 1) the kind asks for.
    virtual int GetMotionCode() const = 0;
    // The kind's misc value (0.55; 0.3 for the block).
    virtual float GetKindValue() const { return 0.55f; }
    // Adds the attempt to the team tally (the kind's counter and attempts).
    void CountAttempt() const;
    bool PlanContact();
    bool IsWithinContactTime(float seconds) const;
    // The ball played at the motion's ball event.
    void PlayBall();
    // Decides the outcome now (once); the outcome is then acted on.
    void DecideOutcome();
    Outcome GetOutcome() const { return outcome; }
    // Names for the logs and tools.
    static const char* KindName(int kindIndex);
    static const char* OutcomeName(Outcome o);
    // Whether this tackle has already struck the player.
    bool IsStruck(const AiPlayer* player) const;

    // ---- the pure rules (shared by the tackle and its tests)
    // The outcome of the gathered inputs: clean, foul or miss.
    static Outcome JudgeOutcome(const TackleOutcomeInputs& in);
    // The injury chance in percent for a kind, the fouled player's fatigue
    // (0..1) and byte 25 of his attribute block.
    static float InjuryChance(int kindIndex, float fatigue, int injuryResistance);
    // Whether the fouled player may be injured at all.
    static bool MayInjure(const AiPlayer* victim, bool canSubstitute);
    // Whether the angle lies in the window [low, high] (radians in
    // [0, 2pi); a window that crosses 0 is the union of its parts).
    static bool InAngleWindow(float angle, float low, float high);
    // The tackle-from-behind test of the foul-regardless rule.
    static bool IsFromBehind(const Vec4& tacklerStart, const Vec4& tacklerNow, const Vec4& victimFacing,
                             const Vec4& victimPosition, const Vec4& ball, bool tacklerIsKeeper, bool touchedBall);

    // ---- tunables
    static void LoadShared(const XmlNode* node);
    static void LoadKind(int kindIndex, const XmlNode* node);
    static const TackleTunables& Shared() { return ms_Shared; }
    static const TackleKindTunables& KindTunables(int kindIndex);
    // Tests and tools: back to the state before any file was read.
    static void ResetTunables();

    // The team's count of tacklers without a pad running a tackle now.
    static int CountTacklers(const AiTeam* team);

    // What the stadium hears when a tackler's slide ends (the skid mark
    // stops); null until the stadium installs it.
    using SlideEndedHook = void (*)(const AiPlayer* player);
    static void InstallSlideEndedHook(SlideEndedHook hook) { ms_SlideEnded = hook; }
    // ... and when a slide tackle starts (the skid mark and the mud).
    static void InstallSlideStartedHook(SlideEndedHook hook) { ms_SlideStarted = hook; }

    // The two global tackle timing values (reset by Enter and AimAt).
    static float ms_TimingA;
    static float ms_TimingB;

    // ---- state
    // The opponent the tackle goes for; null for the ball only. Replaced by
    // the first opponent actually struck.
    AiPlayer* target;
    float plannedDeadline = -1.0f;
    // Match time by which a pad's tackle without a tackle motion is over
    // (-1: not set up from the pad).
    float deadline = -1.0f;
    float maxTimeAfterReceiver = 0.0f;
    Vec4 tackleDirection{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 tacklePoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 separation{0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 contactPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float victimKeeperTime = 0.0f;
    bool contact = false;
    bool struckSlots[2][11] = {};
    bool foulFlag = false;
    bool tacklerFirst = false;
    int touchKind = kNoTouch;
    bool touchedByTackleMotion = false;
    bool outcomeDecided = false;
    Outcome outcome = kUndecided;
    float windowLow = 0.0f;
    float windowHigh = 0.0f;
    float contactTime = kUnsetTime;
    float ballTouchTime = kUnsetTime;
    bool handledOwnTouch = false;
    bool handledOtherTouch = false;
    bool handledBodyContact = false;
    float acceptMin = 0.0f;
    float acceptMax = 9e20f;
    bool startRecorded = false;
    Vec4 startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 startTargetFacing{1.0f, 0.0f, 0.0f, 0.0f};
    bool startHadTarget = false;
    bool counted = false;
    bool windowSet = false;
    bool nearBall = false;
    bool lastDitch = false;
    bool humanAimed = false;
    bool motionRequested = false;
    // The clip reported a tackle window.
    bool sawWindow = false;
    // The tackle's motion was seen running.
    bool planRan = false;
    // When the tackle first waited on its motion to begin (-1: not yet), and
    // how long it waits before giving the motion up.
    float motionWaitStart = -1.0f;
    static constexpr float kMotionStartLimit = 1.5f;
    bool injuryRolled = false;
    float injuryRoll = -1.0f;
    float injuryChance = 0.0f;
    bool injured = false;
    // The reaction the tackle started for its opponent (0 none).
    int reactionClass = 0;
    // The pad's set-up.
    int inputState = 0;
    int kind = 0;
    TackleStance stance;
    float timeOffset = 0.0f;
    // A block started as a last-ditch block takes motion code 25.
    int motionCodeOverride = 0;

protected:
    // Whether the motion's contact window holds now.
    bool InContactWindow();
    // Around the planned contact time, for clips without a tackle window.
    static constexpr float kLooseWindow = 0.15f;
    // How near the tackle's opponent must be for his body to be tested.
    static constexpr float kTargetReach = 1.5f;
    // The angle window of the tackle (once per action).
    void SetAngleWindow(bool ballTackle);
    bool IsBallTackle() const;
    // Requests the tackle motion at the point with the time to contact
    // (seconds, -1 the motion's own) and plans the contact there.
    bool RequestTackleMotion(const Vec4& point, float time);
    // The motion request of the tackle towards the point.
    Plan* MakeTacklePlan(const Vec4& point, float timeToContact) const;
    // The deflection of the ball at the tackle's contact.
    Vec4 DeflectedVelocity(const Vec4& incoming) const;
    void OnClean();
    void OnMiss();
    void OnFoul();
    void RollInjury(AiPlayer* victim);
    void SendEvent(int resultCode) const;
    void MarkStruck(const AiPlayer* player);

    static TackleTunables ms_Shared;
    static TackleKindTunables ms_Kinds[kKindCount];
    static SlideEndedHook ms_SlideEnded;
    static SlideEndedHook ms_SlideStarted;
};

class PaDeliberateFoul : public PaTackle {
public:
    static constexpr int kClassId = 136;
    explicit PaDeliberateFoul(AiCharacter* owner);
    int GetKindIndex() const override { return kDeliberateFoul; }
    int GetMotionCode() const override { return 29; }
    bool AlwaysFouls() const override { return true; }
    bool IsFoulReaction() const override { return true; }
    void BuildPrediction() override;
    // The foul goes for the man: it never plays the ball.
    void LaunchBall() override {}
};

class PaBlockTackle : public PaTackle {
public:
    static constexpr int kClassId = 133;
    explicit PaBlockTackle(AiCharacter* owner);
    int GetKindIndex() const override { return kBlock; }
    int GetMotionCode() const override;
    float GetKindValue() const override { return 0.3f; }
    // Whether the player's defender role is closing down (its states 7 and
    // 8); installed by the defender roles.
    static bool (*ms_ClosingDown)(const AiPlayer* player);
};

class PaHookTackle : public PaTackle {
public:
    static constexpr int kClassId = 134;
    explicit PaHookTackle(AiCharacter* owner);
    int GetKindIndex() const override { return kHook; }
    int GetMotionCode() const override { return 27; }
};

class PaSlideTackle : public PaTackle {
public:
    static constexpr int kClassId = 135;
    explicit PaSlideTackle(AiCharacter* owner);
    int GetKindIndex() const override { return kSlide; }
    int GetMotionCode() const override { return 26; }
};

// The keeper kinds: their own limbs and events, and a touch on the ball is
// enough to win it.
class PaKeeperTackle : public PaTackle {
public:
    explicit PaKeeperTackle(AiCharacter* owner);
    bool BallTouchIsEnough() const override { return true; }
    bool IsContactEvent(int eventKind) const override;
    float GetMaxTimeAfterReceiver() const override { return 0.0f; }
};

class PaKeeperGrab : public PaKeeperTackle {
public:
    static constexpr int kClassId = 137;
    explicit PaKeeperGrab(AiCharacter* owner);
    int GetKindIndex() const override { return kKeeperGrab; }
    int GetMotionCode() const override { return 30; }
    // Gaining the ball: the grab has played it and the keeper holds it in
    // his keeper-possession role.
    void OnPossessionChange(int gained) override;
};

class PaKeeperKnockAway : public PaKeeperTackle {
public:
    static constexpr int kClassId = 138;
    explicit PaKeeperKnockAway(AiCharacter* owner);
    int GetKindIndex() const override { return kKeeperKnockAway; }
    int GetMotionCode() const override { return 31; }
};

// Installs the six kinds' factories in the class registry.
void RegisterTackleClasses();
// Registers the tackles' tunable groups.
void RegisterTackleTunables();
