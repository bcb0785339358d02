// What the menus module's screens share: the program's calls they reach
// through the module's bound imports, and a few helpers of its screens.
#pragma once

#include "foundation/UnicodeString.h"
#include "menuframework/MenuItem.h"

#include <vector>

class Menu;
class MenuItemControl;
class MenuInfo;

namespace MenusModule {

// A line on the program's debug channel (printf's forms).
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The program is asked for a match.
void RequestMatch();
// Both teams' full data loaded and the team managers ready for the team
// screens.
void PrepareTeams(short home, short away);
// A career match's start: the sheets as the team screens left them, the
// match record as the career made it (half length 0: the match data's).
void StartSeasonMatch(int minutesPerHalf);
// The command line's half length (0 or less: none given).
int MinutesPerHalf();

UnicodeString Literal(const char* text);
// A message box over the screen.
void ShowMessage(Menu* over, const char* text);

}  // namespace MenusModule

// The career's screens (CareerScreens.cpp).
namespace CareerScreens {

// "Career": new career and load season; the hub opens over it.
// makeStart: the module's start-of-match screen, which calls its start
// function and asks for the match.
Menu* MakeCareerMenu(MenuItemControl* control, Menu* (*makeStart)(MenuItemControl* control, bool (*start)()));
// Called by the main menu on its first active frame: with a match of the
// career played on the pitch pending, the career takes it back and the hub
// opens over the main menu and the career screen. True when it did.
bool ResumeAfterPlayedMatch(Menu* mainMenu);
// The Tables screen (the league table of the human club's division), made
// alone for measuring: its Setup fills the rows.
Menu* MakeTablesScreen(MenuItemControl* control);
// The screens' class names for the scripts, while the module is linked,
// and the pad screen's rule for the human club's side.
void Register();
void Unregister();

}  // namespace CareerScreens

class TeamManager;

// The career's transfer screens (TransferScreens.cpp).
namespace TransferScreens {

// The hub's "Transfers": the search, the shortlist, the transfer list, the
// clubs' squads and the offers for the human club's players.
Menu* MakeTransfersMenu(MenuItemControl* control);
// The club chooser: the given clubs by name; choosing one calls chosen
// with its index and closes the chooser.
Menu* MakeClubChooser(MenuItemControl* control, const std::vector<unsigned>& clubs, void (*chosen)(int index));
void SetClubs(Menu* chooser, const std::vector<unsigned>& clubs);

// The player search's skill ranges ({lowest, highest}, a highest of 0 for
// none).
extern signed char s_SkillRanges[5][2];

// What the program calls: the player lists' side popups, the replace
// flow's state and the nationality lists.
Menu* ConstructPlayerInfoPopupMenu(MenuItemControl* control, MenuItem::Availability available, TeamManager* team);
Menu* ConstructSeasonStatsPopupMenu(MenuItemControl* control, MenuItem::Availability available, TeamManager* team);
void SetPlayerId(Menu* popup, int player);
void CreateTable(Menu* popup, bool refresh);
void* GetPtrTeamListPopup();
void ClearSelectedTeamIds(void* list);
void ClearHighlightedStatusOfTeams(void* list);
int GetSelectedId();
void** ReplaceInstance();
const MenuInfo* SelectPlayerInfo();
void InitialiseNationalityData();
void UninitialiseNationalityData();

void Register();
void Unregister();

}  // namespace TransferScreens
