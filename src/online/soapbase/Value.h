// The lobby client's program-side values. Each owns its data, prints itself
// as text for the log, reads itself back from that text, clears itself and
// converts itself into the generated SOAP record when a request is built.
//
// Text forms: a String is single-quoted with a backslash before every quote
// and backslash ('O\'Neil\\'); whole numbers are decimal; lists and records
// are braces around their items. Reading never throws: a text that does not
// match leaves the value as it was and the stream in its fail state.
#pragma once

#include "foundation/PathString.h"
#include "online/soapbase/Allocator.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace VRAN_SOAP {

class Value {
public:
    virtual ~Value();
    virtual void Print(std::ostream& out) const = 0;
    virtual void Read(std::istream& in) = 0;
    // The text form, through a string stream and Print.
    virtual void ToText(std::string& text) const;
    // Reads the value from text through a string stream and Read; false
    // when the text did not read (the value is then unchanged).
    virtual bool FromText(const std::string& text);
    // Back to the empty value; nothing for the root.
    virtual void Clear();

protected:
    Value() = default;
    Value(const Value&) = default;
    Value& operator=(const Value&) = default;
};

// A value whose runtime-side form is a Soap: its texts and arrays are
// allocated through the allocator (in a call, the session, so that the end
// of the call releases them).
template <class Soap>
class SoapValue : public Value {
public:
    using SoapForm = Soap;
    virtual Soap ToSoap(Allocator& allocator) const = 0;

protected:
    SoapValue() = default;
    SoapValue(const SoapValue&) = default;
    SoapValue& operator=(const SoapValue&) = default;
};

std::ostream& operator<<(std::ostream& out, const Value& value);
std::istream& operator>>(std::istream& in, Value& value);
// The text form (what the log writes).
std::string ToString(const Value& value);

class String : public SoapValue<char*> {
public:
    String() = default;
    // A copy of text; null gives the empty String.
    String(const char* text);  // NOLINT: a runtime text converts
    String(const std::string& text);  // NOLINT
    String(const String&) = default;
    String& operator=(const String&) = default;
    ~String() override;

    const GameString& Text() const { return m_Text; }
    const char* c_str() const { return m_Text.c_str(); }
    bool empty() const { return m_Text.empty(); }
    std::size_t size() const { return m_Text.size(); }

    void Print(std::ostream& out) const override;
    void Read(std::istream& in) override;
    void Clear() override;
    // A zero-terminated copy made with the allocator's StrDup.
    char* ToSoap(Allocator& allocator) const override;

    friend bool operator==(const String& a, const String& b) { return a.m_Text == b.m_Text; }

private:
    GameString m_Text;
};

// The text steps that the values' readers share.
namespace TextForm {
// Skips white space and reads one character; when it is another one (or
// the stream ends) the stream's fail state is set. False once the stream
// is in a fail or bad state.
bool Expect(std::istream& in, char c);
// An optionally signed decimal number after white space; number is changed
// only when one was read.
bool ReadInteger(std::istream& in, std::int64_t& number);
// A truth value: a decimal number, any value other than 0 meaning true.
bool ReadBool(std::istream& in, bool& value);
void PrintInteger(std::ostream& out, std::int64_t number);
}  // namespace TextForm

}  // namespace VRAN_SOAP
