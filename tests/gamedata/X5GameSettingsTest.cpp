// The edition file, the languages file, the game text table, the competition
// text block and the game-name placeholders.
#include "gamedata/CompTextSystem.h"
#include "gamedata/Languages.h"
#include "gamedata/SkuManager.h"
#include "gamedata/X5GameSettings.h"
#include "foundation/TextSystem.h"
#include "platform/host/HostConfig.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives one char for each 16-bit unit, with '?' for units of 128 and up, so the result keeps the
// length of the text and can be compared with plain strings.
std::string Narrow(const UnicodeString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) out += s.GetBuffer()[i] < 128 ? char(s.GetBuffer()[i]) : '?';
    return out;
}

// 16-bit little-endian units of the texts, each ended by 0, then "#" 0 when
// `end` is set.
std::vector<char> Units(const std::vector<std::u16string>& texts, bool end = true) {
    std::vector<char> bytes;
    // Low byte first whatever the host's byte order: 'a' (0x0061) gives 61 00.
    auto put = [&](char16_t u) {
        bytes.push_back(char(u & 0xff));
        bytes.push_back(char(u >> 8));
    };
    for (const std::u16string& t : texts) {
        for (char16_t u : t) put(u);
        put(0);
    }
    // With no texts at all this leaves just the marker and its 0, four bytes, which is the
    // smallest complete file.
    if (end) {
        put(u'#');
        put(0);
    }
    return bytes;
}

class X5GameSettingsTest : public ::testing::Test {
protected:
    // The language, the edition and the text table are global, so each test puts them back.
    // Loading a file that holds only the end marker empties the texts the test left in the table.
    void TearDown() override {
        X5GameSettings::SetLanguageAndEdition(0, 0);
        std::vector<char> empty = Units({});
        InitialiseTextSystem(TEXT_SYSTEM_TABLE, empty.data(), empty.size());
    }
};

TEST_F(X5GameSettingsTest, EditionFromTheDisc) {
    // Version 7 in a row means the text chose no version, since 7 is what the loop sets
    // beforehand. Leading blanks are skipped and the number stops at the first other character, so
    // "60323 demo" reads as 60323. 60322 shows that version 0 alone does not make an edition
    // recognised.
    const struct {
        const char* text;
        int edition, version;
        bool recognised;
    } cases[] = {
        {"60321\r\n", 60321, 0, true}, {"60322", 60322, 0, false}, {"60323 demo", 60323, 0, true},
        {"60324", 60324, 2, false},    {"60325", 60325, 1, false}, {"60328", 60328, 3, false},
        {"  60324", 60324, 2, false},  {"99999", 99999, 7, false}, {"", 0, 7, false},
        {"99999999999999999999", 0, 7, false},
    };
    for (const auto& c : cases) {
        X5GameSettings::m_GameVersion = 7;  // an unknown edition leaves it
        CSkuManager sku;
        sku.InitialiseFromText(c.text, int(std::string(c.text).size()));
        // Rows with edition 0, the empty text and the number too large for an int, leave the
        // edition unchecked and test only the version and the flag.
        if (c.edition) {
            EXPECT_EQ(sku.m_Edition, c.edition) << c.text;
        }
        EXPECT_EQ(X5GameSettings::m_GameVersion, c.version) << c.text;
        EXPECT_EQ(sku.m_Recognised, c.recognised) << c.text;
    }

    // The file at the disc's root, and its absence.
    testsupport::TempDir disc;
    // A reference to the shared configuration, so the folder must be put back at the end. The
    // checks in between are EXPECT, not ASSERT, because an ASSERT that fails would return before
    // that.
    HostConfig& config = GetHostConfig();
    const std::string saved = config.discDir;
    config.discDir = disc.Path();
    CSkuManager missing;
    // A value that is no edition, so the 60321 below must come from Initialise and not from the
    // constructor.
    missing.m_Edition = 1;
    missing.Initialise();
    EXPECT_EQ(missing.m_Edition, 60321);
    EXPECT_FALSE(missing.m_Recognised);
    // Only the first 32 bytes are read.
    disc.Write("SKU.TXT", "60325" + std::string(40, ' ') + "1");
    CSkuManager present;
    present.Initialise();
    EXPECT_EQ(present.m_Edition, 60325);
    EXPECT_EQ(X5GameSettings::m_GameVersion, 1);
    config.discDir = saved;
}

TEST_F(X5GameSettingsTest, LanguagesAndTheirTextFiles) {
    // French stands before English, so a fallback that merely took the first record would show up
    // in the check for code 42.
    testsupport::TestPack pack({{"config/languages.xml", R"(<LANGUAGECONFIG>
      <TEXTPATH>text</TEXTPATH><TEXTEXT>dat</TEXTEXT>
      <LANGUAGE><ID>1</ID><NAME>French</NAME><LABEL>french</LABEL></LANGUAGE>
      <LANGUAGE><ID>0</ID><NAME>English</NAME><LABEL>english</LABEL></LANGUAGE>
      <LANGUAGE><ID>103</ID><NAME>Other</NAME><LABEL>other</LABEL></LANGUAGE>
      <LANGUAGE><ID>109</ID><NAME>More</NAME><LABEL>more</LABEL></LANGUAGE>
      <LANGUAGE><ID>4</ID><NAME>A name far longer than thirty one characters</NAME><LABEL>x</LABEL></LANGUAGE>
    </LANGUAGECONFIG>)"}});
    ASSERT_TRUE(pack.Mounted());
    Languages& languages = Languages::Instance();
    languages.Load("config\\languages.xml");
    ASSERT_EQ(languages.GetCount(), 5);
    EXPECT_STREQ(languages.GetLanguage(1)->GetName(), "French");
    EXPECT_STREQ(languages.GetLanguage(42)->GetName(), "English");  // no such code
    // Records 103 and 109 have labels of their own in the file, yet their text label is the
    // English one.
    EXPECT_STREQ(languages.GetLanguage(char(103))->TextLabel(), "english");
    EXPECT_STREQ(languages.GetLanguage(char(109))->TextLabel(), "english");
    EXPECT_STREQ(languages.GetLanguage(1)->TextLabel(), "french");
    // The name has 44 characters in the file; the record keeps the first 31.
    EXPECT_EQ(std::string(languages.GetLanguage(4)->GetName()).size(), 31u);
    EXPECT_STREQ(Languages::GetTextFilePath(languages.GetLanguage(1)), "text\\french.dat");

    // Without "English" the first record answers; without a file, none.
    testsupport::TestPack other({{"config/languages.xml", R"(<L><LANGUAGE><ID>5</ID><NAME>Dutch</NAME>
      <LABEL>dutch</LABEL></LANGUAGE><LANGUAGE><ID>6</ID><NAME>Danish</NAME></LANGUAGE></L>)"}});
    ASSERT_TRUE(other.Mounted());
    languages.Load("config\\languages.xml");
    EXPECT_STREQ(languages.GetLanguage(7)->GetName(), "Dutch");
    languages.Load("config\\missing.xml");
    EXPECT_EQ(languages.GetLanguage(0), nullptr);
    languages.Load("config\\languageconfig_demodisk.xml");
}

TEST_F(X5GameSettingsTest, GameTextTable) {
    // Three letters, two letters, then the end marker.
    std::vector<char> file = Units({u"abc", u"de"});
    EXPECT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(Narrow(GetText(0)), "abc");
    EXPECT_EQ(Narrow(GetText(1)), "de");
    EXPECT_EQ(GetText(2).GetLength(), 0);
    EXPECT_EQ(GetText(2093).GetLength(), 0);
    EXPECT_EQ(GetText(2094).GetLength(), 0);  // outside the table
    EXPECT_EQ(GetText(-1).GetLength(), 0);

    // An empty text keeps its place; a "#" inside a text is the last one read;
    // units are whole 16-bit values.
    file = Units({u"a", u"", u"x#y", u"after"});
    EXPECT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(Narrow(GetText(0)), "a");
    EXPECT_EQ(GetText(1).GetLength(), 0);
    EXPECT_EQ(Narrow(GetText(2)), "x#y");
    EXPECT_EQ(GetText(3).GetLength(), 0);
    // The bytes are 00 23 23 01, where 23 is '#'. A reader going byte by byte would find a 0 or a
    // marker inside this text and lose the "b" after it.
    file = Units({u"\u2300\u0123", u"b"});
    EXPECT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(GetText(0).GetLength(), 2);
    EXPECT_EQ(Narrow(GetText(1)), "b");

    // A file starting with the end marker leaves every text empty.
    file = Units({u"#", u"b"}, false);
    EXPECT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(GetText(0).GetLength(), 0);
    EXPECT_EQ(GetText(1).GetLength(), 0);

    // A file cut short: nothing is read beyond its end.
    file = Units({u"one", u"two"}, false);
    // The eight units take 16 bytes; dropping four removes the last "o" and its 0. The part that
    // was read is kept although the load returns false.
    file.resize(file.size() - 4);  // "tw" without its 0
    EXPECT_FALSE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(Narrow(GetText(1)), "tw");
    // More texts than the table holds: the first 2,094.
    std::vector<std::u16string> many(2100, u"t");
    // 2093 is the last index of the table, so the six texts after it are dropped, and this does
    // not count as damage.
    many[2093] = u"last";
    file = Units(many);
    EXPECT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(Narrow(GetText(2093)), "last");
    // A null file changes nothing.
    EXPECT_FALSE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, nullptr, 0));
    EXPECT_EQ(Narrow(GetText(2093)), "last");
    // Damaged files are read as far as they go and reported: an odd byte at
    // the end, and bytes that never reach the end marker.
    file = Units({u"a"});
    file.push_back('x');
    EXPECT_FALSE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(Narrow(GetText(0)), "a");
    // 500 units of 0x7f7f, with neither a 0 nor a "#" among them, so only the size can stop the
    // reading.
    file.assign(1000, '\x7f');
    EXPECT_FALSE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
}

TEST_F(X5GameSettingsTest, GameNamePlaceholders) {
    std::vector<std::u16string> texts(1310);
    // Texts 1295 to 1306 become "N00" to "N11", so a result names the text it came from: "N07" is
    // text 1302.
    for (int id = 1295; id <= 1306; ++id)
        texts[std::size_t(id)] = u"N" + std::u16string(1, char16_t('0' + (id - 1295) / 10)) +
                                 std::u16string(1, char16_t('0' + (id - 1295) % 10));
    std::vector<char> file = Units(texts);
    InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size());
    // The short name lies six texts after the full one in each row. Language 3 picks "N03" with
    // version 0 but not with version 5, which falls back to "N00".
    const struct {
        int version, language;
        const char* full;
        const char* shortName;
    } cases[] = {{2, 0, "N01", "N07"}, {1, 0, "N05", "N11"}, {8, 0, "N02", "N08"}, {0, 3, "N03", "N09"},
                 {0, 102, "N04", "N10"}, {0, 0, "N00", "N06"}, {5, 3, "N00", "N06"}};
    for (const auto& c : cases) {
        // The call takes the language first, while the rows list the version first.
        X5GameSettings::SetLanguageAndEdition(c.language, c.version);
        UnicodeString text;
        // The full name stands twice, so replacing only the first match would fail.
        text.BuildFromAsciiString("[%gameNameFull|%gameNameShort|%gameNameFull]");
        X5GameSettings::ReplaceGameName(text);
        EXPECT_EQ(Narrow(text), std::string("[") + c.full + "|" + c.shortName + "|" + c.full + "]")
            << c.version << "/" << c.language;
    }
    UnicodeString plain;
    // The common start of both placeholders, which must not match by itself.
    plain.BuildFromAsciiString("no placeholder %gameName");
    X5GameSettings::ReplaceGameName(plain);
    EXPECT_EQ(Narrow(plain), "no placeholder %gameName");

    X5GameSettings::SetLanguageAndEdition(2, 0);
    EXPECT_TRUE(InterviewAvailable());
    EXPECT_TRUE(X5GameSettings::GetIsHomeTeamFirst());
    // The language stays 2, so the changed answers come from the version alone.
    X5GameSettings::SetLanguageAndEdition(2, 8);
    EXPECT_FALSE(InterviewAvailable());
    EXPECT_TRUE(X5GameSettings::GetIsHomeTeamSecond());
    EXPECT_TRUE(AvailableInDemo());
    EXPECT_FALSE(NotAvailableInDemo());
}

TEST_F(X5GameSettingsTest, CompetitionTexts) {
    // The empty third text keeps its index, which leaves "Shield" at 3; index 4 meets the end
    // marker and gives an empty text.
    std::vector<char> block = Units({u"League", u"Cup", u"", u"Shield"});
    InitialiseCompTextSystem(TEXT_SYSTEM_TABLE, block.data(), block.size());
    EXPECT_TRUE(IsCompTextSystemReady());
    EXPECT_EQ(Narrow(FindCompTextString(1)), "Cup");
    EXPECT_EQ(FindCompTextString(2).GetLength(), 0);
    EXPECT_EQ(Narrow(FindCompTextString(3)), "Shield");
    EXPECT_EQ(FindCompTextString(4).GetLength(), 0);
    EXPECT_EQ(Narrow(GetCompText(0)), "League");
    EXPECT_EQ(GetCompText(46).GetLength(), 0);

    // A block that starts with the marker is empty; a cut block stops at its end.
    std::vector<char> empty = Units({u"#"}, false);
    InitialiseCompTextSystem(TEXT_SYSTEM_TABLE, empty.data(), empty.size());
    EXPECT_EQ(FindCompTextString(0).GetLength(), 0);
    std::vector<char> cut = Units({u"Open"}, false);
    // Removes the closing 0 of "Open", so the text has to end at the size passed in.
    cut.resize(cut.size() - 2);
    InitialiseCompTextSystem(TEXT_SYSTEM_TABLE, cut.data(), cut.size());
    EXPECT_EQ(Narrow(FindCompTextString(0)), "Open");
    // Unlike the game text table, which keeps its texts on a null load, this drops the block.
    // TearDown does not reset the competition texts, so this call also clears them for later
    // tests.
    InitialiseCompTextSystem(TEXT_SYSTEM_TABLE, nullptr, 0);
    EXPECT_FALSE(IsCompTextSystemReady());
    EXPECT_EQ(FindCompTextString(0).GetLength(), 0);
}

}  // namespace
