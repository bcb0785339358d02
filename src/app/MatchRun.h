// The one headless match runner (tools/matchrun): the game's data start-up
// without pictures or front end, the match set-up from options in place of
// the team screens, then the match process itself, frame after frame, until
// two seconds after the end of the match or a frame limit. It can kick the
// ball for a player at given frames, write the match's digest every 50
// frames and log the match.
#pragma once

#include <cstdio>

#include <cstdint>
#include <string>
#include <vector>

// One scripted line: a kick, or an incident raised as the match engine
// would raise it.
struct MatchRunKick {
    enum Kind { Kick, Save, Foul, Substitution, Injury, Dive };
    long frame;
    int side;  // 0 home, 1 away
    int slot;  // the player's index in his team
    float vx, vy, vz;  // metres per second; x along the player's attack
    Kind kind = Kick;
    // Foul: the fouled player's index in the other team; substitution: the
    // incoming player's index in the team's squad.
    int other = 0;
    // Foul: the referee's rating of it (0-100), which gives its card.
    float score = 0.0f;
};

class MatchLog;

// What a tool adds to the run: told once the match is built, after every
// frame of it and before it is torn down, with the match's log.
class MatchRunListener {
public:
    virtual ~MatchRunListener() = default;
    virtual void OnMatchBuilt(MatchLog& log) { (void)log; }
    virtual void OnFrame(MatchLog& log) { (void)log; }
    virtual void OnMatchEnd(MatchLog& log) { (void)log; }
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
    // 0-3: the computer's difficulty level; -1: the match data's own.
    int difficulty = -1;
    // The match's weather (0 clear, 1 overcast, 2 rain, 3 snow); -1 leaves the set-up's.
    int weather = -1;
    // 0 or 1: the profile's automatic replays off or on; -1: the profile's own.
    int replays = -1;
    // 0 or 1: the match settings' cards and injuries off or on; -1: cards
    // on, injuries as the match data has them.
    int cards = -1;
    int injuries = -1;
    // 1: the other direction of play: the home team attacks the other way
    // from the start.
    int mirror = 0;
    // 0: the formation noise is off, whatever the tunables say.
    int formationNoise = 1;
    // --spot X,Z: where the start state places the ball (x from the
    // kick-off team's end; z's sign gives the side of a corner, goal kick
    // or penalty).
    bool hasSpot = false;
    float spotX = 0.0f;
    float spotZ = 0.0f;
    // 1: the paramedics are ready to carry an injured player off (no models
    // are built headless; this stands in for their builder).
    int paramedics = 0;
    long frames = -1;         // -1: until the end of the match is handed over
    std::string kicksFile;
    std::string hashFile;
    std::string logFile;  // "-": the standard output
    std::string wavFile;  // the match's sound
    // --camera ID: the user's match camera (default: the profile's).
    int camera = -1;
    // --cameras 0|1: 0 keeps the user's camera in every state of play.
    int cameras = 1;
    // --wipes 0|1: whether the match has its screen wipes.
    int wipes = 0;
    // --cutscenes 0|1: whether the cut-scenes play (0: each ends at once).
    int cutscenes = 0;
    // --panels 0|1: the profile's in-match panels setting.
    int panels = 1;
    // --human SIDE: pad 0 plays for that side (-1: no pad plays).
    int human = -1;
    // --camera-trace FILE: a line a frame of the current camera and where
    // the ball is on screen.
    std::string cameraTraceFile;
    // --draw: every frame drawn through the scene as the game draws it (the
    // match plays the same); --dump-frames writes the display's pictures.
    bool draw = false;
    std::string dumpFramesDir;
    int dumpEvery = 1;
    // --fader NAME=VALUE: sound rack faders set after start-up.
    std::vector<std::pair<std::string, float>> faders;
    // The state the match starts in (a match-start setting text such as
    // "PenaltyShootout"); empty: the start of the match.
    std::string startState;
    std::string startTeam;  // "Home" or "Away"; empty: the settings'
    // --stats: one match per seed from firstSeed to lastSeed and a table of
    // their figures in place of a log.
    bool stats = false;
    std::uint32_t firstSeed = 0;
    std::uint32_t lastSeed = 0;
    // --anim-census: the table of which clips posed the characters.
    bool animCensus = false;
    MatchRunListener* listener = nullptr;
    // The caller has started the game's data and set the match up (a career
    // match: its administration from the season's record, the match data's
    // teams and squad rules): no start-up, no teams from the profile.
    bool keepMatchSetUp = false;
    // --net ADDRESS:PORT: a network match over the relay server there.
    std::string netAddress;
    int netPort = 0;
    std::string netPassword = "matchrun";
    int netConsoles = 0;          // 0: the network configuration's
    std::vector<int> netSlots;    // the game slots played here
    std::string netUser = "matchrun";
    long netMatchId = 0;
    // --lobby-server URL: the match set up through the online lobby (login,
    // the FOUR room, a challenge, the accept) and reported to it at the end,
    // or quit at --lobby-quit-frame.
    std::string lobbyServer;
    std::string lobbyUser;
    std::string lobbyPasswordFile;
    std::string lobbyOpponent = "robot1";
    long lobbyQuitFrame = -1;
    std::string padsFile;         // the pads script of the local pads
    std::string headsetIn;        // the headset's recording WAV ("-" silence; empty: no headset)
    std::string headsetOut;       // the WAV of what the headset plays
    std::string headsetScript;    // lines "frame unplug|plug"
};

// Parses the runner's command line; false with a message in *error (or an
// empty one for --help, with the usage in *error).
bool ParseMatchRunOptions(int argc, char** argv, MatchRunOptions* options, std::string* error);
const char* MatchRunUsage();

// Reads the scripted lines (blank lines and lines starting with # are
// skipped):
//   frame side slot vx vy vz          the player kicks the ball
//   frame foul side slot fouled score the player fouls the other team's
//                                     player, the foul rated score
//   frame sub side slot squadIndex    a substitution is asked for
//   frame injure side slot            the player is injured
//   frame dive side slot              the player goes down as the
//                                     computer's deliberate dive has him
// false with the line's number in *error when a line does not read.
bool ReadMatchRunKicks(const std::string& text, std::vector<MatchRunKick>* kicks, std::string* error);

// The game's data start-up without pictures or front end, on the options'
// disc (or the build's); false with a message when the disc cannot be read.
bool StartUpMatchData(const MatchRunOptions& options);

// The whole run; the process's exit code (0 when the match ran).
int RunMatch(const MatchRunOptions& options);
// The sound's lines in the log: its messages and sets, effects, whistles,
// the commentator's lines and the crowd's sounds (null: none). The crowd's
// lines carry the match log's frame when a match log is given.
void SetMatchSoundLog(std::FILE* log, MatchLog* matchLog);
