// The lobby service's clock arithmetic: seconds between two disc-clock
// readings across the day, the month and a leap day, and readings that are
// no date.
#include "online/session/QandrimexUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(QandrimexClock, SecondsBetweenReadings) {
    struct Case {
        KvoCdClock from, to;
        long long seconds;
    };
    const Case cases[] = {
        {kvoCdClockFromTime(126, 5, 1, 12, 0, 0), kvoCdClockFromTime(126, 5, 1, 12, 0, 22), 22},
        {kvoCdClockFromTime(126, 5, 30, 23, 59, 59), kvoCdClockFromTime(126, 6, 1, 0, 0, 1), 2},
        {kvoCdClockFromTime(128, 1, 28, 23, 0, 0), kvoCdClockFromTime(128, 2, 1, 0, 0, 0), 25 * 3600},
        {kvoCdClockFromTime(126, 5, 1, 12, 0, 10), kvoCdClockFromTime(126, 5, 1, 12, 0, 0), -10},
    };
    for (const Case& c : cases) EXPECT_EQ(QandrimexUtils::SecondsBetween(c.from, c.to), c.seconds);
    KvoCdClock broken = kvoCdClockFromTime(126, 5, 1, 12, 0, 0);
    broken.minute = 0x6A;  // no decimal digit
    EXPECT_EQ(QandrimexUtils::SecondsBetween(broken, kvoCdClockFromTime(126, 5, 1, 12, 0, 0)), -1);
    broken = kvoCdClockFromTime(126, 5, 1, 12, 0, 0);
    broken.month = 0x13;
    EXPECT_EQ(QandrimexUtils::SecondsBetween(kvoCdClockFromTime(126, 5, 1, 12, 0, 0), broken), -1);
    // A reading ahead of the clock counts as no time at all.
    const KvoCdClock now = kvoCdClockFromTime(126, 5, 1, 12, 0, 0);
    kvoCdSetClockOverride(&now);
    EXPECT_EQ(QandrimexUtils::GetTimeSince(kvoCdClockFromTime(126, 5, 1, 12, 0, 30)), 0);
    EXPECT_EQ(QandrimexUtils::GetTimeSince(kvoCdClockFromTime(126, 5, 1, 11, 59, 0)), 60);
    kvoCdSetClockOverride(nullptr);
}

}  // namespace
