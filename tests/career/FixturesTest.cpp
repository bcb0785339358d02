// Fixtures made for a season, the scheduler's days, draws and league tables.
#include "career/CareerDoc.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchData.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Fixtures.h"
#include "gamedata/records/LeagueTable.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using careertest::Doc;

// A competition of the test that deletes its own description.
struct Comp : CompHuman {
    // The tests hold these competitions as locals, so the description goes at the end of each
    // scope or loop pass, before TearDown resets the season.
    ~Comp() override { DeleteDescription(); }
};
struct Background : CompNonHuman {
    ~Background() override { DeleteDescription(); }
};

class Fixtures : public ::testing::Test {
protected:
    // The day numbers written into the tests rest on this calendar. With year 2003, day 0 is
    // Saturday 5 July 2003, so a day number divisible by 7 is a Saturday.
    void SetUp() override {
        gSeason.Clear();
        gSeason.m_CalendarType = 1;
        gSeason.SetYear(2003);
    }
    // gSeason is shared by the tests. The calendar type is set last because assigning a fresh
    // SeasonAdmin replaces the whole object and would overwrite it.
    void TearDown() override {
        gSeason.Clear();
        gSeason = SeasonAdmin();
        gSeason.m_CalendarType = 0;
    }
    // A competition of one round from the round's XML.
    static void Load(CompHuman& c, const std::string& round, const std::string& extra = "") {
        // The extra XML goes ahead of the round and so sits at competition level. Tags for a round
        // or its league must come in the round string. The id 7 must match the one given to
        // Match::Create and in the fixture files below.
        Doc doc("<C><COMPID>7</COMPID><COMPETITIONTYPE>1</COMPETITIONTYPE>" + extra + round + "</C>");
        c.Load(doc.Root());
    }
    // The three counts are independent, so a test can ask for groups that don't fill up, such as
    // 10 teams in 3 groups of 4. The further XML lands inside LEAGUE, where the position rules
    // belong.
    static std::string League(unsigned teams, unsigned groups, unsigned perGroup, const std::string& more = "") {
        return "<ROUND><ROUNDTYPE>1</ROUNDTYPE><NUMTEAMS>" + std::to_string(teams) +
               "</NUMTEAMS><STARTDAYNUM>10</STARTDAYNUM><ENDDAYNUM>300</ENDDAYNUM><LEAGUE><NUMGROUPS>" +
               std::to_string(groups) + "</NUMGROUPS><TEAMSPERGROUP>" + std::to_string(perGroup) +
               "</TEAMSPERGROUP>" + more + "</LEAGUE></ROUND>";
    }
};

TEST(RoundRobin, PairingsOfFourTeams) {
    using P = std::vector<std::pair<unsigned, unsigned>>;
    // Entry 0 keeps its place while the others rotate by one each day: 0 1 2 3 becomes 0 3 1 2,
    // then 0 2 3 1. Pairing the outer and then the inner entries gives 0-2 and 3-1 on the second
    // day, so n teams need n-1 days.
    const auto days = BuildRoundRobinPairings(4);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0], (P{{0, 3}, {1, 2}}));
    EXPECT_EQ(days[1], (P{{0, 2}, {3, 1}}));
    EXPECT_EQ(days[2], (P{{0, 1}, {2, 3}}));
    // An odd count gives no pairings at all here, yet the group of five in the next test does get
    // fixtures. GenerateFixtures must therefore not pass an odd group size straight through.
    EXPECT_TRUE(BuildRoundRobinPairings(5).empty());
}

TEST_F(Fixtures, GroupsOfFourAndFiveMeetTwiceEachWayRound) {
    struct Case {
        unsigned teams, matches, days;
    };
    // A double round of n teams has n * (n - 1) matches. An even group needs 2 * (n - 1) days, 38
    // for 20 teams. In an odd group one team rests each day, so five teams need 2 * 5 = 10 days of
    // two matches.
    for (const Case c : {Case{4, 12, 6}, Case{5, 20, 10}, Case{20, 380, 38}}) {
        // The match store is global and outlives the competition of a pass, so it is emptied
        // before the next size is generated.
        gAllMatches.ClearAll();
        Comp comp;
        Load(comp, League(c.teams, 1, c.teams));
        comp.GenerateFixtures();
        const auto& ids = comp.GetRound(0)->GetMatches();
        ASSERT_EQ(ids.size(), c.matches) << c.teams;
        // The pairs are ordered: 1-2 and 2-1 are different entries, so only a repeat with the same
        // home side fails. Together with the match count this shows that both directions are
        // played. slotDays takes home and away slots alike, which catches a slot playing twice a
        // day in either role.
        std::set<std::pair<unsigned, unsigned>> pairs, slotDays;
        std::set<unsigned> days;
        std::map<unsigned, unsigned> homes;
        // 999 lies above the last permitted day, 300, so the first match replaces it.
        unsigned firstDay = 999;
        for (std::uint16_t id : ids) firstDay = std::min(firstDay, gAllMatches.Get(id)->GetDayIndex());
        for (std::uint16_t id : ids) {
            const Match& m = *gAllMatches.Get(id);
            EXPECT_TRUE(pairs.insert({m.GetHomeTeamId(), m.GetAwayTeamId()}).second) << "a pair twice";
            EXPECT_TRUE(slotDays.insert({m.GetHomeTeamId(), m.GetDayIndex()}).second) << "a slot twice a day";
            EXPECT_TRUE(slotDays.insert({m.GetAwayTeamId(), m.GetDayIndex()}).second) << "a slot twice a day";
            EXPECT_GE(m.GetDayIndex(), 10u);
            EXPECT_LE(m.GetDayIndex(), 300u);
            days.insert(m.GetDayIndex());
            ++homes[m.GetHomeTeamId()];
            // No teams were set, so the ids compared here are slot numbers from 0. On the opening
            // day the lower slot is at home, as in the pairs 0-3 and 1-2 above.
            if (m.GetDayIndex() == firstDay) {
                EXPECT_LT(m.GetHomeTeamId(), m.GetAwayTeamId());
            }
        }
        EXPECT_EQ(days.size(), c.days);
        // Playing the other n - 1 slots once at home and once away leaves n - 1 home matches for
        // each slot.
        for (auto [slot, n] : homes) EXPECT_EQ(n, c.teams - 1) << slot;
    }
}

TEST_F(Fixtures, UnequalGroupsGetNoFixturesAndGroupRangesFollowEachOther) {
    Comp comp;
    Load(comp, League(10, 3, 4));
    const CompRoundBase& r = *comp.GetRound(0);
    unsigned first, end;
    // Ten teams over three groups make 3 each with one left over, and the earliest group takes the
    // extra team.
    const unsigned sizes[3] = {4, 3, 3};
    for (unsigned g = 0; g < 3; ++g) EXPECT_EQ(r.GetNumTeamsInGroup(g), sizes[g]) << g;
    // The range is half open. Group 0 holds slots 0 to 3, so group 1 runs from 4 up to but not
    // including 7.
    r.GetGroupSlotRange(1, first, end);
    EXPECT_EQ(first, 4u);
    EXPECT_EQ(end, 7u);
    comp.GenerateFixtures();
    // Groups of different sizes get no matches at all, not even the group that is full.
    EXPECT_TRUE(r.GetMatches().empty());
}

TEST_F(Fixtures, PickMatchDaysSpreadsOverTheRange) {
    struct Case {
        unsigned start, end, count;
        std::vector<unsigned> days;
    };
    // Three days over 10 to 30 use both ends with a gap of 10. Six days don't fit into 10 to 12,
    // so the last day repeats instead of the range being passed: a caller must expect equal days.
    // One day falls in the middle, (10 + 30) / 2 = 20, and a count of zero gives an empty list.
    for (const Case& c : {Case{10, 30, 3, {10, 20, 30}}, Case{10, 12, 6, {10, 12, 12, 12, 12, 12}},
                          Case{10, 30, 1, {20}}, Case{10, 30, 0, {}}}) {
        KnockoutRoundDesc round;
        round.m_StartDay = std::uint16_t(c.start);
        round.m_EndDay = std::uint16_t(c.end);
        EXPECT_EQ(MatchScheduler::PickMatchDays(round, c.count), c.days) << c.start << "-" << c.end << " " << c.count;
    }
}

TEST_F(Fixtures, TwoLeggedKnockoutAndTheirWinners) {
    Comp comp;
    // Sixteen teams make 8 ties, and two legs each make the 16 matches expected below.
    Load(comp, "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>16</NUMTEAMS><STARTDAYNUM>20</STARTDAYNUM>"
               "<ENDDAYNUM>40</ENDDAYNUM><KNOCKOUT><NUMLEGS>2</NUMLEGS></KNOCKOUT></ROUND>");
    comp.GenerateFixtures();
    CompRoundBase& r = *comp.GetRound(0);
    ASSERT_EQ(r.GetMatches().size(), 16u);
    // The legs of a tie stand next to each other in the round's list, so entries 0 and 1 are one
    // tie. Their link holds a match id, not a position in this list.
    const Match& first = *gAllMatches.Get(r.GetMatches()[0]);
    const Match& second = *gAllMatches.Get(r.GetMatches()[1]);
    EXPECT_EQ(first.GetHomeTeamId(), 0u);
    EXPECT_EQ(second.GetHomeTeamId(), 1u);  // the second leg reversed
    EXPECT_LT(first.GetDayIndex(), second.GetDayIndex());
    EXPECT_EQ(first.GetLink(), second.GetId());
    TeamIdList teams;
    // Slot i holds team 100 + i, so a team's id is even exactly when its slot is. As slot 2k meets
    // slot 2k + 1, each tie has one even team.
    for (unsigned i = 0; i < 16; ++i) teams.push_back(std::uint16_t(100 + i));
    r.SetTeams(teams);
    comp.StartFirstRound();
    for (std::uint16_t id : r.GetMatches()) {
        Match& m = *gAllMatches.Get(id);
        // In the tie of 100 and 101 the first leg gives home team 100 two goals, and the second
        // gives home team 101 none.
        m.SetHomeGoals(m.GetHomeTeamId() % 2 ? 0 : 2);  // the even team wins the tie
        // The second leg is reversed, so the even team is the away side there. Setting the flag on
        // that leg alone names the even team as winner of the tie.
        m.SetAwayWinner(m.IsLaterLeg());  // the tie's winner, as the last leg records it
        m.SetPlayed(true);
    }
    TeamIdList winners;
    r.GetWinners(winners);
    ASSERT_EQ(winners.size(), 8u);
    // The winners come in the order of the ties, so tie 3, between 106 and 107, gives 106 at index
    // 3.
    for (unsigned k = 0; k < 8; ++k) EXPECT_EQ(winners[k], 100 + 2 * k);
}

TEST_F(Fixtures, PairDrawKeepsGroupPartnersApart) {
    Comp comp;
    Load(comp, "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>8</NUMTEAMS><RANDOMISE>3</RANDOMISE></ROUND>");
    CompRoundBase& r = *comp.GetRound(0);
    // A1 A2 B1 B2 C1 C2 D1 D2.
    r.SetTeams({11, 12, 21, 22, 31, 32, 41, 42});
    ASSERT_TRUE(r.Draw());
    // The second teams of neighbouring groups change places: 11 12 21 22 becomes 11 22 21 12.
    // Slots 0 and 1 form a tie, so A1 meets B2 and B1 meets A2. The expected order is exact, as
    // this draw has no chance in it.
    const std::uint16_t expect[8] = {11, 22, 21, 12, 31, 42, 41, 32};
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(r.GetSlot(i), expect[i]) << i;

    // The 32 clubs of the fixed draw, in any order, go back to its order.
    const TeamIdList fixed = {574, 610, 624, 567, 614, 612, 599, 613, 557, 620, 562, 564, 605, 601, 623, 602,
                              604, 559, 576, 608, 552, 596, 571, 615, 565, 592, 586, 568, 589, 555, 607, 619};
    Comp groups;
    Load(groups, "<ROUND><ROUNDTYPE>1</ROUNDTYPE><NUMTEAMS>32</NUMTEAMS><RANDOMISE>7</RANDOMISE>"
                 "<LEAGUE><NUMGROUPS>8</NUMGROUPS><TEAMSPERGROUP>4</TEAMSPERGROUP></LEAGUE></ROUND>");
    // The clubs go in backwards, so a draw that left the slots alone would fail at once, with 619
    // in slot 0 instead of 574.
    groups.GetRound(0)->SetTeams(TeamIdList(fixed.rbegin(), fixed.rend()));
    ASSERT_TRUE(groups.GetRound(0)->Draw());
    for (unsigned i = 0; i < 32; ++i) EXPECT_EQ(groups.GetRound(0)->GetSlot(i), fixed[i]) << i;

    // Groups of two from an odd count are refused and leave the slots.
    Comp odd;
    Load(odd, "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>7</NUMTEAMS><RANDOMISE>3</RANDOMISE></ROUND>");
    odd.GetRound(0)->SetTeams({1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(odd.GetRound(0)->Draw());
    // A refused draw must not have moved part of the list before it gave up, so the slots are
    // checked as well as the return value.
    for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(odd.GetRound(0)->GetSlot(i), i + 1);
}

TEST_F(Fixtures, FirstRoundIsDrawnOnlyForTheSeasonModesDrawnCompetitions) {
    struct Case {
        int mode;
        std::uint16_t competition;
        bool drawn;
    };
    const int savedMode = gMatchData.m_GameMode;
    const TeamIdList placed = {11, 12, 21, 22, 31, 32, 41, 42};
    const TeamIdList drawn = {11, 22, 21, 12, 31, 42, 41, 32};  // the pair draw's order
    // Both conditions must hold: mode 2 and one of the ids 17, 56 or 59. Id 7 in mode 2, and the
    // same four ids in mode 1, keep the teams as placed although the round asks for a draw.
    for (const Case c : {Case{2, 17, true}, Case{2, 56, true}, Case{2, 59, true}, Case{2, 7, false},
                         Case{1, 17, false}, Case{1, 56, false}, Case{1, 59, false}, Case{1, 7, false}}) {
        gMatchData.m_GameMode = c.mode;
        Comp comp;
        Load(comp, "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>8</NUMTEAMS><RANDOMISE>3</RANDOMISE></ROUND>");
        // Load gives the id 7, so the id under test is put in afterwards, but before
        // StartFirstRound makes its choice by it.
        comp.m_CompetitionId = c.competition;
        comp.GetRound(0)->SetTeams(placed);
        comp.StartFirstRound();
        const TeamIdList& expect = c.drawn ? drawn : placed;
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(comp.GetRound(0)->GetSlot(i), expect[i]) << "mode " << c.mode << " competition " << c.competition;
    }
    // The fixture's TearDown resets only the season, so the mode is put back here. The loop uses
    // EXPECT, which carries on after a failure; an ASSERT would leave the test before this line.
    gMatchData.m_GameMode = savedMode;
}

// Played records between teams: home, away, home goals, away goals.
struct Result {
    unsigned home, away, hg, ag;
};

class Tables : public Fixtures {
protected:
    // The matches go into the global store for competition 7, round 0, but are not added to the
    // round's list. A test either hands the returned ids to the table builder or adds them with
    // AddMatchToRound. The ids keep the order of the results.
    std::vector<std::uint16_t> Play(const std::vector<Result>& results) {
        std::vector<std::uint16_t> ids;
        for (const Result& r : results) {
            Match* m = Match::Create(20, r.home, r.away, 7, 0, 31);
            m->SetHomeGoals(r.hg);
            m->SetAwayGoals(r.ag);
            m->SetPlayed(true);
            ids.push_back(std::uint16_t(m->GetId()));
        }
        return ids;
    }
};

// The order of the list is the order in which the rules are tried. An empty list gives no tags,
// which leaves the league without rules.
std::string Rules(const std::vector<int>& rules) {
    std::string xml;
    for (int r : rules) xml += "<POSITIONRULE>" + std::to_string(r) + "</POSITIONRULE>";
    return xml;
}

TEST_F(Tables, TieBreakRulesInOrder) {
    // 4 leads; 1 and 2 are level on points and goal difference, 2 scored
    // more and 1 won their meeting; 3 is last.
    const std::vector<Result> results = {{1, 2, 1, 0}, {2, 3, 3, 2}, {4, 1, 2, 1}, {3, 4, 1, 1}};
    struct Case {
        std::vector<int> rules;
        std::vector<std::uint16_t> order;
    };
    const std::vector<std::uint16_t> idOrder = {4, 1, 2, 3}, twoFirst = {4, 2, 1, 3};
    // The first rule that separates the teams decides, so {6, 2} puts 1 ahead on their meeting
    // while {2, 6} puts 2 ahead on goals scored. Rules that leave them level fall through to the
    // next, as in {1, 2} and {4, 3, 2}, and at the end the lower id comes first. After 99, rule 2
    // no longer has a say.
    for (const Case& c : {Case{{}, idOrder}, Case{{1}, idOrder}, Case{{1, 2}, twoFirst}, Case{{6, 2}, idOrder},
                          Case{{5, 2}, idOrder}, Case{{2, 6}, twoFirst}, Case{{26, 6}, twoFirst},
                          Case{{99, 2}, idOrder}, Case{{4, 3, 2}, twoFirst}, Case{{7, 2}, idOrder}}) {
        const std::string rules = Rules(c.rules);
        gAllMatches.ClearAll();
        Comp comp;
        Load(comp, League(4, 1, 4, rules));
        // The teams are given in descending order, so 1 before 2 in the result has to come from
        // the sorting and not from the input.
        comp.GetRound(0)->SetTeams({4, 3, 2, 1});
        const auto ids = Play(results);
        TableRows rows;
        EXPECT_EQ(BuildSortedLeagueTable(rows, comp, 0, 31, ids, {4, 3, 2, 1}), 1);
        std::vector<std::uint16_t> order;
        for (const TableTeam& r : rows) order.push_back(r.m_TeamId);
        EXPECT_EQ(order, c.order) << rules;
    }
}

TEST_F(Tables, PenaltiesAndCarriedPointsCount) {
    Comp comp;
    // The first 7 characters are the opening ROUND tag. Replacing them with the tag and the flag
    // puts the flag at round level, which the last argument of League could not do. The penalty
    // points are a setting of the competition instead.
    Load(comp, League(3, 1, 3, "") .replace(0, 7, "<ROUND><HASCARRIEDPOINTS>1</HASCARRIEDPOINTS>"),
         "<PENALTIESWINPOINTS>2</PENALTIESWINPOINTS>");
    gSeason.SetCarriedPoints(3, 5);
    auto ids = Play({{1, 2, 1, 1}, {2, 3, 0, 2}});
    Match& shootout = *gAllMatches.Get(ids[0]);
    // The goals stay 1-1, so the shoot-out alone turns this draw into 2 points for team 2 and a
    // loss without points for team 1.
    shootout.SetShootoutScore(3, 4);  // the away side wins on penalties
    TableRows rows;
    EXPECT_EQ(BuildSortedLeagueTable(rows, comp, 0, 31, ids, {1, 2, 3}), 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].m_TeamId, 3);
    // Three points for the 2-0 win away to team 2, and the five carried in.
    EXPECT_EQ(rows[0].m_Points, 3 + 5);
    EXPECT_EQ(rows[0].m_AwayPoints, 3);  // carried points are not away points
    EXPECT_EQ(rows[1].m_TeamId, 2);
    EXPECT_EQ(rows[1].m_PenaltyWins, 1);
    EXPECT_EQ(rows[1].m_Points, 2);
    EXPECT_EQ(rows[1].m_Draws, 0);  // decided on penalties: no draw
    EXPECT_EQ(rows[2].m_Losses, 1);
    EXPECT_EQ(rows[2].m_Points, 0);
}

TEST_F(Tables, TieBreakRoundIsScheduledThenDecides) {
    Comp comp;
    // Rule 23 hands teams that are level to the tie-break round that follows, instead of
    // separating them from the results at hand.
    Load(comp, League(3, 1, 3, Rules({23})) +
                   "<ROUND><ROUNDTYPE>1</ROUNDTYPE><NUMTEAMS>2</NUMTEAMS><STARTDAYNUM>200</STARTDAYNUM>"
                   "<ENDDAYNUM>220</ENDDAYNUM><LEAGUE><TEAMSPERGROUP>2</TEAMSPERGROUP><PLAYOWNGROUP>1</PLAYOWNGROUP>"
                   "<ISTIEBREAKROUND>1</ISTIEBREAKROUND></LEAGUE></ROUND>");
    comp.GetRound(0)->SetTeams({1, 2, 3});
    // GetTable works from the round's own matches, so they have to be added to it. Teams 1 and 2
    // both end with 4 points and goals of 3-1, which leaves nothing in the results between them.
    for (std::uint16_t id : Play({{1, 2, 1, 1}, {1, 3, 2, 0}, {2, 3, 2, 0}})) comp.AddMatchToRound(id);
    TableRows rows;
    // Asking for the table has a side effect: it puts the level teams into the next round and
    // creates their match. The return value 0 means the order is not final yet, 1 that it is.
    EXPECT_EQ(comp.GetRound(0)->GetTable(rows, comp, 0), 0);  // scheduled now
    const CompRoundBase& next = *comp.GetRound(1);
    ASSERT_EQ(next.GetMatches().size(), 1u);
    Match& decider = *gAllMatches.Get(next.GetMatches()[0]);
    EXPECT_EQ(next.GetSlot(0), 1);
    EXPECT_EQ(decider.GetHomeTeamId(), 1u);
    EXPECT_EQ(decider.GetAwayTeamId(), 2u);
    EXPECT_EQ(comp.GetRound(0)->GetTable(rows, comp, 0), 0);  // still to be played
    // Asking again while the decider is open must not create a second one.
    EXPECT_EQ(next.GetMatches().size(), 1u);
    // The away side, team 2, wins. That reverses the order by id, so the final table can only come
    // from the decider.
    decider.SetAwayGoals(1);
    decider.SetPlayed(true);
    EXPECT_EQ(comp.GetRound(0)->GetTable(rows, comp, 0), 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].m_TeamId, 2);
    EXPECT_EQ(rows[1].m_TeamId, 1);
}

TEST_F(Fixtures, NonHumanRankingKeepsEmptyEntriesLast) {
    Background comp;
    Doc doc("<C><COMPID>9</COMPID>" + League(3, 1, 3) + "</C>");  // room for three
    comp.Load(doc.Root());
    comp.AddRoundTeams({5, 6, 7}, 0);
    // Team 6 sat between 5 and 7, so the gap is in the middle and has to be moved to the end by
    // the ranking.
    comp.SwapTeams(6, kNoTeam, false);  // an empty entry inside the list
    TeamIdList order;
    comp.GetFinalPositions(order);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2], kNoTeam);
    // Only the places of the real teams as a whole are fixed here; either of 5 and 7 may be first,
    // so they are compared as a set.
    EXPECT_EQ(std::set<std::uint16_t>(order.begin(), order.begin() + 2), (std::set<std::uint16_t>{5, 7}));

    // The losers of a round of 4 are the last four of a ranking of 10.
    Background ten;
    Doc tenDoc("<C><COMPID>10</COMPID>" + League(10, 1, 10) + League(4, 1, 4) + "</C>");
    ten.Load(tenDoc.Root());
    ten.AddRoundTeams({20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, 0);
    TeamIdList ranking, losers;
    ten.GetFinalPositions(ranking);
    // The losers of round 1 come from the ranking of the whole competition: 10 teams less the
    // round's 4 leaves index 6 as the first of them. This holds only if repeated requests give the
    // same ranking.
    ten.GetRoundLosers(losers, 1);
    ASSERT_EQ(ranking.size(), 10u);
    EXPECT_EQ(losers, TeamIdList(ranking.begin() + 6, ranking.end()));
    std::vector<TeamIdList> dealt;
    ten.GetGroups(dealt, 1);
    ASSERT_EQ(dealt.size(), 1u);
    // The groups of the round are filled from the other end of that ranking, with its first four
    // teams.
    EXPECT_EQ(dealt[0], TeamIdList(ranking.begin(), ranking.begin() + 4));
}

TEST_F(Fixtures, FixtureFileReadBackWithItsDayChanges) {
    // 2003: 4 July is a Friday, so the first Saturday is the 5th: alternative 1.
    Comp comp;
    Load(comp, "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>4</NUMTEAMS><STARTDAYNUM>10</STARTDAYNUM>"
               "<ENDDAYNUM>100</ENDDAYNUM><KNOCKOUT><NUMLEGS>2</NUMLEGS></KNOCKOUT></ROUND>");
    Doc file("<F><alternatives>"
             "<a><id>0</id><daychanges><c><olddaynum>20</olddaynum><newdayoffset>9</newdayoffset></c></daychanges></a>"
             "<a><id>1</id><daychanges><c><olddaynum>20</olddaynum><newdayoffset>3</newdayoffset></c>"
             "<c><olddaynum>20</olddaynum><newdayoffset>5</newdayoffset></c>"
             "<c><olddaynum>362</olddaynum><newdayoffset>5</newdayoffset></c></daychanges></a></alternatives>"
             "<matches>"
             "<m><day>20</day><comp>7</comp><round>0</round><hometeam>0</hometeam><awayteam>1</awayteam><leg>1</leg></m>"
             "<m><day>40</day><comp>7</comp><round>0</round><hometeam>1</hometeam><awayteam>0</awayteam><leg>2</leg></m>"
             "<m><day>362</day><comp>7</comp><round>0</round><hometeam>2</hometeam><awayteam>3</awayteam></m>"
             "<m><day>400</day><comp>7</comp><round>0</round><hometeam>3</hometeam><awayteam>2</awayteam></m>"
             "<m><day>30</day><comp>7</comp><round>0</round><hometeam>2</hometeam><awayteam>4</awayteam></m>"
             "<m><day>30</day><comp>7</comp><round>3</round><hometeam>0</hometeam><awayteam>1</awayteam></m>"
             "<m><day>30</day><comp>8</comp><round>0</round><hometeam>0</hometeam><awayteam>1</awayteam></m>"
             "</matches></F>");
    comp.ReadFixtures(file.Root());
    const auto& ids = comp.GetRound(0)->GetMatches();
    ASSERT_EQ(ids.size(), 4u);  // a slot past the round, a missing round and another competition skipped
    const Match& first = *gAllMatches.Get(ids[0]);
    const Match& second = *gAllMatches.Get(ids[1]);
    // Day 20 moves by 3 to 23. Taking the second entry for that day would give 25, and alternative
    // 0 would give 29.
    EXPECT_EQ(first.GetDayIndex(), 23u);  // the first change for a day wins
    EXPECT_EQ(first.GetLink(), second.GetId());
    EXPECT_EQ(second.GetLink(), first.GetId());
    EXPECT_TRUE(second.IsLaterLeg());
    EXPECT_EQ(gAllMatches.Get(ids[2])->GetDayIndex(), 362u);  // a change out of the season is ignored
    // Day 400 lies past the season and is brought back to 364, so the match is kept and not
    // dropped.
    EXPECT_EQ(gAllMatches.Get(ids[3])->GetDayIndex(), 364u);
}

TEST_F(Fixtures, EasterMatchesMoveToTheSaturdayBefore) {
    Comp comp;
    Load(comp, League(4, 1, 4));
    // Easter Sunday 2004 is day 281 of the season that starts 5 July 2003.
    Doc file("<F><easterdayoffsettype>1</easterdayoffsettype><matches>"
             "<m><day>281</day><comp>7</comp><round>0</round><hometeam>0</hometeam><awayteam>1</awayteam></m>"
             "<m><day>282</day><comp>7</comp><round>0</round><hometeam>2</hometeam><awayteam>3</awayteam></m>"
             "<m><day>283</day><comp>7</comp><round>0</round><hometeam>1</hometeam><awayteam>0</awayteam></m>"
             "</matches></F>");
    comp.ReadFixtures(file.Root());
    const auto& ids = comp.GetRound(0)->GetMatches();
    ASSERT_EQ(ids.size(), 3u);
    // Easter Sunday, 281, and the Monday, 282, both go to Saturday 280. Tuesday 283 is outside the
    // rule and stays.
    const unsigned days[3] = {280, 280, 283};
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(gAllMatches.Get(ids[i])->GetDayIndex(), days[i]) << i;
}

class Scheduler : public Fixtures {
protected:
    // The registered competitions are locals of the test and are gone by now, so the season has to
    // forget them before the base class clears it.
    void TearDown() override {
        gSeason.ForgetCompetitions();
        Fixtures::TearDown();
    }
    static std::string Round(unsigned priority) {
        return "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>2</NUMTEAMS><PRIORITY>" + std::to_string(priority) +
               "</PRIORITY><STARTDAYNUM>10</STARTDAYNUM><ENDDAYNUM>300</ENDDAYNUM></ROUND>";
    }
    // Registration with the season is what sets this apart from Load: the scheduler has to weigh
    // matches of several competitions against each other.
    static void LoadAs(CompHuman& c, unsigned id, unsigned priority) {
        Doc doc("<C><COMPID>" + std::to_string(id) + "</COMPID>" + Round(priority) + "</C>");
        c.Load(doc.Root());
        gSeason.AddCompetition(&c);
    }
    // The match starts with slots 0 and 1 and gets its real teams last. Clashes depend on the
    // teams, so its day is settled only after SetMatchTeams. The reference stays with the stored
    // match, so a test sees it move when a later match displaces it.
    static Match& Place(CompHuman& c, unsigned home, unsigned away, unsigned day) {
        Match* m = Match::Create(day, 0, 1, c.m_CompetitionId, 0, 31);
        MatchScheduler::AddMatchUnscheduled(c, *m);
        MatchScheduler::SetMatchTeams(*m, home, away, c);
        return *m;
    }
};

TEST_F(Scheduler, HigherPriorityDisplacesAndLowerGivesWay) {
    Comp league, cup;
    LoadAs(league, 7, 1);
    LoadAs(cup, 8, 5);
    Match& first = Place(league, 1, 2, 50);
    EXPECT_EQ(first.GetDayIndex(), 50u);
    // Team 1 already plays on day 50. The cup's priority 5 beats the league's 1, so the match
    // already placed moves and the new one stays.
    Match& tie = Place(cup, 1, 3, 50);
    EXPECT_EQ(tie.GetDayIndex(), 50u);
    EXPECT_EQ(first.GetDayIndex(), 10u);  // pushed to the round's first free day
    // The season's list for a day must follow a move: the league match has to leave day 50 and
    // appear under day 10.
    EXPECT_EQ(gSeason.m_DayMatchIds[50], std::vector<std::uint16_t>{std::uint16_t(tie.GetId())});
    EXPECT_EQ(gSeason.m_DayMatchIds[10], std::vector<std::uint16_t>{std::uint16_t(first.GetId())});
    Match& later = Place(league, 3, 4, 50);  // gives way to the cup tie of team 3
    EXPECT_NE(later.GetDayIndex(), 50u);
    EXPECT_EQ(tie.GetDayIndex(), 50u);
}

TEST_F(Scheduler, ExclusiveDatesAndLegOrder) {
    Comp league, exclusive;
    LoadAs(league, 7, 1);
    LoadAs(exclusive, 9, 1);
    // Team 1 takes part in the exclusive competition, so its league match has to keep clear of
    // days 40 to 60, both ends included.
    exclusive.GetRound(0)->SetTeams({1, 5});
    gSeason.m_ExclusiveDateComps.push_back({40, 60, 9});
    const Match& m = Place(league, 1, 2, 50);
    EXPECT_TRUE(m.GetDayIndex() < 40 || m.GetDayIndex() > 60) << m.GetDayIndex();
    const Match& free = Place(league, 3, 4, 50);  // neither team is in it
    EXPECT_EQ(free.GetDayIndex(), 50u);

    // A first leg placed after its second leg swaps leg numbers with it.
    Match* a = Match::Create(90, 0, 1, 7, 0, 31);
    Match* b = Match::Create(80, 1, 0, 7, 0, 31);
    // Links go by match id, so both matches must exist first. They are linked before scheduling so
    // that the leg order can be compared when the teams are set.
    a->SetLegLink(b->GetId(), 1);
    b->SetLegLink(a->GetId(), 2);
    MatchScheduler::AddMatchUnscheduled(league, *a);
    MatchScheduler::AddMatchUnscheduled(league, *b);
    MatchScheduler::SetMatchTeams(*a, 6, 7, league);
    MatchScheduler::SetMatchTeams(*b, 7, 6, league);
    // The days win over the leg numbers: b keeps day 80 and becomes the first leg, and a, meant
    // for day 90, becomes the later one.
    EXPECT_EQ(b->GetDayIndex(), 80u);
    EXPECT_FALSE(b->IsLaterLeg());
    EXPECT_TRUE(a->IsLaterLeg());
}

}  // namespace

namespace {

TEST_F(Fixtures, RoundToDisplayStaysWithinTheRounds) {
    const std::string rounds =
        "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>4</NUMTEAMS><STARTDAYNUM>10</STARTDAYNUM><ENDDAYNUM>20</ENDDAYNUM></ROUND>"
        "<ROUND><ROUNDTYPE>2</ROUNDTYPE><NUMTEAMS>2</NUMTEAMS><STARTDAYNUM>50</STARTDAYNUM><ENDDAYNUM>60</ENDDAYNUM>"
        "<ISHIDDEN>1</ISHIDDEN></ROUND>";
    Comp comp;
    Load(comp, rounds);
    // Today lies in neither 10 to 20 nor 50 to 60, and 31 stands for no current round. It is not a
    // valid index, so code that shows a round uses GetCurrentRoundIdToDisplay, which falls back to
    // 0.
    EXPECT_EQ(comp.GetCurrentRoundIndex(), 31u);  // between rounds
    EXPECT_EQ(comp.GetCurrentRoundIdToDisplay(), 0u);  // no round has matches
    comp.GenerateFixtures();
    // Day 55 falls inside the second round, 50 to 60, so the current round and the one to display
    // now differ.
    gSeason.m_CurrentDate = Date(std::uint16_t(gSeason.m_SeasonStartDate + 55));
    EXPECT_EQ(comp.GetCurrentRoundIndex(), 1u);
    EXPECT_EQ(comp.GetCurrentRoundIdToDisplay(), 0u);  // the hidden round is passed over
}

}  // namespace
