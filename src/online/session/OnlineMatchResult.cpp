/*
 * Turns the match administration's figures into the lobby's report and sends it with finishMatch.
 * BuildOnlineMatchReport takes this console's side and both managers' ids from OnlineMatchData, so
 * these must still hold the match's values when it runs. ReportOnlineMatchResult builds the report
 * once, before it takes the call lock, so each retry sends the same data.
 */
#include "online/session/OnlineMatchResult.h"

#include "gamedata/MatchAdmin.h"
#include "online/services/LobbyClient.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"

#include <cmath>
#include <iostream>

// The list belongs to the side that gained the goals, and `manager` is that side's. An own goal in
// it was scored by the other side's player, so it goes under otherManager: one in the home list is
// reported with the away manager's id.
void AddGoalEvents(KOBLobby::MatchEvents& events, const std::uint32_t* goals, int count, std::int64_t manager,
                   std::int64_t otherManager) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t goal = goals[i];
        const bool own = MatchAdmin::IsOwnGoal(goal);
        KOBLobby::MatchEvent event;
        event.SetUserID(own ? otherManager : manager);
        event.SetTeamPlayerID(MatchAdmin::GoalScorer(goal));
        event.SetTime(static_cast<std::int8_t>(MatchAdmin::GoalMinute(goal)));
        event.SetEvent(own ? KOBLobby::OWN_GOAL : KOBLobby::GOAL);
        events.push_back(event);
    }
}

// For events known only as a total: the same event is added `count` times with player and minute
// 0. A count of 0 or less adds nothing.
void AddCountedEvents(KOBLobby::MatchEvents& events, int count, KOBLobby::KOBLobby__MatchEventType type,
                      std::int64_t manager) {
    KOBLobby::MatchEvent event;
    event.SetUserID(manager);
    event.SetTeamPlayerID(0);
    event.SetTime(0);
    event.SetEvent(type);
    for (int i = 0; i < count; ++i) events.push_back(event);
}

namespace {

// The nearest whole number, an exact half rounded down (37.5 is 37).
int RoundHalfDown(float x) {
    const float below = std::floor(x);
    return static_cast<int>(x - below > 0.5f ? below + 1.0f : below);
}

}  // namespace

OnlineMatchReport BuildOnlineMatchReport(const MatchAdmin& admin) {
    OnlineMatchReport report;
    // Only the coop figures are limited to this console's side; territory and events cover both
    // sides.
    const int side = OnlineMatchData::m_IsHomeTeam != 0 ? 0 : 1;
    report.coop.SetCrossing(admin.GetTeamCrossSuccess(side));
    report.coop.SetPassing(admin.GetTeamPassCompletion(side));
    report.coop.SetDribbling(admin.GetTeamDribbleSuccess(side));
    report.coop.SetTackling(admin.GetTeamTackleSuccess(side));
    report.coop.SetShotAccuracy(admin.GetTeamShotAccuracy(side));
    report.coop.SetAssists(admin.GetTeamAssists(side));

    const float t1 = admin.m_TerritoryCounts[0], t2 = admin.m_TerritoryCounts[1], t3 = admin.m_TerritoryCounts[2];
    const float territory = t1 + t2 + t3;
    const float p1 = admin.m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION];
    const float p2 = admin.m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION];
    // Counters that never counted share the pitch's middle and the ball.
    const int home = territory > 0 ? RoundHalfDown(100.0f * t1 / territory) : 0;
    const int away = territory > 0 ? RoundHalfDown(100.0f * t2 / territory) : 0;
    report.territory.SetHomeTerritory(home);
    report.territory.SetAwayTerritory(away);
    // The middle gets the rest, so the three sum to 100. Rounding halves down keeps it from going
    // negative: counts 1, 7 and 0 give 12.5 and 87.5, thus 12 and 87 with 1 left, where rounding
    // up would give 13 and 88 and leave -1.
    report.territory.SetMidfieldTerritory(100 - home - away);
    // The home side's share, cut rather than rounded: 2 against 1 gives 66.
    report.territory.SetPossession(p1 + p2 > 0 ? static_cast<int>(100.0f * p1 / (p1 + p2)) : 50);

    const std::int64_t homeManager = OnlineMatchData::m_HomeManagerUserId;
    const std::int64_t awayManager = OnlineMatchData::m_AwayManagerUserId;
    // At most kMaxGoals entries are read from a list, so goals beyond that count in the score but
    // give no event.
    AddGoalEvents(report.events, admin.m_GoalLists[0], admin.m_HomeGoals < MatchAdmin::kMaxGoals ? admin.m_HomeGoals : MatchAdmin::kMaxGoals, homeManager, awayManager);
    AddGoalEvents(report.events, admin.m_GoalLists[1], admin.m_AwayGoals < MatchAdmin::kMaxGoals ? admin.m_AwayGoals : MatchAdmin::kMaxGoals, awayManager, homeManager);
    const int winner = admin.GetPenaltyShootoutWinner();
    // Any other value means no winner to report, and no event is added. The shoot-out gives one
    // event for its winner, not one per kick.
    if (winner == 0 || winner == 1) AddCountedEvents(report.events, 1, KOBLobby::PENALTY, winner == 0 ? homeManager : awayManager);
    const std::int64_t managers[2] = {homeManager, awayManager};
    for (int s = 0; s < 2; ++s) AddCountedEvents(report.events, admin.GetTeamYellowCards(s), KOBLobby::YELLOW_CARD, managers[s]);
    for (int s = 0; s < 2; ++s) AddCountedEvents(report.events, admin.GetTeamSendingsOff(s), KOBLobby::RED_CARD, managers[s]);
    for (int s = 0; s < 2; ++s) AddCountedEvents(report.events, admin.GetTeamOffsides(s), KOBLobby::OFFSIDE, managers[s]);
    for (int s = 0; s < 2; ++s) AddCountedEvents(report.events, admin.m_CornerCounts[s], KOBLobby::CORNER, managers[s]);
    for (int s = 0; s < 2; ++s) AddCountedEvents(report.events, admin.GetTeamFouls(s), KOBLobby::FOUL, managers[s]);
    return report;
}

bool ReportOnlineMatchResult() {
    const OnlineMatchReport report = BuildOnlineMatchReport(gMatchAdmin);
    QandrimexUtils& service = QandrimexUtils::m_sInstance;
    KOBLobby::Client* client = QandrimexClients::GetLobbyClient();
    service.LockCalls();
    // Read under the call lock. After a failed poll nothing is sent and the result is false.
    const bool made = service.m_ErrorState == 0;
    // A request the lobby never got (the link dropped while the match was
    // played) goes again; one it answered does not.
    if (made) LobbyRetryLoop(*client, [&] { client->finishMatch(report.territory, report.events, report.coop); });
    service.UnlockCalls();
    // `made` is tested first, so an exception still held from an earlier call is not logged as
    // this one's.
    if (made && client->IsException())
        std::cout << "NG_MenuMessage::PerformMessageAction: KOBLobby::finishMatch() : " << client->GetException().what()
                  << '\n';
    return made && !client->IsException() && !client->HasError();
}
