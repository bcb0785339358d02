// The records of the ball, ball-control and play event lists of
// gEventManager: the ball reports what it hit, the ball-control action how a
// player took the ball, and the pass and shot actions their kicks. A record
// lives on the sender's stack while the list is called; a listener copies
// what it keeps.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

// The common base: a code first.
struct MatchEventRecord {
    explicit MatchEventRecord(std::int32_t recordCode) : code(recordCode) {}
    MatchEventRecord(const MatchEventRecord&) = default;
    MatchEventRecord& operator=(const MatchEventRecord&) = default;
    virtual ~MatchEventRecord() = default;

    std::int32_t code;
};

// The ball list: a goal-frame or wall contact, and a goalkeeper's touch.
// The crowd treats the post and the crossbar alike.
struct BallEventRecord : MatchEventRecord {
    enum Code { kCollisionVolume = 0, kNet = 1, kPost = 2, kCrossbar = 3, kKeeperTouch = 7 };

    BallEventRecord(std::int32_t eventCode, const Vec4& ballPosition, float ballSpeed)
        : MatchEventRecord(eventCode), position(ballPosition), speed(ballSpeed)
    {
    }

    Vec4 position;
    float speed;  // the length of the ball's velocity
    // A keeper's touch (code 7) also says who and which way the ball goes.
    std::int16_t playerId = -1;        // the keeper's database id
    std::uint8_t team = 0;             // the keeper's team index
    std::int32_t towardsGoalLine = 0;  // the ball moves towards the goal line of its half

    // Builds the record and sends it to every handler of the ball list.
    static void Send(int eventCode, const Vec4& ballPosition, float ballSpeed);
    static void Send(const BallEventRecord& record);
};

// The referee's signal on the stop list: a period's start 0, 2, 4 or 6 (each
// kick-off), its end 1, 3, 5 or 7, the final whistle 14; a foul, handball or
// offside given also sends 0.
void SendRefereeSignal(std::int32_t code);

// The ball-control list. The code is the control's outcome 0-5 (0-2 by the
// height of a first touch, 4 or 5 a follow-up touch, 5 a slow first touch);
// the kind the control's type 0-3.
struct BallControlEventRecord : MatchEventRecord {
    BallControlEventRecord(std::int32_t outcome, std::int32_t controlKind, std::int16_t playerId,
                           std::int32_t playerSide, std::int32_t reservedWord)
        : MatchEventRecord(outcome), player(playerId), side(playerSide), kind(controlKind), reserved(reservedWord)
    {
    }

    std::int16_t player;  // database id
    std::int32_t side;    // 0 or 1
    std::int32_t kind;
    std::int32_t reserved;
};

// The play list: a pass or a shot kicked. The code is the kick's own play
// code; a shot has no receiver (-1) and noReceiver 0, and starts at the ball.
struct PlayEventRecord : MatchEventRecord {
    PlayEventRecord(std::int32_t playCode, std::int32_t wholeDistance, std::int32_t noReceiverFlag,
                    const Vec4& targetPoint, const Vec4& originPoint, std::int16_t kicker, std::int32_t kickerSide,
                    std::int16_t receiverId, float speed)
        : MatchEventRecord(playCode),
          player(kicker),
          side(kickerSide),
          distance(wholeDistance),
          noReceiver(noReceiverFlag),
          target(targetPoint),
          origin(originPoint),
          receiver(receiverId),
          kickSpeed(speed)
    {
    }

    std::int16_t player;  // the kicker's database id
    std::int32_t side;    // the kicker's team, 0 or 1
    std::int32_t distance;
    std::int32_t noReceiver;
    Vec4 target;
    Vec4 origin;
    std::int16_t receiver;  // database id, -1 none
    float kickSpeed;
};
