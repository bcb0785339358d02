/*
 * Runs a football match without a user from a set of options. ParseMatchRunOptions fills the
 * options, then RunMatch starts the game data, lays the options over the match settings, builds a
 * GameManager and steps it frame by frame until a frame limit, the end of the match or a lost
 * session stops it. Scripted kicks and incidents enter before the frame's update; observers and
 * the Log functions turn what happened into log lines afterwards. Much of the state is
 * process-wide (settings overrides, observers, output files), so RunMatch sets it before the match
 * is built and clears it after the match is deleted, which lets one process run several matches.
 */
#include "app/MatchRun.h"
#include "stadium/nets/GoalNet.h"
#include "stadium/scoreboard/Scoreboard.h"
#include "platform/gs/GsPng.h"
#include "render/images/RenderTarget.h"
#include "stadium/SkidMarkManager.h"

#include "online/session/OnlineFlow.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/OnlineMatchResult.h"
#include "online/session/OutgameStaticInit.h"
#include "platform/net/EzNet.h"

#include "app/CameraTask.h"
#include "foundation/Controller.h"
#include "platform/pad/Pad.h"
#include "app/GameManager.h"
#include "people/LodModelLimits.h"
#include "people/PlayerModel.h"
#include "people/skinned/SkinnedFrame.h"
#include "render/scene/Volume.h"
#include "app/CameraTask.h"
#include "app/NetworkGameTasks.h"
#include "Network/ControllerServer.h"
#include "Network/NetworkConfig.h"
#include "Network/NetworkGame.h"
#include "gamedata/MatchAdmin.h"
#include "app/Main.h"
#include "render/ResourceTypes.h"
#include "app/MatchSetUp.h"
#include "app/ProgramManager.h"
#include "app/StaticInitialisers.h"
#include "foundation/Clock.h"
#include "foundation/MathUtil.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "gamedata/X5GameSettings.h"
#include "app/MatchTasks.h"
#include "foundation/FileLoad.h"
#include "foundation/TextSystem.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "render/text/FontManager.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiFoulIncident.h"
#include "match/AiGame.h"
#include "match/Pitch.h"
#include "match/RestartConfig.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchDigest.h"
#include "match/MatchQuery.h"
#include "presentation/GameCamera.h"
#include "match/PlayerSelector.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PaShot.h"
#include "matchai/team/openplay/FormationNoise.h"
#include "platform/dma/Dma.h"
#include "platform/gs/GsDisplay.h"
#include "platform/host/HostConfig.h"
#include "render/frame/DmaStream.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "stadium/StadiumRenderNodes.h"
#include "presentation/Paramedics.h"
#include "presentation/CutsceneManager.h"
#include "presentation/ScreenWipes.h"
#include "presentation/hud/HudTriggers.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"
#include "app/SoundTask.h"
#include "foundation/StorableHandlerMaker.h"
#include "sound/GameSfxModule.h"
#include "sound/SamplePackManager.h"
#include "sound/CrowdSound.h"
#include "stadium/crowd/Crowd.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/commentary/CommentaryModule.h"
#include "sound/commentary/SpeechBank.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The text MatchRunUsage hands out. It is kept by hand beside kOptions and the flags
// ParseMatchRunOptions compares itself, so a new option needs its lines here as well as its entry
// there.
const char kUsage[] =
    "usage: matchrun [options]\n"
    "  --disc DIR              the disc's folder (default: the demo disc in the build tree)\n"
    "  --seed N                the word that seeds the match (default 0)\n"
    "  --minutes-per-half N    the match length (default: the match data's)\n"
    "  --cup RULE              what follows a draw after 90 minutes, 1-11 (default 1: the draw stands;\n"
    "                          2 penalties, 4 extra time with golden goal then penalties, 9 one period)\n"
    "  --officials 0|1         without or with the referee and linesmen (default: the match data's)\n"
    "  --mirror 0|1            the other direction of play: each team attacks the other way (default 0)\n"
    "  --formation-noise 0|1   the players' formation noise off or as the tunables say (default 1)\n"
    "  --spot X,Z              where --start places the ball, in metres (x from the kick-off team's end;\n"
    "                          the sign of z gives the side of a corner, goal kick or penalty)\n"
    "  --difficulty 0-3        the computer's difficulty level (default: the match data's)\n"
    "  --weather 0-3           the weather: 0 clear, 1 overcast, 2 rain, 3 snow (default: the match data's)\n"
    "  --replays 0|1           the automatic replays off or on (default: the profile's)\n"
    "  --frames N              stop after N frames (default: when the end of the match is handed over)\n"
    "  --cards 0|1             the referee shows cards or not (default 1)\n"
    "  --injuries 0|1          players may be injured or not (default: the match settings')\n"
    "  --paramedics 0|1        whether the paramedics are ready to carry a player off (default 0)\n"
    "  --kicks FILE            lines \"frame side slot vx vy vz\": that player kicks the ball (frames count\n"
    "                          the engine's updates, not the frames of replays and pauses);\n"
    "                          \"frame save side slot vx vy vz\": he saves it, sending it so;\n"
    "                          \"frame foul side slot fouled score\", \"frame sub side slot squadIndex\"\n"
    "                          \"frame injure side slot\" and \"frame dive side slot\": that incident\n"
    "  --hash FILE             \"frame digest\" every 50 frames of play\n"
    "  --log FILE              the match's log (- for the standard output)\n"
    "  --camera ID             the user's match camera (default: the profile's, 11)\n"
    "  --cameras 0|1           1 (default): the camera states direct the match; 0 keeps the user's camera\n"
    "  --cutscenes 0|1         1: the cut-scenes play (the log shows CUTSCENEPART and CUTSCENEEND lines,\n"
    "                          and CUTSCENEEVENT as a part cheers the crowd or sets off the flashes);\n"
    "                          0 (default): every cut-scene ends at once\n"
    "  --panels 0|1            the profile's in-match panels (1, default: names, bookings and statistics\n"
    "                          come on screen; the log shows PANEL show and PANEL meter lines)\n"
    "  --human SIDE            pad 0 plays for side 0 (home) or 1 (away)\n"
    "  --wipes 0|1             1: the match has its screen wipes (the takers wait while one runs; the log\n"
    "                          shows WIPE and WIPEEND lines); 0 (default): none\n"
    "  --camera-trace FILE     \"frame G S camera x y z rx ry rz focal bx by\" every frame: the game state, the\n"
    "                          camera state, the current camera's place (cm), angles (degrees) and focal length\n"
    "                          (cm), and the ball on screen in pixels (\"off\" outside the picture)\n"
    "  --wav FILE              the match's sound from its frame 0, a frame 960 samples at 48 kHz\n"
    "  --fader NAME=VALUE      sets a sound rack fader after start-up (repeatable)\n"
    "  --start STATE           the state the match starts in: StartOfMatch, KickOff, ThrowIn, FreeKick,\n"
    "                          Corner, GoalKick, Penalty, PenaltyShootout or NormalPlay\n"
    "  --start-team home|away  the team --start gives the state to (the kick-off, the free kick, the penalty)\n"
    "  --draw                  draws every frame of the match through the scene as the game does\n"
    "  --dump-frames DIR       with --draw: the displayed picture as DIR/frame_NNNNNN.png\n"
    "  --dump-every N          with --dump-frames: only every Nth frame (default 1)\n"
    "  --stats                 a table of each match's figures and their means (with --seeds; with\n"
    "                          --log F each match's log is F.N, N its seed)\n"
    "  --seeds A-B             the matches of --stats: one for each seed from A to B\n"
    "  --anim-census           per motion kind, the share of character-frames each clip posed\n"
    "  --lobby-server URL      the match through the online lobby there: login (an unknown user is\n"
    "                          registered), the FOUR room, a challenge, the accept, the set-up; the report\n"
    "                          at the end (log words LOBBYLOGIN, LOBBYMATCH, LOBBYREPORT, LOBBYQUIT)\n"
    "  --lobby-user NAME       the lobby user\n"
    "  --lobby-password-file F the password on F's first line\n"
    "  --lobby-opponent NAME   the member challenged (default robot1)\n"
    "  --lobby-quit-frame N    the match quit (USER-QUIT) at frame N, no report\n"
    "  --net ADDRESS:PORT      a network match over the relay server there (one blank a frame)\n"
    "  --net-password TEXT     the session's password\n"
    "  --net-consoles N        the consoles host migration expects (default: the configuration's)\n"
    "  --net-slots S,...       the game slots played here (0-3 home, 4-7 away); local pad i plays the i-th\n"
    "  --net-user NAME         this console's user name\n"
    "  --net-match-id N        the match's id in the session\n"
    "  --pads FILE             the pads script that feeds the local pads (the game's --pads form; frames\n"
    "                          count from the match's first frame; SELECT on pad 0 opens the user's replay)\n"
    "  --headset IN,OUT        a network match's headset: IN an 8 kHz mono WAV it records (- silence), OUT\n"
    "                          the WAV of what it plays\n"
    "  --headset-script FILE   lines \"frame unplug|plug\": the headset is pulled out and put back\n"
    "  --help                  this text\n";

// The whole text must be digits: strtol's end pointer shows whether something was read and whether
// anything is left. "12" passes; "", "12x" and "-3" fail, and then out is not written. A number
// too large for a long comes back as the largest long, which callers with an upper bound refuse.
bool ParseWhole(const char* text, long* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0) return false;
    *out = value;
    return true;
}

// A whole number from lowest to highest.
bool ParseInRange(const char* text, long lowest, long highest, int* out) {
    // ParseWhole refuses negative numbers, so a range below zero would never match here. The
    // bounds are tested on the long before the cast, so a huge number cannot wrap into the range:
    // with 0 to 3, "3" is stored and "4" leaves out as it was.
    long value = 0;
    if (!ParseWhole(text, &value) || value < lowest || value > highest) return false;
    *out = int(value);
    return true;
}

// The runner's options, each taking one value; new options join this table.
struct Option {
    const char* name;
    // Returns false when the value does not fit, and ParseMatchRunOptions then builds the error
    // from the option's name and the value. The entries capture nothing, which is what lets the
    // lambdas convert to this plain function pointer.
    bool (*apply)(MatchRunOptions& o, const char* value);
};

// Looked up by exact name. Only options with a value belong here: the lookup always takes the next
// argument as the value, so flags such as --draw or --stats are handled before it. Numeric options
// with a default of "leave as is" are told apart in RunMatch by a negative or zero value.
const Option kOptions[] = {
    {"--disc", [](MatchRunOptions& o, const char* v) { o.disc = v; return true; }},
    {"--seed",
     [](MatchRunOptions& o, const char* v) {
         // The seed must fit 32 bits before the cast: 4294967295 is accepted and 4294967296
         // refused, rather than becoming seed 0.
         long n = 0;
         if (!ParseWhole(v, &n) || n > 0xffffffffL) return false;
         o.seed = std::uint32_t(n);
         return true;
     }},
    {"--minutes-per-half", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 1, 45, &o.minutesPerHalf); }},
    {"--cup", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 1, 11, &o.gameEndRule); }},
    {"--officials", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.officials); }},
    {"--mirror", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.mirror); }},
    {"--formation-noise", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.formationNoise); }},
    {"--spot",
     [](MatchRunOptions& o, const char* v) {
         // Reads "X,Z": "30,-20" gives x 30 and z -20. The first number must stop exactly at the
         // comma and the second at the end of the text. strtof also accepts words such as "nan"
         // and "inf", hence the finite test; the spot is stored only once both numbers have
         // passed.
         char* end = nullptr;
         const float x = std::strtof(v, &end);
         if (end == v || *end != ',') return false;
         const char* second = end + 1;
         const float z = std::strtof(second, &end);
         if (end == second || *end != '\0' || !std::isfinite(x) || !std::isfinite(z)) return false;
         o.hasSpot = true;
         o.spotX = x;
         o.spotZ = z;
         return true;
     }},
    {"--difficulty", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 3, &o.difficulty); }},
    {"--weather", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 3, &o.weather); }},
    {"--replays", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.replays); }},
    {"--frames", [](MatchRunOptions& o, const char* v) { return ParseWhole(v, &o.frames); }},
    {"--cards", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.cards); }},
    {"--injuries", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.injuries); }},
    {"--paramedics", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.paramedics); }},
    {"--kicks", [](MatchRunOptions& o, const char* v) { o.kicksFile = v; return true; }},
    {"--hash", [](MatchRunOptions& o, const char* v) { o.hashFile = v; return true; }},
    {"--dump-frames", [](MatchRunOptions& o, const char* v) { o.dumpFramesDir = v; return true; }},
    {"--dump-every",
     [](MatchRunOptions& o, const char* v) {
         // Zero is refused because the value is used as a divisor when frames are picked for
         // dumping.
         long n = 0;
         if (!ParseWhole(v, &n) || n < 1) return false;
         o.dumpEvery = int(n);
         return true;
     }},
    {"--lobby-server", [](MatchRunOptions& o, const char* v) { o.lobbyServer = v; return *v != '\0'; }},
    {"--lobby-user", [](MatchRunOptions& o, const char* v) { o.lobbyUser = v; return *v != '\0'; }},
    {"--lobby-password-file", [](MatchRunOptions& o, const char* v) { o.lobbyPasswordFile = v; return *v != '\0'; }},
    {"--lobby-opponent", [](MatchRunOptions& o, const char* v) { o.lobbyOpponent = v; return *v != '\0'; }},
    {"--lobby-quit-frame", [](MatchRunOptions& o, const char* v) { return ParseWhole(v, &o.lobbyQuitFrame); }},
    {"--net",
     [](MatchRunOptions& o, const char* v) {
         // Splits at the last colon, so the address itself may contain colons: "relay:9000" gives
         // address "relay" and port 9000. A text without a colon, with nothing before it, or with
         // a port outside 1 to 65535 is refused.
         const char* colon = std::strrchr(v, ':');
         long port = 0;
         if (!colon || colon == v || !ParseWhole(colon + 1, &port) || port < 1 || port > 65535) return false;
         o.netAddress.assign(v, colon);
         o.netPort = int(port);
         return true;
     }},
    {"--net-password", [](MatchRunOptions& o, const char* v) { o.netPassword = v; return true; }},
    {"--net-consoles", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 1, 8, &o.netConsoles); }},
    {"--net-slots",
     [](MatchRunOptions& o, const char* v) {
         // Cleared first, so a repeated option replaces the earlier list instead of adding to it.
         o.netSlots.clear();
         std::stringstream list(v);
         std::string item;
         while (std::getline(list, item, ',')) {
             int slot = 0;
             // An empty item fails here too, so "0,,2" is refused. The side test below compares
             // each slot with the first: "0,2" is one side and passes, "1,5" mixes the two and
             // fails. An empty value gives no items and is caught by the last line.
             if (!ParseInRange(item.c_str(), 0, 7, &slot)) return false;
             // One side a console.
             if (!o.netSlots.empty() && (o.netSlots[0] < 4) != (slot < 4)) return false;
             o.netSlots.push_back(slot);
         }
         return !o.netSlots.empty();
     }},
    {"--net-user", [](MatchRunOptions& o, const char* v) { o.netUser = v; return *v != '\0'; }},
    {"--net-match-id", [](MatchRunOptions& o, const char* v) { return ParseWhole(v, &o.netMatchId); }},
    {"--pads", [](MatchRunOptions& o, const char* v) { o.padsFile = v; return true; }},
    {"--headset",
     [](MatchRunOptions& o, const char* v) {
         // The first comma splits the two names, so the input's name cannot hold a comma while the
         // output's may. Both must be present, even when the input is "-".
         const char* comma = std::strchr(v, ',');
         if (comma == nullptr || comma == v || comma[1] == '\0') return false;
         o.headsetIn.assign(v, comma);
         o.headsetOut = comma + 1;
         return true;
     }},
    {"--headset-script", [](MatchRunOptions& o, const char* v) { o.headsetScript = v; return true; }},
    {"--log", [](MatchRunOptions& o, const char* v) { o.logFile = v; return true; }},
    {"--wav", [](MatchRunOptions& o, const char* v) { o.wavFile = v; return true; }},
    {"--camera", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 255, &o.camera); }},
    {"--cameras", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.cameras); }},
    {"--wipes", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.wipes); }},
    {"--cutscenes", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.cutscenes); }},
    {"--panels", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.panels); }},
    {"--human", [](MatchRunOptions& o, const char* v) { return ParseInRange(v, 0, 1, &o.human); }},
    {"--camera-trace", [](MatchRunOptions& o, const char* v) { o.cameraTraceFile = v; return true; }},
    {"--fader",
     [](MatchRunOptions& o, const char* v) {
         // "NAME=0.5" is split at the first equals sign. The pair is added to a list, so the
         // option may be repeated, and the name is only looked up in RunMatch, once the sound
         // interface exists.
         const char* eq = std::strchr(v, '=');
         if (eq == nullptr || eq == v) return false;
         char* end = nullptr;
         const float value = std::strtof(eq + 1, &end);
         if (end == eq + 1 || *end != '\0') return false;
         o.faders.emplace_back(std::string(v, eq), value);
         return true;
     }},
    {"--seeds",
     [](MatchRunOptions& o, const char* v) {
         // "3-7" gives the seeds 3 to 7 and "5-5" a single one. Since a may not exceed b, testing
         // b against 32 bits covers both ends.
         const char* dash = std::strchr(v, '-');
         if (dash == nullptr || dash == v) return false;
         const std::string first(v, dash);
         long a = 0, b = 0;
         if (!ParseWhole(first.c_str(), &a) || !ParseWhole(dash + 1, &b) || a > b || b > 0xffffffffL) return false;
         o.firstSeed = std::uint32_t(a);
         o.lastSeed = std::uint32_t(b);
         return true;
     }},
    {"--start",
     [](MatchRunOptions& o, const char* v) {
         // The name is checked now, but the text itself is stored, since the override RunMatch
         // sets is a string.
         if (SetPieceConfig::StartStateIdOf(v) < 0) return false;
         o.startState = v;
         return true;
     }},
    {"--start-team",
     [](MatchRunOptions& o, const char* v) {
         // The command line takes lower case; the stored override is "Home" or "Away", the form
         // handed on to SetPieceConfig.
         const std::string side = v;
         if (side != "home" && side != "away") return false;
         o.startTeam = side == "home" ? "Home" : "Away";
         return true;
     }},
};

// The scripted kick: a shot of the player, struck with the scripted
// velocity instead of a planned one.
class ScriptedKick : public PaShot {
public:
    // Adds nothing to the shot: Kick supplies the speed, the aim and the target that a planned
    // shot would have worked out.
    explicit ScriptedKick(AiCharacter* owner) : PaShot(owner) {}
};

// The scripted save: a keeper's save touching the ball on.
class ScriptedSave : public PaOneTime {
public:
    // The class id is replaced after the base constructor has run, so code that asks for the
    // action's class sees a keeper's save and not a plain one-time touch.
    explicit ScriptedSave(AiCharacter* owner) : PaOneTime(owner) { SetClass(AiClassId::PAKEEPERSAVE); }
};

// A foul the referee rates as scripted; the rest of its judgement (the
// card from the rating, advantage, the restart) is the match engine's.
class ScriptedFoul : public AiFoulIncident {
public:
    // The base is built with a zero score, and the rating is held apart until Assess is called.
    // The victim comes first and the offender second, the reverse of the order in the script line.
    ScriptedFoul(AiPlayer* victim, AiPlayer* offender, float rating)
        : AiFoulIncident(victim, offender, 0, 0.0f), m_Rating(rating) {}
    // Replaces the engine's own rating with the scripted one. The incident is dropped when either
    // player is no longer there; otherwise the score is set before kGoOn, so whatever judges it
    // afterwards reads the scripted value.
    int Assess() override {
        if (otherPlayer == nullptr || incidentPlayer == nullptr) return kDrop;
        score = m_Rating;
        return kGoOn;
    }

private:
    float m_Rating;
};

// The scripted line's player; null (with a line) when the side has none.
AiPlayer* ScriptedPlayer(long frame, int side, int slot) {
    // The side is tested before it indexes teams, and the slot before it indexes players;
    // ReadMatchRunKicks only refuses a negative slot, so the upper bound is checked here, against
    // the team as it is at that moment. A line that names nobody is reported and the match goes
    // on.
    AiGame* game = gAiGame;
    AiTeam* team = game != nullptr && side >= 0 && side <= 1 ? game->teams[side] : nullptr;
    if (team == nullptr || slot < 0 || slot >= team->players.size()) {
        kvoPrintf("matchrun: frame %ld: side %d has no player %d\n", frame, side, slot);
        return nullptr;
    }
    return team->players[slot];
}

// Raises one scripted incident for a player that Kick has already looked up. Kick and Save are
// listed at the end only to cover the enumeration, because Kick handles those two itself and does
// not send them here.
void RaiseIncident(const MatchRunKick& k, AiPlayer* player) {
    switch (k.kind) {
    // The line's side and slot name the offender, and its fourth number is a slot of the other
    // team: side 0 looks for the victim in side 1. With no such victim the line is only reported,
    // and no foul is made.
    case MatchRunKick::Foul:
        if (AiPlayer* victim = ScriptedPlayer(k.frame, 1 - k.side, k.other)) new ScriptedFoul(victim, player, k.score);
        break;
    case MatchRunKick::Substitution: {
        // The two players are named differently: the one going off by his slot on the pitch, the
        // one coming on by his index in the team manager's squad. Both are turned into player ids
        // for the request. A squad index without a player and a refused request give the same
        // message.
        TeamManager& manager = gMatchManager.GetTeamManager(k.side);
        const StaticPlayerData* on = manager.GetPlayer(k.other, false);
        if (on == nullptr || manager.RequestSubstitution(short(player->id), short(on->m_PlayerId), SUBSTITUTION_USER) == 0)
            kvoPrintf("matchrun: frame %ld: side %d cannot bring on squad player %d\n", k.frame, k.side, k.other);
        break;
    }
    case MatchRunKick::Injury:
        player->team->InjurePlayer(player);
        break;
    case MatchRunKick::Dive:
        // The action the possessor's dive option starts.
        if (AiObject* made = AiClassRegistry::Create(AiClassId::PADELIBERATEDIVE, player);
            IsA(made, AiClassId::PLAYERACTION) != 0) {
            // The reference is held across Start so that the action cannot be freed while it is
            // still starting; after Release this code must not touch it. An object of another
            // class than a player action is deleted instead, as nobody else has taken it.
            auto* dive = static_cast<AiPlayerAction*>(made);
            dive->AddRef();
            dive->Start();
            dive->Release();
        } else {
            delete made;
        }
        break;
    case MatchRunKick::Kick:
    case MatchRunKick::Save:
        break;
    }
}

// The player kicks the ball from where it lies, or the scripted incident
// is raised.
void Kick(const MatchRunKick& k) {
    // Applies one script line to the running match. Incidents go to RaiseIncident; a kick or a
    // save launches the ball from its present place, however far away the player stands. Without a
    // game, a ball or the named player the line has no effect, and it is not tried again, because
    // RunMatch has already moved past it.
    AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) return;
    AiPlayer* player = ScriptedPlayer(k.frame, k.side, k.slot);
    if (player == nullptr) return;
    if (k.kind != MatchRunKick::Kick && k.kind != MatchRunKick::Save) {
        RaiseIncident(k, player);
        return;
    }
    // Script velocities are written as if the side attacked towards positive x. Both x and z are
    // multiplied by the direction, which is a half turn and not a mirror image: for a team
    // attacking the other way, 20 along and 3 across become -20 and -3, so a ball to the player's
    // left stays to his left.
    AiTeam* team = player->team;
    // The team attacks away from the end it defends.
    const float attack = -team->GetEndSign();
    BallLaunch launch;
    game->ball->body.MakeLaunch(launch, Vec4{k.vx * attack, k.vy, k.vz * attack, 0.0f});
    // Set after MakeLaunch has filled the launch, so that the ball starts in the air state
    // whatever velocity the script gave.
    launch.m_BodyState = BallPhysics::kAirborne;
    PaOneTime* action = k.kind == MatchRunKick::Save ? static_cast<PaOneTime*>(new ScriptedSave(player))
                                                     : new ScriptedKick(player);
    // Keeps the action alive through the launch and, for a kick, through the shot's own calls
    // afterwards. The matching Release is the last line, and the action must not be used past it.
    action->AddRef();
    // Aimed where the kick's line meets the goal line it heads for.
    const Vec4 from = game->ball->body.m_Position;
    const float vx = k.vx * attack;
    const float vz = k.vz * attack;
    // With no speed along the pitch the line never meets a goal line and the division would fail,
    // so the aim point is left as the action was built.
    if (vx != 0.0f) {
        // The goal line is half the pitch length from the centre, on the side the ball flies to.
        // On a 105 m pitch a ball at x 32.5, z 4 with velocity 20 and 3 has 20 m to go, so it is
        // aimed at x 52.5, z 4 + 3 * 20 / 20 = 7.
        const float lineX = (vx > 0.0f ? 1.0f : -1.0f) * 0.5f * (Pitch::Instance() ? Pitch::Instance()->length : 105.0f);
        action->aimPoint = Vec4{lineX, 0.0f, from.z + vz * (lineX - from.x) / vx, 1.0f};
    }
    // A shot: every pad may take any player again.
    PlayerSelector::OnBallPlayed();
    game->ball->Launch(action, launch);
    if (k.kind == MatchRunKick::Kick) {
        // The shot is told and judged as any shot is.
        auto* shot = static_cast<ScriptedKick*>(action);
        // The script's own components serve here, since turning the direction does not change the
        // length. Speed and target are set before the two calls below, which take the shot as it
        // then stands; a scripted save skips all of this.
        shot->speed = std::sqrt(k.vx * k.vx + k.vy * k.vy + k.vz * k.vz);
        shot->launchTarget = action->aimPoint;
        shot->AfterLaunch();
        shot->RecordQuality();
    }
    action->Release();
}

// The local pads as the game's start-up opens them, and each frame's read
// (a network run with a pads script: its pads go to the serving console).
void PollScriptedPads() {
    // The opening is done once per process and the controllers are static, so later matches in the
    // same process find them ready and only read them. The tables are built before InitControllers
    // is given them.
    static bool s_Open = false;
    if (!s_Open) {
        BuildDefaultPadTables();
        kvoMtapInit();
        InitControllers(gController.m_ParseTables, AttachLocalPad, DetachLocalPad, SetLocalPadType);
        // The controllers open their ports once the pad library is up; they
        // stay for the process, as the game's do.
        static PadController s_Pads[8] = {PadController(0), PadController(1), PadController(2), PadController(3),
                                          PadController(4), PadController(5), PadController(6), PadController(7)};
        for (PadController& pad : s_Pads) {
            UnregisterController(&pad);
            RegisterController(&pad);
        }
        s_Open = true;
    }
    UpdateAllControllers();
}

// One line of the camera trace: the game state, the camera state, the
// current camera and the ball in pixels through its lens.
void TraceCamera(std::FILE* out, long frame, const GameManager& match) {
    // Each part may be absent: without a camera task or behaviour set the camera state is written
    // as -1, and without a current camera the line ends in "none". A reader of the trace must
    // therefore expect lines with fewer fields.
    const CameraTask* cameras = match.GetCameraTask();
    const GameCamera* current = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    const CameraBehaviourSet* behaviours = cameras != nullptr ? cameras->GetBehaviourSet() : nullptr;
    std::fprintf(out, "frame %ld %u %d ", frame, unsigned(match.GetState()),
                 behaviours != nullptr ? behaviours->GetCurrentState() : -1);
    if (current == nullptr) {
        std::fputs("none\n", out);
        return;
    }
    const Camera& lens = current->camera;
    // The match engine measures in metres and the cameras in centimetres, so the ball is scaled by
    // 100 before it goes through the lens: 52.5 m becomes 5250. When WorldToScreen fails, the
    // pixels are not used and "off" is written.
    const Vec4 metres = MatchQuery::GetBallPosition();
    float bx = 0.0f, by = 0.0f;
    const bool seen = lens.WorldToScreen(Vec4{metres.x * 100.0f, metres.y * 100.0f, metres.z * 100.0f, 1.0f}, &bx, &by);
    std::fprintf(out, "%d %.0f %.0f %.0f %.2f %.2f %.2f %.3f ", current->id, lens.position.x, lens.position.y,
                 lens.position.z, lens.m_Angles.x, lens.m_Angles.y, lens.m_Angles.z, lens.m_FocalLength);
    if (seen)
        std::fprintf(out, "%.0f %.0f\n", bx, by);
    else
        std::fputs("off\n", out);
}

// The camera state and camera last written to the log.
struct CameraShown {
    // A state or camera that does not exist is reported as -1, so the start value -2 makes the
    // first call write a line even when there is nothing to show yet.
    int state = -2;
    int camera = -2;
};

// "CAMERA state S camera ID modes P Q R" whenever the camera state or the
// camera shown changes.
void LogCameraChange(MatchLog& log, const GameManager& match, CameraShown& last) {
    const CameraTask* cameras = match.GetCameraTask();
    if (cameras == nullptr) return;
    const GameCamera* current = cameras->GetCurrentCamera();
    const CameraBehaviourSet* behaviours = cameras->GetBehaviourSet();
    const int state = behaviours != nullptr ? behaviours->GetCurrentState() : -1;
    const int id = current != nullptr ? current->id : -1;
    // Only the camera state and the camera's id are compared. A change of modes on the same camera
    // writes no line by itself; the modes are those in force when one of the two changed. A camera
    // without a rig shows the default settings.
    if (state == last.state && id == last.camera) return;
    last.state = state;
    last.camera = id;
    CameraSettings modes;
    if (current != nullptr && current->rig != nullptr) modes = current->rig->m_Settings;
    log.Write("CAMERA", "state %d camera %d modes %d %d %d", state, id, modes.positionMode, modes.panMode,
              modes.focalMode);
}

}  // namespace

namespace {

// With --draw and --log: every 50 frames of play what the people's budget
// drew (in view, per level, and shadows only), and on each dumped frame
// where each person drawn stands on the screen (his view box projected).
void LogPeopleDrawn(MatchLog& log, const GameManager& match, const MatchRunOptions& options) {
    // This test holds for the whole function, so the PERSON lines further down need a frame that
    // is a multiple of 50 as well as of the dump interval: with --dump-every 20 they come at
    // frames 100, 200, 300.
    if (match.GetState() != GAMESTATE_PLAY || log.m_Frame % 50 != 0) return;
    const std::vector<PlayerModel*>& drawn = LastDrawnLodModels();
    log.Write("PEOPLE", "drawn %d levels %d %d %d %d shadows %d", int(drawn.size()), GetLodModelCount(0),
              GetLodModelCount(1), GetLodModelCount(2), GetLodModelCount(3), LastShadowOnlyLodModels());
    // Guards the modulo below against an interval of zero or less, which counts as every frame.
    const int every = options.dumpEvery > 0 ? options.dumpEvery : 1;
    const CameraTask* cameras = match.GetCameraTask();
    const GameCamera* current = cameras ? cameras->GetCurrentCamera() : nullptr;
    if (options.dumpFramesDir.empty() || log.m_Frame % every != 0 || current == nullptr) return;
    for (const PlayerModel* model : drawn) {
        if (model->m_pView == nullptr) continue;
        // The box starts inside out, so the first projected point sets all four edges. Points that
        // do not project are skipped, so someone partly outside the picture gets a box of his
        // remaining points; if none projected, x0 is still above x1 and the person is left out.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Vec4& p : model->m_pView->m_Points) {
            const Matrix44& w = model->m_WorldMatrix;
            // The matrix is applied to row vectors: the rows 0 to 2 are the axes and row 3 the
            // position, which brings the box's corner from the model's space to the world.
            const Vec4 at{p.x * w.m[0][0] + p.y * w.m[1][0] + p.z * w.m[2][0] + w.m[3][0],
                          p.x * w.m[0][1] + p.y * w.m[1][1] + p.z * w.m[2][1] + w.m[3][1],
                          p.x * w.m[0][2] + p.y * w.m[1][2] + p.z * w.m[2][2] + w.m[3][2], 1.0f};
            float sx = 0.0f, sy = 0.0f;
            if (!current->camera.WorldToScreen(at, &sx, &sy)) continue;
            x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
        }
        if (x0 > x1) continue;
        log.Write("PERSON", "kind %d level %d box %d %d %d %d", model->m_Kind, model->m_DrawnLevel, int(x0), int(y0),
                  int(x1), int(y1));
    }
}

// The display, the packet heaps, the programs and the texture memory as the
// game's start-up makes them, and the frame dump.
// The frame a ball meets a goal net after a frame without: the net, the
// node hit and how far the cloth is pushed from rest (centimetres).
void LogNetContacts(MatchLog& log) {
    // What was seen at the last call, one entry per net. A contact is the hit count changing
    // between two calls, and a line is written only when the frame before had none: counts of 0,
    // 1, 2, 2, 3 give lines at 1 and 3, not at 2. The arrays outlive a match, which is why the
    // net's address is remembered too.
    static const GoalNetCloth* s_Nets[GoalNetList::kNets] = {};
    static int s_Hits[GoalNetList::kNets] = {};
    static bool s_Touching[GoalNetList::kNets] = {};
    for (int i = 0; i < GoalNetList::kNets; ++i) {
        const GoalNetCloth* net = GoalNetList::Get(i);
        const int hits = net ? net->m_Hits : 0;
        // A lower count shows a new start even when a later match's net happens to lie at the same
        // address. The present count becomes the base without a line, so the first call for a net
        // is silent.
        if (net != s_Nets[i] || hits < s_Hits[i]) {
            // Another match's net: its count starts afresh.
            s_Nets[i] = net;
            s_Hits[i] = hits;
            s_Touching[i] = false;
            continue;
        }
        const bool touching = hits != s_Hits[i];
        if (touching && !s_Touching[i] && net != nullptr) {
            const Vec4 ball = gAiGame && gAiGame->ball ? gAiGame->ball->GetPosition() : Vec4{0, 0, 0, 1};
            log.Write("NET", "net %d bulge %.0f ball %.0f %.0f %.0f", i, double(net->LargestDisplacement()),
                      double(ball.x * 100.0f), double(ball.y * 100.0f), double(ball.z * 100.0f));
        }
        // Stored whether or not a line was written; otherwise a long contact would look new on
        // each frame, or an ended one would hide the next.
        s_Hits[i] = hits;
        s_Touching[i] = touching;
    }
}

// Makes what a drawn run needs before its match exists. The view object is constructed once per
// process, while the rest is made anew for each drawn run. Order matters: the texture memory is
// laid out from the view's figures, so the display mode and the main layer must come first.
void SetUpMatchDrawing(const MatchRunOptions& options) {
    static bool s_Done = false;
    if (!s_Done) {
        View::ConstructInstance();
        s_Done = true;
    }
    View& view = View::m_instance;
    ResetGraphicsDevices(gDmaChannels);
    view.SetDisplayMode(512, 512, 512, 512, 3, 0, 0x30, 2, 0, 1, 0);
    view.CreateMainLayer();
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
    VuMicrocodeManager::Initialise();
    if (!VuMicrocodeManager::HasResidencyCaches()) VuMicrocodeManager::CreateResidencyCaches();
    // Rounds the video memory in use up to whole pages of 8192 bytes, so textures start on a page
    // of their own: 1,000,000 becomes 1,007,616, and an exact multiple stays as it is.
    TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
    TexManager::InitStreamingLayout();
    // Pictures queued in one batch (the match's scenery, flags and sky as it
    // loads) go to video memory from the VIF1 interrupt at the batch's marker.
    TexManager::InstallUploadInterrupt();
    kvoGsSetFrameDump(options.dumpFramesDir, options.dumpEvery);
    kvoGsStartDisplay();
    // The chunk files' loaders and the people's skinned managers, as the
    // game's start-up makes them.
    CreateResourceRegistries();
    RegisterChunkHandlers();
    // Paired with SkinnedManagers::Destroy at the end of RunMatch, which is called for drawn runs
    // only.
    SkinnedManagers::Create();
    // The fonts and the game text the in-match panels draw with.
    FontManager::m_fm.SetGameVersion(X5GameSettings::m_GameVersion);
    FontManager::m_fm.LoadMenuFonts();
    FontManager::m_fm.LoadPlayerFonts();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    // The text is loaded by the first drawn run and kept for the process. After a failed load the
    // pointer stays null, so the text system is not set up and the next drawn run tries again.
    static char* s_pText = nullptr;
    if (s_pText == nullptr) {
        std::uint32_t size = 0;
        s_pText = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
        if (s_pText != nullptr) InitialiseTextSystem(TEXT_SYSTEM_TABLE, s_pText, size);
    }
}

// With --draw and --log, on each dumped frame: every in-match panel drawn
// with its box, the score bar's line with the score and clock it showed.
void LogHudDrawn(MatchLog& log, const MatchRunOptions& options) {
    // Picks frames by the match's own frame number, with an interval below one counted as one.
    // Without a dump folder there is no picture to compare the boxes with, so no lines are
    // written.
    const int every = options.dumpEvery > 0 ? options.dumpEvery : 1;
    if (options.dumpFramesDir.empty() || log.m_Frame % every != 0) return;
    const OsdTask::HudShown& shown = OsdTask::LastHudShown();
    for (const OsdTask::HudShown::Panel& p : shown.panels) {
        if (std::strcmp(p.name, "ScoreBarPanel") == 0)
            log.Write("PANEL", "%s box %d %d %d %d score %s clock %s", p.name, p.x0, p.y0, p.x1, p.y1, shown.score,
                      shown.clock);
        else
            log.Write("PANEL", "%s box %d %d %d %d", p.name, p.x0, p.y0, p.x1, p.y1);
    }
    for (const OsdTask::HudShown::Panel& p : shown.pads)
        log.Write("PAD", "box %d %d %d %d %s", p.x0, p.y0, p.x1, p.y1, p.name);
}

// With --draw --dump-frames, on each dumped frame whose picture drew the
// scoreboard's screen: the scoreboard's picture as
// DIR/scoreboard_NNNNNN.png beside the frame.
void DumpScoreboardPicture(const MatchRunOptions& options) {
    if (options.dumpFramesDir.empty()) return;
    // Chosen by the count of vertical blanks, which also numbers the file, and not by the match
    // frame that LogHudDrawn uses.
    const std::uint64_t blank = kvoVBlankCount();
    if (options.dumpEvery > 1 && blank % std::uint64_t(options.dumpEvery) != 0) return;
    const Scoreboard* board = Scoreboard::Instance();
    // The board must have been drawn in the newest frame sent; an older drawing may since have
    // been overwritten in video memory, so it is passed over.
    const RenderTarget* target = board != nullptr ? board->m_pTarget : nullptr;
    if (target == nullptr || board->m_DrawnAt == RenderTarget::kNone ||
        board->m_DrawnFrame + 1 != View::m_instance.m_FramesSent)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "/scoreboard_%06llu.png", static_cast<unsigned long long>(blank));
    // The buffer width is given in units of 64 pixels, and a target narrower than that would come
    // out as 0, hence the lower limit of 1.
    kvoGsDumpVram(options.dumpFramesDir + name, board->m_DrawnAt / 256, std::max(1u, target->m_Width / 64),
                  target->m_PixelFormat, 0, 0, int(target->m_Width), int(target->m_Height));
}

}  // namespace

// Brings up the game's services and data once, before any match is set up. RunMatch calls it
// unless keepMatchSetUp says that the caller has already done so. It returns false only when the
// disc's pack files cannot be opened.
bool StartUpMatchData(const MatchRunOptions& options) {
    RunStaticInitialisers();
    // The stadium's render node kinds, as the game's start-up registers them.
    RegisterStadiumRenderNodes();
    // A folder given by option wins. Otherwise the host's own folder is used if it exists, and if
    // not, "disc" two levels up: from build/tools/disc the two parents lead to build, giving
    // build/disc. If that does not exist either, the folder stays as it was and opening the packs
    // reports it.
    HostConfig& host = GetHostConfig();
    // The runner lives in the build's tools folder, beside the disc's.
    if (!options.disc.empty())
        host.discDir = options.disc;
    else if (const auto beside = std::filesystem::path(host.discDir).parent_path().parent_path() / "disc";
             !std::filesystem::exists(host.discDir) && std::filesystem::exists(beside))
        host.discDir = beside.string();
    host.hostDir = host.discDir;
    host.headless = true;
    // Blanks are stepped by the program instead of by a timer, so the pace of a run does not
    // depend on the speed of the machine. The hook is set along with it, before the first pack is
    // opened.
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    kvoSetVBlankStepHook(&PackFinishPendingReads);
    InitMemory();
    IopPackModuleRegister();
    IopStreamModuleRegister();
    IopSoundDriverRegister();
    // The IOP modules are registered above because this call is given the functions that load
    // them. The pack is opened only if the file system came up, and a negative result from either
    // ends the start-up.
    if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1",
                           LoadBaseIopModules, LoadStreamIopModules) < 0 ||
        OpenPackFile("\\KOBROOT\\pack_ee.pak") < 0) {
        std::fprintf(stderr, "matchrun: the disc %s cannot be read\n", host.discDir.c_str());
        return false;
    }
    SetIopPackFile("\\KOBROOT\\pack_iop.pak");
    X5GameSettings::SetLanguageAndEdition(0, 0);
    // Must come before RunMatch reads the profile: the default teams, and the camera and replay
    // settings for which no option was given, are taken from what is set here.
    X5GameSettings::m_UserProfile.SetDefaults();
    LoadFormationsWeightingsRewardsAndCheats();
    InstallSoundLinks();
    // A second run in the process rebooted the IOP above: the running sound
    // system starts its driver again.
    RestartSoundSystemAfterIopReboot();
    gStatsDatabase.Initialise();
    gStatsDatabase.LoadDataForOutgame();
    return true;
}

const char* MatchRunUsage() { return kUsage; }

namespace {
// The sound system's messages and set changes go to the log as they happen.
std::FILE* s_pSoundLog = nullptr;

// Update messages are left out, so the log keeps only the other messages. Like the observers below
// it tests the file first, since the pointer is null whenever no log is open.
void LogSoundMessage(int code) {
    if (s_pSoundLog && code != Sound::kUpdate) std::fprintf(s_pSoundLog, "SOUND message %d\n", code);
}

void LogSoundEffect(int effect, int voice) {
    if (s_pSoundLog) std::fprintf(s_pSoundLog, "SFX effect %d voice %d\n", effect, voice);
}

void LogWhistle(int blasts) {
    if (s_pSoundLog) std::fprintf(s_pSoundLog, "WHISTLE blasts %d\n", blasts);
}

MatchLog* s_pCrowdSoundLog = nullptr;
// The match log the wipes' lines go to.
MatchLog* s_pWipeLog = nullptr;

// A fan in the stands starts anything but a general animation.
void LogCrowdPlay(int side, int figure, int category, int group) {
    // The group is written counting from one, so group 0 appears as 1.
    if (s_pWipeLog != nullptr) s_pWipeLog->Write("CROWDPLAY", "side %d figure %d category %d group %d", side, figure, category, group + 1);
}

// The match log is preferred because its lines carry the frame and match time. Before the match
// exists SetMatchSoundLog is given no match log, and the line goes to the file bare. LogChant and
// LogWalla choose in the same way.
void LogCrowdReaction(int side, int reaction, const char* category) {
    if (s_pCrowdSoundLog) s_pCrowdSoundLog->Write("CROWDSND", "side %d reaction %d category %s", side, reaction, category ? category : "");
    else if (s_pSoundLog) std::fprintf(s_pSoundLog, "CROWDSND side %d reaction %d category %s\n", side, reaction, category ? category : "");
}

// A null or an empty group name is written as "-", so the line keeps its number of fields.
void LogChant(int side, const char* group) {
    if (s_pCrowdSoundLog) s_pCrowdSoundLog->Write("CHANT", "side %d group %s", side, group && *group ? group : "-");
    else if (s_pSoundLog) std::fprintf(s_pSoundLog, "CHANT side %d group %s\n", side, group && *group ? group : "-");
}

void LogWalla(int side, int mood) {
    if (s_pCrowdSoundLog) s_pCrowdSoundLog->Write("WALLA", "side %d mood %d", side, mood);
    else if (s_pSoundLog) std::fprintf(s_pSoundLog, "WALLA side %d mood %d\n", side, mood);
}

void LogCommentaryMade(const CommentaryModule& module) {
    if (s_pSoundLog)
        std::fprintf(s_pSoundLog, "SOUND commentary %s size %u error %d\n", module.GetLanguage(),
                     unsigned(module.Speech().m_LoadedSize), int(SpeechErrorCode));
}

// The rule stays "-" when the entry has a negative one. A group id other than zero makes a "group"
// line; zero means the line belongs to no numbered group, and the player the bank finds for it is
// written instead.
void LogCommentaryLine(const SpeechLine* line, const SpeechQueueEntry& entry) {
    SpeechBank* bank = SpeechBank::Get();
    if (!s_pSoundLog || !bank || !line) return;
    char rule[16] = "-";
    if (entry.rule >= 0) std::snprintf(rule, sizeof rule, "%d", int(entry.rule));
    if (const int group = bank->IdOf(entry.group))
        std::fprintf(s_pSoundLog, "SAY group %d sample %d rule %s \"%s\"\n", group, int(line->sampleId), rule,
                     bank->TextOf(line).c_str());
    else
        std::fprintf(s_pSoundLog, "SAY name %d sample %d rule %s \"%s\"\n", bank->PlayerOf(line), int(line->sampleId),
                     rule, bank->TextOf(line).c_str());
}

void LogSoundSet(int mode, int packs, bool busy) {
    if (s_pSoundLog) std::fprintf(s_pSoundLog, "SOUND set %s packs %d busy %d\n", SoundGameModeName(mode), packs, busy ? 1 : 0);
}
}  // namespace

// Switches all the sound observers on, or off when log is null; matchLog counts only together with
// a log. RunMatch calls it twice: first without a match log, to catch the sound system's messages
// while the match is being built, then with the match's own log once that exists. The caller keeps
// ownership of the file and must clear the observers before closing it.
void SetMatchSoundLog(std::FILE* log, MatchLog* matchLog) {
    s_pSoundLog = log;
    s_pCrowdSoundLog = log ? matchLog : nullptr;
    // Observers left as constructed call nothing, so installing them below is also what removes
    // the earlier ones.
    GameSfx::Observer observer;
    CrowdSound::Observer crowdObserver;
    if (log) {
        observer.effect = &LogSoundEffect;
        observer.whistle = &LogWhistle;
        crowdObserver.reaction = &LogCrowdReaction;
        crowdObserver.chant = &LogChant;
        crowdObserver.walla = &LogWalla;
    }
    SoundRack::Instance().SetMessageObserver(log ? &LogSoundMessage : nullptr);
    SamplePackManager::SetSetObserver(log ? &LogSoundSet : nullptr);
    GameSfx::SetObserver(observer);
    CommentaryModule::SetMadeObserver(log ? &LogCommentaryMade : nullptr);
    SpeechBank::SetLineObserver(log ? &LogCommentaryLine : nullptr);
    CrowdSound::SetObserver(crowdObserver);
}

// Returns false both for an error and for --help, and only the error text tells them apart: it is
// empty for help. Options read before a bad one stay applied. A later use of an option normally
// replaces an earlier one, while --fader adds to its list.
bool ParseMatchRunOptions(int argc, char** argv, MatchRunOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        if (std::strcmp(name, "--help") == 0) {
            *error = "";
            return false;
        }
        if (std::strcmp(name, "--stats") == 0) {
            options->stats = true;
            continue;
        }
        if (std::strcmp(name, "--anim-census") == 0) {
            options->animCensus = true;
            continue;
        }
        if (std::strcmp(name, "--draw") == 0) {
            options->draw = true;
            continue;
        }
        const Option* option = nullptr;
        for (const Option& o : kOptions)
            if (std::strcmp(o.name, name) == 0) option = &o;
        if (option == nullptr) {
            *error = std::string("unknown option \"") + name + "\"";
            return false;
        }
        if (i + 1 >= argc) {
            *error = std::string("option ") + name + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like, so "--log --draw" names a log file
        // "--draw" and does not turn drawing on.
        const char* value = argv[++i];
        if (!option->apply(*options, value)) {
            *error = std::string("option ") + name + " cannot take \"" + value + "\"";
            return false;
        }
    }
    return true;
}

// Reads the script into kicks in the file's order without sorting. Blank lines and lines starting
// with "#" are skipped but counted, so an error names the line as an editor shows it. On an error
// the lines already read stay in kicks.
bool ReadMatchRunKicks(const std::string& text, std::vector<MatchRunKick>* kicks, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        MatchRunKick k{};
        std::string word, rest;
        // The second field decides the form: a known word is an incident, anything else must be
        // the side of a plain kick. "120 0 9 20 3 1" is frame 120, side 0, slot 9 and the velocity
        // 20, 3, 1; "300 foul 0 4 7 50" is a foul by slot 4 on the other side's slot 7 with a
        // rating of 50.
        bool read = static_cast<bool>(fields >> k.frame >> word);
        if (read && word == "foul") {
            k.kind = MatchRunKick::Foul;
            read = static_cast<bool>(fields >> k.side >> k.slot >> k.other >> k.score) && k.other >= 0;
        } else if (read && word == "sub") {
            k.kind = MatchRunKick::Substitution;
            read = static_cast<bool>(fields >> k.side >> k.slot >> k.other) && k.other >= 0;
        } else if (read && word == "save") {
            k.kind = MatchRunKick::Save;
            read = static_cast<bool>(fields >> k.side >> k.slot >> k.vx >> k.vy >> k.vz);
        } else if (read && (word == "injure" || word == "dive")) {
            k.kind = word == "dive" ? MatchRunKick::Dive : MatchRunKick::Injury;
            read = static_cast<bool>(fields >> k.side >> k.slot);
        } else if (read) {
            // The word was already taken from the line, so the side is read out of it again. The
            // second read must find nothing, which refuses a word such as "0x".
            std::istringstream side(word);
            read = (side >> k.side) && !(side >> rest) && (fields >> k.slot >> k.vx >> k.vy >> k.vz);
        }
        // Checks that hold for every form: nothing may follow the last field, and the side must be
        // 0 or 1. A slot beyond the team is not noticed here but by ScriptedPlayer when the line's
        // turn comes.
        if (!read || (fields >> rest) || k.frame < 0 || k.side < 0 || k.side > 1 || k.slot < 0) {
            *error = "line " + std::to_string(number) + " is not a kick \"frame side slot vx vy vz\" or an incident";
            return false;
        }
        kicks->push_back(k);
    }
    return true;
}

namespace {

// The lobby's half of a lobby match: online, logged in, in the FOUR room,
// our challenge accepted, the match created and set up from the lobby's
// data (its halves, teams and formations). False, with a line, on failure.
bool StartLobbyMatch(const MatchRunOptions& options) {
    // Only the first line counts. The file is read as binary, so a carriage return from a Windows
    // text file would stay on the password; it is taken off below.
    std::ifstream file(options.lobbyPasswordFile, std::ios::binary);
    std::string password;
    if (!file || !std::getline(file, password)) {
        std::fprintf(stderr, "matchrun: %s cannot be read\n", options.lobbyPasswordFile.c_str());
        return false;
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (options.lobbyUser.empty()) {
        std::fprintf(stderr, "matchrun: --lobby-server needs --lobby-user\n");
        return false;
    }
    if (!ConfigureLobby(options.lobbyServer, "")) {
        std::fprintf(stderr, "matchrun: %s is no lobby server (http://HOST)\n", options.lobbyServer.c_str());
        return false;
    }
    kvoEzNetRegisterModules();
    OutgameStaticInit();
    // The login is tried only over a working link; -1 stands for no attempt and is printed as "no
    // link". From here on a failure must go offline again before returning.
    const int link = OnlineFlow::GoOnline(nullptr);
    const int login = link == 0 ? OnlineFlow::Login(options.lobbyUser.c_str(), password.c_str()) : -1;
    std::printf("LOBBYLOGIN user %s link %d login %d (%s)\n", options.lobbyUser.c_str(), link, login,
                login >= 0 ? OnlineFlow::LoginResultName(login) : "no link");
    if (login != 0) {
        OnlineFlow::GoOffline();
        return false;
    }
    KOBLobby::MatchSettings settings;
    settings.SetLength(KOBLobby::FOUR);
    settings.SetETFormat(KOBLobby::NOEXTRATIME);
    settings.SetPenalties(KOBLobby::false_);
    // Each step runs only if the one before succeeded, with -1 standing for no member or no
    // answer. A failure anywhere thus falls through to the LOBBYMATCH line, which prints the
    // flow's last error in place of "ok".
    const bool joined = OnlineFlow::JoinPublicRoom(settings, gMatchData.m_HomeTeam.m_TeamId);
    const std::int64_t opponent = joined ? OnlineFlow::MemberId(options.lobbyOpponent) : -1;
    const bool challenged = opponent >= 0 && OnlineFlow::Challenge(opponent);
    const std::int64_t accepted = challenged ? OnlineFlow::WaitForAccept(30) : -1;
    const bool created = accepted >= 0 && OnlineFlow::OnChallengeAccepted(accepted);
    const bool started = created && OnlineFlow::StartMatch(30);
    std::printf("LOBBYMATCH %s match %lld room %lld opponent %s half %d\n",
                started ? "ok" : OnlineFlow::LastError().c_str(), static_cast<long long>(OnlineMatchData::m_MatchId),
                static_cast<long long>(OnlineMatchData::m_RoomId), options.lobbyOpponent.c_str(),
                int(gMatchData.m_MinutesPerHalf));
    std::fflush(stdout);
    // Undone only as far as it got: the room is left if it was joined, then the link is dropped.
    // After a success the connection stays open, and RunMatch closes it when the match is over.
    if (!started) {
        if (joined) OnlineFlow::Leave();
        OnlineFlow::GoOffline();
    }
    return started;
}

}  // namespace

// Plays one match from start to finish. It returns 0 when the match was run, 1 when the game data
// or the lobby could not be brought up, and 2 when a script or output file cannot be used. The
// result says nothing about the score; a caller that wants figures passes a listener.
int RunMatch(const MatchRunOptions& options) {
    std::vector<MatchRunKick> kicks;
    if (!options.kicksFile.empty()) {
        std::ifstream file(options.kicksFile);
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!file || !ReadMatchRunKicks(text.str(), &kicks, &error)) {
            std::fprintf(stderr, "matchrun: %s: %s\n", options.kicksFile.c_str(),
                         file ? error.c_str() : "cannot be read");
            return 2;
        }
    }
    // The output files are opened before anything is started, so a wrong path ends the run at
    // once. Each later failure here closes the files that were opened before it.
    std::FILE* hash = nullptr;
    if (!options.hashFile.empty() && (hash = std::fopen(options.hashFile.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "matchrun: %s cannot be written\n", options.hashFile.c_str());
        return 2;
    }
    std::FILE* trace = nullptr;
    if (!options.cameraTraceFile.empty() && (trace = std::fopen(options.cameraTraceFile.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "matchrun: %s cannot be written\n", options.cameraTraceFile.c_str());
        if (hash) std::fclose(hash);
        return 2;
    }
    std::FILE* log = nullptr;
    if (options.logFile == "-") {
        // Whole lines: the debug messages on the standard error then fall
        // between the log's lines, never inside one.
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        log = stdout;
    } else if (!options.logFile.empty() && (log = std::fopen(options.logFile.c_str(), "w")) == nullptr) {
        std::fprintf(stderr, "matchrun: %s cannot be written\n", options.logFile.c_str());
        if (hash) std::fclose(hash);
        if (trace) std::fclose(trace);
        return 2;
    }
    // With keepMatchSetUp neither the start-up nor SetUpMatch below runs, and the match uses the
    // teams and settings already in memory. The other options are still laid over them.
    if (!options.keepMatchSetUp && !StartUpMatchData(options)) return 1;
    if (options.draw) SetUpMatchDrawing(options);
    if (Sound::Interface* sound = Sound::Interface::Instance())
        for (const auto& [name, value] : options.faders) {
            const int index = sound->FindFader(name.c_str());
            if (index < 0) std::fprintf(stderr, "matchrun: no fader \"%s\"\n", name.c_str());
            sound->SetFader(index, value);
        }
    if (log) SetMatchSoundLog(log, nullptr);

    // The team screens' set-up: the profile's default teams, no pad; the
    // match administration takes the game-end rule from the match data.
    if (options.gameEndRule > 0) gMatchData.m_GameEndRule = options.gameEndRule;
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    // The set-up draws too (the shoot-out's first kicker): from the seed, not
    // from whatever an earlier match in the process left.
    MathUtil::SetSeed(options.seed);
    if (!options.keepMatchSetUp) SetUpMatch(profile.GetDefaultTeam1(), profile.GetDefaultTeam2(), false);
    if (options.human >= 0)
        gMatchData.SetPadTeam(0, options.human == 0 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY);
    X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kInfoPanels, options.panels);
    // The overrides in this block come after SetUpMatch, so they win over what it or the profile
    // chose. A negative value, or zero minutes, means that the option was not given and leaves the
    // setting alone.
    if (options.minutesPerHalf > 0) gMatchData.m_MinutesPerHalf = std::uint8_t(options.minutesPerHalf);
    if (options.officials >= 0) gMatchData.m_OfficialsFlag = options.officials;
    if (options.difficulty >= 0) gMatchData.m_Difficulty = options.difficulty;
    if (options.weather >= 0)
        gMatchData.m_Settings.m_Weather.m_Setting = gMatchData.m_Settings.m_Weather.m_Resolved = options.weather;
    if (options.replays >= 0) X5GameSettings::m_UserProfile.SetAutomaticReplays(options.replays);
    if (options.camera >= 0) X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kMatchCamera, options.camera);
    // These three switches are process-wide but written on every run, so an earlier match's choice
    // does not carry over and they need no reset at the end.
    CameraTask::SetBehavioursEnabled(options.cameras != 0);
    ScreenWipes::ms_MakeInMatch = options.wipes != 0;
    CutsceneManager::SetPlaysCutscenes(options.cutscenes != 0);
    // The runner's matches have the referee showing cards unless told
    // otherwise; the settings record's reset leaves them off.
    gMatchData.m_Settings.m_Cards = options.cards >= 0 ? options.cards : 1;
    if (options.injuries >= 0) gMatchData.m_Settings.m_Injuries = options.injuries;
    SetParamedicsReady(options.paramedics);
    // The match is seeded from the frame clock at its set-up.
    Clock::m_Instance.m_FrameCount = options.seed;

    // These are read by the match as it is built and so must be set before the GameManager is
    // made. They are static and would otherwise pass to the next match, which is why the end of
    // this function clears them.
    SetPieceConfig::ms_StartStateOverride = options.startState;
    SetPieceConfig::ms_StartTeamOverride = options.startTeam;
    SetPieceConfig::ms_MirrorDirection = options.mirror != 0;
    SetPieceConfig::ms_HasStartSpot = options.hasSpot;
    SetPieceConfig::ms_StartSpot = Vec4{options.spotX, 0.0f, options.spotZ, 1.0f};
    FormationNoise::ms_Off = options.formationNoise == 0;

    const bool lobby = !options.lobbyServer.empty();
    // Comes after the option overrides, so the lobby's halves, teams and formations are the ones
    // that stand.
    if (lobby && !StartLobbyMatch(options)) {
        if (hash) std::fclose(hash);
        if (trace) std::fclose(trace);
        if (log && log != stdout) std::fclose(log);
        return 1;
    }
    const bool net = !options.netAddress.empty();
    if (net) {
        // The settings only borrow pointers into the options, which outlive the whole run, so
        // nothing is copied here.
        NetworkMatchSettings settings;
        settings.address = options.netAddress.c_str();
        settings.port = options.netPort;
        settings.password = options.netPassword.c_str();
        settings.consoles = options.netConsoles;
        settings.slots = options.netSlots.data();
        settings.slotCount = int(options.netSlots.size());
        settings.user = options.netUser.c_str();
        SetUpNetworkMatch(settings);
    }
    if (!options.padsFile.empty()) GetHostConfig().padsFile = options.padsFile;
    GetHostConfig().headsetIn = options.headsetIn;
    GetHostConfig().headsetOut = options.headsetOut;
    GetHostConfig().headsetScript = options.headsetScript;
    // In a network run the digest file belongs to this task, and the loop's own digest every 50
    // frames stays off, so the two never write to the same file.
    NetworkGameStartOfFrameTask::SetDigestOutput(net ? hash : nullptr);

    ProgramServices& services = ProgramServices::Program();
    // The heap is reserved before the match is made and released after the match is deleted; a
    // change must keep the two pairs nested this way.
    services.ReserveMatchHeap();
    MatchLog::SetOutput(log);
    GameManager* match = new GameManager(&services);
    // The log is a part of the match, so this reference ends with the delete below. Everything
    // that writes or reads the tally has to happen before that.
    MatchLog& tally = match->GetLog();
    if (log) SetMatchSoundLog(log, &tally);
    s_pWipeLog = log ? &tally : nullptr;
    Crowd::SetPlayObserver(log ? &LogCrowdPlay : nullptr);
    // Installed even without a log; the pointer test inside keeps it silent then. The same holds
    // for the wipe and skid mark observers that follow.
    Hud::SetLogObserver([](const char* line) {
        if (s_pWipeLog != nullptr) s_pWipeLog->Write("PANEL", "%s", line);
    });
    ScreenWipes::ms_Observer = [](int id, bool ended) {
        if (s_pWipeLog != nullptr) s_pWipeLog->Write(ended ? "WIPEEND" : "WIPE", "id %d", id);
    };
    SkidMarkManager::ms_Observer = [](bool started, int player, int bone, int segment) {
        if (s_pWipeLog == nullptr) return;
        if (started)
            s_pWipeLog->Write("SKID", "start player %d bone %d segment %d", player, bone, segment);
        else
            s_pWipeLog->Write("SKID", "end player %d", player);
    };
    if (options.listener) options.listener->OnMatchBuilt(tally);
    // A drawn run's frames make no pad blanks of their own before the first
    // picture: a human's scripted pad is brought up first, so that the
    // match does not stop at once for a controller it finds missing.
    if (options.draw && options.human >= 0 && !options.padsFile.empty())
        for (int blank = 0; blank < 8; ++blank) {
            PollScriptedPads();
            kvoWaitVBlank();
        }
    std::size_t nextKick = 0;
    CameraShown lastCamera;
    // The sound driver steps once a match frame, so that a log line of
    // frame F lies at F / 50 s of the sound.
    const bool sound = !options.wavFile.empty() && kvoSoundOutputOpenWav(options.wavFile.c_str());
    // Frames of play so far, the clock of the kick script. It falls behind tally.m_Frame whenever
    // the engine stands still, so the two must not be exchanged.
    long playFrames = 0;
    int lastSnapshots = 0;
    long leftFrames = 0;
    auto lastSnapshotTime = std::chrono::steady_clock::now();
    bool lobbyQuit = false;
    for (;;) {
        // The stop conditions are tested before the update, so --frames 0 plays nothing. Given a
        // frame count, the run ignores the end of the match and the loss of the session and goes
        // on to that count, unless the lobby quit comes first.
        const long frame = tally.m_Frame;
        if (options.frames >= 0 && frame >= options.frames) break;
        if (lobby && options.lobbyQuitFrame >= 0 && frame >= options.lobbyQuitFrame) {
            const bool quit = OnlineFlow::Quit(KOBLobby::USER_QUIT);
            tally.Write("LOBBYQUIT", "frame %ld %s", frame, quit ? "ok" : OnlineFlow::LastError().c_str());
            std::printf("LOBBYQUIT frame %ld %s\n", frame, quit ? "ok" : OnlineFlow::LastError().c_str());
            lobbyQuit = true;
            break;
        }
        // The hand-over comes some ten seconds after the end of the match;
        // a run whose hand-over never comes stops a minute after the end.
        // A network client ends once the snapshots have stopped for five
        // seconds of play and of the host migration's own clock (it notices a
        // server gone by the wall clock): the match ended, or nobody took over.
        if (net) {
            // A console that left the session (a failed join, a lost
            // connection) ends once it has shown why for five seconds.
            const NetworkGame::Manager* session = NetworkGame::Manager::GetInstance();
            // Counts frames in a row with the session stopped and starts again from 0 when it
            // runs; at 50 frames a second, 250 of them are the five seconds.
            leftFrames = session && !session->m_Running ? leftFrames + 1 : 0;
            if (options.frames < 0 && leftFrames > 250) break;
            const int snapshots = NetworkGameStartOfFrameTask::GetSnapshotCount();
            // Any change of the count renews the wall-clock time. A machine that runs slower than
            // real time, or faster, thus needs both silences before the loop gives up: more than
            // 250 frames and more than five seconds.
            if (snapshots != lastSnapshots) lastSnapshotTime = std::chrono::steady_clock::now();
            lastSnapshots = snapshots;
            // Once the serving console has told of the match's end, the
            // quiet of 250 frames is enough.
            const bool over = gMatchAdmin.m_Period == 8;
            if (options.frames < 0 && NetworkGameStartOfFrameTask::GetFramesSinceSnapshot() > 250 &&
                (over || std::chrono::steady_clock::now() - lastSnapshotTime > std::chrono::seconds(5)))
                break;
        }
        // A minute is 60 * 50 = 3,000 frames here: a match that ended at frame 40,000 without a
        // hand-over stops at 43,000.
        if (options.frames < 0 && (tally.m_HandOverFrame >= 0 ||
                                   (tally.m_EndOfMatchFrame >= 0 && frame - tally.m_EndOfMatchFrame >= 60 * FramesPerSecond)))
            break;
        // The kicks count the engine's updates: frames of play (in a network
        // run from the serving console's start), not the frames a replay or
        // a pause shows while the engine stands still.
        const NetworkGame::Manager* netGame = NetworkGame::Manager::GetInstance();
        const bool playing = net ? match->GetState() == GAMESTATE_PLAY && netGame && netGame->m_StartFlag
                                 : (match->GetState() & AiTask::kMask) != 0;
        // All lines that are due go before this frame's update, in the file's order. The loop
        // stops at the first line still in the future, so a line out of order waits for those
        // above it: after one for frame 300, a line for frame 100 is also played at 300. A line
        // for frame 0 goes on the first frame of play.
        if (playing)
            while (nextKick < kicks.size() && kicks[nextKick].frame <= playFrames) Kick(kicks[nextKick++]);
        if (playing) ++playFrames;
        if (options.draw) {
            // Swapped before the update, so that what this frame builds goes into the other
            // buffers than the last picture's.
            SwapDrawPacketBuffers();
            SwapUploadPacketBuffers();
        }
        // A pads script plays the local pads as the game's frame reads them.
        if (!options.padsFile.empty()) PollScriptedPads();
        match->Update();
        if (log) LogNetContacts(tally);
        if (options.draw) {
            // Waits for the picture that the last pass sent with RenderFrame and then shows it;
            // this pass's own picture is sent further down. The scoreboard is dumped between the
            // two, while the shown frame's drawing is still in video memory.
            View::m_instance.WaitForGraphicsIdle();
            View::m_instance.VBlankSync();
            View::m_instance.UpdateField();
            View::m_instance.Flip();
            DumpScoreboardPicture(options);
        }
        // A network run keeps to the relay's pace: one blank a frame. Its
        // log is read while it plays (another console may go at any time).
        // A pads script counts blanks: an undrawn run makes one a frame.
        if (net || (!options.padsFile.empty() && !options.draw)) kvoWaitVBlank();
        if (net && log) std::fflush(log);
        Clock::m_Instance.Tick();
        match->PostFrame();
        if (options.draw && log) LogPeopleDrawn(tally, *match, options);
        if (options.draw && log) LogHudDrawn(tally, options);
        if (options.draw) {
            // Sent after PostFrame and after the log lines have been read off, so those describe
            // what was last drawn and not the picture being sent now.
            View::m_instance.RenderFrame();
            if (View::m_instance.IsDoubleBuffered()) View::m_instance.ToggleBufferIndex();
        }
        // The sound's frame, as the game's sound task runs it: the effects
        // heard this frame go to the driver.
        if (Sound::Interface* frameSound = Sound::Interface::Instance()) frameSound->Update();
        // A log alone also keeps the driver stepping, without a WAV file. With neither of them the
        // driver is not stepped at all, though the sound interface is still updated.
        if (sound || log) IopSoundDriverStep();
        if (options.listener) options.listener->OnFrame(tally);
        if (trace) TraceCamera(trace, tally.m_Frame, *match);
        LogCameraChange(tally, *match, lastCamera);
        // The frame number was already counted up by the update, so the digest describes the state
        // after that frame. It is written as 16 hexadecimal digits with leading zeros, so two
        // files compare line by line.
        if (hash && !net && tally.m_Frame % 50 == 0)
            std::fprintf(hash, "%ld %016" PRIx64 "\n", tally.m_Frame, MatchDigest::Of(gAiGame));
    }
    // The commentator's last lines: after a match that ended, sound alone
    // runs on for ten seconds (the match stands still, its digests are done).
    if ((sound || log) && tally.m_EndOfMatchFrame >= 0)
        for (int i = 0; i < 10 * FramesPerSecond; ++i) {
            if (Sound::Interface* frameSound = Sound::Interface::Instance()) frameSound->Update();
            if (sound || log) IopSoundDriverStep();
        }
    if (sound) kvoSoundOutputCloseWav();
    if (options.listener) options.listener->OnMatchEnd(tally);
    if (net) {
        // Written for both kinds of console, so the final scores of a server and its clients can
        // be compared from their logs.
        const bool serving = gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0;
        tally.Write("NETFINAL", "%s score %d-%d", serving ? "serving" : "client", int(gMatchAdmin.m_HomeGoals),
                    int(gMatchAdmin.m_AwayGoals));
        std::printf("net %s id %d snapshots %d inputs %d refused %d score %d-%d\n", serving ? "serving" : "client",
                    NetworkGameStartOfFrameTask::GetOwnClientId(), NetworkGameStartOfFrameTask::GetSnapshotCount(),
                    NetworkGameStartOfFrameTask::GetInputCount(), NetworkGameStartOfFrameTask::GetRefusedCount(),
                    int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
    }
    if (lobby) {
        // A match that was quit has already been closed with the lobby and sends no result.
        // Otherwise the result must go out before the room is left and the link dropped.
        if (!lobbyQuit) {
            ReportOnlineMatchResult();
            tally.Write("LOBBYREPORT", "match %lld score %d-%d", static_cast<long long>(OnlineMatchData::m_MatchId),
                        int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
            std::printf("LOBBYREPORT match %lld score %d-%d\n", static_cast<long long>(OnlineMatchData::m_MatchId),
                        int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
        }
        OnlineFlow::Leave();
        OnlineFlow::GoOffline();
    }
    // Cleared while the match still exists and before the file is closed further down, so the task
    // holds no pointer to a closed file.
    NetworkGameStartOfFrameTask::SetDigestOutput(nullptr);
    // The log goes out whole before the match's summary line (the debug
    // channel), so the two never share a line.
    if (log) std::fflush(log);
    delete match;
    ScreenWipes::ms_Observer = nullptr;
    Hud::SetLogObserver(nullptr);
    s_pWipeLog = nullptr;
    Crowd::SetPlayObserver(nullptr);
    CrowdSound::SetObserver(CrowdSound::Observer{});
    s_pCrowdSoundLog = nullptr;
    // Only after the match is gone, since its people are drawn through these managers.
    if (options.draw) SkinnedManagers::Destroy();
    if (log) {
        SoundRack::Instance().SetMessageObserver(nullptr);
        SamplePackManager::SetSetObserver(nullptr);
        GameSfx::SetObserver(GameSfx::Observer{});
        CommentaryModule::SetMadeObserver(nullptr);
        SpeechBank::SetLineObserver(nullptr);
        s_pSoundLog = nullptr;
    }
    SetParamedicsReady(0);
    // Puts the process-wide overrides back to their defaults for the next match. The start spot
    // itself keeps its value, but its flag is cleared; the next run writes both again.
    SetPieceConfig::ms_StartStateOverride.clear();
    SetPieceConfig::ms_StartTeamOverride.clear();
    SetPieceConfig::ms_MirrorDirection = false;
    SetPieceConfig::ms_HasStartSpot = false;
    FormationNoise::ms_Off = false;
    MatchLog::SetOutput(nullptr);
    services.ReleaseMatchHeap();
    // The files are closed last, when no observer or log points at them any more. Standard output
    // is left open because it belongs to the process and a later run may write to it.
    if (hash) std::fclose(hash);
    if (trace) std::fclose(trace);
    if (log && log != stdout) std::fclose(log);
    return 0;
}
