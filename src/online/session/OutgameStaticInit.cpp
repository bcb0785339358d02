/*
 * Defines the lobby's global objects and connects them to the display and the menus through
 * function pointers, which OutgameStaticInit sets. ConfigureLobby then loads the settings and
 * passes them to the session, the log and the client set.
 */
#include "online/session/OutgameStaticInit.h"

#include "menuframework/Menu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/session/NetLink.h"
#include "online/session/QandrimexClients.h"
#include "online/soapbase/LobbySettings.h"
#include "online/session/QandrimexUtils.h"
#include "online/soapbase/Logger.h"
#include "online/soapbase/Session.h"
#include "render/frame/View.h"

#include <iostream>

// In this order: each uses the ones before it.
namespace VRAN_SOAP {
// Objects in one translation unit are built from top to bottom and destroyed in reverse; spread
// over several units, their order would not be fixed.
Logger gLobbyLogger(std::cout, Logger::OFF);
Session gLobbySession;
}  // namespace VRAN_SOAP
QandrimexUtils QandrimexUtils::m_sInstance;
namespace {
NetLink s_NetLink;
}

NetLink& NetLink::Instance() { return s_NetLink; }

namespace {
void OutgameProcessPolledEvents() { QandrimexUtils::m_sInstance.ProcessPolledEvents(); }
void OutgameUpdatePollRequest() { QandrimexUtils::m_sInstance.UpdatePollRequest(); }
bool OutgameOnlineFlags() {
    const NetLink& link = NetLink::Instance();
    return link.m_InterfaceActive != 0 && link.m_LoggedIn != 0;
}
}  // namespace

void OutgameStaticInit() {
    View::ms_LobbyPoll = &QandrimexUtils::PollEventsOfInstance;
    Menu::ms_LobbyProcessPolledEvents = &OutgameProcessPolledEvents;
    Menu::ms_LobbyUpdatePollRequest = &OutgameUpdatePollRequest;
    ms_OnlineFlags = &OutgameOnlineFlags;
}

bool ConfigureLobby(const std::string& server, const std::string& level) {
    VRAN_SOAP::LobbySettings& settings = VRAN_SOAP::LobbySettings::Instance();
    settings.Load();
    VRAN_SOAP::gLobbySession.SetTimeouts(settings.TimeoutSeconds(), settings.TransferSeconds());
    static const char* const names[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG"};
    // The position in the list is the level's number, so WARN sets 2. A text that matches no name
    // leaves the level as it was.
    for (int i = 0; i < 5; ++i)
        if (level == names[i]) VRAN_SOAP::gLobbyLogger.SetLevel(i);
    if (server.empty()) return true;
    // A refused address leaves the override alone, but the timeouts and the log level are already
    // set.
    if (!VRAN_SOAP::LobbySettings::IsValidServer(server)) return false;
    QandrimexClients::SetServerOverride(server);
    return true;
}
