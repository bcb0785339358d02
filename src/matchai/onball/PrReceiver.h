// The receiving role (PRRECEIVER): a player going for a passed or loose
// ball. A pass hands it to its receiver and drives his run (the pass sends
// the move requests); the role itself only keeps the pass data it was
// given and gives up when nothing is coming for him any more.
#pragma once

#include "foundation/MathUtil.h"
#include "matchai/onball/PrPossessor.h"

#include <cstdint>

class BallChaser;
class PaPass;

class PrReceiver : public PrBallUser {
public:
    static constexpr int kClassId = AiClassId::PRRECEIVER;
    // Without a pass tracked for his team, without a touch for this long
    // and not chasing the ball, the role hands the player back to his team
    // role.
    static constexpr float kGiveUpSeconds = 5.0f;
    // Until the ball chase and the first touch take the ball over, the
    // receiver takes a ball that comes within this reach of him no faster
    // than kTakeSpeed (m/s) and becomes its possessor.
    static constexpr float kTakeReach = 1.0f;
    static constexpr float kTakeSpeed = 30.0f;
    // A ball he played himself is not taken again this soon.
    static constexpr float kOwnKickSeconds = 0.5f;

    explicit PrReceiver(AiCharacter* owner);
    // A chaser that ran through this role no longer points at it.
    ~PrReceiver() override;

    void Update() override;
    // A pad's player: with his stick centred he takes a ball that lies in
    // reach (nothing else would). Answers 1, as any role.
    int UpdateControlled() override;
    void Enter() override;
    void EnableInput() override;
    void RegisterInputEvents(InputBinding* binding) override;
    // Records the touch of a queued move or skill move.
    void SetHoldFlag() override;
    // The request is decided on afresh; the aim is forgotten.
    void ClearHoldFlag() override;
    // A restart or cut-scene role takes him out of the chase; others wait
    // while he is in it.
    int AllowsRoleChange(int classId) override;
    // Nothing while the chase hands him the ball of his pass, in the
    // role's first 0.15 s, 0.1 s before his arrival or once his action has
    // started.
    void ActOnBrainDecision() override;
    BallChaser* GetChaser() override { return chaser; }
    // In a dead ball or a cut-scene he leaves the chase at once; 1 then.
    int OnPlayStopped();
    // Out of the chase: unlinked from his chaser, whom the chase lets go.
    void LeaveChase();
    // Whether a pad decides for him (a human-controlled player).
    int PickPad();
    // The chase's refresh of a running chaser: his move intents as move
    // requests, his aim.
    void RefreshFromChase();
    // The tracked pass's receiver keeps running: the return pass asked for,
    // or he turns to face the passer.
    void KeepRunning();
    // The receiver keeps his role under any open-play team role.
    int OnGroupAssigned(AiTeamRole* teamRole) override;
    // Losing the ball refreshes the role; gaining it does nothing here.
    void OnPossessionChange(int gained) override;

    // The pass this role was handed by, and its target and kick time as it
    // last reported them.
    void SetPass(PaPass* pass);
    // Copies the handing pass's target and travel time again.
    void RefreshPassData();
    // Takes the ball (stopped where it is) when it is within reach and
    // slow enough; true then.
    bool TakeBallInReach();

    // The ball chase's hold on the role: the chaser it runs for, the moves
    // it has made and the request waiting to be carried out.
    void ClearMoveHistory()
    {
        moveCount = 0;
        intentWrite = intentCount = 0;
    }
    // Ties the role and the chaser to each other (null: neither any more).
    void LinkChaser(BallChaser* next);
    void ResetRequestSlots()
    {
        hasQueuedRequest = 0;
        queuedIsMove = 0;
        queuedIsDive = 0;
    }
    // ---- the touch history: the player's recent touches on his run
    struct TouchRecord {
        // 0 a move, 1 a knock-ahead, 2 any other skill move.
        std::int32_t kind = 0;
        Vec4 target{0.0f, 0.0f, 0.0f, 0.0f};
        std::uint8_t sprint = 0;
    };
    struct TouchHistory {
        static constexpr int kSize = 12;
        std::uint8_t writeIndex = 0;
        std::uint8_t count = 0;
        float firstTime = -1.0f;
        TouchRecord records[kSize];
        void Write(const TouchRecord& record);
        // The record back steps before the write index (1 the latest).
        const TouchRecord& Back(int back) const;
    };
    void RecordTouchOf(int kind, const Vec4& target, int sprint);
    // No knock-ahead among the (at most three) touches before the latest.
    bool HasNoRecentKnockAhead() const;
    // Three or more knock-aheads among the (at most five) touches before
    // the latest (or, without a history, the chase's own count).
    bool HasManyKnockAheads() const;
    // How much he turns his touches from side to side without sprinting,
    // 0..1; dribbling is his base Dribbling ability (0..1).
    float ZigzagFactor() const;
    static float ZigzagFactorOf(const TouchHistory* history, float dribbling);

    // ---- the move intents of his run (the last eight)
    static constexpr int kIntents = 8;
    void RememberIntent(const Vec4& direction, int sprint, float speed);
    // Whether a move intent of this speed should be posted again.
    bool ShouldRepostMove(float speed) const;

    BallChaser* chaser = nullptr;
    // The unit direction of a human's last move intent of speed 0.2 or
    // more, once aimSet; the stick as it was when his input was bound.
    Vec4 aimDirection{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 carriedStick{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t stickCarriedOver = 0;
    std::uint8_t mayGetPad = 0;
    std::uint8_t aimSet = 0;
    std::int32_t ownRun = 0;
    Vec4 runDirection{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t runSprint = 0;
    int moveCount = 0;
    int hasQueuedRequest = 0;
    int queuedIsMove = 0;
    int queuedIsDive = 0;
    int knockAheads = 0;
    TouchHistory* touchHistory = nullptr;
    Vec4 intentDirections[kIntents];
    std::int32_t intentSprints[kIntents] = {};
    float intentSpeeds[kIntents] = {};
    int intentWrite = 0;
    int intentCount = 0;
    PaPass* pass = nullptr;
    Vec4 passTarget{0.0f, 0.0f, 0.0f, 1.0f};
    float passTravelTime = -1.0f;
    float lastRefreshTime = -1.0f;
};
