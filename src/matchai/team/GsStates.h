// The match-flow game states. The cut-scene states (the start of the match,
// of a period, the end of a period and of the match, a goal, a booking) and
// open play have a file each under flow/; this header gathers them with the
// set pieces and the dead ball that leads into one (flow/GsDeadBall.h).
//
// The set pieces other than the kick-off (setpieces/GsKickOff.h) are first
// versions: each puts the ball on its spot and hands over to normal play
// after a second.
#pragma once

#include "match/AiBehaviourBases.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/flow/GsDeadBall.h"
#include "matchai/team/flow/GsEndOfMatch.h"
#include "matchai/team/flow/GsEndOfPeriod.h"
#include "matchai/team/flow/GsNormalPlay.h"
#include "matchai/team/flow/GsStartOfMatch.h"
#include "matchai/team/flow/GsStartOfPeriod.h"
#include "matchai/team/flow/GsStoppages.h"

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
    // One step of loading the restart's routine file, and whether it is
    // loaded. The set pieces of this first version read no routine file:
    // theirs is loaded at once.
    virtual void UpdateRoutineLoad() {}
    virtual int IsRoutineLoaded() { return 1; }
    // Lets a restart move its spot before the ball is placed; the first
    // versions' spots are final.
    virtual void AdjustPosition() {}

    AiTeam* team = nullptr;
    // The taker's current aim, which he publishes each frame for the
    // presentation; (0, 0, 0, 1) until he aims.
    Vec4 aim{0.0f, 0.0f, 0.0f, 1.0f};

protected:
    // +1 when the restart team attacks the +x end, -1 for -x (+1 without a
    // team).
    float AttackSign() const;
    // The world's record of the last restart: this team and now.
    void MarkRestart();
    // The pending next state becomes current, else normal play. This state
    // is deleted inside the call.
    void HandOn();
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
