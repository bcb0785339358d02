// The host's settings, from the game's command line:
//   --disc DIR        the disc's folder (default: the demo disc in the build tree)
//   --memcard DIR     the memory card's folder
//   --host DIR        the folder behind "host0:" (default: the disc folder)
//   --headless        no window; the vertical blank is stepped by the main loop
//   --frames N        stop after N frames
//   --pads FILE       scripted controller input
//   --seed N          with --headless and --pads: the disc clock's seed word
//   --dump-frames DIR PNG of each displayed frame
//   --dump-every N    only every Nth frame
//   --wav FILE        the sound as it plays, as a WAV file
//   --launcher CMD    host command that stands for the demo-disc launcher
//   --debug-match N   debug hook: a match starts after N front-end frames and
//                     is left 2 s after its end
//   --minutes-per-half N  the debug hook's match length (1-45)
//   --net ADDR:PORT   the debug hook's match is a network match on that relay
//   --net-password P, --net-consoles N, --net-slots S,..., --net-user NAME,
//   --net-match-id N  its session, consoles, game slots and user
//   --help            usage
//   -- ARGS...        the launcher's own arguments, handed to the program as argv
#pragma once

#include <string>
#include <vector>

struct HostConfig {
    std::string discDir;
    std::string memcardDir;
    std::string hostDir;
    bool headless = false;
    long frames = -1;  // -1: run until the program ends itself
    std::string padsFile;
    std::string menuScript;  // --menu-script: the menu runner's commands
    std::string lobbyServer;  // --lobby-server: the lobby's first server ("http://" and a host)
    std::string lobbyLog;     // --lobby-log: the lobby client log's level (OFF ... DEBUG)
    // The seed word the disc drive's clock gives in a headless run with a
    // pads script (a scripted run replays); other runs read the host's time.
    long seed = 1;
    std::string dumpFramesDir;
    long dumpEvery = 1;
    std::string wavFile;
    std::string logFile;  // the matches' log ("-": the standard output)
    std::string launcherCommand;
    long debugMatchFrames = -1;  // -1: the debug hook is off
    long minutesPerHalf = -1;    // the debug hook's match length; -1: the match data's own
    bool cutscenes = true;       // --cutscenes 0: every cut-scene of a match ends at once
    int replays = -1;            // --replays 0|1: the automatic replays off or on; -1 the profile's
    // A network match (netPort 0: none) until the online screens make one.
    std::string netAddress;
    long netPort = 0;
    std::string netPassword = "matchrun";
    long netConsoles = 0;  // 0: the network configuration's
    std::vector<int> netSlots;
    std::string netUser = "game";
    long netMatchId = 0;
    // The headset of a network match's voice chat: the file device's input
    // WAV ("-" silence) and output WAV, and its plug script; none when the
    // input is empty.
    std::string headsetIn;
    std::string headsetOut;
    std::string headsetScript;
    // The program's argv as the launcher would pass it: argv[0] first.
    std::vector<std::string> programArgs;
};

// The largest seed word a clock of 100 years (0-99) can give.
constexpr long kMaxClockSeed = 100L * 31557600 - 1;

// The settings in force (the defaults until ParseHostCommandLine ran).
HostConfig& GetHostConfig();

enum class HostParseResult { Run, Help, Error };

// Parses the host command line into GetHostConfig(). With no launcher
// arguments after "--", programArgs gets the default set the demo-disc
// launcher passes (language 0, inactivity limit 30 s). Prints the usage on
// Help (stdout) and Error (stderr).
HostParseResult ParseHostCommandLine(int argc, char** argv);
const char* HostUsage();
