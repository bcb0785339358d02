// What became of a shot: a goal, a save, a miss, the woodwork or a touch on
// the way. The goal incident, the save and out-of-play incidents and the
// ball report it; the record goes to every handler of the shot-outcome list
// of gEventManager and is gone when they return.
//
// Outcome codes: 1 own goal, 2 golden goal, 8 silver goal, 9 any other goal
// (the goal incident's types); 3 a miss; 4 a keeper's touch (a save); 5 a
// touch by another player; 6 a touch by a free-kick role with its marker
// set; 10 the woodwork.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>
#include <cstdint>

class AiPlayer;
class AiPlayerAction;

struct ShotOutcomeRecord {
    static constexpr int kOwnGoal = 1;
    static constexpr int kGoldenGoal = 2;
    static constexpr int kMiss = 3;
    static constexpr int kKeeperTouch = 4;
    static constexpr int kOtherTouch = 5;
    static constexpr int kMarkedFreeKickTouch = 6;
    static constexpr int kSilverGoal = 8;
    static constexpr int kGoal = 9;
    static constexpr int kWoodwork = 10;

    std::int32_t code = 0;
    std::int16_t shooterId = -1;  // database id
    std::int16_t padding = 0;
    std::int32_t team = -1;
    // Where the ball was: 3 across the goal mouth's low corner zone (see
    // HeightClassOf), else 1 low, 2 middle, 0 high.
    std::int32_t heightClass = 0;
    // 1 or 2 a ground shot from within or beyond 15 m, 3 or 4 a volley, 5 a
    // lob, 6 an overhead kick, 7 a header, 8 a diving header.
    std::int32_t shotClass = 1;
    std::int32_t setPiece = 0;
    float outsidePost = 0.0f;  // |z| - 3.66 when positive
    float overBar = 0.0f;      // |y| - 2.34 when positive
    float value = 0.0f;        // the caller's value (the incident's time, the ball's speed)
    float quality[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t deflected = 0;
    // 1: the action already had an outcome (a save that then went wide or
    // in): the statistics count the shot once.
    std::uint8_t repeated = 0;
    std::uint8_t reserved[7] = {};

    // A goal by the scorer (may be null) of one of the goal codes.
    static void ReportGoal(int code, AiPlayer* scorer, int ownGoal, const Vec4& point, float value);
    // A save, a miss, the woodwork or a touch on a shot: the newest shot in
    // the ball's touch history gives the record; without one nothing is
    // sent.
    static void ReportShot(int code, const Vec4& point, float value);

    // A miss within this of the goal frame (wide of a post or over the bar)
    // is a near miss.
    static constexpr float kNearMissMetres = 1.0f;
    // The side list's kind for the record: 3 (a near miss by the shooter's
    // side) for the woodwork or a miss within kNearMissMetres, else 0. A
    // near miss is sent on the side list after the record.
    static int NearMissKind(const ShotOutcomeRecord& record);

    // The height class of the incident's point and the shot class of the
    // action that played the ball towards it.
    static int HeightClassOf(const Vec4& point);
    static int ShotClassOf(const AiPlayerAction* action, const Vec4& point);
};
static_assert(sizeof(ShotOutcomeRecord) == 64, "the shot-outcome record is 64 bytes");
static_assert(offsetof(ShotOutcomeRecord, team) == 8);
static_assert(offsetof(ShotOutcomeRecord, outsidePost) == 24);
static_assert(offsetof(ShotOutcomeRecord, quality) == 36);
static_assert(offsetof(ShotOutcomeRecord, deflected) == 52);
