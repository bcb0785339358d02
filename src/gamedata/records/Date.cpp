#include "gamedata/records/Date.h"

namespace {

// Days since 1 March of year 0 of the Gregorian calendar.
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

void Date::YmdFromDayNumber(unsigned short day, int& year, int& month, int& dayOfMonth) {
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
