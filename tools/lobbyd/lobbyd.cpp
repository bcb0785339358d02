// A lobby server for loopback tests and development: the login, lobby,
// user-profiles, user-rankings and messenger services over the same message
// models the game's client uses, one request a connection.
//
//   lobbyd [--address A] [--port N] [--fixtures FILE] [--key-file FILE]
//          [--log FILE|-] [--max-seconds N] [--ready-file F]
//          [--robot-seconds S] [--gas HOST:PORT]
//          [--fault OP=NAME]... [--hostile OP:KIND]... [--write-corpus DIR]
//
// The address must be on the loopback network (127.0.0.0/8; default
// 127.0.0.1); the port defaults to the lobby's 16087, and 0 takes a free one,
// written to the ready file once the server listens. Accounts come from the
// fixtures ("user NAME PASSWORD [suspended|inactive|unavailable]", or "user
// NAME PASSWORD robot team T" for a robot that accepts challenges after
// --robot-seconds, default 1; "event NAME CLASS CODE TEXT" queues an event;
// "profile NAME karma K form TEXT" sets a user's karma and form;
// default user1/user1-secret, user2/user2-secret and the robots robot1 and
// robot2 with the demo database's clubs 77 and 78); registrations are kept in memory. With --gas the match start data
// name that server for the network match. --fault makes an operation raise the named fault; --hostile makes
// its reply broken in one way (truncated, huge, malformed, wrongtype, deep,
// attrs, idloop, dupid, noheader, slow, reset, http404, soap12). The log has
// one line a call and never shows a password or a session id.
#include "common/HelpOption.h"
#include "Server.h"

#include "online/generated/Namespaces.h"
#include "online/soapbase/LobbySettings.h"

// The envelope's header before the service (whose code leaves it out).
#include "envH.h"
#include "KOBLoginH.h"

#include <nettle/aes.h>
#include <nettle/base64.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace KOBLobby {
int soap_serve_request(struct soap*);
}
namespace KOBUserProfiles {
int soap_serve_request(struct soap*);
}
namespace KOBUserRankings {
int soap_serve_request(struct soap*);
}
namespace KOBMessenger {
int soap_serve_request(struct soap*);
}

namespace lobbyd {
std::map<std::string, Account> gAccounts;
std::map<std::string, std::string> gSessions;
Call gCall;
}  // namespace lobbyd

using namespace lobbyd;

namespace {

struct Server {
    std::map<std::string, std::string> faults;    // operation -> fault name
    std::map<std::string, std::string> hostile;   // operation -> kind
    std::uint8_t key[16] = {};
    std::ostream* log = nullptr;
    std::string corpusDir;
    int corpusCount = 0;
    long long nextId = 1;
    std::mt19937_64 random{std::random_device{}()};
};

Server gServer;

}  // namespace

namespace lobbyd {

void Log(const std::string& extra) {
    if (gServer.log == nullptr) return;
    *gServer.log << "lobbyd: " << gCall.service << '.' << gCall.operation << ' '
                 << (gCall.user.empty() ? "-" : gCall.user) << ' ' << gCall.outcome;
    if (!extra.empty()) *gServer.log << ' ' << extra;
    *gServer.log << std::endl;
}

int Fault(struct soap* soap, const std::string& name) {
    gCall.outcome = name;
    Log("");
    const std::string text = "VRAN::" + gCall.service + "::" + name;
    return soap_receiver_fault(soap, soap_strdup(soap, text.c_str()), nullptr);
}

bool Forced(struct soap* soap, int* result) {
    const auto f = gServer.faults.find(gCall.operation);
    if (f == gServer.faults.end()) return false;
    *result = Fault(soap, f->second);
    return true;
}

const char* RequestSession(struct soap* soap) {
    return soap->header != nullptr && soap->header->SessionID != nullptr ? soap->header->SessionID : "";
}

}  // namespace lobbyd

namespace {

// The login text back to the password: Base64, then AES-128 blocks under the
// lobby key, zero padding dropped. Empty when the text is not one.
bool DecryptPassword(const char* text, std::string& password) {
    if (text == nullptr) return false;
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 4096) return false;
    std::string raw(BASE64_DECODE_LENGTH(length), '\0');
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    std::size_t got = raw.size();
    if (!base64_decode_update(&ctx, &got, reinterpret_cast<std::uint8_t*>(raw.data()), length, text) ||
        !base64_decode_final(&ctx) || got == 0 || got % AES_BLOCK_SIZE != 0)
        return false;
    raw.resize(got);
    aes128_ctx aes;
    aes128_set_decrypt_key(&aes, gServer.key);
    aes128_decrypt(&aes, got, reinterpret_cast<std::uint8_t*>(raw.data()),
                   reinterpret_cast<const std::uint8_t*>(raw.data()));
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    password = raw;
    return true;
}

std::string NewSessionId() {
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += digits[gServer.random() % 16];
    return id;
}

void BeginLogin(const char* operation) {
    gCall.service = "KOBLogin";
    gCall.operation = operation;
    gCall.user.clear();
}

}  // namespace

namespace KOBLogin {

int KOBLogin__registerPlayer(struct soap* soap, char* BXTUsername, char* BXTPassword,
                             struct KOBLogin__registerPlayerResponse*) {
    BeginLogin("registerPlayer");
    gCall.user = BXTUsername != nullptr ? BXTUsername : "";
    int result;
    if (Forced(soap, &result)) return result;
    std::string password;
    if (gCall.user.empty() || !DecryptPassword(BXTPassword, password)) return Fault(soap, "RemoteServerError");
    if (gAccounts.count(gCall.user) != 0) return Fault(soap, "UserAlreadyRegistered");
    Account account;
    account.password = password;
    account.id = gServer.nextId++;
    gAccounts[gCall.user] = account;
    gCall.outcome = "ok";
    Log("");
    return SOAP_OK;
}

int KOBLogin__loginPlayer(struct soap* soap, char* Username, char* Password,
                          struct KOBLogin__loginPlayerResponse* response) {
    BeginLogin("loginPlayer");
    gCall.user = Username != nullptr ? Username : "";
    int result;
    if (Forced(soap, &result)) return result;
    const auto a = gAccounts.find(gCall.user);
    if (a == gAccounts.end()) return Fault(soap, "NoSuchUser");
    std::string password;
    if (!DecryptPassword(Password, password) || password != a->second.password) return Fault(soap, "PasswordError");
    if (a->second.state == "suspended") return Fault(soap, "AccountSuspended");
    if (a->second.state == "inactive") return Fault(soap, "AccountNotActivated");
    if (a->second.state == "unavailable") return Fault(soap, "SystemUnavailable");
    const std::string id = NewSessionId();
    gSessions[id] = gCall.user;
    response->SessionID = soap_strdup(soap, id.c_str());
    response->UserID = a->second.id;
    // The reply's header hands the session id over for later requests.
    if (soap->header != nullptr) soap->header->SessionID = response->SessionID;
    gCall.outcome = "ok";
    Log("user " + std::to_string(a->second.id));
    return SOAP_OK;
}

int KOBLogin__logoutPlayer(struct soap* soap, struct KOBLogin__logoutPlayerResponse*) {
    BeginLogin("logoutPlayer");
    const auto s = gSessions.find(RequestSession(soap));
    gCall.user = s != gSessions.end() ? s->second : "";
    int result;
    if (Forced(soap, &result)) return result;
    if (s == gSessions.end()) return Fault(soap, "RemoteServerError");
    gSessions.erase(s);
    if (soap->header != nullptr) soap->header->SessionID = soap_strdup(soap, "");
    gCall.outcome = "ok";
    Log("");
    return SOAP_OK;
}

int KOBLogin__getSystemMessages(struct soap* soap, struct KOBLogin__getSystemMessagesResponse*) {
    BeginLogin("getSystemMessages");
    int result;
    if (Forced(soap, &result)) return result;
    gCall.outcome = "ok";
    Log("");
    return SOAP_OK;
}

}  // namespace KOBLogin

namespace {

// The reply is made in memory first, so that a hostile kind can break it.
std::string gReply;

int CaptureSend(struct soap*, const char* data, std::size_t length) {
    gReply.append(data, length);
    return SOAP_OK;
}

// The served operation's end closes the connection; the reply is still to go.
int KeepOpen(struct soap*) { return SOAP_OK; }

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

std::string WithBody(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nServer: lobbyd\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The reply as the hostile kind makes it; "slow" and "reset" act on sending.
std::string Break(const std::string& kind, const std::string& reply) {
    const std::size_t split = reply.find("\r\n\r\n");
    if (split == std::string::npos) return reply;
    std::string body = reply.substr(split + 4);
    const std::string status = reply.substr(9, reply.find("\r\n") - 9);
    const std::string bodyOpen = "<SOAP-ENV:Body";
    const std::size_t bodyAt = body.find('>', body.find(bodyOpen)) + 1;
    if (kind == "truncated") return reply.substr(0, split + 4 + body.size() / 2);
    if (kind == "http404") return WithBody("404 Not Found", "<html>not here</html>");
    if (kind == "huge") {
        std::string filler(4 * 1024 * 1024, 'x');
        body.insert(bodyAt, "<Filler>" + filler + "</Filler>");
    } else if (kind == "malformed") {
        const std::size_t end = body.find("</SOAP-ENV:Body>");
        const std::size_t last = body.rfind("</", end - 1);
        if (last != std::string::npos) body.erase(last, body.find('>', last) + 1 - last);
    } else if (kind == "wrongtype") {
        const std::size_t at = body.find("<UserID");
        if (at != std::string::npos) {
            const std::size_t open = body.find('>', at) + 1;
            body.replace(open, body.find('<', open) - open, "12abc");
        } else {
            body.insert(bodyAt, "<UserID xsi:type=\"xsd:int\">12abc</UserID>");
            Replace(body, "Response></", "Response><UserID xsi:type=\"xsd:int\">12abc</UserID></");
        }
    } else if (kind == "deep") {
        std::string open, close;
        for (int i = 0; i < 200; ++i) {
            open += "<d>";
            close = "</d>" + close;
        }
        // Around the response, so the reader descends through all of it.
        body.insert(body.find("</SOAP-ENV:Body>"), close);
        body.insert(bodyAt, open);
    } else if (kind == "attrs") {
        std::string attrs;
        for (int i = 0; i < 16000; ++i) attrs += " a" + std::to_string(i) + "=\"1\"";
        body.insert(bodyAt - 1, attrs);
    } else if (kind == "idloop") {
        Replace(body, "Response>", "Response><SessionID href=\"#_1\"/>");
        body.insert(body.find("</SOAP-ENV:Body>"), "<id id=\"_1\" href=\"#_2\"/><id id=\"_2\" href=\"#_1\"/>");
    } else if (kind == "dupid") {
        Replace(body, "Response>", "Response><SessionID href=\"#_1\"/>");
        body.insert(body.find("</SOAP-ENV:Body>"),
                    "<id id=\"_1\" xsi:type=\"xsd:string\">a</id><id id=\"_1\" xsi:type=\"xsd:string\">b</id>");
    } else if (kind == "noheader") {
        const std::size_t h = body.find("<SOAP-ENV:Header>");
        const std::size_t e = body.find("</SOAP-ENV:Header>");
        if (h != std::string::npos && e != std::string::npos) body.erase(h, e + 18 - h);
    } else if (kind == "soap12") {
        Replace(body, "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/2003/05/soap-envelope");
        Replace(body, "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/2003/05/soap-encoding");
    }
    return WithBody(status, body);
}

void SendAll(int s, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(s, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void WriteCorpus(const std::string& reply) {
    if (gServer.corpusDir.empty()) return;
    // The first byte chooses the client method the fuzz target reads with.
    static const char* const methods[] = {"registerPlayer", "loginPlayer",    "logoutPlayer",     "getEvents",
                                          "getRoomMembers", "createMatch", "getMatchStartData", "getUserProfile"};
    char pick = -1;
    for (char i = 0; i < 8; ++i)
        if (gCall.operation == methods[static_cast<int>(i)]) pick = i;
    if (pick < 0) return;
    // Named by the server's process too, so that several servers can fill
    // one folder.
    char name[64];
    std::snprintf(name, sizeof name, "/reply-%d-%03d", static_cast<int>(::getpid()), gServer.corpusCount++);
    std::ofstream out(gServer.corpusDir + name, std::ios::binary);
    out.put(pick);
    out << reply;
}

void Serve(struct soap* soap, std::chrono::steady_clock::time_point end) {
    gReply.clear();
    gCall = Call{};
    AdvanceWorld(std::chrono::steady_clock::now());
    soap->fsend = CaptureSend;
    soap->fclose = KeepOpen;
    if (soap_begin_serve(soap) == SOAP_OK) {
        if (std::strcmp(soap->path, "/KOBLogin.fcgi") == 0) {
            soap_set_namespaces(soap, namespaces);
            if (KOBLogin::soap_serve_request(soap) != SOAP_OK) soap_send_fault(soap);
        } else if (std::strcmp(soap->path, "/KOBLobby.fcgi") == 0) {
            soap_set_namespaces(soap, KOBLobby_namespaces);
            if (KOBLobby::soap_serve_request(soap) != SOAP_OK) soap_send_fault(soap);
        } else if (std::strcmp(soap->path, "/KOBUserProfiles.fcgi") == 0) {
            soap_set_namespaces(soap, KOBUserProfiles_namespaces);
            if (KOBUserProfiles::soap_serve_request(soap) != SOAP_OK) soap_send_fault(soap);
        } else if (std::strcmp(soap->path, "/KOBUserRankings.fcgi") == 0) {
            soap_set_namespaces(soap, KOBUserRankings_namespaces);
            if (KOBUserRankings::soap_serve_request(soap) != SOAP_OK) soap_send_fault(soap);
        } else if (std::strcmp(soap->path, "/KOBMessenger.fcgi") == 0) {
            soap_set_namespaces(soap, KOBMessenger_namespaces);
            if (KOBMessenger::soap_serve_request(soap) != SOAP_OK) soap_send_fault(soap);
        } else {
            soap->error = 404;
            soap_send_fault(soap);
        }
    } else if (soap->error != SOAP_EOF) {
        soap_send_fault(soap);
    }
    const int s = static_cast<int>(soap->socket);
    std::string reply = gReply;
    const auto h = gServer.hostile.find(gCall.operation);
    const std::string kind = h != gServer.hostile.end() ? h->second : "";
    if (!kind.empty()) reply = Break(kind, reply);
    if (kind == "reset") {
        linger hard{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    } else if (kind == "slow") {
        // A byte a second until the client gives up or the server must end.
        for (char c : reply) {
            if (std::chrono::steady_clock::now() >= end) break;
            if (::send(s, &c, 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    } else {
        SendAll(s, reply);
        WriteCorpus(reply);
    }
    soap_destroy(soap);
    soap_end(soap);
    // Unread request bytes at close would reset the connection and lose the
    // reply: end the sending side and drain what the client still sends.
    if (kind != "reset") {
        ::shutdown(s, SHUT_WR);
        timeval wait{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char sink[4096];
        for (int i = 0; i < 256 && ::recv(s, sink, sizeof sink, 0) > 0; ++i) {
        }
    }
    ::close(s);
    soap->socket = SOAP_INVALID_SOCKET;
}

bool ReadFixtures(const char* file) {
    std::ifstream in(file);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name, password, state;
        if (!(words >> kind) || kind[0] == '#') continue;
        if (kind == "profile") {
            if (!ProfileFixture(words)) return false;
            continue;
        }
        if (kind != "user") {
            if (!WorldFixture(kind, words)) return false;
            continue;
        }
        if (!(words >> name >> password)) return false;
        words >> state;
        Account account{password, "", gServer.nextId++};
        if (state == "robot") {
            std::string team;
            if (!(words >> team >> account.team) || team != "team") return false;
            account.robot = true;
        } else if (!state.empty() && state != "suspended" && state != "inactive" && state != "unavailable") {
            return false;
        } else {
            account.state = state;
        }
        gAccounts[name] = account;
    }
    return true;
}

bool ReadKey(const char* file) {
    std::ifstream in(file);
    std::string text;
    if (!in || !std::getline(in, text) || !VRAN_SOAP::LobbySettings::IsValidKeyText(text.c_str())) return false;
    std::memset(gServer.key, 0, sizeof gServer.key);
    std::memcpy(gServer.key, text.data(), text.size());
    return true;
}

bool Pair(const std::string& arg, char sep, std::map<std::string, std::string>& into) {
    const std::size_t at = arg.find(sep);
    if (at == std::string::npos || at == 0 || at + 1 == arg.size()) return false;
    into[arg.substr(0, at)] = arg.substr(at + 1);
    return true;
}

int Usage(bool asked = false) {
    std::fputs("usage: lobbyd [--address A] [--port N] [--fixtures FILE] [--key-file FILE] [--log FILE|-]\n"
               "              [--max-seconds N] [--ready-file F] [--fault OP=NAME] [--hostile OP:KIND]\n"
               "              [--robot-seconds S] [--gas HOST:PORT] [--write-corpus DIR]\n",
               asked ? stdout : stderr);
    return asked ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (HelpAsked(argc, argv)) return Usage(true);
    std::string address = "127.0.0.1";
    long port = 16087;
    long maxSeconds = 600;
    std::string readyFile, logFile, fixtures, keyFile;
    WorldOptions world;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) return Usage();
        ++i;
        if (arg == "--address") address = value;
        else if (arg == "--port") port = std::strtol(value, nullptr, 10);
        else if (arg == "--fixtures") fixtures = value;
        else if (arg == "--key-file") keyFile = value;
        else if (arg == "--log") logFile = value;
        else if (arg == "--max-seconds") maxSeconds = std::strtol(value, nullptr, 10);
        else if (arg == "--ready-file") readyFile = value;
        else if (arg == "--write-corpus") gServer.corpusDir = value;
        else if (arg == "--gas") world.gasAddress = value;
        else if (arg == "--robot-seconds") {
            char* end = nullptr;
            world.robotSeconds = std::strtod(value, &end);
            if (*end != '\0' || !(world.robotSeconds >= 0 && world.robotSeconds <= 3600)) return Usage();
        }
        else if (arg == "--fault") {
            if (!Pair(value, '=', gServer.faults)) return Usage();
        } else if (arg == "--hostile") {
            if (!Pair(value, ':', gServer.hostile)) return Usage();
        } else {
            return Usage();
        }
    }
    in_addr bound{};
    if (::inet_pton(AF_INET, address.c_str(), &bound) != 1 || (ntohl(bound.s_addr) >> 24) != 127) {
        std::fprintf(stderr, "lobbyd: %s is not a loopback address (127.0.0.0/8)\n", address.c_str());
        return 1;
    }
    if (port < 0 || port > 65535 || maxSeconds < 1 || maxSeconds > 86400) return Usage();
    std::memcpy(gServer.key, "LoopbackKey", 11);
    if (!keyFile.empty() && !ReadKey(keyFile.c_str())) {
        std::fprintf(stderr, "lobbyd: no key of 11 printable characters in %s\n", keyFile.c_str());
        return 1;
    }
    if (!world.gasAddress.empty()) {
        const std::size_t colon = world.gasAddress.rfind(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == world.gasAddress.size()) return Usage();
    }
    SetUpWorld(world);
    if (fixtures.empty()) {
        gAccounts["user1"] = Account{"user1-secret", "", gServer.nextId++};
        gAccounts["user2"] = Account{"user2-secret", "", gServer.nextId++};
        // The robots' ids stay clear of those registration hands out.
        for (int i = 1; i <= 2; ++i) {
            Account robot{"", "", 100 + i};
            robot.robot = true;
            robot.team = 76 + i;  // two of the demo database's clubs
            gAccounts["robot" + std::to_string(i)] = robot;
        }
    } else if (!ReadFixtures(fixtures.c_str())) {
        std::fprintf(stderr, "lobbyd: cannot read the fixtures %s\n", fixtures.c_str());
        return 1;
    }
    std::ofstream logOut;
    if (logFile == "-") {
        gServer.log = &std::cout;
    } else if (!logFile.empty()) {
        logOut.open(logFile, std::ios::app);
        gServer.log = &logOut;
    }

    struct soap* soap = soap_new2(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
    soap->bind_flags = SO_REUSEADDR;
    soap->accept_timeout = 1;
    soap->recv_timeout = 5;
    soap->send_timeout = 5;
    soap->recv_maxlength = 1024 * 1024;
    if (!soap_valid_socket(soap_bind(soap, address.c_str(), static_cast<int>(port), 16))) {
        std::fprintf(stderr, "lobbyd: cannot listen on %s:%ld\n", address.c_str(), port);
        soap_free(soap);
        return 1;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(static_cast<int>(soap->master), reinterpret_cast<sockaddr*>(&local), &length);
    if (!readyFile.empty()) {
        const std::string temp = readyFile + ".tmp";
        std::ofstream(temp) << ntohs(local.sin_port) << '\n';
        std::rename(temp.c_str(), readyFile.c_str());
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(maxSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!soap_valid_socket(soap_accept(soap))) {
            if (soap->errnum != 0) break;
            continue;  // the accept time-out: look at the clock
        }
        Serve(soap, end);
    }
    soap_done(soap);
    soap_free(soap);
    return 0;
}
