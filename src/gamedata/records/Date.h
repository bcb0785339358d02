// A calendar date as an unsigned 16-bit day number: 1 January 1900 is day 1
// (a Monday) and day 0 is the empty date. The career counts every season,
// fixture, injury and birthday in these numbers; 31 December 2071 is day
// 62,822, the last the calendar is built for.
#pragma once

class Date {
public:
    // The empty date.
    Date() = default;
    explicit Date(unsigned short day) : m_DayNumber(day) {}
    // Year, month 1-12, day of month (0 is the last day of the month before,
    // a day past the month's end runs on into the next).
    Date(int year, int month, int day) : m_DayNumber(DayNumberFromYmd(year, month, day)) {}
    // The first date on or after that day that falls on the weekday (1
    // Monday .. 7 Sunday).
    Date(int year, int month, int day, int weekday)
        : m_DayNumber(DayNumberOfWeekdayOnOrAfter(year, month, day, weekday)) {}

    operator unsigned short() const { return m_DayNumber; }
    Date& operator++() {
        ++m_DayNumber;
        return *this;
    }

    // a minus b in days: negative when a is earlier.
    static int Compare(const Date& a, const Date& b) { return int(a.m_DayNumber) - int(b.m_DayNumber); }

    void GetYmd(unsigned int& year, unsigned int& month, unsigned int& day) const;
    // 1 Monday .. 7 Sunday; 0 for the empty date.
    int GetDayOfWeek() const { return DayOfWeekFromDayNumber(m_DayNumber); }
    // Easter Sunday of the year.
    void SetToEaster(unsigned year);
    // The 365 days that end on this date hold a 29 February.
    bool PrecedingYearHasLeapDay() const;
    // The 365 days that begin on this date hold a 29 February.
    bool FollowingYearHasLeapDay() const;

    static bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
    static unsigned short DayNumberFromYmd(int year, int month, int dayOfMonth);
    // Year, month and day of month of a day number; the empty date reads as
    // 1900, month 1, day 0.
    static void YmdFromDayNumber(unsigned short day, int& year, int& month, int& dayOfMonth);
    static unsigned short DayNumberOfWeekdayOnOrAfter(int year, int month, int day, int weekday);
    static int DayOfWeekFromDayNumber(unsigned short day);

    unsigned short m_DayNumber = 0;
};

// The career's own random numbers, apart from the match's: the draws of
// rounds, the rankings of background competitions, simulated shoot-outs and
// the choices of promotion rules. The state starts at 1.
extern unsigned gNextSeasonRand;
// The next number, 0 to 32,767.
int SeasonRand();
// The next number scaled to 0 .. |n| - 1 (0 when n is 0).
int SeasonRand(int n);
void SeedSeasonRand(int seed);

// Game text ids of the names that competition files give as offsets: a
// competition's name, a round's name and its short form.
int GetTextIDFromOffset(int offset);
int GetRoundNameTextIDFromOffset(int offset);
int GetShortRoundNameTextIDFromOffset(int offset);
