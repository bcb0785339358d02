// The one headless match runner (tools/matchrun): the game's data start-up
// without pictures or front end, the match set-up from options in place of
// the team screens, then the match process itself, frame after frame, until
// two seconds after the end of the match or a frame limit. It can kick the
// ball for a player at given frames, write the match's digest every 50
// frames and log the match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MatchRunKick {
    long frame;
    int side;  // 0 home, 1 away
    int slot;  // the player's index in his team
    float vx, vy, vz;  // metres per second; x along the player's attack
};

struct MatchRunOptions {
    std::string disc;
    std::uint32_t seed = 0;
    int minutesPerHalf = -1;  // -1: the match data's own
    // What follows a draw after 90 minutes (the match administration's
    // game-end rules 1-11); 0: the match data's own (1, the draw stands).
    int gameEndRule = 0;
    // 0 or 1: whether the match has officials; -1: the match data's own.
    int officials = -1;
    // 0 or 1: the profile's automatic replays off or on; -1: the profile's own.
    int replays = -1;
    long frames = -1;         // -1: until the end of the match is handed over
    std::string kicksFile;
    std::string hashFile;
    std::string logFile;  // "-": the standard output
};

// Parses the runner's command line; false with a message in *error (or an
// empty one for --help, with the usage in *error).
bool ParseMatchRunOptions(int argc, char** argv, MatchRunOptions* options, std::string* error);
const char* MatchRunUsage();

// Reads "frame side slot vx vy vz" lines (blank lines and lines starting
// with # are skipped); false with the line's number in *error when a line
// does not read.
bool ReadMatchRunKicks(const std::string& text, std::vector<MatchRunKick>* kicks, std::string* error);

// The game's data start-up without pictures or front end, on the options'
// disc (or the build's); false with a message when the disc cannot be read.
bool StartUpMatchData(const MatchRunOptions& options);

// The whole run; the process's exit code (0 when the match ran).
int RunMatch(const MatchRunOptions& options);
