/*
 * Follows one possible offside from the kick to the free kick. CheckAdmissible records who stood
 * offside at the kick, Assess waits until one of them becomes involved or the chance has passed,
 * and Execute stops play and Report announces the decision. The records are a snapshot of the
 * kick, while involvement is judged on where the players are now. The index of the involved
 * player, set by Assess, ties the later steps to the right record.
 */
#include "match/AiOffsideIncident.h"

#include "gamedata/MatchData.h"
#include "match/AiBehaviourBases.h"
#include "match/AiExtra.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/IncidentBall.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/TeamShape.h"

#include <cmath>

AiOffsideIncident::AiOffsideIncident(int kickingTeam) : AiIncident(kOffside), teamIndex(kickingTeam)
{
    lastTouchTime = IncidentBall::Get().GetTouchTime();
    createdTime = AiNow();
}

AiOffsideIncident::~AiOffsideIncident() { records.Release(); }

const AiOffsideIncident::Record* AiOffsideIncident::FindRecord(const AiPlayer* player) const
{
    for (const Record& r : records) {
        if (r.player == player) {
            return &r;
        }
    }
    return nullptr;
}

int AiOffsideIncident::CheckAdmissible()
{
    if (ResolvePrecedence() == kDrop) {
        return kDrop;
    }
    const IncidentBall& ball = IncidentBall::Get();
    AiPlayer* kicker = ball.GetLastToucher();
    const int id = CurrentStateId();
    if (kicker != nullptr &&
        (id == AiClassId::GSGOALKICK || id == AiClassId::GSCORNER || id == AiClassId::GSTHROWIN) &&
        IsA(kicker->role, AiClassId::PRSETPIECETAKER) != 0) {
        return kDrop;
    }
    AiTeam* team = TeamOf(teamIndex);
    if (team == nullptr) {
        return kDrop;
    }
    records.clear();
    // The kicker cannot be offside from his own kick, so he is skipped. The others are measured
    // where they stand at this moment, which is why this check has to run at the kick.
    for (AiPlayer* player : team->players) {
        float margin = 0.0f;
        if (player == kicker || player->ComputeOffsidePosition(player->position, &margin) == 0) {
            continue;
        }
        // The margin comes signed towards the goal attacked: kept as the
        // distance beyond the line.
        records.push_back(Record{player, std::fabs(margin), player->position});
    }
    if (records.empty()) {
        return kDrop;
    }
    randomDelay = 0.5f + AiRandom::gFloats.Scaled(0.5f);
    kickWasShot = kicker != nullptr && IsA(kicker->action, AiClassId::PASHOT) != 0 ? 1 : 0;
    // Assess compares against this time, so only a touch after the kick counts as a new one.
    lastTouchTime = ball.GetTouchTime();
    return kGoOn;
}

// Decides in two ways. After a new touch the possessor settles the matter at once; without one, a
// recorded player may still become involved by going for the ball. The index is cleared first, so
// each call judges afresh.
int AiOffsideIncident::Assess()
{
    const IncidentBall& ball = IncidentBall::Get();
    if (ball.IsOutOfPlay() != 0) {
        return kDrop;
    }
    AiTeam* attacking = TeamOf(teamIndex);
    AiTeam* defending = attacking != nullptr ? attacking->GetOpponents() : nullptr;
    if (defending == nullptr) {
        return kDrop;
    }
    const AiPlayer* keeper = defending->GetKeeper();
    const bool touched = ball.GetTouchTime() > lastTouchTime;
    involved = -1;
    if (touched) {
        const AiPlayer* possessor = ball.GetPossessor();
        const int state = ball.GetState();
        if (possessor == nullptr || possessor == keeper || state == 2 || state == 3) {
            return kDrop;  // the ball went elsewhere, or the keeper has it
        }
        for (int i = 0; i < records.size(); ++i) {
            // An offside player who does not have the ball himself still counts when he is within
            // 1.0 of the possessor, measured from his present position and not the recorded one.
            // The first match in record order wins.
            if (records[i].player == possessor ||
                HorizontalDistance(records[i].player->position, possessor->position) <= 1.0f) {
                involved = i;
                break;
            }
        }
        if (involved < 0) {
            return kDrop;
        }
    } else {
        const AiPlayer* lastPossessor = LastPossessor();
        if (lastPossessor != nullptr && lastPossessor == keeper &&
            IsA(lastPossessor->role, AiClassId::PRKEEPERPOSSESSOR) != 0) {
            return kDrop;
        }
        // For the first half second nobody is called involved merely for chasing, which leaves
        // time for a touch to settle it.
        if (AiNow() - createdTime <= 0.5f) {
            return kKeepWaiting;
        }
        const AiPlayer* active = BallChase::GetActiveChaser();
        const AiPlayer* teamChaser = BallChase::GetTeamChaser(teamIndex);
        const Vec4 at = ball.GetPosition();
        for (int i = 0; i < records.size(); ++i) {
            const AiPlayer* p = records[i].player;
            // The active chaser counts at any distance; his team's own chaser only within 4.0 of
            // the ball.
            if (p == active || (p == teamChaser && HorizontalDistance(p->position, at) <= 4.0f)) {
                involved = i;
                break;
            }
        }
        if (involved < 0) {
            return kKeepWaiting;
        }
    }
    const Record& record = records[involved];
    // Uses the margin at the kick: 0.15 beyond the line is dropped, 0.5 goes on.
    if (record.margin <= kTolerance) {
        return kDrop;
    }
    // The free kick is taken where the player is now, not where he stood at the kick, and is then
    // clamped to the field.
    position = record.player->position;
    position.w = 1.0f;
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->ClampToField(position, 3.5f, 0.0f, 1.0f);
    }
    if (gMatchData.m_OfficialsFlag != 0) {
        const float line = defending->shape != nullptr ? defending->shape->GetPlayerValue() : 0.0f;
        const Vec4 side{line, 0.0f, 0.0f, 1.0f};
        if (AiExtra* linesman = EaLinesmanSignal::ChooseLinesman(0, side)) {
            EaLinesmanSignal::Issue(0, linesman->position, attacking->end);
        }
    }
    return kGoOn;
}

float AiOffsideIncident::GetDelay() const
{
    // Once the last touch is 2 seconds old the decision has already taken long enough, so no
    // further delay is added.
    return AiNow() - IncidentBall::Get().GetTouchTime() < 2.0f ? randomDelay : 0.0f;
}

void AiOffsideIncident::Execute()
{
    // The offence belongs to the involved player's team; the kicking team stands in when no player
    // is known.
    AiTeam* offending = involved >= 0 && records[involved].player->team != nullptr ? records[involved].player->team
                                                                                   : TeamOf(teamIndex);
    const int extra = offending != nullptr ? offending->end : 0;
    EaRefereeSignal::Issue(17, -1, position, extra);
    AiGameState* restart =
        MakeRestart(AiClassId::GSFREEKICK, offending != nullptr ? offending->GetOpponents() : nullptr);
    // The free kick is handed to the dead-ball state as what follows it, so play stops before the
    // restart.
    if (AiGameState* dead = MakeStoppage(AiClassId::GSDEADBALL, restart)) {
        dead->MakeCurrent();
    }
}

// A dropped incident sends nothing.
void AiOffsideIncident::Report(int dropped)
{
    if (dropped != 0) {
        return;
    }
    IncidentReport report;
    if (involved >= 0) {
        const AiPlayer* player = records[involved].player;
        report.playerId = static_cast<std::int16_t>(player->id);
        report.teamIndex = player->team != nullptr ? player->team->index : teamIndex;
    } else {
        report.teamIndex = teamIndex;
    }
    report.eventKind = 1;
    report.decision = 2;
    SendReport(report);
}
