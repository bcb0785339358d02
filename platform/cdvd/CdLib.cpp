// Host stand-in for the disc drive library.
#include "platform/cdvd/CdLib.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace {

// Guards the override state below: both setters write it, and kvoCdReadClock reads it and, on a
// running clock's first read, writes it too.
std::mutex s_clockMutex;
bool s_clockOverridden = false;
KvoCdClock s_clockOverride{};
// A starting clock: the override's value at the first read, then on with
// the host's time from that read.
bool s_clockRuns = false;
bool s_clockStarted = false;
std::time_t s_clockStartHost = 0;
std::tm s_clockStartValue{};

// Each nibble is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
int FromBcd(std::uint8_t byte) { return (byte >> 4) * 10 + (byte & 0xF); }

// Keeps the last two decimal digits, so a tm_year of 124 becomes 24 and is stored as 0x24. The
// remainder of a negative number is negative, so -1 needs the added 100 to come out as 99.
std::uint8_t Bcd(int value) {
    value %= 100;
    if (value < 0) value += 100;
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

}  // namespace

int kvoCdInit(int) { return 1; }
int kvoCdMmode(int) { return 1; }
int kvoCdDiskReady(int) { return KVO_CD_READY; }

KvoCdClock kvoCdClockFromTime(int year, int month, int day, int hour, int minute, int second) {
    KvoCdClock clock{};
    clock.status = 0;
    clock.second = Bcd(second);
    clock.minute = Bcd(minute);
    clock.hour = Bcd(hour);
    clock.pad = 0;
    clock.day = Bcd(day);
    clock.month = Bcd(month + 1);
    clock.year = Bcd(year);  // within the century
    return clock;
}

int kvoCdReadClock(KvoCdClock* clock) {
    if (!clock) return 0;
    {
        std::lock_guard<std::mutex> lock(s_clockMutex);
        if (s_clockOverridden && !s_clockRuns) {
            *clock = s_clockOverride;
            return 1;
        }
        if (s_clockOverridden) {
            const std::time_t host = std::time(nullptr);
            if (!s_clockStarted) {
                s_clockStarted = true;
                s_clockStartHost = host;
                s_clockStartValue = std::tm{};
                // The record has no century, so its years are taken as 2000 to 2099: 0x24 gives a
                // tm_year of 124.
                s_clockStartValue.tm_year = 100 + FromBcd(s_clockOverride.year);
                s_clockStartValue.tm_mon = FromBcd(s_clockOverride.month) - 1;
                s_clockStartValue.tm_mday = FromBcd(s_clockOverride.day);
                s_clockStartValue.tm_hour = FromBcd(s_clockOverride.hour);
                s_clockStartValue.tm_min = FromBcd(s_clockOverride.minute);
                s_clockStartValue.tm_sec = FromBcd(s_clockOverride.second);
                *clock = s_clockOverride;
                return 1;
            }
            std::tm moved = s_clockStartValue;
            // tm_sec may go far past 59 here, and timegm carries the excess into the larger
            // fields. A start of 23:59:50 read 15 seconds later has tm_sec 65 and comes out as
            // 00:00:05 on the next day.
            moved.tm_sec += static_cast<int>(host - s_clockStartHost);
            moved.tm_isdst = 0;
            // timegm and gmtime_r both work in UTC, so the host's time zone and daylight saving
            // cannot shift the running clock.
            const std::time_t t = timegm(&moved);
            std::tm out{};
            if (!gmtime_r(&t, &out)) return 0;
            *clock = kvoCdClockFromTime(out.tm_year, out.tm_mon, out.tm_mday, out.tm_hour, out.tm_min,
                                        out.tm_sec > 59 ? 59 : out.tm_sec);
            return 1;
        }
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    *clock = kvoCdClockFromTime(local.tm_year, local.tm_mon, local.tm_mday, local.tm_hour,
                                local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
    return 1;
}

void kvoCdSetClockStart(const KvoCdClock* clock) {
    std::lock_guard<std::mutex> lock(s_clockMutex);
    s_clockOverridden = clock != nullptr;
    s_clockRuns = true;
    // Makes the next read take the host's time afresh, even if the same record is set again.
    s_clockStarted = false;
    if (clock) s_clockOverride = *clock;
}

void kvoCdSetClockOverride(const KvoCdClock* clock) {
    std::lock_guard<std::mutex> lock(s_clockMutex);
    s_clockRuns = false;
    s_clockOverridden = clock != nullptr;
    if (clock) s_clockOverride = *clock;
}
