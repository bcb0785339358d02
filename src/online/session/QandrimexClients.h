// The five lobby service clients, one per service, each built on first use
// with the selected server's endpoint, the shared session and the shared
// log, and kept until it is discarded (logout, a failed poll, a lobby
// error, the end of a match process).
#pragma once

#include <cstdint>
#include <string>

namespace KOBLogin { class Client; }
namespace KOBLobby { class Client; }
namespace KOBMessenger { class Client; }
namespace KOBUserProfiles { class Client; }
namespace KOBUserRankings { class Client; }

// The lobby's skip text: a call not made because the last poll failed.
inline constexpr const char* kLobbyPollFailedText = "the lobby poll failed";

class QandrimexClients {
public:
    // 0 or 1: the lobby settings' server; anything else is taken as 0.
    static std::int32_t m_sSelectedEndpoint;

    static KOBLogin::Client* GetLoginClient();
    static KOBLobby::Client* GetLobbyClient();
    static KOBMessenger::Client* GetMessengerClient();
    static KOBUserProfiles::Client* GetUserProfilesClient();
    static KOBUserRankings::Client* GetUserRankingsClient();

    static void DiscardLoginClient();
    static void DiscardLobbyClient();
    static void DiscardMessengerClient();
    static void DiscardUserProfilesClient();
    static void DiscardUserRankingsClient();
    // Login, lobby, messenger, user profiles, user rankings.
    static void DiscardAllClients();

    // The selected server's base address followed by the suffix.
    static std::string Endpoint(const char* suffix);
    // The base address of entry 0 given on the command line (--lobby-server);
    // empty: the settings'.
    static void SetServerOverride(const std::string& address);
};
