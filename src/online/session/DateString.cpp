/*
 * Turns a date text into six numbers and formats the stored ones for display. Parsing moves one
 * pointer through the text over six ReadNumber calls, so the order of those calls decides which
 * number lands in which field. GetDate and GetTime read the fields without changing them and show
 * the defaults until ParseDate has run.
 */
#include "online/session/DateString.h"

#include "foundation/TextSystem.h"

#include <climits>
#include <cstdio>

namespace {

constexpr TextID kNoMonthText = 1307;
constexpr TextID kJanuaryText = 1542;

// One number from *p on; the character that ends it is passed over unless
// it is the text's end. A value that would overflow stays at INT_MAX.
int ReadNumber(const char*& p) {
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        const int digit = *p - '0';
        // Tested before multiplying, so the int cannot overflow: for digit 8 the limit is
        // (2147483647 - 8) / 10 = 214748363, and 214748364 followed by 8 becomes INT_MAX.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
        ++p;
    }
    if (*p != '\0') ++p;
    return value;
}

void AppendTwoDigits(UnicodeString& out, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    out.Append(text);
}

void AppendNumber(UnicodeString& out, long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", value);
    out.Append(text);
}

}  // namespace

void DateString::ParseDate(const char* text, int& first, int& second, int& third, int& fourth, int& fifth,
                           int& sixth) {
    // A null text is read as an empty one, so all six numbers become 0.
    static const char kEmpty = '\0';
    const char* p = text ? text : &kEmpty;
    first = ReadNumber(p);
    second = ReadNumber(p);
    third = ReadNumber(p);
    fourth = ReadNumber(p);
    fifth = ReadNumber(p);
    sixth = ReadNumber(p);
}

void DateString::ParseDate(const char* text) {
    // m_Day is 16 bits wide and cannot bind to an int reference, so the day passes through a
    // local.
    int day = 0;
    ParseDate(text, m_Year, m_Month, day, m_Hour, m_Minute, m_Second);
    m_Day = static_cast<std::uint16_t>(day);
}

UnicodeString DateString::GetDate(int monthFirst) const {
    // January is month 1, hence the minus 1: month 5 gives 1542 + 5 - 1 = 1546.
    const TextID monthText = m_Month >= 1 && m_Month <= 12 ? kJanuaryText + m_Month - 1 : kNoMonthText;
    const UnicodeString& month = GetText(monthText);
    UnicodeString out;
    if (monthFirst == 0) {
        AppendNumber(out, m_Day);
        out.Append(" ");
        out.Append(month);
    } else {
        out.Append(month);
        out.Append(" ");
        AppendNumber(out, m_Day);
    }
    out.Append(" ");
    AppendNumber(out, m_Year);
    return out;
}

UnicodeString DateString::GetTime(bool withoutSeconds) const {
    UnicodeString out;
    AppendTwoDigits(out, m_Hour);
    out.Append(":");
    AppendTwoDigits(out, m_Minute);
    if (!withoutSeconds) {
        out.Append(":");
        AppendTwoDigits(out, m_Second);
    }
    return out;
}
