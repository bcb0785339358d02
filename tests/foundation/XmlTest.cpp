// The compiled XML reader over images made by cmlc (and a few made by hand
// for what cmlc never writes).
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An attached image kept alive with its document.
struct Doc {
    explicit Doc(std::vector<std::uint8_t> image) : bytes(std::move(image)) {
        ok = doc.Attach(bytes.data(), bytes.size());
    }
    explicit Doc(std::string_view xml) : Doc(testsupport::CompileXml(xml)) {}
    XmlNode* Root() const { return doc.RootNode(); }

    std::vector<std::uint8_t> bytes;
    XmlDocument doc;
    bool ok = false;
};

void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}

// A hand-made image: root "R" (index 0) with two value children "I" (kind 5,
// stored 1234567) and "F" (kind 3, stored 2.5), whose first bytes also read
// as the text "99".
std::vector<std::uint8_t> StoredValuesImage() {
    std::vector<std::uint8_t> v(16, 0);
    Put32(v, 3);
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, 0);
    for (const char* s : {"R", "I", "F"}) v.insert(v.end(), s, s + 2);
    while (v.size() % 4) v.push_back(0);
    // root: name 0, distance 36, last; flags: has elements, kind 1
    Put32(v, 0);
    v.insert(v.end(), {36, 0, 0x80, 0x41});
    Put32(v, 0);
    // I: kind 5
    Put32(v, 1);
    v.insert(v.end(), {12, 0, 0, 5});
    Put32(v, 1234567);
    // F: kind 3, last
    Put32(v, 2);
    v.insert(v.end(), {12, 0, 0x80, 3});
    float f = 2.5f;
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    Put32(v, bits);
    return v;
}

}  // namespace

TEST(XmlPattern, MatchesAsTheNameRulesSay) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"PLAYER*", "PLAYER", true},
        {"PLAYER*", "PLAYERS", true},
        {"PLAYER*", "THEPLAYER", false},
        {"?AME", "NAME", true},
        {"?AME", "AME", false},
        {"[A-C]X", "BX", true},
        {"[A-C]X", "DX", false},
        {"[A-C]X", "B", false},
        {"NAME", "name", false},  // letters match exactly
        {"NAME", "NAMES", false},
        {"*", "", true},
        {"*NODE", "LEAF_NODE", true},
        {"*NODE", "LEAF_NODES", false},
        {"A*C", "ABBBC", true},
        {"*node", "LEAF_NODE", false},  // found without regard to case, then matched exactly
        {"*AB", "XABAB", false},        // the look-ahead takes the first place, no backtracking
        {"*[0-9]", "ZONE7", true},
        {"A*?C", "AXYC", true},
        {"[A-C", "[A-C", true},        // not a range: plain characters
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlNode::MatchName(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(XmlNode, GettersAndQueries) {
    Doc d(R"(<?xml version="1.0"?>
<ROOT ID="17" scale="1.5" empty="">
  <NAME> Ann &amp; Bo </NAME>
  <PLAYER id="3"><NUM>12abc</NUM></PLAYER>
  <PLAYERS id="4"/>
  <THEPLAYER id="3"/>
  <POS><X>1.25</X><z>-2</z></POS>
  <EMPTY/>
</ROOT>)");
    ASSERT_TRUE(d.ok);
    XmlNode* root = d.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->NodeName(), "ROOT");
    EXPECT_STREQ(root->NodeValue(), "");

    ASSERT_NE(root->GetAttribute("id"), nullptr);  // stored as "ID"
    EXPECT_EQ(root->GetAttribute("id")->AttributeIntValue(), 17);
    EXPECT_FLOAT_EQ(root->GetAttribute("SCALE")->AttributeFloatValue(), 1.5f);
    EXPECT_STREQ(root->GetAttribute("empty")->AttributeValue(), "");
    EXPECT_EQ(root->GetAttribute("missing"), nullptr);

    XmlNode* first = root->FirstChild();  // attributes are skipped
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->NodeName(), "NAME");
    EXPECT_STREQ(first->NodeValue(), "Ann & Bo");
    EXPECT_EQ(root->SelectSingleNode("PLAYER")->SelectSingleNode("NUM")->NodeIntValue(), 12);
    EXPECT_EQ(root->SelectSingleNode("EMPTY")->NodeIntValue(), 0);
    EXPECT_STREQ(root->SelectSingleNode("EMPTY")->NodeValue(), "");
    EXPECT_EQ(root->SelectSingleNode("NOPE"), nullptr);

    XmlNode::Vector3Value v = root->SelectSingleNode("POS")->NodeVector3Value();
    EXPECT_EQ(v.x, 1.25f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, -2.0f);
    EXPECT_EQ(v.w, 1.0f);

    XmlNodeList list;
    root->SelectNodes("PLAYER*", list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_STREQ(list.NextNode()->NodeName(), "PLAYER");
    EXPECT_STREQ(list.NextNode()->NodeName(), "PLAYERS");
    EXPECT_EQ(list.NextNode(), nullptr);
    EXPECT_EQ(list.Item(2), nullptr);
    EXPECT_STREQ(list.Item(1)->NodeName(), "PLAYERS");

    root->ChildNodes(list);
    EXPECT_EQ(list.Count(), 6);
    int n = 0;
    for (XmlNode* c = root->FirstChild(); c; c = c->NextSibling()) ++n;
    EXPECT_EQ(n, 6);

    XmlNode* byAttr = root->SelectSingleNodeByAttribute("*PLAYER", "ID", "3");
    EXPECT_EQ(byAttr, root->SelectSingleNode("PLAYER"));
    byAttr = root->SelectSingleNodeByAttribute("T*", "ID", "3");
    ASSERT_NE(byAttr, nullptr);
    EXPECT_STREQ(byAttr->NodeName(), "THEPLAYER");
    EXPECT_EQ(root->SelectSingleNodeByAttribute("PLAYER*", "id", "[4-9]"), root->SelectSingleNode("PLAYERS"));
    EXPECT_EQ(root->SelectSingleNodeByAttribute("PLAYER*", "id", "5"), nullptr);
}

TEST(XmlNode, StoredNumbersAreReturnedWithoutReadingText) {
    Doc d(StoredValuesImage());
    ASSERT_TRUE(d.ok);
    XmlNode* i = d.Root()->SelectSingleNode("I");
    XmlNode* f = d.Root()->SelectSingleNode("F");
    ASSERT_TRUE(i && f);
    EXPECT_EQ(i->NodeIntValue(), 1234567);
    EXPECT_EQ(f->NodeFloatValue(), 2.5f);
    // Read as text, a stored number is its own text, not its bytes.
    EXPECT_STREQ(i->NodeValue(), "1234567");
    EXPECT_STREQ(f->NodeValue(), "2.5");
}

// Stored numbers whose four bytes hold no zero byte (-4, 0.001) are values
// like any other, whether a sibling follows or the image ends.
TEST(XmlNode, StoredNumbersWithoutAZeroByteAreRead) {
    std::vector<std::uint8_t> image = StoredValuesImage();
    const std::size_t r = 40;
    const std::uint32_t minusFour = 0xFFFFFFFCu;
    float small = 0.001f;
    std::uint32_t smallBits;
    std::memcpy(&smallBits, &small, 4);
    for (int k = 0; k < 4; ++k) {
        image[r + 12 + 8 + std::size_t(k)] = std::uint8_t(minusFour >> (8 * k));
        image[r + 24 + 8 + std::size_t(k)] = std::uint8_t(smallBits >> (8 * k));
    }
    Doc d(image);
    ASSERT_TRUE(d.ok);
    XmlNode* i = d.Root()->SelectSingleNode("I");
    XmlNode* f = d.Root()->SelectSingleNode("F");
    ASSERT_TRUE(i && f);
    EXPECT_EQ(i->NodeIntValue(), -4);
    EXPECT_EQ(f->NodeFloatValue(), 0.001f);
    EXPECT_STREQ(i->NodeValue(), "-4");
    EXPECT_EQ(std::atoi(i->NodeValue()), -4);
    EXPECT_FLOAT_EQ(std::strtof(f->NodeValue(), nullptr), 0.001f);
}

TEST(XmlNode, ProgramBuiltNodeHasNoNameAndNoSibling) {
    XmlNode n;
    EXPECT_STREQ(n.NodeName(), "");
    EXPECT_STREQ(n.NodeValue(), "");
    EXPECT_EQ(n.NextSibling(), nullptr);
    EXPECT_EQ(n.FirstChild(), nullptr);
}

TEST(XmlDocument, AttachingTwiceKeepsTheNames) {
    Doc d("<A><B>1</B></A>");
    ASSERT_TRUE(d.ok);
    XmlDocument again;
    ASSERT_TRUE(again.Attach(d.bytes.data(), d.bytes.size()));
    EXPECT_STREQ(again.RootNode()->FirstChild()->NodeName(), "B");
    // A copy of an attached image reads the same (names are relative).
    std::vector<std::uint8_t> copy = d.bytes;
    XmlDocument moved;
    ASSERT_TRUE(moved.Attach(copy.data(), copy.size()));
    EXPECT_STREQ(moved.RootNode()->FirstChild()->NodeName(), "B");
}

// A root whose header names a sibling far past the image's end has none.
TEST(XmlDocument, TheRootHasNoSibling) {
    std::vector<std::uint8_t> image = StoredValuesImage();
    const std::size_t r = 40;
    image[r + 4] = 0x00, image[r + 5] = 0x10, image[r + 6] = 0x01;  // distance 0x11000, not last
    Doc d(image);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.Root()->NextSibling(), nullptr);
    EXPECT_NE(d.Root()->SelectSingleNode("F"), nullptr);
}

TEST(XmlDocument, BadImagesGiveAnEmptyDocumentAndStayUntouched) {
    std::vector<std::uint8_t> good = StoredValuesImage();
    ASSERT_TRUE(Doc(good).ok);
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<std::uint8_t> bytes;
    };
    const std::size_t r = 40;  // the root: after 20 + 3 slots and the strings "R", "I", "F"
    const Case cases[] = {
        {"string count beyond the image", 16, {0xff, 0xff, 0xff, 0x0f}},
        {"name index beyond the strings", r, {3, 0, 0, 0}},
        {"child distance beyond its parent", r + 12 + 4, {40, 0, 0, 5}},
        {"child distance not a multiple of 4", r + 12 + 4, {10, 0, 0, 5}},
        {"child distance shorter than a node", r + 12 + 4, {4, 0, 0, 5}},
        {"last child not marked last", r + 24 + 6, {0}},
        {"text value without its NUL", r + 24 + 7, {2}},
        {"text kind on a node with children", r + 7, {0x42}},
        {"number kind on a node with children", r + 7, {0x45}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + long(c.at));
        if (std::string(c.what) == "text value without its NUL") std::memset(&bad[r + 32], 'x', 4);
        std::vector<std::uint8_t> before = bad;
        XmlDocument doc;
        EXPECT_FALSE(doc.Attach(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(doc.RootNode(), nullptr) << c.what;
        EXPECT_EQ(bad, before) << c.what;
    }
    XmlDocument doc;
    EXPECT_FALSE(doc.Attach(nullptr, 100));
    EXPECT_FALSE(doc.Attach(good.data(), 0));  // a missing file's empty block
    EXPECT_FALSE(doc.Attach(good.data(), 19));
}

// Images the fuzzer found reading past their end once attached: a value on
// a node with children whose only NUL was its first child's name index
// (rewritten on attaching). A stored number with no NUL ending the image
// ("number-without-nul-ends-image") now reads as its own text instead.
TEST(XmlDocument, ImagesThatReadPastTheirEndAreRefused) {
    for (const char* name : {"value-kind-on-node-with-children"}) {
        std::vector<std::uint8_t> image = testsupport::ReadFile(testsupport::SourcePath("tests/fuzz/corpus/cml/") + name);
        ASSERT_FALSE(image.empty()) << name;
        std::vector<std::uint8_t> before = image;
        XmlDocument doc;
        EXPECT_FALSE(doc.Attach(image.data(), image.size())) << name;
        EXPECT_EQ(image, before) << name;
    }
}

TEST(XmlDocument, EveryTruncationIsRefusedSafely) {
    std::vector<std::uint8_t> image = testsupport::CompileXml(
        R"(<R a="1"><B><C>text</C><D x="y"/></B><E>2</E></R>)");
    ASSERT_FALSE(image.empty());
    // The last text "2" is followed by its NUL and two bytes of padding,
    // which the tree does not need.
    for (std::size_t n = 0; n < image.size(); ++n) {
        std::vector<std::uint8_t> cut(image.begin(), image.begin() + long(n));
        XmlDocument doc;
        EXPECT_EQ(doc.Attach(cut.data(), cut.size()), n >= image.size() - 2) << n;
    }
}
