// The chooser of the player each human pad of a team controls: on request
// (the switch button, with the stick's direction) and automatically while
// the ball moves. Every player of the team is a candidate scored by his
// distance from a focus point near the ball (lower is better); per pad the
// selector keeps when it last switched and when it last left each player,
// so that a pad is not handed straight back to a player it has just left.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiVector.h"

class AiPlayer;
class AiTeam;
class PadInputState;

class PlayerSelector {
public:
    static constexpr int kPads = 8;
    static constexpr int kSlots = 11;
    static constexpr float kUnsetScore = 9e20f;
    static constexpr float kNeverSwitched = 9e20f;
    static constexpr float kNeverLeft = -9e20f;

    struct Candidate {
        float score;
        AiPlayer* player;
    };

    explicit PlayerSelector(AiTeam* owner);

    // One candidate per player on the pitch, in the team's order, unscored.
    void Rebuild();
    // Scores unset, no pad has switched or left anyone (every team role's
    // entry).
    void ResetScores();
    // By increasing score.
    void SortCandidates();
    // stick: the pad's direction on the pitch (zero for automatic switching).
    void ScoreCandidates(const Vec4& stick);
    // The player the pad switches to on the human's request, or null; the
    // pad's current player is marked as left now. The caller attaches the
    // pad.
    AiPlayer* SwitchPlayer(PadInputState* pad, const Vec4& stick);
    // The automatic switching of the team's pads, once per frame.
    void Update();
    // A pass or a shot: every lock-out of both teams' selectors ends.
    static void OnBallPlayed();
    void ClearPad(int pad);
    void MarkTaken(const AiPlayer* player, int pad);
    float GetTakenTime(const AiPlayer* player, int pad) const;
    static AiPlayer* FindPlayerByController(const AiTeam* team, const PadInputState* controller);
    bool IsActiveChaserOurs() const;
    // A player in a set-piece role is pushed back by 100 m; anyone else's
    // distance counts 1.2 times.
    static float AdjustScore(const AiPlayer* player, float score);
    // The point the candidates are scored against: the ball, or half way to
    // where a pass is met; shifted 3.5 m towards one goal and by up to 4 m
    // along the motion.
    Vec4 ComputeFocus(bool towardsAttack, bool goalShift, bool velocityShift) const;

    // The score of the player's candidate; unset when he is none.
    float ScoreOf(const AiPlayer* player) const;

    AiTeam* team;
    AiVector<Candidate> candidates;
    float lastUpdate = -9e20f;
    float switchTime[kPads];
    float leftAt[kPads][kSlots];

private:
    // The first candidate in order the pad may take, its lock-out for the
    // player over; null when none.
    AiPlayer* FirstAvailable(int pad, float lockOut) const;
};
