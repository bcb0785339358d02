/*
 * Turns calendar dates into 16-bit day numbers and back, and supplies the season's random numbers.
 * Both directions go through a count of days in years that begin in March, so a leap day is the
 * last day of its year and needs no special case. The weekday, Easter and leap day queries build
 * on these two conversions. The random functions share gNextSeasonRand, so each draw changes the
 * ones that follow.
 */
#include "gamedata/records/Date.h"

#include <cstdlib>

namespace {

// Days since 1 March of year 0 of the Gregorian calendar; linear in the day,
// so day 0 and days past the month's end fall where the calendar puts them.
long DaysFromCivil(long y, int m, int d) {
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

const long kDay1 = DaysFromCivil(1900, 1, 1);

}  // namespace

unsigned gNextSeasonRand = 1;

// The inverse of DayNumberFromYmd. Day 0 is answered apart, because the arithmetic below would
// give 31 December 1899.
void Date::YmdFromDayNumber(unsigned short day, int& year, int& month, int& dayOfMonth) {
    if (day == 0) {
        year = 1900;
        month = 1;
        dayOfMonth = 0;
        return;
    }
    long z = kDay1 + long(day) - 1;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    dayOfMonth = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2));
}

unsigned short Date::DayNumberFromYmd(int year, int month, int dayOfMonth) {
    return static_cast<unsigned short>(DaysFromCivil(year, month, dayOfMonth) - kDay1 + 1);
}

int Date::DayOfWeekFromDayNumber(unsigned short day) { return day == 0 ? 0 : (int(day) - 1) % 7 + 1; }

// Steps back to the Sunday before n and forward to the weekday, then adds a week if that lies
// before n. Day 10 is a Wednesday: weekday 6 gives 13, weekday 1 gives 8 and so 15.
unsigned short Date::DayNumberOfWeekdayOnOrAfter(int year, int month, int day, int weekday) {
    const int n = DayNumberFromYmd(year, month, day);
    int r = n - DayOfWeekFromDayNumber(static_cast<unsigned short>(n)) + weekday;
    if (r < n) r += 7;
    return static_cast<unsigned short>(r);
}

void Date::GetYmd(unsigned int& year, unsigned int& month, unsigned int& day) const {
    int y, m, d;
    YmdFromDayNumber(m_DayNumber, y, m, d);
    year = unsigned(y);
    month = unsigned(m);
    day = unsigned(d);
}

// For 2024, g is 11, d is 4, k is 2 and e is 5, so d + e = 9 gives 31 March. The % operator keeps
// the sign of its left side, so negative remainders are lifted back into range.
void Date::SetToEaster(unsigned year) {
    const int y = int(year);
    const int g = y % 19 + 1;
    int d, k;
    if (y >= 1753) {
        d = (3 + (y - 1600) / 100 - (y - 1600) / 400 - 11 * g - (8 * ((y - 1400) / 100)) / 25) % 30;
        k = (y + y / 4 - y / 100 + y / 400) % 7;
    } else {
        d = (-4 - 11 * g) % 30;
        k = (y + y / 4 + 5) % 7;
    }
    if (d < 0) d += 30;
    if (k < 0) k += 7;
    if (d == 29 || (d == 28 && g >= 12)) --d;
    int e = (4 - k - d) % 7;
    if (e < 0) e += 7;
    m_DayNumber = d + e <= 9 ? DayNumberFromYmd(y, 3, 22 + d + e) : DayNumberFromYmd(y, 4, d + e - 9);
}

bool Date::PrecedingYearHasLeapDay() const {
    int y, m, d;
    YmdFromDayNumber(m_DayNumber, y, m, d);
    const bool afterFeb28 = m > 2 || (m == 2 && d > 28);
    return afterFeb28 ? IsLeapYear(y) : IsLeapYear(y - 1);
}

bool Date::FollowingYearHasLeapDay() const {
    int y, m, d;
    YmdFromDayNumber(m_DayNumber, y, m, d);
    const bool afterFeb28 = m > 2 || (m == 2 && d > 28);
    return afterFeb28 ? IsLeapYear(y + 1) : IsLeapYear(y);
}

// Relies on unsigned wrap-around. From state 1 the first number is 16838, which SeasonRand(10)
// scales to 5.
int SeasonRand() {
    gNextSeasonRand = gNextSeasonRand * 1103515245u + 12345u;
    return int((gNextSeasonRand >> 16) & 0x7fff);
}

int SeasonRand(int n) {
    const int drawn = SeasonRand();
    const long long product = (long long)std::llabs((long long)n) * drawn;
    return int(product / 32768);
}

void SeedSeasonRand(int seed) { gNextSeasonRand = unsigned(seed); }

int GetTextIDFromOffset(int offset) { return offset + 89; }
int GetRoundNameTextIDFromOffset(int offset) { return offset + 682; }
int GetShortRoundNameTextIDFromOffset(int offset) { return offset + 891; }
