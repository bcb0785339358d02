/*
 * Builds the rankings client by handing endpoint, session and logger to the SOAP base class, and
 * maps a fault's index to its full name.
 */
#include "online/services/RankingsClient.h"

namespace KOBUserRankings {

namespace {
const VRAN_SOAP::String kFaultNames[kFaultNameCount] = {
    "VRAN::KOBUserRankings::NoSuchUser",
    "VRAN::KOBUserRankings::NoSuchPage",
    "VRAN::KOBUserRankings::NoSuchLeagueType",
    "VRAN::KOBUserRankings::NotLoggedIn",
};
}  // namespace

const VRAN_SOAP::String& FaultName(int index) {
    // Static because a reference to it is returned and must stay valid after the call.
    static const VRAN_SOAP::String none;
    return index >= 0 && index < kFaultNameCount ? kFaultNames[index] : none;
}

Client::Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger)
    : VRAN_SOAP::Client(endpoint, session, logger) {}

Client::~Client() = default;

}  // namespace KOBUserRankings
