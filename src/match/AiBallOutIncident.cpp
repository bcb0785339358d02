/*
 * Turns a ball that has left the pitch into a restart for the opponents of its last toucher. The
 * constructor captures the toucher, speed, position and which kind of line was crossed.
 * CheckAdmissible then settles the restart team and class and sends the report, and Execute reads
 * those results to issue the signals and build the stoppage, so it depends on CheckAdmissible
 * having returned kGoOn.
 */
#include "match/AiBallOutIncident.h"

#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/IncidentBall.h"
#include "match/MatchPresentationLink.h"
#include "match/Pitch.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"

#include <cmath>

AiBallOutIncident::AiBallOutIncident(AiPlayer* toucher) : AiIncident(kBallOut), lastToucher(toucher)
{
    const IncidentBall& ball = IncidentBall::Get();
    if (lastToucher == nullptr) {
        lastToucher = ball.GetLastToucher();
    }
    ballSpeed = ball.GetSpeed();
    ballPosition = position;
    const Pitch* pitch = Pitch::Instance();
    const float halfLength = pitch != nullptr ? 0.5f * pitch->length : 52.5f;
    // Only x is tested: with the fallback half length of 52.5, a ball at x = 30 counts as over a
    // touch line, whatever its other coordinates.
    overTouchLine = std::fabs(ballPosition.x) <= halfLength + AiGame::kBallRadius ? 1 : 0;
}

int AiBallOutIncident::RestartFor(int overTouch, float x, int restartTeamEnd)
{
    if (overTouch != 0) {
        return AiClassId::GSTHROWIN;
    }
    // A restart team with end 0 attacks towards positive x: x = 53 gives it a corner, x = -53 a
    // goal kick.
    const bool attackingEnd = restartTeamEnd == 0 ? x > 0.0f : x < 0.0f;
    return attackingEnd ? AiClassId::GSCORNER : AiClassId::GSGOALKICK;
}

int AiBallOutIncident::CheckAdmissible()
{
    if (ResolvePrecedence() == kDrop) {
        return kDrop;
    }
    const AiPlayerAction* newest = IncidentBall::Get().GetTouchAt(0);
    if (IsPlayOrShootout() == 0 || newest == nullptr) {
        return kDrop;
    }
    if (lastToucher == nullptr) {
        lastToucher = newest->GetPlayer();
    }
    if (lastToucher == nullptr || lastToucher->team == nullptr) {
        return kDrop;  // nobody to give the restart against
    }
    // Only the newest touch counts, so a shot that someone touched afterwards is not recorded as a
    // miss here.
    if (IsA(newest, AiClassId::PASHOT) != 0) {
        ShotOutcomeRecord::ReportShot(ShotOutcomeRecord::kMiss, ballPosition, ballSpeed);
    }
    MatchPresentationLink::UpdateSound();
    restartTeam = lastToucher->team->GetOpponents();
    if (restartTeam == nullptr) {
        return kDrop;
    }
    restartId = RestartFor(overTouchLine, ballPosition.x, restartTeam->end);
    // Must follow the choice of restartId, which the report's decision code is derived from.
    ReportRestart();
    return kGoOn;
}

void AiBallOutIncident::ReportRestart()
{
    IncidentReport report;
    if (lastToucher != nullptr) {
        report.playerId = static_cast<std::int16_t>(lastToucher->id);
        report.teamIndex = lastToucher->team != nullptr ? lastToucher->team->index : -1;
    }
    report.eventKind = 0;
    report.decision = restartId == AiClassId::GSGOALKICK ? 8 : (restartId == AiClassId::GSCORNER ? 6 : 7);
    SendReport(report);
}

void AiBallOutIncident::Execute()
{
    // The direction signals point the way the restart goes: towards the
    // end the last toucher's team defends.
    const int extra = lastToucher != nullptr && lastToucher->team != nullptr ? lastToucher->team->end : 0;
    // A throw-in skips this block and gets the linesman's signal alone.
    if (restartId == AiClassId::GSGOALKICK || restartId == AiClassId::GSCORNER) {
        PaIncidental::SpawnForIncident(this, restartId);
        EaRefereeSignal::Issue(15, -1, position, extra);
    }
    const int linesman = restartId == AiClassId::GSGOALKICK ? 4 : (restartId == AiClassId::GSCORNER ? 2 : 3);
    EaLinesmanSignal::Issue(linesman, position, extra);
    // Outside normal play the signals above still go out, but no restart is created.
    if (InNormalPlay() == 0) {
        return;
    }
    if (AiGameState* dead = MakeStoppage(AiClassId::GSDEADBALL, MakeRestart(restartId, restartTeam))) {
        dead->MakeCurrent();
    }
}
