// The team changes of a network match: the five tactic values of a side
// (its restart takers and captain), the pending substitutions the server
// sends before they are carried out, and the team-change messages sent to
// the other consoles.
#pragma once

#include "gamedata/NetworkMatchLink.h"

#include <cstdint>
#include <vector>

namespace OnlineTeamManager {

// The message values are the link's, which the game data and the match
// engine send with.
constexpr int kTacticValues = NetworkMatchLink::kTacticValues;

// Team-change kinds and the indices of kind 2 (pending substitutions).
enum { kKindSubstitutions = NetworkMatchLink::kKindSubstitutions, kKindTaker = NetworkMatchLink::kKindTaker };
enum {
    kSubsClear = NetworkMatchLink::kSubsClear,
    kSubsAdd = NetworkMatchLink::kSubsAdd,
    kSubsAddMarked = NetworkMatchLink::kSubsAddMarked,
    kSubsExecute = NetworkMatchLink::kSubsExecute,
    kSubsApply = NetworkMatchLink::kSubsApply
};

// The taker ids of roles 0-4 of the side's team manager.
void GetTacticValues(int side, short* values);
// Sends one team-change message (kind 4, the role as its index, the
// player's id as its data) for each value that differs from the earlier
// one.
void SendTacticChanges(int side, const short* earlier);
// The server, before substitutions are carried out: for each side with
// pending changes, kind 2 index 0 (clear), then each pending substitution
// as kind 2 index 2, or 3 for one marked with state 6, with the pair.
void SendPendingSubstitutions();

// A queued team-change message: the header (side, kind, index) and up to
// 16 bytes of data. A pair of players travels as one little-endian 32-bit
// value, the first player's id in the high half.
struct Message {
    int side = 0;
    int kind = 0;
    int index = 0;
    int length = 0;
    std::uint8_t data[16] = {};
};
// This first version has no network game to send to: it keeps the
// messages queued since the last ClearSentMessages (the newest 64).
const std::vector<Message>& GetSentMessages();
void ClearSentMessages();
// The 32-bit value of a pair's data.
std::uint32_t PackPair(short first, short second);

}  // namespace OnlineTeamManager

// Queues a team-change message of the side (kind, index, data of length
// bytes; data may be null for length 0).
void SendOnlineTeamManagerMessage(int side, int kind, int index, const void* data, int length);
