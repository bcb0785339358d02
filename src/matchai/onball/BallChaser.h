// One player's run for the loose ball while he holds a slot of the ball
// chase: where he meets the ball, when he gets there, the window in which he
// may touch it and the receiving role that carries the chase out.
//
// InterceptRunner owns the interception search and turns its answer into a
// run to the meeting point; BallChaser adds the chase's flags, windows and
// contest data.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiPlayer;
class BallInterception;
class PaOneTime;
class PrReceiver;

namespace MotionUnit {
class CServerSidePlan;
}

class InterceptRunner {
public:
    static constexpr float kNever = 9e20f;

    explicit InterceptRunner(AiPlayer* who);
    virtual ~InterceptRunner();
    InterceptRunner(const InterceptRunner&) = delete;
    InterceptRunner& operator=(const InterceptRunner&) = delete;

    // The per-frame step: re-plans the run while the chaser has no action.
    virtual void Update();
    // Solves the search again and, with requestRun, sends the player on his
    // way to the meeting point (or to the ball itself without a prediction).
    virtual void Resolve(int requestRun);

    AiPlayer* player = nullptr;
    Vec4 meetingPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 startPosition{0.0f, 0.0f, 0.0f, 1.0f};
    // -1 while the ball itself is the target; kNever never.
    float arrivalTime = kNever;
    float secondTime = kNever;
    std::uint8_t notActive = 0;
    std::uint8_t solved = 0;
    BallInterception* interception = nullptr;
    float replanTimer = kNever;
    std::int32_t motionSubKind = 52;
    std::int32_t motionKind = 8;
};

class BallChaser : public InterceptRunner {
public:
    // Flag bits.
    static constexpr std::uint32_t kPassChase = 0x1;
    static constexpr std::uint32_t kKeeper = 0x2;
    static constexpr std::uint32_t kKeeperHandles = 0x4;
    static constexpr std::uint32_t kIntoSpace = 0x10;
    static constexpr std::uint32_t kSpecialPass = 0x20;
    static constexpr std::uint32_t kKnockAhead = 0x40;
    static constexpr std::uint32_t kOwnTouch = 0x80;
    static constexpr std::uint32_t kOwnFollowUp = 0x100;
    static constexpr std::uint32_t kPassReceiver = 0x200;
    static constexpr std::uint32_t kControlFollowUp = 0x400;
    static constexpr std::uint32_t kThrowInReceiver = 0x800;
    static constexpr std::uint32_t kNoMeetingPoint = 0x1000;
    static constexpr std::uint32_t kPasser = 0x2000;
    static constexpr std::uint32_t kNoFirstTime = 0x4000;
    static constexpr std::uint32_t kSolverMark = 0x8000;
    static constexpr std::uint32_t kRoleGiven = 0x10000;
    static constexpr std::uint32_t kMeetingOffPitch = 0x20000;
    static constexpr std::uint32_t kActionStarted = 0x40000;
    static constexpr std::uint32_t kLastToucher = 0x100000;
    static constexpr std::uint32_t kAfterTackle = 0x200000;
    static constexpr std::uint32_t kRefuseRequests = 0x400000;
    static constexpr std::uint32_t kBusy = 0x800000;
    static constexpr std::uint32_t kPassDetailA = 0x1000000;
    static constexpr std::uint32_t kPassDetailB = 0x2000000;
    static constexpr std::uint32_t kPassDetailC = 0x4000000;
    // The flags that keep a side from yielding in a contest.
    static constexpr std::uint32_t kNeverYields = 0x354;

    // Touch window kinds.
    enum WindowKind { kWindowNone = 0, kWindowOpen = 1, kWindowPassTime = 2, kWindowFlightTime = 3 };

    explicit BallChaser(AiPlayer* who);
    ~BallChaser() override;

    void Update() override;
    // The draws of the chasers' own chance decisions (the chase's
    // generator; the match-wide float generator without one).
    static float Draw();

    bool Has(std::uint32_t bits) const { return (flags & bits) != 0; }
    // Without a point: no meeting point found, or no arrival time yet.
    bool WithoutPoint() const { return Has(kNoMeetingPoint) || arrivalTime < 0.0f; }
    bool HasGivenUp() const { return giveUpTime != kNever; }

    // Sends the player to the point (sprinting from speed 0.8) and takes it
    // as the meeting point, reached at his run time.
    void RunTo(const Vec4& point, float speed);
    // Re-solves at most every 0.75 s (or at once with force) and keeps the
    // no-meeting-point and off-pitch marks.
    void Replan(int force);
    // A started action that has ended while he still chases (no ball
    // touched): it is let go and his run planned again; true when so.
    bool ResumeAfterEndedAction();
    // A pass receiver without an action whose meeting time passed more
    // than the grace ago stops being the pass's receiver; true when so.
    bool LetMissedPassGo(float now);
    static constexpr float kMissedPassGrace = 0.5f;
    // Installs the action prepared for the arrival (null: none): its
    // contact becomes the meeting point, the player's window is registered
    // and its approach started.
    void SetAction(PaOneTime* next);
    // Releases a prepared action that has not started (the player stands
    // unless busy); a started one is his own now.
    void DropAction();
    // Whether the player still runs his own action the chaser waits for.
    bool IsBusy();
    // Whether the player's plan is still the one held while busy (one
    // frame of grace before no).
    bool StillHolds();
    // Holds the player's current motion plan while he is busy.
    void HoldPlan();
    // Steps aside 0.5 m from the other chaser's player (at most every
    // 0.1 s, only while a waiting action has not started).
    void SideStep(const BallChaser* other);
    // Whether a pad decides for this chaser's side.
    bool IsHumanSide() const;
    // Whether the prepared action is due (started, or contact this frame).
    bool IsActionDue() const;
    // Stops chasing after the delay and jogs on.
    void GiveUp(float delay);

    // The touch window in seconds of flight since the last launch, with the
    // chase's reach time as the floor (reachTime -1: none).
    void SetTouchWindow(int kind, float reference, float earliest, float latest, float spread, float reachTime);
    // The window as the chase's rules pick it, only while none is set.
    void ChooseTouchWindow(const BallChaser* partnerChaser, float reference, float reachTime);

    // The sharpness of a computer player from the kind of match (1..5), the
    // match's stage (0..10, clamped) and the goal difference seen from his
    // team; 0..1.
    static float SkillFactorFor(int matchKind, int stage, int goalDifference);
    // The chance of going after a ball leaving in the zone (0..7, from the
    // chaser's team's view; -1 none) before the computer scale; the two
    // random values are drawn by the caller.
    static float OutOfPlayChanceFor(int zone, float random);
    float GetSkillFactor();
    float GetOutOfPlayChance();

private:
    // Starts the prepared action once it is ready; until then follows its
    // approach.
    void StepAction(float now);

public:
    std::uint32_t flags = 0;
    std::uint32_t roleFlags = 0;
    // The chase handed him his receiving role (the chase's own chasers;
    // one put in by hand has none).
    bool roleHandedOut = false;
    std::int32_t windowKind = kWindowNone;
    std::int32_t approachState = 2;
    std::int32_t fiftyFiftyPercent = 50;
    float reactionHandicap = 0.0f;
    float giveUpTime = kNever;
    float earliestTouch = -9e20f;
    float latestTouch = 9e20f;
    float lastSideStep = -9e20f;
    // When the action's approach began to be followed.
    float followSince = -9e20f;
    PaOneTime* action = nullptr;
    BallChaser* partner = nullptr;
    PrReceiver* receiverRole = nullptr;
    MotionUnit::CServerSidePlan* heldPlan = nullptr;
    std::uint8_t turnedAway = 0;
    float skillFactor = -9e20f;
    float outOfPlayChance = -9e20f;
    Vec4 intoSpaceDirection{0.0f, 0.0f, 0.0f, 0.0f};
};
