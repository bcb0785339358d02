// What lobbyd's services share: the accounts, the logged-in sessions, the
// configured faults and the call being served.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>

struct soap;

namespace lobbyd {

struct Account {
    std::string password;
    std::string state;  // "", "suspended", "inactive", "unavailable"
    long long id = 0;
    // A robot answers challenges by itself, with its team.
    bool robot = false;
    long long team = 0;
    long long rank = 1000;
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

}  // namespace lobbyd
