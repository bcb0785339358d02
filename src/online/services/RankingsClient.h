// The user-rankings service's client. The game asks nothing of the ranking
// tables itself: the online screens of the menus module reach this client
// through the exported accessor, and the service's messages (a user's rank,
// the hall of fame page by page) are read and written by the generated code.
#pragma once

#include "online/soapbase/Session.h"
#include "online/soapbase/Value.h"

namespace KOBUserRankings {

inline constexpr const char* kServiceName = "KOBUserRankings";
// After the server's base address ("http://127.0.0.1").
inline constexpr const char* kEndpointSuffix = ":16087/KOBUserRankings.fcgi";
inline constexpr const char* kFaultPrefix = "VRAN::KOBUserRankings::";

class Client : public VRAN_SOAP::Client {
public:
    Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger);
    ~Client() override;
    void Reserved() override {}
};

// The service's four fault names, in the server's order.
inline constexpr int kFaultNameCount = 4;
const VRAN_SOAP::String& FaultName(int index);

}  // namespace KOBUserRankings
