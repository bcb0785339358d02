// The lobby's SOAP session and the base of every service client. One
// runtime context, one stored session id and one error record serve all
// clients (gLobbySession); a client method returns the runtime's status and
// leaves the outcome here, to be asked with IsException, then HasError.
#pragma once

#include "online/soapbase/Allocator.h"
#include "online/soapbase/Fault.h"
#include "online/soapbase/Logger.h"

#include <memory>
#include <string>

struct soap;
struct Namespace;

namespace VRAN_SOAP {

class SessionBase : public Allocator {
public:
    static constexpr std::size_t kSessionIdSize = 128;

    SessionBase();
    ~SessionBase() override;

    // In the runtime context's memory, released by the end of the call.
    void* Alloc(std::size_t size) override;
    void Release(void* block) override;

    // Before a stub call: the request header carries the stored id, and the
    // last error record goes.
    void PrepareCall();
    // After a stub call: the stored id follows the reply's header (only once
    // the reply's Body was reached, so a reply cut short keeps it), and a
    // failed call leaves its error record.
    void FinishCall();
    // The error record of the call that just ended, from the runtime's
    // status and fault texts; with no context, out of memory.
    void RecordError();
    // A call that was not made: its error record is a connection fault
    // (the runtime's code 20) with the text, so no caller reads the outcome
    // of an earlier call.
    void RecordSkippedCall(const char* text);

    bool HasError() const { return m_Error != nullptr; }
    Fault GetFault() const;
    Exception GetException() const;
    // A fault the lobby server raised under one of its names.
    bool IsException() const;

    struct soap* GetSoap() const { return m_Soap; }
    void SetSoap(struct soap* soap) { m_Soap = soap; }
    const char* GetSessionId() const { return m_SessionId; }

protected:
    struct soap* m_Soap = nullptr;
    char m_SessionId[kSessionIdSize];
    std::unique_ptr<Fault> m_Error;
};

// Bounds on what one reply may make the runtime hold or do.
struct ReplyLimits {
    std::size_t maxReplyBytes = 1024 * 1024;
    long maxTextBytes = 64 * 1024;
    unsigned maxNesting = 64;
    std::size_t maxListItems = 100000;
};

class Session : public SessionBase {
public:
    // A context in UTF-8 text mode, the settings' time-outs (connect, send
    // and receive; the whole transfer) and the reply limits.
    Session();
    Session(int timeoutSeconds, int transferSeconds);
    ~Session() override;

    // Time-outs after the settings were loaded.
    void SetTimeouts(int timeoutSeconds, int transferSeconds);

private:
    void Open(int timeoutSeconds, int transferSeconds);
    struct soap* m_Own = nullptr;
};

extern Session gLobbySession;

class Client {
public:
    Client(const char* endpoint, Session* session, Logger* logger);
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    virtual ~Client();
    virtual void Reserved() {}

    Session* GetSession() const { return m_Session; }
    Logger* GetLogger() const { return m_Logger; }
    const std::string& GetEndpoint() const { return m_Endpoint; }

    bool HasError() const { return m_Session->HasError(); }
    bool IsException() const { return m_Session->IsException(); }
    Fault GetFault() const { return m_Session->GetFault(); }
    Exception GetException() const { return m_Session->GetException(); }
    void RaiseError() {}

protected:
    // The steps every method takes around its stub: Begin installs the
    // service's table and logs the request (false: no runtime context, the
    // error is recorded and logged); End takes over the outcome and logs
    // a failure. End's caller then copies the outputs and calls Finish.
    bool Begin(const Namespace* table, const char* method);
    bool End(const char* method, int status);
    void Finish();
    bool Debug() const { return m_Logger != nullptr && m_Logger->Admits(Logger::DEBUG); }

    std::int32_t m_OwnsSession = 0;
    Session* m_Session;
    std::int32_t m_OwnsLogger = 0;
    Logger* m_Logger;
    std::string m_Endpoint;
};

}  // namespace VRAN_SOAP
