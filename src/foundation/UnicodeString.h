// The 16-bit string of shown text: a pointer to its code units and an info
// word (length in bits 0-15, owns-buffer flag in bit 16, capacity in bits
// 17-31). This first version holds what the game data uses: building from
// 16-bit and 8-bit text, appending, and the small 16-bit string helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Number of 16-bit units before the terminating 0.
inline int unilen(const unsigned short* s) {
    int n = 0;
    while (s && s[n]) ++n;
    return n;
}
// True when every unit of the zero-terminated string is below 256.
inline bool uniislatin1(const unsigned short* s) {
    for (; s && *s; ++s)
        if (*s > 255) return false;
    return true;
}
// Lower case of one character (ASCII and Latin-1 capitals).
inline unsigned short unitolower(unsigned short c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xc0 && c <= 0xde && c != 0xd7)) return static_cast<unsigned short>(c + 32);
    return c;
}
// Upper case of one character (ASCII and Latin-1 small letters).
inline unsigned short unitoupper(unsigned short c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xe0 && c <= 0xfe && c != 0xf7)) return static_cast<unsigned short>(c - 32);
    return c;
}
// Compares at most count characters; with ignoreCase the characters below
// 256 are folded to lower case first. The difference of the first unequal
// pair, 0 when equal.
inline int unicmp(const unsigned short* a, const unsigned short* b, int count, bool ignoreCase) {
    for (int i = 0; i < count; ++i) {
        unsigned short ca = a[i], cb = b[i];
        if (ignoreCase) {
            if (ca < 256) ca = unitolower(ca);
            if (cb < 256) cb = unitolower(cb);
        }
        if (ca != cb) return int(ca) - int(cb);
        if (ca == 0) return 0;
    }
    return 0;
}

class UnicodeString {
public:
    UnicodeString() = default;
    explicit UnicodeString(const unsigned short* text) { BuildFromUnicodeString(text); }
    UnicodeString(const UnicodeString& o) { Assign(o.m_pText, o.GetLength()); }
    UnicodeString& operator=(const UnicodeString& o) {
        if (this != &o) Assign(o.m_pText, o.GetLength());
        return *this;
    }
    ~UnicodeString() { Release(); }

    int GetLength() const { return int(m_Info & 0xffff); }
    // The characters, zero-terminated (an empty string gives "").
    const unsigned short* GetBuffer() const {
        static const unsigned short kEmpty = 0;
        return m_pText ? m_pText : &kEmpty;
    }

    void BuildFromUnicodeString(const unsigned short* text) { Assign(text, unilen(text)); }
    // Each byte becomes one 16-bit character.
    void BuildFromAsciiString(const char* text) {
        Clear();
        AppendAscii(text);
    }
    void Clear() { Assign(nullptr, 0); }
    void Append(const UnicodeString& o) { AppendUnits(o.GetBuffer(), o.GetLength()); }
    void AppendAscii(const char* text) {
        for (; text && *text; ++text) {
            unsigned short c = static_cast<unsigned char>(*text);
            AppendUnits(&c, 1);
        }
    }
    void AppendChar(unsigned short c) { AppendUnits(&c, 1); }
    void Truncate(int length) {
        if (length < GetLength() && length >= 0) {
            m_pText[length] = 0;
            m_Info = (m_Info & ~0xffffu) | unsigned(length);
        }
    }
    // Replaces every occurrence of the 8-bit text tag by replacement.
    void ReplaceAllInstances(const char* tag, const UnicodeString& replacement) {
        const int tagLength = tag ? int(std::strlen(tag)) : 0;
        if (tagLength == 0) return;
        UnicodeString result;
        const unsigned short* text = GetBuffer();
        const int length = GetLength();
        for (int i = 0; i < length;) {
            int j = 0;
            while (j < tagLength && i + j < length && text[i + j] == static_cast<unsigned char>(tag[j])) ++j;
            if (j == tagLength) {
                result.Append(replacement);
                i += tagLength;
            } else {
                result.AppendChar(text[i++]);
            }
        }
        *this = result;
    }
    bool operator==(const UnicodeString& o) const {
        return GetLength() == o.GetLength() &&
               std::memcmp(GetBuffer(), o.GetBuffer(), std::size_t(GetLength()) * sizeof(unsigned short)) == 0;
    }

private:
    static constexpr unsigned kOwns = 1u << 16;
    int Capacity() const { return int(m_Info >> 17); }
    void Release() {
        if (m_Info & kOwns) delete[] m_pText;
        m_pText = nullptr;
        m_Info = 0;
    }
    void Reserve(int length) {
        if (m_pText && length < Capacity()) return;
        int capacity = length + 16;
        unsigned short* text = new unsigned short[std::size_t(capacity)];
        int old = GetLength();
        if (m_pText) std::memcpy(text, m_pText, std::size_t(old) * sizeof(unsigned short));
        text[old] = 0;
        if (m_Info & kOwns) delete[] m_pText;
        m_pText = text;
        m_Info = unsigned(old) | kOwns | (unsigned(capacity) << 17);
    }
    void Assign(const unsigned short* text, int length) {
        if (text == m_pText && text) return;
        if (m_pText) {
            m_pText[0] = 0;
            m_Info &= ~0xffffu;
        }
        AppendUnits(text, length);
    }
    void AppendUnits(const unsigned short* text, int count) {
        int length = GetLength();
        Reserve(length + count);
        for (int i = 0; i < count; ++i) m_pText[length + i] = text[i];
        m_pText[length + count] = 0;
        m_Info = (m_Info & ~0xffffu) | unsigned(length + count);
    }

    unsigned short* m_pText = nullptr;
    std::uint32_t m_Info = 0;
};
