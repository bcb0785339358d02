// The match statistics from recorded event streams: the players' packed
// counters, the dribble credit, the challenge tally and its score, the
// possession frames and the minutes closed at the end of the match.
#include "AiWorldFixture.h"

#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchEventRecords.h"
#include "foundation/EventManager.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchPresentationLink.h"
#include "match/MatchStatsRecorder.h"
#include "match/VibrationEventRecords.h"
#include "matchai/onball/ShotOutcomeRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace AiClassId;

// The challenge code's items (value, count) in the order they are fed.
std::vector<std::pair<int, int>> s_ChallengeItems;
// The link takes a plain function pointer, which cannot carry a target object, so the items land
// in the file-level vector. SetUp empties that vector so no test sees another's items.
void AccumulateTestChallengeCode(int value, int count) { s_ChallengeItems.emplace_back(value, count); }
// It has static storage because the link is given its address: the table has to stay alive from
// SetUp until TearDown installs nullptr.
const MatchPresentationLink::Calls kChallengeCode = {.accumulateChallengeCode = &AccumulateTestChallengeCode};
using Stat = PlayerMatchStats::StatType;

// Player ids: side s, slot i -> 100 s + i + 1.
short IdOf(int side, int slot) { return static_cast<short>(100 * side + slot + 1); }

// Two teams of eleven with their match records, and the recorder.
class StatsWorld : public aiworld::HeapTest {
protected:
    // Builds the world from the outside in: global match data, then the game, then the teams that
    // take the game, then the players that take their team. No recorder is made here; each test
    // calls Recorder() for that, so it can choose the game mode first.
    void SetUp() override
    {
        HeapTest::SetUp();
        // These globals outlive a test. They are replaced before AddPlayerRecord is called, since
        // a later replacement would pull the records from under the squad entries that point at
        // them.
        gMatchData = MatchData();
        gMatchAdmin = MatchAdmin();
        game = new AiGame;
        gAiGame = game;
        for (int side = 0; side < 2; ++side) {
            AiTeam* team = new AiTeam(game);
            team->index = side;
            team->end = side;
            game->teams[side] = team;
            TeamManager& manager = gMatchManager.GetTeamManager(side);
            manager.Reset(false);
            for (int slot = 0; slot < 11; ++slot) {
                AiPlayer* player = new AiPlayer(team);
                player->id = IdOf(side, slot);
                player->index = slot;
                // The slot gives x and the side gives z, so team-mates stand 1 m apart: side 0,
                // slot 7 starts at (7, 0, 0) and side 1, slot 3 at (3, 0, 1).
                player->position = Vec4{float(slot), 0.0f, float(side), 1.0f};
                team->players.push_back(player);
                TeamManager::SquadEntry* entry = manager.GetSquadEntryAddress(slot);
                entry->m_PlayerId = player->id;
                // Ties the player's id to his record in gMatchAdmin. The entry holds a pointer and
                // not a copy, so what is counted on the record is what StatOf reads back.
                entry->m_pRecord = gMatchAdmin.AddPlayerRecord(player->id, side);
            }
        }
        s_ChallengeItems.clear();
        MatchPresentationLink::Install(&kChallengeCode);
    }
    // Takes the world down in the reverse direction: the recorder goes while the game, teams and
    // players still exist, and the teams go before the game they were built with.
    void TearDown() override
    {
        MatchPresentationLink::Install(nullptr);
        MatchStatsRecorder::Destroy();
        // Deleting a null state does nothing, so tests that never create one need no check here.
        delete game->gameState;
        game->gameState = nullptr;
        for (AiTeam*& team : game->teams) {
            delete team;
            team = nullptr;
        }
        // The team managers are global as well, and their entries still hold this test's ids and
        // record pointers.
        for (int side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).Reset(false);
        gAiGame = nullptr;
        delete game;
        HeapTest::TearDown();
    }

    // The mode has to be set before Create, because the recorder is built to suit it: mode 4 comes
    // back with a tally, while the default 1 gives a recorder whose challenge score is 0.
    MatchStatsRecorder* Recorder(int gameMode = 1)
    {
        gMatchData.m_GameMode = gameMode;
        return MatchStatsRecorder::Create();
    }
    AiPlayer* Player(int side, int slot) { return game->teams[side]->players[slot]; }
    unsigned StatOf(int side, int slot, int type)
    {
        return MatchRecordOf(Player(side, slot))->GetStatByType(type);
    }

    AiGame* game = nullptr;
};

// The second player is taken from the opposing side: side 0, slot 3 against slot 5 sends ids 4 and
// 106. Code 2 counts as a tackle won for the first player and code 1 as one lost.
void SendTackle(int code, int side, int slot, int grade, int otherSlot)
{
    TackleEvent e{code, IdOf(side, slot), side, grade, IdOf(1 - side, otherSlot)};
    gEventManager.m_TackleEvents.Send(&e);
}

// Unlike a tackle, the receiver is on the player's own side. Side 0, slot 6 to slot 7 sends ids 7
// and 8.
void SendPlayed(int type, int side, int slot, int receiverSlot, int flag = 0)
{
    BallPlayedEvent e;
    e.type = type;
    e.playerId = IdOf(side, slot);
    e.team = side;
    e.flag = flag;
    e.receiverId = IdOf(side, receiverSlot);
    gEventManager.m_BallPlayedEvents.Send(&e);
}

// The decision settles what is counted for a foul: 0 and 1 leave the foul count alone, while 3
// counts a foul and a booking together. The second player comes from the other side, by default
// its slot 0.
void SendIncident(int kind, int decision, int side, int slot, int flag = 0, int otherSlot = 0)
{
    IncidentReport e;
    e.playerId = IdOf(side, slot);
    e.teamIndex = side;
    e.eventKind = kind;
    e.decision = decision;
    e.flag = flag;
    e.secondPlayerId = IdOf(1 - side, otherSlot);
    gEventManager.m_IncidentEvents.Send(&e);
}

// A ball event is the moment at which a pending receiver's carry is judged, so the dribble test
// sends one after moving him.
void SendBall()
{
    const BallEventRecord e(BallEventRecord::kCollisionVolume, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    gEventManager.m_BallEvents.Send(&e);
}

TEST_F(StatsWorld, EventStreamsFillThePackedCounters)
{
    Recorder();
    struct Expect {
        int side, slot, type;
        unsigned value;
    };
    const struct {
        const char* what;
        std::function<void()> send;
        std::vector<Expect> expect;
    } kCases[] = {
        {"a tackle won and one lost", [] { SendTackle(2, 0, 3, 1, 5); SendTackle(1, 1, 4, 1, 2); },
         {{0, 3, Stat::STAT_TACKLES_WON, 1}, {1, 4, Stat::STAT_TACKLES_LOST, 1}, {0, 3, Stat::STAT_TACKLES_LOST, 0}}},
        {"passes and crosses",
         [] { SendPlayed(0, 0, 6, 7); SendPlayed(2, 0, 6, 7); SendPlayed(1, 0, 6, 7); SendPlayed(4, 1, 8, 9); SendPlayed(5, 1, 8, 9); },
         {{0, 6, Stat::STAT_GOOD_PASSES, 2}, {0, 6, Stat::STAT_BAD_PASSES, 1}, {1, 8, Stat::STAT_GOOD_CROSSES, 1},
          {1, 8, Stat::STAT_BAD_CROSSES, 1}}},
        {"offside, fouls and a booking",
         [] { SendIncident(1, 2, 0, 9); SendIncident(4, 3, 1, 2); SendIncident(2, 2, 1, 2); },
         {{0, 9, Stat::STAT_OFFSIDES, 1}, {1, 2, Stat::STAT_FOULS, 2}, {1, 2, Stat::STAT_YELLOW_CARDS, 1}}},
        {"a second booking and a red card", [] { SendIncident(4, 4, 0, 5); SendIncident(5, 5, 1, 6); },
         {{0, 5, Stat::STAT_YELLOW_CARDS, 1}, {0, 5, Stat::STAT_SECOND_YELLOW_SENDINGS_OFF, 1}, {1, 6, Stat::STAT_RED_CARDS, 1}}},
        {"waved-away fouls count nothing", [] { SendIncident(4, 1, 0, 4); SendIncident(4, 0, 0, 4); },
         {{0, 4, Stat::STAT_FOULS, 0}}},
    };
    for (const auto& c : kCases) {
        // Only the records return to 0 between cases. The recorder is kept, so anything it
        // remembers from one case is still there in the next.
        for (int side = 0; side < 2; ++side)
            for (int slot = 0; slot < 11; ++slot) MatchRecordOf(Player(side, slot))->Clear();
        c.send();
        for (const Expect& e : c.expect) EXPECT_EQ(StatOf(e.side, e.slot, e.type), e.value) << c.what;
    }
}

TEST_F(StatsWorld, AGoalCreditsScorerKeeperAndTheEarlierTeamMate)
{
    MatchStatsRecorder* stats = Recorder();
    // Touch history, newest first: the scorer, an opponent, a team-mate.
    game->ball->history.PushFront(new aiworld::CountedAction(Player(0, 8), nullptr, PAGROUNDPASS));
    // Each push goes in front of the last, so the calls run from oldest to newest and the finished
    // list reads side 0 slot 10, side 1 slot 4, side 0 slot 8. The opponent's touch in the middle
    // does not cost slot 8 his assist.
    game->ball->history.PushFront(new aiworld::CountedAction(Player(1, 4), nullptr, PAGROUNDPASS));
    game->ball->history.PushFront(new aiworld::CountedAction(Player(0, 10), nullptr, PASHOT));
    // One report moves four counters on three records: goal and shot on target for the scorer, a
    // goal conceded for slot 0 of the other side, and the assist.
    ShotOutcomeRecord::ReportGoal(9, Player(0, 10), 0, Vec4{50.0f, 0.0f, 0.0f, 1.0f}, 20.0f);
    EXPECT_EQ(StatOf(0, 10, Stat::STAT_GOALS), 1u);
    EXPECT_EQ(StatOf(0, 10, Stat::STAT_SHOTS_ON_TARGET), 1u);
    EXPECT_EQ(StatOf(1, 0, Stat::STAT_GOALS_CONCEDED), 1u);
    EXPECT_EQ(StatOf(0, 8, Stat::STAT_ASSISTS), 1u);
    EXPECT_EQ(StatOf(1, 4, Stat::STAT_ASSISTS), 0u);
    EXPECT_EQ(stats->CountGoalKind8(), 0);
    game->ball->history.Clear();
}

TEST_F(StatsWorld, AGoalsShotClassAndPenaltyFlagComeFromItsRecord)
{
    MatchStatsRecorder* stats = Recorder();
    game->ball->history.PushFront(new aiworld::CountedAction(Player(0, 8), nullptr, PAGROUNDPASS));
    // A diving header (class 8) scored from the penalty spot's flag: no
    // assist for the earlier team-mate, one goal of kind 8 for the scorer.
    ShotOutcomeRecord record;
    record.code = ShotOutcomeRecord::kGoal;
    record.shooterId = static_cast<std::int16_t>(Player(0, 10)->GetDatabaseId());
    record.team = 0;
    record.shotClass = 8;
    record.setPiece = 1;
    gEventManager.m_ShotResultEvents.Send(&record);
    EXPECT_EQ(StatOf(0, 10, Stat::STAT_GOALS), 1u);
    EXPECT_EQ(StatOf(0, 8, Stat::STAT_ASSISTS), 0u);
    EXPECT_EQ(stats->CountGoalKind8(), 1);
    game->ball->history.Clear();
}

TEST_F(StatsWorld, YellowCardsStopAtTheirLargestValue)
{
    Recorder();
    PlayerMatchStats* record = MatchRecordOf(Player(1, 3));
    // Starting at 126, the first booking reaches 127 and the second has to leave it there.
    record->SetStatByType(Stat::STAT_YELLOW_CARDS, 126);
    SendIncident(4, 3, 1, 3);
    SendIncident(4, 3, 1, 3);
    EXPECT_EQ(record->GetStatByType(Stat::STAT_YELLOW_CARDS), 127u);
    // Other counters wrap within their width (fouls: 10 bits).
    record->SetStatByType(Stat::STAT_FOULS, 1023);
    // 1023 + 1 = 1024 needs an eleventh bit, so the ten that are kept read 0. The value set just
    // before also wipes the fouls counted by the two bookings.
    record->AddStatByType(Stat::STAT_FOULS);
    EXPECT_EQ(record->GetStatByType(Stat::STAT_FOULS), 0u);
}

TEST_F(StatsWorld, AReceiverWhoCarriesTheBallBeyondTwoMetresIsCreditedADribble)
{
    Recorder();
    const struct {
        float moved;
        unsigned credit;
    } kCases[] = {{2.5f, 1}, {1.5f, 0}};
    for (const auto& c : kCases) {
        MatchRecordOf(Player(0, 7))->Clear();
        Player(0, 7)->position = Vec4{7.0f, 0.0f, 0.0f, 1.0f};
        // The pass must go out while the receiver is still at his starting point, because the
        // carry is measured from there: from x = 7, a move to 9.5 is 2.5 m and earns the credit, a
        // move to 8.5 is 1.5 m and does not.
        SendPlayed(0, 0, 6, 7);
        Player(0, 7)->position.x += c.moved;
        SendBall();
        EXPECT_EQ(StatOf(0, 7, Stat::STAT_GOOD_DRIBBLES), c.credit) << c.moved;
        // Settled either way: a second ball event credits nothing more.
        Player(0, 7)->position.x += 5.0f;
        SendBall();
        EXPECT_EQ(StatOf(0, 7, Stat::STAT_GOOD_DRIBBLES), c.credit) << c.moved;
    }
    // A tackle dodged within 2 m gives no credit, and a presentation event
    // forgets the receiver.
    SendPlayed(0, 0, 6, 7);
    // Slot 7 was left at x = 13.5 by the last case and does not move after the new pass, so his
    // carry is 0 m when the tackle arrives.
    SendTackle(1, 1, 3, 1, 7);
    EXPECT_EQ(StatOf(0, 7, Stat::STAT_BAD_DRIBBLES), 0u);
    SendPlayed(0, 0, 6, 5);
    PresentationEvent cut;
    gEventManager.m_PresentationEvents.Send(&cut);
    // Ten metres would easily earn the credit if he were still remembered, so a count of 0 shows
    // that the receiver was dropped.
    Player(0, 5)->position.x += 10.0f;
    SendBall();
    EXPECT_EQ(StatOf(0, 5, Stat::STAT_GOOD_DRIBBLES), 0u);
}

TEST_F(StatsWorld, ChallengeZonesReachThePenaltyAreas)
{
    MatchStatsRecorder* stats = Recorder();
    const struct {
        float x, z;
        int end, zone;
    } kCases[] = {
        {-40.0f, 0.0f, 0, 0}, {40.0f, 0.0f, 0, 4}, {-40.0f, 0.0f, 1, 4}, {-10.0f, 30.0f, 0, 1},
        {10.0f, -30.0f, 0, 3}, {10.0f, -30.0f, 1, 1}, {20.0f, 5.0f, 0, 2},
    };
    for (const auto& c : kCases) {
        // Zones are seen from the second team's end, so switching ends mirrors them to 4 - zone: x
        // = -40 gives 0 for end 0 and 4 for end 1, and (10, -30) gives 3 and 1.
        game->teams[1]->end = c.end;
        EXPECT_EQ(stats->ChallengeZoneOf(Vec4{c.x, 0.0f, c.z, 1.0f}), c.zone) << c.x << " " << c.z << " end " << c.end;
    }
}

TEST_F(StatsWorld, AChallengeMatchScoresItsCleanRowsAndPossessionAndFeedsTheCode)
{
    MatchStatsRecorder* stats = Recorder(4);
    ASSERT_NE(stats->tally, nullptr);
    gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION] = 500;  // 10 s at 50 frames a second
    EXPECT_EQ(stats->GetChallengeScore(), 1300 + 40);
    const std::vector<std::pair<int, int>>& items = s_ChallengeItems;
    const std::size_t n = items.size();
    // The size is unsigned, so n - 3 would wrap to a huge index on a short list. n is also taken
    // before the later score calls.
    ASSERT_GE(n, 4u);
    EXPECT_EQ(items[0], std::make_pair(30, 0));        // single counter 0 first
    EXPECT_EQ(items[n - 3], std::make_pair(5, 1));     // the clean sending-off row
    EXPECT_EQ(items[n - 2], std::make_pair(0, 100));   // the x 100 step
    EXPECT_EQ(items[n - 1], std::make_pair(40, 1));    // the possession part

    // In the second team's own box (it defends +x): a tackle won there is
    // worth 10 points; a booking there costs 12, its foul 7 and the clean
    // row's bonus, and a score below 0 is reported as 0.
    game->PlaceBallAt(Vec4{40.0f, 0.0f, 0.0f, 1.0f});
    // The event sets no position; the zone comes from the ball placed above. At x = 40 with the
    // team's end at 1 that is zone 0, the column read from the grid.
    SendTackle(2, 1, 4, 1, 9);
    EXPECT_EQ(stats->tally->Grid(8, 0), 1);
    EXPECT_EQ(stats->GetChallengeScore(), 1300 + 1000 + 40);
    SendIncident(4, 3, 1, 2, 0);
    EXPECT_EQ(stats->tally->Grid(14, 0), 1);
    EXPECT_EQ(stats->tally->Grid(12, 0), 1);
    // The sum in brackets is -4, so the total would be -400 + 40 = -360, which is reported as 0.
    // The clean rows have dropped from 13 points to 5.
    EXPECT_EQ(stats->GetChallengeScore(), 0);  // (10 - 12 - 7 + 5) x 100 + 40

    // Outside challenge matches there is no tally.
    MatchStatsRecorder::Destroy();
    EXPECT_EQ(Recorder(1)->GetChallengeScore(), 0);
}

TEST_F(StatsWorld, PossessionFramesCountInNormalPlayAndHoldAtTheTop)
{
    MatchStatsRecorder* stats = Recorder();
    // The classes must be registered before the registry can create a state from its id.
    aiworld::RegisterClasses();
    game->gameState = static_cast<AiGameState*>(AiClassRegistry::Create(GSNORMALPLAY, game));
    ASSERT_NE(game->gameState, nullptr);
    game->lastPossessionTeam = 1;
    stats->CountPossession();
    game->lastPossessionTeam = 0;
    stats->CountPossession();
    stats->CountPossession();
    // With -1 neither side has the ball, so this fourth call adds nothing and the counts stay at 2
    // and 1.
    game->lastPossessionTeam = -1;
    stats->CountPossession();
    EXPECT_EQ(gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION], 2);
    EXPECT_EQ(gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION], 1);
    gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION] = 0xffff;
    game->lastPossessionTeam = 0;
    stats->CountPossession();
    EXPECT_EQ(gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION], 0xffff);
}

TEST_F(StatsWorld, PlayersLeavingAndTheEndOfTheMatchCloseTheirMinutes)
{
    Recorder();
    clock->minutes = 47;  // first-half added time: the half ends at 45
    SendIncident(4, 5, 1, 6);
    EXPECT_EQ(StatOf(1, 6, Stat::STAT_MINUTES), 45u);

    // The end of the match closes everyone once: a match given up and then
    // ended is not closed a second time.
    gMatchAdmin.m_Period = 2;
    // The clock still reads 47, so the 90 minutes expected below are not simply the minute on the
    // clock.
    gMatchAdmin.m_PeriodStartMinute = 45;
    gMatchAdmin.ConcedeMatch(0);
    const std::int32_t endOfMatch = 14;
    gEventManager.m_PeriodEvents.Send(&endOfMatch);
    EXPECT_EQ(StatOf(0, 3, Stat::STAT_MINUTES), 90u);
}

}  // namespace
