/*
 * Carries a match state that shows a presentation from the request for its cut-scene to the
 * hand-over to its pending state, and supplies free helpers for making states, ending actions and
 * splicing in substitutions. Enter filters and requests the id, Update follows the manager's state
 * number, and TryFinish is tried again each frame until its conditions hold. Pending states form a
 * chain through nextState, in which replays and substitutions may stand ahead of the set piece;
 * queued substitutions are spliced in only after the other finish conditions are met. Casting goes
 * through the actorUsed table, which the random and last-player choices consult before naming
 * anyone.
 */
#include "matchai/team/flow/GsCutscene.h"

#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/Stadiums.h"
#include "gamedata/TeamManager.h"
#include "gamedata/TeamPresentationLink.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "match/CharacterModel.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchPresentationLink.h"
#include "match/MatchProcessLink.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/flow/GsEndOfMatch.h"

AiGameState* MakeGameState(AiGame* game, int classId)
{
    AiObject* made = AiClassRegistry::Create(classId, game);
    // An object of another kind would make the downcast below invalid, so it is deleted and the
    // caller gets null; a null from the registry falls through unchanged. The delete takes the
    // object for an AiBehaviour, so the id must at least name a behaviour.
    if (made != nullptr && IsA(made, AiClassId::GAMESTATE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return nullptr;
    }
    return static_cast<AiGameState*>(made);
}

AiTeamRole* MakeTeamRole(AiTeam* team, int classId)
{
    AiObject* made = AiClassRegistry::Create(classId, team);
    if (made != nullptr && IsA(made, AiClassId::TEAMROLE) == 0) {
        delete static_cast<AiBehaviour*>(made);
        return nullptr;
    }
    return static_cast<AiTeamRole*>(made);
}

void RaiseMatchPhase(int phase)
{
    const MatchPhaseEvent event{phase};
    gEventManager.m_PeriodEvents.Send(&event);
}

void RaiseMatchState(int kind, int team, int player)
{
    MatchStateEvent event;
    event.kind = kind;
    // The record keeps the team in 16 bits; the -1 passed by the calls below survives the
    // narrowing.
    event.team = static_cast<std::int16_t>(team);
    event.player = player;
    gEventManager.m_MatchStateEvents.Send(&event);
}

void RaiseCutsceneEvent(int code, int side)
{
    CutsceneEvent event;
    event.code = code;
    event.side = side;
    gEventManager.m_CutsceneEvents.Send(&event);
}

int IsNetworkMatch() { return gMatchData.m_NetworkGame != 0 ? 1 : 0; }

Vec4 GetTunnelPosition()
{
    const Pitch* pitch = Pitch::Instance();
    // Without a pitch, 105 by 68 is assumed. Value 0 then gives x = -0.65 * 105 = -68.25 and z =
    // -0.6 * 68 = -40.8; with the origin at the centre spot that is 15.75 past the end line and
    // 6.8 outside the touchline.
    const float length = pitch != nullptr ? pitch->length : 105.0f;
    const float width = pitch != nullptr ? pitch->width : 68.0f;
    switch (Stadiums::m_PickedStadium.m_TunnelPosition) {
    case 0:
        return Vec4{-0.65f * length, 0.0f, -0.6f * width, 1.0f};
    case 2:
        return Vec4{0.0f, 0.0f, -0.6f * width, 1.0f};
    default:
        return Vec4{0.0f, 0.0f, 0.6f * width, 1.0f};
    }
}

int NetworkCutsceneId(int id)
{
    // Other ids pass unchanged, so 29, 30, 33 to 35, 37 and 38 survive between dropped ones, and
    // -1 stays -1.
    if ((id >= 19 && id <= 28) || id == 31 || id == 32 || id == 36 || id >= 39) {
        return -1;
    }
    return id;
}

bool NetworkServer() { return IsNetworkMatch() != 0 && (gMatchData.m_NetworkFlags[0] & 1) != 0; }

namespace {

int NetworkStartFlag()
{
    const NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession();
    // A missing session reads as 0, which keeps TryFinish waiting in a network match.
    return manager != nullptr ? manager->GetStartFlag() : 0;
}

void CutsceneSetInstantReplayBlock(bool on)
{
    if (MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes()) {
        cutscenes->BlockInstantReplays(on);
    }
}

// The cards the player has been shown in the match (a red counts two).
int CardCount(const AiPlayer* player)
{
    // The side index is checked before it selects a match record; a player without a team, or
    // without a record, counts as having no cards.
    if (player == nullptr || player->team == nullptr || player->team->index < 0 || player->team->index > 1) {
        return 0;
    }
    const PlayerMatchStats* stats = gMatchAdmin.GetPlayerMatchRecord(short(player->id), player->team->index);
    if (stats == nullptr) {
        return 0;
    }
    // Two yellows give 2 and a single red also gives 2, so one threshold of 2 in
    // InsertQueuedSubstitution covers both.
    return int(stats->GetStatByType(PlayerMatchStats::STAT_YELLOW_CARDS) +
               2 * stats->GetStatByType(PlayerMatchStats::STAT_RED_CARDS));
}

}  // namespace

void AbortTeamActions(AiGame* game)
{
    for (AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        // Only the newest role of each team is told; older roles are not asked to abort anything.
        if (AiTeamRole* role = team->GetNewestTeamRole()) {
            role->AbortActions();
        }
    }
}

int EveryPlayerHasRole(const AiGame* game)
{
    for (AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        const AiTeamRole* role = team->GetNewestTeamRole();
        // The sizes are compared before the players: a role holding 10 of a team's 11 fails even
        // if all ten have roles. An empty team slot is passed over and does not hold up the
        // answer.
        if (role == nullptr || role->players.size() != team->players.size()) {
            return 0;
        }
        for (const AiPlayer* player : role->players) {
            if (player->role == nullptr) {
                return 0;
            }
        }
    }
    return 1;
}

void RefreshCaptains(AiGame* game)
{
    for (int i = 0; i < GsCutscene::kTeams; ++i) {
        AiTeam* team = game->teams[i];
        if (team == nullptr) {
            continue;
        }
        const int id = gMatchManager.GetTeamManager(i).GetCaptain();
        // The new captain is taken only when the team finds a player with that id; otherwise the
        // old captain and armband stay. An unchanged id does nothing, so repeated calls do not
        // update the armband again.
        if (id != team->captain && team->FindPlayerById(id, 0) != nullptr) {
            TeamPresentationLink::UpdateCaptainArmband(i);
            team->captain = id;
        }
    }
}

void InsertQueuedSubstitutionAfter(AiGameState* state)
{
    AiGameState* next = state->nextState;
    if (next == nullptr) {
        return;
    }
    if (gMatchManager.HasQueuedSubstitutions()) {
        if (AiGameState* substitution = MakeGameState(state->game, AiClassId::GSSUBSTITUTION)) {
            // The substitution takes over the old link before that link is overwritten, or the
            // rest of the chain would be lost. State, replay, corner becomes state, replay,
            // substitution, corner; without a replay it becomes state, substitution, corner.
            if (IsA(next, AiClassId::GSAUTOREPLAY) != 0) {
                substitution->nextState = next->nextState;
                next->nextState = substitution;
            } else {
                substitution->nextState = next;
                state->nextState = substitution;
            }
        }
    }
    // This does not depend on a substitution having been queued, but the early return above skips
    // it when no state is pending.
    if (gMatchManager.HasPendingTeamChange()) {
        for (AiTeam* team : state->game->teams) {
            if (team != nullptr) {
                team->RefreshLineup();
            }
        }
    }
}

int TeamIdOfSide(int side) { return side == 0 ? gMatchData.m_HomeTeam.m_TeamId : gMatchData.m_AwayTeam.m_TeamId; }

GsCutscene::GsCutscene(AiGame* owner) : AiGameState(owner) { SetClass(AiClassId::GSCUTSCENE); }

AiTeam* GsCutscene::TeamInSlot(int slot) const
{
    // Any value other than 1 means slot 0, so a slot of -1 cannot index outside the array.
    if (slot != 1) {
        slot = 0;
    }
    return game->teams[slot];
}

AiPlayer* GsCutscene::CaptainOf(AiTeam* team) const
{
    return team != nullptr && team->captain >= 0 ? team->FindPlayerById(team->captain, 0) : nullptr;
}

int GsCutscene::FilterCutsceneId(int id) const
{
    if (IsNetworkMatch() != 0) {
        id = NetworkCutsceneId(id);
    }
    for (const AiTeam* team : game->teams) {
        // A missing side, or one counted at 10 players, drops the cut-scene for both; the state
        // then runs on without one.
        if (team == nullptr || team->playerCount < kPlayers) {
            return -1;
        }
    }
    return id;
}

void GsCutscene::Enter()
{
    RefreshCaptains(game);
    AiGameState::Enter();
    // The filtered id is kept for the whole state: -1 means that nothing was requested, and Update
    // and TryFinish then skip the manager.
    cutsceneId = FilterCutsceneId(GetCutsceneId());
    if (cutsceneId != -1) {
        if (MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes()) {
            cutscenes->Request(cutsceneId);
        }
        CutsceneSetInstantReplayBlock(true);
    }
    // Kind 0 here and kind 1 in Exit bracket the state, and both are sent even when there is no
    // cut-scene.
    PresentationEvent moment;
    moment.kind = 0;
    gEventManager.m_PresentationEvents.Send(&moment);
    stateFlags |= kNoPause;
    if (BallChase* chase = BallChase::Instance()) {
        chase->Stop();
    }
}

void GsCutscene::Exit()
{
    AiGameState::Exit();
    // The block is lifted without asking whether Enter set it, since Enter leaves it alone for an
    // id of -1.
    CutsceneSetInstantReplayBlock(false);
    stateFlags &= ~kNoPause;
    PresentationEvent moment;
    moment.kind = 1;
    gEventManager.m_PresentationEvents.Send(&moment);
}

AiGameState* GsCutscene::FindPendingRestart() const
{
    AiGameState* next = nextState;
    // With replay, substitution, corner pending, the walk ends at the corner; it gives null when
    // the chain runs out first.
    while (next != nullptr && (IsA(next, AiClassId::GSAUTOREPLAY) != 0 || IsA(next, AiClassId::GSSUBSTITUTION) != 0)) {
        next = next->nextState;
    }
    return next;
}

void GsCutscene::Update()
{
    AiGameState::Update();
    AiGameState* restart = FindPendingRestart();
    // The routine is loaded while the presentation is still running, because TryFinish will not
    // leave before it is there.
    if (restart != nullptr && IsA(restart, AiClassId::GSSETPIECE) != 0) {
        static_cast<GsSetPiece*>(restart)->UpdateRoutineLoad();
    }
    if (cutsceneId == -1) {
        // Without a cut-scene the state still lasts more than 1.5 s before it tries to finish. A
        // start of period is never finished from this branch.
        if (GetClassId() != AiClassId::GSSTARTOFPERIOD && GetTimeActive() > kNoCutsceneWait) {
            TryFinish();
        }
        return;
    }
    MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes();
    // A missing manager counts as state 0, so the state can still finish instead of waiting for a
    // cut-scene nobody plays.
    switch (cutscenes != nullptr ? cutscenes->GetState() : 0) {
    case 0:
        TryFinish();
        break;
    case 1:
    case 2:
    case 3:
        OnCutsceneLoading();
        break;
    case 4:
        // The answer is compared with exactly 1, so an override returning another non-zero value
        // would keep the cut-scene waiting.
        if (IsReadyToStart() == 1) {
            cutscenes->Start();
            const NetworkMatchLink::Session* manager = NetworkMatchLink::GetSession();
            // Only the serving console leaves the menu and raises the record, and only when the
            // session names this same cut-scene.
            if (NetworkServer() && manager != nullptr && manager->GetCutsceneId() == GetCutsceneId()) {
                MatchProcessLink::LeaveInGameMenu();
                RaiseMatchState(1, -1, -1);
            }
        } else {
            OnCutsceneWaiting();
        }
        break;
    case 5: {
        // The game pointer is copied first because reading the member after TryFinish could touch
        // a deleted state; the comparison below uses only the address of this state.
        AiGame* const world = game;
        TryFinish();
        // TryFinish may have made the next state current: this state is
        // gone then.
        if (world->gameState == this) {
            OnCutsceneFinished();
        }
        break;
    }
    default:
        break;
    }
}

void GsCutscene::OnCharacterCollision(const CharacterContactReport& contact)
{
    const MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes();
    // Only state 5 silences contacts; while the cut-scene loads or waits they still reach the base
    // handler.
    if (cutsceneId != -1 && cutscenes != nullptr && cutscenes->GetState() == 5) {
        return;
    }
    if (IsA(this, AiClassId::GSSUBSTITUTION) != 0) {
        return;
    }
    AiGameState::OnCharacterCollision(contact);
}

AiTeamRole* GsCutscene::CreateTeamRole(AiTeam* team) { return MakeTeamRole(team, AiClassId::TRCUTSCENE); }

int GsCutscene::Skip()
{
    if (IsNetworkMatch() != 0) {
        return 0;
    }
    // This only records the wish: TryFinish passes it to the manager, and the state itself stays
    // until its other conditions hold.
    endRequest = 1;
    AbortTeamActions(game);
    return 1;
}

int GsCutscene::IsReadyToStart() { return GetTimeActive() >= kNoCutsceneWait ? 1 : 0; }

int GsCutscene::GetStateTeamIndex()
{
    const AiTeam* team = TeamInSlot(GetSubjectTeam());
    return team != nullptr ? team->index : 0;
}

void GsCutscene::TryFinish()
{
    // Actions are ended on every try, before any condition is tested, so a try that returns early
    // has still aborted them.
    AbortTeamActions(game);
    if (EveryPlayerHasRole(game) == 0) {
        return;
    }
    AiGameState* restart = FindPendingRestart();
    if (restart != nullptr && IsA(restart, AiClassId::GSSETPIECE) != 0 &&
        static_cast<GsSetPiece*>(restart)->IsRoutineLoaded() == 0) {
        return;
    }
    MatchPresentationLink::Cutscenes* cutscenes = MatchPresentationLink::GetCutscenes();
    // Update comes here only in states 0 and 5, so a skip asked for during loading is remembered
    // and reaches the manager in state 5. The steps below must wait until the manager is back at
    // 0.
    if (cutsceneId != -1 && cutscenes != nullptr && cutscenes->GetState() != 0) {
        if (endRequest != 0) {
            cutscenes->End();
        }
        return;
    }
    // While mayFinish is 0 the test stops before the call, so the asset queue is not worked until
    // finishing is allowed. After that each try works it once, and an answer of 0 means trying
    // again.
    if (waitForPeopleAssets != 0 && (mayFinish == 0 || MatchPresentationLink::ProcessPeopleAssetQueue() == 0)) {
        return;
    }
    if (mayFinish == 0) {
        return;
    }
    if (IsNetworkMatch() != 0) {
        if (NetworkStartFlag() == 0) {
            return;
        }
        // The first try that sees the start flag only reports the end and returns; the hand-over
        // needs a later try with the flag still set.
        if (timeoutNotified == 0) {
            NetworkMatchLink::OnCutsceneEnd(cutsceneId);
            timeoutNotified = 1;
            return;
        }
    }
    RaiseMatchState(6, -1, -1);
    // This runs before the splice so that a next state it sets is the one the substitution is
    // placed against.
    PrepareNextState();
    InsertQueuedSubstitution();
    if (AiGameState* next = nextState) {
        nextState = nullptr;  // handed on, not deleted with this state
        next->MakeCurrent();  // this state is gone after the call
    }
}

void GsCutscene::InsertQueuedSubstitution()
{
    AiGameState* next = nextState;
    // A substitution goes in only when a set piece or a replay follows directly; ahead of any
    // other state the queue is left alone.
    if (next == nullptr || (IsA(next, AiClassId::GSSETPIECE) == 0 && IsA(next, AiClassId::GSAUTOREPLAY) == 0)) {
        return;
    }
    if (IsA(this, AiClassId::GSBOOKING) != 0) {
        const auto* booking = static_cast<const GsBooking*>(this);
        // No substitution is inserted after a booking that leaves the player on two yellows or a
        // red.
        if (CardCount(booking->bookedPlayer) >= 2) {
            return;
        }
    }
    InsertQueuedSubstitutionAfter(this);
}

int GsCutscene::GetFeaturedTeamIndex()
{
    const unsigned home = gMatchAdmin.m_HomeGoals;
    const unsigned away = gMatchAdmin.m_AwayGoals;
    const AiTeam* homeTeam = game->teams[0];
    const AiTeam* awayTeam = game->teams[1];
    // Goals decide first, then the shoot-out, then the state's own subject team: 2-1 features the
    // home side, 1-1 with shoot-out winner 1 the away side, and 1-1 without a winner the subject.
    if (home > away) {
        return homeTeam != nullptr ? homeTeam->index : 0;
    }
    if (away > home) {
        return awayTeam != nullptr ? awayTeam->index : 1;
    }
    const int winner = gMatchAdmin.GetPenaltyShootoutWinner();
    if (winner == 0 || winner == 1) {
        const AiTeam* team = game->teams[winner];
        return team != nullptr ? team->index : winner;
    }
    const AiTeam* subject = TeamInSlot(GetSubjectTeam());
    return subject != nullptr ? subject->index : 0;
}

void GsCutscene::MarkActorUsed(const AiPlayer* player)
{
    const AiTeam* team = player != nullptr ? player->team : nullptr;
    if (team != nullptr && team->index >= 0 && team->index < kTeams && player->index >= 0 && player->index < kPlayers) {
        actorUsed[team->index][player->index] = 1;
    }
}

int GsCutscene::IsActorUsed(const AiPlayer* player) const
{
    const AiTeam* team = player != nullptr ? player->team : nullptr;
    // Players outside the 2 by 11 table read as unused, matching MarkActorUsed, which does not
    // record them.
    if (team == nullptr || team->index < 0 || team->index >= kTeams || player->index < 0 || player->index >= kPlayers) {
        return 0;
    }
    return actorUsed[team->index][player->index];
}

AiPlayer* GsCutscene::Take(AiPlayer* player)
{
    // Null passes through, so a lookup can be wrapped directly. Whether the player was already
    // used is not checked here; callers that care must ask first.
    if (player != nullptr) {
        MarkActorUsed(player);
    }
    return player;
}

AiPlayer* GsCutscene::PickRandomActor(AiTeam* team, int excludedIndex)
{
    if (team == nullptr) {
        return nullptr;
    }
    const int n = team->players.size();
    auto passes = [&](int index) {
        AiPlayer* player = team->players[index];
        return player != nullptr && IsActorUsed(player) == 0 && team->FindPlayerById(player->id, 0) != nullptr &&
               player->id != team->captain && index != excludedIndex;
    };
    // Five random draws come first, then a scan in order, so a player who passes is found even
    // when the draws all miss. Both start at index 1 to leave out slot 0, and the bound check
    // comes before the player is read.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int index = 1 + AiRandom::gIntegers.Range(n - 1);
        if (index < n && passes(index)) {
            return Take(team->players[index]);
        }
    }
    for (int index = 1; index < n; ++index) {
        if (passes(index)) {
            return Take(team->players[index]);
        }
    }
    return nullptr;
}

AiPlayer* GsCutscene::LastUnusedPlayer(AiTeam* team, int excludedIndex, bool needModel)
{
    // The scan runs from the end down to slot 0, which PickRandomActor leaves out. The player is
    // returned unmarked, so the caller must pass him to Take.
    for (int index = team->players.size() - 1; index >= 0; --index) {
        AiPlayer* player = team->players[index];
        if (player == nullptr || IsActorUsed(player) != 0 || index == excludedIndex) {
            continue;
        }
        if (needModel && (player->model == nullptr || player->model->m_AppearanceId == -1)) {
            continue;
        }
        return player;
    }
    return nullptr;
}

AiPlayer* GsCutscene::ChooseActor(int kind)
{
    AiTeam* subject = TeamInSlot(GetStateTeamIndex());
    if (subject == nullptr) {
        return nullptr;
    }
    AiTeam* opponents = subject->GetOpponents();
    AiCharacter* focus = GetFocusCharacter();
    // Only the focus player's index is kept, not his team, so index 9 is excluded in whichever
    // team is searched; -1 excludes nobody.
    const int focusIndex = focus != nullptr && IsA(focus, AiClassId::PLAYER) != 0 ? focus->index : -1;
    AiTeam* featured = TeamInSlot(GetFeaturedTeamIndex());
    AiTeam* featuredOpponents = featured != nullptr ? featured->GetOpponents() : nullptr;
    AiTeam* trophy = nullptr;
    // The current game state is tested, not this object, before the cast. Its trophyTeam is a team
    // id, so it is matched against the ids of the two sides rather than used as a slot.
    if (IsA(game->gameState, AiClassId::GSENDOFMATCH) != 0) {
        const int trophyTeam = static_cast<const GsEndOfMatch*>(game->gameState)->trophyTeam;
        for (AiTeam* team : game->teams) {
            if (trophyTeam != 0 && team != nullptr && team->index >= 0 && team->index < 2 &&
                TeamIdOfSide(team->index) == trophyTeam) {
                trophy = team;
            }
        }
    }
    auto captainOrRandom = [&](AiTeam* team) -> AiPlayer* {
        AiPlayer* captain = CaptainOf(team);
        return captain != nullptr && IsActorUsed(captain) == 0 ? Take(captain) : PickRandomActor(team, focusIndex);
    };
    auto keeperOrRandom = [&](AiTeam* team) -> AiPlayer* {
        AiPlayer* keeper = team != nullptr ? team->GetKeeper() : nullptr;
        return keeper != nullptr && IsActorUsed(keeper) == 0 ? Take(keeper) : PickRandomActor(team, focusIndex);
    };
    auto lastUnused = [&](AiTeam* team) -> AiPlayer* {
        if (team == nullptr) {
            return nullptr;
        }
        // A player with a model and an appearance is preferred; only when none is left does the
        // second scan accept one without.
        AiPlayer* player = LastUnusedPlayer(team, focusIndex, true);
        return Take(player != nullptr ? player : LastUnusedPlayer(team, focusIndex, false));
    };
    switch (kind) {
    case 0:
        return captainOrRandom(subject);
    case 7:
        return captainOrRandom(opponents);
    case 2:
    case 16:
        return keeperOrRandom(subject);
    case 9:
    case 24:
        return keeperOrRandom(opponents);
    case 1:
    case 15:
    case 80:
        return PickRandomActor(subject, focusIndex);
    case 8:
    case 23:
    case 81:
        return PickRandomActor(opponents, focusIndex);
    case 91:
        return lastUnused(subject);
    case 92:
        return lastUnused(opponents);
    case 30:
    case 44:
    case 83:
        return PickRandomActor(featuredOpponents, focusIndex);
    case 37:
    case 82:
        return PickRandomActor(featured, focusIndex);
    case 31:
    case 45:
        // The keeper is taken even if he has already been used, and no random player stands in
        // when he is missing, unlike in keeperOrRandom.
        return Take(featuredOpponents != nullptr ? featuredOpponents->GetKeeper() : nullptr);
    case 38:
        return Take(featured != nullptr ? featured->GetKeeper() : nullptr);
    case 93:
        return Take(CaptainOf(featured));
    // Without a trophy team (0) nobody plays the trophy's actors.
    case 94:
        return Take(CaptainOf(trophy));
    case 95: {
        AiPlayer* keeper = trophy != nullptr ? trophy->GetKeeper() : nullptr;
        // A keeper who is also captain is the actor of kind 94, so another player is drawn here;
        // PickRandomActor excludes the captain and cannot return him again.
        if (keeper != nullptr && keeper == CaptainOf(trophy)) {
            return PickRandomActor(trophy, focusIndex);
        }
        return Take(keeper);
    }
    case 96:
        return PickRandomActor(trophy, focusIndex);
    default:
        return nullptr;
    }
}
