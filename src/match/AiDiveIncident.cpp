/*
 * Scores a dive and turns it into a foul by the opponent, a waved-away drop or a punished dive.
 * Assess has to run first, since it stores the score that DecideCard grades and the mark that
 * ReportsWhenDropped reads. A high score favours the diver throughout, so cards come from the low
 * end.
 */
#include "match/AiDiveIncident.h"

#include "gamedata/MatchData.h"
#include "match/AiFoulIncident.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/IncidentList.h"
#include "match/RefereeAssessments.h"

// The base takes the other player before the incident player, so the diver goes last.
AiDiveIncident::AiDiveIncident(AiPlayer* diver, AiPlayer* nearestOpponent)
    : AiPlayerIncident(kDive, nearestOpponent, diver)
{
}

int AiDiveIncident::CheckAdmissible()
{
    const int answer = ResolvePrecedence();
    if (answer == kDrop || gMatchData.m_Settings.m_Fouls == 0) {
        return kDrop;
    }
    return answer;
}

// Both comparisons are strict. At strictness 1, with bounds 40 and 50, a score of 55 gives 2, 45
// gives 1, and 40 gives 0 unless the dive was in the own area.
int AiDiveIncident::OutcomeFor(float diveScore, int strictness, int inOwnArea)
{
    if (diveScore > kBounds[strictness][1]) {
        return 2;
    }
    if (inOwnArea != 0 || diveScore > kBounds[strictness][0]) {
        return 1;
    }
    return 0;
}

int AiDiveIncident::Assess()
{
    AiPlayer* diver = incidentPlayer;
    AiPlayer* opponent = otherPlayer;
    if (diver == nullptr || opponent == nullptr) {
        return kDrop;
    }
    DiveSuccessAssessment assessment(diver, opponent);
    const float rating = assessment.Evaluate();
    const float human = diver->team != nullptr && diver->team->HasPads() != 0 ? 0.03f : 0.0f;
    score = (rating * (0.7f + AiRandom::gFloats.Scaled(0.3f)) + human) * 100.0f;
    switch (OutcomeFor(score, Strictness(), InOwnPenaltyArea(diver->team, position))) {
    case 2:
        // The referee was fooled: the nearest opponent fouled the diver.
        IncidentList::DeleteIfRefused(new AiFoulIncident(diver, opponent, 1, 0.0f));
        return kDrop;
    case 1:
        wavedAway = 1;
        return kDrop;
    default:
        return kGoOn;
    }
}

// The thresholds never rise from t[0] to t[2], so the lowest is tested first. At strictness 1 (35,
// 31, 25), scores 20, 28 and 33 each give 1 when d is 0, but 2, -1 and -1 when d is 1.
int AiDiveIncident::CardFor(float diveScore, int strictness, int d)
{
    const float* t = kBooking[strictness];
    if (diveScore < t[2]) {
        return d == 1 ? 2 : 1;
    }
    if (diveScore < t[1]) {
        return d == 1 ? -1 : 1;
    }
    if (diveScore < t[0]) {
        return d == -1 ? 0 : (d == 0 ? 1 : -1);
    }
    return -1;
}

int AiDiveIncident::DecideCard()
{
    if (incidentPlayer == nullptr || MayCard(incidentPlayer->team) == 0) {
        return -1;
    }
    return CardFor(score, Strictness(), incidentPlayer->discipline);
}

int AiDiveIncident::ReportsWhenDropped(int* decision) const
{
    if (wavedAway == 0) {
        return 0;
    }
    *decision = 1;
    return 1;
}
