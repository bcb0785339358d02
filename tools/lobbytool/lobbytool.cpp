// The lobby client's pieces, shown on the command line:
//
//   lobbytool [--disc DIR] settings
//       the lobby settings (the disc's "config/lobby.xml" with --disc, else
//       the defaults): "server 0 URL", "server 1 URL", "key default|custom"
//       (the key itself is never shown)
//   lobbytool [--disc DIR] cipher FILE
//       the login text of the password on FILE's first line (a password is
//       never an argument, which any process list shows)
//   lobbytool [--disc DIR] date TEXT
//       a lobby date and time read and written out as the online screens show
//       them: "date DAY MONTH YEAR | MONTH DAY YEAR | HH:MM | HH:MM:SS", the
//       month named by the disc's game texts (empty without --disc)
//   lobbytool fault STATUS [FAULTCODE]
//       the error record that a call ending in the SOAP runtime's STATUS
//       leaves, in its text form
//   lobbytool [--disc DIR] [--server URL] [--port N] [--log-level LEVEL]
//             [--transfer-seconds N] STEP...
//       lobby calls in one session, in order: "login NAME FILE", "register
//       NAME FILE" (the password on FILE's first line) and "logout"; in the
//       lobby "join LENGTH ETFORMAT PENALTIES TEAM" (a public room: FOUR,
//       NOEXTRATIME, 0 or 1, a team id), "members" (lines "member ID NAME
//       team T status S rank R"), "leave", "challenge NAME", "accept NAME",
//       "create NAME" (users named as the room's members list them), "start"
//       (the match's start data), "finish H A" (a fixed report: H goals
//       booked to this user, A to the other side), "quit REASON" (USER_QUIT,
//       DISCONNECT, NON_COOPERATIVE_PLAY, ABUSIVE_CONDUCT), "abort NAME",
//       "events" (lines "event class C code X sender S message 'T' data N")
//       "wait-event CLASS SECONDS" (the events once a second until one
//       of that class) and "profile ID" (the user's profile in its text form
//       on the line after "profile: ok"). Each prints "STEP: ok ...", "STEP:
//       exception TEXT" or
//       "STEP: fault TEXT", and the tool ends with 1 when a step failed.
//       LEVEL (OFF, ERROR, WARN, INFO, DEBUG) is the lobby client log's, on
//       the standard output.
//   lobbytool [--disc DIR] [--server URL] [--log-level LEVEL] online NAME FILE [SECONDS]
//       the game's own online steps: the network link up, the login (an
//       unknown NAME is registered), the FOUR room, a challenge of robot1;
//       then SECONDS (default 5) of frames at 50 a second, each raising the
//       poll request and handing the polled events out, the poll on a thread
//       of its own, each event printed "event kind K class C code X"; then
//       the logout. Prints "online: login R"; a lobby that goes away ends in
//       "online: dropped TEXT" (the text's id).
#include "common/HelpOption.h"
#include "foundation/FileLoad.h"
#include "foundation/PackFile.h"
#include "foundation/TextSystem.h"
#include "online/services/LobbyClient.h"
#include "online/services/LoginClient.h"
#include "online/services/ProfileClient.h"
#include "online/session/DateString.h"
#include "online/session/LoginCipher.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineFlow.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/OutgameStaticInit.h"
#include "online/session/QandrimexUtils.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "menuframework/Menu.h"
#include "menuframework/online/MenuOnline.h"
#include "platform/net/EzNet.h"
#include "online/soapbase/Fault.h"
#include "online/soapbase/LobbySettings.h"
#include "online/soapbase/RuntimeStatus.h"
#include "online/soapbase/Session.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int Usage(bool asked = false) {
    std::fputs("usage: lobbytool [--disc DIR] settings\n"
               "       lobbytool [--disc DIR] cipher FILE\n"
               "       lobbytool [--disc DIR] date TEXT\n"
               "       lobbytool fault STATUS [FAULTCODE]\n"
               "       lobbytool [--disc DIR] [--server URL] [--port N] [--log-level LEVEL]\n"
               "                 [--transfer-seconds N] STEP...\n"
               "  STEP: login NAME FILE | register NAME FILE | logout | join LENGTH ETFORMAT PENALTIES TEAM |\n"
               "        members | leave | challenge NAME | accept NAME | create NAME | start | finish H A |\n"
               "        quit REASON | abort NAME | events | wait-event CLASS SECONDS | profile ID\n"
               "       lobbytool [--disc DIR] [--server URL] [--log-level LEVEL] online NAME FILE [SECONDS]\n",
               asked ? stdout : stderr);
    return asked ? 0 : 2;
}

bool Mount(const std::string& disc) {
    GetHostConfig().discDir = disc;
    IopPackModuleRegister();
    return InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                              nullptr) == 0 &&
           OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
}

// The game texts stay loaded for the run: the table refers into the file.
void LoadGameText() {
    std::uint32_t size = 0;
    char* text = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
    if (!InitialiseTextSystem(TEXT_SYSTEM_TABLE, size ? text : nullptr, size))
        std::fputs("lobbytool: the game text is missing or damaged; month names are empty\n", stderr);
}

std::string Ascii(const UnicodeString& text) {
    std::string out(static_cast<std::size_t>(text.GetLength()) + 1, '\0');
    text.GetAsciiString(out.data());
    out.resize(static_cast<std::size_t>(text.GetLength()));
    return out;
}

int ShowDate(const char* text) {
    DateString date;
    date.ParseDate(text);
    std::printf("date %s | %s | %s | %s\n", Ascii(date.GetDate(0)).c_str(), Ascii(date.GetDate(1)).c_str(),
                Ascii(date.GetTime(true)).c_str(), Ascii(date.GetTime(false)).c_str());
    return 0;
}

int Settings(const VRAN_SOAP::LobbySettings& settings) {
    for (int i = 0; i < VRAN_SOAP::LobbySettings::kServerCount; ++i) {
        std::printf("server %d %s\n", i, settings.Server(i).c_str());
    }
    std::printf("key %s\n", settings.IsDefaultKey() ? "default" : "custom");
    std::printf("timeout %d\ntransfer %d\n", settings.TimeoutSeconds(), settings.TransferSeconds());
    return 0;
}

bool ReadPassword(const char* file, std::string& password) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lobbytool: cannot read %s\n", file);
        return false;
    }
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

int Cipher(const VRAN_SOAP::LobbySettings& settings, const char* file) {
    std::string password;
    if (!ReadPassword(file, password)) return 1;
    const std::string text = EncryptLobbyPassword(password, settings.Key());
    if (text.empty()) {
        std::fputs("lobbytool: the password could not be encrypted\n", stderr);
        return 1;
    }
    std::printf("%s\n", text.c_str());
    return 0;
}

int ShowFault(const char* statusText, const char* faultcode) {
    errno = 0;
    char* end = nullptr;
    const long status = std::strtol(statusText, &end, 10);
    if (errno != 0 || *end != '\0' || end == statusText || status < INT_MIN || status > INT_MAX) {
        std::fprintf(stderr, "lobbytool: %s is not a status number\n", statusText);
        return 2;
    }
    const VRAN_SOAP::RuntimeStatus mapped = VRAN_SOAP::MapRuntimeStatus(static_cast<int>(status), faultcode, nullptr);
    const auto record = VRAN_SOAP::MakeErrorRecord(mapped.code, mapped.faultcode, mapped.faultstring, nullptr);
    std::printf("%s\n", record->what());
    return 0;
}

struct CallOptions {
    std::string server;
    long port = 16087;
    int logLevel = VRAN_SOAP::Logger::OFF;
    int transferSeconds = 0;  // 0: the settings'
};

bool ParseLevel(const std::string& text, int& level) {
    static const char* const names[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG"};
    for (int i = 0; i < 5; ++i) {
        if (text == names[i]) {
            level = i;
            return true;
        }
    }
    return false;
}

// The outcome of the step's call in its printed form; true on success.
bool Report(const char* step, const VRAN_SOAP::Client& client, const std::string& okText) {
    if (client.IsException()) {
        std::printf("%s: exception %s\n", step, client.GetException().what());
    } else if (client.HasError()) {
        std::printf("%s: fault %s\n", step, client.GetFault().what());
    } else {
        std::printf("%s: ok%s\n", step, okText.c_str());
        return true;
    }
    return false;
}

// Each step's name and the number of words that follow it.
const std::map<std::string, int>& Steps() {
    static const std::map<std::string, int> steps = {
        {"login", 2},  {"register", 2},  {"logout", 0}, {"join", 4},   {"members", 0},
        {"leave", 0},  {"challenge", 1}, {"accept", 1}, {"create", 1}, {"start", 0},
        {"finish", 2}, {"quit", 1},      {"abort", 1},  {"events", 0}, {"wait-event", 2},
        {"profile", 1}};
    return steps;
}

bool IsStep(const std::string& word) { return Steps().count(word) != 0; }

bool ParseNumber(const char* text, std::int64_t& number) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') return false;
    number = value;
    return true;
}

// A log text of the enumeration E ("FOUR", "USER_QUIT").
template <class E>
bool ParseEnum(const char* text, E& value) {
    for (int i = 0; i < KOBLobby::LogTexts<E>::count; ++i) {
        if (std::strcmp(text, KOBLobby::LogTexts<E>::texts[i]) == 0) {
            value = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

void PrintEvents(const KOBLobby::Events& events) {
    for (const KOBLobby::Event& e : events) {
        std::ostringstream message;
        e.GetMessage().Print(message);
        std::printf("event class %lld code %lld sender %lld message %s data %zu\n",
                    static_cast<long long>(e.GetClass()), static_cast<long long>(e.GetCode()),
                    static_cast<long long>(e.GetSenderID()), message.str().c_str(), e.GetData().size());
    }
}

// What the steps of one run know: who is logged in, the room's members (to
// name users by), the match and its other side.
struct Lobby {
    KOBLogin::Client& login;
    KOBLobby::Client& lobby;
    std::int64_t user = 0;
    KOBLobby::RoomMembers members;
    bool haveMembers = false;
    std::int64_t match = 0;
    std::int64_t opponent = 0;

    bool FetchMembers() {
        lobby.getRoomMembers(members);
        haveMembers = !lobby.HasError();
        return haveMembers;
    }

    // A user's id by the name the room's members list shows (the list is
    // fetched when there is none yet).
    bool UserId(const char* name, std::int64_t& id) {
        if (!haveMembers && !FetchMembers()) return false;
        for (const KOBLobby::RoomMember& m : members) {
            if (m.GetManager().GetUserName() == VRAN_SOAP::String(name)) {
                id = m.GetManager().GetUserID();
                return true;
            }
        }
        std::printf("lobbytool: no member %s in the room\n", name);
        return false;
    }
};

// One lobby step; false when it failed.
bool LobbyStep(Lobby& l, const std::string& step, char** words) {
    KOBLobby::Client& lobby = l.lobby;
    const char* name = step.c_str();
    if (step == "join") {
        KOBLobby::KOBLobby__MatchLength length{};
        KOBLobby::KOBLobby__ExtraTimeFormat extra{};
        std::int64_t penalties = 0, team = 0, room = 0;
        if (!ParseEnum(words[0], length) || !ParseEnum(words[1], extra) || !ParseNumber(words[2], penalties) ||
            !ParseNumber(words[3], team)) {
            std::printf("join: LENGTH ETFORMAT PENALTIES TEAM do not read\n");
            return false;
        }
        KOBLobby::MatchSettings settings;
        settings.SetLength(length);
        settings.SetETFormat(extra);
        settings.SetPenalties(penalties != 0 ? KOBLobby::true_ : KOBLobby::false_);
        lobby.joinPublicRoom(settings, team, room);
        l.haveMembers = false;
        return Report(name, lobby, " room " + std::to_string(room));
    }
    if (step == "members") {
        if (!l.FetchMembers()) return Report(name, lobby, "");
        Report(name, lobby, " " + std::to_string(l.members.size()));
        for (const KOBLobby::RoomMember& m : l.members) {
            std::ostringstream status;
            KOBLobby::PrintEnum(status, m.GetStatus());
            std::printf("member %lld %s team %lld status %s rank %lld\n",
                        static_cast<long long>(m.GetManager().GetUserID()), m.GetManager().GetUserName().c_str(),
                        static_cast<long long>(m.GetTeamID()), status.str().c_str(),
                        static_cast<long long>(m.GetRank()));
        }
        return true;
    }
    if (step == "leave") {
        lobby.leaveRoom();
        l.haveMembers = false;
        return Report(name, lobby, "");
    }
    if (step == "challenge" || step == "accept" || step == "create" || step == "abort") {
        std::int64_t other = 0;
        if (!l.UserId(words[0], other)) {
            if (lobby.HasError()) Report(name, lobby, "");
            return false;
        }
        if (step == "challenge") {
            lobby.challengePlayer(other);
            return Report(name, lobby, "");
        }
        if (step == "abort") {
            lobby.abortMatch(other);
            return Report(name, lobby, "");
        }
        std::int64_t match = 0;
        if (step == "accept") lobby.acceptChallenge(other, match);
        else lobby.createMatch(other, match);
        if (!Report(name, lobby, " match " + std::to_string(match))) return false;
        l.match = match;
        l.opponent = other;
        return true;
    }
    if (step == "start") {
        KOBLobby::StringTuples session;
        KOBLobby::MatchInitialisationData setup;
        bool ready = false;
        std::int64_t window = 0;
        KOBLobby::Events events;
        lobby.getMatchStartData(session, setup, ready, window, events);
        if (!Report(name, lobby,
                    " match " + std::to_string(l.match) + " ready " + (ready ? "1" : "0") + " teams " +
                        std::to_string(setup.GetTeam1().GetTeamID()) + " " +
                        std::to_string(setup.GetTeam2().GetTeamID())))
            return false;
        std::printf("settings %s\n", VRAN_SOAP::ToString(setup.GetSettings()).c_str());
        for (const KOBLobby::Team* team : {&setup.GetTeam1(), &setup.GetTeam2()}) {
            std::printf("team %lld %s places %zu\n", static_cast<long long>(team->GetTeamID()),
                        VRAN_SOAP::ToString(team->GetTeamName()).c_str(), team->GetSquadPositions().size());
        }
        // The pair's text form keeps a password's value out of sight.
        for (const KOBLobby::StringTuple& pair : session)
            std::printf("session %s\n", VRAN_SOAP::ToString(pair).c_str());
        PrintEvents(events);
        return true;
    }
    if (step == "finish") {
        std::int64_t home = 0, away = 0;
        if (!ParseNumber(words[0], home) || !ParseNumber(words[1], away) || home < 0 || away < 0 || home > 99 ||
            away > 99) {
            std::printf("finish: H and A are goals (0 to 99)\n");
            return false;
        }
        // A fixed report: the goals in turn, a corner and a yellow card.
        KOBLobby::MatchEvents events;
        std::int64_t minute = 0;
        auto add = [&](std::int64_t user, KOBLobby::KOBLobby__MatchEventType kind) {
            KOBLobby::MatchEvent e;
            e.SetUserID(user);
            e.SetTeamPlayerID(static_cast<std::int64_t>(events.size() % 11));
            e.SetTime(minute += 3);
            e.SetEvent(kind);
            events.push_back(e);
        };
        for (std::int64_t i = 0; i < home; ++i) add(l.user, KOBLobby::GOAL);
        for (std::int64_t i = 0; i < away; ++i) add(l.opponent, KOBLobby::GOAL);
        add(l.user, KOBLobby::CORNER);
        add(l.opponent, KOBLobby::YELLOW_CARD);
        KOBLobby::TeamMatchTerritory territory;
        territory.SetHomeTerritory(40);
        territory.SetMidfieldTerritory(35);
        territory.SetAwayTerritory(25);
        territory.SetPossession(55);
        lobby.finishMatch(territory, events, KOBLobby::CoopPlayResults());
        return Report(name, lobby, " events " + std::to_string(events.size()));
    }
    if (step == "quit") {
        KOBLobby::KOBLobby__QuitReasonType reason{};
        if (!ParseEnum(words[0], reason)) {
            std::printf("quit: no reason %s\n", words[0]);
            return false;
        }
        lobby.quitMatch(reason);
        return Report(name, lobby, "");
    }
    if (step == "events") {
        KOBLobby::Events events;
        lobby.getEvents(events);
        if (!Report(name, lobby, " " + std::to_string(events.size()))) return false;
        PrintEvents(events);
        return true;
    }
    // wait-event CLASS SECONDS
    std::int64_t kind = 0, seconds = 0;
    if (!ParseNumber(words[0], kind) || !ParseNumber(words[1], seconds) || seconds < 0 || seconds > 3600) {
        std::printf("wait-event: CLASS SECONDS do not read\n");
        return false;
    }
    for (std::int64_t waited = 0;; ++waited) {
        KOBLobby::Events events;
        lobby.getEvents(events);
        if (lobby.HasError()) return Report(name, lobby, "");
        PrintEvents(events);
        for (const KOBLobby::Event& e : events) {
            if (e.GetClass() == kind) {
                std::printf("wait-event: ok class %lld code %lld\n", static_cast<long long>(kind),
                            static_cast<long long>(e.GetCode()));
                return true;
            }
        }
        if (waited >= seconds) break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("wait-event: none of class %lld in %lld seconds\n", static_cast<long long>(kind),
                static_cast<long long>(seconds));
    return false;
}

int Calls(const VRAN_SOAP::LobbySettings& settings, const CallOptions& options,
          const std::vector<const char*>& steps) {
    const std::string base = options.server.empty() ? settings.Server(0) : options.server;
    if (!VRAN_SOAP::LobbySettings::IsValidServer(base)) {
        std::fprintf(stderr, "lobbytool: %s is not a lobby server address (http://HOST)\n", base.c_str());
        return 2;
    }
    // The steps' words are checked before any call is made.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto s = Steps().find(steps[i]);
        if (s == Steps().end() || i + static_cast<std::size_t>(s->second) >= steps.size()) return Usage();
        i += static_cast<std::size_t>(s->second);
    }
    const std::string address = base + ":" + std::to_string(options.port);
    const std::string loginEndpoint = address + "/KOBLogin.fcgi";
    const std::string lobbyEndpoint = address + "/KOBLobby.fcgi";
    const std::string profilesEndpoint = address + "/KOBUserProfiles.fcgi";
    VRAN_SOAP::gLobbyLogger.SetLevel(options.logLevel);
    VRAN_SOAP::gLobbySession.SetTimeouts(settings.TimeoutSeconds(),
                                         options.transferSeconds > 0 ? options.transferSeconds
                                                                     : settings.TransferSeconds());
    KOBLogin::Client client(loginEndpoint.c_str(), &VRAN_SOAP::gLobbySession, &VRAN_SOAP::gLobbyLogger);
    KOBLobby::Client lobbyClient(lobbyEndpoint.c_str(), &VRAN_SOAP::gLobbySession, &VRAN_SOAP::gLobbyLogger);
    KOBUserProfiles::Client profiles(profilesEndpoint.c_str(), &VRAN_SOAP::gLobbySession, &VRAN_SOAP::gLobbyLogger);
    Lobby lobby{client, lobbyClient, 0, {}, false, 0, 0};
    bool failed = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string step = steps[i];
        const int words = Steps().at(step);
        char** args = const_cast<char**>(steps.data() + i + 1);
        i += static_cast<std::size_t>(words);
        if (step == "logout") {
            client.logoutPlayer();
            failed |= !Report("logout", client, "");
            continue;
        }
        if (step == "profile") {
            std::int64_t id = 0;
            if (!ParseNumber(args[0], id)) {
                std::printf("profile: ID does not read\n");
                failed = true;
                continue;
            }
            KOBUserProfiles::UserProfile profile;
            profiles.getUserProfile(id, profile);
            if (Report("profile", profiles, "")) std::printf("%s\n", VRAN_SOAP::ToString(profile).c_str());
            else failed = true;
            std::fflush(stdout);
            continue;
        }
        if (step != "login" && step != "register") {
            failed |= !LobbyStep(lobby, step, args);
            std::fflush(stdout);
            continue;
        }
        const VRAN_SOAP::String name(args[0]);
        std::string password;
        if (!ReadPassword(args[1], password)) return 1;
        const std::string text = EncryptLobbyPassword(password, settings.Key());
        if (step == "login") {
            VRAN_SOAP::String sessionId;
            std::int64_t userId = 0;
            client.loginPlayer(name, VRAN_SOAP::String(text), sessionId, userId);
            if (Report("login", client, " user " + std::to_string(userId))) lobby.user = userId;
            else failed = true;
        } else {
            client.registerPlayer(name, VRAN_SOAP::String(text));
            failed |= !Report("register", client, "");
        }
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}

// The subscriber of the online run: every event handed out, on a line.
void PrintLobbyEvent(const void* record) {
    const auto* queued = static_cast<const QueuedLobbyEvent*>(record);
    std::printf("event kind %d class %lld code %lld\n", queued->m_Type,
                static_cast<long long>(queued->m_Event.GetClass()), static_cast<long long>(queued->m_Event.GetCode()));
    std::fflush(stdout);
}

int Online(const CallOptions& options, const char* name, const char* file, int seconds) {
    std::string password;
    if (!ReadPassword(file, password)) return 1;
    static const char* const levels[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG"};
    if (!ConfigureLobby(options.server, levels[options.logLevel])) {
        std::fprintf(stderr, "lobbytool: %s is not a lobby server address (http://HOST)\n", options.server.c_str());
        return 2;
    }
    kvoEzNetRegisterModules();
    OutgameStaticInit();
    // Out of game, a current menu that accepts input.
    Menu::m_IsOutGame = true;
    static Menu s_OnlineMenu(1);
    Menu::SetRootMenu(&s_OnlineMenu);
    Menu::ResetStream(&s_OnlineMenu);
    StorableHandler printer;
    StorableHandlerMaker::ConstructFunctionHandler(printer, &PrintLobbyEvent);
    HandlerList::Add(gEventManager.m_LobbyEvents, printer);

    const int link = OnlineFlow::GoOnline(nullptr);
    std::printf("online: link %d\n", link);
    if (link != 0) return 1;
    const int login = OnlineFlow::Login(name, password.c_str());
    std::printf("online: login %d\n", login);
    std::fflush(stdout);
    if (login != 0) {
        OnlineFlow::GoOffline();
        return 1;
    }
    KOBLobby::MatchSettings settings;
    settings.SetLength(KOBLobby::FOUR);
    settings.SetETFormat(KOBLobby::NOEXTRATIME);
    settings.SetPenalties(KOBLobby::false_);
    const bool joined = OnlineFlow::JoinPublicRoom(settings, 77);
    std::printf("online: join %s\n", joined ? "ok" : OnlineFlow::LastError().c_str());
    const std::int64_t robot = joined ? OnlineFlow::MemberId("robot1") : -1;
    const bool challenged = robot >= 0 && OnlineFlow::Challenge(robot);
    std::printf("online: challenge %s\n", challenged ? "ok" : "failed");
    std::fflush(stdout);

    std::atomic<bool> running{true};
    std::thread poller([&] {
        while (running.load()) {
            QandrimexUtils::PollEventsOfInstance();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const int drops = DropBackToMainMenuCount();
    const int frames = seconds * 50;
    bool dropped = false;
    for (int frame = 0; frame < frames && !dropped; ++frame) {
        QandrimexUtils::m_sInstance.ProcessPolledEvents();
        QandrimexUtils::m_sInstance.UpdatePollRequest();
        if (DropBackToMainMenuCount() != drops) dropped = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    running.store(false);
    poller.join();
    HandlerList::Remove(gEventManager.m_LobbyEvents, printer);
    if (dropped) {
        std::printf("online: dropped %d\n", QandrimexUtils::m_sInstance.m_ErrorText);
        return 1;
    }
    if (joined) OnlineFlow::Leave();
    OnlineFlow::GoOffline();
    std::printf("online: logout\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (HelpAsked(argc, argv)) return Usage(true);
    std::string disc;
    CallOptions options;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--disc" && hasValue) {
            disc = argv[++i];
        } else if (a == "--server" && hasValue) {
            options.server = argv[++i];
        } else if (a == "--port" && hasValue) {
            options.port = std::strtol(argv[++i], nullptr, 10);
            if (options.port < 1 || options.port > 65535) return Usage();
        } else if (a == "--log-level" && hasValue) {
            if (!ParseLevel(argv[++i], options.logLevel)) return Usage();
        } else if (a == "--transfer-seconds" && hasValue) {
            const long seconds = std::strtol(argv[++i], nullptr, 10);
            if (seconds < 1 || seconds > 3600) return Usage();
            options.transferSeconds = static_cast<int>(seconds);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.empty()) return Usage();
    const std::string command = args[0];

    if (command == "fault" && (args.size() == 2 || args.size() == 3)) {
        return ShowFault(args[1], args.size() == 3 ? args[2] : nullptr);
    }
    if (command == "online" && (args.size() == 3 || args.size() == 4)) {
        if (!disc.empty() && !Mount(disc)) {
            std::fprintf(stderr, "lobbytool: no disc at %s\n", disc.c_str());
            return 1;
        }
        const long seconds = args.size() == 4 ? std::strtol(args[3], nullptr, 10) : 5;
        if (seconds < 1 || seconds > 3600) return Usage();
        return Online(options, args[1], args[2], static_cast<int>(seconds));
    }
    const bool calls = IsStep(command);
    if (command == "date" && args.size() == 2) {
        if (!disc.empty()) {
            if (!Mount(disc)) {
                std::fprintf(stderr, "lobbytool: no disc at %s\n", disc.c_str());
                return 1;
            }
            LoadGameText();
        }
        return ShowDate(args[1]);
    }
    if ((command == "settings" && args.size() == 1) || (command == "cipher" && args.size() == 2) || calls) {
        VRAN_SOAP::LobbySettings settings;
        if (!disc.empty()) {
            if (!Mount(disc)) {
                std::fprintf(stderr, "lobbytool: no disc at %s\n", disc.c_str());
                return 1;
            }
            settings.Load();
        }
        if (calls) return Calls(settings, options, args);
        return command == "settings" ? Settings(settings) : Cipher(settings, args[1]);
    }
    return Usage();
}
