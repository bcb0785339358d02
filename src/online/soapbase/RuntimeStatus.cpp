/*
 * Translates the outcome of a runtime call into a code and two texts for the error record. HTTP
 * statuses are sorted out first, then general faults by the local part of their fault code, and
 * what remains goes through MapCode's table. The runtime's own fault texts are passed on except
 * for HTTP statuses, which bring fixed ones.
 */
#include "online/soapbase/RuntimeStatus.h"

#include "online/soapbase/Fault.h"

#include <stdsoap2.h>

#include <cstring>

namespace VRAN_SOAP {

namespace {

constexpr int kUnmappedBase = 1000;

// The part of a qualified fault code after its prefix ("SOAP-ENV:Server").
const char* LocalName(const char* faultcode) {
    // The last colon counts; a code without a prefix is used whole.
    const char* colon = std::strrchr(faultcode, ':');
    return colon != nullptr ? colon + 1 : faultcode;
}

// The runtime's code in our numbering, or kUnmappedBase + status.
int MapCode(int status) {
    switch (status) {
    case SOAP_EOF:
    case SOAP_OK:
    case SOAP_CLI_FAULT:
    case SOAP_SVR_FAULT:
    case SOAP_TAG_MISMATCH:
    case SOAP_TYPE:
    case SOAP_SYNTAX_ERROR:
    case SOAP_NO_TAG:
    case SOAP_IOB:
    case SOAP_MUSTUNDERSTAND:
    case SOAP_NAMESPACE:
    case SOAP_FATAL_ERROR:
    case SOAP_FAULT:
    case SOAP_NO_METHOD:
        return status;
    case SOAP_GET_METHOD:
    case SOAP_PUT_METHOD:
    case SOAP_PATCH_METHOD:
    case SOAP_DEL_METHOD:
    case SOAP_HTTP_METHOD:
        return kErrorGetMethod;
    case SOAP_EOM:
    case SOAP_MOE:
        return kErrorOutOfMemory;
    // ParseHeader in SoapNet.cpp answers a refused Content-Length with this status.
    case SOAP_HDR:
        return kErrorHttp;
    case SOAP_NULL:
        return kErrorNull;
    case SOAP_DUPLICATE_ID:
        return kErrorMultiId;
    case SOAP_MISSING_ID:
        return kErrorMissingId;
    case SOAP_HREF:
        return kErrorHref;
    case SOAP_UDP_ERROR:
    case SOAP_TCP_ERROR:
    case SOAP_FD_EXCEEDED:
        return kErrorTcp;
    case SOAP_HTTP_ERROR:
    case SOAP_NTLM_ERROR:
        return kErrorHttp;
    case SOAP_SSL_ERROR:
        return kErrorSsl;
    case SOAP_ZLIB_ERROR:
        return kErrorZlib;
    // MIME errors are counted with the DIME ones; only a DIME mismatch and the end of DIME keep
    // numbers of their own.
    case SOAP_DIME_ERROR:
    case SOAP_DIME_HREF:
    case SOAP_MIME_ERROR:
    case SOAP_MIME_HREF:
    case SOAP_MIME_END:
        return kErrorDime;
    case SOAP_DIME_MISMATCH:
        return kErrorDimeMismatch;
    case SOAP_DIME_END:
        return kErrorEndOfDime;
    case SOAP_VERSIONMISMATCH:
        return kErrorVersionMismatch;
    case SOAP_PLUGIN_ERROR:
        return kErrorPlugin;
    case SOAP_DATAENCODINGUNKNOWN:
        return kErrorDataEncodingUnknown;
    // The runtime's finer type and value errors.
    case SOAP_REQUIRED:
    case SOAP_PROHIBITED:
    case SOAP_PATTERN:
    case SOAP_FIXED:
    case SOAP_EMPTY:
    case SOAP_END_TAG:
        return kErrorTypeMismatch;
    // The bounds on what a reply may hold: occurrences, length, depth.
    case SOAP_OCCURS:
    case SOAP_LENGTH:
    case SOAP_LEVEL:
        return kErrorObjectMismatch;
    case SOAP_UTF_ERROR:
        return kErrorSyntax;
    default:
        return kUnmappedBase + status;
    }
}

}  // namespace

// The result borrows the two fault pointers, so it must be used before the context's memory is
// released.
RuntimeStatus MapRuntimeStatus(int status, const char* faultcode, const char* faultstring) {
    if (status >= 200 && status < 300) {
        // An HTTP answer whose body is no SOAP envelope.
        const ErrorCodeName* row = FindErrorCodeName(kErrorVersionMismatch);
        return {kErrorVersionMismatch, row->name, row->text};
    }
    // The 200s are gone by now: 404 comes out as {404, "SOAP-ENV:Server", "HTTP error"}, whatever
    // fault texts were passed.
    if (status >= 100 && status < 600) return {status, "SOAP-ENV:Server", "HTTP error"};
    if (status == SOAP_FAULT && faultcode != nullptr) {
        // SOAP 1.1 says Client and Server, SOAP 1.2 Sender and Receiver. "SOAP-ENV:Server" is cut
        // to Server and gives kErrorServerFault; another local name falls through to MapCode,
        // which returns SOAP_FAULT unchanged.
        const char* local = LocalName(faultcode);
        if (std::strcmp(local, "Server") == 0 || std::strcmp(local, "Receiver") == 0) {
            return {kErrorServerFault, faultcode, faultstring};
        }
        if (std::strcmp(local, "Client") == 0 || std::strcmp(local, "Sender") == 0) {
            return {kErrorClientFault, faultcode, faultstring};
        }
    }
    return {MapCode(status), faultcode, faultstring};
}

}  // namespace VRAN_SOAP
