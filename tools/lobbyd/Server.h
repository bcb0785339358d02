// What lobbyd's services share: the accounts, the logged-in sessions, the
// configured faults and the call being served.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

struct soap;

namespace lobbyd {

// The score of one match from one side: its goals, then the other's.
struct Score {
    long long own = 0, other = 0;
};

// A user's exhibition record, kept from the match reports the lobby took.
struct Exhibition {
    long long played = 0, won = 0, drawn = 0, lost = 0;
    long long goalsFor = 0, goalsAgainst = 0;
    long long yellowCards = 0, redCards = 0;
    Score biggestWin, biggestLoss;
};

struct Account {
    std::string password;
    std::string state;  // "", "suspended", "inactive", "unavailable"
    long long id = 0;
    // A robot answers challenges by itself, with its team.
    bool robot = false;
    long long team = 0;
    long long rank = 1000;
    long long karma = 0;
    std::string form{};  // the last five results (W, D, L), or the fixture's
    Exhibition exhibition{};
};

struct Call {
    std::string service;    // "KOBLogin", "KOBLobby"
    std::string operation;
    std::string user;       // who asks: empty when nobody is logged in
    std::string outcome;
};

extern std::map<std::string, Account> gAccounts;
extern std::map<std::string, std::string> gSessions;  // session id -> user
extern Call gCall;

// "lobbyd: SERVICE.OPERATION USER OUTCOME[ EXTRA]" in the log.
void Log(const std::string& extra);
// The named fault of the service being served ("VRAN::SERVICE::NAME"),
// logged as the outcome.
int Fault(struct soap* soap, const std::string& name);
// The fault configured for the operation, if any.
bool Forced(struct soap* soap, int* result);
// The request header's session id ("" without one).
const char* RequestSession(struct soap* soap);
// The call served: its outcome logged, SOAP_OK.
int Ok(const std::string& outcome = "ok");
// Text and arrays in the reply's own memory (freed with the call); the
// arrays' items value-initialised.
char* Text(struct soap* soap, const std::string& text);
void* ReplyBlock(struct soap* soap, std::size_t bytes);
template <class T>
T* Items(struct soap* soap, std::size_t count) {
    T* items = static_cast<T*>(ReplyBlock(soap, (count == 0 ? 1 : count) * sizeof(T)));
    if (items != nullptr)
        for (std::size_t i = 0; i < count; ++i) items[i] = T();
    return items;
}

// The lobby's world: set up from the options and fixtures, moved on by the
// clock before each request.
struct WorldOptions {
    double robotSeconds = 1.0;
    std::string gasAddress;  // "HOST:PORT" of the network match's server; empty: none
};
void SetUpWorld(const WorldOptions& options);
// A fixture line of the world ("event NAME CLASS CODE TEXT"); false when it
// is not one or does not read.
bool WorldFixture(const std::string& kind, std::istream& words);
void AdvanceWorld(std::chrono::steady_clock::time_point now);
// Queues an event for a human user (robots have no queue).
void QueueEvent(long long user, long long sender, long long kind, long long code, const std::string& message);
// One side's part of a match report.
struct Side {
    long long user = 0, goals = 0, yellowCards = 0, redCards = 0;
};
// One match's result into both sides' exhibition records.
void CountMatch(const Side& home, const Side& away);
// A fixture line of the profiles ("profile NAME karma K form TEXT"); false
// when it does not read.
bool ProfileFixture(std::istream& words);

}  // namespace lobbyd
