/*
 * Converts text between UTF-8 and UTF-16 and reduces names to plain ASCII tags. The two converters
 * walk their input once and never report an error: what ToUtf16 cannot represent becomes '?'.
 * AsciiTag works on UTF-16, so a UTF-8 name has to pass through ToUtf16 first; it looks up
 * accented letters in a range table.
 */
#include "mkworld/Utf.h"

namespace Utf {

std::u16string ToUtf16(const std::string& utf8) {
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = '?';
        // These defaults serve a stray continuation byte or a two- or three-byte sequence cut off
        // by the end of the text: one '?' and one byte forward, so the loop always advances.
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xe0) == 0xc0 && i + 1 < utf8.size()) {
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            cp = ((c & 0x1fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3fu);
            len = 2;
        } else if ((c & 0xf0) == 0xe0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3fu);
            len = 3;
        } else if ((c & 0xf8) == 0xf0) {
            len = 4;  // outside the basic plane: not representable in one unit
        }
        out.push_back(char16_t(cp));
        i += len;
    }
    return out;
}

std::string ToUtf8(const std::u16string& s) {
    std::string out;
    for (char16_t ch : s) {
        unsigned c = ch;
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else {
            // U+20AC gives E2 82 AC: its top four, middle six and low six bits.
            out.push_back(char(0xe0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        }
    }
    return out;
}

namespace {
// Base letter of an accented Latin letter, 0 when there is none.
char BaseLetter(char16_t c) {
    // Both ends of a range are included. Signs inside the Latin block, such as 0xd7 and 0xf7, fall
    // in the gaps and give 0.
    static const struct {
        char16_t from, to;
        char base;
    } kRanges[] = {
        {0xc0, 0xc5, 'A'}, {0xc7, 0xc7, 'C'}, {0xc8, 0xcb, 'E'}, {0xcc, 0xcf, 'I'}, {0xd1, 0xd1, 'N'},
        {0xd2, 0xd6, 'O'}, {0xd8, 0xd8, 'O'}, {0xd9, 0xdc, 'U'}, {0xdd, 0xdd, 'Y'}, {0xdf, 0xdf, 'S'},
        {0xe0, 0xe5, 'A'}, {0xe7, 0xe7, 'C'}, {0xe8, 0xeb, 'E'}, {0xec, 0xef, 'I'}, {0xf1, 0xf1, 'N'},
        {0xf2, 0xf6, 'O'}, {0xf8, 0xf8, 'O'}, {0xf9, 0xfc, 'U'}, {0xfd, 0xff, 'Y'}, {0x100, 0x105, 'A'},
        {0x106, 0x10d, 'C'}, {0x10e, 0x111, 'D'}, {0x112, 0x11b, 'E'}, {0x11c, 0x123, 'G'},
        {0x124, 0x127, 'H'}, {0x128, 0x131, 'I'}, {0x134, 0x135, 'J'}, {0x136, 0x138, 'K'},
        {0x139, 0x142, 'L'}, {0x143, 0x14b, 'N'}, {0x14c, 0x151, 'O'}, {0x154, 0x159, 'R'},
        {0x15a, 0x161, 'S'}, {0x162, 0x167, 'T'}, {0x168, 0x173, 'U'}, {0x174, 0x175, 'W'},
        {0x176, 0x178, 'Y'}, {0x179, 0x17e, 'Z'}, {0x218, 0x219, 'S'}, {0x21a, 0x21b, 'T'},
    };
    for (const auto& r : kRanges)
        if (c >= r.from && c <= r.to) return r.base;
    return 0;
}
}  // namespace

std::string AsciiTag(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        char a = 0;
        if (c >= 'a' && c <= 'z') a = char(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) a = char(c);
        else a = BaseLetter(c);
        if (a == 0) {
            // A run of other characters gives one '_' and a leading run none: "St. João" becomes
            // "ST_JOAO".
            if (!out.empty() && out.back() != '_') out.push_back('_');
        } else {
            out.push_back(a);
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    // Empty when no character had an ASCII form; callers need their own fallback.
    return out;
}

}  // namespace Utf
