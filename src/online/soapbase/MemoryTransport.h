// A runtime context's connection replaced by memory: the request is kept,
// the reply is handed over as if it had arrived. For replaying recorded
// lobby replies without a server.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct soap;

namespace VRAN_SOAP {

struct MemoryTransport {
    std::string request;           // every byte sent, appended
    const char* reply = nullptr;   // the bytes to receive
    std::size_t replySize = 0;
    std::size_t at = 0;            // received so far (reset at each connect)
    int connects = 0;
    // Called at each connect, before the reply is read: may set the reply
    // of this call (a test's replies in turn, a clock moved on).
    std::function<void(MemoryTransport&)> onConnect;
};

// Routes the context's open, send, receive and close to transport, which
// must outlive the context's use of it (it is the context's user pointer).
void InstallMemoryTransport(struct soap* soap, MemoryTransport* transport);

}  // namespace VRAN_SOAP
