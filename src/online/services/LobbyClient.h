// The lobby service's client: rooms, room members, challenges, the match's
// start, its end (finished, quit or aborted) and the user's events, and the
// tests for the service's fault names.
#pragma once

#include "online/services/LobbyTypes.h"
#include "online/soapbase/Session.h"
#include "online/soapbase/Value.h"

#include <cstdint>

namespace KOBLobby {

inline constexpr const char* kServiceName = "KOBLobby";
// After the server's base address ("http://127.0.0.1").
inline constexpr const char* kEndpointSuffix = ":16087/KOBLobby.fcgi";
inline constexpr const char* kFaultPrefix = "VRAN::KOBLobby::";

// Each method returns the runtime's status and leaves the outcome in the
// session; a failed call leaves every output as it was.
class Client : public VRAN_SOAP::Client {
public:
    Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger);
    ~Client() override;
    void Reserved() override {}

    int getRoomMembers(RoomMembers& RoomMembers);
    int createMatch(const std::int64_t& ChallengeeID, std::int64_t& MatchID);
    int quitMatch(const KOBLobby__QuitReasonType& Reason);
    int abortMatch(const std::int64_t& UserID);
    int finishMatch(const TeamMatchTerritory& Territory, const MatchEvents& Events, const CoopPlayResults& CoopData);
    int getEvents(Events& Events);

    // What the online screens and the tools use besides.
    int joinPublicRoom(const MatchSettings& Preferences, const std::int64_t& TeamID, std::int64_t& RoomID);
    int leaveRoom();
    int challengePlayer(const std::int64_t& ChallengeeID);
    int acceptChallenge(const std::int64_t& ChallengerID, std::int64_t& MatchID);
    int getMatchStartData(StringTuples& TerraplaySessionInfo, MatchInitialisationData& MatchSetupInfo,
                          bool& MatchReady, std::int64_t& CoopJoinWindow, Events& Events);

private:
    // One call: the request logged, inputs logged at DEBUG, the stub run
    // on a zeroed response, outputs taken on success, the call's memory
    // released.
    template <class Response, class LogInputs, class Stub, class TakeOutputs>
    int Call(const char* method, LogInputs&& logInputs, Stub&& stub, TakeOutputs&& takeOutputs);
};

// The service's 21 fault names, in the server's order.
inline constexpr int kFaultNameCount = 21;
const VRAN_SOAP::String& FaultName(int index);

bool IsNotLoggedIn(const VRAN_SOAP::Exception& e);
bool IsIllegalOperation(const VRAN_SOAP::Exception& e);
bool IsChallengeNotFound(const VRAN_SOAP::Exception& e);
bool IsMatchNotFound(const VRAN_SOAP::Exception& e);
bool IsMatchCancelled(const VRAN_SOAP::Exception& e);
bool IsResultInconsistency(const VRAN_SOAP::Exception& e);

}  // namespace KOBLobby
