// The goalkeeper's receiving role (PRKEEPERRCV): the ball is coming to the
// keeper. Each frame he decides how to collect it (save, block, miss, punch
// or catch) when he may handle it, or plays it with his feet when the
// back-pass rule says he may not; otherwise he holds his position or rushes
// out like the keeper role.
#pragma once

#include "matchai/onball/PrReceiver.h"

class AiPlayer;
class AiPlayerAction;

class PrKeeperRcv : public PrReceiver {
public:
    static constexpr int kClassId = AiClassId::PRKEEPERRCV;
    // The ball-user brain thinks again every this many frames.
    static constexpr int kRethinkFrames = 6;

    // What the back-pass rule reads of the ball.
    struct BackPass {
        bool touched = false;         // somebody touched the ball
        bool byOpponent = false;      // the last toucher plays for the other team
        int releaseKind = 0;          // how the ball last became free
        bool diving = false;          // the team-mate who set it loose dives to win a foul
        int newestClass = -1;         // the newest touch's class, -1 none
        bool playedTouch = false;     // a one-touch action that played the ball
        int touchKind = -1;           // its touch kind
        float contactHeight = 0.0f;   // where it met the ball
        float playerHeight = 1.85f;   // the toucher's height
    };
    // The back-pass rule on those facts.
    static bool HandlingAllowed(const BackPass& facts);
    // The facts of the ball now.
    static BackPass ReadBackPass(const AiPlayer* keeper);
    // Whether the keeper may take the ball in his hands now.
    static bool MayHandleBall(const AiPlayer* keeper);
    // Whether the ball chase sends him for the ball as a keeper: a loose
    // ball somebody played that he may handle, inside his penalty area or
    // on its way through it.
    static bool GoesForBallWithHands(const AiPlayer* keeper);

    explicit PrKeeperRcv(AiCharacter* owner);

    void Enter() override;
    void Exit() override;
    // (also: Think)
    void Update() override;

    bool MayHandleBall() const { return MayHandleBall(GetPlayer()); }
    // The ball chase's gates: whether he joins the chase as a field player,
    // and whether he gives it up.
    bool JoinsChaseAsFieldPlayer() const;
    bool HasGivenUpBall();

    // The receiving keeper's decision (save, block, miss, punch, catch):
    // a save or cross action comes back to be started now; a block or miss
    // is kept as the pending action and the role is done.
    AiPlayerAction* ChooseCollect();
    // A ball he may not handle that is going into his goal is cleared with
    // his feet.
    AiPlayerAction* ChooseFootPlay();

    int frameCount = 0;
    int gateFired = 0;
    int mayAct = 1;
    int done = 0;
};
