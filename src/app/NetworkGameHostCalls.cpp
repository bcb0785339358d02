#include "app/NetworkGameHostCalls.h"

#include "Network/NetworkGameHost.h"
#include "app/GameManager.h"
#include "foundation/UnicodeString.h"
#include "frontend/InGameMenuState.h"
#include "match/AiManager.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"

#include <vector>

namespace {

int NetworkHostMenuOpen() { return gInGameMenuOpen; }

void NetworkHostLeaveMenu()
{
    if (GameManager* process = GameManager::Current()) process->LeaveInGameMenu();
}

void NetworkHostShowMenu(int type)
{
    InGameMenuState::Instance().SetMenu(type);
    if (GameManager* process = GameManager::Current()) process->GetLog().Write("NETMENU", "%d", type);
}

// The match display has no message line yet: the message goes to the log.
void NetworkHostShowMessage(const UnicodeString& text)
{
    std::vector<char> ascii(static_cast<std::size_t>(text.GetLength()) + 1);
    text.GetAsciiString(ascii.data());
    if (GameManager* process = GameManager::Current()) process->GetLog().Write("NETMESSAGE", "%s", ascii.data());
    kvoPrintf("%s\n", ascii.data());
}

void NetworkHostRescanPads() { MatchQuery::RescanPads(); }

int NetworkHostMatchPaused() { return AiManager::gSuspended; }

const NetworkGameHost::Calls kNetworkHostCalls = {&NetworkHostMenuOpen,    &NetworkHostLeaveMenu,
                                                  &NetworkHostShowMenu,    &NetworkHostShowMessage,
                                                  &NetworkHostRescanPads,  &NetworkHostMatchPaused};

}  // namespace

void InstallNetworkGameHost() { NetworkGameHost::Install(&kNetworkHostCalls); }
