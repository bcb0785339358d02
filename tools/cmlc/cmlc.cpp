// cmlc: compiles an XML data file into the binary node tree (".cml") that
// the game reads in place of the ".xml" file.
#include "common/DataFormats.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace F = DataFormat::Cml;

const char kUsage[] =
    "usage: cmlc [-o OUT] IN.xml\n"
    "\n"
    "Compiles the XML file IN.xml into the game's compiled form. Without -o the\n"
    "output is IN with the character after its last dot replaced by 'c'\n"
    "(\"a/b.xml\" gives \"a/b.cml\"), or IN with \".cml\" added when it has no dot.\n"
    "\n"
    "Every value is written as text. Text of an element is trimmed of leading and\n"
    "trailing white space; attribute values are kept as written. An element holds\n"
    "either text or attributes and child elements, not both.\n"
    "\n"
    "An element whose only content is the attribute binary-floats=\"F1 F2 ...\" is\n"
    "written as a binary value instead: a 32-bit byte count directly followed by\n"
    "the numbers as 32-bit little-endian floats.\n"
    "\n"
    "options:\n"
    "  -o OUT     write the compiled file to OUT\n"
    "  --help     print this text\n";

// One parsed element. The parser fills either text or attributes and children, never both, and the
// writer relies on that when it picks the kind of node. Each element owns its children, so
// dropping the root frees the tree.
struct Element {
    std::string name;
    std::size_t start = 0;  // offset of its start tag, for messages
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Element>> children;
    std::string text;
};

// Recursive descent in one pass over the text, with m_Pos as the only cursor. A failure is printed
// once, where it is found, and then travels up as null. SkipPast, SkipDoctype, ParseName and
// ParseEntity print nothing: they return false and their caller words the message.
class Parser {
public:
    // The text is held by reference and must outlive the parser; the file name is copied and
    // serves only in messages.
    Parser(const std::string& text, const std::string& file) : m_Text(text), m_File(file) {}

    // Parses the whole document; returns its root element, or null after
    // printing an error.
    std::unique_ptr<Element> Parse() {
        // A UTF-8 byte order mark is not white space to IsSpace, so unless it is stepped over here
        // it would count as text outside the root.
        if (m_Text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_Pos = 3;
        std::unique_ptr<Element> root;
        // The loop runs on after the root has been read, so comments and processing instructions
        // may follow it while a second element or stray text is still refused.
        for (;;) {
            SkipSpace();
            if (m_Pos >= m_Text.size()) break;
            if (!Starts("<")) return Fail("text outside the root element");
            if (Starts("<?")) {
                if (!SkipPast("?>")) return Fail("unterminated processing instruction");
            } else if (Starts("<!--")) {
                if (!SkipPast("-->")) return Fail("unterminated comment");
            } else if (Starts("<!DOCTYPE")) {
                if (!SkipDoctype()) return Fail("unterminated DOCTYPE");
            } else if (Starts("</")) {
                return Fail("end tag without a start tag");
            } else {
                // This branch must come last, since the markup tested above also begins with '<'.
                if (root) return Fail("a second root element");
                root = ParseElement(0);
                if (!root) return nullptr;
            }
        }
        if (!root) return Fail("no root element");
        return root;
    }

private:
    // Returns a null that converts to the element pointer, so a caller can report and return in
    // one statement. The line printed is that of m_Pos at the time of the call.
    std::nullptr_t Fail(const char* what) {
        std::fprintf(stderr, "cmlc: %s:%d: %s\n", m_File.c_str(), Line(m_Pos), what);
        return nullptr;
    }

    // Lines count from 1. The newlines are counted afresh for each call, which costs nothing in a
    // good run because only error messages ask for a line.
    int Line(std::size_t pos) const {
        int line = 1;
        for (std::size_t i = 0; i < pos && i < m_Text.size(); ++i)
            if (m_Text[i] == '\n') ++line;
        return line;
    }

    // At the end of the text this is simply false, because compare clips to what is left. A
    // position beyond the end would throw, so m_Pos must never pass the text's size.
    bool Starts(const char* s) const { return m_Text.compare(m_Pos, std::strlen(s), s) == 0; }

    bool SkipPast(const char* s) {
        std::size_t at = m_Text.find(s, m_Pos);
        if (at == std::string::npos) return false;
        m_Pos = at + std::strlen(s);
        return true;
    }

    // A '>' inside the [...] internal subset ends a declaration there, not the DOCTYPE, so only
    // one at bracket depth 0 closes it. The contents are skipped: entities declared there stay
    // unknown to ParseEntity.
    bool SkipDoctype() {
        int depth = 0;
        for (; m_Pos < m_Text.size(); ++m_Pos) {
            char c = m_Text[m_Pos];
            if (c == '[') ++depth;
            if (c == ']') --depth;
            if (c == '>' && depth <= 0) {
                ++m_Pos;
                return true;
            }
        }
        return false;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Looser than XML's own rule: whatever is not a delimiter counts, including bytes of 0x80 and
    // above, so UTF-8 names pass unchanged.
    static bool IsNameChar(char c) {
        return !IsSpace(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' &&
               c != '\'' && c != '\0' && c != '&';
    }

    void SkipSpace() {
        while (m_Pos < m_Text.size() && IsSpace(m_Text[m_Pos])) ++m_Pos;
    }

    bool ParseName(std::string& out) {
        std::size_t start = m_Pos;
        while (m_Pos < m_Text.size() && IsNameChar(m_Text[m_Pos])) ++m_Pos;
        out.assign(m_Text, start, m_Pos - start);
        return !out.empty();
    }

    // The lead byte's high bits tell the length and each later byte carries six bits. For example
    // U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, giving E2 82 AC. The
    // caller has already limited cp to 0x10FFFF.
    static void AppendUtf8(std::string& out, unsigned long cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Decodes one entity reference at m_Pos (which is at '&').
    bool ParseEntity(std::string& out) {
        std::size_t end = m_Text.find(';', m_Pos);
        // The length limit stops a bare '&' from pairing with a ';' far away. The longest useful
        // form, "&#x10FFFF;", has its ';' 9 characters after the '&'.
        if (end == std::string::npos || end - m_Pos > 12) return false;
        std::string ref = m_Text.substr(m_Pos + 1, end - m_Pos - 1);
        m_Pos = end + 1;
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            char* stop = nullptr;
            unsigned long cp = (ref[1] == 'x' || ref[1] == 'X')
                                   ? std::strtoul(ref.c_str() + 2, &stop, 16)
                                   : std::strtoul(ref.c_str() + 1, &stop, 10);
            // The number must use up the whole reference, so "&#12z;" fails. Zero is refused as
            // well, which also catches "&#x;" with no digits and keeps a NUL out of the strings.
            if (!stop || *stop || cp == 0 || cp > 0x10FFFF) return false;
            AppendUtf8(out, cp);
        } else {
            return false;
        }
        return true;
    }

    std::unique_ptr<Element> ParseElement(int depth) {
        // Bounds the recursion here, and with it that of the writer and of the tree's destruction,
        // so that deep nesting gives a message instead of exhausting the stack. The root has depth
        // 0.
        if (depth > 1000) return Fail("elements nested too deeply");
        auto element = std::make_unique<Element>();
        element->start = m_Pos;
        ++m_Pos;  // '<'
        if (!ParseName(element->name)) return Fail("element without a name");
        for (;;) {
            SkipSpace();
            if (m_Pos >= m_Text.size()) return Fail("unterminated start tag");
            if (Starts("/>")) {
                m_Pos += 2;
                return element;
            }
            if (Starts(">")) {
                ++m_Pos;
                break;
            }
            std::string name, value;
            if (!ParseName(name)) return Fail("bad attribute name");
            SkipSpace();
            if (!Starts("=")) return Fail("attribute without a value");
            ++m_Pos;
            SkipSpace();
            if (m_Pos >= m_Text.size() || (m_Text[m_Pos] != '"' && m_Text[m_Pos] != '\''))
                return Fail("attribute value without quotes");
            char quote = m_Text[m_Pos++];
            for (;;) {
                if (m_Pos >= m_Text.size()) return Fail("unterminated attribute value");
                char c = m_Text[m_Pos];
                if (c == quote) {
                    ++m_Pos;
                    break;
                }
                if (c == '<') return Fail("'<' in an attribute value");
                // Entities are decoded as the value is read, so a quote written as &quot; does not
                // end it.
                if (c == '&') {
                    if (!ParseEntity(value)) return Fail("bad entity reference");
                } else {
                    value += c;
                    ++m_Pos;
                }
            }
            for (auto& a : element->attributes)
                if (a.first == name) return Fail("attribute given twice");
            element->attributes.emplace_back(name, value);
        }
        // Content.
        std::string text;
        // The order of the tests matters: "</", comments, CDATA and processing instructions all
        // begin with '<', so the test for a child element has to follow them. Text on either side
        // of a comment or child is joined: "ab<!-- x -->cd" gives "abcd".
        for (;;) {
            if (m_Pos >= m_Text.size()) return Fail("element not closed");
            if (Starts("</")) {
                m_Pos += 2;
                std::string name;
                ParseName(name);
                SkipSpace();
                // An empty name needs no test of its own, since it can't equal the start tag's
                // name, which is never empty.
                if (name != element->name || !Starts(">")) return Fail("end tag does not match");
                ++m_Pos;
                break;
            }
            if (Starts("<!--")) {
                if (!SkipPast("-->")) return Fail("unterminated comment");
            } else if (Starts("<![CDATA[")) {
                std::size_t end = m_Text.find("]]>", m_Pos);
                if (end == std::string::npos) return Fail("unterminated CDATA section");
                // 9 is the length of "<![CDATA[". The contents are copied as they stand, with no
                // entity decoding.
                text.append(m_Text, m_Pos + 9, end - m_Pos - 9);
                m_Pos = end + 3;
            } else if (Starts("<?")) {
                if (!SkipPast("?>")) return Fail("unterminated processing instruction");
            } else if (Starts("<")) {
                auto child = ParseElement(depth + 1);
                if (!child) return nullptr;
                element->children.push_back(std::move(child));
            } else if (m_Text[m_Pos] == '&') {
                if (!ParseEntity(text)) return Fail("bad entity reference");
            } else {
                text += m_Text[m_Pos++];
            }
        }
        // Trimming comes after decoding, so white space from entities or CDATA at either end goes
        // too. It also reduces the indentation between child elements to nothing, which is why
        // such an element passes the test for mixed content below.
        std::size_t b = 0, e = text.size();
        while (b < e && IsSpace(text[b])) ++b;
        while (e > b && IsSpace(text[e - 1])) --e;
        element->text = text.substr(b, e - b);
        // Compiled text ends at a zero byte, so one inside it would cut the text short for a
        // reader.
        if (element->text.find('\0') != std::string::npos) return Fail("NUL in text");
        if (!element->text.empty() && (!element->attributes.empty() || !element->children.empty())) {
            // The message gives the line of the start tag, as m_Pos is already past the end tag.
            std::fprintf(stderr,
                         "cmlc: %s:%d: element <%s> has text and attributes or child elements; "
                         "the compiled form holds one or the other\n",
                         m_File.c_str(), Line(element->start), element->name.c_str());
            return nullptr;
        }
        return element;
    }

    const std::string& m_Text;
    std::string m_File;
    std::size_t m_Pos = 0;
};

// Works in two passes, because the name table stands before the nodes and each node refers to its
// name by index. Names are never cleared, so a Writer serves one document.
class Writer {
public:
    bool Write(const Element& root, std::vector<std::uint8_t>& out) {
        CollectNames(root);
        out.assign(F::kStringCountOffset, 0);
        Put32(out, std::uint32_t(m_Names.size()));
        // One zero word is reserved for each name, between the count and the names themselves.
        out.resize(out.size() + 4 * m_Names.size(), 0);
        for (const auto& n : m_Names) {
            out.insert(out.end(), n.begin(), n.end());
            out.push_back(0);
        }
        // Nodes start on a 4-byte boundary. Each node then keeps to it, since its parts are whole
        // words or padded text.
        Pad(out);
        return WriteElement(root, true, out);
    }

private:
    void AddName(const std::string& n) {
        // emplace succeeds only for a new name, so a repeated name keeps its first index and
        // m_Index always agrees with the position in m_Names. For <a x="1"><b/></a> the indices
        // are a 0, x 1, b 2.
        if (m_Index.emplace(n, std::uint32_t(m_Names.size())).second) m_Names.push_back(n);
    }
    void CollectNames(const Element& e) {
        AddName(e.name);
        for (const auto& a : e.attributes) AddName(a.first);
        for (const auto& c : e.children) CollectNames(*c);
    }

    // Writes the low byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    static void Pad(std::vector<std::uint8_t>& out) {
        while (out.size() % 4) out.push_back(0);
    }
    // The terminator is always written, so "abc" takes 4 bytes and "abcd" takes 8.
    static void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        Pad(out);
    }

    // Writes the 8-byte node head with its distance still zero, as the size isn't known until the
    // contents are out. Returns the node's offset, which must be handed to EndNode; an offset
    // stays valid when the vector reallocates, unlike a pointer.
    std::size_t BeginNode(std::vector<std::uint8_t>& out, const std::string& name, std::uint8_t flags) {
        std::size_t start = out.size();
        Put32(out, m_Index.at(name));
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
        out.push_back(flags);
        return start;
    }

    // The distance runs from the node's head to the end of all it contains, which is where its
    // next sibling starts. An empty element gives 8 and one with the text "abc" gives 12. The top
    // distance bits share a byte with the last-sibling flag, hence the size limit.
    bool EndNode(std::vector<std::uint8_t>& out, std::size_t start, bool last, const std::string& name) {
        std::size_t distance = out.size() - start;
        if (distance > F::kMaxDistance) {
            std::fprintf(stderr, "cmlc: <%s> is too large for the compiled form (%zu bytes)\n",
                         name.c_str(), distance);
            return false;
        }
        out[start + F::kNodeDistanceOffset] = std::uint8_t(distance);
        out[start + F::kNodeDistanceOffset + 1] = std::uint8_t(distance >> 8);
        out[start + F::kNodeDistanceHighOffset] =
            std::uint8_t(((distance >> 16) & F::kNodeDistanceHighMask) | (last ? F::kNodeLastBit : 0));
        return true;
    }

    // The floats of an element written as a binary value; false when it is
    // not one (or a number does not read).
    static bool BinaryFloats(const Element& e, std::vector<float>& floats, bool& bad) {
        bad = false;
        // With a second attribute or a child, binary-floats is written as an ordinary text
        // attribute.
        if (!e.children.empty() || e.attributes.size() != 1 || e.attributes[0].first != "binary-floats") return false;
        const std::string& text = e.attributes[0].second;
        std::size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
            if (at >= text.size()) break;
            char* end = nullptr;
            const float f = std::strtof(text.c_str() + at, &end);
            if (end == text.c_str() + at) {
                // Returning true with bad set makes WriteElement stop with an error; false would
                // quietly write the list as text.
                bad = true;
                return true;
            }
            floats.push_back(f);
            at = std::size_t(end - text.c_str());
        }
        return true;
    }

    // Writes the element and everything below it, depth first. last says whether it is the final
    // one among its siblings. On false the image is left half built and must be dropped.
    bool WriteElement(const Element& e, bool last, std::vector<std::uint8_t>& out) {
        std::vector<float> floats;
        bool bad = false;
        if (BinaryFloats(e, floats, bad)) {
            if (bad) {
                std::fprintf(stderr, "cmlc: <%s binary-floats> holds something that is not a number\n", e.name.c_str());
                return false;
            }
            std::size_t start = BeginNode(out, e.name, F::kKindBinary);
            // The byte count, not the number of floats: "1 2.5" gives 8, and an empty list gives 0
            // with nothing after it.
            Put32(out, std::uint32_t(floats.size() * 4));
            for (float f : floats) {
                std::uint32_t bits = 0;
                std::memcpy(&bits, &f, 4);
                Put32(out, bits);
            }
            return EndNode(out, start, last, e.name);
        }
        std::uint8_t flags = 0;
        if (!e.children.empty()) flags |= F::kFlagHasElements;
        if (!e.attributes.empty()) flags |= F::kFlagHasAttributes;
        bool hasText = flags == 0 && !e.text.empty();
        flags |= hasText ? F::kKindText : F::kKindNone;
        std::size_t start = BeginNode(out, e.name, flags);
        if (hasText) {
            PutText(out, e.text);
        } else if (!e.children.empty() || !e.attributes.empty()) {
            Put32(out, 0);  // the word before the first child is not read
            // Attributes and child elements form one list of siblings, attributes first. With one
            // attribute and two children count is 3, so only the second child gets the last flag.
            std::size_t count = e.attributes.size() + e.children.size();
            std::size_t i = 0;
            for (const auto& a : e.attributes) {
                std::size_t at = BeginNode(out, a.first, F::kFlagAttribute | F::kKindText);
                PutText(out, a.second);
                if (!EndNode(out, at, ++i == count, a.first)) return false;
            }
            for (const auto& c : e.children)
                if (!WriteElement(*c, ++i == count, out)) return false;
        }
        return EndNode(out, start, last, e.name);
    }

    std::vector<std::string> m_Names;
    std::map<std::string, std::uint32_t> m_Index;
};

// The dot must belong to the file name: in "a.d/b" it lies before the slash, so the result is
// "a.d/b.cml". A dot at the very end has no character after it to replace, so the suffix is added
// there too.
std::string DefaultOutput(const std::string& in) {
    std::size_t slash = in.find_last_of('/');
    std::size_t dot = in.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= in.size())
        return in + ".cml";
    std::string out = in;
    out[dot + 1] = 'c';
    return out;
}

}  // namespace

// Exits with 0 on success or help, 1 when reading, compiling or writing fails, and 2 for a bad
// command line.
int main(int argc, char** argv) {
    std::string in, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "-o" && i + 1 < argc) {
            out = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "cmlc: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (in.empty()) {
            in = a;
        } else {
            std::fprintf(stderr, "cmlc: one input file only\n%s", kUsage);
            return 2;
        }
    }
    if (in.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (out.empty()) out = DefaultOutput(in);

    std::ifstream file(in, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cmlc: cannot read %s\n", in.c_str());
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Parser parser(text, in);
    std::unique_ptr<Element> root = parser.Parse();
    if (!root) return 1;
    // The whole image is built in memory before any file is opened for writing, so bad input
    // leaves an earlier output as it was.
    std::vector<std::uint8_t> image;
    if (!Writer().Write(*root, image)) return 1;

    // Writing goes to a temporary name beside the output, and only a complete file is renamed into
    // place, so the game never meets a partial one under the final name.
    std::string tmp = out + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    // fclose is checked too, because buffered bytes may reach the disk only then and a full disk
    // would otherwise go unnoticed.
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cmlc: cannot write %s\n", out.c_str());
        std::remove(tmp.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "cmlc: cannot write %s\n", out.c_str());
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
