// The low-detail day of a team of the tiny world: minutes for the starting
// eleven and the substitutes who came on, cards that stop at their caps,
// appearance points.
#include "career/MatchSimulation.h"

#include "gamedata/SeasonStatistics.h"
#include "gamedata/WorldFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class LowDetail : public worldtest::TinyWorld {};

TEST_F(LowDetail, StartersPlayAndCardsStopAtTheirCaps) {
    MatchSimulation sim;
    SimulationProbabilities& p = sim.GetParams();
    p.m_ExtraTimeProbability = 1 << 30;  // hardly ever extra time
    p.m_GoalkeeperSubbed = 1000000;      // the keeper is not replaced
    p.m_YellowCardProbability = 1000000;
    p.m_RedCardProbability = 1000000;
    const TeamStats* team = gStatsDatabase.GetTeamStats(0);
    std::set<unsigned> starters, others;
    for (int slot = 0; slot < 26; ++slot) {
        const short id = team->GetSlot(slot);
        if (id == -1 || id == 0x7fff) continue;
        (slot < 11 ? starters : others).insert(unsigned(id));
    }
    ASSERT_EQ(starters.size(), 11u);
    sim.UpdateBasicPlayerStats(0, 1, 67);
    unsigned total = 0, substitutes = 0;
    for (unsigned id : starters) {
        const unsigned minutes = gSeasonStatistics.GetBasicPlayerMatchStats(id)->GetMinutes();
        EXPECT_LE(minutes, 94u);
        total += minutes;
    }
    for (unsigned id : others) {
        const unsigned minutes = gSeasonStatistics.GetBasicPlayerMatchStats(id)->GetMinutes();
        if (minutes != 0) ++substitutes;
        EXPECT_TRUE(minutes == 0 || (minutes >= 5 && minutes <= 84)) << minutes;
        total += minutes;
    }
    EXPECT_LE(substitutes, 3u);
    // Eleven places of 90 to 94 minutes; a place drawn twice can add one
    // substitute's share more.
    EXPECT_GE(total, 11u * 90u);
    EXPECT_LE(total, 11u * 94u + 2u * 84u);
    const unsigned keeper = unsigned(team->GetSlot(0));
    EXPECT_GE(gSeasonStatistics.GetBasicPlayerMatchStats(keeper)->GetMinutes(), 90u);

    // Every draw a card: the yellow cards stop at 31 and the sendings-off
    // at 7 though their fields hold more.
    p.m_YellowCardProbability = 1;
    p.m_RedCardProbability = 1;
    for (int day = 0; day < 60; ++day) sim.UpdateBasicPlayerStats(0, 1, 67);
    EXPECT_EQ(gSeasonStatistics.GetBasicPlayerMatchStats(keeper)->GetYellowCardCount(), 31u);
    EXPECT_EQ(gSeasonStatistics.GetBasicPlayerMatchStats(keeper)->GetSendingsOffCount(), 7u);
    EXPECT_GT(gSeasonStatistics.GetBasicPlayerMatchStats(keeper)->GetAppearances(), 0u);
}

}  // namespace
