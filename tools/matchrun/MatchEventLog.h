// The runner's log of play: what the players do with the ball, in the
// match log's line form (FRAME PERIOD MM:SS WORD fields):
//
//   CONTROL team T player P at X,Z quality Q type C      a first touch
//   DRIBBLE team T player P at X,Z                      a possessor's touch
//   SKILL   team T player P at X,Z move M                a skill move (its code)
//   DIVE    team T player P at X,Z                      a deliberate dive
//   HEADER  team T player P at X,Z height H off the head|pass|shot
//                                                        the ball met his head,
//           or he headed it on as a pass or a shot
//   HANDBALL team T player P at X,Z height H           the ball met his arm
//           in play (the match log's FOUL line follows when the referee
//           gives it)
//   CROSS   team T player P at X,Z to X,Z               a cross, once at its
//                                                        launch
//   SHOT    team T player P at X,Z speed S outcome O     goal, saved,
//           blocked, wide, woodwork, owngoal or open (the match ended
//           or another shot came first); a goal that no shot struck (a
//           header off the body, a cross gone in) is a shot line too
//   CHASE   won by team T player P at X,Z after S s      a loose ball taken
//   POSSESSION team T player P at X,Z                   the team with the ball
//   OUT     team T at X,Z [held]                         the ball out of play
//                                                        (T: its last toucher;
//                                                        held: in his hands)
//   TACKLE  team T player P kind K on P at X,Z clean|foul|miss reaction R
//           injury I                                     a tackle's outcome
//           (R react, ride, fouled or none; I none, no (roll R over C) or
//           yes (roll R under C))
//   STALL   ball untouched for S s at X,Z                a loose ball lying in
//           play (slower than 2 m/s) that nobody has touched for 10 s
    //   STALL   tackles N by team T player P on P            one player tackling
//           one carrier again and again with no other touch of the ball
//   STALL   restart STATE not taken for S s              a throw-in, corner,
//           free kick, goal kick or penalty still waiting after 60 s
// and at the end one line per team:
//   SUMMARY team T passes N completed N completion P% shots N ontarget N
//           crosses N dribbles N possession P% goals N tackles N won N
//           fouls N injuries N
//   RECORDS team T passes N completed N crosses N completed N shots N
//           ontarget N dribbles N beat N tackles won N lost N fouls N
//           offsides N                                   the players' match
//           records summed (the match's own statistics)
// A pass (a cross is counted as a cross only) counts as completed when
// the next player to touch the ball is a team-mate: he controls it or plays
// it on first time. The
// lines come from the ball-control, shot, shot-outcome and skill-move event
// lists, the ball's touches (passes and crosses) and the chase; the log
// changes nothing of the match. The crowd's lines (CROWD, CROWDANIM, MOOD)
// are CrowdLog's.
#pragma once

#include "CrowdLog.h"
#include "app/MatchRun.h"
#include "foundation/MathUtil.h"
#include "foundation/StorableHandler.h"

#include <cstdint>

class AiGame;
class AiPlayer;
class AiPlayerAction;
class PaTackle;

class MatchEventLog : public MatchRunListener {
public:
    MatchEventLog() = default;
    ~MatchEventLog() override;

    void OnMatchBuilt(MatchLog& log) override;
    void OnFrame(MatchLog& log) override;
    void OnMatchEnd(MatchLog& log) override;

    struct TeamTally {
        int passes = 0;
        int completed = 0;
        int shots = 0;
        int onTarget = 0;
        int crosses = 0;
        int dribbles = 0;
        int headers = 0;
        int handballs = 0;
        int controls = 0;
        long possessionFrames = 0;
        int tackles = 0;
        int tacklesWon = 0;
        int fouls = 0;
        int injuries = 0;
    };
    // The STALL lines written so far.
    int Stalls() const { return m_Stalls; }
    const TeamTally& Tally(int team) const { return m_Teams[team & 1]; }

private:
    void OnBallControl(const void* event);
    void OnShotResult(const void* event);
    void OnShot(const void* event);
    void OnSkillMove(const void* event);
    // The ball's touch of this frame: a pass, cross, skill move or shot.
    void ReadNewTouch();
    // A pass or cross launched since the last frame: its CROSS line or its
    // place in the pass tally.
    void ReadNewLaunch(const AiGame& game);
    // The HEADER or HANDBALL line of a touch: a ball that met a head or an
    // arm, a header's pass or shot.
    void ReadBodyTouch(const AiPlayerAction* touch, int team, int id, const Vec4& at);
    // A player's dive started since the last frame.
    void ReadNewDive();
    void EndShot(const char* outcome, bool onTarget);
    // The pending pass meets a player's touch (the passer's own: none).
    void SettlePass(int team, int playerId);
    // A tackle's outcome (the tackles' outcome listener).
    static void OnTackleOutcome(const PaTackle* tackle);
    void Unsubscribe();
    // Each frame: the ball lying loose in play, untouched, or at a
    // possessor's feet without moving (a STALL line once it has lain so for
    // 10 s), a restart not taken within 60 s and the end of a run of
    // tackles.
    void WatchForStalls(bool normalPlay);
    // A tackle of the tackler (team, id) on the carrier's id: a STALL line
    // when the same pair repeats without another touch between.
    void WatchRepeatedTackle(int team, int tackler, int carrier);

    MatchLog* m_Log = nullptr;
    StorableHandler m_ControlHandler;
    StorableHandler m_ShotHandler;
    StorableHandler m_StrikeHandler;
    StorableHandler m_SkillHandler;
    bool m_Subscribed = false;
    static MatchEventLog* ms_Listening;
    TeamTally m_Teams[2];
    // The ball's latest touch as last seen: its action and time.
    const void* m_SeenTouch = nullptr;
    float m_SeenTouchTime = -1.0f;
    // The last ball that met a player's body: his id, the part's contact
    // code and when. A ball lying against a body part meets it again each
    // frame; those frames are one contact.
    int m_BodyTouchPlayer = -1;
    int m_BodyTouchCode = -1;
    float m_BodyTouchTime = -1.0f;
    // The passes launched (PaPass::ms_Launches) when the log last counted
    // one: each launch is one pass or cross, whatever touch follows it.
    int m_CountedLaunches = -1;
    // The pass waiting for its next control: the passer's team and id.
    int m_PassTeam = -1;
    int m_PassPlayer = -1;
    // The shot waiting for its outcome.
    int m_ShotTeam = -1;
    int m_ShotPlayer = -1;
    float m_ShotSpeed = 0.0f;
    float m_ShotX = 0.0f;
    float m_ShotZ = 0.0f;
    // The dive last logged: its action and start time.
    const void* m_SeenDive = nullptr;
    float m_SeenDiveTime = -1.0f;
    // When the running chase began (-1 none).
    long m_ChaseFrame = -1;
    int m_PossessionTeam = -1;
    bool m_WasOut = false;
    bool m_WasNormalPlay = false;
    // The still ball: its frames untouched, its touch time when last seen,
    // whether its STALL line is written.
    long m_StillFrames = 0;
    float m_StillTouchTime = -1.0f;
    Vec4 m_StillLastAt{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_StillLogged = false;
    // The ball at a possessor's feet without moving: its frames so, where
    // it lies, whether its STALL line is written.
    long m_HeldStillFrames = 0;
    Vec4 m_HeldStillAt{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_HeldStillLogged = false;
    // The restart waiting to be taken: its state, its frames, whether its
    // STALL line is written.
    int m_RestartState = -1;
    long m_RestartFrames = 0;
    bool m_RestartLogged = false;
    // The tackles in a row by one player on one carrier.
    int m_TackleTeam = -1;
    int m_Tackler = -1;
    int m_TackleCarrier = -1;
    int m_TackleRun = 0;
    const AiPlayer* m_TackledHolder = nullptr;
    int m_Stalls = 0;
    // The crowd's reactions and mood.
    CrowdLog m_Crowd;
};
