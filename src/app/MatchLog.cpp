/*
 * Writes a running text record of a match, one stamped line for each thing worth noting, and keeps
 * counts of goals, shots, passes, outs, restarts and possession. News arrives two ways: handlers
 * registered for the object's lifetime receive events as they are raised, while OnFrame polls for
 * passes, cut-scenes, penalties and restarts that become known over several frames. Both end in
 * Write, which does nothing without an output file, though the counts still advance. The polled
 * parts remember how far they have read, so a handler can call WriteCutscenes early to keep the
 * lines in order without repeating any.
 */
#include "app/MatchLog.h"

#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "matchai/team/setpieces/GsSetPiece.h"
#include "matchai/team/setpieces/ThrowIn.h"
#include "matchai/team/setpieces/TrCorner.h"
#include "presentation/CutsceneManager.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

// Shared by every MatchLog and not opened or closed here. While it is null the log just counts.
std::FILE* MatchLog::ms_pOutput = nullptr;

// Binds each handler to this object and adds it to the event list whose events its method expects.
// An event arrives as an untyped pointer that the method casts at once, so a handler put in the
// wrong list would read the wrong structure. The handlers carry this object's address, so it must
// stay where it is until the destructor has run.
MatchLog::MatchLog() {
    StorableHandlerMaker::ConstructHandlerImpl(m_StateHandler, this, &MatchLog::OnStateChange);
    StorableHandlerMaker::ConstructHandlerImpl(m_IncidentHandler, this, &MatchLog::OnIncident);
    HandlerList::Add(gEventManager.m_GameStateChangeEvents, m_StateHandler);
    HandlerList::Add(gEventManager.m_IncidentEvents, m_IncidentHandler);
    StorableHandlerMaker::ConstructHandlerImpl(m_PhaseHandler, this, &MatchLog::OnPhase);
    HandlerList::Add(gEventManager.m_PeriodEvents, m_PhaseHandler);
    StorableHandlerMaker::ConstructHandlerImpl(m_ShotHandler, this, &MatchLog::OnShot);
    HandlerList::Add(gEventManager.m_ShotEvents, m_ShotHandler);
    StorableHandlerMaker::ConstructHandlerImpl(m_ShootoutHandler, this, &MatchLog::OnShootoutKick);
    HandlerList::Add(gEventManager.m_ShootoutEvents, m_ShootoutHandler);
    StorableHandlerMaker::ConstructHandlerImpl(m_SubstitutionHandler, this, &MatchLog::OnSubstitution);
    HandlerList::Add(gEventManager.m_SubstitutionEvents, m_SubstitutionHandler);
    StorableHandlerMaker::ConstructHandlerImpl(m_RestartKickHandler, this, &MatchLog::OnRestartKick);
    HandlerList::Add(gEventManager.m_RestartKickEvents, m_RestartKickHandler);
    StorableHandlerMaker::ConstructHandlerImpl(m_ShotResultHandler, this, &MatchLog::OnShotResult);
    HandlerList::Add(gEventManager.m_ShotResultEvents, m_ShotResultHandler);
}

// Mirrors the constructor list by list. A handler left behind would be called with a dead object.
MatchLog::~MatchLog() {
    HandlerList::Remove(gEventManager.m_GameStateChangeEvents, m_StateHandler);
    HandlerList::Remove(gEventManager.m_IncidentEvents, m_IncidentHandler);
    HandlerList::Remove(gEventManager.m_PeriodEvents, m_PhaseHandler);
    HandlerList::Remove(gEventManager.m_ShotEvents, m_ShotHandler);
    HandlerList::Remove(gEventManager.m_ShootoutEvents, m_ShootoutHandler);
    HandlerList::Remove(gEventManager.m_SubstitutionEvents, m_SubstitutionHandler);
    HandlerList::Remove(gEventManager.m_RestartKickEvents, m_RestartKickHandler);
    HandlerList::Remove(gEventManager.m_ShotResultEvents, m_ShotResultHandler);
}

// Kind 0 is a free kick and is written at once. Kinds 1 and 2 build up a penalty: the kick opens
// the record, the dive completes it, and WritePenalty writes the line when a result is known.
void MatchLog::OnRestartKick(const void* event) {
    const auto* e = static_cast<const RestartKickEvent*>(event);
    if (e == nullptr) return;
    if (e->kind == 0) {
        Write("FREEKICK", "%d %d %s wall %d", int(e->team), int(e->playerId), e->shot != 0 ? "shot" : "pass",
              int(e->wallSize));
    } else if (e->kind == 1) {
        // A frame of 0 or more marks a penalty as open. Clearing the result here matters, because
        // the previous kick's result is kept after its line is written.
        m_PenaltyFrame = m_Frame;
        m_PenaltyResult = nullptr;
        m_PenaltyTeam = e->team;
        m_PenaltyTaker = e->playerId;
        m_PenaltyZone = e->zone;
        m_PenaltyMiss = e->value;
        // Stays -1 in the line if no dive is reported before the result.
        m_PenaltyDive = -1;
        m_PenaltyGuess = 0;
    } else if (e->kind == 2) {
        m_PenaltyDive = e->zone;
        m_PenaltyGuess = e->value;
    }
}

void MatchLog::OnShotResult(const void* event) {
    const auto* r = static_cast<const ShotOutcomeRecord*>(event);
    if (r == nullptr) return;
    if (r->code == ShotOutcomeRecord::kKeeperTouch) {
        // The shot the keeper's next SAVE line names: the newest one.
        m_SavedShot = m_Shots;
        m_SavedShotTeam = r->team;
        m_SavedShooter = r->shooterId;
    }
    // The first result after the kick stands. If the keeper touches the ball and it then hits the
    // woodwork, the line still says saved.
    if (m_PenaltyFrame < 0 || m_PenaltyResult != nullptr) return;
    switch (r->code) {
        case ShotOutcomeRecord::kMiss:
            m_PenaltyResult = "missed";
            break;
        case ShotOutcomeRecord::kKeeperTouch:
            m_PenaltyResult = "saved";
            break;
        case ShotOutcomeRecord::kWoodwork:
            m_PenaltyResult = "woodwork";
            break;
        case ShotOutcomeRecord::kOtherTouch:
        case ShotOutcomeRecord::kMarkedFreeKickTouch:
            m_PenaltyResult = "touched";
            break;
        // Every code not listed above counts as a goal, so a new code for anything else needs its
        // own case.
        default:
            m_PenaltyResult = "goal";
            break;
    }
}

// Called each frame, so a result set by OnShotResult is written at the next OnFrame rather than
// inside the event.
void MatchLog::WritePenalty() {
    if (m_PenaltyFrame < 0) return;
    // A kick that comes to nothing within 1.5 s is no goal.
    if (m_PenaltyResult == nullptr && m_Frame - m_PenaltyFrame > 75) m_PenaltyResult = "no goal";
    if (m_PenaltyResult == nullptr) return;
    Write("PENALTY", "%d %d zone %d miss %d dive %d guess %d %s", m_PenaltyTeam, m_PenaltyTaker, m_PenaltyZone,
          m_PenaltyMiss, m_PenaltyDive, m_PenaltyGuess, m_PenaltyResult);
    // Closes the record but leaves m_PenaltyResult alone, since OnShootoutKick may still need it
    // to tell a save from a miss.
    m_PenaltyFrame = -1;
}

bool MatchLog::IsFoulCommitted(const IncidentReport& report) {
    // A foul or handball the referee gave, or let go to play the advantage
    // (a dive's waved-away foul is no foul).
    const int kind = report.eventKind;
    const bool foul = kind == 2 || kind == 4 || kind == 5 || kind == 6;
    return foul && ((report.decision >= 1 && report.decision <= 5) || report.decision == 9);
}

// These decisions all lie within those IsFoulCommitted accepts, so a booked foul gives a FOUL line
// and a CARD line. An incident of another kind, such as 3, can give a CARD line alone.
bool MatchLog::IsCard(const IncidentReport& report) {
    return (report.decision >= 3 && report.decision <= 5) || report.decision == 9;
}

// Gives "-" for no class, an unregistered id or a class without a tag, so the result can go
// straight to a %s.
const char* MatchLog::TagOf(int classId) {
    const AiClassInfo* info = classId != 0 ? AiClassRegistry::GetSlot(classId) : nullptr;
    return info != nullptr && info->tag != nullptr ? info->tag : "-";
}

// Puts frame, period, clock and word in front of the caller's text and ends the line, for example
// "1500 1 00:30 OFFSIDE 0 12". The format must not bring its own newline, and its arguments must
// match it exactly, because nothing converts them on the way through the variable argument list.
void MatchLog::Write(const char* word, const char* format, ...) {
    if (ms_pOutput == nullptr) return;
    int minutes = 0, seconds = 0;
    MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    std::fprintf(ms_pOutput, "%ld %d %02d:%02d %s ", m_Frame, int(gMatchAdmin.m_Period), minutes, seconds, word);
    va_list args;
    va_start(args, format);
    std::vfprintf(ms_pOutput, format, args);
    va_end(args);
    std::fputc('\n', ms_pOutput);
}

void MatchLog::OnStateChange(const void* event) {
    const auto* e = static_cast<const GameStateChangeEvent*>(event);
    if (e == nullptr) return;
    const AiClassInfo* info = AiClassRegistry::GetSlot(e->newId);
    // Numbers the restarts. WriteRestartOnce compares this count with the last one it wrote to
    // tell a new set piece from one already logged.
    if (info != nullptr && IsA(info, AiClassId::GSSETPIECE) != 0) ++m_Restarts;
    // Keeps the frame of the first entry if the state is entered again.
    if (e->newId == AiClassId::GSENDOFMATCH && m_EndOfMatchFrame < 0) m_EndOfMatchFrame = m_Frame;
    // A cut-scene the old state asked for comes before the switch.
    WriteCutscenes();
    Write("STATE", "%s -> %s", TagOf(e->previousId), TagOf(e->newId));
    // The breaks a person watching names: the first half's end (the period
    // has moved on to the second by then) and the final whistle.
    if (e->newId == AiClassId::GSENDOFPERIOD && gMatchAdmin.m_Period == 2) {
        Write("HALFTIME", "%d-%d", int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
    } else if (e->newId == AiClassId::GSENDOFMATCH) {
        Write("FULLTIME", "%d-%d", int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
    }
}

void MatchLog::OnIncident(const void* event) {
    const auto* report = static_cast<const IncidentReport*>(event);
    if (report == nullptr) return;
    if (report->eventKind == 7) {
        // A shoot-out kick has its own line.
        if (report->flag != 0 && gMatchAdmin.m_Period == 9) return;
        ++m_Goals;
        // The minute as football counts it: 0:30 is in the first.
        int minutes = 0, seconds = 0;
        MatchQuery::GetClockMinutesSeconds(minutes, seconds);
        Write("GOAL", "%d %d assist %d minute %d%s%s", int(report->teamIndex), int(report->playerId),
              int(report->secondPlayerId), minutes + 1, report->ownGoal != 0 ? " own goal" : "",
              report->flag != 0 ? " penalty" : "");
    } else if (report->eventKind == 0) {
        // Outs are counted without a line of their own.
        ++m_Outs;
    } else if (report->eventKind == 1) {
        Write("OFFSIDE", "%d %d", int(report->teamIndex), int(report->playerId));
    } else {
        // Two separate tests, not alternatives: one incident can be written as a foul, a card,
        // both or neither.
        if (IsFoulCommitted(*report)) {
            Write("FOUL", "%d %d on %d%s%s%s", int(report->teamIndex), int(report->playerId),
                  int(report->secondPlayerId), report->eventKind == 6 ? " handball" : "",
                  report->flag != 0 ? " in the area" : "", report->decision == 1 ? " advantage" : "");
        }
        if (IsCard(*report)) {
            Write("CARD", "%d %d %d", int(report->teamIndex), int(report->playerId), int(report->decision));
        }
    }
}

// Tried every frame until the officials stand ready, then writes the restart's lines together. If
// a second set piece begins before the first was written, the first gets no lines: with restarts
// gone from 3 to 5 and 3 written last, one group is written, for the current state.
void MatchLog::WriteRestartOnce() {
    const AiGame* game = gAiGame;
    if (game == nullptr || m_RestartWritten == m_Restarts || IsA(game->gameState, AiClassId::GSSETPIECE) == 0) return;
    const AiGroup* officials = game->officialGroup;
    if (officials == nullptr || officials->members.empty()) return;
    for (const AiCharacter* member : officials->members) {
        // One official not yet placed holds everything back. So does a member of the group that is
        // no EXTRA or has no role.
        const AiExtraRole* role = IsA(member, AiClassId::EXTRA) != 0 ? static_cast<const AiExtra*>(member)->role : nullptr;
        if (role == nullptr || role->placed == 0) return;
    }
    // Set only after every test has passed, as each early return above relies on being tried again
    // next frame.
    m_RestartWritten = m_Restarts;
    Write("RESTART", "%s players %d-%d", TagOf(game->GetGameStateId()),
          game->teams[0] != nullptr ? game->teams[0]->players.size() : 0,
          game->teams[1] != nullptr ? game->teams[1]->players.size() : 0);
    char text[256];
    int used = 0;
    const char* names[] = {"R", "L1", "L2"};
    // Stops at three because names has three entries, whatever the size of the group.
    for (int i = 0; i < officials->members.size() && i < 3; ++i) {
        const AiCharacter* o = officials->members[i];
        used += std::snprintf(text + used, sizeof text - used, "%s%s %.1f %.1f %.2f %.2f", i == 0 ? "" : " ", names[i],
                              o->position.x, o->position.z, o->facing.x, o->facing.z);
    }
    Write("OFFICIALS", "%s", text);
    // The routine file the restart plays ("none": the default lines).
    const auto* restart = static_cast<const GsSetPiece*>(game->gameState);
    Write("ROUTINE", "%s %s at %.1f,%.1f", TagOf(game->GetGameStateId()),
          restart->routine != nullptr ? restart->routineFile.c_str() : "none", restart->position.x,
          restart->position.z);
    if (game->GetGameStateId() == AiClassId::GSTHROWIN) WriteThrowIn(*restart);
    if (game->GetGameStateId() == AiClassId::GSCORNER) WriteCorner(*restart);
}

void MatchLog::WriteThrowIn(const GsSetPiece& restart) {
    // The thrower and his receivers, each with his distance from the ball.
    const TrSetPiece* role = TrSetPiece::Of(restart.team);
    // The class is checked before the cast below. A throw-in that fails here gets no THROWIN line
    // at all, since the restart already counts as written.
    if (role == nullptr || role->GetClassId() != AiClassId::TRTHROWIN || role->taker == nullptr) return;
    const auto* throwIn = static_cast<const TrThrowIn*>(role);
    char text[256];
    int used = std::snprintf(text, sizeof text, "%d thrower %d at %.1f,%.1f receivers", restart.team->index,
                             throwIn->taker->GetDatabaseId(), restart.position.x, restart.position.z);
    // snprintf returns the length it wanted, so after a cut-off text used can pass 256. Without
    // the test on used, the remaining size would wrap round to a huge unsigned number.
    for (int i = 0; i < throwIn->chosenCount && used < int(sizeof text); ++i) {
        const AiPlayer* r = throwIn->chosen[i];
        const int slot = throwIn->SlotOf(r);
        // A chosen receiver without a slot has no position to report and is left out.
        if (slot < 0) continue;
        const Vec4& at = throwIn->slots[slot].position;
        // Distance along the ground, ignoring height, and from the receiver's slot rather than
        // from where he stands: a slot 3 and 4 away from the ball gives 5.0m.
        const float d = std::sqrt((at.x - restart.position.x) * (at.x - restart.position.x) +
                                  (at.z - restart.position.z) * (at.z - restart.position.z));
        used += std::snprintf(text + used, sizeof text - used, " %d %.1f,%.1f %.1fm", r->GetDatabaseId(), at.x, at.z, d);
    }
    Write("THROWIN", "%s", text);
}

// Needs both teams in their corner roles, because the line joins the attackers of one side with
// the markers of the other.
void MatchLog::WriteCorner(const GsSetPiece& corner) {
    const TrSetPiece* attack = TrSetPiece::Of(corner.team);
    const TrSetPiece* defence = corner.team != nullptr ? TrSetPiece::Of(corner.team->GetOpponents()) : nullptr;
    if (GetClassIdOf(attack) != AiClassId::TRCORNER || GetClassIdOf(defence) != AiClassId::TRCORNER) return;
    int attackers = 0;
    for (const SetPiecePosition& slot : attack->slots) {
        // Counts places rather than players: a slot qualifies by its role and by having a
        // position.
        if (slot.roleId == AiClassId::PRCORNERINVOLVED && slot.HasPosition()) ++attackers;
    }
    const char* routine = corner.routine != nullptr ? corner.routineFile.c_str() : "none";
    Write("CORNER", "team %d taker %d routine %s attackers %d markers %d", corner.team->index,
          attack->taker != nullptr ? attack->taker->id : -1, routine, attackers,
          static_cast<const TrCorner*>(defence)->markersAdded);
}

// The score is the one at the time of writing, which for a cut-scene may be later than its
// request.
void MatchLog::WriteWithScore(const char* word, int number) {
    Write(word, "%d %d-%d", number, int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
}

void MatchLog::OnPhase(const void* event) {
    const auto* e = static_cast<const MatchPhaseEvent*>(event);
    if (e == nullptr) return;
    // Writes waiting cut-scenes first, so that they stand above the phase they came before.
    WriteCutscenes();
    WriteWithScore("PHASE", e->phase);
    // The end of the match hands over as the break after its cut-scene ends.
    if (e->phase == 11 && gAiGame != nullptr && gAiGame->GetGameStateId() == AiClassId::GSENDOFMATCH &&
        m_HandOverFrame < 0) {
        m_HandOverFrame = m_Frame;
        Write("HANDOVER", "%d-%d", int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
    }
}

void MatchLog::OnShot(const void* event) {
    const auto* e = static_cast<const PaShot::ShotEvent*>(event);
    if (e == nullptr) return;
    // Counted before the result comes in, so OnShotResult can use the total as the number of the
    // shot the keeper touched.
    ++m_Shots;
    Write("SHOT", "%d %d %.1fm/s nearest %d at %.1f %.1f", e->team, int(e->shooterId), double(e->speed),
          e->nearestOpponent, double(e->endPoint.x), double(e->endPoint.z));
}

void MatchLog::OnShootoutKick(const void* event) {
    const auto* e = static_cast<const ShootoutKickEvent*>(event);
    if (e == nullptr) return;
    // Not scored: saved when the keeper touched the kick, else missed (wide,
    // over, the woodwork, or a ball that stopped short).
    const char* outcome = e->outcome == 1 ? "scored" : "missed";
    // Relies on the penalty record, whose result outlives its PENALTY line until the next kick
    // opens a new one.
    if (e->outcome != 1 && m_PenaltyResult != nullptr && std::strcmp(m_PenaltyResult, "saved") == 0) outcome = "saved";
    // The event counts rounds from 0, the line from 1.
    Write("SHOOTOUT", "%d round %d taker %d %s %d-%d", int(e->team), int(e->round) + 1, int(e->playerId), outcome,
          int(e->goals[0]), int(e->goals[1]));
    // Any other value means the shoot-out is still undecided and gives no WINNER line.
    if (e->winner == 0 || e->winner == 1) {
        Write("WINNER", "%d %d-%d penalties %d-%d", int(e->winner), int(gMatchAdmin.m_HomeGoals),
              int(gMatchAdmin.m_AwayGoals), int(e->goals[0]), int(e->goals[1]));
    }
}

void MatchLog::OnSubstitution(const void* event) {
    const auto* e = static_cast<const SubstitutionEvent*>(event);
    if (e == nullptr) return;
    // An empty event still leaves a line, so the log shows that it came.
    if (e->count <= 0) Write("SUBSTITUTION", "%d none", int(e->team));
    // The limit keeps a larger count from reading past the array. Each line names the side held in
    // the change itself, not the event's team.
    for (int i = 0; i < e->count && i < SubstitutionEvent::kMaxChanges; ++i) {
        const SubstitutionEvent::Change& c = e->changes[i];
        Write("SUBSTITUTION", "%d off %d on %d", int(c.side), int(c.offId), int(c.onId));
    }
}

// Meant to run once per frame, as CountPossession adds a frame at every call. Cut-scenes are
// written before the restart, so those already requested stand above its lines. It does not
// advance m_Frame.
void MatchLog::OnFrame() {
    CountPossession();
    WritePenalty();
    WritePasses();
    WriteCutscenes();
    WriteRestartOnce();
}

void MatchLog::CountPossession() {
    if (gAiGame == nullptr || gAiGame->GetGameStateId() != AiClassId::GSNORMALPLAY) return;
    const int side = gAiGame->lastPossessionTeam;
    // A side other than 0 or 1 adds to neither count, so the two together can fall short of the
    // frames of normal play.
    if (side == 0 || side == 1) ++m_PossessionFrames[side];
}

// Notices a launch by comparing a shared counter with the value seen last, then looks for the pass
// itself among the ball's touches. Several launches between two calls give one line: going from 7
// to 9 writes the newest pass alone.
void MatchLog::WritePasses() {
    // A pass launched this frame.
    if (m_PassesSeen < 0 || m_PassesSeen > PaPass::ms_Launches) m_PassesSeen = PaPass::ms_Launches;
    if (gAiGame != nullptr && m_PassesSeen != PaPass::ms_Launches) {
        // Marked as seen even if no pass is found below, so that launch is dropped rather than
        // matched to a later touch.
        m_PassesSeen = PaPass::ms_Launches;
        // The newest pass among the ball's latest touches: a body the ball
        // met in the frame of the launch may stand before it.
        const AiPlayerAction* touch = nullptr;
        for (int i = 0; i < 3 && touch == nullptr; ++i) {
            const AiPlayerAction* t = gAiGame->GetBallTouchAt(i);
            if (IsA(t, AiClassId::PAPASS) != 0) touch = t;
        }
        if (touch != nullptr) {
            const PaPass* pass = static_cast<const PaPass*>(touch);
            const AiPlayer* passer = pass->GetPasser();
            const float dx = pass->launchTarget.x - pass->contactPoint.x;
            const float dz = pass->launchTarget.z - pass->contactPoint.z;
            // Counts the passes found and written, which can be fewer than the launches.
            ++m_Passes;
            // The length runs along the ground from the contact point to the target aimed at, not
            // to where the ball is received. A missing passer, team or receiver is written as -1.
            Write("PASS", "%s %d %d -> %d %.1fm %.2fs from %.1f,%.1f to %.1f,%.1f", AiClassRegistry::Get(pass->GetClassId())->tag,
                  passer != nullptr && passer->team != nullptr ? passer->team->index : -1,
                  passer != nullptr ? passer->GetDatabaseId() : -1,
                  pass->receiver != nullptr ? pass->receiver->GetDatabaseId() : -1, double(std::sqrt(dx * dx + dz * dz)),
                  double(pass->travelTime), double(pass->contactPoint.x), double(pass->contactPoint.z),
                  double(pass->launchTarget.x), double(pass->launchTarget.z));
            if (pass->GetClassId() == AiClassId::PAGOALKICK && passer != nullptr) {
                // The taker, where the ball lay and the kick's direction.
                const float l = std::sqrt(dx * dx + dz * dz);
                // Follows the PASS line of the same kick. The direction is the ground offset
                // divided by its length: 30 and 40 give a length of 50 and 0.60,0.80. A zero
                // length gives 0.00,0.00 instead of a division by zero.
                Write("GOALKICK", "%d %s %d at %.2f,%.2f dir %.2f,%.2f", passer->team != nullptr ? passer->team->index : -1,
                      passer->IsKeeper() != 0 ? "keeper" : "player", passer->GetDatabaseId(), double(pass->contactPoint.x),
                      double(pass->contactPoint.z), double(l > 0.0f ? dx / l : 0.0f), double(l > 0.0f ? dz / l : 0.0f));
            }
            if (pass->GetClassId() == AiClassId::PAKICKOFFPASS) {
                Write("KICKOFF", "%d %d -> %d", passer != nullptr && passer->team != nullptr ? passer->team->index : -1,
                      passer != nullptr ? passer->GetDatabaseId() : -1,
                      pass->receiver != nullptr ? pass->receiver->GetDatabaseId() : -1);
            }
        }
    }
}

// Reads on from two positions, one in the requests and one in the play records, so it can run
// several times in a frame. New requests come out before new play records, whatever their true
// order; the vblank in the play lines gives their timing.
void MatchLog::WriteCutscenes() {
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    if (cutscenes == nullptr) return;
    const int count = cutscenes->GetRequestCount();
    for (; m_CutscenesSeen < count; ++m_CutscenesSeen) {
        bool queued = false;
        const int id = cutscenes->GetRequest(m_CutscenesSeen, &queued);
        WriteWithScore(queued ? "QUEUED" : "CUTSCENE", id);
    }
    for (; m_CutscenePlaysSeen < cutscenes->GetPlayRecordCount(); ++m_CutscenePlaysSeen) {
        const CutsceneManager::PlayRecord& r = cutscenes->GetPlayRecord(m_CutscenePlaysSeen);
        // The event test comes first, so a record with an event is written as one even if its end
        // flag is set. For these records the part field is written as the side.
        if (r.event != 0)
            Write("CUTSCENEEVENT", "id %d event %d side %d vblank %d", r.id, r.event, r.part, r.vblank);
        else if (r.end)
            Write("CUTSCENEEND", "id %d vblank %d", r.id, r.vblank);
        else
            Write("CUTSCENEPART", "id %d scene %s part %d frames %d vblank %d", r.id, r.scene.c_str(), r.part, r.frames,
                  r.vblank);
    }
}
