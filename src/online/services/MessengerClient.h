// The messenger service's client: mail, buddy and room invitations, buddy
// folders and ignore lists. The client itself sends nothing; the online
// screens of the menus module reach it through the exported accessor, and
// the service's messages are read and written by the generated code. The
// menus' lobby error handler tests the service's not-logged-in fault.
#pragma once

#include "online/soapbase/Session.h"
#include "online/soapbase/Value.h"

namespace KOBMessenger {

inline constexpr const char* kServiceName = "KOBMessenger";
// After the server's base address ("http://127.0.0.1").
inline constexpr const char* kEndpointSuffix = ":16087/KOBMessenger.fcgi";
inline constexpr const char* kFaultPrefix = "VRAN::KOBMessenger::";

class Client : public VRAN_SOAP::Client {
public:
    Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger);
    ~Client() override;
    void Reserved() override {}
};

// The service's thirteen fault names, in the server's order.
inline constexpr int kFaultNameCount = 13;
const VRAN_SOAP::String& FaultName(int index);
bool IsNotLoggedIn(const VRAN_SOAP::Exception& e);

}  // namespace KOBMessenger
