// A calendar date as an unsigned 16-bit day number: 1 January 1900 is day 1.
#pragma once

class Date {
public:
    Date() = default;
    explicit Date(unsigned short day) : m_DayNumber(day) {}

    operator unsigned short() const { return m_DayNumber; }

    // Year, month (1-12) and day of month (1-31) of a day number.
    static void YmdFromDayNumber(unsigned short day, int& year, int& month, int& dayOfMonth);
    // The day number of a date.
    static unsigned short DayNumberFromYmd(int year, int month, int dayOfMonth);

    unsigned short m_DayNumber = 0;
};
