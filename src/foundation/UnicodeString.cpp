/*
 * Builds, edits and searches 16-bit strings held as a pointer plus one packed word of length,
 * owner flag and capacity. Text comes in through the BuildFrom methods or through Append, which
 * hands over to AppendUnits; they write in place when the capacity is enough and otherwise set up
 * a new buffer. Replacement uses FindFrom to locate a tag and ReplaceAt to swap it, after WideTag
 * has widened the ASCII tag. Code that changes units must keep the terminator and the stored
 * length in step, since NewBuffer hands back unwritten memory with the length at 0.
 */
#include "foundation/UnicodeString.h"

#include "foundation/SmallBlockAllocator.h"

#include <cstdio>
#include <cstring>

// ------------------------------------------------------------ free helpers

int unilen(const unsigned short* s) {
    int n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Neither pointer is checked: dst needs room for unilen(src) + 1 units.
void unicpy(unsigned short* dst, const unsigned short* src) {
    int i = 0;
    for (; src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// Most capitals lie 32 below their small letter (233 becomes 201), but 154 and 158 lie 16 above
// theirs. The gaps in the ranges leave units such as 247, the division sign, unchanged.
unsigned short unitoupper(unsigned short c) {
    if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 239) || (c >= 241 && c <= 246) || (c >= 248 && c <= 253))
        return static_cast<unsigned short>(c - 32);
    if (c == 154) return 138;
    if (c == 158) return 142;
    return c;
}

unsigned short unitolower(unsigned short c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 207) || (c >= 209 && c <= 214) || (c >= 217 && c <= 221))
        return static_cast<unsigned short>(c + 32);
    return c;
}

// Accented small letters give a capital too: 233 is entry 41 of the table, 'E'. A plain 'e' is
// below 138 and stays 'e', so a caller that wants case ignored must apply unitoupper first.
unsigned short unibaseletter(unsigned short c) {
    if (c < 138) return c;
    if (c == 138 || c == 154) return 'S';
    if (c == 142 || c == 158) return 'Z';
    if (c < 192) return c;
    // 192-255 in order: the base letter of each Latin-1 letter, 0 for none.
    static const char kBase[64 + 1] =
        "AAAAAAACEEEEIIII"       // 192-207
        "\0NOOOOO\0OUUUUY\0\0"   // 208-223
        "AAAAAAACEEEEIIII"       // 224-239
        "\0NOOOOO\0OUUUUY\0\0";  // 240-255
    // Must come before the lookup: it keeps the index within the table's 64 letters.
    if (c > 255) return c;
    const char base = kBase[c - 192];
    return base ? static_cast<unsigned short>(base) : c;
}

int unicmp(const unsigned short* a, const unsigned short* b, unsigned short n, bool fold) {
    for (unsigned i = 0; i < n; ++i) {
        unsigned short ca = a[i], cb = b[i];
        if (ca == 0 && cb == 0) return 0;
        if (fold) {
            ca = unibaseletter(ca);
            cb = unibaseletter(cb);
        }
        // A string that ends first sets its 0 against a non-zero unit, so the loop leaves here
        // before reading past a terminator: "ab" against "abc" gives 0 - 99.
        if (ca != cb) return int(ca) - int(cb);
    }
    return 0;
}

int unicmpi(const unsigned short* a, const unsigned short* b, unsigned short n, bool fold) {
    // Without fold, case counts as well as accents.
    if (!fold) return unicmp(a, b, n, false);
    for (unsigned i = 0; i < n; ++i) {
        unsigned short ca = a[i], cb = b[i];
        if (ca == 0 && cb == 0) return 0;
        if (ca < 256 && cb < 256) {
            // Upper case comes before the base letter: 'e' becomes 'E', and 233 becomes 201 and
            // then 'E', so the two match.
            ca = unitoupper(ca);
            cb = unitoupper(cb);
        }
        ca = unibaseletter(ca);
        cb = unibaseletter(cb);
        if (ca != cb) return int(ca) - int(cb);
    }
    return 0;
}

// Null and empty texts give true.
bool uniislatin1(const unsigned short* s) {
    for (; s && *s; ++s)
        if (*s > 255) return false;
    return true;
}

// ------------------------------------------------------------ the buffer

namespace {

// The extra unit is for the terminator: capacity 5 takes 12 bytes. Allocation and release both
// derive the size here, so the capacity in m_Info must stay the one the buffer was allocated with.
std::size_t BufferBytes(int capacity) { return std::size_t(capacity + 1) * 2; }

}  // namespace

// The clamp keeps the capacity within its 15 bits. If the allocation fails, the string is left
// without a buffer.
UnicodeString::UnicodeString(int n) {
    if (n < 0) n = 0;
    if (n > kMaxLength) n = kMaxLength;
    if (unsigned short* text = NewBuffer(n)) text[0] = 0;
}

UnicodeString& UnicodeString::operator=(const UnicodeString& other) {
    if (this == &other) return *this;
    // The other may be a part of this string's own buffer only through a
    // borrowed copy; taking a copy first keeps that safe.
    if (other.m_pText && m_pText && other.m_pText >= m_pText && other.m_pText <= m_pText + GetCapacity()) {
        UnicodeString copy(other);
        return *this = copy;
    }
    // The buffer is kept, so Append allocates only when the other text does not fit.
    Erase(false);
    Append(other);
    return *this;
}

// Leaves m_pText and m_Info as they were, so the caller must replace both at once or the pointer
// dangles.
void UnicodeString::ReleaseBuffer() {
    if (m_pText && OwnsBuffer()) SmallBlockAllocator::OutlineFree(m_pText, BufferBytes(GetCapacity()));
}

// Allocates before releasing, so a failure returns null with the old text intact. On success the
// old text is gone and the new units are unset: the caller writes them and the terminator, then
// sets the length.
unsigned short* UnicodeString::NewBuffer(int capacity) {
    auto* text = static_cast<unsigned short*>(SmallBlockAllocator::Alloc(BufferBytes(capacity)));
    if (!text) return nullptr;
    ReleaseBuffer();
    m_pText = text;
    m_Info = kOwns | std::uint32_t(capacity) << 17;  // length 0
    return text;
}

void UnicodeString::Erase(bool release) {
    if (!m_pText) return;
    if (!release) {
        m_pText[0] = 0;
        SetLength(0);
        return;
    }
    ReleaseBuffer();
    m_pText = nullptr;
    // Length and capacity drop to 0; the owner flag keeps its value until the next buffer is set.
    m_Info &= kOwns;
}

// Reallocates only to grow. A string without a buffer that is asked for 0 units still has none
// afterwards.
void UnicodeString::EraseAndReserve(unsigned short n) {
    if (n > kMaxLength) n = kMaxLength;
    if (GetCapacity() < n) {
        if (unsigned short* text = NewBuffer(n)) text[0] = 0;
        return;
    }
    Erase(false);
}

UnicodeString& UnicodeString::Truncate(unsigned short n) {
    if (m_pText && n < GetLength()) {
        m_pText[n] = 0;
        SetLength(n);
    }
    return *this;
}

void UnicodeString::Attach(const unsigned short* units) {
    const int n = unilen(units);
    if (n > kMaxLength) {
        // A borrowed pointer is dropped first, so a failed allocation leaves an empty string; an
        // owned buffer is released by NewBuffer.
        if (!OwnsBuffer()) {
            m_pText = nullptr;
            m_Info = kOwns;
        }
        if (unsigned short* text = NewBuffer(kMaxLength)) {
            std::memcpy(text, units, std::size_t(kMaxLength) * 2);
            text[kMaxLength] = 0;
            SetLength(kMaxLength);
        }
        return;
    }
    // The units must not lie in this string's own buffer, which is freed here.
    ReleaseBuffer();
    // Units are only read through a borrowed buffer until the text is moved.
    m_pText = const_cast<unsigned short*>(units);
    // Three units give 0x60003: length 3, flag clear, capacity 3. Null gives an empty string with
    // the flag set.
    m_Info = units ? std::uint32_t(n) | std::uint32_t(n) << 17 : kOwns;
}

// ------------------------------------------------------------ filling

void UnicodeString::BuildFromAsciiString(const char* s) {
    if (!s) {
        SetLength(0);
        if (m_pText) m_pText[0] = 0;
        return;
    }
    std::size_t length = std::strlen(s);
    if (length > kMaxLength) length = kMaxLength;
    const int n = int(length);
    unsigned short* text = m_pText;
    if (!text || GetCapacity() < n) {
        text = NewBuffer(n);
        if (!text) return;
    }
    // The cast stops a signed char from being sign-extended: byte 233 stays 233 instead of
    // becoming 65513.
    for (int i = 0; i < n; ++i) text[i] = static_cast<unsigned char>(s[i]);
    text[n] = 0;
    SetLength(n);
}

void UnicodeString::BuildFromUnicodeString(const unsigned short* units) {
    if (!units) {
        BuildFromAsciiString(nullptr);
        return;
    }
    int n = unilen(units);
    if (n > kMaxLength) n = kMaxLength;
    if (units == m_pText) {
        // The string's own text: it is what it already holds.
        return;
    }
    unsigned short* text = m_pText;
    if (!text || GetCapacity() < n || !OwnsBuffer()) {
        // A copy of a text inside the old buffer survives the release.
        const bool inside = m_pText && units > m_pText && units <= m_pText + GetCapacity();
        if (inside) {
            UnicodeString copy(units);
            *this = copy;
            return;
        }
        text = NewBuffer(n);
        if (!text) return;
    }
    // The source may overlap this buffer: built from its own third unit, "abcde" becomes "cde".
    std::memmove(text, units, std::size_t(n) * 2);
    text[n] = 0;
    SetLength(n);
}

void UnicodeString::BuildFromNumber(int v) {
    // Enough for a 32-bit int: "-2147483648" takes 11 characters and a terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", v);
    Erase(false);
    Append(digits);
}

void UnicodeString::Append(const UnicodeString& other) {
    // A copy of a string without a buffer therefore has none either.
    if (!other.m_pText) return;
    AppendUnits(other.m_pText, static_cast<unsigned short>(other.GetLength()));
}

// Widens into a temporary block. Even "" reaches AppendUnits, which gives a string without a
// buffer one that holds just the terminator.
void UnicodeString::Append(const char* s) {
    if (!s) return;
    std::size_t n = std::strlen(s);
    if (n > kMaxLength) n = kMaxLength;
    auto* wide = static_cast<unsigned short*>(SmallBlockAllocator::Alloc((n + 1) * 2));
    if (!wide) return;
    for (std::size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(s[i]);
    wide[n] = 0;
    AppendUnits(wide, static_cast<unsigned short>(n));
    SmallBlockAllocator::OutlineFree(wide, (n + 1) * 2);
}

void UnicodeString::AppendUnits(const unsigned short* units, unsigned short n) {
    if (!units) return;
    const int length = GetLength();
    const int total = length + n;
    if (total > kMaxLength) return;
    if (m_pText && GetCapacity() >= total) {
        // The source's n units and its terminator (it may be this string).
        std::memmove(m_pText + length, units, std::size_t(n) * 2);
        m_pText[total] = 0;
        SetLength(total);
        return;
    }
    // Sized exactly to the result, so the next lengthening append allocates again; reserve first
    // when adding units one by one.
    auto* text = static_cast<unsigned short*>(SmallBlockAllocator::Alloc(BufferBytes(total)));
    if (!text) return;
    if (length) std::memcpy(text, m_pText, std::size_t(length) * 2);
    std::memcpy(text + length, units, std::size_t(n) * 2);
    text[total] = 0;
    // Released only after both copies, because units may point into the old buffer when a string
    // is appended to itself. NewBuffer would release it too early.
    ReleaseBuffer();
    m_pText = text;
    m_Info = kOwns | std::uint32_t(total) << 17 | std::uint32_t(total);
}

void UnicodeString::AppendChar(unsigned short c) {
    const unsigned short unit[2] = {c, 0};
    AppendUnits(unit, 1);
}

// ------------------------------------------------------------ reading

void UnicodeString::GetAsciiString(char* out) const {
    if (!m_pText) {
        out[0] = 0;
        return;
    }
    // out needs GetLength() + 1 bytes. Units above 255 lose their high byte: 0x0141 comes out as
    // 0x41.
    for (int i = 0; i <= GetLength(); ++i) out[i] = static_cast<char>(m_pText[i] & 0xFF);
}

// out needs (GetLength() + 1) x 2 bytes, so at least 2 for an empty text.
void UnicodeString::GetWholeString(char* out) const {
    if (!m_pText || GetLength() == 0) {
        out[0] = out[1] = 0;
        return;
    }
    std::memcpy(out, m_pText, std::size_t(GetLength() + 1) * 2);
}

UnicodeString UnicodeString::Left(unsigned short n) const {
    if (n >= GetLength()) return *this;
    UnicodeString result{int(n)};
    if (result.m_pText) {
        std::memcpy(result.m_pText, m_pText, std::size_t(n) * 2);
        result.m_pText[n] = 0;
        result.SetLength(n);
    }
    return result;
}

UnicodeString UnicodeString::Right(unsigned short n) const {
    if (n >= GetLength()) return *this;
    UnicodeString result;
    // Right(2) of "abcde" starts at unit 5 - 2 = 3 and gives "de".
    result.AppendUnits(m_pText + GetLength() - n, n);
    return result;
}

// ------------------------------------------------------------ searching

bool UnicodeString::Find(const UnicodeString& what, unsigned short& pos) const {
    return FindFrom(what.m_pText, static_cast<unsigned short>(what.GetLength()), pos);
}

// On a match pos holds its start; on failure it is unchanged. An empty search text that passes the
// length test matches without moving pos.
bool UnicodeString::FindFrom(const unsigned short* units, unsigned short n, unsigned short& pos) const {
    if (GetLength() < n) return false;
    if (n == 0 || !units) return true;
    if (!m_pText) return false;
    for (int at = pos; at + n <= GetLength(); ++at) {
        if (std::memcmp(m_pText + at, units, std::size_t(n) * 2) == 0) {
            pos = static_cast<unsigned short>(at);
            return true;
        }
    }
    return false;
}

bool UnicodeString::FindNewLineOrCarriageReturn(unsigned short& pos) const {
    // The caller's value is ignored. Without a match pos ends at the length.
    pos = 0;
    if (GetLength() == 0) return false;
    for (; pos < GetLength(); ++pos)
        if (m_pText[pos] == 10 || m_pText[pos] == 13) return true;
    return false;
}

bool UnicodeString::ReplaceAt(const unsigned short* tag, unsigned short t, const UnicodeString& with,
                              unsigned short& pos) {
    // FindFrom accepts an empty tag, so that case is turned away here.
    if (!FindFrom(tag, t, pos) || t == 0 || !tag) return false;
    const int w = with.GetLength();
    const int length = GetLength();
    const int total = length - t + w;
    // Refused with the text unchanged, though pos already stands on the match.
    if (total > kMaxLength) return false;
    const unsigned short* source = with.GetBuffer();
    if (GetCapacity() < total || !OwnsBuffer()) {
        // A borrowed text is never written: it moves into a buffer of its own.
        auto* text = static_cast<unsigned short*>(SmallBlockAllocator::Alloc(BufferBytes(total)));
        if (!text) return false;
        std::memcpy(text, m_pText, std::size_t(pos) * 2);
        std::memcpy(text + pos, source, std::size_t(w) * 2);
        // The + 1 carries the terminator along with the tail.
        std::memcpy(text + pos + w, m_pText + pos + t, std::size_t(length - pos - t + 1) * 2);
        ReleaseBuffer();
        m_pText = text;
        m_Info = kOwns | std::uint32_t(total) << 17;
    } else {
        if (&with == this) {
            UnicodeString copy(with);
            // Shifting the tail would alter the source, so a copy stands in; pos is already on the
            // match, and the search finds it again at once.
            return ReplaceAt(tag, t, copy, pos);
        }
        // The tail moves before the new text is written; with a tag of 2 and a replacement of 3,
        // writing first would destroy the tail's first unit.
        if (t != w) std::memmove(m_pText + pos + w, m_pText + pos + t, std::size_t(length - pos - t + 1) * 2);
        std::memcpy(m_pText + pos, source, std::size_t(w) * 2);
    }
    SetLength(total);
    return true;
}

namespace {

// The ASCII tag widened into a small block, released at the end of scope.
class WideTag {
public:
    // A null or empty tag and a failed allocation all leave Length() at 0, so callers need just
    // that one test.
    explicit WideTag(const char* tag) {
        std::size_t n = tag ? std::strlen(tag) : 0;
        if (n > UnicodeString::kMaxLength) n = UnicodeString::kMaxLength;
        m_Bytes = (n + 1) * 2;
        m_pUnits = static_cast<unsigned short*>(SmallBlockAllocator::Alloc(m_Bytes));
        if (!m_pUnits) return;
        for (std::size_t i = 0; i < n; ++i) m_pUnits[i] = static_cast<unsigned char>(tag[i]);
        m_pUnits[n] = 0;
        m_Length = static_cast<unsigned short>(n);
    }
    ~WideTag() { SmallBlockAllocator::OutlineFree(m_pUnits, m_Bytes); }
    WideTag(const WideTag&) = delete;
    WideTag& operator=(const WideTag&) = delete;
    const unsigned short* Units() const { return m_pUnits; }
    unsigned short Length() const { return m_Length; }

private:
    unsigned short* m_pUnits = nullptr;
    std::size_t m_Bytes = 0;
    unsigned short m_Length = 0;
};

}  // namespace

bool UnicodeString::Replace(const char* tag, const UnicodeString& with) {
    const WideTag wide(tag);
    unsigned short pos = 0;
    return wide.Length() && ReplaceAt(wide.Units(), wide.Length(), with, pos);
}

bool UnicodeString::ReplaceAllInstances(const char* tag, const UnicodeString& with) {
    const WideTag wide(tag);
    if (!wide.Length()) return false;
    // A replacement that is this string itself is copied once.
    const UnicodeString* source = &with;
    UnicodeString copy;
    if (&with == this) {
        copy = with;
        source = &copy;
    }
    unsigned short pos = 0;
    bool any = false;
    while (ReplaceAt(wide.Units(), wide.Length(), *source, pos)) {
        any = true;
        // Stepping over the inserted text makes the loop end even when it contains the tag: "aba"
        // with "a" replaced by "aa" becomes "aaba", then "aabaa", and stops at pos 5.
        pos = static_cast<unsigned short>(pos + source->GetLength());
    }
    return any;
}

// ------------------------------------------------------------ case, spaces

void UnicodeString::UpperCase() {
    for (int i = 0; i < GetLength(); ++i)
        if (m_pText[i] < 256) m_pText[i] = unitoupper(m_pText[i]);
}

void UnicodeString::LowerCase() {
    for (int i = 0; i < GetLength(); ++i)
        if (m_pText[i] < 256) m_pText[i] = unitolower(m_pText[i]);
}

void UnicodeString::StripSpaces() {
    if (!m_pText) return;
    // "ab" with two trailing spaces goes from length 4 to 2; a text of spaces alone keeps one.
    int length = GetLength();
    while (length > 1 && m_pText[length - 1] == 32) m_pText[--length] = 0;
    SetLength(length);
}

// Exact comparison, case and accents included. Equal lengths are required before memcmp, and
// GetBuffer makes an empty string without a buffer equal to one that has a buffer.
bool UnicodeString::operator==(const UnicodeString& other) const {
    return GetLength() == other.GetLength() &&
           std::memcmp(GetBuffer(), other.GetBuffer(), std::size_t(GetLength()) * 2) == 0;
}
