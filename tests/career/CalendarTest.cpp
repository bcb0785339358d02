// The career's calendar and its own random numbers.
#include "gamedata/records/Date.h"

#include <gtest/gtest.h>

namespace {

// Holds Date to known calendar facts in both directions, from year, month and day to a day number
// that counts 1 January 1900 as 1 and back, then its weekdays, Easter and leap-day spans. The last
// test covers the season's random numbers, which come from one shared state, so a draw can be
// predicted only after seeding.
struct Ymd {
    int y, m, d;
};

TEST(Calendar, DayNumbersAndDatesAgree) {
    const struct {
        // Unsigned, because a day such as 62822 is past the 32767 a signed 16-bit number can hold.
        unsigned short day;
        Ymd date;
        // Runs from 1 for Monday to 7 for Sunday; 0 is left for the empty date, checked below.
        int weekday;
    } cases[] = {
        {1, {1900, 1, 1}, 1},     {366, {1901, 1, 1}, 2},      {37621, {2003, 1, 1}, 3},
        {62822, {2071, 12, 31}, 4}, {37806, {2003, 7, 5}, 6},  {38045, {2004, 2, 29}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(Date::DayNumberFromYmd(c.date.y, c.date.m, c.date.d), c.day);
        int y, m, d;
        Date::YmdFromDayNumber(c.day, y, m, d);
        EXPECT_EQ(y, c.date.y);
        EXPECT_EQ(m, c.date.m);
        EXPECT_EQ(d, c.date.d);
        EXPECT_EQ(Date(c.day).GetDayOfWeek(), c.weekday);
    }
    // The empty date, a day 0 of a month and a day past its end.
    int y, m, d;
    Date::YmdFromDayNumber(0, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 19000100);
    EXPECT_EQ(Date().GetDayOfWeek(), 0);
    EXPECT_EQ(Date(2003, 3, 0), Date(2003, 2, 28));
    EXPECT_EQ(Date(1900, 2, 29), Date(1900, 3, 1));  // 1900 has no 29 February
    EXPECT_EQ(Date(2004, 2, 29).m_DayNumber + 1, Date(2004, 3, 1).m_DayNumber);
}

TEST(Calendar, WeekdaysComparisonsAndEaster) {
    EXPECT_EQ(Date(2003, 7, 4, 6), Date(2003, 7, 5));   // the first Saturday on or after
    EXPECT_EQ(Date(2003, 7, 5, 6), Date(2003, 7, 5));   // already a Saturday
    EXPECT_EQ(Date(2004, 7, 4, 6), Date(2004, 7, 10));
    EXPECT_EQ(Date::Compare(Date(2003, 1, 2), Date(2003, 1, 1)), 1);
    EXPECT_EQ(Date::Compare(Date(2003, 1, 1), Date(2003, 1, 2)), -1);
    EXPECT_EQ(Date::Compare(Date(2003, 1, 1), Date(2003, 1, 1)), 0);
    Date day(2003, 12, 31);
    EXPECT_EQ(++day, Date(2004, 1, 1));
    // 2008 and 2011 lie close to the limits of Easter, 22 March and 25 April.
    const struct {
        unsigned year;
        Ymd easter;
    } easters[] = {{2003, {2003, 4, 20}}, {2004, {2004, 4, 11}}, {2005, {2005, 3, 27}},
                   {2006, {2006, 4, 16}}, {2008, {2008, 3, 23}}, {2011, {2011, 4, 24}}};
    for (const auto& e : easters) {
        Date easter;
        easter.SetToEaster(e.year);
        EXPECT_EQ(easter, Date(e.easter.y, e.easter.m, e.easter.d)) << e.year;
    }
}

TEST(Calendar, YearSpansKnowTheirLeapDays) {
    // A year ending on the date, a year starting on it.
    EXPECT_TRUE(Date(2004, 3, 1).PrecedingYearHasLeapDay());
    // The span reaches back to the same date a year before, 28 February 2004, so it takes in the
    // 29th; a day later it begins on 1 March and misses it.
    EXPECT_TRUE(Date(2005, 2, 28).PrecedingYearHasLeapDay());
    EXPECT_FALSE(Date(2005, 3, 1).PrecedingYearHasLeapDay());
    EXPECT_TRUE(Date(2004, 2, 28).FollowingYearHasLeapDay());
    EXPECT_TRUE(Date(2003, 7, 5).FollowingYearHasLeapDay());
    EXPECT_FALSE(Date(2004, 7, 10).FollowingYearHasLeapDay());
    EXPECT_FALSE(Date(1900, 1, 1).FollowingYearHasLeapDay());
}

TEST(SeasonRandom, FollowsItsOwnSequence) {
    SeedSeasonRand(1);
    EXPECT_EQ(SeasonRand(), 16838);
    EXPECT_EQ(SeasonRand(), 5758);
    SeedSeasonRand(1);
    // A range n gives 0 to n - 1, so 1 leaves only 0; a range of 0 gives 0 too.
    EXPECT_EQ(SeasonRand(0), 0);
    EXPECT_EQ(SeasonRand(1), 0);
    // Negative ranges behave as positive ones; the product keeps 32 bits.
    SeedSeasonRand(99);
    const int a = SeasonRand(-10);
    // Seeding again puts both draws at the same point of the sequence.
    SeedSeasonRand(99);
    EXPECT_EQ(SeasonRand(10), a);
    for (int i = 0; i < 200; ++i) {
        const int r = SeasonRand(65536);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 65536);
    }
    EXPECT_EQ(GetTextIDFromOffset(3), 92);
    EXPECT_EQ(GetRoundNameTextIDFromOffset(10), 692);
    EXPECT_EQ(GetShortRoundNameTextIDFromOffset(10), 901);
}

}  // namespace
