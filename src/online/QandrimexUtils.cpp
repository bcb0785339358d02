#include "online/QandrimexUtils.h"

QandrimexUtils QandrimexUtils::m_sInstance;

namespace {

// A BCD byte's value, or -1 when a digit is not decimal.
int ClockFieldFromBcd(std::uint8_t byte) {
    const int high = byte >> 4, low = byte & 0xF;
    return high > 9 || low > 9 ? -1 : high * 10 + low;
}

// Seconds of the clock's date and time from the start of the century, or
// -1 for a reading that is no date.
long long SecondsOfClockReading(const KvoCdClock& clock) {
    const int second = ClockFieldFromBcd(clock.second), minute = ClockFieldFromBcd(clock.minute), hour = ClockFieldFromBcd(clock.hour);
    const int day = ClockFieldFromBcd(clock.day), month = ClockFieldFromBcd(clock.month), year = ClockFieldFromBcd(clock.year);
    if (second < 0 || second > 59 || minute < 0 || minute > 59 || hour < 0 || hour > 23) return -1;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 0) return -1;
    // Days from the civil date (the century's years are 2000-2099).
    long long y = 2000 + year - (month <= 2 ? 1 : 0);
    const long long era = y / 400;
    const long long yoe = y - era * 400;
    const long long mp = (month + 9) % 12;
    const long long doy = (153 * mp + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = era * 146097 + doe;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

}  // namespace

long long QandrimexUtils::SecondsBetween(const KvoCdClock& from, const KvoCdClock& to) {
    const long long a = SecondsOfClockReading(from), b = SecondsOfClockReading(to);
    if (a < 0 || b < 0) return -1;
    return b - a;
}

int QandrimexUtils::GetTimeSince(const KvoCdClock& then) {
    KvoCdClock now{};
    if (kvoCdReadClock(&now) != 1) return 0;
    const long long seconds = SecondsBetween(then, now);
    if (seconds <= 0) return 0;
    return seconds > 0x7FFFFFFF ? 0x7FFFFFFF : int(seconds);
}
