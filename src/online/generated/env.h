// The SOAP envelope's header and fault, shared by every lobby service. They
// are serialised once for all services (the env module); each service's own
// code is built without them (WITH_NOGLOBAL).

struct SOAP_ENV__Header
{
    char *SessionID;
};

// SOAP 1.2's fault code; SOAP 1.1 faults carry faultcode instead.
struct SOAP_ENV__Code
{
    _QName SOAP_ENV__Value;
    struct SOAP_ENV__Code *SOAP_ENV__Subcode;
};

struct SOAP_ENV__Detail
{
    _XML __any;
};

struct SOAP_ENV__Reason
{
    char *SOAP_ENV__Text;
};

struct SOAP_ENV__Fault
{
    _QName faultcode;
    char *faultstring;
    char *faultactor;
    struct SOAP_ENV__Detail *detail;
    struct SOAP_ENV__Code *SOAP_ENV__Code;
    struct SOAP_ENV__Reason *SOAP_ENV__Reason;
    char *SOAP_ENV__Node;
    char *SOAP_ENV__Role;
    struct SOAP_ENV__Detail *SOAP_ENV__Detail;
};
