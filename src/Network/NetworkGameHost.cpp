/*
 * Passes each request on to the function installed in s_Calls and answers 0 or false where none is
 * installed. The quality icon is the one value kept here, so it reads back without a match
 * display.
 */
#include "Network/NetworkGameHost.h"

#include "foundation/CallTable.h"

namespace NetworkGameHost {

namespace {
constinit CallTable<Calls> s_Calls;
int s_QualityIcon = -1;
}

void Install(const Calls* calls) { s_Calls.Install(calls); }

bool IsInGameMenuOpen() { return s_Calls.Ask(&Calls::isInGameMenuOpen, 0) != 0; }
void LeaveInGameMenu() { s_Calls.Call(&Calls::leaveInGameMenu); }
void ShowInGameMenu(int type) { s_Calls.Call(&Calls::showInGameMenu, type); }
void ShowMatchMessage(const UnicodeString& text) { s_Calls.Call(&Calls::showMatchMessage, text); }
void RescanPads() { s_Calls.Call(&Calls::rescanPads); }
bool IsMatchPaused() { return s_Calls.Ask(&Calls::isMatchPaused, 0) != 0; }
void ShowConnectionQualityIcon(int value)
{
    // Stored before the call, so an installed function that reads the icon back sees the new
    // value.
    s_QualityIcon = value;
    s_Calls.Call(&Calls::showConnectionQualityIcon, value);
}
int GetConnectionQualityIcon() { return s_QualityIcon; }
int InGameMenuType() { return s_Calls.Ask(&Calls::inGameMenuType, 0); }
void OpenInGameMenu(int type) { s_Calls.Call(&Calls::openInGameMenu, type); }

}  // namespace NetworkGameHost
