// What the match process hears of the match engine while it runs: the game
// state switches and the judged incidents. It keeps the match's tally (goals,
// balls out, restarts) for the end-of-match summary and, when a log is
// given, writes one line per event:
//
//   FRAME PERIOD MM:SS WORD fields
//
// with WORD in capitals: STATE (previous and new state's registry tags,
// "GSNORMALPLAY -> GSENDOFPERIOD"), GOAL (the side it counts for, the
// scorer's player id, "assist" and the id of the team-mate who played him
// the ball or -1, "minute" and the match minute, then "own goal" and
// "penalty" where they hold), PHASE (the match phase on the period list),
// CUTSCENE and QUEUED (the id the cut-scene manager was asked to play now or
// after the current one) and HANDOVER (the end of the match handed to the
// menus), these with the score ("PHASE 10 1-0"); CARD (side, player id and
// the decision: 3 booking, 4 second booking, 5 sent off, 9 sent off and the
// match abandoned); PASS (the pass's class tag, the passer's side and id,
// the receiver's id or -1, the distance to the target, the travel time, the
// kick's point and its target, "from x,z to x,z"), SHOT (the shooter's side
// and id, the speed, the distance to the nearest opponent and the end point
// "x z"), and after the kick-off's pass KICKOFF (the side, the taker's and
// the receiver's ids); and, once every official has taken his point at a
// restart, RESTART (the state and the players on the pitch, "11-10") and
// OFFICIALS (each official's point and facing, "R x z fx fz L1 ... L2 ...");
// OFFSIDE (side and player id), FOUL (side, offender's and victim's ids,
// "handball", "in the area" inside the offender's penalty area and
// "advantage" when the referee let play go on, where they hold),
// SUBSTITUTION (one line a change: side, "off" id, "on" id), SAVE (the
// keeper's side and id, the save's kind and difficulty, whether the ball was
// going wide or over, and the shot: "shot N by side id", N counting the SHOT
// lines, 0 when the keeper touched no shot), SHOOTOUT (each shoot-out kick:
// side, round, taker's id, "scored", "saved" when the keeper touched it or
// "missed", the shoot-out's score), WINNER (the side, the match's score and
// the shoot-out's), FREEKICK (side, taker's id, "shot" or "pass", the wall's
// size) and PENALTY (side, taker's id, the zone, whether it was to miss, the
// keeper's dive zone and guess, and the shot's first outcome: goal, saved,
// missed, woodwork, touched, or no goal when none came within 1.5 s),
// HALFTIME and FULLTIME (the score at the first half's end and at the end of
// the match). New
// words keep this form. The log only listens: it changes nothing of the
// match.
#pragma once

#include "foundation/StorableHandler.h"

#include <cstdint>
#include <cstdio>

class GsSetPiece;
struct IncidentReport;

class MatchLog {
public:
    MatchLog();
    ~MatchLog();
    MatchLog(const MatchLog&) = delete;
    MatchLog& operator=(const MatchLog&) = delete;

    // The file the lines go to (null: none). Set before the match is built;
    // every match process writes to it.
    static void SetOutput(std::FILE* file) { ms_pOutput = file; }
    static std::FILE* GetOutput() { return ms_pOutput; }

    // Writes one line of the word and its fields (printf form).
    void Write(const char* word, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Once a frame (MatchLogKeepers.cpp): in normal play every
    // kKeeperInterval frames a KEEPER line per side: the keeper's behaviour,
    // position, destination, positioning mode, his distance off the line
    // from the ball to his goal centre, and the ball's position; and a SAVE
    // line for each save a keeper made.
    void WriteKeepers();

    // A judged incident that is a foul committed (given, or advantage
    // played), and one that shows a card.
    static bool IsFoulCommitted(const IncidentReport& report);
    static bool IsCard(const IncidentReport& report);

    // The registry tag of a game-state class id ("-" for none).
    static const char* TagOf(int classId);

    // Once a frame, after the match's update: the cut-scenes asked for
    // since the last frame, and a restart's officials once they stand.
    void OnFrame();

    // Frames of the match process so far (the game manager counts them).
    long m_Frame = 0;
    int m_Goals = 0;
    int m_Outs = 0;
    int m_Restarts = 0;
    int m_Passes = 0;
    // Frames of normal play with each side last in possession (the match
    // statistics' own counters hold at 65,535).
    unsigned long m_PossessionFrames[2] = {0, 0};
    // The frame the match reached its end (-1 before).
    long m_EndOfMatchFrame = -1;
    // The frame the end of the match was handed over (-1 before).
    long m_HandOverFrame = -1;
    // Frames between two KEEPER lines, and the frame of the last.
    static constexpr long kKeeperInterval = 250;
    long m_KeepersFrame = -1;
    // The keepers' saves written so far.
    int m_SavesWritten = -1;
    // SHOT lines so far, and the shot a keeper touched last: its number
    // (0 none since the last SAVE line), side and shooter.
    int m_Shots = 0;
    int m_SavedShot = 0;
    int m_SavedShotTeam = -1;
    // The saves each side's keeper made of a shot (a SAVE line with its shot).
    int m_ShotsSaved[2] = {0, 0};
    int m_SavedShooter = -1;

private:
    void OnStateChange(const void* event);
    void OnIncident(const void* event);
    void OnPhase(const void* event);
    void OnShot(const void* event);
    void OnShootoutKick(const void* event);
    void OnSubstitution(const void* event);
    void OnRestartKick(const void* event);
    void OnShotResult(const void* event);
    // A frame of normal play counted to the side last in possession.
    void CountPossession();
    // The pending penalty's line once its result is known.
    void WritePenalty();
    // Writes the word with the number and the score.
    void WriteWithScore(const char* word, int number);
    // The restart's line and the officials' points, once per restart when
    // they have all taken them.
    // A corner's taker, routine, attackers on routine places and the
    // markers the defence added.
    void WriteCorner(const GsSetPiece& corner);
    void WriteRestartOnce();
    void WriteThrowIn(const GsSetPiece& restart);
    // The cut-scenes asked for since the last call.
    void WriteCutscenes();
    // A pass launched this frame: the ball's newest touch.
    void WritePasses();

    StorableHandler m_StateHandler;
    StorableHandler m_IncidentHandler;
    StorableHandler m_PhaseHandler;
    StorableHandler m_ShotHandler;
    StorableHandler m_ShootoutHandler;
    StorableHandler m_SubstitutionHandler;
    StorableHandler m_RestartKickHandler;
    StorableHandler m_ShotResultHandler;
    // The penalty kicked and not yet written: its frame (-1 none), the
    // kick, the dive and the first outcome of its shot.
    long m_PenaltyFrame = -1;
    const char* m_PenaltyResult = nullptr;
    int m_PenaltyTeam = -1;
    int m_PenaltyTaker = -1;
    int m_PenaltyZone = -1;
    int m_PenaltyMiss = 0;
    int m_PenaltyDive = -1;
    int m_PenaltyGuess = 0;
    int m_CutscenesSeen = 0;
    int m_CutscenePlaysSeen = 0;
    // The restart whose officials were written (m_Restarts' count).
    int m_RestartWritten = 0;
    int m_PassesSeen = -1;
    static std::FILE* ms_pOutput;
};
