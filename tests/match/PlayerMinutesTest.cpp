// The players' minutes and clean sheets closed by the match administration
// at the end of a match played by the engine.
#include "gamedata/MatchAdmin.h"
#include "match/AiClassRegistry.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using aiworld::WorldTest;

// Plays matches to their end by advancing the periods by hand, then checks the minutes and clean
// sheets that the final tally writes into the players' records. The fixture steps the world first,
// because the keepers are found by role and not by squad position. Scores and the end rule go
// straight into the match administration, while substitutions and a sending-off are imitated by
// writing minutes into single records. The tally has to come after the last period change, since
// the expected minutes depend on where the match stopped.
class PlayerMinutesTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Step(80);  // the players take their roles
    }
    // Goes from squad index to player id, because the team manager looks its records up by id.
    PlayerMatchStats* RecordOf(int side, int index)
    {
        return gMatchManager.GetTeamManager(side).GetPlayerData(short(game->teams[side]->players[index]->id));
    }
    // Returns null when nobody on the side holds the keeper role, so callers assert on the result
    // before using its id.
    AiPlayer* KeeperOf(int side)
    {
        for (int i = 0; i < game->teams[side]->players.size(); ++i) {
            if (game->teams[side]->players[i]->GetRoleId() == AiClassId::PRKEEPER) {
                return game->teams[side]->players[i];
            }
        }
        return nullptr;
    }
};

TEST_F(PlayerMinutesTest, TheMatchClosesEveryPlayersMinutesAtItsLastPeriod)
{
    struct Case {
        const char* name;
        int rule;
        int periods;  // played at 1-1
        int lastPeriod, endMinute;
    };
    const Case cases[] = {
        {"full time", 1, 2, 8, 90},
        {"a single period of extra time", 9, 3, 8, 105},
        {"extra time, then penalties", 4, 4, 9, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one world, so the records are reset before each one.
        gMatchManager.ResetTeams(true);
        gMatchAdmin.SetGameEndRule(c.rule);
        // A level score lets the extra-time rules run past minute 90, and it also means both
        // keepers have conceded.
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 1;
        // A second-half substitute came on at the displayed minute 60 for a
        // player who then left; one sent off in added time of the last
        // period left at its end minute at most (bench records stand for the
        // two who left the pitch).
        PlayerMatchStats* substitute = RecordOf(0, 7);
        PlayerMatchStats* replaced = gMatchManager.GetTeamManager(0).GetPlayerData(111);
        PlayerMatchStats* sentOff = gMatchManager.GetTeamManager(1).GetPlayerData(212);
        ASSERT_NE(substitute, nullptr);
        ASSERT_NE(replaced, nullptr);
        ASSERT_NE(sentOff, nullptr);
        gMatchAdmin.AdvanceMatchPeriod();
        ASSERT_EQ(gMatchAdmin.GetPeriodEndMinute(), 90);
        substitute->SetStartMinute(std::min(60, gMatchAdmin.GetPeriodEndMinute()));
        replaced->SetMinutesPlayedUntil(std::min(60, gMatchAdmin.GetPeriodEndMinute()));
        // Starts at 1 because one period was already closed above: with 4 periods, three more
        // changes follow.
        for (int i = 1; i < c.periods; ++i) {
            if (i + 1 == c.periods) {
                // The cap drops added time: in the 105-minute case min(108, 105) records 105. It
                // must be read before the last change, while the final period is still current.
                sentOff->SetMinutesPlayedUntil(std::min(c.endMinute + 3, gMatchAdmin.GetPeriodEndMinute()));
            }
            gMatchAdmin.AdvanceMatchPeriod();
        }
        EXPECT_EQ(gMatchAdmin.m_Period, c.lastPeriod);

        gMatchAdmin.FinalisePlayerMinutes();
        EXPECT_EQ(RecordOf(0, 0)->GetStatByType(PlayerMatchStats::STAT_MINUTES), unsigned(c.endMinute));
        EXPECT_EQ(RecordOf(1, 10)->GetStatByType(PlayerMatchStats::STAT_MINUTES), unsigned(c.endMinute));
        // Coming on at 60 leaves 30, 45 or 60 minutes across the three cases.
        EXPECT_EQ(substitute->GetStatByType(PlayerMatchStats::STAT_MINUTES), unsigned(c.endMinute - 60));
        EXPECT_EQ(replaced->GetStatByType(PlayerMatchStats::STAT_MINUTES), 60u);
        EXPECT_EQ(sentOff->GetStatByType(PlayerMatchStats::STAT_MINUTES), unsigned(c.endMinute));
        // Both sides scored: no clean sheet.
        for (int side = 0; side < 2; ++side) {
            AiPlayer* keeper = KeeperOf(side);
            ASSERT_NE(keeper, nullptr);
            EXPECT_EQ(gMatchManager.GetTeamManager(side).GetPlayerData(short(keeper->id))->GetStatByType(
                          PlayerMatchStats::STAT_CLEAN_SHEETS),
                      0u);
        }
    }
}

TEST_F(PlayerMinutesTest, AKeeperWhoConcedesNothingKeepsACleanSheet)
{
    gMatchManager.ResetTeams(true);
    gMatchAdmin.m_HomeGoals = 2;
    // Two changes close both halves, hence the 90 minutes expected below.
    gMatchAdmin.AdvanceMatchPeriod();
    gMatchAdmin.AdvanceMatchPeriod();
    gMatchAdmin.FinalisePlayerMinutes();
    AiPlayer* home = KeeperOf(0);
    AiPlayer* away = KeeperOf(1);
    ASSERT_NE(home, nullptr);
    ASSERT_NE(away, nullptr);
    const PlayerMatchStats* homeRecord = gMatchManager.GetTeamManager(0).GetPlayerData(short(home->id));
    EXPECT_EQ(homeRecord->GetStatByType(PlayerMatchStats::STAT_CLEAN_SHEETS), 1u);
    EXPECT_EQ(homeRecord->GetStatByType(PlayerMatchStats::STAT_MINUTES), 90u);
    EXPECT_EQ(gMatchManager.GetTeamManager(1).GetPlayerData(short(away->id))->GetStatByType(
                  PlayerMatchStats::STAT_CLEAN_SHEETS),
              0u);
}

}  // namespace
