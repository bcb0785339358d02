/*
 * Turns a failed lobby call into the end of the online session. Each handler picks a message
 * number and passes the menu in Menu::CurrentMenu[0] to EndOnlineSession, which logs out and drops
 * events and clients before it takes the interface down.
 */
#include "online/session/QandrimexErrors.h"

#include "foundation/TextSystem.h"
#include "menuframework/Menu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/services/LobbyClient.h"
#include "online/services/MessengerClient.h"
#include "online/services/ProfileClient.h"
#include "online/session/NetLink.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"
#include "online/soapbase/Fault.h"
#include "platform/kernel/Kernel.h"


void EndOnlineSession(Menu* current, int text) {
    NetLink& link = NetLink::Instance();
    link.QandrimexLogout(true);
    QandrimexUtils::m_sInstance.ClearEventsContainer();
    QandrimexClients::DiscardAllClients();
    link.Deactivate(false);
    link.ExitEzNetCtl();
    DropBackToMainMenuWithMessage(current, text, 1);
}

bool QandrimexBaseExceptionHandler(const VRAN_SOAP::Exception& exception) {
    int text = 2079;
    // A lost login reported by one of the three services gives text 1906 and is not logged; other
    // exceptions keep 2079.
    if (KOBLobby::IsNotLoggedIn(exception) || KOBMessenger::IsNotLoggedIn(exception) ||
        KOBUserProfiles::IsNotLoggedIn(exception))
        text = 1906;
    else
        kvoPrintf("Menu::QandrimexBaseExceptionHandler(): Unknown exception: %s\n", exception.what());
    EndOnlineSession(Menu::CurrentMenu[0], text);
    return true;
}

bool QandrimexBaseFaultHandler(const VRAN_SOAP::Fault& fault) {
    // Only the word in the log depends on this: code 20 is "Handled", code 5 "Unknown", and both
    // end the session.
    const bool handled = fault.IsConnectionError() || fault.IsTimeout() || fault.IsEndOfFile() || fault.IsHttpError() ||
                         fault.IsSslError() || fault.IsDimeError();
    kvoPrintf("Menu::QandrimexBaseFaultHandler(): %s fault: %s\n", handled ? "Handled" : "Unknown", fault.what());
    EndOnlineSession(Menu::CurrentMenu[0], 2079);
    return true;
}
