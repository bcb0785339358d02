/*
 * Builds, classifies and prints the records of failed lobby calls. MakeErrorRecord fills a Fault
 * from the runtime's code and texts, falling back on the ErrorCodeNames table when there is no
 * fault code, and the Is... tests then sort the record by its code. An Exception is made from a
 * Fault's string and detail, and HasFaultName recognises it by the start of its message. Both
 * types print and read the same brace-and-comma text form, and what() returns that form from a
 * buffer inside the object.
 */
#include "online/soapbase/Fault.h"

#include <cstring>
#include <istream>
#include <ostream>
#include <sstream>

namespace VRAN_SOAP {

// The number of rows must stay equal to kErrorCodeNameCount. Code -1 stands last, so a code is not
// an index into the table; use FindErrorCodeName.
const ErrorCodeName ErrorCodeNames[kErrorCodeNameCount] = {
    {0, "SOAP_OK", "No error", nullptr},
    {1, "SOAP_CLI_FAULT", "The service returned a client fault (SOAP 1.2 Sender fault)", nullptr},
    {2, "SOAP_SVR_FAULT", "The service returned a server fault (SOAP 1.2 Receiver fault)", nullptr},
    {3, "SOAP_TAG_MISMATCH", "An XML element didn't correspond to anything expected", nullptr},
    {4, "SOAP_TYPE_MISMATCH", "An XML schema type mismatch", nullptr},
    {5, "SOAP_SYNTAX_ERROR", "An XML syntax error occurred on the input", nullptr},
    {6, "SOAP_NO_TAG", "Begin of an element expected, but not found", nullptr},
    {7, "SOAP_IOB", "Array index out of bounds", nullptr},
    {8, "SOAP_MUSTUNDERSTAND", "An element needs to be ignored that need to be understood", nullptr},
    {9, "SOAP_NAMESPACE", "Namespace name mismatch (validation error)", nullptr},
    {10, "SOAP_OBJ_MISMATCH", "Mismatch in the size and/or shape of an object", nullptr},
    {11, "SOAP_FATAL_ERROR", "Internal error", nullptr},
    {12, "SOAP_FAULT", "An exception raised by the service", nullptr},
    {13, "SOAP_NO_METHOD", "Skeleton error: the skeleton cannot serve the method", nullptr},
    {14, "SOAP_GET_METHOD", "Unsupported HTTP GET", nullptr},
    {15, "SOAP_EOM", "Out of memory", nullptr},
    {16, "SOAP_NULL", "An element was null, while it is not supposed to be null", nullptr},
    {17, "SOAP_MULTI_ID", "Multiple occurrences of the same element ID on the input", nullptr},
    {18, "SOAP_MISSING_ID", "Element ID missing for an HREF on the input", nullptr},
    {19, "SOAP_HREF", "Reference to object is incompatible with the object refered to", nullptr},
    {20, "SOAP_TCP_ERROR", "A TCP connection error occured", nullptr},
    {21, "SOAP_HTTP_ERROR", "An HTTP error occured", nullptr},
    {22, "SOAP_SSL_ERROR", "An SSL error occured", nullptr},
    {23, "SOAP_ZLIB_ERROR", "A Zlib error occured", nullptr},
    {24, "SOAP_DIME_ERROR", "DIME parsing error", nullptr},
    {25, "SOAP_EOD", "End of DIME error", nullptr},
    {26, "SOAP_VERSIONMISMATCH", "SOAP version mismatch or no SOAP message", nullptr},
    {27, "SOAP_DIME_MISMATCH", "DIME version mismatch", nullptr},
    {28, "SOAP_PLUGIN_ERROR", "Failed to register plugin", nullptr},
    {29, "SOAP_DATAENCODINGUNKNOWN", "SOAP 1.2 DataEncodingUnknown fault", nullptr},
    {-1, "SOAP_EOF", "Unexpected end of file, no input, or timeout while receiving data", nullptr},
};

const ErrorCodeName* FindErrorCodeName(std::int64_t code) {
    for (const ErrorCodeName& row : ErrorCodeNames) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

namespace {

// A text form into a buffer, without letting an exception out of what().
const char* TextInto(const Value& value, std::string& buffer) noexcept {
    // what() is noexcept, so an exception escaping from here would end the program. If the text
    // cannot be built, the result is an empty string.
    try {
        value.ToText(buffer);
    } catch (...) {
        buffer.clear();
    }
    return buffer.c_str();
}

}  // namespace

// ---------------------------------------------------------------- Fault

Fault::Fault() = default;

Fault::Fault(std::int64_t code_, const char* faultcode_, const char* faultstring_, const char* detail_)
    : code(code_), faultcode(faultcode_), faultstring(faultstring_), detail(detail_) {}

// m_What is not copied: the copy starts with an empty buffer and builds its own text at its first
// what().
Fault::Fault(const Fault& other)
    : Value(other),
      std::exception(other),
      code(other.code),
      faultcode(other.faultcode),
      faultstring(other.faultstring),
      detail(other.detail) {}

// The buffer keeps its old text until the next what() rebuilds it from the new values.
Fault& Fault::operator=(const Fault& other) {
    code = other.code;
    faultcode = other.faultcode;
    faultstring = other.faultstring;
    detail = other.detail;
    return *this;
}

Fault::~Fault() = default;

// Read expects this same order of braces and commas, so the two must change together.
void Fault::Print(std::ostream& out) const {
    out << "{ ";
    TextForm::PrintInteger(out, code);
    out << ", ";
    faultcode.Print(out);
    out << ", ";
    faultstring.Print(out);
    out << ", ";
    detail.Print(out);
    out << " }";
}

// Parses into locals and stores them only after the closing brace, so text that breaks off early,
// such as one with no detail, leaves the fault as it was.
void Fault::Read(std::istream& in) {
    std::int64_t c = 0;
    String fc;
    String fs;
    String d;
    if (!TextForm::Expect(in, '{') || !TextForm::ReadInteger(in, c) || !TextForm::Expect(in, ',')) return;
    fc.Read(in);
    if (!TextForm::Expect(in, ',')) return;
    fs.Read(in);
    if (!TextForm::Expect(in, ',')) return;
    d.Read(in);
    if (!TextForm::Expect(in, '}')) return;
    code = c;
    faultcode = fc;
    faultstring = fs;
    detail = d;
}

void Fault::Clear() {
    code = 0;
    faultcode.Clear();
    faultstring.Clear();
    detail.Clear();
}

const char* Fault::what() const noexcept { return TextInto(*this, m_What); }

// Anything but the two client-side codes counts as a server fault, including an empty fault code
// and the table's own names such as "SOAP_TCP_ERROR".
bool Fault::IsServerFault() const {
    return faultcode.Text() != "SOAP-ENV:Sender" && faultcode.Text() != "SOAP-ENV:Client";
}

bool Fault::IsConnectionError() const { return code == kErrorTcp; }

bool Fault::IsTimeout() const {
    // All three conditions are needed. Code 20 with "SOAP-ENV:Client" and a string starting with
    // "Timeout" passes; a record whose fault code came from the table has "SOAP_TCP_ERROR" there,
    // counts as a server fault and is only a connection error.
    return code == kErrorTcp && !IsServerFault() && faultstring.Text().compare(0, 7, "Timeout") == 0;
}

bool Fault::IsEndOfFile() const { return code == kErrorEof; }

bool Fault::IsHttpError() const { return code == kErrorHttp; }

bool Fault::IsSslError() const { return code == kErrorSsl; }

bool Fault::IsDimeError() const {
    // Code 26 lies between these codes but is the SOAP version mismatch, so a range test would be
    // wrong here.
    return code == kErrorDime || code == kErrorEndOfDime || code == kErrorDimeMismatch;
}

// ------------------------------------------------------------ Exception

Exception::Exception() = default;

// The numeric code and the fault code are not carried over; from here on the message alone
// identifies the exception.
Exception::Exception(const Fault& fault) : message(fault.GetFaultString()), detail(fault.GetDetail()) {}

Exception::Exception(const Exception& other)
    : Value(other), std::exception(other), message(other.message), detail(other.detail) {}

Exception& Exception::operator=(const Exception& other) {
    message = other.message;
    detail = other.detail;
    return *this;
}

Exception::~Exception() = default;

void Exception::Print(std::ostream& out) const {
    out << "{ ";
    message.Print(out);
    out << ", ";
    detail.Print(out);
    out << " }";
}

// As in Fault::Read, the members change only when the whole form has been read.
void Exception::Read(std::istream& in) {
    String m;
    String d;
    if (!TextForm::Expect(in, '{')) return;
    m.Read(in);
    if (!TextForm::Expect(in, ',')) return;
    d.Read(in);
    if (!TextForm::Expect(in, '}')) return;
    message = m;
    detail = d;
}

void Exception::Clear() {
    message.Clear();
    detail.Clear();
}

const char* Exception::what() const noexcept { return TextInto(*this, m_What); }

bool HasFaultName(const Exception& exception, const std::string& name) {
    const GameString& text = exception.GetMessage().Text();
    // Text after the name is allowed, so a message with a longer name that begins with the same
    // characters matches too, and an empty name matches every message.
    return text.size() >= name.size() && text.compare(0, name.size(), name.c_str(), name.size()) == 0;
}

// ------------------------------------------------------------ recording

std::unique_ptr<Fault> MakeErrorRecord(std::int64_t code, const char* faultcode, const char* faultstring,
                                       const char* detail) {
    // Declared at function level because faultstring may point into it until the Fault is built at
    // the end.
    std::string unknownString;
    // Code 20 without a fault code becomes "SOAP_TCP_ERROR" with "A TCP connection error occured".
    // When a fault code is given, the table is not consulted and the caller's texts stand.
    if (faultcode == nullptr) {
        if (const ErrorCodeName* row = FindErrorCodeName(code)) {
            faultcode = row->name;
            faultstring = row->text;
            detail = row->detail;
        } else {
            // A code without a row leaves the caller's detail in place, unlike the table case,
            // which overwrites it.
            std::ostringstream text;
            text << "Unknown SOAP fault (!) Error code: " << static_cast<long long>(code)
                 << ", please revise the VRAN SOAP fault table";
            unknownString = text.str();
            faultcode = "Unknow Fault";
            faultstring = unknownString.c_str();
        }
    }
    // The table's rows have a null detail, so records filled from it end up with this text.
    if (detail == nullptr) detail = "No detailed message";
    return std::make_unique<Fault>(code, faultcode, faultstring, detail);
}

}  // namespace VRAN_SOAP
