// Disc drive stand-in: the real-time clock as BCD fields.
#include "platform/cdvd/CdLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

namespace {
bool IsBcd(std::uint8_t v) { return (v >> 4) <= 9 && (v & 15) <= 9; }
// Tens go in the high four bits and units in the low four, so 59 becomes 0x59. Holds for 0 to 99.
std::uint8_t Bcd(int v) { return static_cast<std::uint8_t>((v / 10) << 4 | v % 10); }
}  // namespace

TEST(CdLib, ClockIsBcdFromHostTimeUnlessOverridden) {
    // Years count from 1900 and months from 0, as in std::tm: 126 and 11 become 0x26 and 0x12.
    // Year 100 wraps to 0x00.
    const struct {
        int year, month, day, hour, minute, second;
        KvoCdClock expected;
    } cases[] = {
        {126, 11, 31, 23, 59, 58, {0, 0x58, 0x59, 0x23, 0, 0x31, 0x12, 0x26}},
        {100, 0, 1, 0, 0, 0, {0, 0x00, 0x00, 0x00, 0, 0x01, 0x01, 0x00}},
        {99, 5, 9, 7, 8, 9, {0, 0x09, 0x08, 0x07, 0, 0x09, 0x06, 0x99}},
    };
    for (const auto& c : cases) {
        KvoCdClock got = kvoCdClockFromTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        // Compares the whole record, so the status and the unused byte must be zero too.
        EXPECT_EQ(std::memcmp(&got, &c.expected, sizeof got), 0) << c.year << "/" << c.month;
    }

    KvoCdClock fixed = cases[0].expected;
    kvoCdSetClockOverride(&fixed);
    KvoCdClock read{};
    EXPECT_EQ(kvoCdReadClock(&read), 1);
    EXPECT_EQ(std::memcmp(&read, &fixed, sizeof read), 0);
    // The override outlasts the call that set it, so it is cleared before the host clock is
    // tested.
    kvoCdSetClockOverride(nullptr);

    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    ASSERT_EQ(kvoCdReadClock(&read), 1);
    EXPECT_EQ(read.status, 0);
    for (std::uint8_t field : {read.second, read.minute, read.hour, read.day, read.month, read.year})
        EXPECT_TRUE(IsBcd(field)) << int(field);
    // Just the year is compared, as the seconds may tick between the two readings.
    EXPECT_EQ(read.year, Bcd(local.tm_year % 100));
    EXPECT_EQ(kvoCdInit(0), 1);
    EXPECT_EQ(kvoCdMmode(KVO_CD_MEDIA_DVD), 1);
}
