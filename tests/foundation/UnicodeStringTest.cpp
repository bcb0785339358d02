// The 16-bit string: case and accent tables, comparison, buffers owned and
// borrowed, placeholders, and the game text table that refers into its file.
#include "foundation/SmallBlockAllocator.h"
#include "foundation/TextSystem.h"
#include "foundation/UnicodeString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::u16string Units(const UnicodeString& s) { return std::u16string(s.GetBuffer(), s.GetBuffer() + s.GetLength()); }

UnicodeString Make(const char* ascii) {
    UnicodeString s;
    s.BuildFromAsciiString(ascii);
    return s;
}

const unsigned short* U(const std::u16string& s) { return reinterpret_cast<const unsigned short*>(s.c_str()); }

TEST(UnicodeStringTest, CaseAndBaseLetterTables) {
    // Every unit below 256 against the ranges of the code page's letters.
    for (unsigned c = 0; c < 256; ++c) {
        const bool smallLatin = (c >= 224 && c <= 239) || (c >= 241 && c <= 246) || (c >= 248 && c <= 253);
        const bool capitalLatin = (c >= 192 && c <= 207) || (c >= 209 && c <= 214) || (c >= 217 && c <= 221);
        unsigned upper = c, lower = c;
        if ((c >= 'a' && c <= 'z') || smallLatin) upper = c - 32;
        if (c == 154) upper = 138;
        if (c == 158) upper = 142;
        if ((c >= 'A' && c <= 'Z') || capitalLatin) lower = c + 32;
        EXPECT_EQ(unitoupper(static_cast<unsigned short>(c)), upper) << c;
        EXPECT_EQ(unitolower(static_cast<unsigned short>(c)), lower) << c;
    }
    // Units above the code page are left alone.
    EXPECT_EQ(unitoupper(0x0101), 0x0101);
    EXPECT_EQ(unitolower(0x0100), 0x0100);

    const struct {
        unsigned short unit, base;
    } bases[] = {{138, 'S'}, {154, 'S'}, {142, 'Z'}, {158, 'Z'}, {192, 'A'}, {198, 'A'}, {230, 'A'}, {199, 'C'},
                 {231, 'C'}, {203, 'E'}, {232, 'E'}, {207, 'I'}, {236, 'I'}, {209, 'N'}, {241, 'N'}, {216, 'O'},
                 {248, 'O'}, {246, 'O'}, {220, 'U'}, {249, 'U'}, {221, 'Y'}, {253, 'Y'}, {208, 208}, {215, 215},
                 {222, 222}, {223, 223}, {240, 240}, {247, 247}, {255, 255}, {'a', 'a'}, {'Q', 'Q'}, {0x0141, 0x0141}};
    for (const auto& b : bases) EXPECT_EQ(unibaseletter(b.unit), b.base) << b.unit;
}

TEST(UnicodeStringTest, ComparisonFoldsAccentsAndCase) {
    const std::u16string small = u"muller", capital = u"M\u00DCLLER";
    // unicmpi ignores case and accents; unicmp only accents.
    EXPECT_EQ(unicmpi(U(small), U(capital), 6, true), 0);
    EXPECT_NE(unicmp(U(small), U(capital), 6, true), 0);
    EXPECT_EQ(unicmp(U(u"MULLER"), U(capital), 6, true), 0);
    EXPECT_NE(unicmpi(U(small), U(capital), 6, false), 0);
    // The difference of the first unequal pair, and strings that end together.
    EXPECT_EQ(unicmp(U(u"abc"), U(u"abd"), 3, false), 'c' - 'd');
    EXPECT_EQ(unicmp(U(u"ab"), U(u"ab"), 40, false), 0);
    EXPECT_LT(unicmp(U(u"ab"), U(u"abc"), 40, false), 0);
    // A unit above the code page is compared by its base letter only.
    EXPECT_NE(unicmpi(U(u"\u0141x"), U(u"\u0142x"), 2, true), 0);
    EXPECT_TRUE(uniislatin1(U(u"\u00FFabc")));
    EXPECT_FALSE(uniislatin1(U(u"ab\u0100")));
    EXPECT_EQ(unilen(nullptr), 0);
}

TEST(UnicodeStringTest, BuffersAreSizedExactlyAndReused) {
    // No buffer appended with an empty string stays without one; with an
    // empty byte string it gets an owned buffer of one unit.
    UnicodeString none;
    none.Append(UnicodeString());
    EXPECT_FALSE(none.HasBuffer());
    none.Append("");
    EXPECT_TRUE(none.HasBuffer());
    EXPECT_TRUE(none.OwnsBuffer());
    EXPECT_EQ(none.GetCapacity(), 0);

    UnicodeString number;
    number.BuildFromNumber(-120);
    EXPECT_EQ(Units(number), u"-120");
    number.BuildFromNumber(0);
    EXPECT_EQ(Units(number), u"0");
    EXPECT_EQ(number.GetCapacity(), 4);  // the buffer of "-120" serves again

    UnicodeString letters = Make("abcdef");
    EXPECT_EQ(Units(letters.Right(3)), u"def");
    EXPECT_EQ(Units(letters.Right(6)), u"abcdef");
    EXPECT_EQ(Units(letters.Right(9)), u"abcdef");
    EXPECT_EQ(letters.Left(0).GetLength(), 0);
    EXPECT_EQ(Units(letters.Left(2)), u"ab");
    EXPECT_EQ(Units(letters.Truncate(4)), u"abcd");
    EXPECT_EQ(Units(letters.Truncate(9)), u"abcd");

    // A copy owns a buffer of exactly the other's length.
    const UnicodeString copy(letters);
    EXPECT_EQ(copy.GetCapacity(), 4);
    EXPECT_NE(copy.GetBuffer(), letters.GetBuffer());

    UnicodeString reserved;
    reserved.EraseAndReserve(10);
    const unsigned short* buffer = reserved.GetBuffer();
    reserved.Append("twelve chars");
    EXPECT_NE(reserved.GetBuffer(), buffer);
    EXPECT_EQ(reserved.GetCapacity(), 12);

    UnicodeString spaces = Make("ab  ");
    spaces.StripSpaces();
    EXPECT_EQ(Units(spaces), u"ab");
    spaces.BuildFromAsciiString("   ");
    spaces.StripSpaces();
    EXPECT_EQ(Units(spaces), u" ");
    UnicodeString wide(U(u"x\u4E20"));
    wide.StripSpaces();
    EXPECT_EQ(wide.GetLength(), 2);

    char ascii[8];
    UnicodeString(U(u"\u0141a")).GetAsciiString(ascii);
    EXPECT_STREQ(ascii, "Aa");

    UnicodeString accents(U(u"\u00E9\u00FF\u00D8\u00C9"));
    accents.UpperCase();
    EXPECT_EQ(Units(accents), u"\u00C9\u00FF\u00D8\u00C9");
    accents.LowerCase();
    EXPECT_EQ(Units(accents), u"\u00E9\u00FF\u00D8\u00E9");

    // The length field's limit: a text that would pass it is refused.
    std::string longest(UnicodeString::kMaxLength, 'x');
    UnicodeString full = Make(longest.c_str());
    EXPECT_EQ(full.GetLength(), UnicodeString::kMaxLength);
    full.Append("y");
    EXPECT_EQ(full.GetLength(), UnicodeString::kMaxLength);
}

TEST(UnicodeStringTest, PlaceholdersAreReplaced) {
    UnicodeString text = Make("%teamname v %teamname");
    EXPECT_TRUE(text.Replace("%teamname", Make("Reds")));
    EXPECT_EQ(Units(text), u"Reds v %teamname");
    text = Make("%teamname v %teamname");
    EXPECT_TRUE(text.ReplaceAllInstances("%teamname", Make("[%teamname]")));
    EXPECT_EQ(Units(text), u"[%teamname] v [%teamname]");
    // Tags are plain prefixes: "%t" matches the start of "%teamname".
    text = Make("%teamname");
    EXPECT_TRUE(text.Replace("%t", Make("T")));
    EXPECT_EQ(Units(text), u"Teamname");
    EXPECT_FALSE(text.Replace("%time", Make("9")));
    EXPECT_EQ(Units(text), u"Teamname");
    // An empty replacement removes the tag.
    text = Make("in %time s");
    EXPECT_TRUE(text.ReplaceAllInstances("%time", UnicodeString()));
    EXPECT_EQ(Units(text), u"in  s");

    // A 9-unit tag by 3 units in a buffer of 20: the same buffer, 6 shorter.
    UnicodeString roomy(20);
    roomy.Append("a %teamname b");
    const unsigned short* buffer = roomy.GetBuffer();
    roomy.Replace("%teamname", Make("abc"));
    EXPECT_EQ(roomy.GetBuffer(), buffer);
    EXPECT_EQ(roomy.GetLength(), 13 - 6);
    // By 30 units: a buffer of exactly the new length.
    roomy = Make("a %teamname b");
    roomy.Replace("%teamname", Make("123456789012345678901234567890"));
    EXPECT_EQ(roomy.GetLength(), 34);
    EXPECT_EQ(roomy.GetCapacity(), 34);
    // The string itself as its own replacement.
    text = Make("<%x>");
    text.ReplaceAllInstances("%x", text);
    EXPECT_EQ(Units(text), u"<<%x>>");

    unsigned short at = 0;
    EXPECT_TRUE(Make("ab\ncd").FindNewLineOrCarriageReturn(at));
    EXPECT_EQ(at, 2);
    at = 3;
    EXPECT_TRUE(Make("abcabc").Find(Make("bc"), at));
    EXPECT_EQ(at, 4);
    at = 5;
    EXPECT_FALSE(Make("abcabc").Find(Make("bc"), at));
}

TEST(UnicodeStringTest, BorrowedTextIsNeverWrittenOrReleased) {
    unsigned short file[] = {'h', 'e', 'l', 'l', 'o', 0, 'x'};
    const std::size_t before = SmallBlockAllocator::ms_CurrentAllocated;
    {
        UnicodeString text;
        text.Attach(file);
        EXPECT_EQ(text.GetBuffer(), file);
        EXPECT_FALSE(text.OwnsBuffer());
        EXPECT_EQ(text.GetCapacity(), 5);
        // Lengthening moves the text into an owned buffer of exactly 6 units.
        text.Append("!");
        EXPECT_NE(text.GetBuffer(), file);
        EXPECT_TRUE(text.OwnsBuffer());
        EXPECT_EQ(text.GetCapacity(), 6);
        EXPECT_EQ(Units(text), u"hello!");
        EXPECT_EQ(file[5], 0);
        // Replacing a tag inside a borrowed text moves it as well.
        UnicodeString second;
        second.Attach(file);
        second.Replace("ll", Make("LL"));
        EXPECT_EQ(Units(second), u"heLLo");
        EXPECT_EQ(file[2], 'l');
        // Erasing with release gives nothing back for a borrowed buffer.
        UnicodeString third;
        third.Attach(file);
        const std::size_t held = SmallBlockAllocator::ms_CurrentAllocated;
        third.Erase(true);
        EXPECT_EQ(SmallBlockAllocator::ms_CurrentAllocated, held);
        EXPECT_FALSE(third.HasBuffer());
    }
    EXPECT_EQ(SmallBlockAllocator::ms_CurrentAllocated, before);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(file), 5), u"hello");
}

std::vector<char> TextFile(const std::vector<std::u16string>& texts, bool marker = true) {
    std::vector<char> out;
    auto put = [&out](char16_t u) {
        out.push_back(char(u & 0xFF));
        out.push_back(char(u >> 8));
    };
    for (const std::u16string& t : texts) {
        for (char16_t u : t) put(u);
        put(0);
    }
    if (marker) {
        put('#');
        put(0);
    }
    return out;
}

TEST(UnicodeStringTest, TextTableRefersIntoItsFile) {
    std::vector<char> file = TextFile({u"abc", u"", u"de"});
    ASSERT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(GetNumTexts(), 3);
    // The entries are the file's own units, borrowed.
    EXPECT_EQ(reinterpret_cast<const char*>(GetText(0).GetBuffer()), file.data());
    EXPECT_FALSE(GetText(0).OwnsBuffer());
    EXPECT_TRUE(GetText(1).HasBuffer());
    EXPECT_EQ(GetText(1).GetLength(), 0);
    EXPECT_EQ(reinterpret_cast<const char*>(GetText(2).GetBuffer()), file.data() + 10);
    // A copy to format is a string of its own; the file stays as it was.
    UnicodeString copy(GetText(0));
    copy.Append("!");
    EXPECT_EQ(Units(GetText(0)), u"abc");
    // Outside the table: the empty text.
    EXPECT_EQ(GetText(2094).GetLength(), 0);
    EXPECT_EQ(GetText(-5).GetLength(), 0);

    // More texts than slots: the first 2,094, the rest left unread.
    std::vector<std::u16string> many(2100, u"t");
    many[2093] = u"last";
    many[2094] = u"beyond";
    file = TextFile(many);
    EXPECT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, file.data(), file.size()));
    EXPECT_EQ(GetNumTexts(), kNumGameTexts);
    EXPECT_EQ(Units(GetText(2093)), u"last");

    // A last text cut off by the end of the file is copied, never read past.
    file = TextFile({u"one", u"two"}, false);
    file.resize(file.size() - 2);
    std::vector<char> exact(file);
    EXPECT_FALSE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, exact.data(), exact.size()));
    EXPECT_EQ(Units(GetText(1)), u"two");
    EXPECT_TRUE(GetText(1).OwnsBuffer());
    // A file read at an odd address is copied unit by unit.
    std::vector<char> shifted(1, 0);
    const std::vector<char> plain = TextFile({u"xy"});
    shifted.insert(shifted.end(), plain.begin(), plain.end());
    EXPECT_TRUE(InitialiseTextSystem(TEXT_SYSTEM_TABLE, shifted.data() + 1, plain.size()));
    EXPECT_EQ(Units(GetText(0)), u"xy");
    EXPECT_TRUE(GetText(0).OwnsBuffer());
}

}  // namespace
