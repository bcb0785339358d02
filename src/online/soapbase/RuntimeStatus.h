// The SOAP runtime's status of a failed call in the lobby client's own
// numbering of errors (ErrorCode, the rows of ErrorCodeNames), which the
// menus and the login test by number.
#pragma once

namespace VRAN_SOAP {

struct RuntimeStatus {
    int code;
    const char* faultcode;    // null: the record takes the code's row
    const char* faultstring;
};

// Codes of the runtime without a counterpart come out as 1000 + status, a
// code without a row, so that their record is the unknown-fault one. An
// HTTP answer that is no SOAP envelope (200-299) is a version mismatch with
// that row's texts; another HTTP status keeps its number as a server-side
// "HTTP error". A fault the runtime reports in general terms becomes the
// client's or the server's fault by its fault code.
RuntimeStatus MapRuntimeStatus(int status, const char* faultcode, const char* faultstring);

}  // namespace VRAN_SOAP
