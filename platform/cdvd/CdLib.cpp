// Host stand-in for the disc drive library.
#include "platform/cdvd/CdLib.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace {

std::mutex s_clockMutex;
bool s_clockOverridden = false;
KvoCdClock s_clockOverride{};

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
        if (s_clockOverridden) {
            *clock = s_clockOverride;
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

void kvoCdSetClockOverride(const KvoCdClock* clock) {
    std::lock_guard<std::mutex> lock(s_clockMutex);
    s_clockOverridden = clock != nullptr;
    if (clock) s_clockOverride = *clock;
}
