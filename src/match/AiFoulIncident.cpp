/*
 * Judges a foul from admission to card and decides whether play goes on for the victim's team.
 * Assess stores the score that DecideCard may grade, and the notAFoul mark that ReportsWhenDropped
 * reads. The offender's behaviour class, kept from construction, steers the rating, the card and
 * the event kind. PlayAdvantage looks at the last ball touch first and falls back on positions
 * through AdvantageByThird.
 */
#include "match/AiFoulIncident.h"

#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "match/AiBehaviourBases.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/IncidentBall.h"
#include "match/Pitch.h"
#include "match/RefereeAssessments.h"
#include "matchai/onball/BallChase.h"

AiFoulIncident::AiFoulIncident(AiPlayer* victim, AiPlayer* offender, int fromDiveFlag, float value)
    : AiPlayerIncident(kFoul, victim, offender), fromDive(fromDiveFlag), raiserValue(value)
{
    if (offender != nullptr) {
        // Stored at once because the rating, the card and the event kind need the behaviour at the
        // time of the foul, and the offender may be in another one by then.
        offenderBehaviourClass = offender->GetActiveBehaviourId();
    }
}

int AiFoulIncident::CheckAdmissible()
{
    // Cleared before the precedence rule, which may decide the foul.
    decided = 0;
    const int answer = ResolvePrecedence();
    if (answer == kDrop) {
        return kDrop;
    }
    const bool keeperHeld =
        otherPlayer != nullptr &&
        IsA(AiClassRegistry::Get(otherPlayer->lastRoleId), AiClassId::PRKEEPERPOSSESSOR) != 0;
    // With fouls switched off, only a foul on a player whose last role was a PRKEEPERPOSSESSOR
    // kind still passes.
    return gMatchData.m_Settings.m_Fouls != 0 || keeperHeld ? answer : kDrop;
}

int AiFoulIncident::Assess()
{
    if (otherPlayer == nullptr || incidentPlayer == nullptr) {
        return kDrop;
    }
    // A foul on a keeper skips the rating, so it cannot be dropped as no foul.
    if (otherPlayer->IsKeeper()) {
        decided = 1;
        return kGoOn;
    }
    TackleFoulAssessment assessment(otherPlayer, incidentPlayer, offenderBehaviourClass);
    const float rating = assessment.Evaluate();
    // The random factor starts at 0.9: a rating of 0.5 gives 45 with a draw of 0 and 50 with a
    // draw of 0.1.
    score = rating * 100.0f * (0.9f + AiRandom::gFloats.Scaled(0.2f));
    if (score < kThresholds[Strictness()][0]) {
        notAFoul = 1;
        return kDrop;
    }
    return kGoOn;
}

// Tests the thresholds from the top index down, and a score equal to one counts as reaching it.
// The result does not simply rise with o: between t[4] and t[5], o 1 gives 2 where others get 1,
// but between t[3] and t[4] it gives -1 where others get 1.
int AiFoulIncident::CardForScore(float foulScore, int strictness, int o)
{
    const float* t = kThresholds[strictness];
    if (foulScore >= t[5]) {
        return 3;
    }
    if (foulScore >= t[4]) {
        return o == 1 ? 2 : 1;
    }
    if (foulScore >= t[3]) {
        return o == 1 ? -1 : 1;
    }
    if (foulScore >= t[2]) {
        return o == -1 ? 0 : (o == 0 ? 1 : -1);
    }
    return -1;
}

int AiFoulIncident::DecideCard()
{
    AiPlayer* offender = incidentPlayer;
    AiPlayer* victim = otherPlayer;
    if (offender == nullptr || MayCard(offender->team) == 0) {
        return -1;
    }
    const int o = offender->discipline;
    int c;
    // The branches run from the most specific case to the plain score. Here the second draw is
    // made only when the first fails, so with even draws about 10% are graded by score, 4.5% (0.9
    // times 0.05) give 3 or 1 by o, and the other 85.5% give 3.
    if (IsA(AiClassRegistry::Get(offenderBehaviourClass), AiClassId::PADELIBERATEFOUL) != 0) {
        if (victim != nullptr && victim->IsKeeper()) {
            c = 3;
        } else if (AiRandom::gFloats.Scaled(1.0f) < 0.1f) {
            c = CardForScore(score, Strictness(), o);
        } else if (AiRandom::gFloats.Scaled(1.0f) < 0.05f) {
            c = o == 1 ? 3 : 1;
        } else {
            c = 3;
        }
    } else if (victim != nullptr &&
               IsA(AiClassRegistry::Get(victim->lastRoleId), AiClassId::PRKEEPERPOSSESSOR) != 0) {
        // The result is 1 only if both conditions hold; a raiserValue of 0.5 or more, or o equal
        // to 1, gives 3.
        c = raiserValue < 0.5f && o != 1 ? 1 : 3;
    } else if (victim != nullptr && (victim->lastActionId == AiClassId::PAKEEPERAIRPASS ||
                                     victim->lastActionId == AiClassId::PAKEEPERGROUNDPASS ||
                                     victim->lastActionId == AiClassId::PAKEEPERGRAB ||
                                     victim->lastActionId == AiClassId::PAKEEPERKNOCKAWAY)) {
        c = o == 1 ? 2 : 1;
    } else {
        c = CardForScore(score, Strictness(), o);
    }
    // A result of 0 also marks the foul as decided; only -1 leaves the mark alone.
    if (c != -1) {
        decided = 1;
    }
    // An injured victim whose team has no substitution left sets a floor: -1 becomes 1, or 2 when
    // o is 1, while a 3 stays.
    if (victim != nullptr && victim->IsInjured() != 0 && victim->team != nullptr &&
        !gMatchManager.GetTeamManager(victim->team->GetTeamData()).CanMakeSubstitution()) {
        decided = 1;
        const int least = o == 1 ? 2 : 1;
        if (c < least) {
            c = least;
        }
    }
    return c;
}

// Answers 1 to play on. The controller must belong to the victim's team; third 0 never gives
// advantage, third 1 does unless the foul lies in the offenders' own area, and the rest depends on
// the distance to the goal.
int AiFoulIncident::AdvantageByThird(const AiPlayer* controller, const AiTeam* victimTeam,
                                     const AiTeam* offendingTeam, const Vec4& foulPosition)
{
    const Pitch* pitch = Pitch::Instance();
    if (controller == nullptr || pitch == nullptr || controller->team != victimTeam || victimTeam == nullptr) {
        return 0;
    }
    const int third = pitch->GetThird(controller->position, victimTeam->end);
    if (third == 0) {
        return 0;
    }
    if (InOwnPenaltyArea(offendingTeam, foulPosition) != 0) {
        return 0;  // the penalty is given
    }
    if (third == 1) {
        return 1;
    }
    const AiTeam* opponents = victimTeam->GetOpponents();
    const PitchGoal* goal = opponents != nullptr ? opponents->GetOwnGoal() : nullptr;
    if (goal == nullptr) {
        return 0;
    }
    const Vec4 g{goal->goalLineX, 0.0f, 0.0f, 1.0f};
    // Play goes on if the ball's controller is no farther from the opponents' goal than the foul
    // was: 20 against 30 gives 1, and equal distances do too.
    return HorizontalDistance(controller->position, g) <= HorizontalDistance(foulPosition, g) ? 1 : 0;
}

int AiFoulIncident::PlayAdvantage()
{
    if (otherPlayer == nullptr || otherPlayer->team == nullptr) {
        return 0;
    }
    const IncidentBall& ball = IncidentBall::Get();
    const AiPlayerAction* latest = nullptr;
    // Walks the touches from index 0 and stops at the first that is not a keeper's save, block or
    // miss, so a shot still counts as the latest touch after the keeper has reached it. If the
    // list runs out, latest stays null.
    for (int i = 0;; ++i) {
        const AiPlayerAction* entry = ball.GetTouchAt(i);
        if (entry == nullptr) {
            break;
        }
        if (IsA(entry, AiClassId::PAKEEPERSAVE) == 0 && IsA(entry, AiClassId::PAKEEPERBLOCK) == 0 &&
            IsA(entry, AiClassId::PAKEEPERMISS) == 0) {
            latest = entry;
            break;
        }
    }
    if (IsA(latest, AiClassId::PASHOT) != 0) {
        return 1;
    }
    if (IsA(latest, AiClassId::PACROSS) != 0) {
        AiPlayer* chaser = BallChase::GetTeamChaser(otherPlayer->team->index);
        Vec4 end;
        float left = 0.0f;
        if (chaser == nullptr || ball.GetFlightEnd(&end, &left) == 0) {
            return 0;
        }
        // One unit of distance is forgiven. A chaser 9 away needs to cover 8; at speed 4 that
        // takes 2, so play goes on if at least 2 of the flight is left.
        const float need = HorizontalDistance(chaser->position, end) - 1.0f;
        if (need <= 0.0f) {
            return 1;
        }
        const float speed = chaser->GetSpeed();
        return speed > 0.0f && need / speed <= left ? 1 : 0;
    }
    // Each source is asked only if the one before has no player, ending with the last possessor;
    // if that is null too, AdvantageByThird answers 0.
    const AiPlayer* controller = BallChase::GetActiveChaser();
    if (controller == nullptr) {
        controller = ball.GetPossessor();
    }
    if (controller == nullptr) {
        controller = LastPossessor();
    }
    const AiTeam* offending = incidentPlayer != nullptr ? incidentPlayer->team : nullptr;
    return AdvantageByThird(controller, otherPlayer->team, offending, position);
}

int AiFoulIncident::GetEventKind() const
{
    // Comes first, so a foul raised by a successful dive reports 2 whatever the offender was
    // doing.
    if (fromDive != 0) {
        return 2;
    }
    return IsA(AiClassRegistry::Get(offenderBehaviourClass), AiClassId::PADELIBERATEFOUL) != 0 ? 5 : 4;
}

int AiFoulIncident::ReportsWhenDropped(int* decision) const
{
    if (notAFoul == 0) {
        return 0;
    }
    *decision = 0;
    return 1;
}
