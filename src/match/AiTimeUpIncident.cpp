/*
 * Ends a period when its time is up. Execute notes which period is ending, advances the game,
 * signals the referee and then makes either the end-of-match or the end-of-period state current.
 * Report later uses the noted period to send the matching event, so the value has to survive
 * between the two calls.
 */
#include "match/AiTimeUpIncident.h"

#include "gamedata/MatchAdmin.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/MatchEventRecords.h"
#include "foundation/EventManager.h"
#include "matchai/team/EaOfficialAction.h"

int AiTimeUpIncident::CheckAdmissible()
{
    // Precedence is settled first; an incident that survives it still needs play or a shoot-out in
    // progress.
    if (ResolvePrecedence() == kDrop) {
        return kDrop;
    }
    return IsPlayOrShootout() != 0 ? kGoOn : kDrop;
}

void AiTimeUpIncident::Execute()
{
    AiGame* game = gAiGame;
    if (game == nullptr) {
        return;
    }
    // Read before AdvancePeriod, since the signal and Report need the period that ended, while the
    // test for 9 below needs the new one.
    endedPeriod = gMatchAdmin.m_Period;
    game->AdvancePeriod();
    EaRefereeSignal::Issue(17, -1, position, 0);
    // The final whistle alone ends the match; any other period ends with
    // its own code.
    SendRefereeSignal(game->resultKind != -1 ? 14 : PeriodEventCode(endedPeriod));
    if (game->resultKind != -1) {
        if (AiGameState* end = MakeState(AiClassId::GSENDOFMATCH)) {
            end->MakeCurrent();
        }
        return;
    }
    AiGameState* end = MakeState(AiClassId::GSENDOFPERIOD);
    if (end == nullptr) {
        return;
    }
    // The new period is the shoot-out: its score starts from zero and its own event, code 8, goes
    // out at once.
    if (gMatchAdmin.m_Period == 9) {
        gMatchAdmin.m_ShootoutGoals[0] = 0;
        gMatchAdmin.m_ShootoutGoals[1] = 0;
        const int code = 8;
        gEventManager.m_PeriodEvents.Send(&code);
        // The shoot-out state is queued behind the end-of-period state unless a successor is
        // already set.
        if (end->nextState == nullptr) {
            end->nextState = MakeState(AiClassId::GSPENALTYSHOOTOUT);
        }
    }
    end->MakeCurrent();
}

int AiTimeUpIncident::PeriodEventCode(int period)
{
    switch (period) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
    case 4:
    case 6:
        return 5;
    case 5:
    case 7:
        return 7;
    case 9:
        return 9;
    // Other values, including the initial -1, give 14, the same code that Execute signals for the
    // end of the match.
    default:
        return 14;
    }
}

void AiTimeUpIncident::Report(int dropped)
{
    if (dropped != 0) {
        return;
    }
    const int code = PeriodEventCode(endedPeriod);
    gEventManager.m_PeriodEvents.Send(&code);
}
