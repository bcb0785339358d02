/*
 * Keeps the messenger service's fault names in one indexed table, which serves both the lookup by
 * number and the not-logged-in test.
 */
#include "online/services/MessengerClient.h"

#include "online/soapbase/Fault.h"

namespace KOBMessenger {

namespace {
// Order matters: callers index this table, and IsNotLoggedIn relies on entry 0. A new name also
// needs kFaultNameCount raised.
const VRAN_SOAP::String kFaultNames[kFaultNameCount] = {
    "VRAN::KOBMessenger::NotLoggedIn",         "VRAN::KOBMessenger::UserNotFound",
    "VRAN::KOBMessenger::UserNotBuddy",        "VRAN::KOBMessenger::MessageNotFound",
    "VRAN::KOBMessenger::PermissionDenied",    "VRAN::KOBMessenger::IllegalInput",
    "VRAN::KOBMessenger::FolderNotFound",      "VRAN::KOBMessenger::FolderNotEmpty",
    "VRAN::KOBMessenger::FolderAlreadyExists", "VRAN::KOBMessenger::UserAlreadyExists",
    "VRAN::KOBMessenger::BuddiesNotFound",     "VRAN::KOBMessenger::BuddyListFull",
    "VRAN::KOBMessenger::OtherBuddyListFull",
};
}  // namespace

// Index 12 gives the last name; -1 or 13 gives a static default-constructed text, so the returned
// reference stays valid.
const VRAN_SOAP::String& FaultName(int index) {
    static const VRAN_SOAP::String none;
    return index >= 0 && index < kFaultNameCount ? kFaultNames[index] : none;
}

bool IsNotLoggedIn(const VRAN_SOAP::Exception& e) { return VRAN_SOAP::HasFaultName(e, kFaultNames[0].c_str()); }

Client::Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger)
    : VRAN_SOAP::Client(endpoint, session, logger) {}

Client::~Client() = default;

}  // namespace KOBMessenger
