// The login service's client: registration, login and logout, and the
// tests for the service's seven fault names.
#pragma once

#include "online/soapbase/Session.h"
#include "online/soapbase/Value.h"

#include <cstdint>

namespace KOBLogin {

// Matches the middle part of the fault names, as in "VRAN::KOBLogin::NoSuchUser".
inline constexpr const char* kServiceName = "KOBLogin";
// After the server's base address ("http://127.0.0.1").
inline constexpr const char* kEndpointSuffix = ":16087/KOBLogin.fcgi";

// Adds no state of its own; endpoint, session and logger are passed to the base class. The methods
// work through the session pointer, so the session must outlive every call made here.
class Client : public VRAN_SOAP::Client {
public:
    Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger);
    ~Client() override;
    void Reserved() override {}

    int registerPlayer(const VRAN_SOAP::String& BXTUsername, const VRAN_SOAP::String& BXTPassword);
    // Check the returned status before using the outputs: a failed login leaves both untouched, so
    // old values would look like new ones.
    int loginPlayer(const VRAN_SOAP::String& Username, const VRAN_SOAP::String& Password,
                    VRAN_SOAP::String& SessionID, std::int64_t& UserID);
    int logoutPlayer();
};

// The references point to constants with static lifetime, so callers can hold them without
// copying.
const VRAN_SOAP::String& SystemUnavailable();
const VRAN_SOAP::String& NoSuchUser();
const VRAN_SOAP::String& PasswordError();
const VRAN_SOAP::String& UserAlreadyRegistered();
const VRAN_SOAP::String& AccountSuspended();
const VRAN_SOAP::String& AccountNotActivated();
const VRAN_SOAP::String& RemoteServerError();

bool IsSystemUnavailable(const VRAN_SOAP::Exception& e);
bool IsNoSuchUser(const VRAN_SOAP::Exception& e);
bool IsPasswordError(const VRAN_SOAP::Exception& e);
bool IsUserAlreadyRegistered(const VRAN_SOAP::Exception& e);
bool IsAccountSuspended(const VRAN_SOAP::Exception& e);
bool IsAccountNotActivated(const VRAN_SOAP::Exception& e);
bool IsRemoteServerError(const VRAN_SOAP::Exception& e);

}  // namespace KOBLogin
