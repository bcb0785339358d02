// Dates and times the lobby sends as texts (when a challenge was issued, a
// message sent), read into their six numbers and written back out in the
// game's language with the month's name from the game texts.
#pragma once

#include "foundation/UnicodeString.h"

#include <cstdint>

class DateString {
public:
    DateString() = default;
    ~DateString() = default;

    // Six numbers in a row: year, month, day, hour, minute and second
    // ("2004-05-17T12:30:45" or "2004-05-17 12:30:45"). Each number is read
    // while there are digits; the character after it, whatever it is, is
    // passed over. A number that starts with a non-digit reads as 0, and the
    // end of the text is never passed, so missing numbers read as 0.
    void ParseDate(const char* text);
    // The first six numbers of the text in the order they appear.
    static void ParseDate(const char* text, int& first, int& second, int& third, int& fourth, int& fifth,
                          int& sixth);

    // "17 May 2004" with monthFirst 0, "May 17 2004" otherwise. Months 1-12
    // are named by game texts 1542-1553; month 0 and any month outside the
    // year by the empty text 1307.
    UnicodeString GetDate(int monthFirst) const;
    // "12:30:45", or "12:30" withoutSeconds; each number as two digits.
    UnicodeString GetTime(bool withoutSeconds) const;

    std::uint16_t Day() const { return m_Day; }
    int Month() const { return m_Month; }
    int Year() const { return m_Year; }
    int Hour() const { return m_Hour; }
    int Minute() const { return m_Minute; }
    int Second() const { return m_Second; }

private:
    std::uint16_t m_Day = 1;
    int m_Month = 1;
    int m_Year = 0;
    int m_Hour = 0;
    int m_Minute = 0;
    int m_Second = 0;
};
