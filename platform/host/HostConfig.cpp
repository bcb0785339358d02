// The host's settings from the game's command line.
#include "platform/host/HostConfig.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns the command line into the process-wide HostConfig. The parser starts from MakeDefaults,
// lets the options overwrite fields of that local copy in order, and copies it over the object
// behind GetHostConfig only when the whole line was accepted. The first error ends the parse loop,
// so the settings in force are then left as they were. The option chain in ParseHostCommandLine
// and this usage text are separate lists, so a new option has to be added to both.
const char s_usage[] =
    "usage: game [options] [-- ARGS...]\n"
    "  --disc DIR        the disc's folder (default: the \"disc\" folder next to the game)\n"
    "  --memcard DIR     the memory card's folder (default: the \"memcard\" folder next to the game)\n"
    "  --host DIR        the folder behind \"host0:\" (default: the disc folder)\n"
    "  --headless        no window; the vertical blank is stepped by the main loop\n"
    "  --frames N        stop after N frames\n"
    "  --pads FILE       scripted controller input (pad 0 plays for the home team in\n"
    "                    --debug-match: each start of a period waits for its skip, any\n"
    "                    button newly pressed, as \"press 0 0 CROSS\" in the script)\n"
    "  --menu-script FILE  the menus and the match driven by a script of commands,\n"
    "                    pressing the keys a person would\n"
    "  --lobby-server URL the online lobby's first server (\"http://\" and a host)\n"
    "  --lobby-log LEVEL the lobby client's log: OFF, ERROR, WARN, INFO or DEBUG\n"
    "  --seed N          with --headless and --pads: the disc drive's clock reads as\n"
    "                    the time whose seed word is N (default 1), not the host's time\n"
    "  --dump-frames DIR PNG of each displayed frame: DIR/frame_NNNNNN.png\n"
    "  --dump-every N    with --dump-frames, only every Nth frame (N >= 1)\n"
    "  --wav FILE        the sound as it plays: 48 kHz 16-bit stereo WAV\n"
    "  --log FILE        the matches' log, as matchrun writes it (- the standard output)\n"
    "  --launcher CMD    program that stands for the demo-disc launcher (run directly,\n"
    "                    with the game's arguments; default: print the relaunch and end)\n"
    "  --debug-match N   debug hook: the main menu starts a match after N frames,\n"
    "                    and the match is left 2 s after its end\n"
    "  --minutes-per-half N  the debug hook's match length, 1 to 45 minutes a half\n"
    "                    (default: the match data's, 3)\n"
    "  --cutscenes 0|1   the matches' cut-scenes: 1 (default) they play, 0 each ends\n"
    "                    at once\n"
    "  --replays 0|1     the matches' automatic replays off or on (default: the\n"
    "                    profile's)\n"
    "  --net ADDR:PORT   the debug hook's match is a network match through the relay\n"
    "                    at ADDR:PORT (127.0.0.1 only)\n"
    "  --net-password P  the session's password (default \"matchrun\")\n"
    "  --headset IN,OUT  the voice chat's headset: IN an 8 kHz mono WAV it records\n"
    "                    (- for silence), OUT the WAV of what it plays\n"
    "  --headset-script FILE  lines \"frame unplug|plug\" pull the headset out and back\n"
    "  --net-consoles N  the consoles the session waits for, 1 to 8\n"
    "  --net-slots S,... the game slots played here (0-3 home, 4-7 away; one side);\n"
    "                    local pad i plays the i-th\n"
    "  --net-user NAME   the user's name (default \"game\")\n"
    "  --net-match-id N  the match's id\n"
    "  --help            this text\n"
    "  -- ARGS...        the launcher's arguments, handed to the program after argv[0]\n"
    "                    (default: 0 0 0 30 0: language 0, inactivity limit 30 s)\n";

// The folder that holds the running binary, with a trailing slash; empty
// when it cannot be found (then paths are relative to the current folder).
std::string BinaryFolder() {
    // readlink writes no terminating zero and returns the byte count, so the string is built from
    // that length. A result of 0 or -1 gives the empty folder.
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    // The slash is kept so that callers can append a name directly: "/opt/g/game" gives "/opt/g/",
    // and MakeDefaults makes "/opt/g/disc" of it.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Fills argv[0] and the five arguments that apply when none are given after "--". A null argv0, as
// GetHostConfig passes, becomes "game", since a std::string must not be built from a null pointer.
void SetDefaultProgramArgs(HostConfig& config, const char* argv0) {
    config.programArgs = {argv0 ? argv0 : "game", "0", "0", "0", "30", "0"};
}

// Builds a complete configuration without touching the shared one. hostDir is set to the default
// disc folder here, and ParseHostCommandLine sets it again once the final discDir is known.
HostConfig MakeDefaults(const char* argv0) {
    HostConfig config;
    std::string folder = BinaryFolder();
    config.discDir = folder + "disc";
    config.memcardDir = folder + "memcard";
    config.hostDir = config.discDir;
    SetDefaultProgramArgs(config, argv0);
    return config;
}

// "IN,OUT": both parts non-empty.
bool ParseHeadset(const std::string& value, HostConfig* config) {
    // The first comma splits, so IN cannot hold a comma but OUT can. "-,out.wav" gives "-" and
    // "out.wav"; ",out.wav" and "in.wav," are refused before either field is written.
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 >= value.size()) return false;
    config->headsetIn = value.substr(0, comma);
    config->headsetOut = value.substr(comma + 1);
    return true;
}

// Parses a whole decimal number of 0 or more; despite its name it serves the other numeric options
// too. On failure *out keeps its value. Callers with a narrower range check it themselves
// afterwards.
bool ParseFrames(const char* text, long* out) {
    if (!text || !*text) return false;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    // The test on *end refuses trailing text: "30s" stops at the "s". Text without digits leaves
    // end at its start, which is not the terminator, so it fails here too.
    if (errno != 0 || *end != '\0' || value < 0) return false;
    *out = value;
    return true;
}

}  // namespace

// Creates the settings on the first call. The object is never deleted, so the reference stays
// valid even while static destructors run. Parsing assigns into the same object, so a reference
// taken earlier sees the new values.
HostConfig& GetHostConfig() {
    static HostConfig* s_config = new HostConfig(MakeDefaults(nullptr));
    return *s_config;
}

const char* HostUsage() { return s_usage; }

// Works in three stages: options up to "--" go into a local copy, then errors and help return
// early, then the launcher arguments and the host folder are settled and the copy is published.
// When an option is repeated, the later one replaces the earlier.
HostParseResult ParseHostCommandLine(int argc, char** argv) {
    HostConfig config = MakeDefaults(argc > 0 ? argv[0] : nullptr);
    bool hostGiven = false;
    bool help = false;
    std::string error;

    // Declared outside the loop because the launcher arguments are read from where it stops.
    int i = 1;
    for (; i < argc && error.empty(); ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            // break skips the loop's own increment, so step past "--" here; otherwise it would be
            // handed on as the first launcher argument.
            ++i;
            break;
        }
        // "--name value" and "--name=value" are both accepted.
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        std::size_t eq = arg.find('=');
        // rfind with position 0 tests for the prefix alone. The split is at the first "=", so a
        // value may hold more of them: "--wav=a=b.wav" gives the value "a=b.wav". "-h" has no such
        // form.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // Leaves the option's value in value, or sets error and returns false. Without an inline
        // value it advances i, so call it at most once for an option. The next argument is taken
        // even if it starts with a dash, as "--log -" needs.
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= argc) {
                error = "option " + name + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Refuses an inline value on a plain switch, so "--headless=0" is an error and does not
        // turn headless on.
        auto noValue = [&]() -> bool {
            if (inlineValue) error = "option " + name + " takes no value";
            return !inlineValue;
        };

        if (name == "--help" || name == "-h") {
            if (noValue()) help = true;
        } else if (name == "--headless") {
            if (noValue()) config.headless = true;
        } else if (name == "--disc") {
            if (takeValue()) config.discDir = value;
        } else if (name == "--memcard") {
            if (takeValue()) config.memcardDir = value;
        } else if (name == "--host") {
            if (takeValue()) {
                config.hostDir = value;
                // Remembers an explicit folder, so that the disc folder does not replace it after
                // the loop.
                hostGiven = true;
            }
        } else if (name == "--frames") {
            if (takeValue() && !ParseFrames(value.c_str(), &config.frames))
                error = "option --frames needs a whole number of frames, not \"" + value + "\"";
        } else if (name == "--seed") {
            long seed = 0;
            // Parsed into a local so that the upper bound is checked before the field is set. With
            // the value missing, the else branch stores 0, but error is set by then and the whole
            // configuration is dropped.
            if (takeValue() && (!ParseFrames(value.c_str(), &seed) || seed > kMaxClockSeed))
                error = "option --seed needs a whole number from 0 to " + std::to_string(kMaxClockSeed) + ", not \"" +
                        value + "\"";
            else
                config.seed = seed;
        } else if (name == "--pads") {
            if (takeValue()) config.padsFile = value;
        } else if (name == "--menu-script") {
            if (takeValue()) config.menuScript = value;
        } else if (name == "--lobby-server") {
            if (takeValue()) config.lobbyServer = value;
        } else if (name == "--lobby-log") {
            if (takeValue()) {
                if (value == "OFF" || value == "ERROR" || value == "WARN" || value == "INFO" || value == "DEBUG")
                    config.lobbyLog = value;
                else
                    error = "option --lobby-log needs OFF, ERROR, WARN, INFO or DEBUG, not \"" + value + "\"";
            }
        } else if (name == "--headset") {
            if (takeValue() && !ParseHeadset(value, &config))
                error = "option --headset needs IN,OUT (IN a WAV or -), not \"" + value + "\"";
        } else if (name == "--headset-script") {
            if (takeValue()) config.headsetScript = value;
        } else if (name == "--dump-frames") {
            if (takeValue()) config.dumpFramesDir = value;
        } else if (name == "--dump-every") {
            // ParseFrames writes straight into the field before the lower bound is tested. A
            // refused 0 therefore sits in the local copy, which the error keeps from being
            // published.
            if (takeValue() && (!ParseFrames(value.c_str(), &config.dumpEvery) || config.dumpEvery < 1))
                error = "option --dump-every needs a whole number of at least 1, not \"" + value + "\"";
        } else if (name == "--wav") {
            if (takeValue()) config.wavFile = value;
        } else if (name == "--log") {
            if (takeValue()) config.logFile = value;
        } else if (name == "--launcher") {
            if (takeValue()) config.launcherCommand = value;
        } else if (name == "--debug-match") {
            // 0 is accepted and differs from the default of -1, which means the hook is off.
            if (takeValue() && !ParseFrames(value.c_str(), &config.debugMatchFrames))
                error = "option --debug-match needs a whole number of frames, not \"" + value + "\"";
        } else if (name == "--minutes-per-half") {
            if (takeValue() && (!ParseFrames(value.c_str(), &config.minutesPerHalf) || config.minutesPerHalf < 1 ||
                                config.minutesPerHalf > 45))
                error = "option --minutes-per-half needs a whole number from 1 to 45, not \"" + value + "\"";
        } else if (name == "--cutscenes") {
            if (takeValue() && value != "0" && value != "1")
                error = "option --cutscenes needs 0 or 1, not \"" + value + "\"";
            else
                config.cutscenes = value == "1";
        } else if (name == "--replays") {
            if (takeValue() && value != "0" && value != "1")
                error = "option --replays needs 0 or 1, not \"" + value + "\"";
            else
                config.replays = value == "1" ? 1 : 0;
        } else if (name == "--net") {
            if (takeValue()) {
                const std::size_t colon = value.rfind(':');
                long port = 0;
                if (colon == std::string::npos || colon == 0 ||
                    !ParseFrames(value.c_str() + colon + 1, &port) || port < 1 || port > 65535)
                    error = "option --net needs ADDRESS:PORT, not \"" + value + "\"";
                config.netAddress = value.substr(0, colon == std::string::npos ? 0 : colon);
                config.netPort = port;
            }
        } else if (name == "--net-password") {
            if (takeValue()) config.netPassword = value;
        } else if (name == "--net-consoles") {
            if (takeValue() && (!ParseFrames(value.c_str(), &config.netConsoles) || config.netConsoles < 1 ||
                                config.netConsoles > 8))
                error = "option --net-consoles needs a whole number from 1 to 8, not \"" + value + "\"";
        } else if (name == "--net-slots") {
            if (takeValue()) {
                // A repeated option replaces the earlier list instead of adding to it, which also
                // lets the side check start afresh.
                config.netSlots.clear();
                std::size_t at = 0;
                // "<=" gives an empty last item its own turn, so an empty value and a trailing
                // comma as in "4," are refused. For "4,5", at goes 0, 2, 4 and the loop ends past
                // the size of 3.
                while (error.empty() && at <= value.size()) {
                    const std::size_t comma = std::min(value.find(',', at), value.size());
                    long slot = -1;
                    const std::string item = value.substr(at, comma - at);
                    // One side a console.
                    if (!ParseFrames(item.c_str(), &slot) || slot > 7 ||
                        (!config.netSlots.empty() && (config.netSlots[0] < 4) != (slot < 4)))
                        error = "option --net-slots needs game slots 0-7 of one side, not \"" + value + "\"";
                    else
                        config.netSlots.push_back(int(slot));
                    at = comma + 1;
                }
            }
        } else if (name == "--net-user") {
            if (takeValue()) config.netUser = value;
        } else if (name == "--net-match-id") {
            if (takeValue() && !ParseFrames(value.c_str(), &config.netMatchId))
                error = "option --net-match-id needs a whole number, not \"" + value + "\"";
        } else {
            // Reports the argument as typed, with its inline value. A bare word without dashes
            // ends up here too.
            error = "unknown option " + arg;
        }
    }

    // Tested before help, so a bad option gives Error even when --help came earlier on the line.
    if (!error.empty()) {
        std::fprintf(stderr, "game: %s\n%s", error.c_str(), s_usage);
        return HostParseResult::Error;
    }
    if (help) {
        std::fputs(s_usage, stdout);
        std::fflush(stdout);
        return HostParseResult::Help;
    }

    // False when nothing follows "--" or it is absent, which keeps the default arguments.
    // Otherwise the list is rebuilt from argv[0] alone, so given arguments replace the whole
    // default set and do not merge with it.
    if (i < argc) {
        config.programArgs.assign(1, argc > 0 && argv[0] ? argv[0] : "game");
        for (; i < argc; ++i) config.programArgs.push_back(argv[i]);
    }
    // Done after the loop so that the host folder follows --disc wherever it stood on the line.
    if (!hostGiven) config.hostDir = config.discDir;
    GetHostConfig() = config;
    return HostParseResult::Run;
}
