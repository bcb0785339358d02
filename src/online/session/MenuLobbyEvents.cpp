/*
 * Reacts to two kinds of queued lobby event by changing the menus of stream 0. A withdrawn
 * challenge leads back to the main menu and a message there. An accepted one asks OnlineFlow to
 * create the match; MatchCreated then loads both teams, clears to the online start menu and opens
 * the waiting screen. When the creation fails, the reason is read back from the lobby client and
 * becomes a message box or goes to the general exception and fault handlers.
 */
#include "online/session/MenuLobbyEvents.h"

#include "foundation/TextSystem.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "menuframework/Menu.h"
#include "menuframework/MenusModuleImports.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/services/LobbyClient.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineFlow.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexErrors.h"
#include "online/session/QandrimexUtils.h"
#include "platform/kernel/Kernel.h"

namespace {

constexpr int kChallengeWithdrawn = 4;
constexpr int kChallengeAccepted = 5;
constexpr TextID kMainMenuTitleId = 1;
constexpr TextID kOnlineStartTitleId = 1584;

// Opens the text in the message box of the current menu of stream 0.
void OpenMessageOnCurrent(TextID text) {
    Menu* current = Menu::CurrentMenu[0];
    // With no menu open the message is dropped.
    if (current == nullptr) return;
    NonconfirmBoxPopup* box = current->CreateMessagePopup(GetText(text));
    current->PostOpen(box, true, true);
}

void ChallengeWithdrawn() {
    Menu* current = Menu::CurrentMenu[0];
    if (current == nullptr) return;
    Menu::m_ClearToMenuTextId = kMainMenuTitleId;
    // Already on the main menu: nothing to clear down.
    if (current->m_TitleId != kMainMenuTitleId)
        Menu::mStaticAnimManager.Add(new MenuControlAnim(current, 0, 1, MenuControlAnim::kStateClose3));
    if (Menu* main = current->SearchForMenuByTitle(kMainMenuTitleId)) {
        // The box is made by the main menu, not by the menu being closed, and its opening is
        // queued after the closing animation.
        NonconfirmBoxPopup* box = main->CreateMessagePopup(GetText(1818));
        Menu::mStaticAnimManager.Add(new MenuControlAnim(box, 1, 1, MenuControlAnim::kOpen));
    }
}

// Prepares the teams and screens once the server has made the match. otherUser is the accepted
// event's code, used as the other manager's user id; the local user is the home side here, so the
// other one's team is loaded as the away team.
void MatchCreated(std::int64_t otherUser) {
    gStatsDatabase.LoadHomeTeamFullData(static_cast<short>(OnlineMatchData::m_TeamId));
    const long awayTeam = QandrimexUtils::m_sInstance.GetRoomMemberTeamId(static_cast<long>(otherUser));
    // A failed member list has already ended the session and dropped back.
    if (NetLink::Instance().m_LoggedIn == 0) return;
    // A member not in the room, or a team id no database holds, loads no team.
    gStatsDatabase.LoadAwayTeamFullData(awayTeam >= 0 && awayTeam <= 0x7FFF ? static_cast<short>(awayTeam) : short(-1));
    gMatchData.m_PadTeam[0] = 0;
    Menu* current = Menu::CurrentMenu[0];
    if (current != nullptr && current->m_TitleId != kOnlineStartTitleId) {
        Menu::m_ClearToMenuTextId = kOnlineStartTitleId;
        Menu::m_bClearMenuStackNoReOpen = true;
        Menu::ClearToRequestedMenu();
        // Read again because the clear changes the menu stack, and the waiting screen must get the
        // menu that is current now as its parent.
        current = Menu::CurrentMenu[0];
    }
    using WaitingScreenMaker = Menu* (*)(MenuItemControl*);
    // A function pointer cannot carry const: the address is dropped to void* first.
    auto make = reinterpret_cast<WaitingScreenMaker>(
        const_cast<void*>(MenusModuleImports::Find("OnlineStartMatchWaitingMenu::OnlineStartMatchWaitingMenu")));
    // A maker that is not found, no current menu or a null result skips the opening; the steps
    // after it still run.
    Menu* screen = make != nullptr && current != nullptr ? make(current->m_pControl) : nullptr;
    if (screen != nullptr) {
        screen->SetParent(current);
        current->PostOpen(screen, true, true);
    }
    // The lookup returns a const address although the count is written here, hence the cast; a
    // name that is not found is skipped.
    if (auto* slots = static_cast<std::int32_t*>(const_cast<void*>(
            MenusModuleImports::Find("OnlineStartMatchWaitingMenu::m_NumSlotsThatWereAvailable"))))
        *slots = 4;
    if (OnlineAlertOverlay* alert = FindOnlineAlert()) alert->Clear(false);
}

// True while the match-start screens are open (a second accept waits).
bool OnStartScreens(const Menu* current) {
    const auto* waiting =
        static_cast<const MenuInfo*>(MenusModuleImports::Find("OnlineStartMatchWaitingMenu::m_Info"));
    // Climbs from the current menu through its parents, since another menu may have been opened on
    // top of the waiting screen. If the class info is not found, the answer is false.
    for (const Menu* m = current; waiting != nullptr && m != nullptr; m = m->GetParent())
        if (m->GetInfo() != nullptr && m->GetInfo()->IsA(waiting->GetId())) return true;
    return false;
}

void ChallengeAccepted(std::int64_t code) {
    Menu* current = Menu::CurrentMenu[0];
    QandrimexUtils& service = QandrimexUtils::m_sInstance;
    // A logout sets this flag and a successful login clears it, so an event still delivered after
    // a logout creates no match.
    if (service.m_PollSuspended != 0) return;
    // Tested before the server is asked, so a second accept never reaches createMatch while the
    // first match is being started.
    if (OnStartScreens(current)) {
        kvoPrintf("Menu: a second accept while the match-start screens are open is ignored\n");
        return;
    }
    ShowFlashingIcon(current, flashingIconXPos, flashingIconYPos, NetLink::kLoadingIcon);
    const bool created = OnlineFlow::OnChallengeAccepted(code);
    // Taken off the same menu it was shown on, before MatchCreated can clear that menu away.
    RemoveFlashingIcon(current);
    if (created) {
        MatchCreated(code);
        return;
    }
    // OnChallengeAccepted gives only a bool, so the reason is taken from the lobby client. An
    // exception is looked at first, and a fault only when there is none.
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    if (client->IsException()) {
        const VRAN_SOAP::Exception e = client->GetException();
        if (KOBLobby::IsChallengeNotFound(e)) OpenMessageOnCurrent(2084);
        else if (KOBLobby::IsIllegalOperation(e) || KOBLobby::IsMatchNotFound(e)) OpenMessageOnCurrent(1994);
        else if (KOBLobby::IsMatchCancelled(e)) OpenMessageOnCurrent(1909);
        else QandrimexBaseExceptionHandler(e);
    } else if (client->HasError()) {
        QandrimexBaseFaultHandler(client->GetFault());
    }
}

}  // namespace

void MenuLobbyEventHandler(const void* record) {
    if (record == nullptr) return;
    // The cast is unchecked, so the record must really be a QueuedLobbyEvent. Types other than the
    // two handled here are ignored.
    const auto* event = static_cast<const QueuedLobbyEvent*>(record);
    if (event->m_Type == kChallengeWithdrawn) ChallengeWithdrawn();
    else if (event->m_Type == kChallengeAccepted) ChallengeAccepted(event->m_Event.GetCode());
}
