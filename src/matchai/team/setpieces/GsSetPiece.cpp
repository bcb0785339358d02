/*
 * Carries a restart from the stopped ball to open play. Enter fixes the spot and places the ball;
 * while the restart waits in phase 0, Update may replace the state with a substitution or a change
 * of taker, each followed by a fresh copy of this restart. UpdateWorld marks the ball as played
 * for both teams and makes normal play current. Separately, UpdateRoutineLoad brings in a routine
 * file step by step, and a restart without one still reaches the finished load state. Changing the
 * current state comes last on these paths, as another state is in charge from then on.
 */
#include "matchai/team/setpieces/GsSetPiece.h"

#include <cmath>

#include "foundation/BackgroundFileLoad.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlDocument.h"
#include "gamedata/MatchManager.h"
#include "foundation/EventManager.h"
#include "match/AiGame.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/IncidentList.h"
#include "match/MatchClock.h"
#include "match/RestartConfig.h"
#include "platform/kernel/Kernel.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/flow/GsDeadBall.h"
#include "matchai/team/flow/GsNormalPlay.h"

#include <new>

// An optional hook called at the end of Enter; null skips it.
void (*GsSetPiece::resetGoalNets)() = nullptr;

namespace {

// The match-state event a restart raises on its entry.
constexpr int kSetPieceReady = 7;

// The incident that stopped play: the newest decided one. The list keeps
// one record per kind through a period, so its first record may be a goal
// or foul from long before this restart.
AiIncident* RestartIncident()
{
    const IncidentList* incidents = IncidentList::Instance();
    const IncidentList::DecidedRecord* newest = nullptr;
    for (int kind = 1; incidents != nullptr && kind <= IncidentList::kKinds; ++kind) {
        const IncidentList::DecidedRecord* record = incidents->Find(kind);
        // On equal times the later kind wins, because of the >=: kinds 2 and 5 both decided at
        // 30.0 give kind 5.
        if (record != nullptr && record->incident != nullptr && (newest == nullptr || record->time >= newest->time)) {
            newest = record;
        }
    }
    return newest != nullptr ? newest->incident : nullptr;
}

// The free-kick or throw-in zone of the spot for the team; the other
// restarts have none.
int ZoneOf(int stateId, const Vec4& spot, const AiTeam* team)
{
    const SetPieceConfig* config = SetPieceConfig::Instance();
    if (config == nullptr) {
        return 1;
    }
    if (stateId == AiClassId::GSFREEKICK) return config->FreeKickZoneOf(spot, team);
    if (stateId == AiClassId::GSTHROWIN) return config->ThrowInZoneOf(spot, team);
    return 0;
}

}  // namespace

GsSetPiece::GsSetPiece(AiGame* owner) : AiGameState(owner) { SetClass(AiClassId::GSSETPIECE); }

GsSetPiece::~GsSetPiece()
{
    if (routineLoad != nullptr) {
        // The image must outlive the read.
        routineLoad->WaitForCompletion();
        delete routineLoad;
        routineLoad = nullptr;
    }
    // The document goes before the image it was attached to, and both go only after the read into
    // that image has ended.
    delete routine;
    routine = nullptr;
    Free(routineImage);
    routineImage = nullptr;
}

// Changes the last x of the whole name, in either case, to a small c: "corner.xml" becomes
// "corner.cml". A name without an x comes back as it was.
std::string GsSetPiece::CompiledRoutineName(const std::string& name)
{
    std::string compiled = name;
    const std::size_t at = compiled.find_last_of("xX");
    if (at != std::string::npos) {
        compiled[at] = 'c';
    }
    return compiled;
}

// The incident's place counts unless useBallPosition is set or nothing has been decided; then the
// ball's place does. Height is dropped, so a ball in the air still gives a spot on the ground.
Vec4 GsSetPiece::UnadjustedSpot() const
{
    Vec4 spot;
    const AiIncident* incident = RestartIncident();
    if (incident != nullptr && useBallPosition == 0) {
        spot = incident->position;
    } else {
        spot = game != nullptr ? game->GetBallPosition() : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    spot.y = 0.0f;
    spot.w = 1.0f;
    return spot;
}

// Before entry the spot is worked out afresh on each call and can follow the ball or the incident;
// after entry it is the stored one, which stays put when the ball moves.
Vec4 GsSetPiece::GetRestartSpot() const { return entered != 0 ? position : AdjustSpot(UnadjustedSpot()); }

// A team attacks away from its own end: end sign -1 gives +1. Without a team the answer is +1.
float GsSetPiece::AttackSign() const { return team != nullptr ? -team->GetEndSign() : 1.0f; }

void GsSetPiece::MarkRestart()
{
    game->lastRestartTeam = team != nullptr ? team->index : -1;
    game->lastRestartTime = MatchClock::GetMatchTime();
}

// A successor prepared in nextState goes first, and normal play follows only when there is none.
// UpdateWorld, by contrast, goes to normal play directly.
void GsSetPiece::HandOn()
{
    if (AiGameState* next = nextState) {
        nextState = nullptr;  // handed on, not deleted with this state
        next->MakeCurrent();
        return;
    }
    if (AiGameState* play = MakeNormalPlay(game)) {
        play->MakeCurrent();
    }
}

// Only the newest team role counts, and only if it is a set-piece role. Callers must expect null,
// which HandOnWithoutTaker takes as nobody being there to play the ball.
TrSetPiece* GsSetPiece::RestartRole() const
{
    AiTeamRole* role = team != nullptr ? team->GetNewestTeamRole() : nullptr;
    return IsA(role, AiClassId::TRSETPIECE) != 0 ? static_cast<TrSetPiece*>(role) : nullptr;
}

AiCharacter* GsSetPiece::GetFocusCharacter()
{
    const TrSetPiece* role = RestartRole();
    return role != nullptr ? role->taker : nullptr;
}

void GsSetPiece::Enter()
{
    AiGameState::Enter();
    MarkRestart();
    for (AiTeam* t : game->teams) {
        if (t != nullptr) {
            t->SetPossessionMode(t == team ? 0 : 1, 0);
        }
    }
    AiIncident* incident = useBallPosition == 0 ? RestartIncident() : nullptr;
    position = UnadjustedSpot();
    game->stateWord &= ~AiGame::kStateWordRestartBit;
    AdjustPosition();
    // The adjusted spot goes back into the incident, so a copy of this restart made by Recreate
    // starts from the same place when it looks the incident up again.
    if (incident != nullptr) {
        incident->position = position;
    }
    // Set only once position is final, since GetRestartSpot answers from position as soon as this
    // is 1.
    entered = 1;
    game->PlaceBallAt(position);
    PresentationEvent moment;
    moment.kind = 2;
    gEventManager.m_PresentationEvents.Send(&moment);
    RaiseMatchState(kSetPieceReady, -1, -1);
    RaiseCutsceneEvent(7, team != nullptr ? team->index : -1);
    if (resetGoalNets != nullptr) {
        resetGoalNets();
    }
}

void GsSetPiece::Exit()
{
    // The restart is taken as the state ends (the commentary hears which).
    const int id = GetClassId();
    RestartTakenEvent taken;
    taken.kind = id == AiClassId::GSTHROWIN ? 1 : id == AiClassId::GSCORNER ? 2 : id == AiClassId::GSGOALKICK ? 3
               : id == AiClassId::GSFREEKICK ? 4 : 0;
    if (taken.kind != 0 && team != nullptr) {
        taken.side = team->index;
        // The goal's x is divided by 100 to match the units of position. With the goal at 52.5 and
        // the spot at (40.5, 5), the distance is the root of 144 + 25, which is 13.
        const float goalX = MatchQuery::GetGoalX(1 - team->index) / 100.0f;
        taken.distance = std::sqrt((position.x - goalX) * (position.x - goalX) + position.z * position.z);
        gEventManager.m_RestartTakenEvents.Send(&taken);
    }
    // Only the document goes here; the image it was attached to stays until the destructor.
    delete routine;
    routine = nullptr;
    AiGameState::Exit();
}

void GsSetPiece::Update()
{
    AiGameState::Update();
    if (GetClassId() != AiClassId::GSPENALTYSHOOTOUT && CheckRestartChanges() != 0) {
        return;  // replaced
    }
    HandOnWithoutTaker();
}

AiTeamRole* GsSetPiece::CreateTeamRole(AiTeam* forTeam) { return MakeTeamRole(forTeam, AiClassId::TRCUTSCENE); }

// A set-piece role in place keeps the restart waiting however long it takes. The time limit
// applies only without one, and keeps the match from standing still for good.
int GsSetPiece::HandOnWithoutTaker()
{
    if (RestartRole() != nullptr || GetTimeActive() < kWaitSeconds) {
        return 0;
    }
    // As if the ball had been played: the chase starts and open play
    // follows.
    UpdateWorld(nullptr);
    return 1;
}

// Copies the team, the routine index and the choice of spot, but neither the loaded routine nor
// the entry state, so the copy loads and enters for itself. The caller owns the result, which is
// null when no set-piece state could be made.
GsSetPiece* GsSetPiece::Recreate() const
{
    AiGameState* made = MakeGameState(game, GetClassId());
    if (IsA(made, AiClassId::GSSETPIECE) == 0) {
        delete made;
        return nullptr;
    }
    GsSetPiece* fresh = static_cast<GsSetPiece*>(made);
    fresh->SetTeam(team);
    fresh->routineIndex = routineIndex;
    fresh->useBallPosition = useBallPosition;
    return fresh;
}

// Answers 1 when another state has taken over, after which the caller must do no more. Changes are
// possible only in phase 0, before the kick has begun, and a queued substitution goes before a
// change of taker.
int GsSetPiece::CheckRestartChanges()
{
    TrSetPiece* role = RestartRole();
    if (role == nullptr || role->phase != 0) {
        return 0;
    }
    if (gMatchManager.HasQueuedSubstitutions()) {
        AiGameState* substitution = MakeGameState(game, AiClassId::GSSUBSTITUTION);
        if (substitution == nullptr) {
            return 0;
        }
        GsSetPiece* fresh = Recreate();
        // The copy is attached only to an empty nextState. If the substitution already has a
        // successor, nothing would own the copy, so it is deleted.
        if (substitution->nextState == nullptr) {
            substitution->nextState = fresh;
        } else {
            delete fresh;
        }
        substitution->MakeCurrent();
        return 1;
    }
    const int id = GetClassId();
    if (id == AiClassId::GSTHROWIN || id == AiClassId::GSKICKOFF || id == AiClassId::GSPENALTYSHOOTOUT) {
        return 0;
    }
    // ChooseTaker writes straight into the role, so this is a trial: the present taker is
    // remembered, the choice read off, and the present taker put back. The role therefore keeps
    // its taker if no swap follows.
    AiPlayer* current = role->taker;
    role->ChooseTaker();
    AiPlayer* best = role->taker;
    role->taker = current;
    // Nobody better, or nobody at all: the taker stays.
    if (best == current || best == nullptr) {
        return 0;
    }
    AiGameState* dead = MakeGameState(game, AiClassId::GSDEADBALL);
    // Tested before any motion hold is cleared, so a failure here leaves the players and the
    // restart as they were.
    if (IsA(dead, AiClassId::GSDEADBALL) == 0) {
        delete dead;
        return 0;
    }
    for (AiTeam* t : game->teams) {
        if (t == nullptr) continue;
        for (AiPlayer* p : t->players) {
            if (p != current) {
                p->ClearMotionHold();
            }
        }
    }
    GsSetPiece* fresh = Recreate();
    if (dead->nextState == nullptr) {
        dead->nextState = fresh;
    } else {
        delete fresh;
    }
    GsDeadBall* deadBall = static_cast<GsDeadBall*>(dead);
    deadBall->swapMode = 1;
    deadBall->newTaker = best;
    deadBall->oldTaker = current;
    dead->MakeCurrent();
    return 1;
}

void GsSetPiece::UpdateWorld(void* word)
{
    MarkBallPlayed(word);
    if (AiGameState* play = MakeNormalPlay(game)) {
        play->MakeCurrent();
    }
}

// Does the bookkeeping of a played ball without changing the state; UpdateWorld adds that change.
// A penalty does not start the ball chase here.
void GsSetPiece::MarkBallPlayed(void* word)
{
    AiGameState::UpdateWorld(word);
    if (GetClassId() != AiClassId::GSPENALTY) {
        if (BallChase* chase = BallChase::Instance()) {
            chase->Start();
        }
    }
    TrSetPiece::BallPlayedForBoth(game);
    ballPlayed = 1;
    game->auxPlay.restartWord = 1;
    game->auxPlay.flag = 0;
}

// The load state ends as finished with or without a document, so whoever waits for it is not held
// up by a failed load; a null routine tells the two apart.
void GsSetPiece::FinishLoad(bool withDocument)
{
    if (!withDocument) {
        delete routine;
        routine = nullptr;
    }
    loadState = LOAD_FINISHED;
}

// Meant to be called repeatedly: each call moves the load on by at most one state, and once it is
// finished further calls do nothing.
void GsSetPiece::UpdateRoutineLoad()
{
    if (loadState == LOAD_NOT_STARTED) {
        SetPieceConfig* config = SetPieceConfig::Instance();
        if (config == nullptr) {
            FinishLoad(false);
            return;
        }
        const int id = GetClassId();
        // The unadjusted spot does not need the stored position, so the zone can be found before
        // Enter has run.
        const Vec4 spot = UnadjustedSpot();
        std::string name;
        const SetPieceConfig::RoutinePick pick = config->PickRoutineFile(id, ZoneOf(id, spot, team), routineIndex, name);
        // The state stays at not started, so the next call asks for the file again.
        if (pick == SetPieceConfig::ROUTINE_LOADING) {
            return;  // the index is still on its way
        }
        if (pick == SetPieceConfig::ROUTINE_NONE) {
            FinishLoad(false);
            return;
        }
        routineFile = CompiledRoutineName(name);
        const std::string& file = routineFile;
        routineSize = GetFileSize(file.c_str());
        if (routineSize > 0) {
            // The size is rounded up to whole blocks of 64 bytes: 1000 becomes 1024, and 1024
            // stays. An empty file gets no memory and so ends in the default lines below.
            routineImage = MemAlign(64, (routineSize + 63u) & ~63u);
        }
        if (routineImage != nullptr) {
            routineLoad = CreateBackgroundFileLoad(file.c_str(), routineImage);
        }
        GetZoneFileName();
        loadState = LOAD_RUNNING;
        if (routineLoad == nullptr) {
            // A missing or empty file, or no room for it.
            kvoPrintf("GsSetPiece: the routine %s is missing, empty or too large; the default lines apply\n",
                      file.c_str());
            FinishLoad(false);
        }
        return;
    }
    if (loadState != LOAD_RUNNING) {
        return;
    }
    if (routineLoad == nullptr) {
        FinishLoad(false);
        return;
    }
    if (routineLoad->GetState() == BackgroundFileLoad::STATE_FAILED) {
        delete routineLoad;
        routineLoad = nullptr;
        FinishLoad(false);
        return;
    }
    // The read ends on this frame whatever the host's speed: the restart
    // that waits for it starts on the same frame every run.
    if (!routineLoad->UpdateToEnd()) {
        return;
    }
    // Read before the loader is deleted, because its state goes with it.
    const bool done = routineLoad->GetState() == BackgroundFileLoad::STATE_DONE;
    delete routineLoad;
    routineLoad = nullptr;
    if (done) {
        // The document is attached to routineImage with the file's true size, not the rounded one.
        // The image must therefore stay allocated as long as the document lives.
        routine = new (std::nothrow) XmlDocument;
        // An image that does not check out gives no document.
        if (routine != nullptr && !routine->Attach(routineImage, routineSize)) {
            delete routine;
            routine = nullptr;
        }
    }
    FinishLoad(routine != nullptr);
}
