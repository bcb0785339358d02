/*
 * Passes the menus' requests and questions on to whichever call table is installed, with a fixed
 * default for questions that nobody answers. The two lobby reports are different: they talk to the
 * lobby client directly, sharing one helper that checks the connection, takes the call lock and
 * retries.
 */
#include "frontend/InGameMenuLink.h"

#include "foundation/CallTable.h"
#include "online/services/LobbyClient.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"

namespace InGameMenuLink {

namespace {
// Constant-initialised, so the table is usable even from code that runs during another file's
// static initialisation.
constinit CallTable<Calls> s_InGameCalls;

// The connection and the client are checked before the lock is taken, so those early returns have
// nothing to release. The error state is read under the lock, which is then held through all the
// retries. The callable may run more than once, so it must be repeatable.
template <class Call>
void LobbyReport(Call&& call) {
    if (!LobbyConnected()) return;
    QandrimexUtils& utils = QandrimexUtils::m_sInstance;
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    if (client == nullptr) return;
    utils.LockCalls();
    if (utils.m_ErrorState == 0) LobbyRetryLoop(*client, [&] { call(*client); });
    utils.UnlockCalls();
}
}  // namespace

void Install(const Calls* calls) { s_InGameCalls.Install(calls); }
bool IsInstalled() { return s_InGameCalls.IsInstalled(); }

void RequestPlay() { s_InGameCalls.Call(&Calls::requestPlay); }
void EnterInGameMenu() { s_InGameCalls.Call(&Calls::enterInGameMenu); }
void LeaveInGameMenu() { s_InGameCalls.Call(&Calls::leaveInGameMenu); }
void RequestRestart() { s_InGameCalls.Call(&Calls::requestRestart); }
int ReplayFrames() { return s_InGameCalls.Ask(&Calls::replayFrames, 0); }
void RequestReplay() { s_InGameCalls.Call(&Calls::requestReplay); }
void RequestMenus() { s_InGameCalls.Call(&Calls::requestMenus); }
void RequestFrontEnd() { s_InGameCalls.Call(&Calls::requestFrontEnd); }
bool IsTeamManagementAllowed() { return s_InGameCalls.Ask(&Calls::isTeamManagementAllowed, false); }
// The default here is true, unlike the other yes/no questions: with no table installed the menu
// items stay enabled.
bool IsMenuItemEnabled(int textId) { return s_InGameCalls.Ask(&Calls::isMenuItemEnabled, true, textId); }
bool MayAlsoCallTimeout() { return s_InGameCalls.Ask(&Calls::mayAlsoCallTimeout, false); }
void RequestLocalTimeout() { s_InGameCalls.Call(&Calls::requestLocalTimeout); }
void EndLocalTimeout() { s_InGameCalls.Call(&Calls::endLocalTimeout); }
bool LocalTimeoutRunning() { return s_InGameCalls.Ask(&Calls::localTimeoutRunning, false); }
int LocalGameSlots() { return s_InGameCalls.Ask(&Calls::localGameSlots, 0); }
void SetNetworkMenuFlag(bool on) { s_InGameCalls.Call(&Calls::setNetworkMenuFlag, on); }
// Returns an empty string in place of null, both for a missing call and for a call that answers
// null, so callers can append the result directly.
const char* SlotDisplayName(int side) {
    const char* name = s_InGameCalls.Ask(&Calls::slotDisplayName, nullptr, side);
    return name != nullptr ? name : "";
}
bool IsNetworkClient() { return s_InGameCalls.Ask(&Calls::isNetworkClient, false); }
bool ClientFullTime() { return s_InGameCalls.Ask(&Calls::clientFullTime, false); }
bool LobbyConnected() { return s_InGameCalls.Ask(&Calls::lobbyConnected, false); }

// The number is cast to the lobby's enum without a range check, so callers must pass a value the
// lobby knows.
void ReportQuit(int reason) {
    LobbyReport([reason](KOBLobby::Client& client) { client.quitMatch(KOBLobby::KOBLobby__QuitReasonType(reason)); });
}

void ReportAbort(std::int64_t otherManager) {
    LobbyReport([otherManager](KOBLobby::Client& client) { client.abortMatch(otherManager); });
}

}  // namespace InGameMenuLink
