/*
 * Judges handballs and touches of a goalkeeper's kick. Both pass the same admission test, after
 * which the handball may go unseen and can earn a card, while the keeper's kick is accepted and
 * brings none.
 */
#include "match/AiHandballIncident.h"

#include "gamedata/MatchData.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/IncidentBall.h"

namespace {

// The admission the two contact kinds share.
int AdmitContact(AiIncident* incident)
{
    // The precedence rule is applied first, and its answer is passed on unchanged unless the ball
    // is out of play or fouls are switched off.
    const int answer = incident->ResolvePrecedence();
    if (answer == AiIncident::kDrop || IncidentBall::Get().IsOutOfPlay() != 0 ||
        gMatchData.m_Settings.m_Fouls == 0) {
        return AiIncident::kDrop;
    }
    return answer;
}

}  // namespace

AiHandballIncident::AiHandballIncident(AiPlayer* other, AiPlayer* handler) : AiPlayerIncident(kHandball, other, handler)
{
}

int AiHandballIncident::CheckAdmissible() { return AdmitContact(this); }

int AiHandballIncident::Assess() { return AiRandom::gFloats.Scaled(1.0f) < 0.2f ? kDrop : kGoOn; }

// A result of -1 means no card. For d = -1 outside the area, strictness 0 gives -1, strictness 1
// gives 0 and anything higher gives 1.
int AiHandballIncident::CardFor(int inOwnAreaOrKeeper, int strictness, int d)
{
    if (inOwnAreaOrKeeper != 0) {
        return d == 1 ? -1 : 1;
    }
    switch (strictness) {
    case 0:
        return -1;
    case 1:
        return d == -1 ? 0 : (d == 0 ? 1 : -1);
    default:
        return d == -1 || d == 0 ? 1 : -1;
    }
}

int AiHandballIncident::DecideCard()
{
    if (incidentPlayer == nullptr || MayCard(incidentPlayer->team) == 0) {
        return -1;
    }
    const int special = InOwnPenaltyArea(incidentPlayer->team, position) != 0 || incidentPlayer->IsKeeper() ? 1 : 0;
    return CardFor(special, Strictness(), incidentPlayer->discipline);
}

AiKeeperKickIncident::AiKeeperKickIncident(AiPlayer* other, AiPlayer* toucher)
    : AiPlayerIncident(kKeeperKick, other, toucher)
{
}

int AiKeeperKickIncident::CheckAdmissible() { return AdmitContact(this); }

int AiKeeperKickIncident::DecideCard()
{
    // Marks the decision as taken, although no card comes of it.
    decided = 1;
    return -1;
}
