/*
 * Holds the behaviour shared by the team roles: joining and handing over players, binding input,
 * and picking a player for a pad. AiTeam drives it, calling Enter once the role is in the chain
 * and ReviewPlayers on each update in which a newer role exists. Players then move one by one to
 * that newer role, whose AddPlayer may start a new player role for them.
 */
#include "match/AiBehaviourBases.h"

#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/PlayerSelector.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/TeamShape.h"

#include <functional>

void AiTeamRole::Listener::RegisterInputEvents(InputBinding* binding)
{
    InputEventHandler::RegisterInputEvents(binding);
    // The strategy change is the concrete roles' to act on.
    Register(binding, "CHANGESTRATEGY", this, nullptr);
    static_cast<AiTeamRole*>(owner)->RegisterRoleInputEvents(binding);
}

void AiTeamRole::Listener::UnregisterInputEvents(InputBinding* binding)
{
    InputEventHandler::UnregisterInputEvents(binding);
}

AiTeamRole::AiTeamRole(AiTeam* owner) : input(this), team(owner) { SetClass(AiClassId::TEAMROLE); }

AiTeamRole::~AiTeamRole() { players.Release(); }

void AiTeamRole::Enter()
{
    if (team != nullptr && team->playerSelector != nullptr) {
        team->playerSelector->ResetScores();
    }
    input.Bind();
}

void AiTeamRole::Exit() { input.Clear(); }

// The default choice ignores its arguments and follows the order of the team shape's entries. It
// skips players who hold a pad and those whose default role is keeper.
AiPlayer* AiTeamRole::ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction)
{
    (void)pad;
    (void)flag;
    (void)direction;
    if (team == nullptr || team->shape == nullptr) {
        return nullptr;
    }
    const AiVector<TeamShape::Entry>& ordered = team->shape->GetEntries();
    if (!team->HasPads()) {
        return ordered.empty() ? nullptr : ordered[0].player;
    }
    for (const TeamShape::Entry& e : ordered) {
        if (e.player != nullptr && e.player->pad == nullptr && e.player->defaultRoleId != AiClassId::PRKEEPER) {
            return e.player;
        }
    }
    return nullptr;
}

void AiTeamRole::MakeCurrent()
{
    if (team != nullptr) {
        team->SetTeamRole(this);
    }
}

namespace {

// Keeps the list ordered by address; std::less gives a dependable order even for unrelated
// pointers.
void InsertSorted(AiVector<AiPlayer*>& players, AiPlayer* player)
{
    int at = 0;
    while (at < players.size() && std::less<AiPlayer*>()(players[at], player)) {
        ++at;
    }
    players.insert(at, player);
}

}  // namespace

void AiTeamRole::AddPlayer(AiPlayer* player)
{
    if (player == nullptr) {
        return;
    }
    player->JoinTeamRole(this);
    InsertSorted(players, player);
    // A pending role counts before the current one. If it accepts the new team role, the player
    // keeps it and no other is started.
    AiPlayerRole* held = player->pendingRole != nullptr ? player->pendingRole : player->role;
    if (held != nullptr && held->OnGroupAssigned(this) != 0) {
        return;
    }
    const int classId = ChoosePlayerRole(player);
    if (player->GetRoleId() != classId && player->NeedsRole(classId) != 0) {
        player->StartRoleOfClass(classId);
    }
}

// Unlike AddPlayer, this starts no player roles; SetTeamRole does that afterwards when it is
// needed.
void AiTeamRole::AddPlayers(const AiVector<AiPlayer*>& list)
{
    for (AiPlayer* p : list) {
        p->JoinTeamRole(this);
        InsertSorted(players, p);
    }
}

void AiTeamRole::RemovePlayer(AiPlayer* player) { players.remove(player); }

// Covers this role and the older ones behind it in the chain, but no newer ones.
void AiTeamRole::AbortActions()
{
    for (AiTeamRole* r = this; r != nullptr; r = team != nullptr ? team->roleChain.FindNextAfter(r) : nullptr) {
        for (int i = 0; i < r->players.size(); ++i) {
            AiPlayer* p = r->players[i];
            if (IsA(p->action, AiClassId::PLAYERACTION) != 0) {
                p->EndAction();
            }
        }
        if (team == nullptr) {
            break;
        }
    }
}

void AiTeamRole::ReviewPlayers(AiTeamRole* newer)
{
    if (newer != nullptr && newer != this) {
        int i = 0;
        while (i < players.size()) {
            AiPlayer* p = players[i];
            if (p->ShouldMoveToRole(newer->GetClass(), elapsed) != 0) {
                // Erasing moves the next player into slot i, so the index stays put here.
                players.erase(i);
                newer->AddPlayer(p);
            } else {
                ++i;
            }
        }
    }
    // Added after the tests, so the players are judged on the time from earlier reviews.
    elapsed += AiFrameTime();
}
