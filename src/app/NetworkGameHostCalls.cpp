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

int IsInGameMenuOpen() { return gInGameMenuOpen; }

void LeaveInGameMenu()
{
    if (GameManager* process = GameManager::Current()) process->LeaveInGameMenu();
}

void ShowInGameMenu(int type) { InGameMenuState::Instance().SetMenu(type); }

// The match display has no message line yet: the message goes to the log.
void ShowMatchMessage(const UnicodeString& text)
{
    std::vector<char> ascii(static_cast<std::size_t>(text.GetLength()) + 1);
    text.GetAsciiString(ascii.data());
    if (GameManager* process = GameManager::Current()) process->GetLog().Write("NETMESSAGE", "%s", ascii.data());
    kvoPrintf("%s\n", ascii.data());
}

void RescanPads() { MatchQuery::RescanPads(); }

int IsMatchPaused() { return AiManager::gSuspended; }

const NetworkGameHost::Calls kCalls = {&IsInGameMenuOpen, &LeaveInGameMenu, &ShowInGameMenu,
                                       &ShowMatchMessage, &RescanPads,      &IsMatchPaused};

}  // namespace

void InstallNetworkGameHost() { NetworkGameHost::Install(&kCalls); }
