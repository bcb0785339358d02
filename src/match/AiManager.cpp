/*
 * Drives the match engine through one match. CreateAll builds the shared services and the game
 * with its teams, LoadAll fills them and enters the first state, and Update and PostUpdate then
 * run each frame. Shutdown ends the behaviours while the objects they refer to still exist, and
 * DestroyAll frees the objects, so the two belong in that order. The functions work on the AiGame
 * they are given and on the services' static instances; nearly all of these are tested for null,
 * since an allocation may fail and officials are optional.
 */
#include "match/AiManager.h"
#include "match/MatchQuery.h"

#include "anim/AnimManager.h"
#include "anim/CharacterMotionTable.h"
#include "anim/ServerSidePlan.h"
#include "foundation/Clock.h"
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiGameEnvironment.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTeamSheet.h"
#include "match/AiTunables.h"
#include "match/IncidentList.h"
#include "match/InputEvents.h"
#include "match/InputMapping.h"
#include "match/MatchClock.h"
#include "match/MatchQueryCache.h"
#include "match/MatchStatsRecorder.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/RestartConfig.h"
#include "match/TrajectoryCache.h"
#include "matchai/onball/Assessment.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/CollisionResponse.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/onball/TackleSystem.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/TeamShape.h"
#include "platform/kernel/Kernel.h"

namespace AiManager {

int gShutdown = 0;
int gReleaseModels = 0;
unsigned char gSuspended = 0;

namespace {

AiGameEnvironment s_Environment;
MatchEnvironment* s_PreviousEnvironment = nullptr;
bool s_EnvironmentInstalled = false;

}  // namespace

bool OfficialsEnabled() { return gMatchData.m_OfficialsFlag != 0; }

namespace {

// The animation engine's contact reports go to the state the match is in.
void ReportCharacterContact(const CharacterContactReport& report)
{
    // A contact that arrives before the game exists, or while no state is current, is dropped.
    if (gAiGame != nullptr && gAiGame->gameState != nullptr) {
        gAiGame->gameState->OnCharacterCollision(report);
    }
}

}  // namespace

// Builds the objects without their data, which LoadAll brings. If the game itself cannot be
// allocated the rest is not built, and DestroyAll copes with that.
void CreateAll()
{
    gShutdown = 0;
    AiTeamSheet::SubscribeMatchEvents(false);
    MatchQuery::SetMatchEnded(false);

    AiGame* game = new AiGame;
    // Set before the teams and the other parts are built, so that their construction can already
    // reach the game through the global.
    gAiGame = game;
    AnimManager::SetContactHandler(&ReportCharacterContact);
    if (game == nullptr) {
        kvoPrintf("AiManager: no room for the match world\n");
        return;
    }
    // The match's seed is the frame clock; both words of the generators are
    // set, so nothing an earlier match drew reaches this one.
    AiRandom::SeedGlobals(Clock::m_Instance.GetFrameCount());

    SetPieceConfig::Create();
    Pitch::Create(1.0f);
    MatchClock::Create();
    // The guard keeps a second CreateAll from recording our own environment as the previous one,
    // which DestroyAll would then put back in place of the real one.
    if (!s_EnvironmentInstalled) {
        s_PreviousEnvironment = MatchEnvironment::Install(&s_Environment);
        s_EnvironmentInstalled = true;
    }

    IncidentList::Create();
    BallUserRatingVectors::Create();
    DribbleOption::PrepareSkillMoves();
    MatchQueryCache::Create();
    TrajectoryCache::Create();
    InputTrigger::CreatePools();
    InputEvents::Create();
    InputMapping::Create();

    for (int i = 0; i < 2; ++i) {
        game->teams[i] = new AiTeam(game);
    }
    // Without officials the group stays null, which is why the per-frame functions test it.
    if (OfficialsEnabled()) {
        game->officialGroup = new AiOfficialGroup(game);
    }
    BallChase::Create();
    TackleSystem::Create();
    MatchStatsRecorder::Create();
    game->distanceTable = new PlayerDistanceTable(game);

    // The dribble assessment's one-time precomputation runs over a scratch
    // plan; nobody holds the plan afterwards, so the animation manager
    // destroys it at its next update.
    MotionUnit::CServerSidePlan::Create();
}

// Loads in order of dependence: the configuration before the teams that take their player counts
// from it, both teams before anything that links them, and the opening state after players and
// ball are in place.
void LoadAll(AiGame* game)
{
    if (game == nullptr) {
        return;
    }
    AiTunables::LoadAll();
    SetPieceConfig* config = SetPieceConfig::Instance();
    if (config != nullptr) {
        config->Load();
    }
    if (InputEvents* events = InputEvents::Instance()) {
        events->Load();
    }
    if (InputMapping* mapping = InputMapping::Instance()) {
        mapping->Load();
    }
    BallChaseTimingTable::Create();

    // Without a configuration, team 0 kicks off and each side gets 11 players. The team that kicks
    // off also counts as the last in possession, so that field names a real team from the start.
    const int startingTeam = config != nullptr ? config->startingTeam : 0;
    game->kickOffTeam = startingTeam;
    game->lastPossessionTeam = startingTeam;
    game->lastPossessionTime = AiNow();

    for (int i = 0; i < 2; ++i) {
        if (game->teams[i] != nullptr) {
            game->teams[i]->Load(i, config != nullptr ? config->playersPerTeam[i] : 11);
        }
    }
    // This needs a loop of its own: binding takes the opponents' players, and inside the loading
    // loop team 0 would be bound before team 1 had loaded any.
    for (AiTeam* team : game->teams) {
        if (team != nullptr && team->marking != nullptr) {
            team->marking->BindPlayers(team->GetOpponents());
        }
    }
    if (game->officialGroup != nullptr) {
        game->officialGroup->Load(0);
    }
    if (BallChase* chase = BallChase::Instance()) {
        chase->Reset();
    }
    RestartPeriod(game);
    game->PlaceBallAt(Vec4{10.0f, 0.0f, 0.0f, 1.0f});
    game->GiveBallTheBodies();
    // Every player starts facing the way his team attacks (the default
    // facing is along +x whichever end he defends).
    for (AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        for (AiPlayer* p : team->players) {
            if (p != nullptr) {
                // With an end sign of 1 the facing becomes (-1, 0, 0), towards negative x; with -1
                // it becomes (1, 0, 0).
                p->facing = Vec4{-team->GetEndSign(), 0.0f, 0.0f, 1.0f};
            }
        }
    }
    AiGame::EnterInitialState(game);
    // Every character's running motion starts where he stands, before the
    // first frame.
    for (int slot = 0; slot < CharacterMotionTable::GetCount(); ++slot) {
        CharacterMotionTable::GetCharacter(slot)->PlaceForFirstFrame();
    }
}

// Runs the decision half of a frame. Players and officials move first, then incidents, game state
// and input are brought up to date, and only then do the teams and the officials' behaviour
// decide. A step moved across these groups would work with the previous frame's results.
void Update(AiGame* game)
{
    if (game == nullptr) {
        return;
    }
    // The players of both teams are updated before either team decides, so the team that goes
    // first does not judge opponents who are still a frame behind.
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->UpdatePlayers();
        }
    }
    if (game->officialGroup != nullptr) {
        game->officialGroup->UpdateMovement();
    }
    if (IncidentList* incidents = IncidentList::Instance()) {
        incidents->Update();
    }
    if (game->gameState != nullptr) {
        game->gameState->Update();
    }
    if (InputMapping* mapping = InputMapping::Instance()) {
        mapping->UpdatePads();
    }
    const MatchClock* clock = MatchClock::Instance();
    // The shape and distance results are dropped on odd frames only: frame 7 drops them, frame 8
    // keeps them. A reader must therefore accept values that can be one frame old.
    if (clock != nullptr && (clock->frames & 1) != 0) {
        for (AiTeam* team : game->teams) {
            if (team != nullptr && team->shape != nullptr) {
                team->shape->Invalidate();
            }
        }
        if (game->distanceTable != nullptr) {
            game->distanceTable->Invalidate();
        }
    }
    if (TackleSystem* tackles = TackleSystem::Instance()) {
        tackles->Update();
    }
    if (BallChase* chase = BallChase::Instance()) {
        chase->KeepBallChased();
        // The flags are read after KeepBallChased, so a restart requested by that call is served
        // in the same frame.
        if ((chase->stateFlags & (BallChase::kRunning | BallChase::kRestartRequested)) != 0) {
            chase->Update();
        }
    }
    // The defaults are valid indices in case the order is left as it is. The order matters because
    // the second team decides after the first has already acted.
    int first = 0;
    int second = 1;
    game->GetTeamUpdateOrder(&first, &second);
    if (game->teams[first] != nullptr) {
        game->teams[first]->Update();
    }
    if (game->teams[second] != nullptr) {
        game->teams[second]->Update();
    }
    IncidentalActionList::Update();
    if (game->officialGroup != nullptr) {
        game->officialGroup->UpdateBehaviour();
    }
    if (MatchStatsRecorder* stats = MatchStatsRecorder::Instance()) {
        stats->CountPossession();
    }
}

// Closes the frame in a fixed order: the ball, the clock, then teams and officials, whose step
// therefore reads the clock after its update.
void PostUpdate(AiGame* game)
{
    if (game == nullptr) {
        return;
    }
    if (game->ball != nullptr) {
        game->ball->PostUpdate();
    }
    if (MatchClock* clock = MatchClock::Instance()) {
        clock->Update();
    }
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->PostUpdate();
        }
    }
    if (game->officialGroup != nullptr) {
        game->officialGroup->PostUpdate();
    }
}

// Suspends input before the teams. Update and PostUpdate do not test gSuspended, so stopping the
// frames during a pause is up to the caller.
void Deactivate(AiGame* game)
{
    if (game == nullptr) {
        return;
    }
    if (InputMapping* mapping = InputMapping::Instance()) {
        mapping->Suspend();
    }
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->Deactivate();
        }
    }
    gSuspended = 1;
}

void Activate(AiGame* game)
{
    if (game == nullptr) {
        return;
    }
    if (InputMapping* mapping = InputMapping::Instance()) {
        mapping->RescanPads();
    }
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->Activate();
        }
    }
    gSuspended = 0;
}

// Resets only what belongs to a period; teams, players and game state are left alone. A null game
// still resets the shared services, since only the distance table hangs from the game.
void RestartPeriod(AiGame* game)
{
    if (MatchClock* clock = MatchClock::Instance()) {
        clock->Reset();
    }
    if (IncidentList* incidents = IncidentList::Instance()) {
        incidents->Clear();
    }
    if (BallChase* chase = BallChase::Instance()) {
        chase->Reset();
    }
    if (game != nullptr && game->distanceTable != nullptr) {
        game->distanceTable->Reset();
    }
}

void Shutdown(AiGame* game, int releaseModels)
{
    // Raised before anything is taken apart: AiPlayer::RefreshRole tests it and would otherwise
    // start new roles while the teams are shutting down.
    gShutdown = 1;
    gReleaseModels = releaseModels;
    CollisionResponseRegistry::Destroy();
    // Pending reactions name players: they go before the teams.
    IncidentalActionList::Release();
    if (game != nullptr) {
        // The ball lets go of its holder while the players still have their behaviours; the teams
        // are shut down further below.
        game->ReleaseBallHeld(0);
        game->ResetBall();
    }
    TackleSystem::Destroy();
    BallChase::Destroy();
    TrajectoryCache::Destroy();
    BallChaseTimingTable::Destroy();
    if (game == nullptr) {
        return;
    }
    for (AiTeam* team : game->teams) {
        if (team != nullptr) {
            team->Shutdown();
        }
    }
    if (game->officialGroup != nullptr) {
        game->officialGroup->Shutdown();
    }
}

// Frees what CreateAll built and puts back the global settings it changed. It also works when the
// game was never allocated, because the services are destroyed independently of it.
void DestroyAll()
{
    // Removed first, so that no contact report can reach a game state that is being deleted.
    AnimManager::SetContactHandler(nullptr);
    AiGame* game = gAiGame;
    if (game != nullptr) {
        delete game->gameState;
        game->gameState = nullptr;
        delete game->distanceTable;
        game->distanceTable = nullptr;
        delete game->officialGroup;
        game->officialGroup = nullptr;
        // The loop variable is a reference to the slot, so the game's own pointer is cleared and
        // code running during the teardown finds null rather than a freed team.
        for (AiTeam*& team : game->teams) {
            delete team;
            team = nullptr;
        }
    }
    InputMapping::Destroy();
    InputEvents::Destroy();
    InputTrigger::DestroyPools();
    TrajectoryCache::Destroy();  // gone already unless the engine was not shut down
    MatchQueryCache::Destroy();
    BallUserRatingVectors::Destroy();
    RatingTables::DestroyAll();
    IncidentList::Destroy();
    MatchClock::Destroy();
    Pitch::Destroy();
    AiAbilityStats::Release();
    MatchStatsRecorder::Destroy();
    SetPieceConfig::Destroy();
    if (s_EnvironmentInstalled) {
        MatchEnvironment::Install(s_PreviousEnvironment);
        s_PreviousEnvironment = nullptr;
        s_EnvironmentInstalled = false;
    }

    // The game goes after its parts and the services, so destructors that look at gAiGame still
    // find it.
    delete game;
    gAiGame = nullptr;
    // Cleared only now, because the characters deleted with the teams above read it.
    gReleaseModels = 0;
    AiTeamSheet::SubscribeMatchEvents(true);
    // Shutdown has released these already; this call covers reactions added since then, or a
    // teardown without Shutdown.
    IncidentalActionList::Release();
    gShutdown = 0;
}

}  // namespace AiManager
