/*
 * Runs one side of a match: it builds the players, keeps them in step with the team sheet, and
 * shares out team roles and pads among them. A new team role enters at the front of the chain
 * through SetTeamRole, and Update walks from the oldest role to the newest, letting players move
 * forward until an emptied oldest role can go. Load has to come before the frame calls, because it
 * sets the index and creates the players and components. Much of the code relies on slot 0 of the
 * players vector being the keeper's place, which SyncWithTeamSheet restores after a change.
 */
#include "match/AiTeam.h"

#include "anim/AnimManager.h"
#include "anim/CharacterMotionTable.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeamSheet.h"
#include "foundation/EventManager.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "match/PlayerSelector.h"
#include "match/RestartConfig.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/TeamShape.h"
#include "matchai/team/openplay/TeamTactics.h"

#include <new>

// ---- AiPlayerGroupList ------------------------------------------------------

AiPlayerGroupList::AiPlayerGroupList()
{
    // An empty list is a sentinel linked to itself, so PushFront and Remove need no special case
    // at the ends. If the allocation fails, m_sentinel stays null and the count stays 0: lookups
    // then find nothing and PushFront returns false.
    m_sentinel = static_cast<Node*>(AiAlloc(sizeof(Node)));
    if (m_sentinel != nullptr) {
        *m_sentinel = Node{m_sentinel, m_sentinel, nullptr};
    }
}

// Frees the nodes and the sentinel but not the roles they point to. AiTeam's destructor deletes
// those beforehand through ClearTeamRoles.
AiPlayerGroupList::~AiPlayerGroupList()
{
    if (m_sentinel == nullptr) {
        return;
    }
    Node* n = m_sentinel->next;
    while (n != m_sentinel) {
        // The link has to be read before the node is freed.
        Node* next = n->next;
        AiFree(n);
        n = next;
    }
    AiFree(m_sentinel);
    m_sentinel = nullptr;
}

// Matches by pointer, not by class. Null covers both a role outside the chain and a list without a
// sentinel, so Remove and the two neighbour lookups need only this one test.
AiPlayerGroupList::Node* AiPlayerGroupList::Find(const AiTeamRole* role) const
{
    if (m_sentinel == nullptr) {
        return nullptr;
    }
    for (Node* n = m_sentinel->next; n != m_sentinel; n = n->next) {
        if (n->role == role) {
            return n;
        }
    }
    return nullptr;
}

// The count test also guards the sentinel, since the count only rises once PushFront has found
// one.
AiTeamRole* AiPlayerGroupList::Newest() const
{
    return m_count > 0 ? m_sentinel->next->role : nullptr;
}

AiTeamRole* AiPlayerGroupList::Oldest() const
{
    return m_count > 0 ? m_sentinel->prev->role : nullptr;
}

// After pushing A, B and C the list reads C, B, A. FindNextAfter(C) therefore gives B, while
// FindNextAfter(A) runs into the sentinel and gives null.
AiTeamRole* AiPlayerGroupList::FindNextAfter(const AiTeamRole* role) const
{
    const Node* n = Find(role);
    return n != nullptr && n->next != m_sentinel ? n->next->role : nullptr;
}

AiTeamRole* AiPlayerGroupList::FindNewerThan(const AiTeamRole* role) const
{
    const Node* n = Find(role);
    return n != nullptr && n->prev != m_sentinel ? n->prev->role : nullptr;
}

bool AiPlayerGroupList::PushFront(AiTeamRole* role)
{
    if (m_sentinel == nullptr) {
        return false;
    }
    Node* n = static_cast<Node*>(AiAlloc(sizeof(Node)));
    if (n == nullptr) {
        return false;
    }
    *n = Node{m_sentinel->next, m_sentinel, role};
    // The old front is relinked while m_sentinel->next still points to it. In an empty list that
    // old front is the sentinel itself, so both of its links end up on the new node.
    m_sentinel->next->prev = n;
    m_sentinel->next = n;
    ++m_count;
    return true;
}

bool AiPlayerGroupList::Remove(const AiTeamRole* role)
{
    Node* n = Find(role);
    if (n == nullptr) {
        return false;
    }
    n->prev->next = n->next;
    n->next->prev = n->prev;
    AiFree(n);
    --m_count;
    return true;
}

// ---- AiTeam: life -----------------------------------------------------------

AiTeam::AiTeam(AiGame* owner) : game(owner)
{
    SetClass(AiClassId::TEAM);
    passTracker = new TeamPassTracker(this);
}

// The team roles go first because ClearTeamRoles still writes to the players' teamRole pointers.
// The aiPlayers vector is only released: it holds the same objects as the lists deleted here, and
// deleting through it would free them twice.
AiTeam::~AiTeam()
{
    ClearTeamRoles();
    if (offPitchPlayer != nullptr) {
        delete offPitchPlayer;
        offPitchPlayer = nullptr;
    }
    for (AiPlayer* p : sentOffPlayers) {
        delete p;
    }
    sentOffPlayers.Release();
    for (AiPlayer* p : players) {
        delete p;
    }
    players.Release();
    aiPlayers.Release();
    pads.Release();
    delete passTracker;
    passTracker = nullptr;
}

// Builds the team for one match: components first, then the players, then the end, the shape and
// the values read from the sheet. The index is set at the top because the configuration, kick-off
// and sheet lookups below depend on it.
void AiTeam::Load(int teamIndex, int count)
{
    index = teamIndex;
    playerCount = count;
    players.reserve(count);
    aiPlayers.clear();
    aiPlayers.reserve(count);
    attackingMovement = new TeamAttackingMovement(this);
    marking = new TeamMarking(this);
    tactics = new TeamTactics(this);
    const SetPieceConfig* config = SetPieceConfig::Instance();
    // Without a set-piece configuration the team gets a keeper. With one, a side may play without,
    // and then player 0 is set up as an outfield player too.
    const bool keeper = config == nullptr || config->hasKeeper[teamIndex & 1] != 0;
    for (int i = 0; i < count; ++i) {
        AiPlayer* p = new AiPlayer(this);
        if (p == nullptr) {
            break;
        }
        players.push_back(p);
        aiPlayers.push_back(p);
        p->index = i;
        const int role = (i == 0 && keeper) ? AiClassId::PRKEEPER : AiClassId::PRDEFAULT;
        p->Init(i, role, HasPads() ? 0 : 1, 0);
    }
    isKickOffTeam = game != nullptr && index == game->kickOffTeam ? 1 : 0;
    // With notify at 0 this only stores the starting mode, 0 for the kick-off team and 1 for the
    // other, and creates no team role. The first role comes from a later state change or from
    // Update finding the chain empty.
    SetPossessionMode(isKickOffTeam != 0 ? 0 : 1, 0);
    const int startEnd = config != nullptr ? config->startingEnd : 0;
    // The two teams always get opposite ends. With startingEnd 0 the kick-off team has end 0 and
    // defends the -x side, and the other team gets 1 - 0 = 1.
    end = isKickOffTeam != 0 ? startEnd : 1 - startEnd;
    shape = new TeamShape(this);
    if (tactics != nullptr) {
        tactics->Init();
    }
    playerSelector = new (std::nothrow) PlayerSelector(this);
    setPiecePad = nullptr;
    keeperPad = nullptr;
    captain = AiTeamSheet::GetCaptain(index);
    // Turns the sheet's rating into a fraction, so 80 becomes 0.8.
    rating = static_cast<float>(AiTeamSheet::GetRating(index)) / 100.0f;
    strategy = AiTeamSheet::GetStrategy(index);
    // A time far before any match time, so that the first UpdateWorld call is not mistaken for a
    // repeat.
    worldStamp = -9e20f;
}

// Deletes the components, then shuts the players down while their team roles still exist, and
// clears the roles last. The player objects themselves live on until the destructor.
void AiTeam::Shutdown()
{
    delete tactics;
    tactics = nullptr;
    delete shape;
    shape = nullptr;
    delete marking;
    marking = nullptr;
    delete attackingMovement;
    attackingMovement = nullptr;
    delete playerSelector;
    playerSelector = nullptr;
    for (CharacterModel*& model : benchModels) {
        model = nullptr;  // the people models release their own
    }
    // The off-pitch and sent-off players return to the main list so that the loop below shuts them
    // down as well. Their old holders are emptied, which keeps the destructor from deleting anyone
    // twice.
    if (offPitchPlayer != nullptr) {
        players.push_back(offPitchPlayer);
        offPitchPlayer = nullptr;
    }
    for (AiPlayer* p : sentOffPlayers) {
        players.push_back(p);
    }
    sentOffPlayers.clear();
    for (AiPlayer* p : players) {
        p->Shutdown();
    }
    ClearTeamRoles();
}

void AiTeam::UpdatePlayers()
{
    if (tactics != nullptr) {
        tactics->ClearUpdatedFlag();
    }
    for (AiPlayer* p : players) {
        p->UpdateMovement();
    }
}

// The order within a frame matters: free pads are handed out and marking is prepared before the
// team roles run, and the players' behaviours come last, so they act on the roles settled in this
// frame.
void AiTeam::Update()
{
    strategyTime += AiFrameTime();
    const int current = AiTeamSheet::GetStrategy(index);
    if (current != strategy) {
        strategy = current;
        strategyTime = 0.0f;
    }
    AssignFreePads();
    if (marking != nullptr) {
        marking->BeginFrame();
    }

    // Oldest to newest: each role runs, then hands the players that are
    // ready over to the next newer role; an emptied oldest role goes.
    AiTeamRole* r = roleChain.Oldest();
    while (r != nullptr) {
        r->input.Update();
        r->Update();
        // Looked up after r->Update, so a role pushed during that call is seen, and before r may
        // be deleted below, since the walk continues from it. A player handed over here can move
        // on again in the same frame when the newer role is reviewed in turn.
        AiTeamRole* newer = roleChain.FindNewerThan(r);
        if (newer != nullptr) {
            r->ReviewPlayers(newer);
        }
        // Only the oldest role is retired, and never the last one in the chain. An emptied role in
        // the middle waits until those older than it have gone, which can happen later in this
        // same walk.
        if (r == roleChain.Oldest() && roleChain.GetCount() > 1 && r->players.empty()) {
            lastTeamRoleId = r->GetClassId();
            r->endTime = AiNow();
            r->Exit();
            roleChain.Remove(r);
            delete r;
        }
        r = newer;
    }
    if (roleChain.IsEmpty() && game != nullptr) {
        if (AiTeamRole* role = game->CreateTeamRole(this)) {
            role->MakeCurrent();
        }
    }
    for (AiPlayer* p : players) {
        p->UpdateBehaviour();
    }
}

void AiTeam::PostUpdate()
{
    for (AiPlayer* p : players) {
        p->PostUpdate();
    }
}

// Does its work once per engine time: a second call with the same AiNow value returns at once. A
// character who is not a player reaches the pass tracker as null, though the players still receive
// him unchanged.
void AiTeam::UpdateWorld(AiCharacter* other)
{
    const float now = AiNow();
    if (worldStamp == now) {
        return;
    }
    worldStamp = now;
    if (passTracker != nullptr) {
        passTracker->OnTouch(IsA(other, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(other) : nullptr);
    }
    for (AiPlayer* p : players) {
        p->UpdateWorld(other);
    }
}

void AiTeam::Activate()
{
    // The off-pitch player's model and the bench models are moved far out
    // of sight by the people models once they exist.
}

void AiTeam::Deactivate()
{
    if (passTracker != nullptr && passTracker->IsTracking()) {
        passTracker->Clear(0);
    }
}

// ---- roles and possession ---------------------------------------------------

void AiTeam::OnGameStateChanged(int stateId)
{
    (void)stateId;
    if (game == nullptr) {
        return;
    }
    if (AiTeamRole* role = game->CreateTeamRole(this)) {
        role->MakeCurrent();
    }
}

// Makes the role the newest in the chain and takes ownership of it. Into an empty chain it takes
// the whole team; otherwise it takes over only the players of a role of the same class, and the
// rest stay with their older roles until ReviewPlayers hands them on.
void AiTeam::SetTeamRole(AiTeamRole* role)
{
    if (role == nullptr) {
        return;
    }
    // Emptying the chain here makes wasEmpty true below, so an exclusive role gets all the players
    // at once.
    if (role->IsExclusive() == 1) {
        ClearTeamRoles();
    }
    const bool wasEmpty = roleChain.IsEmpty();
    if (!wasEmpty) {
        if (AiTeamRole* same = FindTeamRole(role->GetClassId())) {
            role->AddPlayers(same->players);
            // The players have already joined the new role, so the old one's list is emptied
            // before it exits and is deleted.
            same->players.clear();
            roleChain.Remove(same);
            same->endTime = AiNow();
            same->Exit();
            delete same;
        }
    } else {
        role->AddPlayers(players);
    }
    roleChain.PushFront(role);
    role->startTime = AiNow();
    role->Enter();
    // AddPlayers only joins the players to the role without choosing what each should do, so a
    // role that took the whole team starts their player roles here. It does so after Enter, and
    // leaves alone a player who already has the chosen class or declines it.
    if (wasEmpty) {
        for (int i = 0; i < role->players.size(); ++i) {
            AiPlayer* p = role->players[i];
            const int classId = GetPlayerRoleId(p);
            if (p->GetRoleId() != classId && p->NeedsRole(classId) != 0) {
                p->StartRoleOfClass(classId);
            }
        }
    }
}

// Deletes every team role without running Exit. Players still pointing to a deleted role have that
// pointer cleared first; the test on p->teamRole spares one who has since joined another role. The
// off-pitch player is checked separately because he may not be in the role's list.
void AiTeam::ClearTeamRoles()
{
    while (AiTeamRole* r = roleChain.Oldest()) {
        roleChain.Remove(r);
        for (AiPlayer* p : r->players) {
            if (p->teamRole == r) {
                p->teamRole = nullptr;
            }
        }
        if (offPitchPlayer != nullptr && offPitchPlayer->teamRole == r) {
            offPitchPlayer->teamRole = nullptr;
        }
        delete r;
    }
}

// Only a real change with notify at 1 records the previous mode and brings in a new team role.
// Going from 1 to 0 that way leaves previousPossessionMode at 1; with notify at 0 the mode is
// overwritten and the previous one stays as it was.
void AiTeam::SetPossessionMode(int mode, int notify)
{
    if (notify == 1 && mode != possessionMode) {
        previousPossessionMode = possessionMode;
        possessionMode = mode;
        if (game != nullptr) {
            if (AiTeamRole* role = game->CreateTeamRole(this)) {
                role->MakeCurrent();
            }
        }
        return;
    }
    // Reached with notify at 1 only when the mode is unchanged, so the write matters just for
    // silent changes.
    possessionMode = mode;
}

// Asks the player's team role which player role suits him, and falls back to the general
// PLAYERROLE class when he has none.
int AiTeam::GetPlayerRoleId(AiPlayer* player)
{
    if (player == nullptr || player->teamRole == nullptr) {
        return AiClassId::PLAYERROLE;
    }
    return player->teamRole->ChoosePlayerRole(player);
}

AiTeamRole* AiTeam::FindTeamRole(int classId) const
{
    for (AiTeamRole* r = roleChain.Newest(); r != nullptr; r = roleChain.FindNextAfter(r)) {
        if (r->GetClassId() == classId) {
            return r;
        }
    }
    return nullptr;
}

// Tactics hear of every change, whichever side the character is on, but lastPossessor and the pads
// change only for this team's own player.
void AiTeam::OnPossessorChanged(AiCharacter* character)
{
    AiPlayer* player = IsA(character, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(character) : nullptr;
    if (player != nullptr && player->team == this) {
        lastPossessor = player;
        // A receiver the pass tracker already knows is left out of the automatic pad switch below.
        // Anyone else without a pad gets a free one or, if he is the game's possessor, the nearest
        // teammate's.
        const bool receiver = passTracker != nullptr && passTracker->GetReceiver() == player;
        if (player->pad == nullptr && HasPads() && !receiver) {
            player->AttachPadController(SelectPadForPlayer(player, 0, nullptr, 0));
        }
    }
    if (tactics != nullptr) {
        tactics->OnPossessorChanged();
    }
}

// ---- players and sheet ------------------------------------------------------

namespace {

// Whether the leaver's model is the one the team sheet gives the squad
// place (its likeness and kit). Models come with the people models; until
// then no leaver carries one.
bool ModelBelongsTo(const AiPlayer* leaver, int squadIndex)
{
    (void)leaver;
    (void)squadIndex;
    return false;
}

}  // namespace

// Brings the players on the pitch in line with the sheet by reusing objects: a player who has left
// the lineup is shut down and set up again as the one coming on. With players 7 and 5 and a lineup
// of 7 and 9, player 5 is the leaver, position 1 asks for 9, and 5's object becomes 9. Afterwards
// the order, the keeper and the indices are restored.
void AiTeam::SyncWithTeamSheet()
{
    AiTeamSheet::CommitLineupOrder(index);
    // Once the off-pitch player is no longer in the lineup he rejoins the list, where the next
    // loop picks him up as a leaver whose object can be reused.
    if (offPitchPlayer != nullptr && AiTeamSheet::GetLineupPositionOfPlayer(index, offPitchPlayer->GetId()) == -1) {
        players.push_back(offPitchPlayer);
        CharacterMotionTable::AddCharacter(offPitchPlayer);
        offPitchPlayer = nullptr;
    }
    AiVector<AiPlayer*> leavers;
    for (AiPlayer* p : players) {
        if (AiTeamSheet::GetLineupPositionOfPlayer(index, p->GetId()) == -1) {
            leavers.push_back(p);
            p->DetachPad();
        }
    }
    for (int position = 0; position < playerCount && !leavers.empty(); ++position) {
        const int incoming = AiTeamSheet::GetPlayerIdAtLineupPosition(index, position);
        // The off-pitch and sent-off players count as present here, so a lineup place that still
        // names one of them does not bring on a second copy.
        if (incoming < 0 || FindPlayerById(incoming, 1) != nullptr) {
            continue;
        }
        const int squadIndex = AiTeamSheet::GetSquadIndexOfPlayer(index, incoming);
        // The leaver who wears the incoming player's model takes his place;
        // when none of the first three does, the first leaver takes it
        // (rather than leaving the incoming player off the pitch).
        int pick = 0;
        for (int i = 0; i < leavers.size() && i < 3; ++i) {
            if (ModelBelongsTo(leavers[i], squadIndex)) {
                pick = i;
                break;
            }
        }
        AiPlayer* p = leavers[pick];
        leavers.erase(pick);
        // The replacement inherits the slot of the player he replaces, so only the object in slot
        // 0 is set up as a keeper.
        const int role = (!players.empty() && players[0] == p) ? AiClassId::PRKEEPER : AiClassId::PRDEFAULT;
        p->Shutdown();
        p->Init(squadIndex, role, HasPads() ? 0 : 1, 1);
        p->RetimeHoldOff(-1.0f);
    }
    // A leaver the team manager has sent off, with nobody coming on for
    // him, leaves the pitch.
    const TeamManager& manager = gMatchManager.GetTeamManager(index);
    for (AiPlayer* p : leavers) {
        if (!manager.IsPlayerSentOff(manager.GetPlayerIndex(static_cast<short>(p->GetId()), true))) {
            continue;
        }
        ResetPlayerAfterReplay(p);
        // Cleared only after the reset, which needs the pointer to take him off his team role's
        // list. A leaver who was not sent off and found no replacement stays in players.
        p->teamRole = nullptr;
        players.erase(players.find(p));
        if (const int at = aiPlayers.find(p); at >= 0) {
            aiPlayers.erase(at);
        }
        sentOffPlayers.push_back(p);
    }
    leavers.Release();

    // The sheet's first position belongs in slot 0, where GetKeeper looks and where the keeper
    // state is given just below. Moving him shifts the players in between by one, so the indices
    // are rewritten at the end.
    const int firstId = AiTeamSheet::GetPlayerIdAtLineupPosition(index, 0);
    if (AiPlayer* first = FindPlayerById(firstId, 0)) {
        const int at = players.find(first);
        if (at > 0) {
            players.erase(at);
            players.insert(0, first);
        }
    }
    bool changed = false;
    if (!players.empty()) {
        changed = !players[0]->IsKeeper();
        // Also gives a keeper who was shut down for a replay his keeper
        // state back.
        players[0]->MakeKeeper();
    }
    for (int i = 1; i < players.size(); ++i) {
        if (players[i]->IsKeeper()) {
            changed = true;
        }
        // Also gives a player shut down for a replay his marking and
        // attacking parts back.
        players[i]->MakeOutfield();
    }
    for (int i = 0; i < players.size(); ++i) {
        players[i]->index = i;
        // A player shut down for a replay moves again: back into the
        // animation's table (nothing for one who is in it).
        CharacterMotionTable::AddCharacter(players[i]);
    }
    // A keeper change resets the replay buffer and its snapshot buffers
    // once the replays exist.
    (void)changed;
}

void AiTeam::RefreshLineup()
{
    SyncWithTeamSheet();
    ResetTactics();
}

// Takes a player out of play without removing him from the team: he loses his pad, his place in
// the team role, his motion table entry and any animation plans. SyncWithTeamSheet later gives him
// back his keeper or outfield parts and his table entry.
void AiTeam::ResetPlayerAfterReplay(AiPlayer* player)
{
    if (player == nullptr) {
        return;
    }
    player->DetachPad();
    if (player->teamRole != nullptr) {
        player->teamRole->RemovePlayer(player);
    }
    player->Shutdown();
    CharacterMotionTable::RemoveCharacter(player);
    if (AnimManager* anim = AnimManager::Instance()) {
        anim->CancelPlansOf(player);
    }
}

void AiTeam::ResetPlayersAfterReplay()
{
    for (AiPlayer* p : players) {
        ResetPlayerAfterReplay(p);
    }
    ResetTactics();
}

void AiTeam::ReleasePlayersHoldOff()
{
    for (AiPlayer* p : players) {
        p->RetimeHoldOff(-1.0f);
    }
}

// Does nothing when injuries are switched off in the match settings. Otherwise it sets the injured
// bit, leaving the other status bits alone, and announces the injury under the database id rather
// than the id used for sheet lookups.
void AiTeam::InjurePlayer(AiPlayer* player)
{
    if (player == nullptr || gMatchData.m_Settings.m_Injuries == 0) {
        return;
    }
    player->status |= AiCharacter::Injured;
    ++injuredCount;
    PlayerInjuredEvent event{};
    event.m_PlayerId = static_cast<std::int16_t>(player->GetDatabaseId());
    event.m_Side = index;
    event.m_Injured = 1;
    gEventManager.m_InjuryEvents.Send(&event);
}

// Searches the pitch first. The off-pitch player and those sent off are considered only when
// includeOffPitch is non-zero.
AiPlayer* AiTeam::FindPlayerById(int playerId, int includeOffPitch) const
{
    for (AiPlayer* p : players) {
        if (p->GetId() == playerId) {
            return p;
        }
    }
    if (includeOffPitch != 0 && offPitchPlayer != nullptr && offPitchPlayer->GetId() == playerId) {
        return offPitchPlayer;
    }
    for (AiPlayer* p : sentOffPlayers) {
        if (includeOffPitch != 0 && p->GetId() == playerId) {
            return p;
        }
    }
    return nullptr;
}

// Looks at slot 0 alone, so the result is null when that player is not a keeper, even if another
// one were.
AiPlayer* AiTeam::GetKeeper() const
{
    if (!players.empty() && players[0]->IsKeeper()) {
        return players[0];
    }
    return nullptr;
}

// Index 0 gives team 1 and index 1 gives team 0. The range test also covers a team not yet loaded,
// whose index is still -1.
AiTeam* AiTeam::GetOpponents() const
{
    if (game == nullptr || (index != 0 && index != 1)) {
        return nullptr;
    }
    return game->teams[1 - index];
}

const PitchGoal* AiTeam::GetOwnGoal() const
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? &pitch->goals[end & 1] : nullptr;
}

// Returns the whole penalty area at the end this team defends, not a single point.
const PitchPenaltyArea* AiTeam::GetOwnGoalPoint() const
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? &pitch->penaltyAreas[end & 1] : nullptr;
}

const PitchGoalArea* AiTeam::GetOwnGoalArea() const
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? &pitch->goalAreas[end & 1] : nullptr;
}

void AiTeam::RefreshThirds()
{
    if (tactics != nullptr) {
        tactics->Refresh();
    }
}

// Rebuilds what depends on who is playing, so it has to follow a lineup sync. It reaches beyond
// this team: the opponents' marking is bound again to these players, and the distance table
// belongs to the game.
void AiTeam::ResetTactics()
{
    if (tactics != nullptr) {
        tactics->Populate();
        tactics->ResetFromSheet();
    }
    if (AiPlayer* keeper = GetKeeper()) {
        if (keeper->keeperState != nullptr) {
            keeper->keeperState->markTargets[0] = -1;
            keeper->keeperState->markTargets[1] = -1;
        }
    }
    if (shape != nullptr) {
        shape->Reset();
    }
    if (AiTeam* opponents = GetOpponents()) {
        if (opponents->marking != nullptr) {
            opponents->marking->BindPlayers(this);
        }
    }
    if (playerSelector != nullptr) {
        playerSelector->Rebuild();
    }
    if (game != nullptr && game->distanceTable != nullptr) {
        game->distanceTable->Reset();
    }
}

// ---- pads -------------------------------------------------------------------

namespace {

// Has to run after the pad list has changed, because Compute is told whether the team has any pads
// at all. That is why the whole team is redone, not just the player whose pad came or went.
void RebuildPadDependents(AiTeam& team)
{
    for (AiPlayer* p : team.players) {
        p->RebuildBallUserBrain();
        if (p->abilities != nullptr) {
            p->abilities->Compute(!team.HasPads());
        }
    }
}

}  // namespace

void AiTeam::AddPadState(PadInputState* padState)
{
    if (padState == nullptr || pads.find(padState) >= 0) {
        return;
    }
    pads.push_back(padState);
    padState->SetTeam(this);
    for (AiTeamRole* r = roleChain.Newest(); r != nullptr; r = roleChain.FindNextAfter(r)) {
        r->input.EnableInput();
    }
    RebuildPadDependents(*this);
}

// Unhooks the pad from its player and from every team role before dropping it from the list. Input
// is switched off for all the roles meanwhile and comes back only if another pad remains.
void AiTeam::RemovePadState(PadInputState* padState)
{
    if (padState == nullptr || pads.find(padState) < 0) {
        return;
    }
    if (padState->player != nullptr) {
        padState->player->DetachPad();
    }
    for (AiTeamRole* r = roleChain.Newest(); r != nullptr; r = roleChain.FindNextAfter(r)) {
        r->input.DisableInput();
        // The team roles' bindings on the pad would outlive it.
        r->input.ClearBindingsFor(padState);
    }
    padState->SetTeam(nullptr);
    pads.remove(padState);
    RebuildPadDependents(*this);
    if (HasPads()) {
        for (AiTeamRole* r = roleChain.Newest(); r != nullptr; r = roleChain.FindNextAfter(r)) {
            r->input.EnableInput();
        }
    }
}

// Chooses a pad for the player: a free one first, otherwise one taken from a teammate, though not
// from the ball possessor or the excluded pad. Teammates whose active behaviour has exited come
// before the others, and distance decides between equals.
PadInputState* AiTeam::SelectPadForPlayer(AiPlayer* player, int farthest, PadInputState* excluded, int always)
{
    if (pads.empty() || player == nullptr) {
        return nullptr;
    }
    for (PadInputState* pad : pads) {
        if (pad->player == nullptr) {
            return pad;
        }
    }
    const AiPlayer* possessor = game != nullptr ? game->GetBallPossessor() : nullptr;
    PadInputState* best = nullptr;
    float bestScore = 0.0f;
    bool bestFlagged = false;
    for (PadInputState* pad : pads) {
        if (pad == excluded || pad->player == possessor) {
            continue;
        }
        const AiPlayer* holder = pad->player;
        const float dx = holder->position.x - player->position.x;
        const float dz = holder->position.z - player->position.z;
        const float dy = holder->position.y - player->position.y;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // The lowest score wins, so negating the squared distance makes the farthest holder win.
        // Holders at squared distances 4 and 9 score -4 and -9, and the second is chosen.
        const float score = farthest != 0 ? -d2 : d2;
        const AiCharacterBehaviour* active = holder->GetActiveBehaviour();
        const bool flagged = active != nullptr && (active->flags & AiCharacterBehaviour::kExited) != 0;
        if (best == nullptr || (flagged && !bestFlagged) || (flagged == bestFlagged && score < bestScore)) {
            best = pad;
            bestScore = score;
            bestFlagged = flagged;
        }
    }
    // Taking a pad from a teammate who is still busy needs a reason: either the caller insists, or
    // the player has the ball.
    if (always == 0 && !bestFlagged) {
        return player == possessor ? best : nullptr;
    }
    return best;
}

// Passes set pieces round the people on the team, remembering the last pad separately for keepers
// and for other takers. The first taker is pads[0], while the first keeper pad is normally the
// middle one, such as pads[1] of two.
PadInputState* AiTeam::PickPadForSetPiece(int forKeeper)
{
    if (pads.empty()) {
        return nullptr;
    }
    if (forKeeper == 0 && setPiecePad == nullptr) {
        setPiecePad = pads[0];
        return setPiecePad;
    }
    PadInputState*& remembered = forKeeper != 0 ? keeperPad : setPiecePad;
    PadInputState* chosen = nullptr;
    const int at = remembered != nullptr ? pads.find(remembered) : -1;
    // Coming back from a substitution repeats the remembered pad, so the interruption does not
    // cost anyone a turn.
    if (game != nullptr && game->previousStateId == AiClassId::GSSUBSTITUTION) {
        chosen = at >= 0 ? remembered : pads[0];
    } else if (forKeeper != 0 && remembered == nullptr) {
        chosen = pads[pads.size() / 2];
    } else {
        // With three pads, a last turn at 2 leads to (2 + 1) % 3 = 0. A remembered pad that has
        // left the team gives at = -1, and so pads[0] as well.
        chosen = pads[(at + 1) % pads.size()];
    }
    remembered = chosen;
    return chosen;
}

// Asks the team roles from newest to oldest, and the first to name a player settles it, even when
// he already holds this pad. If none does, the pad stays where it is.
void AiTeam::TransferPadTo(PadInputState* padState, int flag, const Vec4& direction)
{
    if (padState == nullptr) {
        return;
    }
    for (AiTeamRole* r = roleChain.Newest(); r != nullptr; r = roleChain.FindNextAfter(r)) {
        if (AiPlayer* p = r->ChoosePadPlayer(padState, flag, direction)) {
            if (p->pad != padState) {
                p->AttachPadController(padState);
            }
            return;
        }
    }
}

void AiTeam::AssignFreePads()
{
    for (int i = 0; i < pads.size(); ++i) {
        if (pads[i]->player == nullptr) {
            TransferPadTo(pads[i], 0, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        }
    }
}

void AiTeam::AttachPadToFreePlayer(PadInputState* padState)
{
    if (padState == nullptr) {
        return;
    }
    // Counts down from the last player to slot 0, so the keeper's place is tried last. A player
    // without a model is passed over.
    for (int i = players.size(); i-- > 0;) {
        AiPlayer* p = players[i];
        if (p->model != nullptr && p->pad == nullptr) {
            if (p->pad != padState) {
                p->AttachPadController(padState);
            }
            return;
        }
    }
}
