// The online orders of the menus: the steps the online screens (and the
// scripted runs of the tools) take, each a few calls of the network link,
// the lobby client and the match set-up under the lobby call rule.
#pragma once

#include "online/services/LobbyTypes.h"

#include <cstdint>
#include <string>

namespace OnlineFlow {

// The modules loaded and the interface up with the card's configuration
// (empty: the card's first). The Activate result (0 up).
int GoOnline(const char* configuration);
// NetLink::QandrimexLogin's result 0-8, and its words for the log.
int Login(const char* username, const char* password);
const char* LoginResultName(int result);
// The public room of the settings for the team (m_RoomId); true on success.
bool JoinPublicRoom(const KOBLobby::MatchSettings& settings, std::int64_t team);
// The room's members (empty on failure).
KOBLobby::RoomMembers Members();
// The member's user id by name; -1 when not in the room.
std::int64_t MemberId(const std::string& name);
bool Challenge(std::int64_t user);
bool Accept(std::int64_t challenger);
// The lobby's events fetched about once a second (under the lobby call
// rule) until one of class 4, our challenge accepted, at most `seconds`;
// its Code (the challengee), or -1.
std::int64_t WaitForAccept(int seconds);
// A challenge of ours accepted by `code`: the match created in the retry
// loop, this console the home side and its manager.
bool OnChallengeAccepted(std::int64_t code);
// The match's start data until it is ready (at most `seconds`), the match
// settings and both teams from it, the session info into the match's
// network parameters. True when set up.
bool StartMatch(int seconds);
// The match left with the reason (USER_QUIT ...).
bool Quit(KOBLobby::KOBLobby__QuitReasonType reason);
bool Leave();
// Logout, the clients discarded, the interface down, the modules closed.
void GoOffline();

// The last failed step's text form (for the tools' lines).
const std::string& LastError();

}  // namespace OnlineFlow
