// The program's entry: the start-up sequence, the main loop that runs once
// per displayed frame, and Quit, the only way the program ends (it hands
// over to the demo-disc launcher).
#pragma once

#include <cstdint>

// The game binary's entry: parses the host command line (--help: usage and
// 0; an unknown option: usage and 2), then starts the program, which never
// returns.
int GameMain(int argc, char** argv);
// The chunk files' loaders by tag, registered once per run (start-up step 24).
void RegisterChunkHandlers();

// Ends the program: deletes a match process, shows the features screen,
// waits fifteen seconds and relaunches the launcher with the program's own
// arguments.
[[noreturn]] void Quit();

// One iteration of the main loop.
void RunMainLoopFrame();

// The start-up's rule files: the formations, the statistics weightings, the
// rewards, the token awards and the cheats.
void LoadFormationsWeightingsRewardsAndCheats();

// Start-up step 4: the five launcher parameters from argv[1] to argv[5]
// when argc is at least 6 (all 0 otherwise), argc and argv kept for the
// relaunch, and the inactivity limit turned from seconds into frames (a
// negative limit counts as the launcher's default of 30 seconds).
void ReadLauncherParameters(int argc, char** argv);
constexpr std::uint16_t kDefaultInactivitySeconds = 30;
// A launcher parameter: value x 10 + (character - '0') for every character,
// unchecked, wrapping at 16 bits.
std::uint16_t ParseLauncherParameter(const char* text);

// The module-loading steps handed to the pack file system; each load is
// repeated until it succeeds. Each returns the result of its last load.
int LoadBaseIopModules();
int LoadStreamIopModules();

// The display set-up of the start-up.
void InitDisplay();

extern int gLauncherArgc;
extern char** gLauncherArgv;
extern std::uint16_t gLauncherLanguage;  // launcher parameter 1
extern std::uint16_t gLauncherParam2;    // parsed, not used
extern std::uint16_t gLauncherMode;      // parameter 3: 1 ends the program after the intro
extern std::uint16_t gLauncherParam5;    // parsed, not used
// (Parameter 4 is gInactivityLimit, kept by the menu driver.)

// gMatchPlayTime (the frames of match play) is the game manager's to advance.
#include "foundation/MatchPlayTime.h"

// Whether the attacking-controller screen is shown (a coin toss at start-up).
extern int gShowAttackingControllerScreen;

// The launcher the program hands over to when it ends.
extern const char* const kLauncherPath;
