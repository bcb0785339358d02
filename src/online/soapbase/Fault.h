// The outcome of a failed lobby call: the error record (Fault) that the
// session keeps, and the server exception (Exception) made from it when the
// lobby server raised one of its named faults ("VRAN::KOBLogin::NoSuchUser").
// Both are values: their text form is what the log writes and what what()
// returns.
#pragma once

#include "online/soapbase/Value.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace VRAN_SOAP {

// The runtime's error codes in the numbering the lobby client uses (the
// runtime's own numbers are mapped onto these, MapRuntimeStatus).
enum ErrorCode : int {
    kErrorEof = -1,
    kErrorOk = 0,
    kErrorClientFault = 1,
    kErrorServerFault = 2,
    kErrorTypeMismatch = 4,
    kErrorSyntax = 5,
    kErrorObjectMismatch = 10,
    kErrorFault = 12,
    kErrorGetMethod = 14,
    kErrorOutOfMemory = 15,
    kErrorNull = 16,
    kErrorMultiId = 17,
    kErrorMissingId = 18,
    kErrorHref = 19,
    kErrorTcp = 20,
    kErrorHttp = 21,
    kErrorSsl = 22,
    kErrorZlib = 23,
    kErrorDime = 24,
    kErrorEndOfDime = 25,
    kErrorVersionMismatch = 26,
    kErrorDimeMismatch = 27,
    kErrorPlugin = 28,
    kErrorDataEncodingUnknown = 29,
};

struct ErrorCodeName {
    std::int32_t code;
    const char* name;
    const char* text;
    const char* detail;  // null in every row
};

inline constexpr int kErrorCodeNameCount = 31;
// Searched from the first row.
extern const ErrorCodeName ErrorCodeNames[kErrorCodeNameCount];
// The row of code, or null.
const ErrorCodeName* FindErrorCodeName(std::int64_t code);

class Fault : public Value, public std::exception {
public:
    Fault();
    // Null texts are empty.
    Fault(std::int64_t code, const char* faultcode, const char* faultstring, const char* detail);
    Fault(const Fault& other);
    Fault& operator=(const Fault& other);
    ~Fault() override;

    std::int64_t GetCode() const { return code; }
    const String& GetFaultCode() const { return faultcode; }
    const String& GetFaultString() const { return faultstring; }
    const String& GetDetail() const { return detail; }

    // { code, 'faultcode', 'faultstring', 'detail' }
    void Print(std::ostream& out) const override;
    void Read(std::istream& in) override;
    void Clear() override;
    // The text form, in this object's own buffer: valid until the next
    // what() on this object, a change of it, or its end.
    const char* what() const noexcept override;

    // The fault code is neither "SOAP-ENV:Sender" nor "SOAP-ENV:Client".
    bool IsServerFault() const;
    bool IsConnectionError() const;  // code 20
    // A connection error the client side reported as "Timeout...".
    bool IsTimeout() const;
    bool IsEndOfFile() const;  // code -1
    bool IsHttpError() const;  // 21
    bool IsSslError() const;   // 22
    bool IsDimeError() const;  // 24, 25, 27

    friend bool operator==(const Fault& a, const Fault& b) {
        return a.code == b.code && a.faultcode == b.faultcode && a.faultstring == b.faultstring &&
               a.detail == b.detail;
    }

private:
    std::int64_t code = 0;
    String faultcode;
    String faultstring;
    String detail;
    mutable std::string m_What;
};

class Exception : public Value, public std::exception {
public:
    Exception();
    // The fault's string becomes the message; its detail is kept.
    explicit Exception(const Fault& fault);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override;

    const String& GetMessage() const { return message; }
    const String& GetDetail() const { return detail; }

    // { 'message', 'detail' }
    void Print(std::ostream& out) const override;
    void Read(std::istream& in) override;
    void Clear() override;
    const char* what() const noexcept override;

    friend bool operator==(const Exception& a, const Exception& b) {
        return a.message == b.message && a.detail == b.detail;
    }

private:
    String message;
    String detail;
    mutable std::string m_What;
};

// Whether the exception's message begins with name (exact case): the test
// behind each service's fault-name tests (KOBLogin::IsNoSuchUser).
bool HasFaultName(const Exception& exception, const std::string& name);

// The error record of a failed call from the runtime's code and texts. With
// no fault code the code's row gives the fault code and string (the
// runtime's string and detail are not used), or, for a code without a row,
// "Unknow Fault" and a string that names the code; a missing detail is
// "No detailed message".
std::unique_ptr<Fault> MakeErrorRecord(std::int64_t code, const char* faultcode, const char* faultstring,
                                       const char* detail);

}  // namespace VRAN_SOAP
