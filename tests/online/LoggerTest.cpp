// The lobby client's log: its lines, its level filter and its masks.
#include "online/soapbase/Logger.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using VRAN_SOAP::Logger;

namespace {

// A value that counts how often its text is built.
class CountedValue : public VRAN_SOAP::Value {
public:
    // Keeps the pointer without copying the text, so the text must outlive the value; the tests
    // pass literals.
    explicit CountedValue(const char* text) : m_Text(text) {}
    void Print(std::ostream& out) const override {
        ++prints;
        out << m_Text;
    }
    void Read(std::istream&) override {}
    // Mutable because Print is const and still has to count.
    mutable int prints = 0;

private:
    const char* m_Text;
};

}  // namespace

TEST(LobbyLogger, LinePadsTheLevelNameAndSetsTheTagApart) {
    struct Case {
        int level;
        const char* tag;
        const char* line;
    };
    // The level name is padded to six characters, as in "WARN  ", which lines up the tags. A space
    // stands on each side of the tag; with an empty tag both are dropped and the text follows the
    // bracket directly.
    const Case cases[] = {
        {Logger::ERROR, "T", "n/a: [ERROR ] T text\n"},
        {Logger::WARN, "KOBLogin::Client::loginPlayer [fault]", "n/a: [WARN  ] KOBLogin::Client::loginPlayer [fault] text\n"},
        {Logger::INFO, "T", "n/a: [INFO  ] T text\n"},
        {Logger::DEBUG, "T", "n/a: [DEBUG ] T text\n"},
        {Logger::INFO, "", "n/a: [INFO  ]text\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        Logger log(out, Logger::DEBUG);
        log.Write(c.level, "text", c.tag);
        EXPECT_EQ(out.str(), c.line);
    }
    std::ostringstream out;
    Logger log(out, Logger::INFO);
    // The text comes before the tag in the arguments, but after it in the line.
    log.WriteText(Logger::INFO, "[request]", "KOBLogin::Client::loginPlayer");
    EXPECT_EQ(out.str(), "n/a: [INFO  ] KOBLogin::Client::loginPlayer [request]\n");
}

TEST(LobbyLogger, WritesOnlyWhatTheLevelAdmits) {
    // (configured level, lines written of one at each of ERROR..DEBUG)
    const int expected[] = {0, 1, 2, 3, 4};
    for (int configured = Logger::OFF; configured <= Logger::DEBUG; ++configured) {
        std::ostringstream out;
        Logger log(out, configured);
        CountedValue value("v");
        for (int level = Logger::ERROR; level <= Logger::DEBUG; ++level) {
            log.Write(level, "w", "t");
            log.WriteValue(level, value, "t [in] Username");
        }
        const std::string text = out.str();
        // Each admitted level writes two lines, one from Write and one from WriteValue. Configured
        // at 2, for example, the log has 4 line ends, while the value was printed twice.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * expected[configured]) << configured;
        // A value's text is built only for a line that is written.
        EXPECT_EQ(value.prints, expected[configured]) << configured;
    }
}

TEST(LobbyLogger, TheProgramsLogIsOff) {
    // The global logger starts at OFF, which refuses even ERROR, so the program logs nothing until
    // its level is raised.
    EXPECT_EQ(VRAN_SOAP::gLobbyLogger.GetLevel(), Logger::OFF);
    EXPECT_FALSE(VRAN_SOAP::gLobbyLogger.Admits(Logger::ERROR));
}

TEST(LobbyLogger, PasswordsAndTheSessionIdAreMaskedWithoutBuildingTheirText) {
    struct Case {
        const char* tag;
        bool masked;
    };
    // The end of the tag decides: "NewPassword" and a bare "Password" are masked, "PasswordHint"
    // and "SessionIDs" are not. Case counts as well. A secret logged under a tag with another
    // ending would be printed in full.
    const Case cases[] = {
        {"KOBLogin::Client::loginPlayer [in] Password", true},
        {"KOBLogin::Client::registerPlayer [in] BXTPassword", true},
        {"KOBUserProfiles::Client::changePassword [in] NewPassword", true},
        {"KOBLogin::Client::loginPlayer [out] SessionID", true},
        {"Password", true},
        {"KOBLogin::Client::loginPlayer [in] Username", false},
        {"KOBLogin::Client::loginPlayer [out] UserID", false},
        {"KOBLogin::Client::loginPlayer [in] PasswordHint", false},
        {"KOBLogin::Client::loginPlayer [out] SessionIDs", false},
        {"KOBLogin::Client::loginPlayer [in] password", false},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        Logger log(out, Logger::DEBUG);
        CountedValue value("secret");
        log.WriteValue(Logger::DEBUG, value, c.tag);
        // Numbers go through the same mask as values, so a session id is hidden in either form.
        log.WriteValue(Logger::DEBUG, std::int64_t{1234567}, c.tag);
        const std::string tagged = std::string("n/a: [DEBUG ] ") + c.tag + " ";
        if (c.masked) {
            // The mask is the same for "secret" and for 1234567, so it does not tell the length of
            // what it hides.
            EXPECT_EQ(out.str(), tagged + "'********'\n" + tagged + "'********'\n");
            EXPECT_EQ(value.prints, 0) << c.tag;
        } else {
            EXPECT_EQ(out.str(), tagged + "secret\n" + tagged + "1234567\n");
        }
    }
}
