// The ball as the match engine sees it: the body and its flight (a
// BallTrajectory) plus the football meaning of it: loose, held or parked, who
// possesses it, who touched it last and how, the three latest touching
// actions, the launch in progress, two cached flight predictions, and where
// and when the ball will leave the pitch.
//
// Player actions launch and touch the ball through it; the game, the teams,
// the ball chase and the tackle system hear of every change of possession;
// leaving the pitch raises the goal or ball-out incident.
//
// Times are match time (AiNow) unless said otherwise; the touch-change time is
// the running clock's (the displayed clock, which stops with play).
#pragma once

#include "foundation/MathUtil.h"
#include "match/BallFrameContacts.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/MatchBall.h"
#include "match/RefHistory.h"

#include <cstddef>
#include <cstdint>

class AiBall;
class AiCharacter;
class AiExtraAction;
class AiPlayer;
class AiPlayerAction;
class AiTeam;
class BallPrediction;

// The ball's touch history: the three latest touching player actions,
// newest first, with a way back to the ball.
class BallTouchHistory : public RefHistory {
public:
    explicit BallTouchHistory(AiBall* owner) : RefHistory(3), ball(owner) {}
    // The per-frame hook: nothing to do.
    void Update() override {}
    // The assist of a goal: the newest toucher of the scorer's team other
    // than the scorer himself (null when none).
    const AiPlayer* AssistFor(const AiPlayer* scorer, const AiTeam* team) const;
    // Pushes a player's touch and follows who gave the ball to whom: the
    // receiver is the latest player on the ball, the giver the team-mate
    // on it just before him (none after an opponent's touch, or when the
    // receiver's touch took a restart or came after the history was
    // cleared).
    void Record(AiPlayerAction* action);
    // The database id of the team-mate who gave the ball to the player of
    // that id when he is its latest receiver; -1 otherwise.
    int GiverTo(int receiverId) const { return receiverId == m_ReceiverId ? m_GiverId : -1; }

    AiBall* ball;

private:
    int m_GiverId = -1;
    int m_ReceiverId = -1;
    int m_ReceiverTeam = -1;
};

class AiBall : public BallContactListener {
public:
    static constexpr float kRadius = 0.108f;
    static constexpr float kUnset = -9e20f;

    // Ball states.
    enum State {
        kBuilt = 0,
        kLoose = 1,
        kHeld = 2,
        kParked = 3,
        // The state in which the alternative prediction start time applies
        // (the set pieces' own; the ball's step leaves it alone).
        kAlternativePrediction = 6,
    };
    // Touch kinds.
    enum TouchKind {
        kTouchNone = -1,
        kTouchLaunched = 0,
        kTouchDeflectedNoCount = 1,
        kTouchPlayer = 2,
        kTouchOfficial = 3,
        kTouchNet = 4,
        kTouchSetLoose = 5,
        kTouchWoodwork = 6,
    };
    // State flags.
    static constexpr std::uint64_t kExitSearched = 1u << 0;   // the exit search ran (UpdateIfStale)
    static constexpr std::uint64_t kOutOfPlay = 1u << 1;
    static constexpr std::uint64_t kLeavesPitch = 1u << 2;    // the trajectory leaves the pitch
    static constexpr std::uint64_t kWaitForInside = 1u << 3;  // launched from outside (throw-in, corner)
    // How long a ball launched from outside may take to come inside (s).
    static constexpr float kComeInsideTime = 1.0f;
    // Prediction flags.
    static constexpr std::uint32_t kPredictionCurrent = 1u << 0;
    // Pending launch flags.
    static constexpr std::uint32_t kDeflectionNoTouch = 1u << 0;
    static constexpr std::uint32_t kDeflection = 1u << 1;

    // A ball on the match engine's heap; null when it has no room.
    static AiBall* Create();
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    AiBall();
    ~AiBall() override;
    AiBall(const AiBall&) = delete;
    AiBall& operator=(const AiBall&) = delete;

    // ---- the match engine's lifecycle
    void Reset();
    void PlaceAt(const Vec4& position);
    void PostUpdate();

    // ---- player and official actions
    // Refused (nothing happens) without a launching action.
    void Launch(AiPlayerAction* action, const BallLaunch& launch);
    void LaunchDeflection(AiPlayerAction* action, const BallLaunch& launch, int noTouch, float value);
    void OnPlayerTouch(AiPlayerAction* action, int updateNow);
    void OnOfficialTouch(AiExtraAction* action, int updateNow);
    void SetLoose();
    void ReleaseHeld(int force);
    void SetHolder(int hold, AiCharacter* character);
    int ClearHolderIf(AiCharacter* character);
    void SetPossessor(AiPlayer* player, int noPossession);
    void Park() { state = kParked; }

    // ---- queries
    BallPrediction* GetFlightPrediction();
    // Seconds from the current sample of the flight to its last; -1 at rest
    // or past the last.
    float GetTimeBetweenPredictionPoints() const;
    float GetTimeSinceTouched() const;
    int IsPossessorChallengeable() const;
    void PredictExit();
    // The exit search once per change: runs it unless it ran since the ball
    // last changed course.
    void UpdateIfStale();

    // ---- the body's reports
    void OnWoodwork(int part) override;
    void OnNetContact() override;
    void OnLineCrossing(int line, const Vec4& point) override;
    bool TakeContactThisFrame() override;

    Vec4 GetPosition() const { return body.m_Position; }
    Vec4 GetVelocity() const { return body.m_Velocity; }
    int IsAtRest() const { return body.m_State == BallPhysics::kAtRest ? 1 : 0; }
    // The throw-in flag: set by the throw-in team role, cleared by normal play.
    void SetThrowInFlag(int on) { throwInFlag = on != 0 ? 1 : 0; }
    int GetThrowInFlag() const { return throwInFlag; }
    // The prediction start time that applies in the ball's state.
    float GetPredictionStartTime() const
    {
        return state == kAlternativePrediction ? alternativePredictionStartTime : predictionStartTime;
    }

    // ---- fields, in order
    BallTrajectory body;
    Vec4 travelDirection{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 previousTravelDirection{1.0f, 0.0f, 0.0f, 1.0f};
    AiPlayer* possessor = nullptr;
    AiPlayer* flightOwner = nullptr;
    float touchChangeTime = 0.0f;
    float timeAtRest = 0.0f;
    AiPlayer* lastToucher = nullptr;
    AiPlayer* lastOutfieldToucher = nullptr;
    AiPlayer* previousLastToucher = nullptr;
    std::int32_t possessionCredit = 2;
    float touchTime = 0.0f;
    float contactTime = 0.0f;
    BallTouchHistory history{this};
    std::uint64_t placementFlags = 1u << 1;
    struct PendingLaunch {
        AiPlayerAction* action = nullptr;
        BallLaunch record;
        float value = kUnset;
        std::uint32_t flags = 0;
    } pending;
    std::int32_t touchKind = kTouchNone;
    std::int32_t state = kBuilt;
    std::uint32_t predictionFlags = 0;
    BallPrediction* prediction = nullptr;
    BallPrediction* secondPrediction = nullptr;
    std::uint64_t stateFlags = 0;
    float exitTime = -1.0f;
    Vec4 exitPosition{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t exitSample = -1;
    std::int32_t exitKind = -1;
    AiExtraAction* officialToucher = nullptr;
    std::int32_t lineCrossingPending = 0;
    float lineCrossingTime = 0.0f;
    // Whether the pending crossing went over a goal line between the posts
    // and under the bar.
    std::int32_t lineCrossingInGoal = 0;
    float changeAngle = 0.0f;
    float changeAngleTime = kUnset;
    std::int32_t contactThisFrame = 0;
    // What the set pieces read besides.
    std::int32_t throwInFlag = 0;
    float predictionStartTime = 0.0f;
    float alternativePredictionStartTime = 0.0f;
    // What the ball raised when it last left the pitch: 6 the goal
    // incident, 8 the ball-out incident, 0 nothing yet; and the player named.
    std::int32_t lastIncidentKind = 0;
    AiPlayer* lastIncidentPlayer = nullptr;
    // The pass on its way: the next touch of another player settles it (a
    // team-mate's arrived, an opponent's did not), and so does play
    // stopping before anyone touched it (it did not arrive). Each settled
    // pass is one ball-played event, which the match statistics count.
    struct PassInFlight {
        std::int32_t type = -1;  // 0 a ground pass, 2 an air pass, 4 a cross; -1 none on its way
        std::int16_t passerId = -1;
        std::int32_t team = -1;
        // Only to know the pass's own touch again; never followed.
        const AiPlayerAction* action = nullptr;
    } passInFlight;
    // The game state left normal play: a pass on its way did not arrive.
    void SettlePassOnStop();
    // The ball object the holder's hands move while the ball is held.
    MatchBall model{&body};

private:
    void OnLaunched();
    void OnDeflected();
    void NotifyTouch(AiPlayer* player);
    void RefreshRolesAfterTouch();
    void CheckOutOfPlay();
    // A player's touch on a ball launched from outside that has not come
    // inside yet: it waits no longer.
    void EndWaitForInside();
    void ClassifyExit();
    void UpdatePrediction();
    void UpdateTravelDirection();
    void ClearPendingLaunch();
    void RunWorldUpdate();
    bool IsInside(const Vec4& point) const;
    bool IsThrowInOn(float window) const;
    void TestOffside(AiPlayer* player);
    void RaiseKeeperTouchEvent(AiPlayer* keeper);
    // A recorded touch: settles the pass on its way when another player
    // made it, and a pass launched starts the next one.
    void FollowPass(const AiPlayerAction* action, const AiPlayer* player);
    void SendPassPlayed(int type, int flag, const AiPlayer* receiver);
    float Speed() const;
};
