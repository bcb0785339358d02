/*
 * Reads nodes straight out of an attached image: a node's address is the address of its bytes, and
 * names, children and siblings are found by adding offsets to it. Children and attributes share
 * one chain, which FirstInChain and NextInChain follow; the public queries filter that chain by
 * the attribute flag and by name. Value readers pick the stored bits or a text conversion by the
 * node's kind. Bounds are not tested here, so an image has to pass through XmlDocument::Attach
 * before its nodes are read. XmlNodeList collects node pointers without owning the nodes.
 */
#include "foundation/XmlNode.h"

#include "tools/common/DataFormats.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

namespace F = DataFormat::Cml;

// Builds the word byte by byte, low byte first, so neither the host's byte order nor the address's
// alignment matters: 10 27 00 00 in hex reads as 10000.
std::uint32_t NodeGet32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Folds only A to Z. The loop stops at the first terminator met, and the last comparison holds
// only when both strings end there, so "x" and "xy" differ. Neither pointer may be null.
bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b)) return false;
    return *a == *b;
}

// A range "[a-b]" at p: exactly five characters.
bool IsRange(const char* p) { return p[0] == '[' && p[1] && p[2] == '-' && p[3] && p[4] == ']'; }

// One pattern element at p against the name character c (c != 0); sets the
// pattern's length. Letters compared exactly, or without regard to case.
bool MatchOne(const char* p, char c, bool anyCase, int& length) {
    if (IsRange(p)) {
        length = 5;
        // Compared as unsigned, so that characters from 128 up sort above ASCII even where char is
        // signed.
        unsigned char u = static_cast<unsigned char>(c);
        return static_cast<unsigned char>(p[1]) <= u && u <= static_cast<unsigned char>(p[3]);
    }
    length = 1;
    if (*p == '?') return true;
    return anyCase ? Lower(*p) == Lower(c) : *p == c;
}

// Whether the pattern run from p up to the next '*' (or its end) matches
// the name at n, letters without regard to case.
bool RunMatchesAt(const char* p, const char* n) {
    // An empty run matches at once, even at the end of the name; characters left in the name do
    // not matter here, as MatchName goes on from there.
    while (*p && *p != '*') {
        if (!*n) return false;
        int length = 1;
        if (!MatchOne(p, *n, true, length)) return false;
        p += length;
        ++n;
    }
    return true;
}

// A decimal integer with the standard conversion's rules, clamped to int.
// A stored number as text, for the readers that take every value as text.
// The stored bytes hold no terminator of their own; the text lives in a
// small ring of buffers of the calling thread, so a pointer stays good for
// the next few such values read.
const char* StoredNumberText(int kind, std::uint32_t bits) {
    // Eight slots for each thread: the ninth stored number turned into text overwrites the first,
    // so a caller that keeps more than eight must copy them.
    thread_local char ring[8][32];
    thread_local unsigned next = 0;
    char* text = ring[next++ % 8];
    if (kind == F::kKindInt) {
        std::snprintf(text, sizeof ring[0], "%d", int(std::int32_t(bits)));
    } else {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // Nine significant digits are enough for a finite float to be parsed back to the same
        // value.
        std::snprintf(text, sizeof ring[0], "%.9g", double(f));
    }
    return text;
}

// Null and text that does not start with a number give 0, and reading stops at the first character
// that does not belong: "12px" gives 12. Where long is wider than int, the clamp keeps the
// narrowing from wrapping.
int TextToInt(const char* text) {
    if (!text) return 0;
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

float TextToFloat(const char* text) { return text ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f; }

}  // namespace

// ------------------------------------------------------------------- XmlNode

XmlNode::XmlNode() {
    // With all bytes zero, the name offset reads as no name and the distance as no sibling. The
    // object is the header alone, so a kind that promised a value would send the readers past its
    // end.
    std::memset(m_Header, 0, sizeof m_Header);
    m_Header[F::kNodeFlagsOffset] = F::kKindNone;
}

bool XmlNode::IsAttribute() const { return Bytes()[F::kNodeFlagsOffset] & F::kFlagAttribute; }
int XmlNode::Kind() const { return Bytes()[F::kNodeFlagsOffset] & F::kKindMask; }
bool XmlNode::HasChildren() const {
    return Bytes()[F::kNodeFlagsOffset] & (F::kFlagHasElements | F::kFlagHasAttributes);
}
bool XmlNode::IsLast() const { return Bytes()[F::kNodeDistanceHighOffset] & F::kNodeLastBit; }
std::uint32_t XmlNode::Distance() const {
    const std::uint8_t* b = Bytes();
    return std::uint32_t(b[F::kNodeDistanceOffset]) | std::uint32_t(b[F::kNodeDistanceOffset + 1]) << 8 |
           std::uint32_t(b[F::kNodeDistanceHighOffset] & F::kNodeDistanceHighMask) << 16;
}

const XmlNode* XmlNode::FirstInChain() const {
    if (!HasChildren()) return nullptr;
    return reinterpret_cast<const XmlNode*>(Bytes() + F::kNodeFirstChildOffset);
}

const XmlNode* XmlNode::NextInChain() const {
    std::uint32_t d = Distance();
    // A distance of 0 ends the chain too; a node made by the constructor carries no last mark and
    // would otherwise be its own sibling forever.
    if (IsLast() || d == 0) return nullptr;
    return reinterpret_cast<const XmlNode*>(Bytes() + d);
}

const std::uint8_t* XmlNode::ValueAddress() const {
    return Bytes() + (HasChildren() ? F::kNodeFirstChildOffset : F::kNodeValueOffset);
}

const char* XmlNode::NodeName() const {
    // The offset is signed because the string table lies before the nodes: a node at 96 whose name
    // is at 40 holds -56.
    std::int32_t offset = std::int32_t(NodeGet32(Bytes() + F::kNodeNameOffset));
    if (offset == 0) return "";
    return reinterpret_cast<const char*>(Bytes() + offset);
}

const char* XmlNode::NodeValue() const {
    const int kind = Kind();
    // A binary value starts with its byte count and need not hold a terminator, so it is not given
    // out as text.
    if (kind == F::kKindNone || kind == F::kKindBinary) return "";
    if (kind == F::kKindInt || kind == F::kKindFloat) return StoredNumberText(kind, NodeGet32(ValueAddress()));
    return reinterpret_cast<const char*>(ValueAddress());
}

const char* XmlNode::NodeStringValue() const { return NodeValue(); }

int XmlNode::NodeIntValue() const {
    if (Kind() == F::kKindInt) return int(NodeGet32(ValueAddress()));
    // A stored float goes through its text and loses its fraction: 2.75 becomes "2.75" and then 2.
    return TextToInt(NodeValue());
}

float XmlNode::NodeFloatValue() const {
    if (Kind() == F::kKindFloat) {
        std::uint32_t bits = NodeGet32(ValueAddress());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    return TextToFloat(NodeValue());
}

XmlNode::Vector3Value XmlNode::NodeVector3Value() const {
    Vector3Value v{0.0f, 0.0f, 0.0f, 1.0f};
    // A component without a child keeps its default, and of two children with the same name the
    // later one wins.
    for (const XmlNode* c = FirstChild(); c; c = c->NextSibling()) {
        const char* n = c->NodeName();
        if (EqualNoCase(n, "x")) v.x = c->NodeFloatValue();
        else if (EqualNoCase(n, "y")) v.y = c->NodeFloatValue();
        else if (EqualNoCase(n, "z")) v.z = c->NodeFloatValue();
    }
    return v;
}

const void* XmlNode::ValueData() const { return Bytes() + F::kNodeValueOffset; }

bool XmlNode::BinaryValue(const std::uint8_t*& data, std::uint32_t& size) const {
    // On false, data and size are left as they were. On true, data points into the image and lasts
    // no longer than it does.
    if (HasChildren() || Kind() != F::kKindBinary) return false;
    size = NodeGet32(Bytes() + F::kNodeValueOffset);
    data = Bytes() + F::kNodeValueOffset + 4;
    return true;
}

XmlNode* XmlNode::FirstChild() const {
    for (const XmlNode* c = FirstInChain(); c; c = c->NextInChain())
        if (!c->IsAttribute()) return const_cast<XmlNode*>(c);
    return nullptr;
}

XmlNode* XmlNode::NextSibling() const {
    for (const XmlNode* c = NextInChain(); c; c = c->NextInChain())
        if (!c->IsAttribute()) return const_cast<XmlNode*>(c);
    return nullptr;
}

void XmlNode::ChildNodes(XmlNodeList& list) const {
    list.Clear();
    for (XmlNode* c = FirstChild(); c; c = c->NextSibling()) list.Append(c);
    list.Reset();
}

void XmlNode::SelectNodes(const char* pattern, XmlNodeList& list) const {
    list.Clear();
    for (XmlNode* c = FirstChild(); c; c = c->NextSibling())
        if (MatchName(pattern, c->NodeName())) list.Append(c);
    list.Reset();
}

XmlNode* XmlNode::SelectSingleNode(const char* pattern) const {
    for (XmlNode* c = FirstChild(); c; c = c->NextSibling())
        if (MatchName(pattern, c->NodeName())) return c;
    return nullptr;
}

XmlNode* XmlNode::SelectSingleNodeByAttribute(const char* namePattern, const char* attributeName,
                                              const char* valuePattern) const {
    for (XmlNode* c = FirstChild(); c; c = c->NextSibling()) {
        // A child that fails any of the three tests is passed over and the search goes on, so an
        // earlier element of the right name without the attribute does not hide a later match.
        if (!MatchName(namePattern, c->NodeName())) continue;
        const XmlNode* a = c->GetAttribute(attributeName);
        if (!a) continue;
        const char* value = a->AttributeValue();
        if (MatchName(valuePattern, value ? value : "")) return c;
    }
    return nullptr;
}

XmlNode* XmlNode::GetAttribute(const char* name) const {
    for (const XmlNode* c = FirstInChain(); c; c = c->NextInChain())
        if (c->IsAttribute() && EqualNoCase(c->NodeName(), name)) return const_cast<XmlNode*>(c);
    return nullptr;
}

const char* XmlNode::AttributeValue() const {
    const int kind = Kind();
    // Null tells a missing value from an empty text, where NodeValue returns "" for both; the
    // number readers below turn the null into 0.
    if (kind == F::kKindNone || kind == F::kKindBinary) return nullptr;
    if (kind == F::kKindInt || kind == F::kKindFloat) return StoredNumberText(kind, NodeGet32(Bytes() + F::kNodeValueOffset));
    return reinterpret_cast<const char*>(Bytes() + F::kNodeValueOffset);
}

int XmlNode::AttributeIntValue() const {
    if (Kind() == F::kKindInt) return int(NodeGet32(Bytes() + F::kNodeValueOffset));
    return TextToInt(AttributeValue());
}

float XmlNode::AttributeFloatValue() const {
    if (Kind() == F::kKindFloat) {
        std::uint32_t bits = NodeGet32(Bytes() + F::kNodeValueOffset);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    return TextToFloat(AttributeValue());
}

// The star settles on the earliest place where the following run fits: "*b" against "abxb" stops
// at the first b and fails on the rest. That search ignores case, but the loop then compares the
// same run exactly, so "a*bc" refuses "axBC".
bool XmlNode::MatchName(const char* pattern, const char* name) {
    if (!pattern || !name) return false;
    const char* p = pattern;
    const char* n = name;
    for (;;) {
        if (!*p) return !*n;
        if (*p == '*') {
            ++p;
            if (!*p) return true;
            // Look ahead for the run after the star; no backtracking.
            while (!RunMatchesAt(p, n)) {
                if (!*n) return false;
                ++n;
            }
            continue;
        }
        if (!*n) return false;
        int length = 1;
        if (!MatchOne(p, *n, false, length)) return false;
        p += length;
        ++n;
    }
}

// --------------------------------------------------------------- XmlNodeList

XmlNodeList::XmlNodeList() : m_Cursor(m_Nodes.end()) {}
XmlNodeList::~XmlNodeList() = default;

XmlNode* XmlNodeList::NextNode() {
    if (m_Cursor == m_Nodes.end()) return nullptr;
    return *m_Cursor++;
}

XmlNode* XmlNodeList::Item(int index) const {
    // The count guards the walk, which starts from the front each time; NextNode is the cheaper
    // way through a long list.
    if (index < 0 || index >= m_Count) return nullptr;
    auto it = m_Nodes.begin();
    std::advance(it, index);
    return *it;
}

void XmlNodeList::Reset() { m_Cursor = m_Nodes.begin(); }

void XmlNodeList::Clear() {
    m_Nodes.clear();
    m_Count = 0;
    // Clearing invalidates the old cursor, so it is set to the end again.
    m_Cursor = m_Nodes.end();
}

void XmlNodeList::Append(XmlNode* node) {
    m_Nodes.push_back(node);
    ++m_Count;
    // A cursor at the end moves onto the new node, so a list already read through still hands out
    // what is appended later.
    if (m_Cursor == m_Nodes.end()) m_Cursor = std::prev(m_Nodes.end());
}
