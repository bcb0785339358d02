// The role of a player who has the ball or is about to get it (PRBALLUSER),
// the common base of the possessor's and the receiver's roles. It turns
// decisions into requests: a human player's presses, holds and releases of
// the nine ball buttons into kick, shot, skill-move and dive requests, and a
// computer player's chosen option (from his ball-user brain) into the same.
// A request waits in one of the role's two records until the player can
// carry it out.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"

#include <cstdint>

class AiPlayer;
class AiTimer;
class BallChaser;
class BallUserOption;

struct BallUserRequest {
    static constexpr float kUnset = -9e20f;

    BallUserRequest() { Clear(); }
    // A record taken for a new request.
    void Reset()
    {
        Clear();
        receiverIndex = -1;
    }

    std::uint8_t isKick, isShot, isMove, isSkillMove, isDive, diveHandled, armed, held, immediate, sprint, chained,
        fromShotButton, busy, hold;
    std::int32_t classId;
    float power;
    float time;
    float touchProgress;
    float ballHeight;
    Vec4 target;
    Vec4 auxTarget;
    AiPlayer* receiver;
    std::int32_t receiverIndex;
    std::uint8_t attempts;
    std::int8_t lastSample, bounceSample;
    std::uint8_t retry;

private:
    void Clear()
    {
        isKick = isShot = isMove = isSkillMove = isDive = diveHandled = armed = held = immediate = sprint = chained =
            fromShotButton = busy = hold = 0;
        classId = 0;
        power = 0.0f;
        time = 0.0f;
        touchProgress = kUnset;
        ballHeight = 0.0f;
        target = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        auxTarget = Vec4{kUnset, kUnset, kUnset, 1.0f};
        receiver = nullptr;
        receiverIndex = 0;
        attempts = 0;
        lastSample = bounceSample = -1;
        retry = 0;
    }
};

class PrBallUser : public AiPlayerRole {
public:
    // What a charged button fires.
    enum ChargedKick : int { kChargeNone = 0, kChargeAirPass = 1, kChargeCross = 2, kChargeShot = 3 };
    // The trigger phases of an input event.
    static constexpr int kPress = 1;
    static constexpr int kVariantA = 2;
    static constexpr int kVariantB = 4;
    static constexpr int kHeld = 8;
    static constexpr int kRelease = 16;
    // Turn limits of a computer dribbler by difficulty (degrees).
    static constexpr float kTurnLimits[4] = {15.0f, 45.0f, 65.0f, 65.0f};

    // Acquires the player's ball-user brain.
    explicit PrBallUser(AiCharacter* owner);
    // Releases the brain; when it went, the team's charges of this player
    // are cancelled.
    ~PrBallUser() override;

    void Enter() override;
    void EnableInput() override;
    void InheritInputState(AiPlayerRole* other) override;
    // MayYieldTo: only a cut-scene or dead-ball role replaces a ball user.
    int AllowsRoleChange(int classId) override;
    // IsCompatibleRole: another ball user's input (its request, its charged
    // kick) passes on to this one; a keeper's possession's does not.
    int InheritsInputFrom(AiCharacterBehaviour* previous) override;
    void SetHoldFlag() override;
    // The ball user keeps his role when his team moves on to its attacking
    // open-play role.
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    void RegisterInputEvents(InputBinding* binding) override;

    // ---- its own operations
    // Carries out the brain's chosen option as a request (computer players).
    virtual void ActOnBrainDecision();
    // The chase record of a player who runs to the ball (the receiver's).
    virtual BallChaser* GetChaser() { return nullptr; }
    // Fires the shot button's charge: a shot outside the own third, else a
    // clearance.
    virtual void FireShotButton();
    // The receiver's hook when a pending control request is cancelled.
    virtual void OnRequestCancelled() {}

    // ---- requests
    bool PostKickRequest(int classId, const Vec4& target, const Vec4& auxTarget, float power);
    bool PostShotRequest(const Vec4& target, float power);
    bool PostSkillMoveRequest(int classId, const Vec4& aim, float power);
    bool PostMoveRequest(const Vec4& direction, int sprint, float speed);
    bool PostDiveRequest();
    bool PostReturnPass();
    bool MatchesPendingMove(const Vec4& direction, float speed, int sprint) const;
    bool GetMoveIntent(Vec4& direction, float& speed, int& sprint);
    void FireAtFullPower();
    bool MayAct() const;
    // The record queuedRequest does not hold, reset and made current.
    BallUserRequest* TakeRequestRecord();
    // Whether the tracked pass lets this player kick now.
    bool PassTrackerAllows() const;
    // Whether the player's side may play the ball now.
    bool TimingAllows() const;

    // Whether the point lies in the crossing zone for the player's team.
    static bool InCrossingZone(const AiPlayer* player);
    // Whether a ground pass of the player to the team-mate at the target is
    // a through ball: the target lies at least 3 m beyond the passer
    // towards the attacked goal, and not short of the receiver (a ball
    // behind a team-mate who has run on is no through ball, however far he
    // has gone).
    static bool IsThroughBall(const AiPlayer* player, const AiPlayer* mate, const Vec4& target);
    // The aim of a human player: the stick, else his facing.
    Vec4 HumanAim() const;

    // ---- input events
    int OnGroundPass(int phase);
    int OnAirPass(int phase, float heldTime);
    int OnThroughBall(int phase, float heldTime);
    int OnShot(int phase);
    int OnSkillMove(int classId);
    int OnKnockAhead(int phase);
    int OnDive();
    int OnCancelRequest();
    // The pass-and-return sequence the air-pass and through-ball buttons go
    // through first; 1 when it took the event.
    int PassAndReturn(int trackedKind, int phase, float heldTime);
    // A first-time ground pass to the team-mate the aim picks.
    bool PostFirstTimePass(int held);
    void FireAirPass();

    int chaseState = 0;
    BallUserRequest* currentRequest = nullptr;
    BallUserRequest* queuedRequest = nullptr;
    BallUserRequest requestA;
    BallUserRequest requestB;
    float lastRequestTime = 0.0f;
    float groundPassPressTime = BallUserRequest::kUnset;
    int autoFired = 0;
    int shotButtonDown = 0;
    int chargedKick = kChargeNone;
    float fullChargeTime = BallUserRequest::kUnset;
    int forceSprint = 0;

protected:
    AiTimer* ShotTimer() const;
    AiTimer* AirPassTimer() const;
    // elapsed / full time, capped at 1; 0 when the timer did not run.
    static float ChargeOf(const AiTimer* timer);
    void CancelCharges();
    // The turn check of a dribble option.
    void CheckTurn(const BallUserOption& option);
};
