// The receiving role (PRRECEIVER): a player going for a passed or loose
// ball. A pass hands it to its receiver and drives his run (the pass sends
// the move requests); the role itself only keeps the pass data it was
// given and gives up when nothing is coming for him any more.
#pragma once

#include "foundation/MathUtil.h"
#include "matchai/onball/PrPossessor.h"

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

    explicit PrReceiver(AiCharacter* owner);
    // A chaser that ran through this role no longer points at it.
    ~PrReceiver() override;

    void Update() override;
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
    void ClearMoveHistory() { moveCount = 0; }
    // Ties the role and the chaser to each other (null: neither any more).
    void LinkChaser(BallChaser* next);
    void ResetRequestSlots()
    {
        hasQueuedRequest = 0;
        queuedIsMove = 0;
        queuedIsDive = 0;
    }
    // Whether three or more of his recent touches were knock-aheads.
    bool HasManyKnockAheads() const { return knockAheads >= 3; }

    BallChaser* chaser = nullptr;
    int moveCount = 0;
    int hasQueuedRequest = 0;
    int queuedIsMove = 0;
    int queuedIsDive = 0;
    int knockAheads = 0;
    PaPass* pass = nullptr;
    Vec4 passTarget{0.0f, 0.0f, 0.0f, 1.0f};
    float passTravelTime = -1.0f;
    float lastRefreshTime = -1.0f;
};
