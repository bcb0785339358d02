// The match-flow game states. The cut-scene states (the start of the match,
// of a period, the end of a period and of the match, a goal, a booking) and
// open play have a file each under flow/; this header gathers them with the
// set pieces and the dead ball that leads into one (flow/GsDeadBall.h).
//
// The restarts other than the kick-off (setpieces/GsKickOff.h) are first
// versions on the shared restart state (setpieces/GsSetPiece.h): each moves
// the spot onto its line or mark.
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
#include "matchai/team/setpieces/GsSetPiece.h"

class GsPenalty : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSPENALTY;
    explicit GsPenalty(AiGame* owner);
    // Each team gets the restart's team role.
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    // Open play takes over 0.06 s after the kick.
    void Update() override;
    // The ball was played: nobody chases it for a second; both roles go
    // to phase 2, open play follows in Update.
    void UpdateWorld(void* word) override;
    // The penalty spot of the end the restart team attacks, the ball
    // at rest on it (a spot within 0.15 m is kept).
    static Vec4 SpotFor(const Vec4& spot, float spotX);
    // When the ball was kicked (match time).
    float kickTime = 9e20f;
protected:
    Vec4 AdjustSpot(const Vec4& spot) const override;
};

class GsGoalKick : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSGOALKICK;
    explicit GsGoalKick(AiGame* owner);
    // Each team gets the restart's team role.
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
protected:
    // The front of the goal area at the end the restart team defends.
    Vec4 AdjustSpot(const Vec4& spot) const override;
};

class GsFreeKick : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSFREEKICK;
    explicit GsFreeKick(AiGame* owner);
    // Each team gets the restart's team role.
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    const char* GetZoneFileName() override { return "ai//FreeKickZipZones.cml"; }
    // The spot kept 5 m inside the touch and goal lines, the ball at rest
    // on the ground.
    static Vec4 SpotFor(const Vec4& spot, float halfLength, float halfWidth);
protected:
    Vec4 AdjustSpot(const Vec4& spot) const override;
};

class GsCorner : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSCORNER;
    explicit GsCorner(AiGame* owner);
    // Each team gets the restart's team role.
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
protected:
    // The corner on the spot's side at the end the restart team attacks.
    Vec4 AdjustSpot(const Vec4& spot) const override;
};

class GsThrowIn : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSTHROWIN;
    explicit GsThrowIn(AiGame* owner);
    // Each team gets the restart's team role.
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
protected:
    // Half a metre inside the touchline the ball crossed, level with it.
    Vec4 AdjustSpot(const Vec4& spot) const override;
};

class GsPenaltyShootout : public GsSetPiece {
public:
    static constexpr int kClassId = AiClassId::GSPENALTYSHOOTOUT;
    explicit GsPenaltyShootout(AiGame* owner);
    // The shoot-out of this first version decides nothing: after its wait it
    // files the time-up incident that ends it.
    void Update() override;

    int filed = 0;

protected:
    Vec4 AdjustSpot(const Vec4& spot) const override;
};
