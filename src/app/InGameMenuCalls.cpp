/*
 * Forwards what the in-game menus ask for to the match, the program manager, the timeout manager
 * or the network layer. Install stores the match pointer, then publishes a table of functions and
 * two hooks for the controller screen; Remove takes them back. That pointer is the only state kept
 * here. The functions that need the match test it first, so without one they do nothing or return
 * a neutral value.
 */
#include "app/InGameMenuCalls.h"

#include "app/GameManager.h"
#include "app/ProgramManager.h"
#include "app/MatchTasks.h"
#include "app/Task.h"
#include "frontend/InGameMenuLink.h"
#include "frontend/InGameMenuState.h"
#include "frontend/PadMenu.h"
#include "gamedata/MatchData.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "presentation/replay/ReplayBuffer.h"
#include "Network/ControllerServer.h"
#include "Network/Network.h"
#include "Network/OnlineTimeoutManager.h"
#include "Network/netinterface/TPGASInterface.h"

namespace {

// Borrowed, not owned: Install sets it and Remove clears it, so the match has to call Remove
// before it is destroyed.
GameManager* s_pMenuMatch = nullptr;

void MenuRequestPlay() {
    if (s_pMenuMatch != nullptr) s_pMenuMatch->RequestState(GAMESTATE_PLAY);
}
void MenuEnter() {
    if (s_pMenuMatch != nullptr) s_pMenuMatch->EnterInGameMenu();
}
void MenuLeave() {
    if (s_pMenuMatch != nullptr) s_pMenuMatch->LeaveInGameMenu();
}
// The match process plays the match again from kick-off; the menu that
// asked is done.
void MenuRestart() {
    if (s_pMenuMatch == nullptr) return;
    // The restart flag is set before play is requested, so it is already in place when the request
    // is acted on.
    s_pMenuMatch->m_Restart = 1;
    s_pMenuMatch->LeaveInGameMenu();
    s_pMenuMatch->RequestState(GAMESTATE_PLAY);
}
// The result is 0 without a match or buffer, just as for a buffer that has recorded nothing.
int MenuReplayFrames() {
    const ReplayBuffer* buffer = s_pMenuMatch != nullptr ? s_pMenuMatch->GetReplayBuffer() : nullptr;
    return buffer != nullptr ? buffer->GetRecordedFrames() : 0;
}
// The user's replay from the pause menu plays as the director's would (not
// steered by the user).
void MenuRequestReplay() {
    if (s_pMenuMatch == nullptr) return;
    gInstantReplayFromUser = 0;
    s_pMenuMatch->LeaveInGameMenu();
    s_pMenuMatch->RequestState(GAMESTATE_INSTANT_REPLAY);
}
void MenuRequestMenus() { gProgramManager.RequestMenus(); }

OnlineTimeoutManager* MenuTimeouts() { return OnlineTimeoutManager::Instance(); }
bool MenuTeamsAllowed() { return MenuTimeouts() != nullptr && MenuTimeouts()->IsTeamManagementAllowed(); }
// Without a timeout manager this one answers true, so menu items stay usable, while the questions
// about team management and calling a timeout answer false.
bool MenuItemEnabled(int textId) { return MenuTimeouts() == nullptr || MenuTimeouts()->IsMenuItemEnabled(textId); }
bool MenuMayCallTimeout() { return MenuTimeouts() != nullptr && MenuTimeouts()->MayAlsoCallTimeout(); }
void MenuRequestTimeout() {
    if (OnlineTimeoutManager* t = MenuTimeouts()) t->RequestLocal(0);
}
void MenuEndTimeout() {
    if (OnlineTimeoutManager* t = MenuTimeouts()) t->EndLocalTimeout();
}
bool MenuTimeoutRunning() {
    const OnlineTimeoutManager* t = MenuTimeouts();
    // A local side other than 1 reads entry 0, so an unset side cannot index outside the pair.
    return t != nullptr && t->m_Running[t->m_LocalSide == 1 ? 1 : 0] != 0;
}
const char* MenuSlotName(int side) { return NetworkGame::ControllerServer::GetSlotDisplayName(side); }
bool MenuIsClient() { return gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] == 0; }
bool MenuLobbyConnected() {
    TPGASInterface* transport = gpNetwork != nullptr ? gpNetwork->GetTransport() : nullptr;
    return transport != nullptr && transport->IsConnected();
}

// The controller screen during a match: a side takes controllers while its
// team has players on the pitch for them; the screen opened on its own (a
// pad pulled out) resumes the match when it is left.
int MenuPlayersOnPitch(int side) {
    const AiGame* game = gAiGame;
    // -1 says there is no match, engine or team to count, which differs from a team with 0 players
    // left.
    if (s_pMenuMatch == nullptr || game == nullptr) return -1;
    const AiTeam* team = game->teams[side == MatchData::PAD_TEAM_AWAY ? 1 : 0];
    return team != nullptr ? AiIncident::PlayersOnPitch(team) : -1;
}
void MenuLeavePadScreen() {
    if (s_pMenuMatch == nullptr) return;
    s_pMenuMatch->LeaveInGameMenu();
    // Play is requested only offline and only from the paused state; otherwise the menu is left
    // and the match state stays as it is.
    if (gMatchData.m_NetworkGame == 0 && s_pMenuMatch->GetState() == GAMESTATE_PAUSED)
        s_pMenuMatch->RequestState(GAMESTATE_PLAY);
}

// Entries are matched by position, so their order must follow InGameMenuLink::Calls. A null is a
// call given no function here, and MenuRequestMenus fills two slots.
const InGameMenuLink::Calls kInGameMenuCalls = {
    &MenuRequestPlay, &MenuEnter,         &MenuLeave,          &MenuRestart,        &MenuReplayFrames,
    &MenuRequestReplay, &MenuRequestMenus,
    &MenuRequestMenus, &MenuTeamsAllowed, &MenuItemEnabled,    &MenuMayCallTimeout, &MenuRequestTimeout,
    &MenuEndTimeout,  &MenuTimeoutRunning, nullptr,            nullptr,             &MenuSlotName,
    &MenuIsClient,    nullptr,            &MenuLobbyConnected,
};

}  // namespace

namespace InGameMenuCalls {

void Install(GameManager* match) {
    s_pMenuMatch = match;
    InGameMenuLink::Install(&kInGameMenuCalls);
    PadMenu::ms_PlayersOnPitch = &MenuPlayersOnPitch;
    PadMenu::ms_LeaveInGameMenu = &MenuLeavePadScreen;
}

void Remove(GameManager* match) {
    // Only the installed match may unhook: after Install(A) and Install(B), Remove(A) returns here
    // and B's links stay.
    if (s_pMenuMatch != match) return;
    s_pMenuMatch = nullptr;
    InGameMenuLink::Install(nullptr);
    PadMenu::ms_PlayersOnPitch = nullptr;
    PadMenu::ms_LeaveInGameMenu = nullptr;
    // The match's menus go with it.
    InGameMenuState::Destroy();
}

}  // namespace InGameMenuCalls
