// The report of an online match to the lobby: how play was spread over the
// pitch and possession shared, the match's events (goals, own goals, the
// shoot-out's winner, cards, offsides, corners, fouls) and the play figures
// of this console's side, sent once with finishMatch.
#pragma once

#include "online/services/LobbyTypes.h"

class MatchAdmin;

// The three values of the report, from the match administration.
struct OnlineMatchReport {
    KOBLobby::TeamMatchTerritory territory;
    KOBLobby::MatchEvents events;
    KOBLobby::CoopPlayResults coop;
};
OnlineMatchReport BuildOnlineMatchReport(const MatchAdmin& admin);

void AddGoalEvents(KOBLobby::MatchEvents& events, const std::uint32_t* goals, int count, std::int64_t manager,
                   std::int64_t otherManager);
void AddCountedEvents(KOBLobby::MatchEvents& events, int count, KOBLobby::KOBLobby__MatchEventType type,
                      std::int64_t manager);

// Builds the report from gMatchAdmin and sends it, again while the link
// fails (the lobby call rule's retries); an exception is written to the
// standard output. True when the lobby
// took it (false: not sent after a failed poll, an exception or a fault).
bool ReportOnlineMatchResult();
