// The one-touch actions (PAONETIME): the base of every player action that
// meets the ball once (passes, crosses, clearances, shots, skill moves, ball
// control, tackles). It finds where and when its player touches the ball
// along the ball's predicted flight, asks the animation engine for the
// motion that makes the contact, watches that motion until the contact,
// lets the subclass kick at that moment and then ends itself, so that the
// follow-up action or the player's role takes over.
//
// What the ball asks of a launching action is answered by this state:
//   - whether the player keeps the ball after the contact: either keep bit
//     (kKeepsBallAfterContact, kKeepsBallOnDeflection of oneTimeFlags),
//     read only while modeWord is 1;
//   - whether the contact counts as a touch: countsAsTouch;
//   - the receiver a pass names: receiver.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "match/BallInterception.h"

#include <cstdint>

class BallPrediction;

// The hand-over record of a receiving role: counted; whether the hand-over
// is decided and whether the pass waits for it.
struct PlayerRecord {
    void AddRef() { ++refCount; }
    void Release() { --refCount; }
    int refCount = 0;
    int decided = 0;
    int wait = 0;
};

namespace MotionUnit {
class CServerSidePlan;
}

// How the player of an action the ball chase holds for him gets to the
// contact: the chaser asks whether it can be followed, hands it his touch
// window when it wants one and starts it.
class ChaseApproach {
public:
    virtual ~ChaseApproach() = default;
    // Whether the approach can be followed now.
    virtual bool IsReady() = 0;
    virtual void Start() = 0;
    // Whether it has given up reaching the contact.
    virtual bool HasGivenUp() { return false; }
    virtual bool WantsWindow() const { return false; }
    virtual void SetWindow(float earliest, float latest)
    {
        (void)earliest;
        (void)latest;
    }
};

// The action is its interception's listener: the base leaves every
// candidate to the motion query; the passes test candidates themselves.
class PaOneTime : public AiPlayerAction, public InterceptionListener {
public:
    using Plan = MotionUnit::CServerSidePlan;

    // oneTimeFlags bits.
    // A touch this long past its planned time without the kick is given up (s).
    static constexpr float kLateTouch = 1.5f;
    static constexpr std::uint64_t kNotPossessor = 0x1;
    static constexpr std::uint64_t kScriptedOnly = 0x2;
    static constexpr std::uint64_t kContactPlanned = 0x4;
    static constexpr std::uint64_t kNoContact = 0x8;
    static constexpr std::uint64_t kSubmitted = 0x10;
    static constexpr std::uint64_t kPredictionGiven = 0x20;
    static constexpr std::uint64_t kKicked = 0x40;
    static constexpr std::uint64_t kContactOver = 0x80;
    static constexpr std::uint64_t kEventsAttached = 0x100;
    static constexpr std::uint64_t kReplanning = 0x200;
    static constexpr std::uint64_t kPreview = 0x400;
    static constexpr std::uint64_t kPrepare = 0x800;
    static constexpr std::uint64_t kLaunched = 0x1000;
    static constexpr std::uint64_t kSlowPrediction = 0x20000;
    static constexpr std::uint64_t kTimedFeasibility = 0x40000;
    static constexpr std::uint64_t kStrict = 0x80000;
    static constexpr std::uint64_t kTimed = 0x100000;
    static constexpr std::uint64_t kTimedWithFlag = 0x200000;
    static constexpr std::uint64_t kArrived = 0x400000;
    static constexpr std::uint64_t kListenerReported = 0x800000;
    static constexpr std::uint64_t kScriptedKind = 0x1000000;
    static constexpr std::uint64_t kFixedContact = 0x2000000;
    static constexpr std::uint64_t kRoleRecord = 0x4000000;
    static constexpr std::uint64_t kRoleRecordBit = 0x8000000;
    static constexpr std::uint64_t kInTimeCheck = 0x20000000;
    static constexpr std::uint64_t kBit31 = 0x80000000ull;
    // The control's keep-ball bits (the ball reads them with mode 1).
    static constexpr std::uint64_t kKeepsBallAfterContact = 1ull << 40;
    static constexpr std::uint64_t kKeepsBallOnDeflection = 1ull << 41;
    // Kept for the ball's first readers: the no-contact bit.
    static constexpr std::uint64_t kNoContactPending = kNoContact;

    // What the one-touch actions ask of a motion plan. The game answers
    // through the plan itself; a tool or a test may install other answers.
    struct PlanAnswers {
        // GetFloat (type): false without an answer.
        bool (*getFloat)(const Plan* plan, int type, float* out);
        // GetFlag (type).
        int (*getFlag)(const Plan* plan, int type);
        // Whether the plan holds a place among the running plans.
        bool (*isRunning)(const Plan* plan);
    };
    static void InstallPlanAnswers(const PlanAnswers* answers);
    static const PlanAnswers& GetPlanAnswers();

    explicit PaOneTime(AiCharacter* owner);
    ~PaOneTime() override;

    // ---- AiPlayerAction
    void Enter() override;
    void Exit() override;
    void Update() override { Step(); }
    // The motion-finished notification: the stand after a timed contact.
    int OnMotionPlanEnded(int flag) override;
    // Gaining the ball is ignored; losing it goes to the base.
    void OnPossessionChange(int gained) override;
    // The animation's kick event.
    int OnBallStrike(void* strike) override;

    // ---- the kick hooks
    virtual void OnBallTouchedByOther(AiCharacter* character);
    virtual void PreviewKick(const Vec4& velocity, float time);
    virtual void Kick();
    virtual int KickWithoutContact();
    virtual int ExpectsContact() const { return (oneTimeFlags & kNoContact) == 0 ? 1 : 0; }

    // ---- added operations
    // The common per-frame step; whether the action goes on.
    virtual int Step();
    // A possessor's action whose ball was taken before his touch.
    bool LostBallBeforeTouch() const;
    virtual void OnFollowUp() {}
    virtual void PlanTimedTouch(float time, const Vec4& position, int flag);
    virtual void SetKind(int kind);
    virtual void SetNoContact(int on);
    virtual int Replan(int keepOld);
    virtual int RequestReceiveMotion();
    virtual void BuildPrediction() {}
    // Plans on the ball's current flight prediction, when it has one.
    void TakeFlightPrediction();
    virtual BallInterception* CreateInterception();
    virtual int IsScriptedMode() const;
    virtual void CopyPlanVectors();
    virtual void FinishWithoutKick();
    virtual void LaunchBall() {}
    virtual void AfterLaunch() {}

    // 1 when a contact is planned; solveNow other than 0 only prepares the
    // interception.
    int PlanBallContact(int solveNow);
    // Seconds until the contact: 0 when it is behind, -1 when unknown.
    float TimeToTouch() const;
    void SetSpeedFactor(int mode, float ratio);
    bool CanReachAtSpeed(float requiredSpeed) const;
    void SubmitPlan();
    void SetPrediction(BallPrediction* p);
    void SetRoleRecord(PlayerRecord* record, int bit);
    void FillKickPlan(Plan* kick) const;
    int SetKickTiming(Plan* kick, const Vec4& position, float time);
    void ReleaseContactPlan();
    // Replaces the held motion plan (counts kept).
    void SetPlan(Plan* next);
    // A new motion plan for the owner: its motion code and kind set, not
    // yet counted. Null when none can be made.
    Plan* NewOwnerPlan(int motionCode, int kind) const;
    // Starts a built motion plan and holds it when it starts; the caller's
    // count on it is given up either way.
    bool StartHeldPlan(Plan* kick);
    // The same for the contact's motion: once started the contact is planned
    // and not yet submitted. 1 when it started.
    int StartContactPlan(Plan* kick);
    // The speed a straight run to point must keep to be there timeFromNow
    // seconds on (the motion engine answers no feasibility query).
    float RequiredRunSpeed(const Vec4& point, float timeFromNow) const;
    // Starts a candidate's trial plan when the run can make the contact;
    // releases it when it cannot.
    bool StartTrialPlan(Plan* kick, const Vec4& point, float timeFromNow);
    // A candidate's kick trial at point: the motion code, the kick kind, the
    // style when style >= 0, the height class, the kick fill, the contact
    // time, the aim and the run's direction. The started trial (one count
    // held) or null; *inTime is whether the kick is timed.
    Plan* StartKickTrial(const Vec4& point, float timeFromNow, int motionCode, int style, int heightClass, int* inTime);
    // The owner's top speed (the sum of his two speed values).
    float TopSpeed() const;
    // Whether the owner stands within 1 m of the touch position (the
    // answer is kept in kArrived).
    int HasArrived();
    // The interception's notification for a candidate.
    int OnInterceptionReport(int code);

    // The ball queries' answers of any launching action: a one-touch
    // action's own, else "does not keep", "counts" and no receiver.
    int KeepsBall() const;
    int CountsAsTouch() const { return countsAsTouch; }
    static int KeepsBallOf(const AiPlayerAction* action);
    static int CountsAsTouchOf(const AiPlayerAction* action);
    static AiPlayer* ReceiverOf(const AiPlayerAction* action);

    bool IsCommitted() const { return (flags & kLocked) != 0; }

    // ---- what the ball chase asks of an action it holds for a chaser
    // The approach to the contact; null when the action needs none.
    virtual ChaseApproach* GetApproach() { return nullptr; }
    // Whether the action waits for the ball before it may start.
    virtual int WaitsForBall() const { return 0; }
    // Whether its contact may be moved to the point the chaser takes.
    virtual int AcceptsReaim() const { return 0; }
    // Whether it may still be called off, and its own way of doing so.
    virtual int MayAbort() const { return (oneTimeFlags & kKicked) == 0 && IsCommitted() == false ? 1 : 0; }
    virtual void Abort();
    // Prepares the action while it is not ready; ready: it may be started
    // (a planned contact, not waiting for the ball).
    virtual void Prepare() {}
    virtual int IsReady() const { return (oneTimeFlags & kContactPlanned) != 0 && WaitsForBall() == 0 ? 1 : 0; }
    // Bound to a chaser (its approach started), and its approach followed.
    int chaseBound = 0;
    int chaseFollowing = 0;

    // ---- fields
    std::uint64_t oneTimeFlags = kContactOver | kStrict | kScriptedKind;
    Vec4 touchPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float touchTime = -1.0f;
    BallPrediction* prediction = nullptr;
    BallInterception* interception = nullptr;
    Plan* plan = nullptr;
    std::uint32_t interceptionTag = 0;
    int contactState = 0;
    int kickKind = 2;
    int kickVariant = 3;
    int motionStyle = 6;
    int eventDelay = 0;
    int interceptionKind = 0;
    Vec4 kickTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 launchTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 contactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    // The pass family's unit direction from contactPoint to launchTarget.
    Vec4 passDirection{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 subclassVector{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 meetingPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 touchDirection{1.0f, 0.0f, 0.0f, 1.0f};
    PlayerRecord* roleRecord = nullptr;
    float contactStartTime = -9e20f;
    float latestTouchTime = 9e20f;
    float kindSevenLimit = 9e20f;
    float speedFactor = -1.0f;
    float spareFactor = -1.0f;
    float alignTime = 9e20f;
    AiCharacter* target = nullptr;

    // What the ball reads (see the class comment).
    int modeWord = 0;
    int countsAsTouch = 1;
    AiPlayer* receiver = nullptr;
    // Where a shot is aimed; the pass family's kick aim vector.
    Vec4 aimPoint{0.0f, 0.0f, 0.0f, 1.0f};

    // Why the last contact planning failed (3 no samples, 5 out of reach),
    // and how often it did, for the tools.
    static int ms_PlanningReason;
    static int ms_PlanningFailures;

protected:
    int Fallback();
    int ScriptedReplan();
    void EndContact();
    // Takes the interception's plan and target after a solve.
    int TakeInterceptionResult();
};

// The player who owns a character action, null for an official.
AiPlayer* OwnerPlayer(const AiCharacterBehaviour* behaviour);
