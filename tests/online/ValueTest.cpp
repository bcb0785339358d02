// The wrapper values' text forms and their runtime-side forms.
#include "online/soapbase/Sequence.h"
#include "online/soapbase/Value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using VRAN_SOAP::Allocator;
using VRAN_SOAP::String;

namespace {

// A generated record of two texts and its array form, as the message model
// declares them.
struct Test__Pair {
    char* name;
    char* value;
};
// A pointer to the first record and a count. It has no destructor, so whoever asked for the run
// must release the texts and the run through the allocator.
struct Test__PairList {
    Test__Pair* __ptr;
    int __size;
};

// The element type for the sequence tests. It supplies the text form, such as { 'a', '1' }, and
// the conversion to the plain record, both built from the two strings' own methods.
class Pair : public VRAN_SOAP::SoapValue<Test__Pair> {
public:
    Pair() = default;
    Pair(const char* n, const char* v) : name(n), value(v) {}
    void Print(std::ostream& out) const override {
        out << "{ " << name << ", " << value << " }";
    }
    // Reads into locals and assigns only after the closing brace, so a text that breaks off
    // halfway leaves the pair as it was. The results of the two string reads are not checked here:
    // the Expect that follows has to stop on the failed stream.
    void Read(std::istream& in) override {
        String n, v;
        if (!VRAN_SOAP::TextForm::Expect(in, '{')) return;
        n.Read(in);
        if (!VRAN_SOAP::TextForm::Expect(in, ',')) return;
        v.Read(in);
        if (!VRAN_SOAP::TextForm::Expect(in, '}')) return;
        name = n;
        value = v;
    }
    void Clear() override {
        name.Clear();
        value.Clear();
    }
    // Makes two allocations, the name's and then the value's. The record only points to those
    // copies, so they must outlive its use.
    Test__Pair ToSoap(Allocator& allocator) const override { return {name.ToSoap(allocator), value.ToSoap(allocator)}; }
    friend bool operator==(const Pair& a, const Pair& b) { return a.name == b.name && a.value == b.value; }

    String name;
    String value;
};

using PairSequence = VRAN_SOAP::Sequence<Pair, Test__Pair, Test__PairList>;

// Counts the blocks it hands out, and can refuse them.
class CountingAllocator : public Allocator {
public:
    void* Alloc(std::size_t size) override {
        // A refused request returns before the counters change, so blocks holds only the requests
        // that were passed on.
        if (refuse) return nullptr;
        // The count is tested before it goes up, so only the first block sets firstSize. For a
        // sequence that is the run itself, as long as it is allocated before the texts.
        if (blocks++ == 0) firstSize = size;
        lastSize = size;
        return Allocator::Alloc(size);
    }
    int blocks = 0;
    std::size_t firstSize = 0;
    std::size_t lastSize = 0;
    bool refuse = false;
};

}  // namespace

TEST(WrapperString, PrintsQuotedWithEscapesAndReadsBack) {
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"O'Neil\\", "'O\\'Neil\\\\'"},
        {"", "''"},
        {"two words", "'two words'"},
        {"''\\\\", "'\\'\\'\\\\\\\\'"},
    };
    for (const Case& c : cases) {
        const String s(c.text);
        EXPECT_EQ(VRAN_SOAP::ToString(s), c.printed) << c.text;
        String back("old");
        EXPECT_TRUE(back.FromText(c.printed)) << c.printed;
        EXPECT_EQ(back, s) << c.printed;
    }
}

TEST(WrapperString, ReadSkipsLeadingSpaceAndTakesEscapedCharactersAsTheyAre) {
    String s;
    // The stream holds a backslash followed by b. It must read as a plain "b", not as a backspace,
    // because an escape merely protects the next character.
    std::istringstream in("   'a\\bc' rest");
    s.Read(in);
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(std::string(s.c_str()), "abc");
    // Reading has to stop right behind the closing quote, so that the next reader on the stream
    // finds its text complete.
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "rest");
}

TEST(WrapperString, MalformedTextLeavesTheStringAsItWas) {
    // Not closed, no opening quote, an escape at the very end, nothing.
    for (const char* text : {"'unclosed", "bare'", "'ends with\\", "", "   "}) {
        String s("kept");
        std::istringstream in(text);
        s.Read(in);
        EXPECT_TRUE(in.fail()) << text;
        EXPECT_STREQ(s.c_str(), "kept") << text;
    }
}

TEST(WrapperString, ReadFailsOnAStreamAlreadyFailedOrWithoutBuffer) {
    String s("kept");
    std::istringstream failed("'x'");
    failed.setstate(std::ios::failbit);
    s.Read(failed);
    EXPECT_STREQ(s.c_str(), "kept");

    // A stream without a buffer has its bad bit set from construction, so the read must neither
    // touch the string nor clear that state.
    std::istream unbuffered(nullptr);
    s.Read(unbuffered);
    EXPECT_TRUE(unbuffered.fail());
    EXPECT_TRUE(unbuffered.bad());
    EXPECT_STREQ(s.c_str(), "kept");
}

TEST(WrapperString, NullRuntimeTextIsEmptyAndToSoapCopiesThroughTheAllocator) {
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).empty());
    CountingAllocator allocator;
    const String s("UserName");
    char* copy = s.ToSoap(allocator);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "UserName");
    // The copy must be a block of its own, since the runtime's text has to stay valid
    // independently of the String it came from.
    EXPECT_NE(copy, s.c_str());
    EXPECT_EQ(allocator.blocks, 1);
    allocator.Release(copy);
}

TEST(WrapperSequence, PrintsCountAndElementsAndReadsBack) {
    PairSequence list;
    list.push_back(Pair("first", "1"));
    list.push_back(Pair("sec'ond", "2"));
    const std::string text = VRAN_SOAP::ToString(list);
    EXPECT_EQ(text, "{ 2 { { 'first', '1' }, { 'sec\\'ond', '2' } } }");
    PairSequence back;
    // Reading must replace this element, not append to it, or the comparison below would find
    // three.
    back.push_back(Pair("old", "0"));
    ASSERT_TRUE(back.FromText(text));
    EXPECT_EQ(back, list);

    EXPECT_EQ(VRAN_SOAP::ToString(PairSequence()), "{ 0 {  } }");
}

// Elements must be collected aside and taken over only once the whole text has proved right. The
// row announcing 2000000000 elements holds just two, so memory must not be reserved on the
// strength of the count alone.
TEST(WrapperSequence, ReadOfABadTextKeepsThePreviousElements) {
    const char* const bad[] = {
        "{ 2 { { 'a', '1' } } }",                   // one element where two were announced
        "{ 1 { { 'a', '1' }, { 'b', '2' } } }",     // one more than announced
        "{ 2 { { 'a', '1' } { 'b', '2' } } }",      // no separator
        "{ 1 { { 'a', '1' } }",                     // unclosed
        "{ 1 { { 'a, '1' } } }",                    // an element that does not read
        "{ x { } }",                                // no count
        "2 { } }",                                  // no opening brace
        "{ 2000000000 { { 'a', '1' }, { 'b', '2' }",  // a count far beyond the text
        "",
    };
    for (const char* text : bad) {
        PairSequence list;
        list.push_back(Pair("kept", "9"));
        std::istringstream in(text);
        list.Read(in);
        EXPECT_TRUE(in.fail()) << text;
        ASSERT_EQ(list.size(), 1u) << text;
        EXPECT_EQ(list[0], Pair("kept", "9")) << text;
    }
}

// A negative count is accepted as an empty list, but only if the inner braces are empty too: "{ -3
// { } }" clears the list, while "{ -1 { { 'a', '1' } } }" fails and keeps it. Spaces between the
// signs are optional.
TEST(WrapperSequence, CountOfZeroOrBelowReadsNoElement) {
    for (const char* text : {"{ 0 { } }", "{ -3 { } }", "{0{}}"}) {
        PairSequence list;
        list.push_back(Pair("gone", "1"));
        EXPECT_TRUE(list.FromText(text)) << text;
        EXPECT_TRUE(list.empty()) << text;
    }
    PairSequence list;
    list.push_back(Pair("kept", "1"));
    EXPECT_FALSE(list.FromText("{ -1 { { 'a', '1' } } }"));
    EXPECT_EQ(list.size(), 1u);
}

TEST(WrapperSequence, ClearEmptiesTheList) {
    PairSequence list;
    list.push_back(Pair("a", "1"));
    list.Clear();
    EXPECT_TRUE(list.empty());
}

TEST(WrapperSequence, ToSoapFillsOneBlockInOrder) {
    PairSequence list;
    list.push_back(Pair("a", "1"));
    list.push_back(Pair("b", "2"));
    CountingAllocator allocator;
    const Test__PairList soap = list.ToSoap(allocator);
    ASSERT_NE(soap.__ptr, nullptr);
    ASSERT_EQ(soap.__size, 2);
    // The records lie side by side in one block, which has to be the first one requested.
    EXPECT_EQ(allocator.firstSize, 2 * sizeof(Test__Pair));
    EXPECT_EQ(allocator.blocks, 5);  // the run and four texts
    EXPECT_STREQ(soap.__ptr[0].name, "a");
    EXPECT_STREQ(soap.__ptr[0].value, "1");
    EXPECT_STREQ(soap.__ptr[1].name, "b");
    EXPECT_STREQ(soap.__ptr[1].value, "2");
    // The texts go first, because their only pointers are stored inside the run that is released
    // last.
    for (int i = 0; i < soap.__size; ++i) {
        allocator.Release(soap.__ptr[i].name);
        allocator.Release(soap.__ptr[i].value);
    }
    allocator.Release(soap.__ptr);
}

TEST(WrapperSequence, EmptyListLeavesAsANonNullRunWithCountZero) {
    // The runtime writes a null run as a nil element and walks a null run
    // by its count: an empty list always goes out as a zeroed run.
    CountingAllocator allocator;
    const Test__PairList soap = PairSequence().ToSoap(allocator);
    ASSERT_NE(soap.__ptr, nullptr);
    EXPECT_EQ(soap.__size, 0);
    EXPECT_EQ(allocator.blocks, 1);
    // Room for one record although the count is 0: a request for no bytes might not yield a usable
    // pointer.
    EXPECT_EQ(allocator.lastSize, sizeof(Test__Pair));
    EXPECT_EQ(soap.__ptr[0].name, nullptr);
    EXPECT_EQ(soap.__ptr[0].value, nullptr);
    allocator.Release(soap.__ptr);

    // Now the allocator gives nothing. The count must be 0 along with the null pointer, so that a
    // walk by count takes no step.
    allocator.refuse = true;
    const Test__PairList none = PairSequence().ToSoap(allocator);
    EXPECT_EQ(none.__ptr, nullptr);
    EXPECT_EQ(none.__size, 0);
}

// The number starts at 5 and must still be 5 after a failure. Reading straight into it with the
// stream operator would not do: that stores 0 for "x" and the largest value for
// 99999999999999999999, which exceeds INT64_MAX.
TEST(WholeNumbers, ReadSignedDecimalAndKeepTheNumberOnFailure) {
    struct Case {
        const char* text;
        bool ok;
        std::int64_t number;
    };
    const Case cases[] = {
        {"42", true, 42},  {" -7", true, -7}, {"+3", true, 3}, {"9223372036854775807", true, INT64_MAX},
        {"x", false, 5},   {"", false, 5},    {"99999999999999999999", false, 5},
    };
    for (const Case& c : cases) {
        std::int64_t number = 5;
        std::istringstream in(c.text);
        EXPECT_EQ(VRAN_SOAP::TextForm::ReadInteger(in, number), c.ok) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
    bool flag = false;
    // Any extraction by the standard operator would fail on "2", as it takes only 0 and 1 for a
    // bool. Here the read must succeed and give true.
    std::istringstream in("2");
    ASSERT_TRUE(VRAN_SOAP::TextForm::ReadBool(in, flag));
    EXPECT_TRUE(flag);
}
