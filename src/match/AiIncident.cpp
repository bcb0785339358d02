/*
 * Judges incidents against one another and turns a foul-like one into a card, a restart and a
 * report. A new incident joins the shared list on construction; ResolvePrecedence then weighs it
 * against those already accepted, and may remove one of them or set its decided flag, which
 * Execute later reads. Execute of a player incident picks the card first, then either lets play go
 * on or builds a restart state, wraps it in a stoppage and makes that current. Report relies on
 * the fields Execute leaves behind, so it has to come after it. The static helpers read the
 * current match through gAiGame and mostly answer zero or null when there is none.
 */
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"

#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/IncidentBall.h"
#include "match/IncidentList.h"
#include "match/Pitch.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"

#include <cmath>

// ---- the base ---------------------------------------------------------------

void* AiIncident::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }

// Pairs with the operator new above. Since that one is noexcept, a null from AiAlloc makes the
// whole new expression null and skips the constructor, so an incident that found no memory never
// enters the list.
void AiIncident::operator delete(void* block) noexcept { AiFree(block); }

AiIncident::AiIncident(int incidentKind) : kind(incidentKind)
{
    // A starting value only: AiPlayerIncident overwrites it with a player's position when it has
    // one.
    position = IncidentBall::Get().GetPosition();
    position.w = 1.0f;
    if (IncidentList* list = IncidentList::Instance()) {
        // The derived part is not built yet at this point. A virtual call made during Add would
        // reach AiIncident's own versions, and fields such as decided or incidentPlayer are still
        // unset, so nothing may judge the incident here.
        list->Add(this);
    }
}

int AiIncident::IsWaiting()
{
    // The exact float comparison works because -1 is the very value the member starts with, not a
    // computed one.
    if (timeStamp == -1.0f) {
        return 1;
    }
    // The comparison is strict, so a delay of 0 is over at once. With a stamp of 10 and a delay of
    // 1.5 the incident waits until the clock reads 11.5.
    return AiNow() - timeStamp < GetDelay() ? 1 : 0;
}

// Tests the accepted kinds in a fixed order: offside, goal, foul, handball, then whatever is left.
// The first one found settles the answer, so reordering the blocks changes who wins. An accepted
// incident can be displaced only while its delay still runs; the casts to AiPlayerIncident rely on
// the kind checked just before them.
int AiIncident::ResolvePrecedence()
{
    if (InNormalPlay() == 0 && CurrentStateId() != AiClassId::GSPENALTYSHOOTOUT) {
        return kDrop;
    }
    IncidentList* list = IncidentList::Instance();
    if (list == nullptr) {
        return kGoOn;
    }
    if (AiIncident* offside = list->FindAccepted(kOffside)) {
        // A foul or a goal displaces a waiting offside. The foul is marked decided, so its Execute
        // will not wave play on after the offside has been discarded.
        if (offside->IsWaiting() != 0 && (kind == kFoul || kind == kGoal)) {
            list->RemoveAccepted(kOffside);
            if (kind == kFoul) {
                static_cast<AiPlayerIncident*>(this)->decided = 1;
            }
            return kGoOn;
        }
        return kDrop;
    }
    if (AiIncident* goal = list->FindAccepted(kGoal)) {
        if (goal->IsWaiting() != 0 && kind == kFoul) {
            const AiPlayer* offender = static_cast<AiPlayerIncident*>(this)->incidentPlayer;
            // The goal falls only to a foul by the side it counts for. A foul by the conceding
            // side, or one without a known offender, is dropped and the goal stands.
            if (offender != nullptr && offender->team == goal->GetCreditedTeam()) {
                list->RemoveAccepted(kGoal);
                static_cast<AiPlayerIncident*>(this)->decided = 1;
                return kGoOn;
            }
        }
        return kDrop;
    }
    if (AiIncident* found = list->FindAccepted(kFoul)) {
        auto* foul = static_cast<AiPlayerIncident*>(found);
        if (foul->IsWaiting() != 0) {
            const AiPlayer* offender = foul->incidentPlayer;
            // The mirror of the goal case: a goal survives a waiting foul unless the scoring side
            // committed it. An unknown offender does not stand in the goal's way.
            if (kind == kGoal && (offender == nullptr || offender->team != GetCreditedTeam())) {
                list->RemoveAccepted(kFoul);
                return kGoOn;
            }
            // When the ball goes out, the foul is asked whether it would let play go on. If so it
            // is forgotten and the ball out counts.
            if (kind == kBallOut && foul->PlayAdvantage() != 0) {
                list->RemoveAccepted(kFoul);
                return kGoOn;
            }
        }
        // The foul stays and the newcomer goes. Setting decided makes the foul's Execute skip the
        // advantage test and stop play.
        foul->decided = 1;
        return kDrop;
    }
    if (AiIncident* found = list->FindAccepted(kHandball)) {
        auto* handball = static_cast<AiPlayerIncident*>(found);
        if (handball->IsWaiting() != 0) {
            if (kind == kGoal) {
                const AiPlayer* handler = handball->incidentPlayer;
                const AiPlayer* scorer = GetFirstPlayer();
                const AiTeam* handlerTeam = handler != nullptr ? handler->team : nullptr;
                const AiTeam* scorerTeam = scorer != nullptr ? scorer->team : nullptr;
                // Two unknown teams compare equal as null, so the goal is then dropped and the
                // handball kept.
                if (handlerTeam != scorerTeam) {
                    list->RemoveAccepted(kHandball);
                    return kGoOn;
                }
            } else if (kind == kFoul) {
                list->RemoveAccepted(kHandball);
                static_cast<AiPlayerIncident*>(this)->decided = 1;
                return kGoOn;
            }
        }
        handball->decided = 1;
        return kDrop;
    }
    // Kind 0 acts as a wildcard here, as the kind of the result is examined afterwards. Any
    // accepted incident not handled above blocks the new one.
    if (AiIncident* other = list->FindAccepted(0)) {
        if (other->kind == kDive) {
            static_cast<AiPlayerIncident*>(other)->decided = 1;
        }
        return kDrop;
    }
    return kGoOn;
}

int AiIncident::IsAtPlayersOwnEnd() const
{
    // Sides share one goal in a shoot-out, so the half of the pitch says nothing about whose end
    // it is.
    if (CurrentStateId() == AiClassId::GSPENALTYSHOOTOUT) {
        return 0;
    }
    const AiPlayer* player = GetFirstPlayer();
    if (player == nullptr || player->team == nullptr) {
        return 0;
    }
    // A team of end 0 defends negative x.
    return player->team->end == 0 ? (position.x < 0.0f ? 1 : 0) : (position.x > 0.0f ? 1 : 0);
}

AiTeam* AiIncident::GetCreditedTeam() const
{
    const AiPlayer* player = GetFirstPlayer();
    if (player == nullptr || player->team == nullptr) {
        if (gAiGame == nullptr) {
            return nullptr;
        }
        // The team that attacks the end of the position: the one that does
        // not defend it.
        for (AiTeam* team : gAiGame->teams) {
            // With the position at x = 50, the team of end 0, which defends negative x, is chosen;
            // at x = -50 it is the other one.
            if (team != nullptr && (team->end == 0) == (position.x > 0.0f)) {
                return team;
            }
        }
        return nullptr;
    }
    // Both sides of a shoot-out kick at one goal: the kick counts for the
    // taker's side, whoever touched it in after him (the keeper's save).
    if (CurrentStateId() == AiClassId::GSPENALTYSHOOTOUT && gAiGame != nullptr && gAiGame->ball != nullptr) {
        const BallTouchHistory& history = gAiGame->ball->history;
        // Looks up the shot in the touch history instead of using the first player, who may be the
        // keeper.
        const AiPlayerAction* shot = history.At(history.FindByClass(AiClassId::PASHOT));
        const AiPlayer* taker = shot != nullptr ? shot->GetPlayer() : nullptr;
        if (taker != nullptr && taker->team != nullptr) {
            return taker->team;
        }
    }
    // A touch in the player's own half counts for the opponents. A player of end 0 with the
    // position at x = -50 thus credits the other team, which is how own goals are assigned.
    return IsAtPlayersOwnEnd() != 0 ? player->team->GetOpponents() : player->team;
}

int AiIncident::IsShotRelated() const
{
    const AiPlayer* toucher = GetFirstPlayer();
    if (toucher == nullptr || toucher->team == nullptr) {
        return 0;
    }
    // Checks both the last action and the running behaviour, so the shot is recognised whether it
    // has finished or is still being carried out.
    const bool shot = IsA(AiClassRegistry::Get(toucher->lastActionId), AiClassId::PASHOT) != 0 ||
                      IsA(toucher->GetActiveBehaviour(), AiClassId::PASHOT) != 0;
    if (!shot) {
        return 0;
    }
    const AiTeam* opponents = toucher->team->GetOpponents();
    const PitchGoal* goal = opponents != nullptr ? opponents->GetOwnGoal() : nullptr;
    return goal != nullptr && goal->Contains(position, 0, -1.0f) ? 1 : 0;
}

void AiIncident::SendReport(const IncidentReport& report)
{
    // Handlers hear the report before the referee signal is sent. An advantage, decision 1, falls
    // outside the range below and gives no signal, and neither does a dive, kind 3.
    gEventManager.m_IncidentEvents.Send(&report);
    // An offside, foul or handball given stops play with the whistle.
    const int kind = report.eventKind;
    const bool stoppage = kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6;
    if (stoppage && report.decision >= 2 && report.decision <= 5) {
        SendRefereeSignal(0);
    }
}

int AiIncident::CurrentStateId() { return gAiGame != nullptr ? gAiGame->GetGameStateId() : 0; }

int AiIncident::InNormalPlay()
{
    return gAiGame != nullptr && IsA(gAiGame->GetGameStateClass(), AiClassId::GSNORMALPLAY) != 0 ? 1 : 0;
}

AiTeam* AiIncident::TeamOf(int index)
{
    return gAiGame != nullptr && (index == 0 || index == 1) ? gAiGame->teams[index] : nullptr;
}

AiPlayer* AiIncident::LastPossessor()
{
    const AiTeam* team = gAiGame != nullptr ? TeamOf(gAiGame->lastPossessionTeam) : nullptr;
    return team != nullptr ? team->lastPossessor : nullptr;
}

int AiIncident::IsPlayOrShootout()
{
    const int id = CurrentStateId();
    return id == AiClassId::GSNORMALPLAY || id == AiClassId::GSPENALTYSHOOTOUT ? 1 : 0;
}

int AiIncident::PlayersOnPitch(const AiTeam* team)
{
    if (team == nullptr) {
        return 0;
    }
    int count = 0;
    for (const AiPlayer* player : team->players) {
        // Execute stores the card in discipline, so 2 and 3 mean sent off, while -1, 0 and 1 leave
        // the player counted.
        if (player->discipline < 2) {
            ++count;
        }
    }
    return count;
}

int AiIncident::MayCard(const AiTeam* team)
{
    if (team == nullptr) {
        return 0;
    }
    // For a team of 11 without a pad, 9 left on the pitch means 2 lost and cards are still
    // allowed; 8 left means 3 lost and they are not.
    return team->HasPads() != 0 || team->playerCount - PlayersOnPitch(team) < 3 ? 1 : 0;
}

int AiIncident::InOwnPenaltyArea(const AiTeam* team, const Vec4& point)
{
    const PitchPenaltyArea* area = team != nullptr ? team->GetOwnGoalPoint() : nullptr;
    return area != nullptr && area->Contains(point, 0, 0.0f) ? 1 : 0;
}

int AiIncident::Strictness()
{
    const int s = gMatchData.m_Settings.m_Strictness;
    return s < 0 ? 0 : (s > 2 ? 2 : s);
}

AiGameState* AiIncident::MakeState(int classId)
{
    return gAiGame != nullptr ? MakeGameState(gAiGame, classId) : nullptr;
}

AiGameState* AiIncident::MakeRestart(int classId, AiTeam* restartTeam)
{
    AiGameState* restart = MakeState(classId);
    // The class test guards the cast: GsEndOfMatch, for example, comes through here too, and only
    // set pieces have a team to receive.
    if (restart != nullptr && IsA(restart, AiClassId::GSSETPIECE) != 0) {
        static_cast<GsSetPiece*>(restart)->SetTeam(restartTeam);
    }
    return restart;
}

// Takes over the restart in every case: it is made current, linked as the next state or deleted.
// Callers must therefore finish with the restart before this call and not touch it afterwards.
AiGameState* AiIncident::MakeStoppage(int classId, AiGameState* restart)
{
    AiGameState* stoppage = MakeState(classId);
    if (stoppage == nullptr) {
        if (restart != nullptr) {
            restart->MakeCurrent();
        }
        return nullptr;
    }
    if (stoppage->nextState == nullptr) {
        stoppage->nextState = restart;
    } else {
        delete restart;
    }
    return stoppage;
}

float AiIncident::HorizontalDistance(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// ---- player incidents ---------------------------------------------------------

AiPlayerIncident::AiPlayerIncident(int incidentKind, AiPlayer* other, AiPlayer* incident)
    : AiIncident(incidentKind), otherPlayer(other), incidentPlayer(incident)
{
    if (incident != nullptr) {
        incidentPad = incident->pad;
    }
    // The base constructor left the ball's position; with both players null it stays, and is still
    // clamped to the field below.
    const AiPlayer* at = incident != nullptr ? incident : other;
    if (at != nullptr) {
        position = at->position;
        position.w = 1.0f;
    }
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->ClampToField(position, 3.5f, 0.0f, 1.0f);
    }
}

AiPlayer* AiPlayerIncident::GetFirstPlayer() const { return otherPlayer != nullptr ? otherPlayer : incidentPlayer; }

void AiPlayerIncident::SpawnReactions(int restartClassId) { PaIncidental::SpawnForIncident(this, restartClassId); }

void AiPlayerIncident::Execute()
{
    AiTeam* offending = incidentPlayer != nullptr ? incidentPlayer->team : nullptr;
    // Counted before the card is stored: the offender still stands on the
    // pitch while he is judged.
    const int onPitch = PlayersOnPitch(offending);
    // With cards switched off, card keeps its initial -1, which leads to a plain dead ball and
    // leaves the player's discipline alone.
    if (gMatchData.m_Settings.m_Cards != 0) {
        card = DecideCard();
    }
    const bool sendingOff = card == 2 || card == 3;
    // A sending-off always stops play. Returning here means that no stoppage is made and a booking
    // just decided is not stored on the player; advantagePlayed tells Report what happened.
    if (!sendingOff && decided == 0 && PlayAdvantage() != 0) {
        advantagePlayed = 1;
        EaRefereeSignal::Issue(4, -1, position, offending != nullptr ? offending->end : 0);
        return;
    }
    // A warning, card 0, stops play without a booking scene; cards 1 to 3 go through GsBooking.
    const int stoppageId = (card == -1 || card == 0) ? AiClassId::GSDEADBALL : AiClassId::GSBOOKING;
    if (card != -1 && incidentPlayer != nullptr) {
        incidentPlayer->discipline = card;
    }

    AiTeam* fouled = nullptr;
    if (otherPlayer != nullptr) {
        fouled = otherPlayer->team;
    } else if (offending != nullptr) {
        fouled = offending->GetOpponents();
    }
    const int extra = offending != nullptr ? offending->end : 0;
    int restartId;
    if (InOwnPenaltyArea(offending, position) != 0) {
        EaRefereeSignal::Issue(17, 14, position, extra);
        restartId = AiClassId::GSPENALTY;
    } else {
        EaRefereeSignal::Issue(17, -1, position, extra);
        restartId = AiClassId::GSFREEKICK;
    }
    EaLinesmanSignal::Issue(1, position, extra);
    // The count still includes the offender. With 7 on the pitch the dismissal leaves 6 and the
    // match ends; with 8 it leaves 7 and play resumes with the usual restart.
    if (sendingOff && offending != nullptr && onPitch <= 7) {
        abandon = 1;
        restartId = AiClassId::GSENDOFMATCH;
    }

    AiGameState* restart = MakeRestart(restartId, fouled);
    if (restart != nullptr && restartId == AiClassId::GSENDOFMATCH) {
        // The offending team cannot be null here, because the end-of-match id is chosen only after
        // that check.
        static_cast<GsEndOfMatch*>(restart)->concedingSide = offending->index;
    }
    // Without a stoppage the restart followed at once.
    AiGameState* stoppage = MakeStoppage(stoppageId, restart);
    if (stoppage != nullptr && stoppageId == AiClassId::GSBOOKING) {
        auto* booking = static_cast<GsBooking*>(stoppage);
        // The booked player is the incident's offender, the fouled player
        // its victim; the booking flag is its from-dive flag (fouls only).
        booking->bookedPlayer = incidentPlayer;
        booking->fouledPlayer = otherPlayer;
        booking->bookingKind = kind;
        booking->bookingFlag = kind == kFoul && GetEventKind() == 2 ? 1 : 0;
    }
    SpawnReactions(restartId);
    if (stoppage != nullptr) {
        // Comes last so that the booking fields are filled in before the state takes over.
        stoppage->MakeCurrent();
    }
}

int AiPlayerIncident::ExecutedDecision() const
{
    // Tested before the card, since a booking may have been decided and then passed over for the
    // advantage.
    if (advantagePlayed != 0) {
        return 1;
    }
    switch (card) {
    case 1:
        return 3;
    case 2:
        return abandon != 0 ? 9 : 4;
    case 3:
        return abandon != 0 ? 9 : 5;
    default:
        return 2;
    }
}

void AiPlayerIncident::Report(int dropped)
{
    IncidentReport report;
    if (dropped != 0) {
        // The incident itself supplies the decision when dropped; the base version answers 0, so
        // such an incident stays silent.
        if (ReportsWhenDropped(&report.decision) == 0) {
            return;
        }
    } else {
        report.decision = ExecutedDecision();
    }
    if (incidentPlayer != nullptr) {
        report.playerId = static_cast<std::int16_t>(incidentPlayer->id);
        report.teamIndex = incidentPlayer->team != nullptr ? incidentPlayer->team->index : -1;
    }
    if (otherPlayer != nullptr) {
        report.secondPlayerId = static_cast<std::int16_t>(otherPlayer->id);
    }
    report.eventKind = GetEventKind();
    if (kind == kFoul || kind == kHandball) {
        report.flag = InOwnPenaltyArea(incidentPlayer != nullptr ? incidentPlayer->team : nullptr, position);
    }
    SendReport(report);
    // The offender's team manager hears of a sending-off at once (it takes
    // the man out of its plans, replaces a dismissed keeper, covers a line).
    if (dropped == 0 && incidentPlayer != nullptr) {
        // Runs for every executed incident with an offender, not just dismissals, so the receiver
        // has to look at m_Kind: an advantage arrives as 1, a sending-off as 4, 5 or 9.
        MatchIncidentEvent event{};
        event.m_PlayerId = report.playerId;
        event.m_Side = report.teamIndex;
        event.m_Field = report.flag;
        event.m_Kind = report.decision;
        gMatchManager.OnMatchIncident(event);
    }
}
