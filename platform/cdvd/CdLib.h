// Host stand-in for the disc drive library: initialisation and media mode
// do nothing; the real-time clock comes from the host's local time.
#pragma once

#include <cstdint>

// The clock record: every field BCD (0x59 is 59), year within the century.
struct KvoCdClock {
    std::uint8_t status;
    std::uint8_t second;
    std::uint8_t minute;
    std::uint8_t hour;
    std::uint8_t pad;
    std::uint8_t day;
    std::uint8_t month;
    std::uint8_t year;
};
using kvoCdCLOCK = KvoCdClock;

enum : int { KVO_CD_MEDIA_CD = 1, KVO_CD_MEDIA_DVD = 2 };

int kvoCdInit(int mode);   // 1
int kvoCdMmode(int media); // 1
// The drive is always ready: returns KVO_CD_READY at once in either mode.
enum : int { KVO_CD_READY = 2 };
int kvoCdDiskReady(int mode);
// Reads the clock: 1 on success. The status byte is 0.
int kvoCdReadClock(KvoCdClock* clock);
// Test hook: every read gives *clock (nullptr returns to the host time).
void kvoCdSetClockOverride(const KvoCdClock* clock);
// As the override, but the clock runs: the first read gives *clock, later
// ones *clock moved on by the host's seconds since that read (for runs that
// wait on the clock, such as the lobby's retries).
void kvoCdSetClockStart(const KvoCdClock* clock);
// The BCD record of a broken-down time (year counted from 1900, month 0-11,
// as in struct tm).
KvoCdClock kvoCdClockFromTime(int year, int month, int day, int hour, int minute, int second);
