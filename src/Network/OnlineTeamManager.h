// The team changes of a network match: the five tactic values of a side
// (its set-piece takers and captain) and the team-change messages sent to
// the other consoles.
#pragma once

namespace OnlineTeamManager {

constexpr int kTacticValues = 5;

// The taker ids of roles 0-4 of the side's team manager.
void GetTacticValues(int side, short* values);
// Sends one team-change message (kind 4) for each value that differs from
// the earlier one.
void SendTacticChanges(int side, const short* earlier);

}  // namespace OnlineTeamManager

// Queues a team-change message of the side (kind, data of length bytes).
// This first version has no network game to send it to.
void SendOnlineTeamManagerMessage(int side, int kind, const void* data, int length);
