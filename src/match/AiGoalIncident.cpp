/*
 * Turns a ball in the goal into a counted goal and the states that follow it. The constructor
 * keeps the scorer and the ball's speed and position, and Execute later classifies the goal,
 * credits a team, writes the score and queues a goal-scored state with the restart behind it. A
 * shoot-out kick leaves Execute early, because its own state keeps the count. Report reads the
 * fields that Execute filled in, so it has to run after it.
 */
#include "match/AiGoalIncident.h"

#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/IncidentBall.h"
#include "match/MatchClock.h"
#include "match/VibrationEventRecords.h"
#include "foundation/EventManager.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"

// The ball is read now because Execute runs after the incident's delay, when it will have moved
// on.
AiGoalIncident::AiGoalIncident(AiPlayer* scorerPlayer) : AiIncident(kGoal), scorer(scorerPlayer)
{
    const IncidentBall& ball = IncidentBall::Get();
    ballSpeed = ball.GetSpeed();
    ballPosition = position;
}

// The tests run in order of precedence. In period 4 with silver goals in force and the scores
// level the result is 8; with only golden goals in force it is 2. The same golden goal in period 2
// falls through to 9, and an own goal is 1 in any period.
int AiGoalIncident::GoalType(int own, int period, int silver, int golden, int scoresLevel)
{
    if (own != 0) {
        return 1;
    }
    if (period >= 3 && period <= 7) {
        if (silver != 0 && scoresLevel != 0) {
            return 8;
        }
        if (golden != 0) {
            return 2;
        }
    }
    return 9;
}

void AiGoalIncident::Execute()
{
    AiGame* game = gAiGame;
    if (game == nullptr) {
        return;
    }
    ownGoal = IsAtPlayersOwnEnd();
    const int period = gMatchAdmin.m_Period;
    // This must come before the goal is recorded: the scores compared here are those before the
    // goal, so a silver goal that breaks a 1-1 tie still sees them level.
    const int type = GoalType(ownGoal, period, gMatchAdmin.IsSilverGoalInForce(), gMatchAdmin.IsGoldenGoalInForce(),
                              gMatchAdmin.m_HomeGoals == gMatchAdmin.m_AwayGoals ? 1 : 0);
    ShotOutcomeRecord::ReportGoal(type, scorer, ownGoal, ballPosition, AiNow());

    AiTeam* credited = GetCreditedTeam();
    const int side = credited != nullptr ? credited->index : -1;
    // Stored before the shoot-out exit below, because Report sends the side for those kicks too.
    creditedIndex = side;
    shootout = CurrentStateId() == AiClassId::GSPENALTYSHOOTOUT ? 1 : 0;
    std::uint32_t record = 0;
    if (shootout != 0) {
        // The shoot-out state judges the kick and credits the kicking side
        // itself, whoever touched the ball last (a kick the keeper parried
        // in is the kicker's goal), then goes on to the next kick.
        return;
    }
    if (side == 0 || side == 1) {
        // A goal still counts as a penalty shortly after the penalty state has ended: 1.5 seconds
        // into the next state it does, at 2 seconds it is an ordinary goal.
        fromPenalty = game->previousStateId == AiClassId::GSPENALTY && game->gameState != nullptr &&
                              game->gameState->GetTimeActive() < 2.0f
                          ? 1
                          : 0;
        // The giver is looked up for ordinary goals only, so assistId otherwise stays at -1.
        if (ownGoal == 0 && fromPenalty == 0 && scorer != nullptr && game->ball != nullptr) {
            assistId = game->ball->history.GiverTo(scorer->id);
        }
        const short id = scorer != nullptr ? static_cast<short>(scorer->id) : short(-1);
        const MatchClock* clock = MatchClock::Instance();
        const int minute = clock != nullptr ? clock->minutes : 0;
        if (side == 0) {
            gMatchAdmin.RecordHomeGoal(id, minute, ownGoal, fromPenalty);
        } else {
            gMatchAdmin.RecordAwayGoal(id, minute, ownGoal, fromPenalty);
        }
        const int goals = side == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
        // The side's goal count already includes this goal, so its entry is the last one: a third
        // goal is read from index 2.
        record = goals > 0 ? gMatchAdmin.m_GoalLists[side][goals - 1] : 0u;
        // The side list hears the goal once the score holds it: the goal's
        // kind, and the team of the scorer (an own goal: the team that
        // scored it against itself).
        SideEvent counted{type, type == 1 ? 1 - side : side};
        gEventManager.m_SideEvents.Send(&counted);
    }

    int nextId = 0;
    // Outside normal play nextId stays 0, and the goal-scored state gets no successor.
    if (InNormalPlay() != 0) {
        nextId = AiClassId::GSKICKOFF;
        if (period >= 3 && period <= 7 && gMatchAdmin.IsGoldenGoalInForce() != 0) {
            // The period advances only after the goal is in the score, so that the result can take
            // it into account. The local period keeps the old value, which the test for 6 below
            // relies on.
            game->AdvancePeriod();
            gMatchManager.GetTeamManager(0).ClearPendingSubstitutions();
            gMatchManager.GetTeamManager(1).ClearPendingSubstitutions();
            if (game->resultKind != -1) {
                nextId = AiClassId::GSENDOFMATCH;
            } else if (period == 6 && (gMatchAdmin.m_MultiLegDrawRule == 3 || gMatchAdmin.m_MultiLegDrawRule == 5)) {
                // A final leg's extra time under a draw rule that goes on to
                // penalties: the golden goal ends its first half.
                nextId = AiClassId::GSENDOFPERIOD;
            }
        }
    }
    AiTeam* conceding = credited != nullptr ? credited->GetOpponents() : nullptr;
    EaRefereeSignal::Issue(17, -1, position, conceding != nullptr ? conceding->end : 0);

    // The side that conceded kicks off.
    AiGameState* next = nextId != 0 ? MakeRestart(nextId, conceding) : nullptr;
    AiGameState* scored = MakeState(AiClassId::GSGOALSCORED);
    if (scored == nullptr) {
        // Without a goal-scored state the match goes straight to the restart, so play does not
        // hang.
        if (next != nullptr) {
            next->MakeCurrent();
        }
        return;
    }
    auto* goalScored = static_cast<GsGoalScored*>(scored);
    goalScored->scorer = scorer;
    goalScored->ownGoal = ownGoal;
    goalScored->goalRecord = record;
    // The goal-scored state now owns the restart and deletes it if it is still attached at the
    // end.
    goalScored->nextState = next;
    goalScored->MakeCurrent();
}

void AiGoalIncident::Report(int dropped)
{
    if (dropped != 0) {
        return;
    }
    IncidentReport report;
    if (scorer != nullptr) {
        report.playerId = static_cast<std::int16_t>(scorer->id);
    }
    report.teamIndex = creditedIndex;
    report.eventKind = 7;
    report.decision = 10;
    // Shoot-out kicks are flagged like penalties, since Execute leaves before it sets fromPenalty
    // for them.
    report.flag = fromPenalty != 0 || shootout != 0 ? 1 : 0;
    report.ownGoal = ownGoal != 0 ? 1 : 0;
    report.secondPlayerId = static_cast<std::int16_t>(assistId);
    SendReport(report);
}
