// The records of the match-flow event lists of gEventManager that the
// match statistics hear: a ball played (a pass, cross or clearance and
// whether it arrived), a presentation moment (a cutscene or a set piece
// starting) and a substitution made; and the records of the lists that
// only the crowd and the sound hear.
#pragma once

#include <cstdint>

struct BallPlayedEvent {
    // 0 a pass that arrived, 2 a pass through, 1 and 3 passes that did not
    // arrive, 4 a cross that arrived, 5 one that did not, 6 a kick played on.
    std::int32_t type = 0;
    std::int16_t playerId = -1;
    std::int32_t team = -1;
    std::int32_t flag = 0;
    std::int16_t receiverId = -1;
};

// The statistics' kick list (kept apart from the play list of kick kinds
// 0-26 that the pads' vibration, the sound and the crowd hear): a shot
// struck, by its kick kind 0-4.
struct StatsKickEvent {
    std::int32_t kind = 0;
    std::int16_t playerId = -1;
    std::int32_t team = -1;
};

struct PresentationEvent {
    // 0 a cutscene starts, 1 it ends, 2 a set piece starts.
    std::int32_t kind = 0;
};

// The match-state list: 1 a cut-scene started on the server of a network
// match, 6 a cut-scene state is finishing, 7 a set piece is ready.
struct MatchStateEvent {
    std::int32_t kind = 0;
    std::int16_t team = -1;
    std::int32_t player = -1;
};

// The penalty-meter list: 0 show the meter, 1 hide it.
struct PenaltyMeterEvent {
    std::int32_t kind = 0;
    float speed = 0.0f;
    float bandWidth = 0.0f;
};

// A free kick or penalty on the restart-kick list. Kind 0: a free kick
// taken (shot 1 for a direct shot, 0 a pass; the wall's size). Kind 1: a
// penalty struck (the shot zone 0-8; value 1 when it is to miss). Kind 2:
// the penalty keeper's dive (the zone he dives to; value 1 when he guessed
// right).
struct RestartKickEvent {
    std::int32_t kind = 0;
    std::int32_t team = -1;
    std::int32_t playerId = -1;
    std::int32_t shot = 0;
    std::int32_t wallSize = 0;
    std::int32_t zone = -1;
    std::int32_t value = 0;
};

// A match phase on the period list: 0 the opening kick-off, 1-7 the ends
// and starts of the periods, 8 and 9 the shoot-out's start and end, 10 and
// 11 a break with a presentation, 12 the displayed clock ran out, 14 the
// match is over.
struct MatchPhaseEvent {
    std::int32_t phase = 0;
};

// A shoot-out kick judged: the kicking side, the round (0 first), the
// taker's database id, how it ended (1 scored, 2 out of play, 3 saved or
// stopped), the shoot-out's goals after it and the winner (-1 none yet).
struct ShootoutKickEvent {
    std::int32_t team = -1;
    std::int32_t round = -1;
    std::int32_t playerId = -1;
    std::int32_t outcome = 0;
    std::int32_t goals[2] = {0, 0};
    std::int32_t winner = -1;
};

// The substitutions made at one stoppage: the team that asked for the
// stoppage, and each change, its side and the database ids of the player
// going off and the one coming on.
struct SubstitutionEvent {
    static constexpr int kMaxChanges = 10;
    std::int32_t team = -1;
    std::int32_t count = 0;
    struct Change {
        std::int32_t side = -1;
        std::int32_t offId = -1;
        std::int32_t onId = -1;
    } changes[kMaxChanges];
};

// A keeper's save: the side whose shot was saved and how hard the save was
// (the save's difficulty, 0-100).
struct KeeperSaveEvent {
    std::int32_t side = -1;
    float quality = 0.0f;
};

// A restart taken: 1 a throw-in, 2 a corner, 3 a goal kick, 4 a free kick
// (with its distance from the goal it attacks, in metres).
struct RestartTakenEvent {
    std::int32_t kind = 0;
    std::int32_t side = -1;
    std::int32_t playerId = -1;
    float distance = 0.0f;
};

// A cutscene moment: 0 a goal's celebration (the scoring side), 1 the opening
// cutscene starts (the introduction), 2 the teams
// come out of the tunnel, 3 a booking's cutscene has played (the booked
// player's side), 4 the fly-in, 7 a set piece starts (its side).
struct CutsceneEvent {
    std::int32_t code = 0;
    std::int32_t side = 0;
};

// The sound's period event, re-sent from the match phases: 0 a period
// starts, 1 a period ends, 2 the match ends.
struct PeriodSoundEvent {
    std::int32_t kind = 0;
};

// The referee's whistle as the sound plays it: one blast more than
// extraBlasts (0 a single blast, 1 two, 2 three).
struct WhistleEvent {
    std::int32_t extraBlasts = 0;
};

// A sound the serving console played, repeated on a client: kind 0 game
// effect a on voice b; kind 1 a commentary line (a its sample id, b its
// group's network id, 0xFFFF for a line of no group); kind 2 a crowd slot
// update (a the reaction code, 26 and above none; b the animation kind,
// 0-5, 6 none) for a side (0, 1, or 2 both).
struct NetworkSoundEvent {
    std::int32_t kind = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t side = 0;
};

// A human player's charge of a shot or a pass on the shot-power and
// pass-power lists: stage 0 the button is pressed, 2 the charge starts, 3
// it is full, 1 the ball is kicked; the meter is the human's side (0 or 1).
struct PowerMeterEvent {
    std::int32_t stage = 0;
    std::int32_t meter = 0;
};

// The network game's link and voice status: 0 the link is bad, 1 it is good
// again, 4 waiting to speak, 5 speaking, 6 neither, 7 another user talks
// (value: his client id, 255 none).
struct NetworkStatusEvent {
    std::int32_t code = 0;
    std::uint8_t value = 0;
};
