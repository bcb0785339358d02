/*
 * Fetches a user's profile in one SOAP call and converts the generated record into the game's
 * values, and supplies the text form of the profile's flags and the service's fault names.
 */
#include "online/services/ProfileClient.h"

#include "KOBUserProfilesH.h"
#include "online/generated/Namespaces.h"

#include <istream>
#include <ostream>
#include <string>

namespace KOBUserProfiles {

void Flag::Print(std::ostream& out) const { out << (m_Value ? 1 : 0); }

// Parses into a local first, so a failed read keeps the old flag.
void Flag::Read(std::istream& in) {
    bool value = false;
    if (VRAN_SOAP::TextForm::ReadBool(in, value)) m_Value = value;
}

// Built on the first call, so the name is ready even for code that runs during static
// initialisation.
const VRAN_SOAP::String& NotLoggedIn() {
    static const VRAN_SOAP::String name("VRAN::KOBUserProfiles::NotLoggedIn");
    return name;
}

const VRAN_SOAP::String& UserNotFound() {
    static const VRAN_SOAP::String name("VRAN::KOBUserProfiles::UserNotFound");
    return name;
}

bool IsNotLoggedIn(const VRAN_SOAP::Exception& e) { return VRAN_SOAP::HasFaultName(e, NotLoggedIn().c_str()); }

Client::Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger)
    : VRAN_SOAP::Client(endpoint, session, logger) {}

Client::~Client() = default;

// Passes this service's own namespace table to Begin, where the login client passes the default
// one.
int Client::getUserProfile(const std::int64_t& UserID, UserProfile& Profile) {
    static const char kMethod[] = "KOBUserProfiles::Client::getUserProfile";
    KOBUserProfiles__getUserProfileResponse response{};
    if (!Begin(KOBUserProfiles_namespaces, kMethod)) return SOAP_EOM;
    if (Debug()) m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, UserID, std::string(kMethod) + " [in] UserID");
    m_Session->PrepareCall();
    const int status = soap_call_KOBUserProfiles__getUserProfile(m_Session->GetSoap(), m_Endpoint.c_str(), nullptr,
                                                                 UserID, &response);
    if (End(kMethod, status)) {
        // Record's pointer assignment converts every listed field, nested records included, and
        // must run before Finish while the response's texts are still available.
        Profile = &response.Profile;
        if (Debug()) m_Logger->WriteValue(VRAN_SOAP::Logger::DEBUG, Profile, std::string(kMethod) + " [out] Profile");
    }
    Finish();
    return status;
}

}  // namespace KOBUserProfiles
