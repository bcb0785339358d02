// Stand-in for the network kit's game-server client: a console joins a
// session on the relay (a port and a password), learns its own client id
// and the broadcast id, and sends and receives messages through the relay,
// which passes each one to one client or to every other client of the
// session. Every call returns one of the kit's result codes.
//
// Two back ends: the relay client (gasCreateClient), which speaks to the
// relay server tools/gasd over a loopback TCP connection, and the in-memory
// hub (gasCreateHubClient, GasHub.h) for tests that run several consoles in
// one process.
//
// Refused at connect (GASREFUSED): an address other than 127.0.0.1, an
// empty password, and the texts that the network parameters store in place
// of a missing session name or password.
#pragma once

#include <cstdint>

enum : int {
    GASOK = 40,
    GASWAITING = 49,
    GASALREADYDONE = 8,
    GASCONNECTIONFAILED = 11,
    GASMESSAGE = 16,
    GASCLIENTMESSAGE = 26,
    GASOBJECT = 37,
    GASNOACTIVITY = 55,
    GASEND = 53,
    GASNOTCONNECTED = 87,
    // Our own: the connect's parameters are refused; a payload the kit did
    // not hand out (or handed back twice); a message too large to send.
    GASREFUSED = 60,
    GASBADPAYLOAD = 61,
    GASTOOLARGE = 62,
};

// System-message kinds.
enum : int {
    GAS_SYS_REFUSED = 71,      // the relay refused a request
    GAS_SYS_BROADCASTID = 75,  // value: the broadcast id
    GAS_SYS_NOMORE = 88,       // no system message is waiting
    GAS_SYS_LOST = 91,         // the connection to the relay was lost
    GAS_SYS_NOTICE = 93,       // a notice: another member left (value: its id)
};

struct GasPayload {
    std::uint8_t* data;
    int size;
};

struct GasSystemMessage {
    int result;
    int kind;
    int value;
};

// The traffic statistics of one direction (0 out, 1 in) as the kit keeps
// them: word 8 is the packets counted, word 10 the packets lost.
struct GasTrafficRecord {
    std::uint32_t words[12];
};

struct GasClientObject;
class GasHub;

GasClientObject* gasCreateClient();
GasClientObject* gasCreateHubClient(GasHub* hub);
void gasDestroyClient(GasClientObject* gas);

int gasConnect(GasClientObject* gas, const char* address, std::uint16_t port, const char* password,
               std::uint16_t localPort, int timeoutMs);
// GASOK with the own client id once connected.
int gasStatus(GasClientObject* gas, int* clientId);
int gasDisconnect(GasClientObject* gas);
int gasReconnect(GasClientObject* gas, int timeoutMs);
// Services the connection once; one event code per call.
int gasService(GasClientObject* gas, int wait, int flags);
int gasReadSystemMessage(GasClientObject* gas, GasSystemMessage* message);
int gasReadObject(GasClientObject* gas, GasPayload* payload);
int gasReadClientMessage(GasClientObject* gas, int* sender, GasPayload* payload);
// Gives a payload read from the kit back; each exactly once.
int gasReleasePayload(GasPayload* payload);
int gasSendToClient(GasClientObject* gas, int clientId, GasPayload payload, int reliable);

int gasLatency(GasClientObject* gas, int* milliseconds);
int gasResetStatistics(GasClientObject* gas, int which);
int gasUpdateStatistics(GasClientObject* gas);
int gasTrafficStatistics(GasClientObject* gas, int direction, GasTrafficRecord* record);

// The longest wait of a lockstep frame for the relay's tick (wall time);
// past it the connection counts as lost. Tests may shorten it (0 restores).
constexpr int kGasLockstepTimeoutMs = 5000;
void gasSetLockstepTimeout(int milliseconds);
