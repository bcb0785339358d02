/*
 * Sends the login service's requests over a shared SOAP session and holds the names of the faults
 * the service reports. The requests follow one path: Begin opens the call, text arguments are
 * converted into session memory, PrepareCall precedes the generated soap_call function, End judges
 * the status and Finish closes the call. The caller gets the runtime's status, or SOAP_EOM when
 * Begin refuses. Results leave through reference parameters, and only once End has accepted the
 * call. Which fault an exception carries is asked separately, through the Is functions.
 */
#include "online/services/LoginClient.h"

#include "KOBLoginH.h"



namespace KOBLogin {

namespace {

// The full names are spelled out here, prefix included, so changing kServiceName in the header
// does not change them. As namespace-scope objects they are not to be relied on from another
// unit's static initialisers, which may run first.
const VRAN_SOAP::String kSystemUnavailable("VRAN::KOBLogin::SystemUnavailable");
const VRAN_SOAP::String kNoSuchUser("VRAN::KOBLogin::NoSuchUser");
const VRAN_SOAP::String kPasswordError("VRAN::KOBLogin::PasswordError");
const VRAN_SOAP::String kUserAlreadyRegistered("VRAN::KOBLogin::UserAlreadyRegistered");
const VRAN_SOAP::String kAccountSuspended("VRAN::KOBLogin::AccountSuspended");
const VRAN_SOAP::String kAccountNotActivated("VRAN::KOBLogin::AccountNotActivated");
const VRAN_SOAP::String kRemoteServerError("VRAN::KOBLogin::RemoteServerError");

bool Named(const VRAN_SOAP::Exception& e, const VRAN_SOAP::String& name) {
    return VRAN_SOAP::HasFaultName(e, name.c_str());
}

}  // namespace

const VRAN_SOAP::String& SystemUnavailable() { return kSystemUnavailable; }
const VRAN_SOAP::String& NoSuchUser() { return kNoSuchUser; }
const VRAN_SOAP::String& PasswordError() { return kPasswordError; }
const VRAN_SOAP::String& UserAlreadyRegistered() { return kUserAlreadyRegistered; }
const VRAN_SOAP::String& AccountSuspended() { return kAccountSuspended; }
const VRAN_SOAP::String& AccountNotActivated() { return kAccountNotActivated; }
const VRAN_SOAP::String& RemoteServerError() { return kRemoteServerError; }

// Each test asks about a single name, so a caller needs a fallback branch for an exception that
// none of them recognises.
bool IsSystemUnavailable(const VRAN_SOAP::Exception& e) { return Named(e, kSystemUnavailable); }
bool IsNoSuchUser(const VRAN_SOAP::Exception& e) { return Named(e, kNoSuchUser); }
bool IsPasswordError(const VRAN_SOAP::Exception& e) { return Named(e, kPasswordError); }
bool IsUserAlreadyRegistered(const VRAN_SOAP::Exception& e) { return Named(e, kUserAlreadyRegistered); }
bool IsAccountSuspended(const VRAN_SOAP::Exception& e) { return Named(e, kAccountSuspended); }
bool IsAccountNotActivated(const VRAN_SOAP::Exception& e) { return Named(e, kAccountNotActivated); }
bool IsRemoteServerError(const VRAN_SOAP::Exception& e) { return Named(e, kRemoteServerError); }

Client::Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger)
    : VRAN_SOAP::Client(endpoint, session, logger) {}

Client::~Client() = default;

// Nothing in the response is handed back, so End's answer is dropped here and the status alone
// tells the caller how it went.
int Client::registerPlayer(const VRAN_SOAP::String& BXTUsername, const VRAN_SOAP::String& BXTPassword) {
    static const char kMethod[] = "KOBLogin::Client::registerPlayer";
    KOBLogin__registerPlayerResponse response{};  // every member zero
    // A refused Begin returns at once, without End or Finish; those two belong to a call that was
    // opened.
    if (!Begin(namespaces, kMethod)) return SOAP_EOM;
    if (Debug()) {
        m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, BXTUsername, "KOBLogin::Client::registerPlayer [in] BXTUsername");
        m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, BXTPassword, "KOBLogin::Client::registerPlayer [in] BXTPassword");
    }
    // The session is the allocator for both texts, so the conversion waits until Begin has
    // succeeded, and the pointers must stay valid until the generated call returns.
    char* user = BXTUsername.ToSoap(*m_Session);
    char* password = BXTPassword.ToSoap(*m_Session);
    m_Session->PrepareCall();
    const int status = soap_call_KOBLogin__registerPlayer(m_Session->GetSoap(), m_Endpoint.c_str(), nullptr, user,
                                                          password, &response);
    End(kMethod, status);
    Finish();
    return status;
}

// SessionID and UserID are written together on success; after any other outcome they still hold
// what the caller passed in.
int Client::loginPlayer(const VRAN_SOAP::String& Username, const VRAN_SOAP::String& Password,
                        VRAN_SOAP::String& SessionID, std::int64_t& UserID) {
    static const char kMethod[] = "KOBLogin::Client::loginPlayer";
    KOBLogin__loginPlayerResponse response{};  // every member zero
    if (!Begin(namespaces, kMethod)) return SOAP_EOM;
    if (Debug()) {
        m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Username, "KOBLogin::Client::loginPlayer [in] Username");
        m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Password, "KOBLogin::Client::loginPlayer [in] Password");
    }
    char* user = Username.ToSoap(*m_Session);
    char* password = Password.ToSoap(*m_Session);
    m_Session->PrepareCall();
    const int status =
        soap_call_KOBLogin__loginPlayer(m_Session->GetSoap(), m_Endpoint.c_str(), nullptr, user, password, &response);
    if (End(kMethod, status)) {
        // A missing id hands back the empty text.
        SessionID = VRAN_SOAP::String(response.SessionID);
        // Both results are taken from response before Finish, because the texts it points to
        // belong to the SOAP runtime and not to this function.
        UserID = response.UserID;
        if (Debug()) {
            m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, SessionID, "KOBLogin::Client::loginPlayer [out] SessionID");
            m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, UserID, "KOBLogin::Client::loginPlayer [out] UserID");
        }
    }
    // Runs after success and failure alike, so an early return added above would leave the call
    // unfinished.
    Finish();
    return status;
}

// Takes no session id or user id: the request goes out with just the session's soap object and the
// endpoint.
int Client::logoutPlayer() {
    static const char kMethod[] = "KOBLogin::Client::logoutPlayer";
    KOBLogin__logoutPlayerResponse response{};  // every member zero
    if (!Begin(namespaces, kMethod)) return SOAP_EOM;
    m_Session->PrepareCall();
    const int status =
        soap_call_KOBLogin__logoutPlayer(m_Session->GetSoap(), m_Endpoint.c_str(), nullptr, &response);
    End(kMethod, status);
    Finish();
    return status;
}

}  // namespace KOBLogin
