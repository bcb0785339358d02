/*
 * Connects the names of the tunable groups to the functions that load them. The work is split into
 * three calls so that the start-up list can place other groups in between, and the order of the
 * lines within each call is part of the registration order too. Nothing is loaded by name lookup
 * here: each entry pairs a text name with a loader.
 */
#include "matchai/onball/OnBallTunables.h"

#include "match/AiTunables.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/BallUserTactics.h"
#include "matchai/onball/CrossAssessment.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/PaTackled.h"
#include "matchai/onball/TackleAssessments.h"
#include "matchai/onball/TackleBrain.h"
#include "matchai/onball/ShotOptions.h"
#include "matchai/onball/PlayerView.h"
#include "matchai/onball/RunAssessments.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/onball/TeamMateAvoid.h"

void RegisterOnBallTunablesFirst()
{
    RegisterTunables("ConsiderRunningAssessment", ConsiderRunningAssessment::Load);
    RegisterTunables("ConsiderStayingInSpaceAssessment", ConsiderStayingInSpaceAssessment::Load);
    // The text name need not match the class: this group is loaded by BallUserOption, so renaming
    // a class must leave the string alone.
    RegisterTunables("BallUserAssessment", BallUserOption::Load);
    RegisterTunables("ClearanceAssessment", ClearanceAssessment::Load);
    RegisterTunables("BallUserTactics", BallUserTactics::Load);
    RegisterTunables("CoverAssessment", CoverAssessment::Load);
    RegisterTunables("DiveAssessment", DiveOption::Load);
    // DribbleOption takes four groups, each through its own loader, so a new value has to go into
    // the loader of the group that holds it.
    RegisterTunables("DribbleAssessment", DribbleOption::Load);
    RegisterTunables("KeepBallAssessment", DribbleOption::LoadKeepBall);
    RegisterTunables("BeatPlayerAssessment", DribbleOption::LoadBeatPlayer);
    RegisterTunables("DribbleTowardsGoalAssessment", DribbleOption::LoadDribbleTowardsGoal);
}

void RegisterOnBallTunablesAfterTeam()
{
    RegisterTunables("ThreatScore", TeamMarking::LoadThreatScore);
    // The shared pass and shot groups are registered ahead of their special kinds, such as the
    // ground pass and the lob.
    RegisterTunables("PassAssessment", PassOption::LoadCategory);
    RegisterTunables("RoughPassAssessment", RoughPassAssessment::Load);
    RegisterTunables("ShotAssessment", ShotOption::LoadShot);
    RegisterTunables("NormalShotAssessment", ShotOption::LoadNormal);
    RegisterTunables("LobShotAssessment", ShotOption::LoadLob);
    RegisterTunables("GroundPassAssessment", PassOption::LoadGround);
    RegisterTunables("AirPassToHeadAssessment", PassOption::LoadAirToHead);
    RegisterTunables("AirPassToFeetAssessment", PassOption::LoadAirToFeet);
    RegisterTunables("CrossAssessment", CrossAssessment::Load);
    RegisterTunables("PlayerView", PlayerView::LoadTunables);
}

void RegisterOnBallTunablesLast()
{
    RegisterTunables("TeamMateAvoid", TeamMateAvoid::Load);
    // These four register their groups themselves, so their names are not listed here, but their
    // place in the order is still decided by these calls.
    RegisterTackleTunables();
    RegisterTackledTunables();
    RegisterTackleAssessmentTunables();
    RegisterTackleBrainTunables();
}
