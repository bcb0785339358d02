// The match-flow game states built so far, each registered under its class
// id: the cut-scene and set-piece bases, the start of the match, normal play
// and the dead ball that leads into a set piece.
//
// These are first versions: the start of the match puts both teams in their
// kick-off places and hands over to normal play a second later; normal play
// gives each team its attacking or defending role by possession; the dead
// ball waits a second and makes its pending set piece current.
//
// The stoppages and restarts that the incidents make (booking, goal scored,
// end of period and of match, and the set pieces) are the least that
// restarts play: each set piece puts the ball on its spot and hands over to
// normal play after a second; a booking or a goal waits and hands over to
// its pending restart; the end of a period starts the next one with a
// kick-off; the end of the match stays.
#pragma once

#include "match/AiBehaviourBases.h"

// A new game state of the class for the game (by class id), null when it
// cannot be made or the class is no game state.
AiGameState* MakeGameState(AiGame* game, int classId);

class GsCutscene : public AiGameState {
public:
    explicit GsCutscene(AiGame* owner);
    AiCharacter* GetFocusCharacter() override { return nullptr; }

    // Where the officials walk off the pitch while the cut-scene runs.
    Vec4 officialsExit{0.0f, 0.0f, -45.0f, 1.0f};
};

class GsStartOfMatch : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSSTARTOFMATCH;
    static constexpr float kHandOverSeconds = 1.0f;

    explicit GsStartOfMatch(AiGame* owner);
    void Enter() override;
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
};

class GsNormalPlay : public AiGameState {
public:
    static constexpr int kClassId = AiClassId::GSNORMALPLAY;

    explicit GsNormalPlay(AiGame* owner);
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    AiCharacter* GetFocusCharacter() override { return nullptr; }
};

class GsSetPiece : public AiGameState {
public:
    static constexpr float kWaitSeconds = 1.0f;

    explicit GsSetPiece(AiGame* owner);
    // The team that takes the restart.
    void SetTeam(AiTeam* restartTeam) { team = restartTeam; }
    AiCharacter* GetFocusCharacter() override { return nullptr; }
    // Puts the ball on the restart's spot.
    void Enter() override;
    // After kWaitSeconds: the pending next state, else normal play.
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    // Where the restart is taken; the ball's position kept a metre inside
    // the pitch unless a set piece says otherwise.
    virtual Vec4 GetRestartSpot() const;

    AiTeam* team = nullptr;

protected:
    // +1 when the restart team attacks the +x end, -1 for -x (+1 without a
    // team).
    float AttackSign() const;
};

class GsKickOff : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSKICKOFF;
    explicit GsKickOff(AiGame* owner);
    // The ball on the centre spot, both teams in their kick-off places.
    void Enter() override;
    Vec4 GetRestartSpot() const override { return Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }
};

class GsPenalty : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSPENALTY;
    explicit GsPenalty(AiGame* owner);
    // The penalty spot of the end the restart team attacks.
    Vec4 GetRestartSpot() const override;
};

class GsGoalKick : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSGOALKICK;
    explicit GsGoalKick(AiGame* owner);
    // The front of the goal area at the end the restart team defends.
    Vec4 GetRestartSpot() const override;
};

class GsFreeKick : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSFREEKICK;
    explicit GsFreeKick(AiGame* owner);
};

class GsCorner : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSCORNER;
    explicit GsCorner(AiGame* owner);
    // The corner on the ball's side at the end the restart team attacks.
    Vec4 GetRestartSpot() const override;
};

class GsThrowIn : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSTHROWIN;
    explicit GsThrowIn(AiGame* owner);
    // Half a metre inside the touchline the ball crossed, level with it.
    Vec4 GetRestartSpot() const override;
};

class GsPenaltyShootout : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSPENALTYSHOOTOUT;
    explicit GsPenaltyShootout(AiGame* owner);
    // The shoot-out of this first version decides nothing: after its wait it
    // files the time-up incident that ends it.
    void Update() override;
    Vec4 GetRestartSpot() const override;

    int filed = 0;
};

// The stoppages shown as cut-scenes: a booking, a goal, the end of a period
// or of the match. Each stops the displayed clock while it runs.
class GsStoppage : public GsCutscene {
public:
    GsStoppage(AiGame* owner, int classId, float waitSeconds);
    // After the wait: the pending next state, else normal play.
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;

    float waitSeconds;
};

class GsBooking : public GsStoppage {
public:
    static constexpr int kClassId = AiClassId::GSBOOKING;
    explicit GsBooking(AiGame* owner);

    AiPlayer* offender = nullptr;
    AiPlayer* victim = nullptr;
    int incidentKind = 0;
    int fromDive = 0;
};

class GsGoalScored : public GsStoppage {
public:
    static constexpr int kClassId = AiClassId::GSGOALSCORED;
    explicit GsGoalScored(AiGame* owner);

    AiPlayer* scorer = nullptr;
    int ownGoal = 0;
};

class GsEndOfPeriod : public GsStoppage {
public:
    static constexpr int kClassId = AiClassId::GSENDOFPERIOD;
    explicit GsEndOfPeriod(AiGame* owner);
    // After the wait: the pending next state (the shoot-out), else the next
    // period starts: the clock goes to its start, the teams change ends and
    // a kick-off becomes current.
    void Update() override;
};

class GsEndOfMatch : public GsStoppage {
public:
    static constexpr int kClassId = AiClassId::GSENDOFMATCH;
    explicit GsEndOfMatch(AiGame* owner);
    // The match is over: the state stays. Its first update sends the match
    // flow's end-of-match code (14) on the period list, after whatever ended
    // the match has been reported.
    void Update() override;

    // The team whose sending-off ended the match, -1 when time ended it.
    int causingTeam = -1;
    bool endSent = false;
};

class GsDeadBall : public AiGameState {
public:
    static constexpr int kClassId = AiClassId::GSDEADBALL;
    static constexpr float kWaitSeconds = 1.0f;

    explicit GsDeadBall(AiGame* owner);
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    AiCharacter* GetFocusCharacter() override { return nullptr; }

    int waitFlag = 0;
};
