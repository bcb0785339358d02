/*
 * Supplies the shared behaviour of the printable values and the String type built on it. Text
 * conversion goes through a string stream into the virtual Print and Read, so a derived value
 * needs only those two. Readers report failure through the stream's fail state, which the TextForm
 * helpers set and FromText turns into its result.
 */
#include "online/soapbase/Value.h"

#include <istream>
#include <ostream>
#include <sstream>

namespace VRAN_SOAP {

Value::~Value() = default;

void Value::ToText(std::string& text) const {
    std::ostringstream out;
    Print(out);
    text = out.str();
}

bool Value::FromText(const std::string& text) {
    std::istringstream in(text);
    Read(in);
    // Tests fail() because reading "42" to its end may set the end-of-file state, which is no
    // error.
    return !in.fail();
}

void Value::Clear() {}

std::ostream& operator<<(std::ostream& out, const Value& value) {
    value.Print(out);
    return out;
}

std::istream& operator>>(std::istream& in, Value& value) {
    value.Read(in);
    return in;
}

std::string ToString(const Value& value) {
    std::string text;
    value.ToText(text);
    return text;
}

String::String(const char* text) : m_Text(text != nullptr ? text : "") {}

String::String(const std::string& text) : m_Text(text.data(), text.size()) {}

String::~String() = default;

void String::Print(std::ostream& out) const {
    out.put('\'');
    for (char c : m_Text) {
        if (c == '\'' || c == '\\') out.put('\\');
        out.put(c);
    }
    out.put('\'');
}

void String::Read(std::istream& in) {
    if (!TextForm::Expect(in, '\'')) return;
    // Characters gather in a local text and are swapped in only at the closing quote, so a broken
    // text leaves m_Text alone.
    GameString text;
    std::istream::int_type c;
    while ((c = in.get()) != std::istream::traits_type::eof()) {
        // The character after a backslash is taken as it stands: 'O\'Neil' gives O'Neil, and the
        // escaped quote does not end the text.
        if (c == '\\') {
            c = in.get();
            if (c == std::istream::traits_type::eof()) break;
        } else if (c == '\'') {
            m_Text.swap(text);
            return;
        }
        text.push_back(static_cast<char>(c));
    }
    // The stream ended before the closing quote.
    in.setstate(std::ios::failbit);
}

void String::Clear() { m_Text.clear(); }

char* String::ToSoap(Allocator& allocator) const { return allocator.StrDup(m_Text.c_str()); }

namespace TextForm {

bool Expect(std::istream& in, char c) {
    if (!in) {
        in.setstate(std::ios::failbit);
        return false;
    }
    in >> std::ws;
    // A character that does not match is consumed, not put back.
    const std::istream::int_type got = in.get();
    if (got != std::istream::traits_type::to_int_type(c)) {
        // (A stream without a buffer is put in the bad state as well.)
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool ReadInteger(std::istream& in, std::int64_t& number) {
    if (!in) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // A failed extraction may still write here (0, or the limit on overflow), so number is set
    // only after the check.
    long long read = 0;
    std::ios::fmtflags flags = in.flags();
    // Forces decimal even if the caller left the stream in hexadecimal; the caller's flags return
    // before either exit.
    in.setf(std::ios::dec, std::ios::basefield);
    in >> read;
    in.flags(flags);
    if (in.fail()) return false;
    number = read;
    return true;
}

bool ReadBool(std::istream& in, bool& value) {
    std::int64_t number = 0;
    if (!ReadInteger(in, number)) return false;
    value = number != 0;
    return true;
}

void PrintInteger(std::ostream& out, std::int64_t number) { out << static_cast<long long>(number); }

}  // namespace TextForm

}  // namespace VRAN_SOAP
