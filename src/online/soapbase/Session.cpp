/*
 * Does the bookkeeping around a lobby call on a gSOAP context. Begin selects the service's
 * namespace table, and PrepareCall puts the stored session id into the request header before the
 * stub runs. End, through FinishCall, takes the id back from the reply and turns the runtime's
 * status into m_Error; Finish then releases the call's memory. That order matters, because the
 * header and the fault texts are read from the context that Finish empties.
 */
#include "online/soapbase/Session.h"

#include "online/soapbase/RuntimeStatus.h"
#include "online/soapbase/SoapNet.h"

#include "envH.h"

#include <cstring>

namespace VRAN_SOAP {

SessionBase::SessionBase() { std::memset(m_SessionId, 0, sizeof m_SessionId); }

SessionBase::~SessionBase() = default;

void* SessionBase::Alloc(std::size_t size) {
    if (m_Soap == nullptr) return nullptr;
    void* block = soap_malloc(m_Soap, size);
    // EnsureHeader relies on the zeroes: a new header's SessionID must start as null.
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void SessionBase::Release(void* block) {
    if (m_Soap != nullptr && block != nullptr) soap_dealloc(m_Soap, block);
}

namespace {

// A header whose SessionID is a text (empty where there was none).
SOAP_ENV__Header* EnsureHeader(struct soap* soap, Allocator& allocator) {
    if (soap->header == nullptr) {
        auto* header = static_cast<SOAP_ENV__Header*>(allocator.Alloc(sizeof(SOAP_ENV__Header)));
        if (header == nullptr) return nullptr;
        soap->header = header;
    }
    // The callers compare with strcmp, so a null id becomes an empty text here; without memory for
    // it the header counts as missing.
    if (soap->header->SessionID == nullptr) soap->header->SessionID = allocator.StrDup("");
    return soap->header->SessionID != nullptr ? soap->header : nullptr;
}

// Whether the reply got as far as its Body (a response or a fault): only
// then does its header, or the lack of one, stand for the server's word.
bool ReachedBody(const struct soap* soap) {
    if (soap->error == SOAP_OK) return true;
    return soap->part == SOAP_IN_BODY || soap->part == SOAP_END_BODY || soap->part == SOAP_END_ENVELOPE;
}

}  // namespace

void SessionBase::PrepareCall() {
    if (m_Soap != nullptr) {
        if (SOAP_ENV__Header* header = EnsureHeader(m_Soap, *this)) {
            if (std::strcmp(header->SessionID, m_SessionId) != 0) {
                Release(header->SessionID);
                header->SessionID = StrDup(m_SessionId);
            }
        }
    }
    m_Error.reset();
}

void SessionBase::FinishCall() {
    if (m_Soap != nullptr && ReachedBody(m_Soap)) {
        // EnsureHeader gives an empty id where the reply had none, so such a reply clears the
        // stored one.
        if (SOAP_ENV__Header* header = EnsureHeader(m_Soap, *this)) {
            if (std::strcmp(header->SessionID, m_SessionId) != 0) {
                // At most 127 characters are kept; strncpy adds no terminator when the id fills
                // them, so the last byte is set by hand.
                std::strncpy(m_SessionId, header->SessionID, kSessionIdSize - 1);
                m_SessionId[kSessionIdSize - 1] = '\0';
            }
        }
    }
    RecordError();
}

void SessionBase::RecordSkippedCall(const char* text) { m_Error = MakeErrorRecord(20, nullptr, text, nullptr); }

void SessionBase::RecordError() {
    if (m_Soap == nullptr) {
        m_Error = MakeErrorRecord(kErrorOutOfMemory, nullptr, nullptr, nullptr);
        return;
    }
    if (m_Soap->error == SOAP_OK) {
        m_Error.reset();
        return;
    }
    // The runtime's texts count only where it made a fault; otherwise the
    // code's own row speaks.
    const char* faultcode = nullptr;
    const char* faultstring = nullptr;
    const char* detail = nullptr;
    if (m_Soap->fault != nullptr) {
        faultcode = *soap_faultcode(m_Soap);
        faultstring = *soap_faultstring(m_Soap);
        detail = *soap_faultdetail(m_Soap);
    }
    const RuntimeStatus mapped = MapRuntimeStatus(m_Soap->error, faultcode, faultstring);
    // The detail belongs to the runtime's fault texts and is dropped when the record takes its
    // code's row instead.
    m_Error = MakeErrorRecord(mapped.code, mapped.faultcode, mapped.faultstring,
                              mapped.faultcode != nullptr ? detail : nullptr);
}

Fault SessionBase::GetFault() const { return m_Error != nullptr ? *m_Error : Fault(); }

Exception SessionBase::GetException() const { return Exception(GetFault()); }

bool SessionBase::IsException() const {
    // Both tests are needed: the record must name a server fault and carry one of the three
    // numbers below. A record with another number is an error but no exception.
    if (m_Error == nullptr || !m_Error->IsServerFault()) return false;
    const std::int64_t code = m_Error->GetCode();
    return code == kErrorClientFault || code == kErrorServerFault || code == kErrorFault;
}

// ------------------------------------------------------------------ Session
namespace {
// The settings' defaults, until they are loaded.
constexpr int kTimeoutSeconds = 10;
constexpr int kTransferSeconds = 30;
}  // namespace

// gLobbySession is built with the lobby's other long-lived objects
// (online/session/OutgameStaticInit.cpp).

Session::Session() { Open(kTimeoutSeconds, kTransferSeconds); }

Session::Session(int timeoutSeconds, int transferSeconds) { Open(timeoutSeconds, transferSeconds); }

void Session::Open(int timeoutSeconds, int transferSeconds) {
    m_Own = soap_new2(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
    // Without a context m_Soap stays null, and Begin turns each call away with an out-of-memory
    // record.
    if (m_Own == nullptr) return;
    const ReplyLimits limits;
    // ParseHeader in SoapNet.cpp also measures Content-Length against this value, so 1048577 is
    // refused before the body is read.
    m_Own->recv_maxlength = limits.maxReplyBytes;
    m_Own->maxlength = limits.maxTextBytes;
    m_Own->maxlevel = limits.maxNesting;
    m_Own->maxoccurs = limits.maxListItems;
    SetSoap(m_Own);
    SetTimeouts(timeoutSeconds, transferSeconds);
}

void Session::SetTimeouts(int timeoutSeconds, int transferSeconds) {
    if (m_Own == nullptr) return;
    m_Own->recv_timeout = timeoutSeconds;
    m_Own->send_timeout = timeoutSeconds;
    m_Own->connect_timeout = timeoutSeconds;
    // The three time-outs above bound single waits; transferSeconds runs from the finished connect
    // to the end of the reply. Calling this again only replaces the limits in the hooks already
    // installed.
    TransferLimits transfer;
    transfer.transferSeconds = transferSeconds;
    transfer.maxNesting = static_cast<int>(ReplyLimits().maxNesting);
    InstallSoapNetHooks(m_Own, transfer);
}

Session::~Session() {
    if (m_Own != nullptr) {
        // From the inside out: the C++ objects, the other call memory, the context's contents with
        // its plugins, then the context itself.
        soap_destroy(m_Own);
        soap_end(m_Own);
        soap_done(m_Own);
        soap_free(m_Own);
    }
}

// ------------------------------------------------------------------- Client
Client::Client(const char* endpoint, Session* session, Logger* logger)
    : m_Session(session), m_Logger(logger), m_Endpoint(endpoint != nullptr ? endpoint : "") {}

Client::~Client() {
    // Session and logger are borrowed unless the flag beside them is 1; both flags start at 0.
    if (m_OwnsSession == 1 && m_Session != nullptr) delete m_Session;
    if (m_OwnsLogger == 1 && m_Logger != nullptr) delete m_Logger;
}

bool Client::Begin(const Namespace* table, const char* method) {
    struct soap* soap = m_Session->GetSoap();
    // Clients can share one context, so the table of the previous service may still be set.
    if (soap != nullptr) soap_set_namespaces(soap, table);
    if (m_Logger != nullptr) m_Logger->Write(Logger::INFO, "[request]", method);
    if (soap == nullptr) {
        m_Session->RecordError();
        if (m_Logger != nullptr) m_Logger->WriteError(*m_Session, std::string(method) + " [fault]");
        RaiseError();
        return false;
    }
    return true;
}

bool Client::End(const char* method, int /*status*/) {
    m_Session->FinishCall();
    if (!m_Session->HasError()) return true;
    if (m_Logger != nullptr)
        m_Logger->WriteError(*m_Session, std::string(method) + (IsException() ? " [exception]" : " [fault]"));
    RaiseError();
    return false;
}

void Client::Finish() {
    // The fault and its detail are C++ objects of the context, which only
    // soap_destroy deletes; soap_end then releases the rest of the call.
    if (struct soap* soap = m_Session->GetSoap()) {
        soap_destroy(soap);
        soap_end(soap);
    }
}

}  // namespace VRAN_SOAP

// ------------------------------------------------------------------ Logger
void VRAN_SOAP::Logger::WriteError(const SessionBase& session, const std::string& tag) {
    if (!Admits(WARN) || !session.HasError()) return;
    // From Client the tag's last word is [fault] or [exception], so the mask does not apply.
    WriteValue(WARN, session.GetFault(), tag);
}

#if !defined(__SANITIZE_ADDRESS__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__; this macro
// lets the one test below cover both.
#define VRAN_SOAP_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VRAN_SOAP_ADDRESS_SANITIZER)
// The runtime copies a reply's element id onto itself when it enters it
// (strncpy with the same source and target): harmless, and not ours to fix.
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_fun:soap_id_enter\n"; }
#endif
