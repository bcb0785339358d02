/*
 * Offers the steps of an online match as plain calls: go online, log in, join a room, challenge or
 * accept, fetch the start data, quit, leave and go offline. The lobby calls made here pass through
 * FlowCall, which holds the call lock and turns a failure into false plus a text for LastError.
 * The room, match and manager ids that later steps need are stored in OnlineMatchData only once
 * the server's call has succeeded.
 */
#include "online/session/OnlineFlow.h"

#include "gamedata/MatchData.h"
#include "online/services/LobbyClient.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace OnlineFlow {

namespace {

std::string s_LastError;

// One lobby call under the lobby call rule; true when it succeeded.
template <class Client, class Call>
bool FlowCall(Client& client, Call&& call, bool retry) {
    QandrimexUtils& service = QandrimexUtils::m_sInstance;
    service.LockCalls();
    if (service.m_ErrorState != 0) client.GetSession()->RecordSkippedCall(kLobbyPollFailedText);
    else if (retry) LobbyRetryLoop(client, call);
    else call();
    service.UnlockCalls();
    if (client.IsException()) s_LastError = std::string("exception ") + client.GetException().what();
    else if (client.HasError()) s_LastError = std::string("fault ") + client.GetFault().what();
    else return true;
    return false;
}

}  // namespace

const std::string& LastError() { return s_LastError; }

// Waits until the link is up or has failed, which can take the full 60 seconds of Activate. When
// the interface is already active the module calls return at once and the result is 5.
int GoOnline(const char* configuration) {
    NetLink& link = NetLink::Instance();
    if (link.InitEzNetCnf() == 0 || link.InitEzNetCtl() == 0) return 2;
    // Declared outside the if because name may still point into it when Activate runs.
    char names[KVO_EZNET_MAX_CONFIGS][KVO_EZNET_NAME_SIZE];
    const char* name = configuration;
    if (name == nullptr || *name == '\0') {
        // With no name given, the first configuration listed on the memory card is used.
        if (kvoEzNetCnfList(NetLink::kConfigurationFile, names, KVO_EZNET_MAX_CONFIGS) < 1) return 1;
        name = names[0];
    }
    return link.Activate(name, true);
}

const char* LoginResultName(int result) {
    // The order must match the login results 0 to 8. A number outside that range gets the same
    // text as 8.
    static const char* const names[9] = {"logged in",        "lobby unavailable", "no such user",
                                         "wrong password",   "not activated",     "suspended",
                                         "remote server",    "unreachable",       "lobby error"};
    return result >= 0 && result <= 8 ? names[result] : "lobby error";
}

int Login(const char* username, const char* password) {
    return NetLink::Instance().QandrimexLogin(username, password);
}

bool JoinPublicRoom(const KOBLobby::MatchSettings& settings, std::int64_t team) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    std::int64_t room = -1;
    if (!FlowCall(*client, [&] { client->joinPublicRoom(settings, team, room); }, false)) return false;
    OnlineMatchData::m_RoomId = room;
    OnlineMatchData::m_TeamId = static_cast<std::int32_t>(team);
    OnlineMatchData::m_IsUserInPublicRoom = 1;
    OnlineMatchData::m_PublicRoomMatchLength = ConvertQandrimexToLinear::MatchLength(settings.GetLength());
    OnlineMatchData::m_PublicRoomETFormat = ConvertQandrimexToLinear::ExtraTimeFormat(settings.GetETFormat());
    OnlineMatchData::m_PublicRoomPenalties = settings.GetPenalties() != KOBLobby::false_ ? 1 : 0;
    return true;
}

KOBLobby::RoomMembers Members() {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    KOBLobby::RoomMembers members;
    // A failed call gives an empty list, never a partly filled one.
    if (!FlowCall(*client, [&] { client->getRoomMembers(members); }, false)) members.clear();
    return members;
}

// Asks the server for the member list on each call and returns the first exact match. A result of
// -1 covers both an unknown name and a failed request.
std::int64_t MemberId(const std::string& name) {
    for (const KOBLobby::RoomMember& member : Members())
        if (name == member.GetManager().GetUserName().c_str()) return member.GetManager().GetUserID();
    return -1;
}

bool Challenge(std::int64_t user) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    return FlowCall(*client, [&] { client->challengePlayer(user); }, false);
}

bool Accept(std::int64_t challenger) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    std::int64_t match = -1;
    if (!FlowCall(*client, [&] { client->acceptChallenge(challenger, match); }, false)) return false;
    OnlineMatchData::m_MatchId = match;
    // The challenger is the home side and the accepting user the away side; OnChallengeAccepted
    // stores the mirror image for the user who sent the challenge.
    OnlineMatchData::m_IsHomeTeam = 0;
    OnlineMatchData::m_IsAManager = 1;
    OnlineMatchData::m_HomeManagerUserId = challenger;
    OnlineMatchData::m_AwayManagerUserId = OnlineMatchData::GetLoginUserId();
    return true;
}

std::int64_t WaitForAccept(int seconds) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    // Four polls a second: 10 seconds give 40 attempts with a quarter-second pause after each.
    // Time spent in the calls comes on top. With seconds at 0 nothing is polled.
    for (int attempt = 0; attempt < seconds * 4; ++attempt) {
        KOBLobby::Events events;
        if (!FlowCall(*client, [&] { client->getEvents(events); }, false)) return -1;
        // The first event of class 4 ends the wait. The batch is held in a local container, so the
        // other events fetched with it go no further.
        for (const KOBLobby::Event& event : events)
            if (event.GetClass() == 4) return event.GetCode();
        kvoDelayThread(250000);
    }
    s_LastError = "no accept";
    return -1;
}

bool OnChallengeAccepted(std::int64_t code) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    std::int64_t match = -1;
    // This is the one call here made with retry.
    if (!FlowCall(*client, [&] { client->createMatch(code, match); }, true)) return false;
    OnlineMatchData::m_IsHomeTeam = 1;
    OnlineMatchData::m_IsAManager = 1;
    OnlineMatchData::m_MatchId = match;
    OnlineMatchData::m_HomeManagerUserId = OnlineMatchData::GetLoginUserId();
    OnlineMatchData::m_AwayManagerUserId = code;
    return true;
}

bool StartMatch(int seconds) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    KOBLobby::StringTuples session;
    KOBLobby::MatchInitialisationData setup;
    bool ready = false;
    std::int64_t window = 0;
    KOBLobby::Events events;
    KvoCdClock start{};
    kvoCdReadClock(&start);
    for (int attempt = 0; !ready; ++attempt) {
        if (!FlowCall(*client, [&] { client->getMatchStartData(session, setup, ready, window, events); }, false))
            return false;
        if (ready) break;
        // Two limits apply, because slow calls would stretch a pure count of attempts. With 10
        // seconds, the wait ends at the 41st answer that is not ready or as soon as the clock
        // shows 10 seconds, whichever comes first.
        if (attempt >= seconds * 4 || QandrimexUtils::GetTimeSince(start) >= seconds) {
            s_LastError = "the match was not ready";
            return false;
        }
        kvoDelayThread(250000);
    }
    // Reached only when the server has reported ready, so setup is complete. Team 1 goes to index
    // 0 and team 2 to index 1.
    OnlineMatchData::InitForExhibition(setup);
    OnlineMatchData::InitTeamManagementData(setup.GetTeam1(), 0);
    OnlineMatchData::InitTeamManagementData(setup.GetTeam2(), 1);
    NetworkParams& params = gMatchData.m_NetworkParams;
    // The pairs are matched by name, so their order does not matter. Unknown names are skipped,
    // and a parameter with no pair keeps its earlier value.
    for (const KOBLobby::StringTuple& pair : session) {
        const std::string name = pair.GetName().c_str();
        const char* value = pair.GetValue().c_str();
        if (name == "Address") params.SetAddress(value);
        else if (name == "Port") {
            char* end = nullptr;
            const long port = std::strtol(value, &end, 10);
            // The text must be a number to its very end and lie within 1 to 65535; an empty text,
            // "80x" or "70000" leaves the port unchanged.
            if (end != value && *end == '\0' && port > 0 && port <= 65535) params.m_ServerPort = static_cast<std::uint16_t>(port);
        } else if (name == "SessionName") params.SetSessionName(value);
        else if (name == "SessionPassword") params.SetPassword(value);
    }
    return true;
}

bool Quit(KOBLobby::KOBLobby__QuitReasonType reason) {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    return FlowCall(*client, [&] { client->quitMatch(reason); }, false);
}

bool Leave() {
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    const bool ok = FlowCall(*client, [&] { client->leaveRoom(); }, false);
    // The room is forgotten locally even when the server call failed; the return value still tells
    // the caller about the failure.
    OnlineMatchData::m_RoomId = -1;
    OnlineMatchData::m_IsUserInPublicRoom = 0;
    return ok;
}

// The order matters: the logout needs both the link and the login client, so it comes before the
// clients are discarded, and the interface is taken down while its control module is still
// initialised.
void GoOffline() {
    NetLink& link = NetLink::Instance();
    if (link.m_LoggedIn != 0) link.QandrimexLogout(false);
    QandrimexUtils::m_sInstance.ClearEventsContainer();
    QandrimexClients::DiscardAllClients();
    link.Deactivate(false);
    link.ExitEzNetCtl();
    link.ExitEzNetCnf();
}

}  // namespace OnlineFlow
