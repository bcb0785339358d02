// The set-up the team screens leave for a match, made here for the host's
// menus (and the headless runner): both teams' full data into the match
// data, the team managers bound and reset, the home team's stadium picked
// and the pads given their teams. Also the user profile and customisations,
// loaded when the front end first runs and saved as the debug hook leaves
// the match.
#pragma once

// Both teams and the pads: with homePad, pad 0 plays for the home team,
// otherwise no pad plays.
void SetUpMatch(short homeTeam, short awayTeam, bool homePad);
// The profile's two default teams; pad 0 plays only when the host was given
// scripted pads (--pads), and the halves last --minutes-per-half when given.
// The menus module calls it before it asks for the match.
void SetUpMatchFromProfile();
// The name of the profile's default team of a side (0 home, 1 away) from the
// statistics database; null when the database has no such team.
const unsigned short* ExhibitionTeamName(int side);

// What the exhibition screen of the menus module asks of the program.
namespace Exhibition {
// The database's team name (null for none), its teams in order.
const unsigned short* TeamName(short team);
int TeamCount();
short TeamAt(int index);
// The profile's default team of a side (0 home, 1 away).
short DefaultTeam(int side);
// The match of the screen's choices: both teams, the sides the pad screen
// left in the match data, the half length, and the shirt combination (-1:
// the kit choice decides). Prints the "Match set-up:" line.
void SetUpMatch(short home, short away, int minutesPerHalf, int kits);
// Kick off on the exhibition screen: both teams' full data into the match
// data and the team managers prepared for the team screens.
void PrepareTeams(short home, short away);
// After the team screens: the match of the screen's choices as SetUpMatch
// makes it, with the teams as the team screens left them (nothing is
// loaded again and the team managers keep their line-ups, formations,
// strategies and takers).
void StartMatch(short home, short away, int minutesPerHalf, int kits);
// A career match played on the pitch, after the team screens: the match
// record the career made stays; the lists, the home stadium and the half
// length (0: the match data's) are set.
void StartSeasonMatch(int minutesPerHalf);
// The shirt combinations the kit choice's clash test lets the teams wear
// (bit c for combination c).
unsigned PassingKits(short home, short away);
// --minutes-per-half (0 when not given).
int MinutesPerHalf();
}  // namespace Exhibition
// The profile driver's results as numbers for the module (0 done).
int SaveProfileForMenus();
int LoadProfileForMenus();

// Loads the profile and the customisations from the memory card; a saved
// block that is refused leaves the defaults, with a debug line.
void LoadProfileAndCustomisation();
void SaveProfileAndCustomisation();

// The network session and game slots of a network match, as the online
// screens would leave them: the relay's address and port, the session's
// password, the consoles expected (0: the network configuration's), the game
// slots played here (local pad i plays the i-th; one side a console) and the
// user's name.
struct NetworkMatchSettings {
    const char* address = "";
    int port = 0;
    const char* password = "";
    int consoles = 0;
    const int* slots = nullptr;
    int slotCount = 0;
    const char* user = "";
};
void SetUpNetworkMatch(const NetworkMatchSettings& settings);

// "Match line-up: side S formation D-M-A strategy N eleven ID,... bench
// ID,... takers ID,ID,ID,ID,ID": what a side's team manager holds at
// kick-off.
void PrintMatchLineups();
