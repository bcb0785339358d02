/*
 * Runs the calls to the lobby service and names its faults. Each service method hands Call three
 * pieces of code: one that logs the inputs, one that converts them and runs the generated stub,
 * and one that copies the outputs out of the response. Call puts these between the session steps
 * Begin, End and Finish, so the methods share one order of logging, error handling and release.
 * The outcome stays in the session, and the fault tests compare an exception with a fixed table of
 * names by position.
 */
#include "online/services/LobbyClient.h"

#include "KOBLobbyH.h"
#include "online/generated/Namespaces.h"

#include <string>

namespace KOBLobby {

namespace {

// The position is part of the meaning: the tests below pick entries by number, so an insertion or
// removal shifts them. For example, 11 is ChallengeNotFound and 20, the last, is
// ResultInconsistency. MatchCancelled (17) and MatchCanceled (19) are separate entries and each
// keeps its place.
const VRAN_SOAP::String kFaultNames[kFaultNameCount] = {
    "VRAN::KOBLobby::NotLoggedIn",       "VRAN::KOBLobby::RoomFull",
    "VRAN::KOBLobby::IllegalOperation",  "VRAN::KOBLobby::RoomLimitExceeded",
    "VRAN::KOBLobby::RoomAlreadyExists", "VRAN::KOBLobby::UserNotFound",
    "VRAN::KOBLobby::RoomNotFound",      "VRAN::KOBLobby::RoomDeleted",
    "VRAN::KOBLobby::TeamNotFound",      "VRAN::KOBLobby::AccessDenied",
    "VRAN::KOBLobby::InvalidPassword",   "VRAN::KOBLobby::ChallengeNotFound",
    "VRAN::KOBLobby::UserUnavailable",   "VRAN::KOBLobby::IllegalInput",
    "VRAN::KOBLobby::MatchNotReady",     "VRAN::KOBLobby::MatchNotFound",
    "VRAN::KOBLobby::MatchUnavailable",  "VRAN::KOBLobby::MatchCancelled",
    "VRAN::KOBLobby::TeamUnavailable",   "VRAN::KOBLobby::MatchCanceled",
    "VRAN::KOBLobby::ResultInconsistency",
};

// Unlike FaultName this does not check index, so callers must pass 0 to 20.
bool Named(const VRAN_SOAP::Exception& e, int index) { return VRAN_SOAP::HasFaultName(e, kFaultNames[index].c_str()); }

// Converting method to a string first makes + join text, as two plain pointers cannot be added.
// The second part brings its own leading space: " [in] Reason" after the quitMatch name gives
// "KOBLobby::Client::quitMatch [in] Reason".
std::string Label(const char* method, const char* which) { return std::string(method) + which; }

}  // namespace

// An index outside 0 to 20 yields an empty string instead of an error. That string is static
// because the function returns a reference, which must stay valid after the return.
const VRAN_SOAP::String& FaultName(int index) {
    static const VRAN_SOAP::String none;
    return index >= 0 && index < kFaultNameCount ? kFaultNames[index] : none;
}

// The numbers here and in the next five tests are positions in kFaultNames and must change with
// it.
bool IsNotLoggedIn(const VRAN_SOAP::Exception& e) { return Named(e, 0); }
bool IsIllegalOperation(const VRAN_SOAP::Exception& e) { return Named(e, 2); }
bool IsChallengeNotFound(const VRAN_SOAP::Exception& e) { return Named(e, 11); }
bool IsMatchNotFound(const VRAN_SOAP::Exception& e) { return Named(e, 15); }
bool IsMatchCancelled(const VRAN_SOAP::Exception& e) { return Named(e, 17); }
bool IsResultInconsistency(const VRAN_SOAP::Exception& e) { return Named(e, 20); }

Client::Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger)
    : VRAN_SOAP::Client(endpoint, session, logger) {}

Client::~Client() = default;

// The caller names Response and the compiler deduces the rest. The body is in this source file, so
// the methods that use it have to be defined here too. The returned status is the stub's own, even
// when End refuses the outputs; when Begin fails the result is SOAP_EOM, and neither the stub nor
// Finish runs.
template <class Response, class LogInputs, class Stub, class TakeOutputs>
int Client::Call(const char* method, LogInputs&& logInputs, Stub&& stub, TakeOutputs&& takeOutputs) {
    Response response{};  // every member zero
    // The table must be the lobby's own, since the runtime writes and matches XML names through
    // the table in force.
    if (!Begin(KOBLobby_namespaces, method)) return SOAP_EOM;
    // The inputs are logged through a function so that their text is built only when debug logging
    // is on.
    if (Debug()) logInputs();
    const int status = stub(m_Session->GetSoap(), m_Endpoint.c_str(), &response);
    // Outputs are written only from here, which is why a failed call leaves the caller's variables
    // alone.
    if (End(method, status)) takeOutputs(response);
    // Has to come after the outputs are taken: lists and texts in the response point into the
    // call's memory, which is released here.
    Finish();
    return status;
}

namespace {
// The inputs were converted in the session before the call.
auto NoInputs = [] {};
// Generic, so that it fits the response type of any method without outputs.
auto NoOutputs = [](const auto&) {};
}  // namespace

// The parameter hides the type of the same name inside the body, so RoomMembers there means the
// caller's list.
int Client::getRoomMembers(RoomMembers& RoomMembers) {
    static const char kMethod[] = "KOBLobby::Client::getRoomMembers";
    return Call<KOBLobby__getRoomMembersResponse>(
        kMethod, NoInputs,
        [&](struct soap* soap, const char* endpoint, KOBLobby__getRoomMembersResponse* response) {
            // Stays directly before the stub, after any conversion of inputs; the methods below
            // keep the same order.
            m_Session->PrepareCall();
            // The nullptr is the SOAP action; none is given.
            return soap_call_KOBLobby__getRoomMembers(soap, endpoint, nullptr, response);
        },
        [&](const KOBLobby__getRoomMembersResponse& response) {
            AssignList(RoomMembers, response.RoomMembers);
            // Logged after the conversion, so the log shows what the caller receives rather than
            // the raw response.
            if (Debug()) m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, RoomMembers, Label(kMethod, " [out] RoomMembers"));
        });
}

int Client::createMatch(const std::int64_t& ChallengeeID, std::int64_t& MatchID) {
    static const char kMethod[] = "KOBLobby::Client::createMatch";
    return Call<KOBLobby__createMatchResponse>(
        kMethod,
        [&] { m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, ChallengeeID, Label(kMethod, " [in] ChallengeeID")); },
        [&](struct soap* soap, const char* endpoint, KOBLobby__createMatchResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__createMatch(soap, endpoint, nullptr, ChallengeeID, response);
        },
        [&](const KOBLobby__createMatchResponse& response) {
            MatchID = response.MatchID;
            if (Debug()) m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, MatchID, Label(kMethod, " [out] MatchID"));
        });
}

int Client::quitMatch(const KOBLobby__QuitReasonType& Reason) {
    static const char kMethod[] = "KOBLobby::Client::quitMatch";
    return Call<KOBLobby__quitMatchResponse>(
        kMethod,
        [&] { m_Logger->WriteText(VRAN_SOAP::Logger::DEBUG, ToText(Reason), Label(kMethod, " [in] Reason")); },
        [&](struct soap* soap, const char* endpoint, KOBLobby__quitMatchResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__quitMatch(soap, endpoint, nullptr, Reason, response);
        },
        NoOutputs);
}

int Client::abortMatch(const std::int64_t& UserID) {
    static const char kMethod[] = "KOBLobby::Client::abortMatch";
    return Call<KOBLobby__abortMatchResponse>(
        kMethod, [&] { m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, UserID, Label(kMethod, " [in] UserID")); },
        [&](struct soap* soap, const char* endpoint, KOBLobby__abortMatchResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__abortMatch(soap, endpoint, nullptr, UserID, response);
        },
        NoOutputs);
}

int Client::finishMatch(const TeamMatchTerritory& Territory, const MatchEvents& Events,
                        const CoopPlayResults& CoopData) {
    static const char kMethod[] = "KOBLobby::Client::finishMatch";
    return Call<KOBLobby__finishMatchResponse>(
        kMethod,
        [&] {
            m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Territory, Label(kMethod, " [in] Territory"));
            m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Events, Label(kMethod, " [in] Events"));
            m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, CoopData, Label(kMethod, " [in] CoopData"));
        },
        [&](struct soap* soap, const char* endpoint, KOBLobby__finishMatchResponse* response) {
            // Converted inside the stub step, so this happens only after Begin has succeeded. The
            // three records are locals of this function and so stay alive until the stub has
            // returned.
            const KOBLobby__TeamMatchTerritory territory = Territory.ToSoap(*m_Session);
            const KOBLobby__MatchEventList events = Events.ToSoap(*m_Session);
            const KOBLobby__CoopPlayResults coop = CoopData.ToSoap(*m_Session);
            m_Session->PrepareCall();
            return soap_call_KOBLobby__finishMatch(soap, endpoint, nullptr, territory, events, coop, response);
        },
        NoOutputs);
}

int Client::getEvents(Events& Events) {
    static const char kMethod[] = "KOBLobby::Client::getEvents";
    return Call<KOBLobby__getEventsResponse>(
        kMethod, NoInputs,
        [&](struct soap* soap, const char* endpoint, KOBLobby__getEventsResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__getEvents(soap, endpoint, nullptr, response);
        },
        [&](const KOBLobby__getEventsResponse& response) {
            AssignList(Events, response.Events);
            if (Debug()) m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Events, Label(kMethod, " [out] Events"));
        });
}

int Client::joinPublicRoom(const MatchSettings& Preferences, const std::int64_t& TeamID, std::int64_t& RoomID) {
    static const char kMethod[] = "KOBLobby::Client::joinPublicRoom";
    return Call<KOBLobby__joinPublicRoomResponse>(
        kMethod,
        [&] {
            m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Preferences, Label(kMethod, " [in] Preferences"));
            m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, TeamID, Label(kMethod, " [in] TeamID"));
        },
        [&](struct soap* soap, const char* endpoint, KOBLobby__joinPublicRoomResponse* response) {
            // Only Preferences needs a converted copy; TeamID is a plain number and goes to the
            // stub as it is.
            const KOBLobby__MatchSettings preferences = Preferences.ToSoap(*m_Session);
            m_Session->PrepareCall();
            return soap_call_KOBLobby__joinPublicRoom(soap, endpoint, nullptr, preferences, TeamID, response);
        },
        [&](const KOBLobby__joinPublicRoomResponse& response) {
            RoomID = response.RoomID;
            if (Debug()) m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, RoomID, Label(kMethod, " [out] RoomID"));
        });
}

int Client::leaveRoom() {
    static const char kMethod[] = "KOBLobby::Client::leaveRoom";
    return Call<KOBLobby__leaveRoomResponse>(
        kMethod, NoInputs,
        [&](struct soap* soap, const char* endpoint, KOBLobby__leaveRoomResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__leaveRoom(soap, endpoint, nullptr, response);
        },
        NoOutputs);
}

int Client::challengePlayer(const std::int64_t& ChallengeeID) {
    static const char kMethod[] = "KOBLobby::Client::challengePlayer";
    return Call<KOBLobby__challengePlayerResponse>(
        kMethod,
        [&] { m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, ChallengeeID, Label(kMethod, " [in] ChallengeeID")); },
        [&](struct soap* soap, const char* endpoint, KOBLobby__challengePlayerResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__challengePlayer(soap, endpoint, nullptr, ChallengeeID, response);
        },
        NoOutputs);
}

// The counterpart of challengePlayer: the argument is again the other side's ID, here the
// challenger's. On success it also yields a match ID, as createMatch does.
int Client::acceptChallenge(const std::int64_t& ChallengerID, std::int64_t& MatchID) {
    static const char kMethod[] = "KOBLobby::Client::acceptChallenge";
    return Call<KOBLobby__acceptChallengeResponse>(
        kMethod,
        [&] { m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, ChallengerID, Label(kMethod, " [in] ChallengerID")); },
        [&](struct soap* soap, const char* endpoint, KOBLobby__acceptChallengeResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__acceptChallenge(soap, endpoint, nullptr, ChallengerID, response);
        },
        [&](const KOBLobby__acceptChallengeResponse& response) {
            MatchID = response.MatchID;
            if (Debug()) m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, MatchID, Label(kMethod, " [out] MatchID"));
        });
}

int Client::getMatchStartData(StringTuples& TerraplaySessionInfo, MatchInitialisationData& MatchSetupInfo,
                              bool& MatchReady, std::int64_t& CoopJoinWindow, Events& Events) {
    static const char kMethod[] = "KOBLobby::Client::getMatchStartData";
    return Call<KOBLobby__getMatchStartDataResponse>(
        kMethod, NoInputs,
        [&](struct soap* soap, const char* endpoint, KOBLobby__getMatchStartDataResponse* response) {
            m_Session->PrepareCall();
            return soap_call_KOBLobby__getMatchStartData(soap, endpoint, nullptr, response);
        },
        [&](const KOBLobby__getMatchStartDataResponse& response) {
            // Every output converted aside first, so none changes unless all do.
            StringTuples info;
            AssignList(info, response.TerraplaySessionInfo);
            MatchInitialisationData setup(&response.MatchSetupInfo);
            // Qualified because the parameter Events hides the type here.
            KOBLobby::Events events;
            AssignList(events, response.Events);
            // The swap leaves the caller's old entries in info, which is destroyed when this
            // function ends.
            TerraplaySessionInfo.swap(info);
            MatchSetupInfo = setup;
            // Turns the message's enum into a bool: false_ gives false, any other value true.
            MatchReady = response.MatchReady != false_;
            CoopJoinWindow = response.CoopJoinWindow;
            Events.swap(events);
            if (Debug()) {
                m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, TerraplaySessionInfo,
                                     Label(kMethod, " [out] TerraplaySessionInfo"));
                m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, MatchSetupInfo, Label(kMethod, " [out] MatchSetupInfo"));
                // Written as 1 or 0, the form PrintField uses for truth values too.
                m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, MatchReady ? 1 : 0, Label(kMethod, " [out] MatchReady"));
                m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, CoopJoinWindow,
                                     Label(kMethod, " [out] CoopJoinWindow"));
                m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Events, Label(kMethod, " [out] Events"));
            }
        });
}

}  // namespace KOBLobby
