// The packed match records: fields in their bits, the table's capacity, and
// the winners of ties through their legs and replays.
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <gtest/gtest.h>

namespace {

// The match table is a global, so it is emptied before and after each test. Ids can then be
// foretold: the first record that Match::Create hands out has id 0, and a record made after
// ClearAll reuses the same slot. Tests link records through these ids and read the winner back
// through GetWinner.
class MatchRecords : public ::testing::Test {
protected:
    void SetUp() override { gAllMatches.ClearAll(); }
    void TearDown() override { gAllMatches.ClearAll(); }

    // Needs a real record: Create returns null once the table is full, so this is called only
    // while there is room. It returns the same record, not a copy, so later changes to links and
    // flags show through the reference.
    static Match& Played(Match* m, unsigned home, unsigned away) {
        m->SetHomeGoals(home);
        m->SetAwayGoals(away);
        m->SetPlayed(true);
        return *m;
    }
};

TEST_F(MatchRecords, CreateFillsEveryFieldInItsBits) {
    // Most of these values lie one below the all-ones value of their field, such as 1022 under
    // 1023 or 254 under 255, so a field one bit too narrow would show.
    Match* m = Match::Create(365, 1022, 32766, 254, 30, 29);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetId(), 0u);
    EXPECT_EQ(m->GetDayIndex(), 365u);
    EXPECT_EQ(m->GetHomeTeamId(), 1022u);
    EXPECT_EQ(m->GetAwayTeamId(), 32766u);
    EXPECT_EQ(m->GetCompetitionId(), 254u);
    EXPECT_EQ(m->GetRoundIndex(), 30u);
    EXPECT_EQ(m->GetGroup(), 29u);
    EXPECT_EQ(m->GetLink(), Match::kNoMatch);
    // Wider values keep to their fields and leave the neighbours alone.
    m->SetHomeGoals(7);
    m->SetAwayGoals(9);
    m->SetSeasonsCarried(5);  // counted modulo 4
    // 6 is binary 110; its low two bits give leg 2.
    m->SetLegLink(1999, 6);   // two bits of leg
    EXPECT_EQ(m->GetSeasonsCarried(), 1u);
    EXPECT_EQ(m->GetLeg(), 2u);
    EXPECT_EQ(m->GetLink(), 1999u);
    EXPECT_EQ(m->GetDayIndex(), 365u);
    EXPECT_EQ(m->GetGroup(), 29u);
    EXPECT_EQ(m->GetHomeTeamId(), 1022u);
    EXPECT_EQ(m->GetRoundIndex(), 30u);
    EXPECT_EQ(m->GetAwayGoals(), 9u);
    // Little-endian words: the day index starts at byte 4, the home team at 6.
    EXPECT_EQ(m->m_Bytes[4], 365 & 0xff);
    EXPECT_EQ(m->m_Bytes[6], 1022 & 0xff);
    m->Clear();
    // A cleared record has all ones in its ids and indices, while the leg goes back to 0.
    EXPECT_EQ(m->GetCompetitionId(), 255u);
    EXPECT_EQ(m->GetRoundIndex(), 31u);
    EXPECT_EQ(m->GetDayIndex(), 511u);
    EXPECT_EQ(m->GetGroup(), 31u);
    EXPECT_EQ(m->GetHomeTeamId(), 1023u);
    EXPECT_EQ(m->GetAwayTeamId(), 32767u);
    EXPECT_EQ(m->GetLeg(), 0u);
}

TEST_F(MatchRecords, AReusedRecordStartsWithoutTheOldResult) {
    Match* old = Match::Create(10, 1, 2, 0, 0, 31);
    old->SetHomeGoals(4);
    old->SetShootoutScore(5, 4);
    old->SetSeasonsCarried(3);
    old->SetAwayWinner(true);
    old->m_Bytes[9] = 0xf8;  // the spare bits above the link
    gAllMatches.ClearAll();
    Match* fresh = Match::Create(20, 3, 4, 0, 0, 31);
    // The same slot must come back, or the checks below would say nothing about leftovers.
    ASSERT_EQ(fresh, old);
    EXPECT_EQ(fresh->GetHomeGoals(), 0u);
    EXPECT_EQ(fresh->GetHomeShootoutGoals(), 0u);
    EXPECT_EQ(fresh->GetSeasonsCarried(), 0u);  // the date lookup reads it
    EXPECT_FALSE(fresh->IsAwayWinner());
    EXPECT_FALSE(fresh->IsPenalties());
    EXPECT_EQ(fresh->m_Bytes[9] & 0xf8, 0);
}

TEST_F(MatchRecords, AFullTableRefusesTheNextFixture) {
    for (int i = 0; i < MatchTable::kMaxMatches; ++i) ASSERT_NE(Match::Create(1, 1, 2, 0, 0, 31), nullptr);
    EXPECT_EQ(Match::Create(1, 1, 2, 0, 0, 31), nullptr);
    EXPECT_EQ(gAllMatches.GetUsedCount(), unsigned(MatchTable::kMaxMatches));
    EXPECT_EQ(gAllMatches.Get(Match::kNoMatch), nullptr);
}

TEST_F(MatchRecords, ShootOutsDrawsAndSingleWinners) {
    Match& m = Played(Match::Create(1, 10, 20, 0, 0, 31), 1, 1);
    EXPECT_TRUE(m.IsDrawn());
    EXPECT_EQ(m.GetIndividualLegWinner(), 20u);  // a draw gives the away team
    // The shoot-out score is capped at 255; cut to eight bits instead, 300 would read 44.
    m.SetShootoutScore(300, 2);
    EXPECT_EQ(m.GetHomeShootoutGoals(), 255u);
    EXPECT_EQ(m.GetAwayShootoutGoals(), 2u);
    EXPECT_FALSE(m.IsDrawn());
    EXPECT_EQ(m.GetIndividualLegWinner(), 10u);
    EXPECT_EQ(m.GetWinner(), 10u);
    Match& single = Played(Match::Create(1, 11, 21, 0, 0, 31), 3, 0);
    EXPECT_EQ(single.GetWinner(), 11u);
}

TEST_F(MatchRecords, TiesFindTheirWinnerFromAnyLeg) {
    Match& first = Played(Match::Create(1, 10, 20, 0, 0, 31), 2, 0);
    Match& second = Played(Match::Create(8, 20, 10, 0, 0, 31), 3, 0);
    first.SetLegLink(second.GetId(), 1);
    second.SetLegLink(first.GetId(), 2);
    // The tie's result is the away-winner flag of the second leg, where 20 is at home. Cleared it
    // names 20, set it names 10, though the goals stay 3-0.
    second.SetAwayWinner(false);  // 20 won the tie 3-2 at home
    EXPECT_FALSE(first.IsLaterLeg());
    EXPECT_TRUE(second.IsLaterLeg());
    EXPECT_EQ(first.GetWinner(), 20u);
    EXPECT_EQ(second.GetWinner(), 20u);
    second.SetAwayWinner(true);
    EXPECT_EQ(first.GetWinner(), 10u);

    // A drawn match and its replay, which went to penalties.
    Match& drawn = Played(Match::Create(1, 30, 40, 0, 0, 31), 1, 1);
    // The replay swaps the sides, so a 3-4 shoot-out is won by the away team, 30, and the drawn
    // match gives the same answer through its link.
    Match& replay = Played(Match::Create(5, 40, 30, 0, 0, 31), 0, 0);
    drawn.SetReplayedBy(replay.GetId());
    replay.SetReplayOf(drawn.GetId());
    replay.SetShootoutScore(3, 4);
    EXPECT_TRUE(drawn.IsReplayed());
    EXPECT_TRUE(replay.IsReplay());
    EXPECT_EQ(drawn.GetWinner(), 30u);
    EXPECT_EQ(replay.GetWinner(), 30u);
}

TEST_F(MatchRecords, HumanMatchesFollowTheActiveSeason) {
    Match& m = *Match::Create(1, 10, 20, 0, 0, 31);
    gSeason.m_HumanTeamIds = {20};
    EXPECT_TRUE(m.InvolvesHumanTeam());
    gSeason.m_HumanTeamIds = {30};
    EXPECT_FALSE(m.InvolvesHumanTeam());
    // The fixture resets only the match table, so the season's human teams are emptied here.
    gSeason.m_HumanTeamIds.clear();
}

}  // namespace
