/*
 * Creates, hands out and deletes the five service clients, each kept in its own slot. The getters
 * build a missing client under s_ClientsMutex; the discards empty the slot, so the next getter
 * call builds a new one. The endpoint is worked out only at building, so a changed selection or
 * override reaches a client only after it has been discarded.
 */
#include "online/session/QandrimexClients.h"

#include "online/services/LobbyClient.h"
#include "online/services/LoginClient.h"
#include "online/services/MessengerClient.h"
#include "online/services/ProfileClient.h"
#include "online/services/RankingsClient.h"
#include "online/session/QandrimexUtils.h"
#include "online/soapbase/LobbySettings.h"

#include <mutex>

std::int32_t QandrimexClients::m_sSelectedEndpoint = 0;

namespace {

KOBLogin::Client* s_LoginClient = nullptr;
KOBLobby::Client* s_LobbyClient = nullptr;
KOBMessenger::Client* s_MessengerClient = nullptr;
KOBUserProfiles::Client* s_UserProfilesClient = nullptr;
KOBUserRankings::Client* s_UserRankingsClient = nullptr;
// The lazy creation: the main thread and the wait thread's poll may ask for
// the lobby client at the same moment.
std::mutex s_ClientsMutex;
std::string s_ServerOverride;

template <class ClientType>
ClientType* GetOrBuildLobbyServiceClient(ClientType*& slot, const char* suffix) {
    std::lock_guard<std::mutex> lock(s_ClientsMutex);
    if (slot == nullptr) {
        const std::string endpoint = QandrimexClients::Endpoint(suffix);
        // The client is given the addresses of the shared session and log, which therefore have to
        // outlive it.
        slot = new ClientType(endpoint.c_str(), &VRAN_SOAP::gLobbySession, &VRAN_SOAP::gLobbyLogger);
    }
    return slot;
}

// The call lock comes first, so a client is not deleted while another thread makes a call under
// that lock; the mutex then keeps the getters off the slot. Keep this order, as taking the two the
// other way round elsewhere could deadlock. Pointers fetched earlier are dead afterwards and must
// be fetched again. An empty slot is harmless, since deleting null does nothing.
template <class ClientType>
void DiscardLobbyServiceClient(ClientType*& slot) {
    QandrimexUtils::m_sInstance.LockCalls();
    {
        std::lock_guard<std::mutex> lock(s_ClientsMutex);
        delete slot;
        slot = nullptr;
    }
    QandrimexUtils::m_sInstance.UnlockCalls();
}

}  // namespace

std::string QandrimexClients::Endpoint(const char* suffix) {
    const int index = m_sSelectedEndpoint == 1 ? 1 : 0;
    std::string endpoint;
    // The override replaces entry 0 only; with entry 1 selected the settings' server is used even
    // when an override is given.
    if (index == 0 && !s_ServerOverride.empty()) endpoint = s_ServerOverride;
    else endpoint = VRAN_SOAP::LobbySettings::Instance().Server(index);
    // Joined as it is, with no separator added, so the suffix has to bring its own.
    endpoint += suffix;
    return endpoint;
}

void QandrimexClients::SetServerOverride(const std::string& address) { s_ServerOverride = address; }

KOBLogin::Client* QandrimexClients::GetLoginClient() { return GetOrBuildLobbyServiceClient(s_LoginClient, KOBLogin::kEndpointSuffix); }
KOBLobby::Client* QandrimexClients::GetLobbyClient() { return GetOrBuildLobbyServiceClient(s_LobbyClient, KOBLobby::kEndpointSuffix); }
KOBMessenger::Client* QandrimexClients::GetMessengerClient() {
    return GetOrBuildLobbyServiceClient(s_MessengerClient, KOBMessenger::kEndpointSuffix);
}
KOBUserProfiles::Client* QandrimexClients::GetUserProfilesClient() {
    return GetOrBuildLobbyServiceClient(s_UserProfilesClient, KOBUserProfiles::kEndpointSuffix);
}
KOBUserRankings::Client* QandrimexClients::GetUserRankingsClient() {
    return GetOrBuildLobbyServiceClient(s_UserRankingsClient, KOBUserRankings::kEndpointSuffix);
}

void QandrimexClients::DiscardLoginClient() { DiscardLobbyServiceClient(s_LoginClient); }
void QandrimexClients::DiscardLobbyClient() { DiscardLobbyServiceClient(s_LobbyClient); }
void QandrimexClients::DiscardMessengerClient() { DiscardLobbyServiceClient(s_MessengerClient); }
void QandrimexClients::DiscardUserProfilesClient() { DiscardLobbyServiceClient(s_UserProfilesClient); }
void QandrimexClients::DiscardUserRankingsClient() { DiscardLobbyServiceClient(s_UserRankingsClient); }

void QandrimexClients::DiscardAllClients() {
    DiscardLoginClient();
    DiscardLobbyClient();
    DiscardMessengerClient();
    DiscardUserProfilesClient();
    DiscardUserRankingsClient();
}
