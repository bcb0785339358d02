// Lobby dates and times read from their texts and shown with the game's
// month names.
#include "foundation/TextSystem.h"
#include "online/session/DateString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Ascii(const UnicodeString& text) {
    std::string out;
    for (const unsigned short* p = text.GetBuffer(); *p != 0; ++p) out.push_back(static_cast<char>(*p));
    return out;
}

// A text table whose texts 1542-1553 are the English month names and 1307
// is "?" (the disc's is empty; a visible one shows where it is used).
class DateStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
        for (int id = 0; id < 1554; ++id) {
            std::string text;
            if (id == 1307) text = "?";
            if (id >= 1542) text = months[id - 1542];
            for (char c : text) units.push_back(static_cast<unsigned short>(c));
            units.push_back(0);
        }
        units.push_back('#');
        units.push_back(0);
        ASSERT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, reinterpret_cast<char*>(units.data()),
                                         units.size() * sizeof(unsigned short)));
    }
    void TearDown() override { InitialiseTextSystem(TEXT_SYSTEM_TABLE, nullptr, 0); }

    static std::string Shown(const DateString& d) {
        return Ascii(d.GetDate(0)) + " | " + Ascii(d.GetDate(1)) + " | " + Ascii(d.GetTime(true)) + " | " +
               Ascii(d.GetTime(false));
    }

    std::vector<unsigned short> units;
};

TEST_F(DateStringTest, TextsReadAndShown) {
    const struct {
        const char* text;
        const char* shown;
    } rows[] = {
        {"2004-05-17T12:30:45", "17 May 2004 | May 17 2004 | 12:30 | 12:30:45"},
        {"2004-05-17 12:30:45", "17 May 2004 | May 17 2004 | 12:30 | 12:30:45"},
        {"2004-01-02T07:00:09", "2 January 2004 | January 2 2004 | 07:00 | 07:00:09"},
        {"1999-12-31T23:59:59", "31 December 1999 | December 31 1999 | 23:59 | 23:59:59"},
        // Short texts: the missing numbers read as 0 and the reader stops
        // at the end of the text.
        {"2004", "0 ? 2004 | ? 0 2004 | 00:00 | 00:00:00"},
        {"2004-05", "0 May 2004 | May 0 2004 | 00:00 | 00:00:00"},
        {"", "0 ? 0 | ? 0 0 | 00:00 | 00:00:00"},
        // A month outside the year is named as month 0.
        {"2004-13-01", "1 ? 2004 | ? 1 2004 | 00:00 | 00:00:00"},
        {"2004-00-01", "1 ? 2004 | ? 1 2004 | 00:00 | 00:00:00"},
        // A number that starts with a non-digit reads as 0 and passes that
        // one character, so the numbers after it move one place on.
        {"x2004-05", "5 ? 0 | ? 5 0 | 00:00 | 00:00:00"},
        {"2004--05", "5 ? 2004 | ? 5 2004 | 00:00 | 00:00:00"},
    };
    for (const auto& row : rows) {
        DateString d;
        d.ParseDate(row.text);
        EXPECT_EQ(Shown(d), row.shown) << row.text;
    }
}

TEST_F(DateStringTest, DefaultDateAndTheNumbersInOrder) {
    EXPECT_EQ(Shown(DateString()), "1 January 0 | January 1 0 | 00:00 | 00:00:00");
    int a = -1, b = -1, c = -1, d = -1, e = -1, f = -1;
    DateString::ParseDate("17/05/2004 1:2", a, b, c, d, e, f);
    EXPECT_EQ(std::vector<int>({a, b, c, d, e, f}), std::vector<int>({17, 5, 2004, 1, 2, 0}));
    // A null text and an overlong number are handled.
    DateString::ParseDate(nullptr, a, b, c, d, e, f);
    EXPECT_EQ(a, 0);
    DateString::ParseDate("99999999999999999999", a, b, c, d, e, f);
    EXPECT_EQ(a, 2147483647);
}

}  // namespace
